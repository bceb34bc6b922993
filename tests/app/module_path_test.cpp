/*
 * Checks where a module is looked for, given the program's path, a library folder relative to the
 * prefix, and the module wanted. The table takes the dialog module through installed and build
 * layouts; two further calls, with the idle and offscreen modules, show that the choice of module
 * changes only the file name.
 */
#include "app/modules.h"

#include <gtest/gtest.h>

namespace {

struct ModuleCase {
  const char* what;
  const char* program;
  const char* expected;
};

// libexec and xscreensaver must be whole names and the last two of the program's folder to be
// swapped for the library folder. mylibexec/xscreensaver fails the first condition and
// libexec/xscreensaver/old the second, so both keep the module beside the program.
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

TEST(ModulePathTest, FindsEachModuleInOnePlaceFixedByTheProgram) {
  for (const ModuleCase& entry : kCases) {
    EXPECT_EQ(modulePath(entry.program, "lib/x86_64-linux-gnu/tazuneko", kDialogModule), entry.expected) << entry.what;
  }
  // Every module lies in the same folder; only its name differs.
  EXPECT_EQ(modulePath("/usr/libexec/xscreensaver/tazuneko", "lib/x86_64-linux-gnu/tazuneko", kIdleModule),
            "/usr/lib/x86_64-linux-gnu/tazuneko/tazuneko-idle.so");
  EXPECT_EQ(modulePath("/home/u/src/build/tazuneko", "lib/x86_64-linux-gnu/tazuneko", kOffscreenModule),
            "/home/u/src/build/tazuneko-offscreen.so");
}

}  // namespace
