/*
 * Checks how a command given as one string is cut into words, and how the command line takes such
 * a string for the idle watcher. Rows of text go through splitCommandWords with a fresh word list
 * and error string: success must give the exact words, refusal must give a reason. The
 * parseCommandLine tests then read the mode, seconds, words and overrides of the result, or look
 * for a fragment of its error text.
 */
#include "app/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

using Words = std::vector<std::string>;

TEST(CommandWords, SplitLikeAShellWithNothingExpanded) {
  const struct {
    const char* text;
    Words words;
  } cases[] = {
      {"swaylock", {"swaylock"}},
      {"  swaylock  -c\t000000 ", {"swaylock", "-c", "000000"}},
      {"swaylock -i '/home/me/my picture.png'", {"swaylock", "-i", "/home/me/my picture.png"}},
      {R"(lock "say \"hi\" \\ $HOME" a\ b)", {"lock", R"(say "hi" \ $HOME)", "a b"}},
      {"x ';' '$(rm -rf ~)' `id` *", {"x", ";", "$(rm -rf ~)", "`id`", "*"}},
      {"x '' \"\"", {"x", "", ""}},
  };
  for (const auto& c : cases) {
    Words words;
    std::string error;
    EXPECT_TRUE(splitCommandWords(c.text, words, error)) << c.text << ": " << error;
    EXPECT_EQ(words, c.words) << c.text;
  }
}

TEST(CommandWords, RefuseWhatCannotBeRead) {
  for (const char* text : {"", "   ", "swaylock 'a", "swaylock \"a", "swaylock \\"}) {
    Words words;
    std::string error;
    EXPECT_FALSE(splitCommandWords(text, words, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(CommandLine, IdleWatcherAndItsLocking) {
  Invocation watcher = parseCommandLine(
      {"--idle", "300", "--lock-command", "swaylock -c 000000", "--order", "turn", "--wayland"}, nullptr);
  EXPECT_EQ(watcher.mode, Mode::Idle) << watcher.error;
  EXPECT_EQ(watcher.idleSeconds, 300);
  EXPECT_EQ(watcher.lockCommand, (Words{"swaylock", "-c", "000000"}));
  // The word turn arrives as pattern 0.
  EXPECT_EQ(watcher.overrides.pattern, 0);
  EXPECT_EQ(watcher.displaySystem, DisplaySystem::Wayland);
  // One dash is taken like two.
  EXPECT_TRUE(parseCommandLine({"-idle", "1", "-lock"}, nullptr).lockAfterSaver);

  const struct {
    Words arguments;
    const char* says;
  } refused[] = {
      {{"--idle"}, "--idle needs"},
      {{"--idle", "0"}, "from 1 to 86400"},
      {{"--idle", "86401"}, "from 1 to 86400"},
      {{"--idle", "5s"}, "\"5s\""},
      {{"--idle", "5", "/s"}, "--idle cannot be used with /s"},
      {{"/s", "--lock"}, "--lock cannot be used with /s; it goes with --idle"},
      {{"--idle", "5", "--lock-command", ""}, "--lock-command needs"},
      {{"--idle", "5", "--lock-command", "a 'b"}, "unterminated"},
  };
  for (const auto& c : refused) {
    const Invocation invocation = parseCommandLine(c.arguments, nullptr);
    EXPECT_EQ(invocation.mode, Mode::Error);
    EXPECT_NE(invocation.error.find(c.says), std::string::npos) << invocation.error;
  }
}

}  // namespace
