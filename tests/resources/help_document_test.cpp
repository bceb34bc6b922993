// The help document names every picture as the saver captions it, and the
// build puts it, its style sheet and its pictures beside the program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <QString>

#include "captions/caption_table.h"
#include "hosts/qt_text/text_renderer.h"
#include "support/scratch_folder.h"

namespace {

// The source folder and the program's path are string macros that must be defined when this test
// is compiled. The first leads to the documents as written, the second to the copies that the
// build made.
const std::string kSourceHelp = std::string(TAZUNEKO_SOURCE_DIR) + "/resources/help";
const std::string kBuiltHelp = std::filesystem::path(TAZUNEKO_BINARY).parent_path().string() + "/help";

// The caption table holds CP932 text, while the pages are UTF-8. Converting the captions lets the
// tests compare them with the page byte for byte.
std::string utf8(const char* cp932) { return decodeCp932(cp932, static_cast<int>(std::strlen(cp932))).toStdString(); }

TEST(HelpDocumentTest, TheGalleryShowsEveryPictureWithItsCaption) {
  const std::string page = readWholeFile(kSourceHelp + "/Tazuneko.html");
  // The groups are the id number, the picture's number, the alt text, the name and the comment. A
  // figure whose markup differs is skipped without an error of its own; it shows up because the
  // following numbers no longer agree with expected, or because the final count falls short.
  const std::regex figure(
      "<figure id=\"emoji-(\\d\\d)\">\\s*<img src=\"gallery/emoji-(\\d\\d)\\.png\"[^>]* alt=\"([^\"]*)\">\\s*"
      "<figcaption><span class=\"name\">([^<]*)</span><span class=\"comment\">([^<]*)</span></figcaption>");
  int expected = 0;
  for (auto match = std::sregex_iterator(page.begin(), page.end(), figure); match != std::sregex_iterator();
       ++match, ++expected) {
    // This has to stop the test at once, since a surplus figure would otherwise read past the end
    // of CaptionTable.
    ASSERT_LT(expected, kEmojiCount);
    // The two digits are read as decimal even with a leading zero, so 08 gives 8. Comparing with
    // the running count also enforces the order of the figures, without gaps or duplicates.
    EXPECT_EQ(std::stoi((*match)[1]), expected);
    EXPECT_EQ(std::stoi((*match)[2]), expected);
    EXPECT_EQ((*match)[3], utf8(CaptionTable[expected].name));
    EXPECT_EQ((*match)[4], utf8(CaptionTable[expected].name));
    EXPECT_EQ((*match)[5], utf8(CaptionTable[expected].comment));
  }
  EXPECT_EQ(expected, kEmojiCount);
}

// The English document names every picture in both languages: the caption
// as the saver draws it, then its translation.
TEST(HelpDocumentTest, TheEnglishGalleryNamesEveryPictureInBothLanguages) {
  const std::string page = readWholeFile(kSourceHelp + "/Tazuneko.en.html");
  // Group 3 is the alt text, 4 and 5 are the Japanese and the English name, 6 and 7 the Japanese
  // and the English comment. Adding a group shifts the indexes used below.
  const std::regex figure(
      "<figure id=\"emoji-(\\d\\d)\">\\s*<img src=\"gallery/emoji-(\\d\\d)\\.png\"[^>]* alt=\"([^\"]*)\">\\s*"
      "<figcaption><span class=\"name\" lang=\"ja\">([^<]*)</span><span class=\"name-en\">([^<]*)</span>"
      "<span class=\"comment\" lang=\"ja\">([^<]*)</span><span class=\"comment-en\">([^<]*)</span></figcaption>");
  int expected = 0;
  for (auto match = std::sregex_iterator(page.begin(), page.end(), figure); match != std::sregex_iterator();
       ++match, ++expected) {
    ASSERT_LT(expected, kEmojiCount);
    EXPECT_EQ(std::stoi((*match)[1]), expected);
    EXPECT_EQ(std::stoi((*match)[2]), expected);
    EXPECT_EQ((*match)[4], utf8(CaptionTable[expected].name));
    EXPECT_EQ((*match)[6], utf8(CaptionTable[expected].comment));
    EXPECT_EQ((*match)[3], (*match)[5]) << "the picture's alt text is its English name";
    const QString name = QString::fromStdString((*match)[5]);
    const QString comment = QString::fromStdString((*match)[7]);
    for (const QString& text : {name, comment}) {
      EXPECT_FALSE(text.trimmed().isEmpty()) << expected;
      for (const QChar character : text) {
        // Kana, kanji and full-width punctuation start at U+3000 or above, so they fail here,
        // while accented letters and curly quotes such as U+2019 pass. The check runs on UTF-16
        // units, so characters stored as surrogate pairs fail too.
        EXPECT_LT(character.unicode(), 0x3000) << expected << ": " << text.toStdString() << " is not all English";
      }
    }
  }
  EXPECT_EQ(expected, kEmojiCount);
}

// The two documents have the same sections, which the Windows build replaces
// by id, and the English one speaks English with the dialog's own words.
TEST(HelpDocumentTest, TheEnglishDocumentHasTheSectionsOfTheJapaneseOne) {
  // Matches only a section tag whose sole attribute is an id of lower-case letters and hyphens. A
  // section written in another way is left out of the comparison.
  const std::regex section("<section id=\"([a-z-]+)\">");
  const auto ids = [&](const std::string& page) {
    std::vector<std::string> found;
    for (auto match = std::sregex_iterator(page.begin(), page.end(), section); match != std::sregex_iterator();
         ++match) {
      found.push_back((*match)[1]);
    }
    return found;
  };
  const std::string japanese = readWholeFile(kSourceHelp + "/Tazuneko.html");
  const std::string english = readWholeFile(kSourceHelp + "/Tazuneko.en.html");
  // The ids are gathered in page order, so this requires the same sections in the same sequence,
  // not just the same set.
  EXPECT_EQ(ids(english), ids(japanese));
  EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_EQ(english.find("<script"), std::string::npos);
  // Looks for an event attribute inside a tag, such as onclick=, or a javascript: address, in
  // upper or lower case.
  EXPECT_FALSE(std::regex_search(english, std::regex("<[^>]*\\son[a-z]+\\s*=|javascript:", std::regex::icase)));
  for (const char* text : {"Order of the pictures", "Background colour", "Comment on each picture", "In turn", "Random",
                           "Show", "Hide", "Cancel", "Help", "~/.config/Tazuneko.ini", "MIT License"}) {
    EXPECT_NE(english.find(text), std::string::npos) << text;
  }
}

// The Windows help names the installer's box in the installer's own words,
// in each language.
TEST(HelpDocumentTest, TheWindowsHelpNamesTheInstallersBoxAsTheInstallerDoes) {
  // The match results below point into this string, so it must stay alive and unchanged while
  // label is in use.
  const std::string installer = readWholeFile(std::string(TAZUNEKO_SOURCE_DIR) + "/resources/windows/installer.nsi");
  const struct {
    const char* language;
    const char* document;
    const char* opening;
    const char* closing;
  } cases[] = {
      {"LANG_JAPANESE", "/windows.html", "「", "」"},
      {"LANG_ENGLISH", "/windows.en.html", "\u201c", "\u201d"},
  };
  for (const auto& c : cases) {
    std::smatch label;
    // The dollar sign and braces are escaped because they have a meaning of their own in a regular
    // expression. For LANG_ENGLISH the pattern finds the line LangString CurrentSaverSection
    // ${LANG_ENGLISH} and captures the text between its double quotes.
    const std::string pattern = std::string("LangString CurrentSaverSection \\$\\{") + c.language + "\\} \"([^\"]+)\"";
    ASSERT_TRUE(std::regex_search(installer, label, std::regex(pattern))) << c.language;
    const std::string page = readWholeFile(kSourceHelp + c.document);
    // The label must stand directly between the quotation marks of the page's language. The same
    // words without the marks, or with a space inside them, do not satisfy this.
    EXPECT_NE(page.find(c.opening + label[1].str() + c.closing), std::string::npos) << c.document << ": " << label[1];
  }
}

TEST(HelpDocumentTest, IsJapaneseAndCarriesNoScript) {
  const std::string page = readWholeFile(kSourceHelp + "/Tazuneko.html");
  EXPECT_NE(page.find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"tazuneko.css\">"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_FALSE(std::regex_search(page, std::regex("<[^>]*\\son[a-z]+\\s*=|javascript:", std::regex::icase)));
  // These commands, the settings path and the dialog's words must appear literally, so rewording
  // the help or the dialog means changing this list as well.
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
  // The search starts behind the opening fence. Adding 4 skips its three backticks and the line
  // break, so with start at 100 the entry begins at 104, and an end at 180 gives 76 characters
  // without the final line break.
  const size_t end = readme.find("\n```", start + 4);
  ASSERT_NE(end, std::string::npos);
  const std::string entry = readme.substr(start + 4, end - start - 4);
  for (const char* document : {"/Tazuneko.html", "/Tazuneko.en.html"}) {
    const std::string page = readWholeFile(kSourceHelp + document);
    // The entry is compared as raw text with no HTML escaping, so it matches only while it holds
    // no character that the page has to write as an entity. Line breaks and indentation must agree
    // too.
    EXPECT_NE(page.find("<pre><code>" + entry + "</code></pre>"), std::string::npos) << document << entry;
  }
}

// The pages and the style sheet must equal their sources byte for byte, so a stale copy in the
// build folder fails. The pictures are only checked for being present as PNG files.
TEST(HelpDocumentTest, TheBuildPutsTheDocumentAndItsPicturesBesideTheProgram) {
  EXPECT_EQ(readWholeFile(kBuiltHelp + "/Tazuneko.html"), readWholeFile(kSourceHelp + "/Tazuneko.html"));
  EXPECT_EQ(readWholeFile(kBuiltHelp + "/Tazuneko.en.html"), readWholeFile(kSourceHelp + "/Tazuneko.en.html"));
  EXPECT_EQ(readWholeFile(kBuiltHelp + "/tazuneko.css"), readWholeFile(kSourceHelp + "/tazuneko.css"));
  for (int id = 0; id < kEmojiCount; ++id) {
    // Ids below 10 get a leading zero to agree with the two-digit names in the gallery, so 7
    // becomes emoji-07.png.
    const std::string name = std::string("/gallery/emoji-") + (id < 10 ? "0" : "") + std::to_string(id) + ".png";
    // Every PNG file starts with these eight bytes. A shorter or empty file yields a shorter
    // string and fails the comparison.
    EXPECT_EQ(readWholeFile(kBuiltHelp + name).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
  }
}

}  // namespace
