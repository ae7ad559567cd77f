/*
 * Tests the settings dialog's rules that sit apart from any window: which config key each control
 * writes, the six colour buttons and their curve colour codes, and the two-way mapping between
 * list indices and stored values. The save-path check runs once with real folders and once with
 * injected FolderOps, so that which folders it creates and in what order can be observed. The last
 * test checks the argument list passed on when the program restarts.
 */
#include "core/config/settings_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/config/temp_dir.h"

namespace voltarc::setdlg {
namespace {

using test::TempDir;
using test::WriteBytes;

// Every control of the dialog with the key it writes (section, key; nullptr: none).
struct ControlKeyRow {
  // Control id from the dialog constants; 1000 stands in for an id the rules do not know.
  int control;
  const char* section;
  const char* key;
};
// Browse writes the same Path key as the path edit; the two line-style lists and the unknown id
// map to no key.
const ControlKeyRow kControlKeys[] = {
    {kPathEdit, "STRING", "Path"},         {kBrowseButton, "STRING", "Path"},
    {kTitleEdit, "STRING", "Title"},       {kVoltageColorButton, "COLOR", "Voltage"},
    {kCurrentColorButton, "COLOR", "Current"}, {kBackgroundColorButton, "COLOR", "Background"},
    {kGridColorButton, "COLOR", "Grid"},   {kAxesColorButton, "COLOR", "Axes"},
    {kLabelColorButton, "COLOR", "Label"}, {kVoltageWidthList, "WIDTH", "Voltage"},
    {kCurrentWidthList, "WIDTH", "Current"}, {kImageSizeList, "DATA", "ImageSize"},
    {kLanguageList, "LANGUAGE", "value"},  {kVoltageStyleList, nullptr, nullptr},
    {kCurrentStyleList, nullptr, nullptr}, {1000, nullptr, nullptr},
};

// For a row without a key, KeyOfControl must return nullptr; otherwise the pointer must be
// non-null and name the same section and key.
TEST(SettingsRules, EachControlWritesItsKey) {
  for (const auto& row : kControlKeys) {
    SCOPED_TRACE(row.control);
    const ConfigKey* k = KeyOfControl(row.control);
    if (row.section == nullptr) {
      EXPECT_EQ(k, nullptr);
      continue;
    }
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->section, row.section);
    EXPECT_EQ(k->key, row.key);
  }
}

// The buttons' roles use codes 1 to 6 in this order, and ColorRoleFromCurveColorCode must map each
// code back to the same role.
TEST(SettingsRules, ColourButtonsCarryTheCurveColourCodes) {
  const std::vector<std::pair<int, int>> expected = {{kVoltageColorButton, 1}, {kCurrentColorButton, 2},
                                                     {kBackgroundColorButton, 3}, {kGridColorButton, 4},
                                                     {kAxesColorButton, 5}, {kLabelColorButton, 6}};
  for (auto [id, code] : expected) {
    auto role = ColorRoleOfButton(id);
    ASSERT_TRUE(role.has_value()) << id;
    EXPECT_EQ(int(*role), code) << id;
    EXPECT_EQ(ColorRoleFromCurveColorCode(code), role) << id;
  }
  EXPECT_FALSE(ColorRoleOfButton(kPathEdit).has_value());
}

// Out-of-range stored values fall back to a fixed list index: widths to the blank item 0, image
// sizes to 1, languages to 0.
TEST(SettingsRules, ListIndicesAndStoredValues) {
  struct Row {
    const char* what;
    int value;
    int listIndex;  // shown for a stored value
  };
  // Width values 1 to 4 show at the same index; 5 and -1 show the blank item.
  const Row widths[] = {{"w1", 1, 1}, {"w4", 4, 4}, {"w0", 0, 0}, {"w5", 5, 0}, {"w-1", -1, 0}};
  for (const auto& r : widths) EXPECT_EQ(WidthListIndex(r.value), r.listIndex) << r.what;
  // Image sizes 0 to 4 show at their own index; 7 and -1 fall back to index 1.
  const Row sizes[] = {{"s0", 0, 0}, {"s4", 4, 4}, {"s5", 5, 1}, {"s7", 7, 1}, {"s-1", -1, 1}};
  for (const auto& r : sizes) EXPECT_EQ(ImageSizeListIndex(r.value), r.listIndex) << r.what;
  const Row langs[] = {{"l0", 0, 0}, {"l3", 3, 3}, {"l4", 4, 0}, {"l-2", -2, 0}};
  for (const auto& r : langs) EXPECT_EQ(LanguageListIndex(r.value), r.listIndex) << r.what;

  // Back from the list: the blank width item stores nothing; other lists store the index.
  EXPECT_EQ(WidthFromListIndex(0), std::nullopt);
  // Index 0 is the blank item and 5 is past the list, so only 1 to 4 give a width to store.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(WidthFromListIndex(i), i);
  EXPECT_EQ(WidthFromListIndex(5), std::nullopt);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(ImageSizeFromListIndex(i), i);
  EXPECT_EQ(ImageSizeFromListIndex(-1), std::nullopt);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(LanguageFromListIndex(i), i);
  EXPECT_EQ(LanguageFromListIndex(4), std::nullopt);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(LineStyleFromListIndex(i), static_cast<LineStyle>(i));
  EXPECT_EQ(LineStyleFromListIndex(5), std::nullopt);
  EXPECT_EQ(LineStyleFromListIndex(-1), std::nullopt);
}

// The folder check runs against the real file system, then the test checks what exists afterwards.
TEST(SettingsRules, SavePathChecksOnRealFolders) {
  TempDir dir;
  WriteBytes(dir / "a-file", "x");
  struct Row {
    const char* what;
    std::string text;
    SavePathCheck result;
    bool existsAfter;
  };
  const std::string base = dir.Path().string();
  // Only one missing level is created: "x/y" fails because x is missing too. A path naming a file
  // fails but the file stays. Empty or blank-only text is reported as Empty and touches nothing.
  const Row rows[] = {
      {"existing folder", base, SavePathCheck::Existing, true},
      {"missing, one level", base + "/new", SavePathCheck::Created, true},
      {"non-ASCII name", base + "/数据", SavePathCheck::Created, true},
      {"two levels missing", base + "/x/y", SavePathCheck::CreateFailed, false},
      {"names a file", base + "/a-file", SavePathCheck::CreateFailed, true},
      {"empty", "", SavePathCheck::Empty, false},
      {"blanks only", "  \t", SavePathCheck::Empty, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const SavePathCheck got = CheckSavePath(r.text, FolderOps::System());
    EXPECT_EQ(got, r.result);
    // Empty rows are skipped because no path is tried for them.
    if (!r.text.empty() && r.result != SavePathCheck::Empty) {
      EXPECT_EQ(std::filesystem::exists(PathFromUtf8(r.text)), r.existsAfter);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));  // one level only: no parent made

  // The program's default folder on a fresh account: its parents are missing too.
  const auto fresh = dir.Path() / "home" / ".local" / "share" / "voltarc" / "data";
  // A third argument naming the default folder lets that one path be created with all its missing
  // parents.
  EXPECT_EQ(CheckSavePath(fresh.string(), FolderOps::System(), fresh), SavePathCheck::Created);
  EXPECT_TRUE(std::filesystem::is_directory(fresh));
  // Other paths still get only one level, even when a default folder is given.
  EXPECT_EQ(CheckSavePath(base + "/p/q", FolderOps::System(), fresh), SavePathCheck::CreateFailed);
}

// Only Empty and CreateFailed have a message; Existing and Created let the path be written.
TEST(SettingsRules, SavePathMessagesAndWrites) {
  EXPECT_EQ(SavePathMessage(SavePathCheck::Empty), "Please enter a Path.");
  EXPECT_EQ(SavePathMessage(SavePathCheck::CreateFailed), "创建失败!");
  EXPECT_TRUE(SavePathMessage(SavePathCheck::Existing).empty());
  EXPECT_TRUE(SavePathMessage(SavePathCheck::Created).empty());
  EXPECT_TRUE(WritesPath(SavePathCheck::Existing));
  EXPECT_TRUE(WritesPath(SavePathCheck::Created));
  EXPECT_FALSE(WritesPath(SavePathCheck::Empty));
  EXPECT_FALSE(WritesPath(SavePathCheck::CreateFailed));
}

// Fakes record every folder-creation call; only /exists counts as a folder, and creating /denied
// fails.
TEST(SettingsRules, SavePathCreatesOnlyWhenMissing) {
  std::vector<std::string> created;
  FolderOps ops;
  ops.isDirectory = [](const std::filesystem::path& p) { return p == "/exists"; };
  ops.createDirectory = [&](const std::filesystem::path& p) {
    created.push_back(p.string());
    return p != "/denied";
  };
  // An existing folder must not lead to any creation call.
  EXPECT_EQ(CheckSavePath("/exists", ops), SavePathCheck::Existing);
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(CheckSavePath("/denied", ops), SavePathCheck::CreateFailed);
  EXPECT_EQ(CheckSavePath("/fresh", ops), SavePathCheck::Created);
  // Both missing paths were tried, in call order, including the one whose creation failed.
  EXPECT_EQ(created, (std::vector<std::string>{"/denied", "/fresh"}));
}

// The program path in the first argument is dropped and the rest pass through in order; an empty
// list stays empty.
TEST(SettingsRules, RestartKeepsTheCommandLineOptions) {
  EXPECT_EQ(RestartArguments({"/opt/voltarc/voltarc", "--config", "/tmp/c.ini", "--simulate"}),
            (std::vector<std::string>{"--config", "/tmp/c.ini", "--simulate"}));
  EXPECT_EQ(RestartArguments({"/opt/voltarc/voltarc"}), std::vector<std::string>{});
  EXPECT_EQ(RestartArguments({}), std::vector<std::string>{});
}

}  // namespace
}  // namespace voltarc::setdlg
