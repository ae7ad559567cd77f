/*
 * Tests the helpers that read the version list, choose update offers, name the download and build
 * the texts the update dialogs show. A list is parsed from a profile-style file into entries, and
 * its texts are decoded to UTF-8. The model key is derived from the meter's device name and
 * compared with entry names to pick offers. Most tests are table-driven and print the case on
 * failure. ListOf is the shared path: it writes the text into a fresh temporary folder and reads
 * it back through ReadVersionList, so every list test goes through the file reader.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/maint/update_check.h"
#include "tests/config/temp_dir.h"

namespace voltarc {
namespace {

// Each call gets its own TempDir; the entries come back as values, so they outlive the folder that
// is removed when the function returns.
std::vector<VersionEntry> ListOf(const std::string& text) {
  test::TempDir dir;
  test::WriteBytes(dir / "version.ini", text);
  return ReadVersionList(dir / "version.ini");
}

TEST(VersionText, DigitsAndBuild) {
  // The three-digit version is split into dotted digits and the build is appended unchanged: 121
  // and 180415 give "V1.2.1 build 180415".
  EXPECT_EQ(VersionText(121, 180415), "V1.2.1 build 180415");
  EXPECT_EQ(VersionText(110, 170101), "V1.1.0 build 170101");
}

TEST(VersionList, ReadWithProfileRulesAndDefaults) {
  // Section and key names match whatever their case (product, name1, [qx572c], fw_ver), and CRLF
  // line ends are accepted.
  const auto list = ListOf(
      "[product]\r\nPRODUCT=3\r\nNAME0=QX572\r\nname1=QX572C\r\n"
      "[QX572]\r\nFW_VER=121\r\nBUILD_DATE=180415\r\nURL=http://h/fw.bin\r\nLOG=fixes\r\n"
      "[qx572c]\r\nfw_ver=130\r\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "QX572");
  EXPECT_EQ(list[0].fwVer, 121);
  EXPECT_EQ(list[0].build, 180415);
  EXPECT_EQ(list[0].url, "http://h/fw.bin");
  EXPECT_EQ(list[0].log, "fixes");
  // The second section sets only fw_ver, so build defaults to 0, url to empty and log to the text
  // "0" rather than to empty.
  EXPECT_EQ(list[1].fwVer, 130);
  EXPECT_EQ(list[1].build, 0);
  EXPECT_EQ(list[1].url, "");
  EXPECT_EQ(list[1].log, "0");
  // The count decides how many entries come back: PRODUCT=3 with two names still gives three
  // entries, and the third one's name falls back to "x".
  EXPECT_EQ(list[2].name, "x");  // NAME2 missing
  EXPECT_EQ(ListLine(list[0]), "QX572 V1.2.1 build 180415");
}

// A zero, negative or unreadable count gives an empty list, and a huge count is capped at
// kMaxVersionEntries. A file that does not exist also gives an empty list rather than an error.
TEST(VersionList, MissingZeroNegativeOrHugeCounts) {
  EXPECT_TRUE(ListOf("[PRODUCT]\nPRODUCT=0\nNAME0=QX572\n").empty());
  EXPECT_TRUE(ListOf("garbage\x01\x02").empty());
  EXPECT_TRUE(ListOf("[PRODUCT]\nPRODUCT=-4\n").empty());
  EXPECT_EQ(ListOf("[PRODUCT]\nPRODUCT=2000000000\n").size(), std::size_t(kMaxVersionEntries));
  test::TempDir dir;
  EXPECT_TRUE(ReadVersionList(dir / "missing.ini").empty());
}

// The list is read in the code page of the Windows program's readers: a GB18030 list comes
// back as UTF-8 text, a UTF-8 list (one that is not GB18030) as it is.
TEST(VersionList, TextsComeBackAsUtf8WhateverTheListsEncoding) {
  struct Case {
    const char* name;
    std::string list;
    std::string log;
  };
  // LOG is the last key of the only entry, so each case's bytes become that entry's log value
  // unchanged up to the line end.
  const std::string head = "[PRODUCT]\r\nPRODUCT=1\r\nNAME0=QX572\r\n[QX572]\r\nLOG=";
  const Case cases[] = {
      {"gb18030", head + "\xD0\xDE\xB8\xB4\xC0\xB6\xD1\xC0\r\n", "修复蓝牙"},
      // Bytes that UTF-8 would read as "ľ": the list's code page decides.
      {"gb18030_also_valid_utf8", head + "\xC4\xBE\r\n", "木"},
      {"utf8_not_gb18030", head + "修 V1\r\n", "修 V1"},
      {"utf8_with_byte_order_mark", "\xEF\xBB\xBF" + head + "é\r\n", "é"},
      {"byte_order_mark_then_not_utf8", "\xEF\xBB\xBF" + head + "\x9B[2J\r\n", "\xEF\xBF\xBD[2J"},
      {"neither", head + "A\xFF\r\n", "A\xEF\xBF\xBD"},
  };
  // Each case must still give exactly one entry named QX572, so decoding the log never disturbs
  // the keys read before it. In the last two cases, bytes that fit neither reading come back as
  // U+FFFD.
  for (const auto& c : cases) {
    const auto list = ListOf(c.list);
    ASSERT_EQ(list.size(), 1u) << c.name;
    EXPECT_EQ(list[0].log, c.log) << c.name;
    EXPECT_EQ(list[0].name, "QX572") << c.name;
  }
}

// One path is rewritten for every case. The PRODUCT key decides: PRODUCT=0 still counts as a list,
// while NAME0 without PRODUCT, empty text and an HTML page do not.
TEST(VersionList, AnErrorPageIsNotAList) {
  test::TempDir dir;
  const struct {
    const char* text;
    bool list;
  } cases[] = {{"<!DOCTYPE html>\n<html><body><h1>Welcome</h1></body></html>\n", false},
               {"", false},
               {"[PRODUCT]\nNAME0=QX572\n", false},
               {"[PRODUCT]\nPRODUCT=0\n", true},
               {"[product]\r\nproduct=2\r\n", true}};
  for (const auto& c : cases) {
    test::WriteBytes(dir / "version.ini", c.text);
    EXPECT_EQ(IsVersionList(dir / "version.ini"), c.list) << c.text;
  }
}

// A name with a space loses its leading word and trailing padding; "QX57" has no space and is its
// own key. The index is -1 for any key not among the known models.
TEST(Model, KeyAndIndexFromTheDeviceName) {
  struct Case {
    const char* device;
    const char* key;
    int index;
  };
  const Case cases[] = {{"VOLTHOUND QX572 ", "QX572", 0},
                        {"VOLTHOUND QX572C", "QX572C", 1},
                        {"VOLTHOUND QX573 ", "QX573", -1},
                        {"QX57", "QX57", -1},
                        {"", "", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ModelKey(c.device), c.key) << c.device;
    EXPECT_EQ(ModelIndex(c.device), c.index) << c.device;
  }
}

// An entry is offered only when its build is strictly higher than the meter's and its version is
// not lower. Meter version 305 is clamped to 110 with a build below 170102, so list 110 build
// 170102 wins while list 109 loses on version.
TEST(Offer, HigherBuildAndNotLowerVersion) {
  struct Case {
    const char* name;
    int listVer, listBuild;
    std::uint32_t meterVer, meterBuild;
    bool offered;
  };
  const Case cases[] = {
      {"newer_build_same_version", 125, 180415, 125, 180101, true},
      {"newer_build_lower_version", 124, 180415, 125, 180101, false},
      {"same_build", 130, 180101, 125, 180101, false},
      {"older_build_higher_version", 130, 170000, 125, 180101, false},
      {"meter_305_reads_as_110", 110, 170102, 305, 999999, true},
      {"meter_305_older_list", 109, 180000, 305, 999999, false},
  };
  for (const auto& c : cases) {
    VersionEntry e;
    e.name = "QX572";
    e.fwVer = c.listVer;
    e.build = c.listBuild;
    const auto meter = ClampMeterFirmware(c.meterVer, c.meterBuild);
    EXPECT_EQ(UpdateOffers({e}, "QX572", meter).size(), c.offered ? 1u : 0u) << c.name;
    // Names compare exactly, so an entry named QX572 never matches the key QX572C.
    EXPECT_TRUE(UpdateOffers({e}, "QX572C", meter).empty()) << c.name;  // names match exactly
  }
}

// Every entry that beats the meter is offered, not just the newest. The message shows the meter's
// version text and the entry's, joined by "->".
TEST(Offer, EveryMatchingEntryAndTheMessage) {
  VersionEntry a{"QX572", 125, 180415, "http://a", "0"}, b{"QX572", 126, 180501, "http://b", "0"};
  EXPECT_EQ(UpdateOffers({a, b}, "QX572", {125, 180101}).size(), 2u);
  EXPECT_EQ(OfferMessage("QX572", {125, 180101}, b),
            "发现新固件 是否更新?\nFind new firmware,whether to update?"
            "\nDevice:QX572\nFW:V1.2.5 build 180101 -> V1.2.6 build 180501\n");
}

// "../../x" becomes "____x" because each ".." and each slash turns into one underscore. A leading
// or trailing dot, backslash, colon, control characters and DEL each become an underscore, and
// empty text becomes "_".
TEST(DownloadName, ServerTextNeverLeavesTheFolder) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"QX572 V1.2.1 build 180415", "QX572 V1.2.1 build 180415"},
                        {"../../x", "____x"},
                        {"a/b\\c:d", "a_b_c_d"},
                        {".hidden", "_hidden"},
                        {"ctl\x01\x1f\x7f", "ctl___"},
                        {"..", "_"},
                        {"v1.2.", "v1.2_"},
                        {"", "_"}};
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
  const std::string longName(300, 'a');
  EXPECT_EQ(SafeFileName(longName).size(), kMaxDownloadNameBytes);
  // A cut never splits a character.
  std::string wide;
  // Each of these characters is three bytes in UTF-8, so a cut that keeps whole characters leaves
  // a length divisible by 3.
  for (int i = 0; i < 100; ++i) wide += "固";
  const auto cut = SafeFileName(wide);
  EXPECT_LE(cut.size(), kMaxDownloadNameBytes);
  EXPECT_EQ(cut.size() % 3, 0u);
  // The download name is the sanitised list line plus ".bin", so a hostile entry name joined to
  // the folder still has that folder as its parent.
  VersionEntry e{"../../x", 121, 180415, "", "0"};
  const std::filesystem::path folder = "/cache/voltarc/update";
  EXPECT_EQ((folder / FirmwareDownloadName(e)).parent_path(), folder);
  EXPECT_EQ(FirmwareDownloadName(e), "____x V1.2.1 build 180415.bin");
  // The cut falls just after "V1.2.": sanitised after the cut, the name does not meet its
  // extension as "..".
  const VersionEntry cutAfterDot{std::string(114, 'a'), 121, 180415, "", "0"};
  // With 114 'a's, the name reaches 120 bytes at "V1.2.", where the cut falls. The trailing dot
  // left by the cut turns into '_' before ".bin" is added.
  EXPECT_EQ(FirmwareDownloadName(cutAfterDot), std::string(114, 'a') + " V1.2_.bin");
  // A cut that leaves a '.' at the end.
  EXPECT_EQ(SafeFileName(std::string(119, 'a') + ".x"), std::string(119, 'a') + "_");
}

// The root is XDG_CACHE_HOME when it is absolute and HOME/.cache otherwise, so a relative XDG
// value is ignored. exists always answers false, so no folder already on disk affects the choice.
TEST(Folders, UserCacheNotTheProgramFolder) {
  auto env = [](std::map<std::string, std::string> vars) {
    PathEnvironment e;
    e.getEnv = [vars](std::string_view n) -> std::optional<std::string> {
      auto it = vars.find(std::string(n));
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    e.exists = [](const std::filesystem::path&) { return false; };
    return e;
  };
  auto f = ResolveUpdateFolders(env({{"HOME", "/home/u"}}));
  EXPECT_EQ(f.temp, "/home/u/.cache/voltarc/tmp");
  EXPECT_EQ(f.download, "/home/u/.cache/voltarc/update");
  f = ResolveUpdateFolders(env({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/xc"}}));
  EXPECT_EQ(f.download, "/xc/voltarc/update");
  f = ResolveUpdateFolders(env({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "relative"}}));
  EXPECT_EQ(f.download, "/home/u/.cache/voltarc/update");
}

TEST(Texts, ProgressAndFailure) {
  // Sizes below 1024 are shown in bytes, KB with two decimals (1536 / 1024 = 1.50) and MB with one
  // (20.0).
  EXPECT_EQ(FormatByteSize(532), "532 bytes");
  EXPECT_EQ(FormatByteSize(1536), "1.50 KB");
  EXPECT_EQ(FormatByteSize(20 * 1024 * 1024), "20.0 MB");
  EXPECT_EQ(DownloadProgressText(1536, 0), "Downloaded 1.50 KB (total size unknown)");
  EXPECT_EQ(DownloadProgressText(1536, 3072), "Downloaded 1.50 KB of 3.00 KB");
  EXPECT_EQ(DownloadProgressPercent(1536, 3072), 50);
  // With an unknown total of 0 the percentage is 0, with no division by zero.
  EXPECT_EQ(DownloadProgressPercent(5, 0), 0);
  // The code is shown as eight hex digits (63 is 0x0000003F), and an empty message is replaced by
  // a fixed text.
  EXPECT_EQ(DownloadFailedMessage({HttpFailure::TooLarge, 63, "too big"}),
            "Download failed.  Error = 0x0000003F\n\ntoo big");
  EXPECT_EQ(DownloadFailedMessage({HttpFailure::Network, 7, ""}),
            "Download failed.  Error = 0x00000007\n\nNo message available.");
  // A slash is added between base and file name only when the base lacks one.
  EXPECT_EQ(VersionListUrl("http://h/base/"), "http://h/base/version.ini");
  EXPECT_EQ(VersionListUrl("http://h"), "http://h/version.ini");
}

}  // namespace
}  // namespace voltarc
