/*
 * Checks the Japanese captions of the pictures, which CaptionTable holds as code-page-932 bytes.
 * Byte counts and decoded text are compared with the UTF-8 literals here, chosen characters with
 * their byte pairs, and whole fields, padding included, with a golden file. One index means the
 * same picture in CaptionTable, kExpected and the golden file, so the order of rows matters in all
 * three.
 */
#include "captions/caption_table.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// The expected texts are u8 literals, UTF-8 whatever the compiler's
// execution character set.

namespace {

// The counts are bytes of the code-page-932 text without its terminator, not of the literal beside
// them: the first name has five characters, 10 bytes there but 15 in UTF-8.
struct ExpectedCaption {
  const char8_t* name;
  const char8_t* comment;
  std::size_t nameBytes;
  std::size_t commentBytes;
};

// The size is fixed by kEmojiCount, so a surplus row does not compile, while a missing one would
// leave null texts at the end.
constexpr ExpectedCaption kExpected[kEmojiCount] = {
    {u8"ピカチュウ", u8"ピカァ～", 10, 8},
    {u8"熱帯魚", u8"ラポネルの歌にもあったかな？", 6, 28},
    {u8"きかんしゃ", u8"走っているの見たことないな", 10, 26},
    {u8"ヨット", u8"よっと、ひさしぶり～。", 6, 22},
    {u8"テレビ", u8"今日は、なにが入るかな。", 6, 24},
    {u8"まねき猫", u8"千客万来のまねき猫。", 8, 20},
    {u8"Ｔシャツ", u8"何枚あってもいいねぇ。", 8, 22},
    {u8"笑う女", u8"うっふぅん。　こんばん、どう？", 6, 30},
    {u8"携帯電話", u8"また女か。モテル男はつらいぜ！！", 8, 32},
    {u8"メロン", u8"メロンは夕張。でも、食べたことな～い。", 6, 38},
    {u8"パソコン", u8"エッチなのばっかり見てちゃダメ！！", 8, 34},
    {u8"お父さん", u8"パパとも言います。", 8, 18},
    {u8"うさぎさん", u8"ぴょんぴょん", 10, 12},
    {u8"こいのぼり", u8"♪屋根よぉり高いこいのーぼおり・・・・", 10, 38},
    {u8"たこ", u8"チュウチュウ", 4, 12},
    {u8"かるがも", u8"おいしそう", 8, 10},
    {u8"かに", u8"越前ガニが、おいしいがに。", 4, 26},
    {u8"春の山", u8"気持ちいいな。", 6, 14},
    {u8"ひこうき", u8"うすまで、のろまな亀だけど。教官がんばります。", 8, 46},
    {u8"じどうしゃ", u8"ブブブブブゥン。どけどけー。", 10, 28},
    {u8"お花", u8"来る。来ない。来る。来ない。来る。・・・・", 4, 42},
    {u8"おなら", u8"中身も出ちゃった　どうしょう。", 6, 30},
    {u8"コーヒー", u8"んー。マンダム。", 8, 16},
    {u8"お手紙", u8"誰か、私にちょうだい。", 6, 22},
    {u8"ぶどう", u8"食べ過ぎて、グレッ、プ。", 6, 24},
    {u8"カクテル", u8"君の瞳にカンパイ！！", 8, 20},
    {u8"教会", u8"アーメン。ラーメン。みそらーめん。", 4, 34},
    {u8"くわがた", u8"１匹３００円。売っているのが信じられん。", 8, 40},
    {u8"めがね", u8"これないと、何もできないよ～", 6, 28},
    {u8"フィバー", u8"ブイブイ。言わすぜ！！", 8, 22},
    {u8"お金", u8"ちょうだい。", 4, 12},
    {u8"くじら", u8"食べたら、罰金！！", 6, 18},
    {u8"ねこ", u8"危険！ボーッとしてると、ガキッされちゃうぞ。", 4, 44},
};

// char8_t is a type of its own in C++20 and does not convert to std::string; the cast works
// because char may view the bytes of any object.
std::string asString(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Converts zero-terminated code-page-932 bytes to UTF-8; a byte sequence that
// does not convert ends the result with a marker that no caption contains.
std::string decodeCodePage932(const char* bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  // iconv_open reports failure as -1 cast to iconv_t, not as null. ASSERT needs a function
  // returning void, hence EXPECT.
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  // Four bytes is the longest UTF-8 character, so the output cannot run out of room before the
  // input ends.
  std::string decoded(4 * std::strlen(bytes), '\0');
  char* in = const_cast<char*>(bytes);
  std::size_t inLeft = std::strlen(bytes);
  char* out = decoded.data();
  std::size_t outLeft = decoded.size();
  const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  // iconv counts outLeft down as it writes. A 10-byte name starts with 40 bytes of room, fills 15
  // and leaves 25, so the string is cut to 15.
  decoded.resize(decoded.size() - outLeft);
  // iconv stops at a bad sequence with the good part already written. Without the marker, a
  // caption with a broken tail could still equal its expected text.
  if (result == static_cast<std::size_t>(-1)) {
    decoded += "<undecodable>";
  }
  return decoded;
}

TEST(CaptionTable, TextsHaveTheirCodePage932ByteCounts) {
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    SCOPED_TRACE(emoji);
    EXPECT_EQ(std::strlen(CaptionTable[emoji].name), kExpected[emoji].nameBytes);
    EXPECT_EQ(std::strlen(CaptionTable[emoji].comment), kExpected[emoji].commentBytes);
  }
}

TEST(CaptionTable, TextsDecodeToTheirJapanese) {
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    SCOPED_TRACE(emoji);
    EXPECT_EQ(decodeCodePage932(CaptionTable[emoji].name), asString(kExpected[emoji].name));
    EXPECT_EQ(decodeCodePage932(CaptionTable[emoji].comment), asString(kExpected[emoji].comment));
  }
}

// The offset counts bytes, not characters, from the start of the text.
struct CharacterCase {
  int emoji;
  bool inComment;
  int offset;
  int code;  // the double-byte character, lead byte first
};

// The full-width tilde, the ideographic space, the note, the middle dots, the
// full-width letter and digits, and the name without a long-vowel mark after
// its small i.
constexpr CharacterCase kCharacters[] = {
    {0, true, 6, 0x8160},   {3, true, 18, 0x8160},  {9, true, 32, 0x8160},  {28, true, 26, 0x8160},
    {7, true, 12, 0x8140},  {21, true, 16, 0x8140}, {13, true, 0, 0x81F4},  {13, true, 30, 0x8145},
    {13, true, 36, 0x8145}, {27, true, 0, 0x8250},  {27, true, 4, 0x8252},  {27, true, 6, 0x824F},
    {6, false, 0, 0x8273},  {29, false, 2, 0x8342}, {29, false, 4, 0x836F}, {29, false, 6, 0x815B},
};

TEST(CaptionTable, SpecialCharactersHaveTheirCodePage932Bytes) {
  for (const CharacterCase& character : kCharacters) {
    const CaptionEntry& entry = CaptionTable[character.emoji];
    const char* text = character.inComment ? entry.comment : entry.name;
    SCOPED_TRACE(testing::Message() << character.emoji << (character.inComment ? " comment " : " name ")
                                    << character.offset);
    // For {3, true, 18, 0x8160}, nine double-byte characters precede the tilde, so text[18] must
    // be 0x81 and text[19] 0x60. Without the cast, a signed char would hold 0x81 as a negative
    // number and never match.
    EXPECT_EQ(static_cast<unsigned char>(text[character.offset]), character.code >> 8);
    EXPECT_EQ(static_cast<unsigned char>(text[character.offset + 1]), character.code & 0xFF);
  }
}

// Goes by count rather than to a terminator, so that zero padding shows as 00.
std::string hexOf(const char* bytes, std::size_t count) {
  std::string hex;
  for (std::size_t index = 0; index < count; ++index) {
    char pair[3];
    // A signed char of 0x81 would widen to ffffff81 without the cast, and the three-character
    // buffer would keep just ff.
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[index]));
    hex += pair;
  }
  return hex;
}

// Every byte of an entry against the golden file made from the table as it
// stood before its texts moved to a data file: each text, then zeros to the
// end of its field.
TEST(CaptionTable, BytesMatchTheGoldenFile) {
  std::ifstream golden(TAZUNEKO_SOURCE_DIR "/tests/captions/data/caption_bytes.txt");
  ASSERT_TRUE(golden) << "cannot read the golden file";
  int emoji = 0;
  for (std::string line; std::getline(golden, line);) {
    // Skipped lines do not advance emoji, which keeps it in step with the table.
    if (line.empty() || line[0] == '#') continue;
    // Has to come before the table is indexed, since a surplus line would read past its end.
    ASSERT_LT(emoji, kEmojiCount) << "more golden lines than pictures";
    SCOPED_TRACE(emoji);
    std::istringstream fields(line);
    int number = -1;
    std::string name;
    std::string comment;
    fields >> number >> name >> comment;
    EXPECT_EQ(number, emoji);
    const CaptionEntry& entry = CaptionTable[emoji];
    // Two hex digits make one byte, so 20 digits mean a 10-byte name.
    const std::size_t nameBytes = name.size() / 2;
    const std::size_t commentBytes = comment.size() / 2;
    EXPECT_EQ(hexOf(entry.name, nameBytes), name);
    EXPECT_EQ(hexOf(entry.comment, commentBytes), comment);
    // Looks at the rest of the field, terminator included; a string comparison would stop at the
    // first zero and miss stray bytes after it.
    EXPECT_EQ(hexOf(entry.name + nameBytes, sizeof entry.name - nameBytes),
              std::string(2 * (sizeof entry.name - nameBytes), '0'));
    EXPECT_EQ(hexOf(entry.comment + commentBytes, sizeof entry.comment - commentBytes),
              std::string(2 * (sizeof entry.comment - commentBytes), '0'));
    ++emoji;
  }
  // Catches a golden file that ends early, which the loop alone would let pass.
  EXPECT_EQ(emoji, kEmojiCount);
}

}  // namespace
