// The entry of the settings dialog's module (app/modules.h). The
// module carries its own copy of the layers the dialog uses and exports this
// function alone.
#include "app/modules.h"
#include "app/qt_messages.h"
#include "hosts/qt_dialog/configuration_dialog.h"

extern "C" __attribute__((visibility("default"))) int tazunekoRunConfigurationDialog(unsigned long ownerWindowId) {
  dropQtRuntimeFolderWarning();
  return runConfigurationDialog(ownerWindowId);
}

// The program calls the entry through this type; a change on either side
// stops the build here.
[[maybe_unused]] constexpr DialogModuleEntry* kEntryAsCalled = &tazunekoRunConfigurationDialog;
