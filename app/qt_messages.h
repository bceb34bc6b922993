// What every module that starts Qt keeps off standard error.
#pragma once

// Qt warns when XDG_RUNTIME_DIR is unset, as it often is under screen-saver
// daemons and in headless runs; no mode uses that folder through Qt, so the
// warning would only be noise on the daemon's log. Every other message of
// Qt's passes as before.
void dropQtRuntimeFolderWarning();
