// The settings dialog's English face: who gets it, what it says, and that
// it fits the layout made for the Japanese texts.
#include "hosts/qt_dialog/dialog_language.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>

#include "config/configure_dialog.h"
#include "hosts/qt_dialog/configuration_dialog.h"
#include "hosts/qt_dialog/dialog_manager.h"
#include "resources/dialog_template.h"
#include "support/qt_application.h"

namespace {

TEST(DialogLanguageTest, FollowsTheMessageLocaleAndLanguageList) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    DialogLanguage expected;
  };
  constexpr DialogLanguage J = DialogLanguage::Japanese;
  constexpr DialogLanguage E = DialogLanguage::English;
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, J},
      {nullptr, nullptr, nullptr, "C", J},
      {nullptr, nullptr, nullptr, "POSIX", J},
      {nullptr, nullptr, nullptr, "C.UTF-8", J},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", J},
      {nullptr, nullptr, nullptr, "ja", J},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", E},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", E},
      {"", "", "", "en_GB", E},
      // LC_ALL, then LC_MESSAGES, then LANG names the locale.
      {nullptr, "C", nullptr, "en_US.UTF-8", J},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", J},
      {nullptr, nullptr, "en_US.UTF-8", "ja_JP.UTF-8", E},
      {nullptr, nullptr, "C", "en_US.UTF-8", J},
      // LANGUAGE goes first, unless the locale is C, and only its Japanese
      // and English count.
      {"ja", nullptr, nullptr, "en_US.UTF-8", J},
      {"fr:ja:en", nullptr, nullptr, "en_US.UTF-8", J},
      {"fr:en_GB:ja", nullptr, nullptr, "ja_JP.UTF-8", E},
      {"fr", nullptr, nullptr, "ja_JP.UTF-8", J},
      {"en", nullptr, nullptr, "C", J},
      {"en", nullptr, nullptr, nullptr, J},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialogLanguageFor(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// The dialog in each face, built as the configuration run builds it; the
// Japanese face is installed again afterwards for the other tests.
class DialogFaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureQtApplication(); }
  ~DialogFaceTest() override { installDialogLanguage(DialogLanguage::Japanese); }

  static bool ignore(DialogWindow*, Message, WParam, LParam) { return false; }

  std::unique_ptr<TemplateDialog> dialogIn(DialogLanguage language) {
    EXPECT_TRUE(installDialogLanguage(language));
    auto dialog = std::make_unique<TemplateDialog>(kConfigurationDialog, ignore);
    showColourSwatches(*dialog);
    return dialog;
  }

  static QString textOf(QWidget* widget) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    return qobject_cast<QAbstractButton*>(widget)->text();
  }
};

TEST_F(DialogFaceTest, JapaneseFaceShowsTheTemplatesTextsAsTheyAre) {
  const auto dialog = dialogIn(DialogLanguage::Japanese);
  for (std::size_t i = 0; i < kConfigurationDialog.controls.size(); ++i) {
    EXPECT_EQ(textOf(dialog->control(i)), QString::fromUtf8(kConfigurationDialog.controls[i].text));
    auto* button = qobject_cast<QAbstractButton*>(dialog->control(i));
    if (button != nullptr) {
      EXPECT_TRUE(button->icon().isNull());
    }
  }
  EXPECT_EQ(dialogWarningText("設定を保存できませんでした。\n保存先: /x/Tazuneko.ini\n理由: Permission denied"),
            QString::fromUtf8("設定を保存できませんでした。\n保存先: /x/Tazuneko.ini\n理由: Permission denied"));
  EXPECT_EQ(dialogText(kHelpDocument), QStringLiteral("Tazuneko.html"));
}

TEST_F(DialogFaceTest, EnglishFaceSpeaksEnglishAndKeepsTheTitleAndLayout) {
  const auto dialog = dialogIn(DialogLanguage::English);
  const char* const expected[] = {
      "OK", "Cancel", "Order of the pictures",   "Random", "In turn", "Background colour", "Help", "", "", "", "",
      "",   "Random", "Comment on each picture", "Show",   "Hide"};
  ASSERT_EQ(std::size(expected), kConfigurationDialog.controls.size());
  const DialogBaseUnits units = dialog->baseUnits();
  for (std::size_t i = 0; i < kConfigurationDialog.controls.size(); ++i) {
    const DialogControl& control = kConfigurationDialog.controls[i];
    EXPECT_EQ(textOf(dialog->control(i)), QString::fromLatin1(expected[i])) << control.text;
    EXPECT_EQ(dialog->control(i)->geometry(),
              dialogUnitsToPixels(units, control.x, control.y, control.width, control.height));
  }
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("絵文字Nuvel\u3000Version1.00\u3000"));
  // The colour buttons show their colours and keep their names for the
  // tooltip and for screen readers.
  const char* const colourNames[] = {"Black", "Red", "Green", "Purple", "Blue"};
  for (std::size_t i = 0; i < std::size(colourNames); ++i) {
    QAbstractButton* button = dialog->button(kColourButtonIds[i]);
    EXPECT_FALSE(button->icon().isNull()) << colourNames[i];
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(colourNames[i]));
    EXPECT_EQ(button->accessibleName(), QString::fromLatin1(colourNames[i]));
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    const Colour colour = kNamedBackgrounds[i].colour;
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(colour.red, colour.green, colour.blue));
  }
  EXPECT_EQ(dialogWarningText("設定を保存できませんでした。\n保存先: /x/Tazuneko.ini\n理由: Permission denied"),
            QStringLiteral("The settings could not be saved.\nFile: /x/Tazuneko.ini\nReason: Permission denied"));
  EXPECT_EQ(dialogText(kHelpDocument), QStringLiteral("Tazuneko.en.html"));
}

// Every text of either face fits its control at the dialog font: a push
// button's between its frame's margins, a radio button's beside its
// indicator, a group box's title between the frame's corners.
TEST_F(DialogFaceTest, EveryTextFitsItsControlInBothFaces) {
  for (const DialogLanguage language : {DialogLanguage::Japanese, DialogLanguage::English}) {
    const auto dialog = dialogIn(language);
    for (std::size_t i = 0; i < kConfigurationDialog.controls.size(); ++i) {
      QWidget* widget = dialog->control(i);
      const QFontMetrics metrics(widget->font());
      if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        // The title starts 6 pixels in, with 2 of padding either side.
        EXPECT_LE(6 + 2 + metrics.horizontalAdvance(box->title()) + 2, box->width()) << box->title().toStdString();
        continue;
      }
      auto* button = qobject_cast<QAbstractButton*>(widget);
      const int margins = qobject_cast<QRadioButton*>(button) != nullptr
                              ? 0
                              : 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
      EXPECT_LE(contentWidth(*button) + margins, button->width()) << button->text().toStdString();
      EXPECT_LE(metrics.height(), button->height()) << button->text().toStdString();
    }
  }
}

}  // namespace
