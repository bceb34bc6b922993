/*
 * Drives the procedure of the configuration dialog without a real window. The fixture points
 * XDG_CONFIG_HOME at a scratch folder and sends messages to ScreenSaverConfigureDialog through a
 * DialogWindow holding a fake host; the procedure calls back into the fake and keeps its settings
 * in the folder's Tazuneko.ini. Tests open the dialog with WM_INITDIALOG, send commands, then
 * compare the fake's records and the file. The procedure's result matters too: true for a message
 * it handled, false for one left to the dialog manager.
 */
#include "config/configure_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/resources.h"
#include "resources/dialog_template.h"
#include "support/scratch_folder.h"

namespace {

// Stands where the dialog manager stands: keeps the checks of the buttons and
// records what the procedure asks and does.
class FakeDialog : public DialogHost {
 public:
  void checkButton(int id, bool checked) override { checks[id] = checked; }
  // Notes the question before answering, so tests can compare which buttons were asked and in what
  // order. An id not seen before is added as unchecked and answers false.
  bool isButtonChecked(int id) override {
    asked.push_back(id);
    return checks[id];
  }
  // Only records the result, so the dialog can take further commands afterwards, and ending it
  // twice would show as two entries.
  void endDialog(int result) override { results.push_back(result); }
  void openDocument(const char* bareName) override { opened.push_back(bareName); }
  void showWarning(const char* text) override { warnings.push_back(text); }

  // Leaves out ids stored as false, so a button that was cleared and one that was never set
  // compare alike.
  std::set<int> checkedIds() const {
    std::set<int> ids;
    for (const auto& [id, checked] : checks) {
      if (checked) ids.insert(id);
    }
    return ids;
  }

  std::map<int, bool> checks;
  std::vector<int> asked;
  std::vector<int> results;
  std::vector<std::string> opened;
  std::vector<std::string> warnings;
};

class ConfigureDialogTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the folder already has its path and configHome
  // exists before the variable changes.
  ConfigureDialogTest() { setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1); }

  bool send(Message message, WParam wParam = 0) { return ScreenSaverConfigureDialog(&window, message, wParam, 0); }
  bool open() { return send(WM_INITDIALOG); }
  bool command(int id, int notification = 0) {
    // Packs the id into the low 16 bits and the notification above it, as Windows does: id 3 with
    // notification 5 becomes 0x50003.
    return send(WM_COMMAND, static_cast<WParam>(notification) << 16 | static_cast<WParam>(id));
  }
  // Clicks a radio button the way the automatic radio behaviour does: the
  // others of its set lose their check before the procedure hears of it.
  void choose(int id, std::initializer_list<int> set) {
    for (int other : set) dialog.checks[other] = other == id;
    // The procedure leaves radio clicks unhandled; it asks for the checks when OK arrives.
    EXPECT_FALSE(command(id));
  }

  EnvironmentGuard configHome{"XDG_CONFIG_HOME"};
  ScratchFolder folder;
  // Members are initialised in order of declaration, so path must follow folder, just as window
  // must follow dialog.
  std::string path = folder.file("Tazuneko.ini");
  FakeDialog dialog;
  DialogWindow window{&dialog};
};

// Each list has to name its whole radio set, because choose clears only the ids it is given and a
// missing one could stay checked beside the new choice.
const std::initializer_list<int> kOrderButtons = {kIdRandomOrder, kIdInTurn};
const std::initializer_list<int> kColourButtons = {kIdBlack, kIdRed, kIdGreen, kIdPurple, kIdBlue, kIdRandomColour};
const std::initializer_list<int> kCommentButtons = {kIdShowComments, kIdHideComments};

struct OpeningCase {
  const char* name;
  const char* file;  // nullptr: no settings file
  std::set<int> checkedOnOpening;
  // Holds pattern, background and comments in that order: {0, {255, 0, 255}, 1} is in turn,
  // purple, comments shown.
  Settings writtenOnOk;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OpeningCase& opening, std::ostream* out) { *out << opening.name; }

// Colour buttons stand for exact values: green is 0, 128, 0, so 0, 255, 0 checks none. Pattern and
// comments are saved as the choice shown, not as read: DSP=2 opens as in turn and is written back
// as 0, and COMM=2 likewise opens as off and becomes 0.
const OpeningCase kOpeningCases[] = {
    {"NoFile", nullptr, {kIdRandomOrder, kIdBlack, kIdHideComments}, {1, {0, 0, 0}, 0}},
    {"Red", "[Tazuneko]\nRGBR=255\n", {kIdRandomOrder, kIdRed, kIdHideComments}, {1, {255, 0, 0}, 0}},
    {"Green", "[Tazuneko]\nRGBG=128\n", {kIdRandomOrder, kIdGreen, kIdHideComments}, {1, {0, 128, 0}, 0}},
    {"Purple",
     "[Tazuneko]\nDSP=0\nRGBR=255\nRGBB=255\nCOMM=1\n",
     {kIdInTurn, kIdPurple, kIdShowComments},
     {0, {255, 0, 255}, 1}},
    {"Blue", "[Tazuneko]\nRGBB=255\n", {kIdRandomOrder, kIdBlue, kIdHideComments}, {1, {0, 0, 255}, 0}},
    {"RandomColour",
     "[Tazuneko]\nRGBR=128\nRGBG=128\nRGBB=128\n",
     {kIdRandomOrder, kIdRandomColour, kIdHideComments},
     {1, {128, 128, 128}, 0}},
    // A colour no button stands for is shown with no colour checked, and OK
    // keeps it as it is rather than turning the background random.
    {"BrightGreenMatchesNoButton", "[Tazuneko]\nRGBG=255\n", {kIdRandomOrder, kIdHideComments}, {1, {0, 255, 0}, 0}},
    {"RedOf128IsNoButton", "[Tazuneko]\nRGBR=128\n", {kIdRandomOrder, kIdHideComments}, {1, {128, 0, 0}, 0}},
    {"HandEditedColour",
     "[Tazuneko]\nRGBR=40\nRGBG=90\nRGBB=160\n",
     {kIdRandomOrder, kIdHideComments},
     {1, {40, 90, 160}, 0}},
    {"PatternTwoIsInTurn", "[Tazuneko]\nDSP=2\n", {kIdInTurn, kIdBlack, kIdHideComments}, {0, {0, 0, 0}, 0}},
    {"CommentsTwoAreOff", "[Tazuneko]\nCOMM=2\n", {kIdRandomOrder, kIdBlack, kIdHideComments}, {1, {0, 0, 0}, 0}},
};

class OpeningTest : public ConfigureDialogTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningTest, ShowsTheStoredChoicesAndOkWritesWhatIsShown) {
  const OpeningCase& opening = GetParam();
  if (opening.file != nullptr) writeWholeFile(path, opening.file);

  EXPECT_TRUE(open());
  EXPECT_EQ(dialog.checkedIds(), opening.checkedOnOpening);

  EXPECT_TRUE(command(kIdOk));
  EXPECT_EQ(dialog.results, std::vector<int>{2});
  EXPECT_EQ(readSettings(), opening.writtenOnOk);
}

// The lambda makes each row's name part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StoredSettings, OpeningTest, ::testing::ValuesIn(kOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigureDialogTest, OkWritesTheUsersChoices) {
  open();
  choose(kIdInTurn, kOrderButtons);
  choose(kIdPurple, kColourButtons);
  choose(kIdShowComments, kCommentButtons);
  EXPECT_TRUE(command(kIdOk));
  EXPECT_EQ(readWholeFile(path), "[Tazuneko]\nDSP=0\nRGBR=255\nRGBG=0\nRGBB=255\nCOMM=1\n");
  EXPECT_EQ(dialog.results, std::vector<int>{2});
}

// OK that cannot save says so, where and why, in the dialog's language, and
// still ends the dialog as OK does; OK that saves says nothing.
TEST_F(ConfigureDialogTest, OkThatCannotSaveSaysWhereAndWhy) {
  // A plain file where the folder should be makes saving fail even for root, whom missing write
  // permission would not stop.
  const std::string notAFolder = folder.file("plain-file");
  writeWholeFile(notAFolder, "x");
  setenv("XDG_CONFIG_HOME", notAFolder.c_str(), 1);
  open();
  EXPECT_TRUE(command(kIdOk));
  EXPECT_EQ(dialog.warnings, std::vector<std::string>{"設定を保存できませんでした。\n保存先: " + notAFolder +
                                                      "/Tazuneko.ini\n理由: the folder " + notAFolder +
                                                      " cannot be written: Not a directory"});
  EXPECT_EQ(dialog.results, std::vector<int>{2});

  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  dialog.warnings.clear();
  // The same dialog object is used again once the folder is valid, so the earlier failure must not
  // linger.
  EXPECT_TRUE(command(kIdOk));
  EXPECT_TRUE(dialog.warnings.empty());
}

TEST_F(ConfigureDialogTest, ChoosingTheRandomColourOverAHandEditedOneWritesGrey) {
  writeWholeFile(path, "[Tazuneko]\nRGBR=40\nRGBG=90\nRGBB=160\n");
  open();
  choose(kIdRandomColour, kColourButtons);
  command(kIdOk);
  // Grey 128, 128, 128 is how the random choice is stored. A checked button replaces the
  // hand-edited colour, which would survive if none were checked.
  EXPECT_EQ(readSettings().background, (Colour{128, 128, 128}));
}

// The random button is asked only when none of the five colours is checked.
TEST_F(ConfigureDialogTest, OkAsksTheFiveColoursInOrderThenTheRandomOneIfNeeded) {
  // The order button leads the list, as OK asks about the order before the colours.
  const std::vector<int> fiveColours = {kIdRandomOrder, kIdBlack, kIdRed, kIdGreen, kIdPurple, kIdBlue};
  open();
  // Drops whatever was asked during opening, so that only OK's questions are compared.
  dialog.asked.clear();
  command(kIdOk);
  std::vector<int> expected = fiveColours;
  expected.push_back(kIdShowComments);
  // Black is checked here, as there is no settings file, yet the other four colours are still
  // asked: finding one does not cut the questions short.
  EXPECT_EQ(dialog.asked, expected);

  choose(kIdRandomColour, kColourButtons);
  dialog.asked.clear();
  command(kIdOk);
  expected = fiveColours;
  expected.insert(expected.end(), {kIdRandomColour, kIdShowComments});
  EXPECT_EQ(dialog.asked, expected);
}

TEST_F(ConfigureDialogTest, CancelWritesNothingAfterChanges) {
  const std::string handEdited = "; mine\n[Tazuneko]\nRGBR=10\n";
  writeWholeFile(path, handEdited);
  open();
  choose(kIdInTurn, kOrderButtons);
  choose(kIdRed, kColourButtons);
  EXPECT_TRUE(command(kIdCancel));
  // Cancel ends with the same result as OK, so it is the unchanged file that tells them apart.
  EXPECT_EQ(dialog.results, std::vector<int>{2});
  EXPECT_EQ(readWholeFile(path), handEdited);
}

TEST_F(ConfigureDialogTest, HelpOpensTheDocumentAndNeitherSavesNorCloses) {
  open();
  choose(kIdRed, kColourButtons);
  EXPECT_TRUE(command(kIdHelp));
  EXPECT_TRUE(command(kIdHelp));
  EXPECT_EQ(dialog.opened, (std::vector<std::string>{"Tazuneko.html", "Tazuneko.html"}));
  EXPECT_TRUE(dialog.results.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ConfigureDialogTest, TheNotificationCodeIsNotLookedAt) {
  open();
  // Fails if the id is compared with the whole of wParam instead of its low 16 bits.
  EXPECT_TRUE(command(kIdCancel, 5));
  EXPECT_EQ(dialog.results, std::vector<int>{2});
}

TEST_F(ConfigureDialogTest, OtherCommandsAndMessagesAreLeftToTheDialogManager) {
  open();
  // A copy, taken before the commands, so that any later change of a check shows in the
  // comparison.
  const std::map<int, bool> opened = dialog.checks;
  for (int id : {kIdRandomOrder, kIdInTurn, kIdBlack, kIdRandomColour, kIdShowComments, kIdHideComments, 3, 0}) {
    EXPECT_FALSE(command(id)) << id;
  }
  EXPECT_FALSE(send(WM_PAINT));
  EXPECT_FALSE(send(WM_CLOSE));
  EXPECT_EQ(dialog.checks, opened);
  EXPECT_TRUE(dialog.results.empty());
  EXPECT_TRUE(dialog.opened.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The configuration dialog is built from standard button controls only, so
// the dialog needs no class of its own and the call that would register one
// succeeds having nothing to do.
TEST(RegisterDialogClassesTest, TheDialogNeedsNoClassOfItsOwn) {
  constexpr std::uint32_t kButtonKinds = kDefaultPushButton | kPushButton | kGroupBox | kAutoRadioButton;
  for (const DialogControl& control : kConfigurationDialog.controls) {
    // Clearing the lowest set bit with kind & (kind - 1) leaves zero only when one bit was set: 4
    // & 3 is 0, but 6 & 5 is 4. Zero would pass that step as well and is ruled out first.
    const std::uint32_t kind = control.style & kButtonKinds;
    EXPECT_TRUE(kind != 0 && (kind & (kind - 1)) == 0)
        << "control " << control.id << " \"" << control.text << "\" is not one standard button kind";
  }
  EXPECT_TRUE(RegisterDialogClasses(programResources()));
}

}  // namespace
