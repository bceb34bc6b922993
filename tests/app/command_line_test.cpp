/*
 * Checks how parseCommandLine turns the words of a command line, $XSCREENSAVER_WINDOW and a switch
 * rule into an Invocation, and what usageText prints. Most tests are tables of Case handed to
 * check: an understood line is compared whole, as the text from describe, with an Invocation built
 * by expected, while a refused one is compared by its mode and by parts of its message. The
 * expected side starts from the defaults of Invocation, so a case spells out just what its words
 * change. The tests share constants but no changing state, so their order does not matter.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Every field of an invocation on one line, so that a case compares all of
// them and a difference shows which.
std::string describe(const Invocation& invocation) {
  // Comparing text instead of structs means a failed EXPECT_EQ prints both invocations in full. A
  // new field of Invocation has to be added here too, or the tables will not notice when it
  // differs.
  std::ostringstream out;
  const RenderOptions& render = invocation.render;
  const SimulatedScreen& screen = render.screen;
  const SettingsOverrides& overrides = invocation.overrides;
  // Enums are printed as their numbers. The clock value is shown only when clockGiven is set;
  // otherwise "now" stands in its place, so a case that expects a clock must set both fields.
  out << "mode " << static_cast<int>(invocation.mode) << " owner " << invocation.ownerWindow
      << (invocation.ownerFromActive ? " active" : "") << " target " << invocation.targetWindow << " render "
      << render.frames << ' ' << screen.width << 'x' << screen.height << '/' << screen.scale << " clock "
      << (screen.clockGiven ? std::to_string(screen.clock) : "now") << " fps " << screen.framesPerSecond << " trace '"
      << render.tracePath << "' frames '" << render.framesFolder << "' every " << render.every << " gallery '"
      << invocation.galleryFolder << "' record '" << invocation.recordPath << "' " << invocation.recordSeconds
      << " s order " << (overrides.pattern ? std::to_string(*overrides.pattern) : "-") << " background ";
  // An override that was not given prints as '-', which keeps it apart from a given zero: black
  // prints "0,0,0", and an order of "turn" prints "0".
  if (overrides.background) {
    out << overrides.background->red << ',' << overrides.background->green << ',' << overrides.background->blue;
  } else {
    out << '-';
  }
  // The error text is part of the line as well, so an understood command line that still left a
  // message behind would fail its case.
  out << " comments " << (overrides.showComments ? std::to_string(*overrides.showComments) : "-") << " scale "
      << invocation.scale << " display " << static_cast<int>(invocation.displaySystem) << " error '" << invocation.error
      << "'";
  // One string for the whole invocation, used both for the comparison and as the explanation when
  // a line that should be refused is accepted.
  return out.str();
}

using Change = void (*)(Invocation&);

// What a mode gives with nothing else on the command line, then `change`.
Invocation expected(Mode mode, Change change = nullptr) {
  // Whatever the struct starts with is taken as the expected default. A case that sets nothing
  // therefore also checks that the parser leaves the other fields alone.
  Invocation invocation;
  invocation.mode = mode;
  // The headless modes expect scale 1 when no --scale is given. The case "--render 1 --scale auto"
  // has to set 0 explicitly for that reason.
  if (mode == Mode::Render || mode == Mode::Gallery || mode == Mode::Record) invocation.scale = 1;
  // A recording has its own default size of 640x480, which --size replaces.
  if (mode == Mode::Record) {
    invocation.render.screen.width = 640;
    invocation.render.screen.height = 480;
  }
  // Runs last so that it can overwrite the mode's defaults: "--record a.gif --size 64x48" starts
  // here at 640x480 and ends at 64x48. Change is a plain function pointer, so the lambdas in the
  // tables cannot capture anything.
  if (change != nullptr) change(invocation);
  return invocation;
}

// One row of a table, filled by position, so reordering these fields would break the rows below.
// The mode of `invocation` decides which half of check applies to the row.
struct Case {
  // The words in the order given, without the program name; an empty list is a start with no
  // arguments, which opens the settings dialog.
  std::vector<std::string> arguments;
  const char* screensaverWindow;  // $XSCREENSAVER_WINDOW, nullptr when unset
  // Passed explicitly in each row, so both sets of switch rules are tested on whichever system the
  // tests run.
  SwitchRule rule;
  // What an understood command line gives; a refused one gives Mode::Error
  // (exit code 255) with a message that holds each of `says`.
  Invocation invocation;
  // Substrings of the error message, looked for one by one and in no particular order. They are
  // not read when the command line is expected to be understood.
  std::vector<std::string> says;
};

// One-letter names keep the rows of the tables short.
constexpr SwitchRule L = SwitchRule::Linux;
constexpr SwitchRule W = SwitchRule::Windows;
// Stands for a refusal in the tables. Only its mode is read by check, so the other fields of a
// refused invocation are not compared.
const Invocation kRefused = expected(Mode::Error);

// Puts each word in brackets so that the word boundaries show in a failure message: "/p", "12"
// gives [/p][12], while the single word "/p 12" would give [/p 12].
std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// Runs each row through the parser. The EXPECT macros do not stop at a failure, so one run reports
// all the rows that fail, each with its own context.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Invocation actual = parseCommandLine(c.arguments, c.screensaverWindow, c.rule);
    // Identifies the row in the output, since all rows of a table fail at the same source line.
    // The rule is mentioned only for Windows and the variable only when it is set.
    const std::string context = joined(c.arguments) + (c.rule == W ? " (Windows)" : "") +
                                (c.screensaverWindow != nullptr ? std::string(" window=") + c.screensaverWindow : "");
    // An understood line must match in every field that describe prints, and its `says` plays no
    // part.
    if (c.invocation.mode != Mode::Error) {
      EXPECT_EQ(describe(actual), describe(c.invocation)) << context;
      continue;
    }
    // If the line was accepted by mistake, the description shows how it was read.
    EXPECT_EQ(actual.mode, Mode::Error) << context << ": " << describe(actual);
    for (const std::string& part : c.says) {
      // Looks for parts instead of the full text, so a message can be reworded as long as it still
      // names the words and values listed in the row.
      EXPECT_NE(actual.error.find(part), std::string::npos)
          << context << ": \"" << actual.error << "\" lacks \"" << part << "\"";
    }
  }
}

// Under the Linux rule a switch is one letter in either case after '/' or '-', with its value
// behind a colon or in the next word, in decimal or in hex. A bare /c takes the active window as
// owner, and so does /c:abc, whose value is not a number; a preview is stricter and refuses such a
// value. The ids 4294967295 and 4294967296 lie on either side of the 32-bit limit. In "/l -5" the
// second word is read as the window, not as an option, so the message quotes it.
TEST(CommandLine, SwitchesOnLinux) {
  check({
      {{}, nullptr, L, expected(Mode::Configure), {}},
      {{"/c"}, nullptr, L, expected(Mode::Configure, [](Invocation& i) { i.ownerFromActive = true; }), {}},
      {{"/c:123"}, nullptr, L, expected(Mode::Configure, [](Invocation& i) { i.ownerWindow = 123; }), {}},
      {{"-C:0x1c"}, nullptr, L, expected(Mode::Configure, [](Invocation& i) { i.ownerWindow = 0x1c; }), {}},
      {{"/c", "456"}, nullptr, L, expected(Mode::Configure, [](Invocation& i) { i.ownerWindow = 456; }), {}},
      {{"/c:abc"}, nullptr, L, expected(Mode::Configure, [](Invocation& i) { i.ownerFromActive = true; }), {}},
      {{"/s"}, nullptr, L, expected(Mode::FullScreen), {}},
      {{"-S"}, nullptr, L, expected(Mode::FullScreen), {}},
      {{"/p", "123"}, nullptr, L, expected(Mode::Preview, [](Invocation& i) { i.targetWindow = 123; }), {}},
      {{"-P", "0x1c00005"}, nullptr, L, expected(Mode::Preview, [](Invocation& i) { i.targetWindow = 0x1c00005; }), {}},
      {{"/l:77"}, nullptr, L, expected(Mode::Preview, [](Invocation& i) { i.targetWindow = 77; }), {}},
      {{"/p", "4294967295"},
       nullptr,
       L,
       expected(Mode::Preview, [](Invocation& i) { i.targetWindow = 0xFFFFFFFF; }),
       {}},
      {{"/a", "1234"}, nullptr, L, expected(Mode::Password), {}},
      {{"-A"}, nullptr, L, expected(Mode::Password), {}},
      // Only the exact switch forms: any other word with one dash or a slash.
      {{"-sizes", "10x10"}, nullptr, L, kRefused, {"unknown option: -sizes"}},
      {{"-screensaver-off"}, nullptr, L, kRefused, {"unknown option: -screensaver-off"}},
      {{"-comments"}, nullptr, L, kRefused, {"--comments", "the settings dialog"}},
      {{"/scr"}, nullptr, L, kRefused, {"unrecognised switch: /scr"}},
      {{"/x"}, nullptr, L, kRefused, {"/x"}},
      {{"-q"}, nullptr, L, kRefused, {"unknown option: -q"}},
      {{"-"}, nullptr, L, kRefused, {"unknown option: -"}},
      {{"--"}, nullptr, L, kRefused, {"unknown option: --"}},
      {{"--s"}, nullptr, L, kRefused, {"unknown option: --s"}},
      {{"--frobnicate"}, nullptr, L, kRefused, {"unknown option: --frobnicate"}},
      {{"foo"}, nullptr, L, kRefused, {"unrecognised argument: foo"}},
      {{"/s", "extra"}, nullptr, L, kRefused, {"unrecognised argument: extra"}},
      // A preview needs a window id that fits 32 bits and is not 0.
      {{"/p"}, nullptr, L, kRefused, {"preview"}},
      {{"/p:"}, nullptr, L, kRefused, {"preview"}},
      {{"/p", "0"}, nullptr, L, kRefused, {"preview", "\"0\""}},
      {{"/p", "abc"}, nullptr, L, kRefused, {"\"abc\""}},
      {{"/l", "-5"}, nullptr, L, kRefused, {"\"-5\""}},
      {{"/p", "4294967296"}, nullptr, L, kRefused, {"\"4294967296\""}},
      {{"/p", "0x"}, nullptr, L, kRefused, {"\"0x\""}},
      {{"/p", "12a"}, nullptr, L, kRefused, {"\"12a\""}},
  });
}

// Under the Windows rule the first letter after '/' or '-' decides, and the rest of the word is
// ignored: "-sizes" is /s, "/scr" is /s and "-comments" is /c, though the Linux rule refuses all
// three. The id may follow /p without a separator, as in "/p123". The words after /p are taken
// together, so "12" and "34" are refused as "12 34" instead of the first being used. Words with
// two dashes are still read as options, which keeps --render and its companions usable here.
TEST(CommandLine, SwitchesOnWindowsByFirstLetter) {
  check({
      {{}, nullptr, W, expected(Mode::Configure), {}},
      {{"/c:123"}, nullptr, W, expected(Mode::Configure, [](Invocation& i) { i.ownerWindow = 123; }), {}},
      {{"-c"}, nullptr, W, expected(Mode::Configure, [](Invocation& i) { i.ownerFromActive = true; }), {}},
      {{"-comments"}, nullptr, W, expected(Mode::Configure, [](Invocation& i) { i.ownerFromActive = true; }), {}},
      {{"/S"}, nullptr, W, expected(Mode::FullScreen), {}},
      {{"/scr"}, nullptr, W, expected(Mode::FullScreen), {}},
      {{"-sizes", "10x10"}, nullptr, W, expected(Mode::FullScreen), {}},
      // What follows the switch is not read as options.
      {{"/s", "--background", "red"}, nullptr, W, expected(Mode::FullScreen), {}},
      {{"/p", "123"}, nullptr, W, expected(Mode::Preview, [](Invocation& i) { i.targetWindow = 123; }), {}},
      {{"/p123"}, nullptr, W, expected(Mode::Preview, [](Invocation& i) { i.targetWindow = 123; }), {}},
      {{"/L", "0x10"}, nullptr, W, expected(Mode::Preview, [](Invocation& i) { i.targetWindow = 16; }), {}},
      {{"/a", "99"}, nullptr, W, expected(Mode::Password), {}},
      {{"--render", "121", "--size", "1024x768", "--every", "10", "--frames", "C:\\f"},
       nullptr,
       W,
       expected(Mode::Render,
                [](Invocation& i) {
                  // The row gives --size 1024x768 but sets no width or height here, so it passes
                  // only while 1024x768 is the default size of the simulated screen.
                  i.render.frames = 121;
                  i.render.every = 10;
                  // The backslash and the colon in the path must come through unchanged.
                  i.render.framesFolder = "C:\\f";
                }),
       {}},
      {{"/x"}, nullptr, W, kRefused, {"unrecognised switch: /x"}},
      {{"-q"}, nullptr, W, kRefused, {"-q"}},
      {{"/p"}, nullptr, W, kRefused, {"preview"}},
      {{"/p", "0"}, nullptr, W, kRefused, {"preview"}},
      {{"/p", "12", "34"}, nullptr, W, kRefused, {"\"12 34\""}},
      {{"foo"}, nullptr, W, kRefused, {"unrecognised argument: foo"}},
      {{"--frobnicate"}, nullptr, W, kRefused, {"unknown option: --frobnicate"}},
      {{"--render", "5", "--gallery", "g"}, nullptr, W, kRefused, {"--render", "--gallery"}},
  });
}

// With --root the window comes from $XSCREENSAVER_WINDOW, in decimal or hex. When the variable is
// unset the mode stays Root and targetWindow keeps its default, but a value that is not a usable
// id is refused with the variable named. The "garbage" in the first --window-id row proves that
// the variable is ignored there, since reading it would refuse the line. The id follows the same
// limits as a preview window: 0x100000000 is one past the largest 32-bit value. A plain --window
// is a mode of its own and takes no id.
TEST(CommandLine, DaemonModesAndTheirWindows) {
  check({
      {{"--root"}, nullptr, L, expected(Mode::Root), {}},
      {{"--root"}, "", L, expected(Mode::Root), {}},
      {{"-root"}, "0x2a00007", L, expected(Mode::Root, [](Invocation& i) { i.targetWindow = 0x2a00007; }), {}},
      {{"--root"}, "123", L, expected(Mode::Root, [](Invocation& i) { i.targetWindow = 123; }), {}},
      {{"--root"}, "garbage", L, kRefused, {"XSCREENSAVER_WINDOW", "garbage"}},
      {{"--root"}, "0", L, kRefused, {"XSCREENSAVER_WINDOW"}},
      // The preview form of XScreenSaver: the id wins, in either order, and
      // the variable is then not read.
      {{"--root", "--window-id", "0x10"},
       "garbage",
       L,
       expected(Mode::WindowId, [](Invocation& i) { i.targetWindow = 16; }),
       {}},
      {{"-window-id", "5", "-root"}, "77", L, expected(Mode::WindowId, [](Invocation& i) { i.targetWindow = 5; }), {}},
      {{"--window-id", "4294967295"},
       nullptr,
       L,
       expected(Mode::WindowId, [](Invocation& i) { i.targetWindow = 0xFFFFFFFF; }),
       {}},
      {{"--window-id", "nothing"}, nullptr, L, kRefused, {"--window-id", "\"nothing\""}},
      {{"--window-id", "0"}, nullptr, L, kRefused, {"--window-id", "\"0\""}},
      {{"--window-id", "0x100000000"}, nullptr, L, kRefused, {"\"0x100000000\""}},
      {{"--window-id"}, nullptr, L, kRefused, {"--window-id"}},
      {{"--window"}, nullptr, L, expected(Mode::Window), {}},
  });
}

// Covers --render, --gallery and --record with the options that go with them, then the limits of
// their values, then help and version. Zero frames is a valid render, while --every and --seconds
// must be at least 1; the rows just past the upper limits are 1001 for --fps and 3601 for
// --seconds. A request for help wins over what stands before or after it, even an unknown option,
// and the result carries nothing of the earlier words: "--render 5 -help" leaves the frame count
// at its default.
TEST(CommandLine, HeadlessModesAndTheirOptions) {
  check({
      {{"--render", "100", "--size", "320x240", "--clock", "1000", "--fps", "12", "--trace", "t.jsonl", "--frames", "f",
        "--every", "5"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // Each option in this row has a value of its own, different from the others, so
                  // a value stored in the wrong field would show up in the comparison.
                  i.render.frames = 100;
                  i.render.screen.width = 320;
                  i.render.screen.height = 240;
                  // Has to go with the clock value, because describe prints "now" without it and
                  // the given 1000 would not be compared.
                  i.render.screen.clockGiven = true;
                  i.render.screen.clock = 1000;
                  i.render.screen.framesPerSecond = 12;
                  i.render.tracePath = "t.jsonl";
                  i.render.framesFolder = "f";
                  i.render.every = 5;
                }),
       {}},
      {{"--render", "0"}, nullptr, L, expected(Mode::Render), {}},
      {{"-render", "9223372036854775807"},
       nullptr,
       L,
       expected(Mode::Render, [](Invocation& i) { i.render.frames = 9223372036854775807L; }),
       {}},
      {{"--gallery", "out"}, nullptr, L, expected(Mode::Gallery, [](Invocation& i) { i.galleryFolder = "out"; }), {}},
      {{"--record", "a.gif"}, nullptr, L, expected(Mode::Record, [](Invocation& i) { i.recordPath = "a.gif"; }), {}},
      {{"--record", "a.gif", "--seconds", "3", "--size", "64x48", "--clock", "7"},
       nullptr,
       L,
       expected(Mode::Record,
                [](Invocation& i) {
                  // The size replaces the 640x480 that expected put in for Mode::Record.
                  i.recordPath = "a.gif";
                  i.recordSeconds = 3;
                  i.render.screen.width = 64;
                  i.render.screen.height = 48;
                  i.render.screen.clock = 7;
                  // Needed in a recording as in a render: without it the expected text would say
                  // "now" where the parser gives 7.
                  i.render.screen.clockGiven = true;
                }),
       {}},
      // A value is the next word, whatever it looks like.
      {{"--render", "1", "--trace", "--help"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // The --help in this row is the file name for --trace, so the mode must stay
                  // Render and not turn into Help.
                  i.render.frames = 1;
                  i.render.tracePath = "--help";
                }),
       {}},
      {{"--render", "-1"}, nullptr, L, kRefused, {"--render", "\"-1\""}},
      {{"--render"}, nullptr, L, kRefused, {"--render"}},
      {{"--render", "1", "--fps", "0"}, nullptr, L, kRefused, {"--fps"}},
      {{"--render", "1", "--fps", "1001"}, nullptr, L, kRefused, {"--fps"}},
      {{"--render", "1", "--every", "0"}, nullptr, L, kRefused, {"--every"}},
      {{"--render", "1", "--trace", ""}, nullptr, L, kRefused, {"--trace"}},
      {{"--render", "1", "--frames"}, nullptr, L, kRefused, {"--frames"}},
      {{"--record", "a.gif", "--seconds", "3601"}, nullptr, L, kRefused, {"--seconds"}},
      {{"--record", "a.gif", "--seconds", "0"}, nullptr, L, kRefused, {"--seconds"}},
      {{"--gallery"}, nullptr, L, kRefused, {"--gallery"}},
      {{"--record"}, nullptr, L, kRefused, {"--record"}},
      {{"--help", "--bogus"}, nullptr, L, expected(Mode::Help), {}},
      {{"--render", "5", "-help"}, nullptr, L, expected(Mode::Help), {}},
      {{"-version"}, nullptr, L, expected(Mode::Version), {}},
      {{"-h"}, nullptr, L, expected(Mode::Help), {}},
      {{"/s", "-h", "--bogus"}, nullptr, L, expected(Mode::Help), {}},
      {{"--h"}, nullptr, L, kRefused, {"unknown option: --h"}},
      {{"/h"}, nullptr, L, kRefused, {"unrecognised switch: /h"}},
  });
}

// A word that names nothing says so, names the option that was likely meant
// when one is a slip away, and points to --help.
TEST(CommandLine, UnknownWordsPointToTheNearestOptionAndToHelp) {
  // Has the full message where Case has parts of it, because the wording and the suggestion are
  // what this test is about.
  struct Unknown {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The slips that get a suggestion are small: a letter left out (--windw), one too many (-sizes),
  // two swapped (--recrod) or a missing dash (--nocomments). A short word such as --wd or --q gets
  // none, and neither does one that resembles no option. An unknown slash switch or a bare word is
  // only pointed to --help. The suggestion is spelled with two dashes even when the word was typed
  // with one.
  const Unknown cases[] = {
      {{"--windw"}, "unknown option: --windw (did you mean --window?); see tazuneko --help"},
      {{"-sizes", "1x1"}, "unknown option: -sizes (did you mean --size?); see tazuneko --help"},
      {{"--render", "1", "--recrod", "a"}, "unknown option: --recrod (did you mean --record?); see tazuneko --help"},
      {{"--backgruond", "red"}, "unknown option: --backgruond (did you mean --background?); see tazuneko --help"},
      {{"--nocomments"}, "unknown option: --nocomments (did you mean --no-comments?); see tazuneko --help"},
      {{"--wayland-"}, "unknown option: --wayland- (did you mean --wayland?); see tazuneko --help"},
      {{"--frobnicate"}, "unknown option: --frobnicate; see tazuneko --help"},
      {{"--q"}, "unknown option: --q; see tazuneko --help"},
      {{"--wd"}, "unknown option: --wd; see tazuneko --help"},
      {{"/x"}, "unrecognised switch: /x; see tazuneko --help"},
      {{"/s", "extra"}, "unrecognised argument: extra; see tazuneko --help"},
  };
  for (const Unknown& c : cases) {
    // The switch rule is left to the default argument. The "-sizes" row needs that default to be
    // one that does not go by the first letter, or the word would start the full-screen mode.
    const Invocation actual = parseCommandLine(c.arguments, nullptr);
    EXPECT_EQ(actual.mode, Mode::Error) << joined(c.arguments);
    // Compares the whole text, so any change to the wording of these messages has to be made here
    // as well.
    EXPECT_EQ(actual.error, c.message) << joined(c.arguments);
  }
}

// --help names every option the command line takes, in lines that fit a
// terminal of 80 columns.
TEST(CommandLine, HelpNamesEveryOptionWithinEightyColumns) {
  // The text is used twice: split into lines for the width check, and whole for the searches. The
  // last search, for --fps, includes the padding and the line break, so it fixes the column where
  // descriptions start, the wrapping and the stated default of 11; changing the layout of the help
  // means changing that literal.
  const std::string usage = usageText();
  std::istringstream lines(usage);
  // getline drops the newline, so the size is that of the visible line. The limit of 79 leaves the
  // last of the 80 columns free. The line is printed on failure.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  // These are plain substring searches, so the entries are chosen to be distinct: "--window " ends
  // in a space because "--window" alone would also be found inside "--window-id". "--comments"
  // cannot be satisfied by "--no-comments", which has one dash before that word.
  for (const char* option : {"/c[:WINDOW]",
                             "/s",
                             "/p WINDOW",
                             "/l WINDOW",
                             "/a[:WINDOW]",
                             "--root",
                             "--window-id ID",
                             "--window ",
                             "--render N",
                             "--gallery DIR",
                             "--record FILE.gif",
                             "-h, --help",
                             "--version",
                             "--size WxH",
                             "--clock T0",
                             "--fps F",
                             "--trace FILE",
                             "--frames DIR",
                             "--every K",
                             "--seconds S",
                             "--order random|turn",
                             "--background black|",
                             "--comments",
                             "--no-comments",
                             "--scale auto|1|2|3|4",
                             "--x11",
                             "--wayland"}) {
    // Prints the missing option, as the whole loop shares this one line.
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // Each option says which modes it goes with.
  EXPECT_NE(usage.find("--fps F             frames per second of the simulated clock (11) (with\n"
                       "                      --render)"),
            std::string::npos);
}

// Two modes on one line are refused, and the message has to name both so that the user can see
// which to drop. It uses the spelling that was typed, "-P" in one row and "/p" in another. Neither
// order is favoured: --window with --root fails both ways round. The one pair of modes that may
// stand together, --root with --window-id, is covered by the daemon test and must not be added
// here.
TEST(CommandLine, ModesThatConflictNameBoth) {
  check({
      {{"--record", "a.gif", "--gallery", "g"}, nullptr, L, kRefused, {"--record", "--gallery"}},
      {{"--render", "5", "--gallery", "g"}, nullptr, L, kRefused, {"--render", "--gallery"}},
      {{"--render", "5", "--record", "a.gif"}, nullptr, L, kRefused, {"--render", "--record"}},
      {{"--window", "--root"}, nullptr, L, kRefused, {"--window", "--root"}},
      {{"--root", "--window"}, nullptr, L, kRefused, {"--root", "--window"}},
      {{"--render", "5", "/s"}, nullptr, L, kRefused, {"--render", "/s"}},
      {{"-P", "5", "--record", "a.gif"}, nullptr, L, kRefused, {"-P", "--record"}},
      {{"--gallery", "g", "--window-id", "5"}, nullptr, L, kRefused, {"--gallery", "--window-id"}},
      {{"/c", "--render", "1"}, nullptr, L, kRefused, {"/c", "--render"}},
      {{"/s", "/p", "5"}, nullptr, L, kRefused, {"/s", "/p"}},
      {{"--window-id", "5", "/s"}, nullptr, L, kRefused, {"--window-id", "/s"}},
  });
}

// An option that the chosen mode would not use is refused, naming the option and the mode. With no
// mode on the line the program opens the settings dialog, so the message names the dialog instead
// of a word the user typed. The row with --seconds before --render shows that the option may come
// first, when the mode is not yet known. --size is good for --render and --record but not for
// --gallery, and /a refuses the scene overrides.
TEST(CommandLine, OptionsOutsideTheirModeNameBoth) {
  check({
      {{"--record", "a.gif", "--fps", "5"}, nullptr, L, kRefused, {"--fps", "--record"}},
      {{"--record", "a.gif", "--every", "2"}, nullptr, L, kRefused, {"--every", "--record"}},
      {{"--record", "a.gif", "--trace", "t"}, nullptr, L, kRefused, {"--trace", "--record"}},
      {{"--gallery", "g", "--trace", "t"}, nullptr, L, kRefused, {"--trace", "--gallery"}},
      {{"--gallery", "g", "--size", "10x10"}, nullptr, L, kRefused, {"--size", "--gallery"}},
      {{"--seconds", "3", "--render", "1"}, nullptr, L, kRefused, {"--seconds", "--render"}},
      {{"--size", "10x10"}, nullptr, L, kRefused, {"--size", "the settings dialog"}},
      {{"--root", "--clock", "5"}, nullptr, L, kRefused, {"--clock", "--root"}},
      {{"/s", "--frames", "f"}, nullptr, L, kRefused, {"--frames", "/s"}},
      {{"--gallery", "g", "--order", "turn"}, nullptr, L, kRefused, {"--order", "--gallery"}},
      {{"--order", "turn"}, nullptr, L, kRefused, {"--order", "the settings dialog"}},
      {{"/a", "--comments"}, nullptr, L, kRefused, {"--comments", "/a"}},
  });
}

// The overrides for order, background and comments are accepted by the modes that run the scene:
// root, window, full screen, preview, window id, render and record. They may stand before or after
// the mode and take one dash or two. Names of colours are matched exactly, so "Red" is refused
// although "red" is valid, and a refused value is quoted in the message.
TEST(CommandLine, RunOverridesGoWithEveryModeThatRunsTheScene) {
  check({
      {{"--root", "--order", "turn", "--background", "purple", "--no-comments"},
       nullptr,
       L,
       expected(Mode::Root,
                [](Invocation& i) {
                  // "turn" is stored as 0 and "random" as 1. A stored 0 is still an override and
                  // differs from one that was not given.
                  i.overrides.pattern = 0;
                  // The name "purple" stands for full red and full blue, 255,0,255.
                  i.overrides.background = Colour{255, 0, 255};
                  i.overrides.showComments = 0;
                }),
       {}},
      {{"-window", "-order", "random", "-background", "random", "-comments"},
       nullptr,
       L,
       expected(Mode::Window,
                [](Invocation& i) {
                  // The same three options as in the row above with their other values, written
                  // with a single dash.
                  i.overrides.pattern = 1;
                  // "random" is stored as a colour too, the mid grey 128,128,128, so the
                  // background needs no separate flag for it.
                  i.overrides.background = Colour{128, 128, 128};
                  i.overrides.showComments = 1;
                }),
       {}},
      {{"/s", "--background", "green", "--comments", "--no-comments"},
       nullptr,
       L,
       expected(Mode::FullScreen,
                [](Invocation& i) {
                  // "green" is the half-bright 0,128,0, not 0,255,0.
                  i.overrides.background = Colour{0, 128, 0};
                  // The row gives both --comments and --no-comments; the later one wins, and the
                  // pair is not treated as a conflict.
                  i.overrides.showComments = 0;
                }),
       {}},
      {{"--background", "red", "/p", "9"},
       nullptr,
       L,
       expected(Mode::Preview,
                [](Invocation& i) {
                  // Here the override comes before the switch, and the 9 must still be read as the
                  // window of /p.
                  i.targetWindow = 9;
                  i.overrides.background = Colour{255, 0, 0};
                }),
       {}},
      {{"--window-id", "3", "--background", "black"},
       nullptr,
       L,
       expected(Mode::WindowId,
                [](Invocation& i) {
                  i.targetWindow = 3;
                  // Black is all zeros and must count as given: describe prints it as "0,0,0" and
                  // not as '-'.
                  i.overrides.background = Colour{0, 0, 0};
                }),
       {}},
      {{"--render", "2", "--background", "blue", "--order", "turn"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // Overrides work in the headless modes too, next to the frame count.
                  i.render.frames = 2;
                  i.overrides.background = Colour{0, 0, 255};
                  i.overrides.pattern = 0;
                }),
       {}},
      {{"--record", "r.gif", "--no-comments"},
       nullptr,
       L,
       expected(Mode::Record,
                [](Invocation& i) {
                  // Just the path and the comments change; the size stays at the recording default
                  // set by expected.
                  i.recordPath = "r.gif";
                  i.overrides.showComments = 0;
                }),
       {}},
      {{"--root", "--order", "sideways"}, nullptr, L, kRefused, {"--order", "\"sideways\""}},
      {{"--root", "--order"}, nullptr, L, kRefused, {"--order"}},
      {{"--root", "--background", "pink"}, nullptr, L, kRefused, {"--background", "\"pink\""}},
      {{"--root", "--background", "Red"}, nullptr, L, kRefused, {"--background", "\"Red\""}},
  });
}

// The first rows cover --scale, which takes "auto" or 1 to 4; a plain "0" is refused even though
// auto is stored as 0. The rest cover --x11 and --wayland. X11 window ids mean nothing on Wayland,
// so --wayland is refused with the modes that draw into a given window and with /c:123, yet
// allowed with a bare /c. The headless modes take neither option. Giving both is refused in either
// order, while repeating the same one is harmless.
TEST(CommandLine, ScaleAndDisplaySystem) {
  check({
      {{"--window", "--scale", "3"}, nullptr, L, expected(Mode::Window, [](Invocation& i) { i.scale = 3; }), {}},
      {{"/s", "--scale", "auto"}, nullptr, L, expected(Mode::FullScreen), {}},
      // The dialog and /a draw no scene, so a scale there would be dropped.
      {{"--scale", "2"}, nullptr, L, kRefused, {"--scale", "the settings dialog"}},
      {{"/c", "--scale", "auto"}, nullptr, L, kRefused, {"--scale", "/c"}},
      {{"/a", "--scale", "1"}, nullptr, L, kRefused, {"--scale", "/a"}},
      {{"--render", "1", "--scale", "auto"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // The frame count is set because the row renders one frame, and the scale
                  // because auto must replace the headless default of 1 with 0.
                  i.render.frames = 1;
                  i.scale = 0;
                }),
       {}},
      {{"--gallery", "g", "--scale", "4"},
       nullptr,
       L,
       expected(Mode::Gallery,
                [](Invocation& i) {
                  // A gallery refuses --size and --order but does take a scale.
                  i.galleryFolder = "g";
                  i.scale = 4;
                }),
       {}},
      {{"--record", "a.gif", "-scale", "2"},
       nullptr,
       L,
       expected(Mode::Record,
                [](Invocation& i) {
                  // The same option with one dash, on a recording.
                  i.recordPath = "a.gif";
                  i.scale = 2;
                }),
       {}},
      {{"--window", "--scale", "5"}, nullptr, L, kRefused, {"--scale", "\"5\""}},
      {{"--window", "--scale", "0"}, nullptr, L, kRefused, {"--scale", "\"0\""}},
      {{"--window", "--scale", "1.5"}, nullptr, L, kRefused, {"--scale"}},
      {{"--window", "--scale"}, nullptr, L, kRefused, {"--scale"}},

      {{"/s", "--wayland"},
       nullptr,
       L,
       expected(Mode::FullScreen, [](Invocation& i) { i.displaySystem = DisplaySystem::Wayland; }),
       {}},
      {{"--wayland", "--window"},
       nullptr,
       L,
       expected(Mode::Window, [](Invocation& i) { i.displaySystem = DisplaySystem::Wayland; }),
       {}},
      {{"--wayland"},
       nullptr,
       L,
       expected(Mode::Configure, [](Invocation& i) { i.displaySystem = DisplaySystem::Wayland; }),
       {}},
      {{"/c", "--wayland"},
       nullptr,
       L,
       expected(Mode::Configure,
                [](Invocation& i) {
                  // A bare /c keeps its request for the active window as owner when --wayland is
                  // added; only an explicit owner id rules Wayland out.
                  i.ownerFromActive = true;
                  i.displaySystem = DisplaySystem::Wayland;
                }),
       {}},
      {{"--window", "--x11"},
       nullptr,
       L,
       expected(Mode::Window, [](Invocation& i) { i.displaySystem = DisplaySystem::X11; }),
       {}},
      {{"-x11", "/c:5"},
       nullptr,
       L,
       expected(Mode::Configure,
                [](Invocation& i) {
                  // The display option comes first here, and the owner id after the colon is still
                  // read.
                  i.ownerWindow = 5;
                  i.displaySystem = DisplaySystem::X11;
                }),
       {}},
      {{"--root", "--x11"},
       "9",
       L,
       expected(Mode::Root,
                [](Invocation& i) {
                  // The 9 comes from the $XSCREENSAVER_WINDOW column of the row, not from the
                  // arguments.
                  i.targetWindow = 9;
                  i.displaySystem = DisplaySystem::X11;
                }),
       {}},
      {{"--x11", "--window-id", "4"},
       nullptr,
       L,
       expected(Mode::WindowId,
                [](Invocation& i) {
                  // A window id goes with --x11, in contrast to the refused row that pairs it with
                  // --wayland.
                  i.targetWindow = 4;
                  i.displaySystem = DisplaySystem::X11;
                }),
       {}},
      {{"/p", "6", "--x11"},
       nullptr,
       L,
       expected(Mode::Preview,
                [](Invocation& i) {
                  // The option follows the window here, so /p must take one word and leave --x11
                  // to be read as an option under the Linux rule.
                  i.targetWindow = 6;
                  i.displaySystem = DisplaySystem::X11;
                }),
       {}},
      {{"--wayland", "--root"}, nullptr, L, kRefused, {"--wayland", "--root"}},
      {{"--window-id", "5", "--wayland"}, nullptr, L, kRefused, {"--wayland", "--window-id"}},
      {{"/p", "5", "--wayland"}, nullptr, L, kRefused, {"--wayland", "/p"}},
      {{"/c:123", "--wayland"}, nullptr, L, kRefused, {"--wayland", "/c:WINDOW"}},
      {{"--render", "1", "--x11"}, nullptr, L, kRefused, {"--x11", "--render"}},
      {{"--gallery", "g", "--wayland"}, nullptr, L, kRefused, {"--wayland", "--gallery"}},
      {{"/s", "--x11", "--wayland"}, nullptr, L, kRefused, {"--x11", "--wayland"}},
      {{"--wayland", "--window", "-x11"}, nullptr, L, kRefused, {"--x11", "--wayland"}},
      {{"--x11", "--x11", "/s"},
       nullptr,
       L,
       expected(Mode::FullScreen, [](Invocation& i) { i.displaySystem = DisplaySystem::X11; }),
       {}},
  });
}

// Two limits apply to a size: 16384 for each side and 67108864 pixels in all, which is exactly
// 16384 times 4096. So 16384x4096 passes, 16384x4097 breaks the total and 16385x1 breaks the side.
// In a size, "0x10" is a width of 0 and a height of 10, not a hex number. A width too large for 64
// bits is still reported as over the limit.
TEST(CommandLine, SizeAndClockStayInsideWhatARunCanHold) {
  // Kept in a variable, unlike the other tables, because it is walked twice: once by check and
  // once by the loop at the end.
  const std::vector<Case> cases = {
      {{"--render", "1", "--size", "16384x4096"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // Exactly at both limits, the longest side and the largest total.
                  i.render.frames = 1;
                  i.render.screen.width = 16384;
                  i.render.screen.height = 4096;
                }),
       {}},
      {{"--render", "1", "--size", "1x16384"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // A very thin screen is fine as long as neither side is 0.
                  i.render.frames = 1;
                  i.render.screen.width = 1;
                  i.render.screen.height = 16384;
                }),
       {}},
      {{"--render", "1", "--size", "0x10"}, nullptr, L, kRefused, {"both above 0", "\"0x10\""}},
      {{"--render", "1", "--size", "10"}, nullptr, L, kRefused, {"both above 0"}},
      {{"--render", "1", "--size", "10x"}, nullptr, L, kRefused, {"both above 0"}},
      {{"--render", "1", "--size", "10X10"}, nullptr, L, kRefused, {"both above 0"}},
      {{"--render", "1", "--size", "-10x10"}, nullptr, L, kRefused, {"both above 0"}},
      {{"--render", "1", "--size", "16385x1"}, nullptr, L, kRefused, {"16385x1", "16384"}},
      {{"--render", "1", "--size", "16384x4097"}, nullptr, L, kRefused, {"16384x4097", "67108864"}},
      {{"--record", "a.gif", "--size", "16384x16384"}, nullptr, L, kRefused, {"67108864"}},
      {{"--render", "1", "--size", "99999999999999999999x1"}, nullptr, L, kRefused, {"16384"}},
      // The clock of the last frame, the first clock plus a second for every
      // frames-per-second frames, must stay a time the system can count.
      {{"--render", "11", "--clock", "9223372036854775806"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // At the default 11 frames per second, 11 frames add 11 / 11 = 1 second, which
                  // takes the clock to 9223372036854775807, the largest 64-bit value. The row with
                  // 22 frames adds 2 and is refused; so is 11 frames from a start one second
                  // later.
                  i.render.frames = 11;
                  i.render.screen.clock = 9223372036854775806;
                  i.render.screen.clockGiven = true;
                }),
       {}},
      {{"--render", "0", "--clock", "9223372036854775807"},
       nullptr,
       L,
       expected(Mode::Render,
                [](Invocation& i) {
                  // Zero frames add no time, so even the largest clock value is accepted. The
                  // frame count is left at its default, which is 0.
                  i.render.screen.clock = 9223372036854775807;
                  i.render.screen.clockGiven = true;
                }),
       {}},
      {{"--render", "22", "--clock", "9223372036854775806"}, nullptr, L, kRefused, {"--clock", "9223372036854775806"}},
      {{"--render", "11", "--clock", "9223372036854775807"}, nullptr, L, kRefused, {"--clock"}},
      {{"--clock", "9223372036854775800", "--fps", "1", "--render", "8"}, nullptr, L, kRefused, {"--clock"}},
      {{"--record", "a.gif", "--seconds", "1", "--clock", "9223372036854775806"},
       nullptr,
       L,
       expected(Mode::Record,
                [](Invocation& i) {
                  // A recording counts its length in seconds directly: 1 second from one below the
                  // maximum just fits. The next row gives no --seconds and is refused because the
                  // default length already runs past the end.
                  i.recordPath = "a.gif";
                  i.recordSeconds = 1;
                  i.render.screen.clock = 9223372036854775806;
                  i.render.screen.clockGiven = true;
                }),
       {}},
      {{"--record", "a.gif", "--clock", "9223372036854775800"}, nullptr, L, kRefused, {"--clock"}},
      {{"--render", "1", "--clock", "9223372036854775808"}, nullptr, L, kRefused, {"--clock"}},
      {{"--render", "1", "--clock", "-5"}, nullptr, L, kRefused, {"--clock", "\"-5\""}},
  };
  check(cases);
  // A size over the limits is refused for that, not as a malformed size.
  for (const Case& c : cases) {
    // Picks the rows by the last entry of `says`, so a new row about a size limit has to put the
    // limit last to be included in this check.
    const bool overLimit = !c.says.empty() && (c.says.back() == "16384" || c.says.back() == "67108864");
    if (overLimit) {
      // Parses the line again to see the raw message, since check can only ask for text that is
      // present and not for text that must be absent.
      EXPECT_EQ(parseCommandLine(c.arguments, nullptr).error.find("both above 0"), std::string::npos)
          << joined(c.arguments);
    }
  }
}

}  // namespace
