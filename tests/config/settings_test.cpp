/*
 * Checks the config key table and AppSettings, which reads and writes config.ini through typed
 * getters and setters. The key table is compared in order with a hand-copied list of sections,
 * keys and defaults, and checked for duplicates. AppSettings tests cover defaults when the file is
 * missing, stored values taking over, the exact bytes each setter writes, and a failed write being
 * dropped. Snapshot sizes and colour-role codes are checked as small tables.
 */
#include "core/config/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/config/temp_dir.h"

namespace voltarc {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The documented table of config.ini keys, copied by hand: section, key, default.
struct SpecRow {
  // Spec names are compared by equality, so their spelling, ATUOUPDATE included, must match the
  // key table exactly.
  const char* section;
  const char* key;
  const char* defaultText;  // "" for the Path default, computed at run time
};
// Row order must match cfg::kAllKeys, since the comparison goes by index.
const SpecRow kSpecTable[] = {
    {"LANGUAGE", "value", "0"},     {"COLOR", "Voltage", "50FFFF"},
    {"COLOR", "Current", "FFFF50"}, {"COLOR", "Power", "FFFF50"},
    {"COLOR", "Background", "3C3C3C"}, {"COLOR", "Grid", "FFFF50"},
    {"COLOR", "Axes", "FFFF50"},    {"COLOR", "Label", "FFFF50"},
    {"WIDTH", "Voltage", "1"},      {"WIDTH", "Current", "1"},
    {"DATA", "TimeEnd", "1000"},    {"DATA", "VoltageEnd", "100"},
    {"DATA", "CurrentEnd", "100"},  {"DATA", "ImageSize", "1"},
    {"DATA", "ATUOUPDATE", "1"},    {"DATA", "CALBK", "0"},
    {"STRING", "Path", ""},         {"STRING", "Title", "VOLTARC"},
};

// Integer keys compare by their decimal default and all others by their text default, so one
// string column covers both.
std::string DefaultAsText(const ConfigKey& k) {
  return k.form == KeyForm::Integer ? std::to_string(k.intDefault) : std::string(k.textDefault);
}

TEST(ConfigKeys, MatchTheSpecTable) {
  // The count is asserted first so the indexed loop cannot read past either table.
  ASSERT_EQ(cfg::kAllKeys.size(), std::size(kSpecTable));
  for (std::size_t i = 0; i < cfg::kAllKeys.size(); ++i) {
    const ConfigKey& k = cfg::kAllKeys[i];
    SCOPED_TRACE(kSpecTable[i].key);
    EXPECT_EQ(k.section, kSpecTable[i].section);
    EXPECT_EQ(k.key, kSpecTable[i].key);
    EXPECT_EQ(DefaultAsText(k), kSpecTable[i].defaultText);
    // Colour form is used exactly for the keys in the COLOR section.
    EXPECT_EQ(k.form == KeyForm::Colour, k.section == "COLOR");
  }
}

// Insertion fails on a repeated section and key pair, which marks the duplicate.
TEST(ConfigKeys, AreUnique) {
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const ConfigKey& k : cfg::kAllKeys) EXPECT_TRUE(seen.insert({k.section, k.key}).second) << k.key;
}

// With no config.ini: yellow voltage, light cyan current, dark grey background,
// width 1, snapshot 720P, title VOLTARC, end 1 h, 0.1 V, 0.1 A, saves into "data".
TEST(AppSettings, DefaultsWithoutFile) {
  // A file that does not exist: every getter must give its default and none may create it.
  TempDir dir;
  AppSettings s(dir / "config.ini", dir / "data");
  EXPECT_EQ(s.Language(), 0);
  EXPECT_EQ(s.VoltageColor(), (Rgb{255, 255, 80}));
  EXPECT_EQ(s.CurrentColor(), (Rgb{80, 255, 255}));
  // ThirdCurveColor reads the Power key, whose default FFFF50 decodes to {80,255,255}, the same as
  // Current.
  EXPECT_EQ(s.ThirdCurveColor(), (Rgb{80, 255, 255}));
  EXPECT_EQ(s.BackgroundColor(), (Rgb{60, 60, 60}));
  EXPECT_EQ(s.GridColor(), (Rgb{80, 255, 255}));
  EXPECT_EQ(s.AxesColor(), (Rgb{80, 255, 255}));
  EXPECT_EQ(s.LabelColor(), (Rgb{80, 255, 255}));
  EXPECT_EQ(s.VoltageWidth(), 1);
  EXPECT_EQ(s.CurrentWidth(), 1);
  EXPECT_EQ(s.ImageSize(), 1);
  EXPECT_EQ(SnapshotPixelSize(s.ImageSize()), (PixelSize{1280, 720}));
  EXPECT_EQ(s.Title(), "VOLTARC");
  EXPECT_EQ(s.EndTimeMilliHours(), 1000);
  EXPECT_EQ(s.EndVoltageMillivolts(), 100);
  EXPECT_EQ(s.EndCurrentMilliamps(), 100);
  EXPECT_TRUE(s.AutoUpdateAtStartup());
  // With the key missing, the startup flag uses its default 1 while the check box shows unchecked.
  EXPECT_FALSE(s.AutoUpdateCheckBox());
  EXPECT_EQ(s.CalibrationBackup(), 0);
  // The save path default is the data folder passed to the constructor.
  EXPECT_EQ(s.SavePath(), (dir / "data").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "config.ini"));
}

// Stored values replace defaults even when out of range or empty.
TEST(AppSettings, StoredValuesWin) {
  TempDir dir;
  WriteBytes(dir / "config.ini",
             "[LANGUAGE]\r\nvalue=3\r\n[COLOR]\r\nVoltage=0000ff\r\nPower=00ff00\r\n"
             "[WIDTH]\r\nCurrent=4\r\n[DATA]\r\nATUOUPDATE=0\r\nCALBK=1\r\nImageSize=7\r\n"
             "[STRING]\r\nPath=/media/x\r\nTitle=\r\n");
  AppSettings s(dir / "config.ini", dir / "data");
  // A stored 3 is the English language value.
  EXPECT_EQ(s.Language(), static_cast<int>(UiLanguage::English));
  EXPECT_EQ(s.VoltageColor(), (Rgb{255, 0, 0}));  // blue-green-red order: red
  EXPECT_EQ(s.ThirdCurveColor(), (Rgb{0, 255, 0}));
  EXPECT_EQ(s.CurrentWidth(), 4);
  EXPECT_EQ(s.VoltageWidth(), 1);
  EXPECT_FALSE(s.AutoUpdateAtStartup());
  // When the key is stored, both auto-update readings agree.
  EXPECT_FALSE(s.AutoUpdateCheckBox());
  EXPECT_EQ(s.CalibrationBackup(), 1);
  // ImageSize keeps 7 as stored; only SnapshotPixelSize falls back, to 1280x720.
  EXPECT_EQ(s.ImageSize(), 7);
  EXPECT_EQ(SnapshotPixelSize(s.ImageSize()), (PixelSize{1280, 720}));
  EXPECT_EQ(s.SavePath(), "/media/x");
  EXPECT_EQ(s.Title(), "");  // present but empty: not the default
}

// Once the key is written, the check box and the startup flag read the same.
TEST(AppSettings, AutoUpdateKeyPresentReadsTheSameEverywhere) {
  TempDir dir;
  AppSettings s(dir / "config.ini", dir / "data");
  ASSERT_TRUE(s.SetAutoUpdate(true));
  EXPECT_TRUE(s.AutoUpdateAtStartup());
  EXPECT_TRUE(s.AutoUpdateCheckBox());
}

// Sections appear in the order they were first written, and keys within a section in write order.
TEST(AppSettings, SettersWriteTheDocumentedForms) {
  TempDir dir;
  AppSettings s(dir / "config.ini", dir / "data");
  ASSERT_TRUE(s.SetLanguage(2));
  ASSERT_TRUE(s.SetVoltageColor(Rgb{255, 0, 0}));
  ASSERT_TRUE(s.SetColor(ColorRole::Label, Rgb{0x12, 0x34, 0x56}));
  ASSERT_TRUE(s.SetVoltageWidth(3));
  ASSERT_TRUE(s.SetEndTimeMilliHours(1500));
  ASSERT_TRUE(s.SetEndVoltageMillivolts(5000));
  ASSERT_TRUE(s.SetEndCurrentMilliamps(2000));
  ASSERT_TRUE(s.SetImageSize(4));
  ASSERT_TRUE(s.SetAutoUpdate(false));
  ASSERT_TRUE(s.SetSavePath("/tmp/out"));
  ASSERT_TRUE(s.SetTitle("Bench 1"));
  // Label {0x12,0x34,0x56} is stored blue byte first as "563412".
  EXPECT_EQ(ReadBytes(dir / "config.ini"),
            "[LANGUAGE]\r\nvalue=2\r\n"
            "[COLOR]\r\nVoltage=0000ff\r\nLabel=563412\r\n"
            "[WIDTH]\r\nVoltage=3\r\n"
            "[DATA]\r\nTimeEnd=1500\r\nVoltageEnd=5000\r\nCurrentEnd=2000\r\nImageSize=4\r\n"
            "ATUOUPDATE=0\r\n"
            "[STRING]\r\nPath=/tmp/out\r\nTitle=Bench 1\r\n");
  EXPECT_EQ(s.LabelColor(), (Rgb{0x12, 0x34, 0x56}));
  EXPECT_EQ(s.EndVoltageMillivolts(), 5000);
  EXPECT_EQ(s.Title(), "Bench 1");
}

// A plain file named file stands where a folder is needed, so the write fails.
TEST(AppSettings, UnwritableFileLosesChangeQuietly) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  AppSettings s(dir / "file" / "config.ini", dir / "data");
  EXPECT_FALSE(s.SetTitle("lost"));
  // The lost title does not stay in memory: the read still gives the default.
  EXPECT_EQ(s.Title(), "VOLTARC");
}

struct SizeCase {
  int index;
  PixelSize size;
};
// Indices 0 to 4 each have a size; any other index, negative included, gives 1280x720.
TEST(SnapshotPixelSize, Table) {
  const SizeCase cases[] = {{0, {800, 480}},   {1, {1280, 720}},  {2, {1920, 1080}},
                            {3, {2560, 1440}}, {4, {3840, 2160}}, {5, {1280, 720}},
                            {7, {1280, 720}},  {-1, {1280, 720}}};
  for (const auto& c : cases) EXPECT_EQ(SnapshotPixelSize(c.index), c.size) << c.index;
}

// Codes 1 to 6 map to COLOR keys; Power has a role but no curve colour code.
TEST(ColorRole, CurveColorCodes) {
  const struct {
    int code;
    const char* key;
  } cases[] = {{1, "Voltage"}, {2, "Current"}, {3, "Background"},
               {4, "Grid"},    {5, "Axes"},    {6, "Label"}};
  for (const auto& c : cases) {
    auto role = ColorRoleFromCurveColorCode(c.code);
    ASSERT_TRUE(role) << c.code;
    EXPECT_EQ(ColorKey(*role).key, c.key);
    EXPECT_EQ(ColorKey(*role).section, "COLOR");
  }
  // Codes outside 1 to 6 give no role.
  EXPECT_FALSE(ColorRoleFromCurveColorCode(0));
  EXPECT_FALSE(ColorRoleFromCurveColorCode(7));
  EXPECT_EQ(ColorKey(ColorRole::Power).key, "Power");
}

}  // namespace
}  // namespace voltarc
