#include "hosts/qt_dialog/x11_dialog_window.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Compound text keeps ASCII in the left half and switches the right half
// between Latin-1, where it starts, and JIS X 0208 only when a character
// needs the other set.
TEST(CompoundTextTest, DesignatesEachRightHalfOnlyWhenItChanges) {
  struct Case {
    const char* text;  // UTF-8
    std::optional<QByteArray> encoded;
  };
  const Case cases[] = {
      {"Nuvel 1.00\t", QByteArray("Nuvel 1.00\t")},
      {"caf\u00e9", QByteArray("caf\xe9")},
      {"絵文字Nuvel\u3000Version1.00\u3000", QByteArray("\x1b$)B\xb3\xa8\xca\xb8\xbb\xfa"
                                                        "Nuvel"
                                                        "\xa1\xa1"
                                                        "Version1.00"
                                                        "\xa1\xa1")},
      {"\u00e9絵\u00e9", QByteArray("\xe9\x1b$)B\xb3\xa8\x1b-A\xe9")},
      {"", QByteArray()},
      {"한", std::nullopt},
      {"\U0001F600", std::nullopt},
      {"a\x01", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compoundText(QString::fromUtf8(c.text)), c.encoded) << c.text;
  }
}

}  // namespace
