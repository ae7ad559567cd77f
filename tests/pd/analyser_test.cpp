/*
 * Tests for the PD analyser, the .data file import and export, GoodCRC and VOOC row folding, and
 * the PD session that keeps the analyser and the commands in step. Rig wires one analyser to a
 * recording sender, manual timers, a fake view and log, a stopped clock and a settable time in
 * seconds, and sends every timer fire back into OnTimer. Tests drive it through mode choices,
 * meter lifecycle calls, capture frames and router replies, then check the sent reports, the
 * view's recorded state and the log text. File tests write 64-byte records into a per-process
 * temporary folder and compare bytes. The last test runs the real connection threads to check that
 * rows keep their arrival times.
 */
#include <array>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

#include "core/link/reply_builder.h"
#include "core/link/router.h"
#include "core/pd/pd_analyser.h"
#include "core/pd/pd_data_file.h"
#include "core/pd/pd_session.h"
#include "tests/link/connection_rig.h"
#include "tests/pd/pd_fixtures.h"
#include "tests/support/recording_sender.h"
#include "tests/support/stopped_clock.h"

namespace voltarc::pd {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Records the view calls the analyser makes: the last radio choice, each control's enabled flag,
// how many row-change notices arrived, the last decode shown, and each message as "title|text"
// built from the Chinese texts.
class FakeView final : public PdAnalyserView {
 public:
  void CheckModeRadio(PdMode m) override { radio = m; }
  void EnableControl(PdControl c, bool on) override { enabled[c] = on; }
  void RowsChanged() override { ++rowsChanged; }
  void ShowDecode(const DecodedRecord& d) override { decoded = d; }
  void ShowMessage(const Text& title, const Text& text) override { messages.push_back(title.Chinese() + "|" + text.Chinese()); }
  std::optional<PdMode> radio;
  // A std::map, so reading enabled[c] for a control the analyser never touched inserts and yields
  // false, which the EXPECT_FALSE checks depend on.
  std::map<PdControl, bool> enabled;
  int rowsChanged = 0;
  std::optional<DecodedRecord> decoded;
  std::vector<std::string> messages;
};

class FakeLog final : public LogSink {
 public:
  // Appends and Clear are the only ways the text changes, so an expectation that the log holds
  // just one mode's help means the analyser cleared the log first.
  void Append(const Text& t) override { text += t.Chinese() + "\n"; }  // as the log box ends lines
  void Clear() override { text.clear(); }
  std::string text;
};

// Copies the first n bytes of a sent report so a short expected frame can be compared and whatever
// the report carries after it is ignored; n must not exceed the report's size.
std::vector<std::uint8_t> Head(const proto::OutReport& r, std::size_t n) { return {r.begin(), r.begin() + long(n)}; }

// Members are built in declaration order, so the sender, timers, view, log, clock and now all
// exist before the analyser takes references to them. The time lambda reads now on each call, so a
// test can move time by assigning it.
struct Rig {
  ::voltarc::testing::RecordingSender sender;
  ManualTimers timers;
  FakeView view;
  FakeLog log;
  voltarc::testing::StoppedClock clock{1900, 1, 0, 9, 30, 5};
  double now = 10.0;
  PdAnalyser analyser{sender, timers, view, log, clock, [this] { return now; }};
  Rig() {
    // Without this handler, ManualTimers::Advance would fire timers that never reach the analyser,
    // and the delayed mode query would never be sent.
    timers.SetHandler([this](int id) { analyser.OnTimer(id); });
  }
  // Calls OnCaptureFrame directly, bypassing the router; records are only kept once capture has
  // been enabled.
  void Feed(std::initializer_list<PdCaptureRecord> records) {
    const proto::InReport r = CaptureReport(records);
    analyser.OnCaptureFrame(r);
  }
};

// The pid in the name keeps concurrent test processes out of each other's folders, and remove_all
// first clears what an earlier run with the same pid left behind.
fs::path TempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("voltarc-pd-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// ---- modes ----

struct ModeFrameCase {
  PdMode mode;
  std::vector<std::uint8_t> frame;
};

// Each case gets a fresh Rig so exactly one report has been sent. Only the expected prefix is
// compared, and the Sniffer prefix is three bytes longer than the others.
TEST(Analyser, ModeChoicesWriteTheModeRegister) {
  const ModeFrameCase cases[] = {
      {PdMode::Sniffer, {0x55, 0x06, 0x31, 0x30, 0xB1, 0x01, 0x01, 0x6F, 0xFC, 0xD0}},
      {PdMode::Idle, {0x55, 0x06, 0x31, 0x30, 0xB1, 0x01, 0x00}},
      {PdMode::Monitor, {0x55, 0x06, 0x31, 0x30, 0xB1, 0x01, 0x02}},
      {PdMode::EMarker, {0x55, 0x06, 0x31, 0x30, 0xB1, 0x01, 0x03}},
  };
  for (const auto& c : cases) {
    Rig rig;
    EXPECT_TRUE(rig.analyser.ChooseMode(c.mode).ok());
    ASSERT_EQ(rig.sender.sent.size(), 1u);
    EXPECT_EQ(Head(rig.sender.sent[0], c.frame.size()), c.frame) << PdModeName(c.mode);
    EXPECT_EQ(rig.analyser.mode(), c.mode);
  }
}

// Sniffer enables the request-side buttons but not EMarker. Monitor disables all ten listed
// controls and logs two help lines, and choosing EMarker enables only its own control here and
// leaves the log holding just its help.
TEST(Analyser, ModeChoicesSetButtonsAndHelp) {
  Rig rig;
  EXPECT_TRUE(rig.analyser.ChooseMode(PdMode::Sniffer).ok());
  EXPECT_TRUE(rig.view.enabled[PdControl::VdmReq]);
  EXPECT_TRUE(rig.view.enabled[PdControl::HardReset]);
  EXPECT_TRUE(rig.view.enabled[PdControl::AppleVdm]);
  EXPECT_FALSE(rig.view.enabled[PdControl::EMarker]);
  EXPECT_TRUE(rig.analyser.ChooseMode(PdMode::Monitor).ok());
  for (auto c : {PdControl::VdmReq, PdControl::GetSinkCap, PdControl::GetSourceCap, PdControl::SoftReset,
                 PdControl::HardReset, PdControl::EMarker, PdControl::AppleVdm, PdControl::PpsSlider,
                 PdControl::PpsScroll, PdControl::AutoTest})
    EXPECT_FALSE(rig.view.enabled[c]) << int(c);
  EXPECT_EQ(rig.log.text, Text(kMonitorHelp1).Chinese() + "\n" + Text(kMonitorHelp2).Chinese() + "\n");
  EXPECT_TRUE(rig.analyser.ChooseMode(PdMode::EMarker).ok());
  EXPECT_TRUE(rig.view.enabled[PdControl::EMarker]);
  EXPECT_EQ(rig.log.text, Text(kEMarkerHelp).Chinese() + "\n");
}

// A record fed before OnMeterReady(true) is dropped, and OnMeterReady(false) leaves capture off.
// Once capture is on, the mode query goes out at exactly 100 ms of timer time (nothing at 99), and
// it is sent only once: another 1000 ms adds nothing.
TEST(Analyser, IdentificationStartsCaptureAndQueriesTheModeLater) {
  Rig rig;
  rig.Feed({SrcMsg(3, {})});
  EXPECT_EQ(rig.analyser.store().rowCount(), 0u);  // dropped before capture is enabled
  rig.analyser.OnMeterReady(false);
  EXPECT_FALSE(rig.analyser.captureEnabled());
  rig.analyser.OnMeterReady(true);
  EXPECT_TRUE(rig.analyser.captureEnabled());
  rig.timers.Advance(99);
  EXPECT_TRUE(rig.sender.sent.empty());
  rig.timers.Advance(1);
  ASSERT_EQ(rig.sender.sent.size(), 1u);
  EXPECT_EQ(Head(rig.sender.sent[0], 7), (std::vector<std::uint8_t>{0x55, 0x06, 0x31, 0x30, 0xB1, 0x03, 0x00}));
  rig.timers.Advance(1000);
  EXPECT_EQ(rig.sender.sent.size(), 1u);  // once
  rig.analyser.OnMeterIdentified(false);
  EXPECT_FALSE(rig.analyser.captureEnabled());
}

struct ReportCase {
  std::uint32_t value;
  std::optional<PdMode> radio;
};

TEST(Analyser, ModeReportFollowsTheMeter) {
  const ReportCase cases[] = {
      {0x010003, PdMode::Sniffer}, {0x000003, PdMode::Idle}, {0x020003, PdMode::Monitor},
      {0x030003, PdMode::EMarker}, {0x010203, std::nullopt},  // status 2: no mode
      {0x010001, std::nullopt},                               // not a read reply
      {0x040003, std::nullopt},                               // unknown mode
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.analyser.OnModeReport(c.value);
    EXPECT_EQ(rig.view.radio, c.radio) << std::hex << c.value;
  }
  // A report applies EMarker's button set but leaves AppleVdm as the test preset it, unlike
  // ChooseMode.
  Rig rig;
  rig.view.enabled[PdControl::AppleVdm] = true;
  rig.analyser.OnModeReport(0x030003);
  EXPECT_TRUE(rig.view.enabled[PdControl::EMarker]);
  EXPECT_FALSE(rig.view.enabled[PdControl::HardReset]);
  EXPECT_TRUE(rig.view.enabled[PdControl::AppleVdm]);  // untouched by reports
}

TEST(Analyser, RepliesReachItThroughTheRouter) {
  Rig rig;
  ReplyRouter router;
  // The returned registrations keep the routes alive: once regs is cleared, Route finds no handler
  // and returns 0.
  auto regs = rig.analyser.RegisterReplies(router);
  rig.analyser.OnMeterReady(true);
  const proto::InReport cap = CaptureReport({SrcMsg(1, {kFixed5V3A}), SnkMsg(1, {})});
  // Route returns how many handlers took the reply; the capture reply reaches the analyser and
  // adds both records as rows, since GoodCRCs are not hidden.
  EXPECT_EQ(router.Route(*ReplyView::Parse(cap)), 1);
  EXPECT_EQ(rig.analyser.store().rowCount(), 2u);
  const ReplyView mode = ReplyBuilder::Register(0xB130, 3).Bytes(6, {0, 2}).view();  // status 0, mode 2
  EXPECT_EQ(router.Route(mode), 1);
  EXPECT_EQ(rig.view.radio, PdMode::Monitor);
  regs.clear();
  EXPECT_EQ(router.Route(*ReplyView::Parse(cap)), 0);
}

// Byte 9 is where the second record would begin, because the object-less first record fills bytes
// 6 to 8. The same byte value ends a frame as LateVooc in the capture_rows tests, so one row is
// kept and the fault is logged.
TEST(Analyser, FrameFaultIsLoggedOnce) {
  Rig rig;
  rig.analyser.OnMeterReady(true);
  proto::InReport r = CaptureReport({SrcMsg(3, {})});
  r[9] = 0x0B;
  rig.analyser.OnCaptureFrame(r);
  EXPECT_EQ(rig.analyser.store().rowCount(), 1u);
  EXPECT_NE(rig.log.text.find("VOOC"), std::string::npos);
}

// With GoodCRCs hidden, each feed folds its GoodCRC, so there are two rows. Row 1 must be decoded
// from record 2, the request, not from record 1, which is the folded GoodCRC.
TEST(Analyser, DecodeRowUsesTheRowsOwnRecordAndEnablesSliderInSniffer) {
  Rig rig;
  rig.analyser.OnMeterReady(true);
  rig.analyser.SetHideGoodCrc(true);
  EXPECT_TRUE(rig.analyser.ChooseMode(PdMode::Sniffer).ok());
  rig.Feed({SrcMsg(1, {kFixed5V3A, kPps3v3To21V3A}), SnkMsg(1, {})});
  rig.Feed({SnkMsg(2, {0x1304B12C}), SrcMsg(1, {})});
  ASSERT_EQ(rig.analyser.store().rowCount(), 2u);
  rig.analyser.DecodeRow(1);
  ASSERT_TRUE(rig.view.decoded);
  EXPECT_EQ(rig.view.decoded->roots.back().text, "Objects:[ 0 ] -> REQUEST Fixed 5.000V/3.000A");
  rig.analyser.DecodeRow(0);
  // Decoding a capabilities row in Sniffer mode enables the PPS slider and logs the PDO hint.
  // Decoding row 2, past the two rows, leaves the view untouched.
  EXPECT_TRUE(rig.view.decoded->capabilities);
  EXPECT_TRUE(rig.view.enabled[PdControl::PpsSlider]);
  EXPECT_EQ(rig.log.text, Text(kPdoListHint).Chinese() + "\n");
  rig.view.decoded.reset();
  rig.analyser.DecodeRow(2);  // outside the list
  EXPECT_FALSE(rig.view.decoded);
}

// ---- .data files ----

std::vector<PdCaptureRecord> SomeRecords(int n) {
  // Even i gives a source capabilities message and odd i a sink GoodCRC, so folding hides every
  // odd record. Message ids wrap through 0 to 7, and each record gets its own VBUS sample and a
  // time 0.25 s later, so every record's bytes differ.
  std::vector<PdCaptureRecord> v;
  for (int i = 0; i < n; ++i) {
    auto r = i % 2 ? SnkMsg(1, {}, i & 7) : SrcMsg(1, {kFixed5V3A}, i & 7);
    r.setVbusSample(std::int16_t(4000 + i), 100);
    r.setSeconds(i * 0.25);
    v.push_back(r);
  }
  return v;
}

void WriteBytes(const fs::path& p, const std::vector<PdCaptureRecord>& records, std::size_t bytes) {
  std::vector<std::uint8_t> raw;
  for (const auto& r : records) raw.insert(raw.end(), r.bytes.begin(), r.bytes.end());
  // Truncates to bytes, or pads past the records with 0x5A; for example, 12 records are 768 bytes,
  // so 773 gets five filler bytes.
  raw.resize(bytes, 0x5A);
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), long(raw.size()));
}

struct SizeCase {
  std::size_t bytes;
  bool accepted;
  std::size_t rows;
};

// Any whole number of records from one is a capture; a partial last record is left out and
// said so.
TEST(DataFile, ImportSizeThresholds) {
  const fs::path dir = TempDir("sizes");
  const SizeCase cases[] = {{0, false, 0},   {63, false, 0},  {64, true, 1},   {65, true, 1},
                            {128, true, 2},  {192, true, 3},  {256, true, 4},  {271, true, 4},
                            {272, true, 4},  {300, true, 4},  {320, true, 5},  {64 * 12 + 5, true, 12}};
  for (const auto& c : cases) {
    const fs::path p = dir / ("f" + std::to_string(c.bytes) + ".data");
    WriteBytes(p, SomeRecords(12), c.bytes);
    const ImportedData d = ImportData(p);
    EXPECT_EQ(d.result.ok(), c.accepted) << c.bytes;
    EXPECT_EQ(d.records.size(), c.rows) << c.bytes;
    if (!c.accepted) {
      EXPECT_EQ(d.result.message, kMsgInvalidFile);
    } else {
      EXPECT_EQ(d.ignoredBytes, c.bytes % 64) << c.bytes;
      EXPECT_EQ(d.tailMessage.empty(), c.bytes % 64 == 0) << c.bytes;
    }
  }
  EXPECT_EQ(ImportData(dir / "missing.data").result.message, kMsgNoFile);
  fs::remove_all(dir);
}

// 320 bytes is 320/1024 = 0.3125 KB, logged with three decimals as 0.312.
TEST(DataFile, ImportLogsNameAndSize) {
  const fs::path dir = TempDir("log");
  const fs::path p = dir / "x.data";
  WriteBytes(p, SomeRecords(5), 320);
  const ImportedData d = ImportData(p);
  EXPECT_EQ(d.logText, "文件名:" + p.string() + "\n大  小:0.312 KB");
  EXPECT_TRUE(d.tailMessage.empty());
  fs::remove_all(dir);
}

// The rows' texts without what a file does not carry: the marks of folded GoodCRCs and the
// count of a VOOC row's repeats.
std::vector<std::string> RowTextsOf(const PdCaptureStore& s) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < s.rowCount(); ++i) {
    const RowTexts row = s.Row(i);
    std::array<std::string, kColumnCount> t;
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = row.text[c].Chinese();
    std::string& type = t[std::size_t(Column::Type)];
    for (auto at = type.find(kGoodCrcFoldMark); at != std::string::npos; at = type.find(kGoodCrcFoldMark))
      type.erase(at, std::string(kGoodCrcFoldMark).size());
    std::string& port = t[std::size_t(Column::Port)];
    if (port.rfind("VOOC(", 0) == 0) port = "VOOC";
    std::string line;
    for (const auto& c : t) line += c + "\t";
    rows.push_back(line);
  }
  return rows;
}

std::string FileText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// tm_year counts from 1900 and tm_mon from 0, so these fields produce the "24-05-17" in the
// expected file name.
std::tm ExportTime() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 4;
  t.tm_mday = 17;
  t.tm_hour = 9;
  t.tm_min = 30;
  t.tm_sec = 5;
  return t;
}

// The list as shown is what an export writes: folded GoodCRCs and repeated VOOC packets are
// not rows of their own, so they are not in the file, and importing the file lists the same rows.
TEST(DataFile, ExportWritesOneRecordPerListedRow) {
  const fs::path dir = TempDir("rows");
  const fs::path in = dir / "in.data";
  auto records = SomeRecords(9);
  records.push_back(Vooc(0xA2, 0x55));
  records.push_back(Vooc(0xA2, 0x55));
  WriteBytes(in, records, records.size() * 64);
  Rig rig;
  rig.analyser.SetHideGoodCrc(true);
  rig.analyser.BeginImport();
  rig.analyser.Import(in);
  EXPECT_EQ(rig.analyser.store().rowCount(), 6u);  // 5 Source Caps with their GoodCRCs folded, one VOOC row
  EXPECT_EQ(rig.analyser.store().recordCount(), 11u);
  EXPECT_NE(rig.log.text.find("文件名:"), std::string::npos);
  const auto rowsBefore = RowTextsOf(rig.analyser.store());
  rig.analyser.Export(dir / "out", ExportTime());
  const fs::path out = dir / "out" / "PD-24-05-17-09-30-05.data";
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(fs::file_size(out), 6u * 64);
  EXPECT_NE(rig.log.text.find(Text(kMsgSavedAt).Chinese()), std::string::npos);
  // The source capabilities (records 0, 2, 4, 6, 8) and the first VOOC packet, in order.
  const std::string file = FileText(out), input = FileText(in);
  for (std::size_t row = 0; row < 6; ++row) {
    // Row r below 5 came from record 2r, the capabilities record whose GoodCRC was folded, and row
    // 5 came from record 9, the first of the two VOOC packets.
    const std::size_t rec = row < 5 ? 2 * row : 9;
    EXPECT_EQ(file.substr(row * 64, 64), input.substr(rec * 64, 64)) << row;
  }
  // BeginImport empties the store before the second Import, so the compared rows come from the
  // exported file alone.
  rig.analyser.BeginImport();
  rig.analyser.Import(out);
  EXPECT_EQ(RowTextsOf(rig.analyser.store()), rowsBefore);
  fs::remove_all(dir);
}

// Without folding, and with two different VOOC packets, every record is its own row, so the export
// reproduces the input byte for byte.
TEST(DataFile, ExportAfterAnImportWithoutFoldingIsByteIdentical) {
  const fs::path dir = TempDir("roundtrip");
  const fs::path in = dir / "in.data";
  auto records = SomeRecords(9);
  records.push_back(Vooc(0xA2, 0x55));
  records.push_back(Vooc(0xA4, 0x30));
  WriteBytes(in, records, records.size() * 64);
  Rig rig;
  rig.analyser.BeginImport();
  rig.analyser.Import(in);
  EXPECT_EQ(rig.analyser.store().rowCount(), 11u);
  rig.analyser.Export(dir / "out", ExportTime());
  EXPECT_EQ(FileText(dir / "out" / "PD-24-05-17-09-30-05.data"), FileText(in));
  fs::remove_all(dir);
}

// A VOOC packet counts on the last row when it repeats that row's packet, even with a hidden
// GoodCRC between them, so a list exported with GoodCRCs hidden lists the same rows again.
TEST(Store, VoocRepeatFollowsTheRowsShown) {
  PdCaptureStore s;
  s.SetHideGoodCrc(true);
  s.AddCaptured(Vooc(0xA2, 0x0055), 0);
  s.AddCaptured(SnkMsg(1, {}), 0);
  s.AddCaptured(Vooc(0xA2, 0x0055), 0);
  ASSERT_EQ(s.rowCount(), 1u);
  EXPECT_EQ(s.Row(0).text[std::size_t(Column::Port)], "VOOC(2)");
  EXPECT_EQ(s.RowRecords().size(), 1u);
  s.SetHideGoodCrc(false);
  EXPECT_EQ(s.rowCount(), 3u);
  EXPECT_EQ(s.RowRecords(1, 5).size(), 2u);
}

// An export of no records succeeds and writes an empty file, which import then refuses as
// TooShort.
TEST(DataFile, EmptyExportIsRefusedOnImport) {
  const fs::path dir = TempDir("empty");
  std::tm t{};
  const ExportedData e = ExportData(dir, t, {});
  ASSERT_TRUE(e.result.ok());
  EXPECT_EQ(fs::file_size(e.path), 0u);
  EXPECT_EQ(ImportData(e.path).result.status, DataFileStatus::TooShort);
  fs::remove_all(dir);
}

// The output folder would sit under a regular file, so it cannot be created. The failure is
// reported once as an error message, and the captured row stays in the store.
TEST(DataFile, ExportIntoAFileInsteadOfAFolderFailsWithTheMessageAndKeepsTheStore) {
  const fs::path dir = TempDir("badfolder");
  std::ofstream(dir / "plain") << "x";
  Rig rig;
  rig.analyser.OnMeterReady(true);
  rig.Feed({SrcMsg(3, {})});
  rig.analyser.Export(dir / "plain" / "sub", std::tm{});
  ASSERT_EQ(rig.view.messages.size(), 1u);
  EXPECT_EQ(rig.view.messages[0], Text(kTitleError).Chinese() + "|" + Text(kMsgExportCannotCreate).Chinese());
  EXPECT_EQ(rig.analyser.store().rowCount(), 1u);
  fs::remove_all(dir);
}

// The clearing happens in BeginImport itself, so it holds even when no Import follows.
TEST(DataFile, CancelledImportLeavesTheAnalyserCleared) {
  Rig rig;
  rig.analyser.OnMeterReady(true);
  rig.Feed({SrcMsg(3, {})});
  rig.analyser.BeginImport();  // the file dialog would be shown now, and cancelled
  EXPECT_EQ(rig.analyser.store().rowCount(), 0u);
}

TEST(DataFile, FileName) {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 4;
  t.tm_mday = 17;
  t.tm_hour = 9;
  t.tm_min = 30;
  t.tm_sec = 5;
  EXPECT_EQ(DataFileName(t), "PD-24-05-17-09-30-05.data");
}

}  // namespace
}  // namespace voltarc::pd

namespace voltarc::pd {
namespace {

// With the sender disconnected, ChooseMode returns a Closed error, yet the analyser's mode still
// changes, and no timer resends the write.
TEST(Analyser, RefusedModeWriteIsReportedAndNotRetried) {
  Rig rig;
  rig.sender.isConnected = false;
  const LinkResult<int> r = rig.analyser.ChooseMode(PdMode::Sniffer);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, LinkErrorKind::Closed);
  EXPECT_EQ(rig.analyser.mode(), PdMode::Sniffer);  // the radio shows the choice
  rig.timers.Advance(1000);
  EXPECT_TRUE(rig.sender.sent.empty());
}

// Goes through the LinkListener interface: OnFirmwareKnown turns capture on, and
// OnIdentificationDone(true) turns it back on after the meter went unidentified and schedules the
// 100 ms mode query.
TEST(Analyser, LifecycleStepsDriveCapture) {
  Rig rig;
  LinkListener& l = rig.analyser;
  l.OnFirmwareKnown();
  EXPECT_TRUE(rig.analyser.captureEnabled());
  rig.analyser.OnMeterIdentified(false);
  EXPECT_FALSE(rig.analyser.captureEnabled());
  l.OnIdentificationDone(true);
  EXPECT_TRUE(rig.analyser.captureEnabled());
  rig.timers.Advance(100);
  EXPECT_EQ(rig.sender.sent.size(), 1u);
}

// ---- the session: analyser and commands kept in step ----

struct SessionRig {
  // Keeps only the last command controls the session showed, for checks such as the auto-test box.
  struct Controls final : PdCommandsView {
    void ShowCommandControls(const PdCommandControls& c) override { shown = c; }
    PdCommandControls shown;
  };
  ::voltarc::testing::RecordingSender sender;
  // Declared before session, so the vector exists when the session's constructor calls the timer
  // factory. The pointers refer to timers the session owns, so they stay valid only as long as the
  // session does.
  std::vector<ManualTimers*> services;  // one per state machine, owned by the session
  FakeView view;
  Controls controls;
  FakeLog log;
  voltarc::testing::StoppedClock clock{1900, 1, 0, 9, 30, 5};
  // The factory gives each state machine its own ManualTimers with that machine's handler
  // installed, and records a pointer so Advance can step it.
  PdSession session{PdSession::Ports{sender, sender,
                                     [this](std::function<void(int)> handler) -> std::unique_ptr<TimerService> {
                                       auto t = std::make_unique<ManualTimers>();
                                       t->SetHandler(std::move(handler));
                                       services.push_back(t.get());
                                       return t;
                                     },
                                     view, controls, log, clock, [] { return 10.0; }}};
  // Steps every timer service together in 10 ms slices so timers of different machines fire in
  // time order. A count that is not a multiple of 10 rounds up; for example, 15 ms runs two
  // slices.
  void Advance(int ms) {
    for (int t = 0; t < ms; t += 10)
      for (ManualTimers* s : services) s->Advance(10);
  }
};

// After the automatic test has sent at least one request, Close must write Idle as the last report
// and stop every timer. Ten more seconds send nothing, and the auto-test box is shown unchecked.
TEST(PdSession, ClosingDuringTheAutomaticTestSelectsIdleAndSendsNothingMore) {
  constexpr std::uint32_t kPps33To210 = 0xC1A4213C;  // 3.3-21.0 V, 3 A
  SessionRig rig;
  ASSERT_TRUE(rig.session.ChooseMode(PdMode::Sniffer).ok());
  PdCommands& commands = rig.session.commands();
  commands.OnCapabilitiesDecoded();
  commands.OnProgrammablePdoDecoded(kPps33To210);
  commands.SetSelectedPdo(RequestTarget{kPps33To210, 6});
  commands.SetAutoTest(true);
  const std::size_t beforeSweep = rig.sender.sent.size();
  rig.Advance(3000);
  ASSERT_GT(rig.sender.sent.size(), beforeSweep) << "the sweep requests power once a second";

  rig.session.Close();
  ASSERT_FALSE(rig.sender.sent.empty());
  const std::vector<std::uint8_t> idle{0x55, 0x06, 0x31, 0x30, 0xB1, 0x01, 0x00};
  EXPECT_EQ(Head(rig.sender.sent.back(), idle.size()), idle) << "Idle written";
  const std::size_t afterClose = rig.sender.sent.size();
  rig.Advance(10000);
  EXPECT_EQ(rig.sender.sent.size(), afterClose);
  EXPECT_FALSE(rig.controls.shown.autoTestChecked);
}

// The mode report moves the commands to Monitor as well, so requesting the selected PDO writes
// nothing.
TEST(PdSession, TheMetersModeReportMovesTheCommandsToo) {
  SessionRig rig;
  PdCommands& commands = rig.session.commands();
  commands.SetSelectedPdo(RequestTarget{0x0002D12C, 2});  // fixed 9 V 3 A
  rig.session.analyser().OnModeReport(proto::kRegRead | std::uint32_t(PdMode::Monitor) << 16);
  ASSERT_EQ(rig.view.radio, PdMode::Monitor);
  const std::size_t before = rig.sender.sent.size();
  commands.RequestSelectedPdo();
  EXPECT_EQ(rig.sender.sent.size(), before) << "no request in Monitor mode";
}


// Rows keep the times their reports arrived at, however late the control thread gets to
// them: three capture reports 60 ms apart reach a control thread that is busy for 200 ms
// after the last, and the rows are still 60 ms apart, not bunched at the moment of the drain.
TEST(PdAnalyser, RowsKeepTheSpacingTheirReportsArrivedWithWhenTheControlThreadStalls) {
  using Clock = std::chrono::steady_clock;
  // The raw pointer is taken before ownership moves into the connection, and it stays valid while
  // the connection lives.
  auto t = std::make_unique<voltarc::testing::ScriptedTransport>();
  voltarc::testing::ScriptedTransport* bus = t.get();
  voltarc::testing::Host host;
  MeterConnection connection(std::move(t), host.Make());
  ManualTimers timers;
  FakeView view;
  FakeLog log;
  voltarc::testing::StoppedClock clock{1900, 1, 0, 9, 30, 5};
  // Real steady-clock seconds, so record times and push times share one time base.
  auto seconds = [] { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); };
  PdAnalyser analyser{connection.sender(), timers, view, log, clock, seconds};
  auto routes = analyser.RegisterReplies(connection.router());
  // Enables capture; without it the three records would be dropped and DrainUntil would wait in
  // vain.
  analyser.OnMeterIdentified(true);
  connection.Start();

  std::vector<double> pushed;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pushed.push_back(seconds());
    bus->Push(CaptureReport({SrcMsg(int(ControlMsg::Accept), {}, i)}), proto::kInReportSize);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the stalled control thread
  // Replies queued during the 200 ms sleep are only handled here, on the test thread. A record
  // stamped when drained would show near-zero spacing instead of 0.06 s, well outside the 0.025 s
  // tolerance.
  ASSERT_TRUE(voltarc::testing::DrainUntil(connection, [&] { return analyser.store().recordCount() == 3; }));
  connection.Stop();

  const auto& records = analyser.store().records();
  for (std::size_t i = 1; i < 3; ++i) {
    const double arrived = pushed[i] - pushed[0];
    const double shown = records[i].seconds() - records[0].seconds();
    EXPECT_NEAR(shown, arrived, 0.025) << "row " << i;
  }
}

}  // namespace
}  // namespace voltarc::pd
