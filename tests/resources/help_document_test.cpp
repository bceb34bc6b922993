// The help document names every picture as the saver captions it, and the
// build puts it, its style sheet and its pictures beside the program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "captions/caption_table.h"
#include "hosts/qt_text/text_renderer.h"
#include "support/scratch_folder.h"

namespace {

const std::string kSourceHelp = std::string(TAZUNEKO_SOURCE_DIR) + "/resources/help";
const std::string kBuiltHelp = std::filesystem::path(TAZUNEKO_BINARY).parent_path().string() + "/help";

std::string utf8(const char* cp932) {
  return decodeCp932(cp932, static_cast<int>(std::strlen(cp932))).toStdString();
}

TEST(HelpDocumentTest, TheGalleryShowsEveryPictureWithItsCaption) {
  const std::string page = readWholeFile(kSourceHelp + "/Tazuneko.html");
  const std::regex figure(
      "<figure id=\"emoji-(\\d\\d)\">\\s*<img src=\"gallery/emoji-(\\d\\d)\\.png\"[^>]* alt=\"([^\"]*)\">\\s*"
      "<figcaption><span class=\"name\">([^<]*)</span><span class=\"comment\">([^<]*)</span></figcaption>");
  int expected = 0;
  for (auto match = std::sregex_iterator(page.begin(), page.end(), figure); match != std::sregex_iterator();
       ++match, ++expected) {
    ASSERT_LT(expected, kEmojiCount);
    EXPECT_EQ(std::stoi((*match)[1]), expected);
    EXPECT_EQ(std::stoi((*match)[2]), expected);
    EXPECT_EQ((*match)[3], utf8(CaptionTable[expected].name));
    EXPECT_EQ((*match)[4], utf8(CaptionTable[expected].name));
    EXPECT_EQ((*match)[5], utf8(CaptionTable[expected].comment));
  }
  EXPECT_EQ(expected, kEmojiCount);
}

TEST(HelpDocumentTest, IsJapaneseAndCarriesNoScript) {
  const std::string page = readWholeFile(kSourceHelp + "/Tazuneko.html");
  EXPECT_NE(page.find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"tazuneko.css\">"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_FALSE(std::regex_search(page, std::regex("<[^>]*\\son[a-z]+\\s*=|javascript:", std::regex::icase)));
  for (const char* text : {"tazuneko /s", "tazuneko --root", "XSECURELOCK_SAVER=saver_tazuneko xsecurelock",
                           "XSECURELOCK_SAVER=/usr/libexec/xscreensaver/tazuneko", "MIT License",
                           "~/.config/Tazuneko.ini", "絵文字出現パターン", "背景色の設定", "各絵文字のコメント"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

// The XScreenSaver step gives the same whole programs: entry as the README,
// so that a reader of either can copy it into ~/.xscreensaver as it stands.
TEST(HelpDocumentTest, GivesTheReadmesXScreenSaverEntry) {
  const std::string readme = readWholeFile(std::string(TAZUNEKO_SOURCE_DIR) + "/README.md");
  const size_t start = readme.find("```\nprograms:");
  ASSERT_NE(start, std::string::npos);
  const size_t end = readme.find("\n```", start + 4);
  ASSERT_NE(end, std::string::npos);
  const std::string entry = readme.substr(start + 4, end - start - 4);
  const std::string page = readWholeFile(kSourceHelp + "/Tazuneko.html");
  EXPECT_NE(page.find("<pre><code>" + entry + "</code></pre>"), std::string::npos) << entry;
}

TEST(HelpDocumentTest, TheBuildPutsTheDocumentAndItsPicturesBesideTheProgram) {
  EXPECT_EQ(readWholeFile(kBuiltHelp + "/Tazuneko.html"), readWholeFile(kSourceHelp + "/Tazuneko.html"));
  EXPECT_EQ(readWholeFile(kBuiltHelp + "/tazuneko.css"), readWholeFile(kSourceHelp + "/tazuneko.css"));
  for (int id = 0; id < kEmojiCount; ++id) {
    const std::string name = std::string("/gallery/emoji-") + (id < 10 ? "0" : "") + std::to_string(id) + ".png";
    EXPECT_EQ(readWholeFile(kBuiltHelp + name).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
  }
}

}  // namespace
