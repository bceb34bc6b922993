/*
 * Settles the display by elimination: an explicit choice first, then modes tied to X11, then what
 * the environment offers.
 */
#include "app/display_choice.h"

DisplayChoice chooseDisplay(const Invocation& invocation, const DisplayEnvironment& environment) {
  if (invocation.displaySystem == DisplaySystem::X11) return DisplayChoice::X11;
  if (invocation.displaySystem == DisplaySystem::Wayland) return DisplayChoice::Wayland;
  const bool eitherWorks = invocation.mode == Mode::FullScreen || invocation.mode == Mode::Window ||
                           (invocation.mode == Mode::Configure && invocation.ownerWindow == 0);
  // Returns X11 even when x11Named is false, so None can come only from the last line.
  if (!eitherWorks) return DisplayChoice::X11;
  if (environment.waylandRunning) return DisplayChoice::Wayland;
  return environment.x11Named ? DisplayChoice::X11 : DisplayChoice::None;
}
