// Whether $WAYLAND_DISPLAY names a Wayland compositor, told by asking it.
#pragma once

#include <chrono>

// Connects to the compositor that $WAYLAND_DISPLAY names and asks for its
// globals and a round trip. False when the variable is unset, nothing
// listens there, or what listens is no Wayland compositor: it closes the
// connection or answers with bytes that are no Wayland events (the sway IPC
// socket, an X server). A socket that takes the request but has not
// answered within `limit` is taken for a busy compositor, true, and left to
// the Wayland host; the wait never goes past the limit.
bool waylandCompositorAnswers(std::chrono::milliseconds limit);
