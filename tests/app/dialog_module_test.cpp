/*
 * Checks that the path of the dialog's module follows from the program's path and a library folder
 * given relative to the prefix. Each row goes to dialogModulePath, and the result is compared as a
 * whole string.
 */
#include "app/dialog_module.h"

#include <gtest/gtest.h>

namespace {

struct ModuleCase {
  const char* what;
  const char* program;
  const char* expected;
};

// A program folder ending in /libexec/xscreensaver has that ending replaced by the library folder;
// any other folder is kept, with the module beside the program.
const ModuleCase kCases[] = {
    {"the packaged hack", "/usr/libexec/xscreensaver/tazuneko",
     "/usr/lib/x86_64-linux-gnu/tazuneko/tazuneko-dialog.so"},
    {"a hack under another prefix", "/opt/t/libexec/xscreensaver/tazuneko",
     "/opt/t/lib/x86_64-linux-gnu/tazuneko/tazuneko-dialog.so"},
    {"a hack at the root", "/libexec/xscreensaver/tazuneko", "/lib/x86_64-linux-gnu/tazuneko/tazuneko-dialog.so"},
    {"a build folder", "/home/u/src/build/tazuneko", "/home/u/src/build/tazuneko-dialog.so"},
    {"a folder that only ends like the hacks'", "/home/u/mylibexec/xscreensaver/tazuneko",
     "/home/u/mylibexec/xscreensaver/tazuneko-dialog.so"},
    {"libexec/xscreensaver higher up", "/usr/libexec/xscreensaver/old/tazuneko",
     "/usr/libexec/xscreensaver/old/tazuneko-dialog.so"},
};

TEST(DialogModuleTest, FindsTheModuleInOnePlaceFixedByTheProgram) {
  for (const ModuleCase& entry : kCases) {
    EXPECT_EQ(dialogModulePath(entry.program, "lib/x86_64-linux-gnu/tazuneko"), entry.expected) << entry.what;
  }
}

}  // namespace
