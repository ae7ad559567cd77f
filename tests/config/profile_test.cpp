/*
 * Checks the INI-style profile reader and writer, PrivateProfile, against real files in a
 * temporary folder, along with its colour and text-cutting helpers. Table-driven read cases pin
 * down how lookups handle case, blanks, quotes, line ends, duplicates, numbers, colours and the
 * 255-unit text cut. Write cases compare the whole file before and after one write, including
 * where new keys and sections go and which bytes are kept. Reject and failure cases require a
 * refused or failed write to return false and leave the old file untouched.
 */
#include "core/config/profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "tests/config/temp_dir.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace voltarc {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// ---------------------------------------------------------------------------------------
// Reading: one table of files and lookups.

enum class Read { String, Int, Color };

// One read scenario: the file's bytes (or none), the lookup, which typed read to call, and its
// default and expected result.
struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file at all
  const char* section;
  const char* key;
  // Selects both the call and which default and expect fields apply; the fields of the other kind
  // are ignored.
  Read as;
  std::string defaultText;  // default of String and Color reads
  int defaultInt;           // default of Int reads
  std::string expectText;   // String: the text; Color: "%06x" of the COLORREF
  int expectInt;
};

// Concatenates n copies of s; for n of zero or less it returns an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

const std::string kHan = "\xE6\xB5\x8B";          // U+6D4B, 3 bytes, 1 UTF-16 unit
const std::string kEmoji = "\xF0\x9F\x94\x8C";    // U+1F50C, 4 bytes, 2 UTF-16 units

// Numeric cases follow C-style prefix parsing, traced here: "12abc" keeps the leading 12, "0x10"
// reads as hex 16, and 4294967297 (2^32 + 1) wraps to 1 in a 32-bit int. IntOnly29Chars has 28
// zeros then "12", 30 characters; only the first 29 are parsed, so the result is 1.
// StringCutNeverSplitsPair has 254 'a' plus a 2-unit emoji, 256 units in all; cutting at 255 would
// split the pair, so the whole emoji goes.
const ReadCase kReadCases[] = {
    {"MissingFileString", std::nullopt, "STRING", "Title", Read::String, "VOLTARC", 0, "VOLTARC", 0},
    {"MissingFileInt", std::nullopt, "DATA", "TimeEnd", Read::Int, "", 1000, "", 1000},
    {"MissingFileColor", std::nullopt, "COLOR", "Voltage", Read::Color, "50FFFF", 0, "50ffff", 0},
    {"EmptyFile", "", "DATA", "ImageSize", Read::Int, "", 1, "", 1},
    {"MissingSection", "[DATA]\r\nTimeEnd=5\r\n", "COLOR", "Voltage", Read::Color, "3C3C3C", 0, "3c3c3c", 0},
    {"MissingKey", "[DATA]\r\nTimeEnd=5\r\n", "DATA", "VoltageEnd", Read::Int, "", 100, "", 100},
    {"SectionCaseIgnored", "[color]\r\nVoltage=0000ff\r\n", "COLOR", "Voltage", Read::Color, "50FFFF", 0, "0000ff", 0},
    {"KeyCaseIgnored", "[COLOR]\r\nvOLTAGE=0000ff\r\n", "COLOR", "Voltage", Read::Color, "50FFFF", 0, "0000ff", 0},
    {"BlanksAroundNames", "  [ LANGUAGE ]  \r\n  VALUE =  3 \r\n", "LANGUAGE", "value", Read::Int, "", 0, "", 3},
    {"UpperCaseHexColor", "[COLOR]\r\nGrid=ABCDEF\r\n", "COLOR", "Grid", Read::Color, "FFFF50", 0, "abcdef", 0},
    {"BadColorIsBlack", "[COLOR]\r\nVoltage=zz00ff\r\n", "COLOR", "Voltage", Read::Color, "50FFFF", 0, "000000", 0},
    {"TrailingJunkColorIsBlack", "[COLOR]\r\nVoltage=0000fg\r\n", "COLOR", "Voltage", Read::Color, "50FFFF", 0, "000000", 0},
    {"EmptyColorIsBlack", "[COLOR]\r\nVoltage=\r\n", "COLOR", "Voltage", Read::Color, "50FFFF", 0, "000000", 0},
    {"PrefixedColorIsBlack", "[COLOR]\r\nVoltage=0x0000ff\r\n", "COLOR", "Voltage", Read::Color, "50FFFF", 0, "000000", 0},
    {"IntLeadingDigits", "[DATA]\r\nTimeEnd=12abc\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 12},
    {"IntNoDigitsIsZero", "[DATA]\r\nTimeEnd=abc\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 0},
    {"IntEmptyIsDefault", "[DATA]\r\nTimeEnd=\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 1000},
    {"IntNegative", "[DATA]\r\nTimeEnd=-5\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", -5},
    {"IntPlus", "[DATA]\r\nTimeEnd=+7\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 7},
    {"IntHexPrefix", "[DATA]\r\nTimeEnd=0x10\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 16},
    {"IntQuoted", "[DATA]\r\nTimeEnd=\"42\"\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 42},
    {"IntWraps", "[DATA]\r\nTimeEnd=4294967297\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 1},
    {"IntOnly29Chars", "[DATA]\r\nTimeEnd=" + std::string(28, '0') + "12\r\n", "DATA", "TimeEnd", Read::Int, "", 1000, "", 1},
    {"StringTrimmed", "[STRING]\r\nTitle =  My chart  \r\n", "STRING", "Title", Read::String, "VOLTARC", 0, "My chart", 0},
    {"StringInnerEqualsKept", "[STRING]\r\nTitle=a=b\r\n", "STRING", "Title", Read::String, "VOLTARC", 0, "a=b", 0},
    {"StringEmptyIsNotDefault", "[STRING]\r\nTitle=\r\n", "STRING", "Title", Read::String, "VOLTARC", 0, "", 0},
    {"StringDoubleQuotesStripped", "[STRING]\r\nTitle=\"x y\"\r\n", "STRING", "Title", Read::String, "", 0, "x y", 0},
    {"StringSingleQuotesStripped", "[STRING]\r\nTitle='x'\r\n", "STRING", "Title", Read::String, "", 0, "x", 0},
    {"StringUnmatchedQuoteKept", "[STRING]\r\nTitle=\"x\r\n", "STRING", "Title", Read::String, "", 0, "\"x", 0},
    {"StringUtf8Kept", "[STRING]\r\nTitle=" + kHan + "\r\n", "STRING", "Title", Read::String, "", 0, kHan, 0},
    {"StringCutTo255", "[STRING]\r\nTitle=" + std::string(300, 'a') + "\r\n", "STRING", "Title", Read::String, "", 0, std::string(255, 'a'), 0},
    {"StringExactly255", "[STRING]\r\nTitle=" + std::string(255, 'b') + "\r\n", "STRING", "Title", Read::String, "", 0, std::string(255, 'b'), 0},
    {"StringCutTo255Han", "[STRING]\r\nTitle=" + Repeat(kHan, 300) + "\r\n", "STRING", "Title", Read::String, "", 0, Repeat(kHan, 255), 0},
    {"StringCutNeverSplitsPair", "[STRING]\r\nTitle=" + std::string(254, 'a') + kEmoji + "\r\n", "STRING", "Title", Read::String, "", 0, std::string(254, 'a'), 0},
    {"DefaultCutTo255", std::nullopt, "STRING", "Title", Read::String, std::string(256, 'd'), 0, std::string(255, 'd'), 0},
    {"LfLineEnds", "[DATA]\nTimeEnd=7\nVoltageEnd=8\n", "DATA", "VoltageEnd", Read::Int, "", 100, "", 8},
    {"CrLineEnds", "[DATA]\rTimeEnd=7\rVoltageEnd=8\r", "DATA", "VoltageEnd", Read::Int, "", 100, "", 8},
    {"CrLfValueHasNoCr", "[STRING]\r\nTitle=abc\r\n", "STRING", "Title", Read::String, "", 0, "abc", 0},
    {"LastLineWithoutLineEnd", "[DATA]\r\nCALBK=1", "DATA", "CALBK", Read::Int, "", 0, "", 1},
    {"Utf8BomSkipped", "\xEF\xBB\xBF[DATA]\r\nCALBK=1\r\n", "DATA", "CALBK", Read::Int, "", 0, "", 1},
    {"FirstDuplicateKeyWins", "[DATA]\r\nCALBK=1\r\nCALBK=2\r\n", "DATA", "CALBK", Read::Int, "", 0, "", 1},
    {"FirstDuplicateSectionWins", "[DATA]\r\nTimeEnd=1\r\n[DATA]\r\nCALBK=2\r\n", "DATA", "CALBK", Read::Int, "", 0, "", 0},
    {"KeyOfOtherSectionNotSeen", "[A]\r\nCALBK=3\r\n[DATA]\r\n", "DATA", "CALBK", Read::Int, "", 0, "", 0},
    {"KeyBeforeAnySectionNotSeen", "CALBK=3\r\n[DATA]\r\n", "DATA", "CALBK", Read::Int, "", 0, "", 0},
    {"CommentIsNotAKey", "[DATA]\r\n;CALBK=3\r\n", "DATA", "CALBK", Read::Int, "", 0, "", 0},
};

// Runs each row of kReadCases as a separately named test.
class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GivesExpectedValue) {
  const ReadCase& c = GetParam();
  TempDir dir;
  auto file = dir / "config.ini";
  // A nullopt file leaves config.ini absent, which is what the MissingFile rows test.
  if (c.file) WriteBytes(file, *c.file);
  // Constructing the profile must not create the file; the check after the read depends on that.
  PrivateProfile profile(file);
  switch (c.as) {
    case Read::String:
      EXPECT_EQ(profile.ReadString(c.section, c.key, c.defaultText), c.expectText);
      break;
    case Read::Int:
      EXPECT_EQ(profile.ReadInt(c.section, c.key, c.defaultInt), c.expectInt);
      break;
    case Read::Color:
      // Colours are compared as "%06x" text so a mismatch prints readably; for example the default
      // "50FFFF" comes back as "50ffff".
      EXPECT_EQ(FormatColorRef(profile.ReadColorRef(c.section, c.key, c.defaultText)), c.expectText);
      break;
  }
  // Reading never creates or changes the file.
  if (c.file) EXPECT_EQ(ReadBytes(file), *c.file);
  else EXPECT_FALSE(std::filesystem::exists(file));
}

// The lambda names each instance from the row's name field, so the names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Files, ProfileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A path that exists but cannot be read as a file must behave like a missing file, giving the
// defaults for both int and string reads.
TEST(ProfileRead, UnreadableFileGivesDefaults) {
  TempDir dir;
  auto file = dir / "config.ini";
  std::filesystem::create_directory(file);  // unreadable as a file, even for root
  PrivateProfile profile(file);
  EXPECT_EQ(profile.ReadInt("DATA", "TimeEnd", 1000), 1000);
  EXPECT_EQ(profile.ReadString("STRING", "Title", "VOLTARC"), "VOLTARC");
}

// ---------------------------------------------------------------------------------------
// Writing: one table of file before, write, file after.

struct WriteCase {
  const char* name;
  std::optional<std::string> before;
  const char* section;
  const char* key;
  std::string value;
  std::string after;
};

// Lines added by a write always end in CRLF, even in an LF file (NewLineIsCrLfInLfFile). Existing
// lines, a BOM and comments are kept byte for byte. A replaced line is rewritten as name=value
// using the stored spelling of the name, so blanks around '=' are dropped. Only the first matching
// section and key are used.
const WriteCase kWriteCases[] = {
    {"CreatesFile", std::nullopt, "STRING", "Title", "abc", "[STRING]\r\nTitle=abc\r\n"},
    {"EmptyFile", "", "DATA", "CALBK", "1", "[DATA]\r\nCALBK=1\r\n"},
    {"ReplacesValueKeepsEverythingElse",
     "; written by hand\r\n[COLOR]\r\nVoltage=50ffff\r\nUnknown=1\r\n\r\n[DATA]\r\nTimeEnd=1000\r\n",
     "COLOR", "Voltage", "0000ff",
     "; written by hand\r\n[COLOR]\r\nVoltage=0000ff\r\nUnknown=1\r\n\r\n[DATA]\r\nTimeEnd=1000\r\n"},
    {"ReplaceKeepsStoredNameSpelling", "[color]\r\nvoltage = 1\r\n", "COLOR", "Voltage", "2",
     "[color]\r\nvoltage=2\r\n"},
    {"ReplacesFirstOfDuplicates", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3", "[A]\r\nk=3\r\nk=2\r\n"},
    {"AddsKeyAtEndOfSectionBeforeBlankLine",
     "[COLOR]\r\nVoltage=1\r\n\r\n[DATA]\r\nx=1\r\n", "COLOR", "Grid", "5",
     "[COLOR]\r\nVoltage=1\r\nGrid=5\r\n\r\n[DATA]\r\nx=1\r\n"},
    {"AddsKeyToEmptySection", "[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
    {"AddsKeyToSectionAtEndWithoutLineEnd", "[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
    {"AddsSectionAtEnd", "[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"AddsSectionAfterLastLineWithoutLineEnd", "[A]\r\nx=1", "B", "y", "2",
     "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"KeepsLfLinesOnReplace", "[A]\nx=1\ny=2\n", "A", "x", "5", "[A]\nx=5\ny=2\n"},
    {"NewLineIsCrLfInLfFile", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\r\n"},
    {"KeepsBom", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
    {"KeepsCommentsAndOrder",
     "[DATA]\r\n;note\r\nTimeEnd=1\r\n[COLOR]\r\nGrid=1\r\n", "DATA", "TimeEnd", "2",
     "[DATA]\r\n;note\r\nTimeEnd=2\r\n[COLOR]\r\nGrid=1\r\n"},
    {"EmptyValue", "[STRING]\r\nTitle=abc\r\n", "STRING", "Title", "", "[STRING]\r\nTitle=\r\n"},
    {"Utf8Value", std::nullopt, "STRING", "Path", "/home/u/" + kHan, "[STRING]\r\nPath=/home/u/" + kHan + "\r\n"},
    {"KeyInLaterDuplicateSectionIgnored", "[A]\r\n[B]\r\n[A]\r\nk=1\r\n", "A", "k", "2",
     "[A]\r\nk=2\r\n[B]\r\n[A]\r\nk=1\r\n"},
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

// Each write case checks three things: the exact bytes on disk, that a read gives the value back,
// and that nothing else is left in the folder.
TEST_P(ProfileWrite, GivesExpectedFile) {
  const WriteCase& c = GetParam();
  TempDir dir;
  auto file = dir / "config.ini";
  if (c.before) WriteBytes(file, *c.before);
  PrivateProfile profile(file);
  // ASSERT rather than EXPECT, so the byte comparison is skipped when the write already reported
  // failure.
  ASSERT_TRUE(profile.WriteString(c.section, c.key, c.value));
  EXPECT_EQ(ReadBytes(file), c.after);
  // "<default>" is not the value of any row, so a match proves the read found the key just
  // written.
  EXPECT_EQ(profile.ReadString(c.section, c.key, "<default>"), c.value);
  // No temporary file is left behind.
  int entries = 0;
  // Exactly one entry (config.ini) means any temporary file used during the write was removed or
  // renamed away.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Colours are stored as six lowercase hex digits of the COLORREF, blue byte first: Rgb{255,0,0}
// becomes 0x0000FF, written "0000ff". Ints use plain decimal with a sign.
TEST(ProfileWrite, IntAndColorForms) {
  TempDir dir;
  PrivateProfile profile(dir / "config.ini");
  ASSERT_TRUE(profile.WriteInt("DATA", "TimeEnd", -250));
  ASSERT_TRUE(profile.WriteColor("COLOR", "Voltage", Rgb{255, 0, 0}));
  ASSERT_TRUE(profile.WriteColor("COLOR", "Current", Rgb{80, 255, 255}));
  ASSERT_TRUE(profile.WriteColorRef("COLOR", "Grid", 0x000001));
  EXPECT_EQ(ReadBytes(dir / "config.ini"),
            "[DATA]\r\nTimeEnd=-250\r\n[COLOR]\r\nVoltage=0000ff\r\nCurrent=ffff50\r\nGrid=000001\r\n");
  // Lower-case section and key names here show that lookups after a write still ignore case.
  EXPECT_EQ(profile.ReadInt("data", "timeend", 0), -250);
  EXPECT_EQ(profile.ReadColor("COLOR", "Voltage", "50FFFF"), (Rgb{255, 0, 0}));
  EXPECT_EQ(profile.ReadColor("COLOR", "Current", "50FFFF"), (Rgb{80, 255, 255}));
}

// Neither a or b exists beforehand; the write must create both folders and then the file.
TEST(ProfileWrite, CreatesMissingFolders) {
  TempDir dir;
  auto file = dir / "a" / "b" / "config.ini";
  PrivateProfile profile(file);
  ASSERT_TRUE(profile.WriteInt("DATA", "CALBK", 1));
  EXPECT_EQ(ReadBytes(file), "[DATA]\r\nCALBK=1\r\n");
}

// The write must update the file the link points to and leave config.ini itself a symlink, not
// replace it with a regular file.
TEST(ProfileWrite, WritesThroughSymlink) {
  TempDir dir;
  auto real = dir / "real.ini";
  auto link = dir / "config.ini";
  WriteBytes(real, "[A]\r\nx=1\r\n");
  std::filesystem::create_symlink(real, link);
  PrivateProfile profile(link);
  ASSERT_TRUE(profile.WriteInt("A", "x", 2));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "[A]\r\nx=2\r\n");
}

// A section, key or value that WriteString must refuse because it would break the file's line or
// name structure.
struct RejectCase {
  const char* name;
  const char* section;
  const char* key;
  const char* value;
};
// EmptyKey uses a single blank, so the key counts as empty once it is trimmed; KeyLooksLikeSection
// starts with '[' and would read back as a section header.
const RejectCase kRejectCases[] = {
    {"LineBreakInValue", "STRING", "Title", "a\r\nb=c"},
    {"LfInValue", "STRING", "Title", "a\nb"},
    {"BracketInSection", "ST]RING", "Title", "a"},
    {"LineBreakInSection", "ST\nRING", "Title", "a"},
    {"EqualsInKey", "STRING", "Ti=tle", "a"},
    {"EmptySection", "", "Title", "a"},
    {"EmptyKey", "STRING", " ", "a"},
    {"KeyLooksLikeSection", "STRING", "[Title", "a"},
};

class ProfileReject : public ::testing::TestWithParam<RejectCase> {};

// A refused write returns false and leaves every byte of the existing file as it was.
TEST_P(ProfileReject, LeavesFileUnchanged) {
  const RejectCase& c = GetParam();
  TempDir dir;
  auto file = dir / "config.ini";
  const std::string before = "[STRING]\r\nTitle=old\r\n";
  WriteBytes(file, before);
  PrivateProfile profile(file);
  EXPECT_FALSE(profile.WriteString(c.section, c.key, c.value));
  EXPECT_EQ(ReadBytes(file), before);
}

INSTANTIATE_TEST_SUITE_P(Names, ProfileReject, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Failed writes lose the change, return false, and leave the old file whole.

TEST(ProfileWriteFailure, FolderIsAFile) {
  // A plain file named notadir stands where a folder is needed, so creating the path fails with
  // ENOTDIR.
  TempDir dir;
  WriteBytes(dir / "notadir", "x");
  PrivateProfile profile(dir / "notadir" / "config.ini");
  std::vector<FileError> failures;
  // The handler records each failure; exactly one call is expected for this one failed write.
  profile.SetWriteFailureHandler([&](const FileError& e) { failures.push_back(e); });
  EXPECT_FALSE(profile.WriteInt("DATA", "CALBK", 1));
  // The program hears why, to tell the user the setting was not saved.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, ENOTDIR);
  EXPECT_NE(failures[0].path.find("notadir"), std::string::npos);
  // After the failure the read falls back to the default 7, so the lost value is not held in
  // memory either.
  EXPECT_EQ(profile.ReadInt("DATA", "CALBK", 7), 7);
  EXPECT_EQ(ReadBytes(dir / "notadir"), "x");
}

// A directory in place of config.ini cannot be read, so the write must fail rather than replace
// it, and the directory's contents stay.
TEST(ProfileWriteFailure, UnreadableOldFileIsNotReplaced) {
  TempDir dir;
  auto file = dir / "config.ini";
  std::filesystem::create_directory(file);
  WriteBytes(file / "inside", "keep");
  PrivateProfile profile(file);
  EXPECT_FALSE(profile.WriteInt("DATA", "CALBK", 1));
  EXPECT_EQ(ReadBytes(file / "inside"), "keep");
}

#ifndef _WIN32
// Removing write permission from the folder blocks creating any new file beside config.ini.
TEST(ProfileWriteFailure, ReadOnlyFolderKeepsOldFile) {
  TempDir dir;
  auto folder = dir / "ro";
  std::filesystem::create_directory(folder);
  auto file = folder / "config.ini";
  const std::string before = "[DATA]\r\nCALBK=0\r\n";
  WriteBytes(file, before);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  // Root ignores mode bits, so the test skips when the folder is still writable instead of
  // reporting a false failure.
  if (::access(folder.c_str(), W_OK) == 0) {
    GTEST_SKIP() << "permissions do not bind this user (root); see DiskFullKeepsOldFile";
  }
  PrivateProfile profile(file);
  EXPECT_FALSE(profile.WriteInt("DATA", "CALBK", 1));
  EXPECT_EQ(ReadBytes(file), before);
  // ReadInt returns the stored 0 and not the default 5, showing the old file is still read
  // correctly.
  EXPECT_EQ(profile.ReadInt("DATA", "CALBK", 5), 0);
}

// A write that fails half-way (here: the file-size limit, which binds root too) must not
// touch the old file nor leave a temporary one.
TEST(ProfileWriteFailure, DiskFullKeepsOldFile) {
  TempDir dir;
  auto file = dir / "config.ini";
  // The old file is 218 bytes (16 for "[STRING]\r\nTitle=", 200 't', 2 for CRLF), already above
  // the 64-byte limit set below, so the limit only affects new writes.
  const std::string before = "[STRING]\r\nTitle=" + std::string(200, 't') + "\r\n";
  WriteBytes(file, before);
  PrivateProfile profile(file);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it makes
  // the write fail with an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The new content is 268 bytes (16 + 250 + 2), so with a 64-byte limit the write stops part way
  // through.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool ok = profile.WriteString("STRING", "Title", std::string(250, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadBytes(file), before);
  // Exactly one entry means the partly written temporary file was removed.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}
#endif

// ---------------------------------------------------------------------------------------
// Helpers.

TEST(ColorRef, ConvertsBothWays) {
  // ToColorRef puts red in the low byte: {0x11,0x22,0x33} gives 0x332211.
  EXPECT_EQ(ToColorRef(Rgb{0x11, 0x22, 0x33}), 0x332211u);
  EXPECT_EQ(FromColorRef(0x332211u), (Rgb{0x11, 0x22, 0x33}));
  // FromColorRef ignores the top byte, so 0xFF332211 gives the same colour as 0x332211.
  EXPECT_EQ(FromColorRef(0xFF332211u), (Rgb{0x11, 0x22, 0x33}));
  EXPECT_EQ(FormatColorRef(0x50FFFF), "50ffff");
  EXPECT_EQ(FormatColorRef(0xFF), "0000ff");
  EXPECT_EQ(ParseColorRef("0000ff"), 0xFFu);
  // Parsing accepts up to 32 bits ("FFFFFFFF"); nine digits ("100000000") overflow and give 0, as
  // does a leading blank.
  EXPECT_EQ(ParseColorRef("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseColorRef("100000000"), 0u);
  EXPECT_EQ(ParseColorRef(" 0000ff"), 0u);
}

TEST(CutToUtf16Units, CountsLikeAWideBuffer) {
  // The limit counts UTF-16 units: a 3-byte character is one unit, and a 4-byte character is two
  // units and is dropped whole when only one unit is left.
  EXPECT_EQ(CutToUtf16Units("abc", 2), "ab");
  EXPECT_EQ(CutToUtf16Units(kHan + kHan, 1), kHan);
  EXPECT_EQ(CutToUtf16Units("a" + kEmoji, 2), "a");
  EXPECT_EQ(CutToUtf16Units("a" + kEmoji, 3), "a" + kEmoji);
  // Bytes that form no valid UTF-8 sequence count as one unit each and can be cut between.
  EXPECT_EQ(CutToUtf16Units("\xFF\xFE", 1), "\xFF");  // stray bytes count one each
}

}  // namespace
}  // namespace voltarc
