/*
 * Tests the readout that copies a meter's stored offline records onto a new curve page, plus the
 * titles, CSV names, CSV lines and CSV export for that data. A fixture builds an OfflineReadout
 * from a recording sender, manual timers, a page book, fake view, host and log, and a stopped
 * clock. Timer firings are routed back into the readout. Each test calls Start and feeds record
 * packets through OnRecordPacket, with 13 encoded records per packet. Some tests advance the
 * timers to drive re-sends and the end after silence. The tests then check the page's points and
 * readout texts, what the view, host and log were told, and the requests that were sent.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "core/link/reply_builder.h"
#include "core/record/offline_csv.h"
#include "core/record/offline_readout.h"
#include "tests/support/recording_sender.h"
#include "tests/support/stopped_clock.h"

namespace voltarc {
namespace {

namespace m = voltarc::maint;

// Captures everything the readout reports to the view, so tests can assert on the messages, the
// number of pages created, the title group, the last progress value, and how often and how the
// readout finished.
struct FakeView final : OfflineReadoutView {
  std::vector<Text> messages;
  int pages = 0, finished = 0, titleGroup = -1, lastProgress = 0;
  bool complete = false;
  void ShowMessage(const Text& t, const Text&) override { messages.push_back(t); }
  void PageCreated(CurvePage&) override { ++pages; }
  void SetChartTitle(CurvePage&, int group) override { titleGroup = group; }
  void Progress(int p, int) override { lastProgress = p; }
  // Counts the calls and keeps only the last completion flag: true after the final packet, false
  // after the silence or disconnection ends.
  void Finished(CurvePage*, bool c) override {
    ++finished;
    complete = c;
  }
};

// The state returned here is what Start checks before it will run. The polling flag shows that a
// readout suspends live polling while it runs and resumes it when it ends.
struct FakeHost final : OfflineReadoutHost {
  RecorderState state = RecorderState::Idle;
  bool absolute = false, polling = true;
  RecorderState RecorderStateNow() const override { return state; }
  void SuspendPolling() override { polling = false; }
  void ResumePolling() override { polling = true; }
  bool AbsoluteCurrent() const override { return absolute; }
};

// Keeps the Chinese form of each appended text. Clear does nothing, so every line logged during a
// test remains for checking.
struct FakeLog final : LogSink {
  std::vector<std::string> lines;
  void Append(const Text& t) override { lines.push_back(t.Chinese()); }
  void Clear() override {}
};

struct ReadoutFixture : ::testing::Test {
  testing::RecordingSender sender;
  ManualTimers timers;
  CurvePageBook pages;
  FakeView view;
  FakeHost host;
  FakeLog log;
  testing::StoppedClock clock;
  // Holds references to the members declared above it. Members are initialized in declaration
  // order, so the readout must stay after everything it is built from.
  OfflineReadout readout{{sender, timers, pages, view, host, log, clock}};
  ReadoutFixture() {
    // Without this handler, advancing the manual timers would never reach the readout, so no
    // re-send or silence end would happen.
    timers.SetHandler([this](int id) { readout.OnTimer(id); });
  }
  // The packet the meter sends for records [first, first + 13) of `records`.
  proto::InReport Packet(const std::vector<m::OfflineRecord>& records, std::size_t first) {
    // A record packet is a live reply with the RecordPacket index. Record k of the packet takes 4
    // bytes at offset 6 + 4k; for example, the 13th record (k = 12) sits at bytes 54 to 57.
    ReplyBuilder r = ReplyBuilder::Live(proto::LiveIndex::RecordPacket);
    // Stops at the end of the group, so the last packet may be partly filled: with 27 records,
    // packet 2 (first = 26) carries a single record.
    for (int k = 0; k < 13 && first + std::size_t(k) < records.size(); ++k)
      r.Raw({6 + 4 * k, 4}, m::EncodeOfflineRecord(records[first + std::size_t(k)]));
    return r;
  }
  // Answers every request the readout sends, as the meter would.
  void Serve(const std::vector<m::OfflineRecord>& records) {
    // Answers requests strictly in the order they were sent. Each answer may make the readout send
    // the next request, which grows `sent` while the loop runs. The loop stops once the readout is
    // inactive or every request has been answered.
    std::size_t answered = 0;
    while (readout.active() && answered < sender.sent.size()) {
      const auto q = sender.sent[answered++];
      // The packet number is the 16-bit value at byte 7 of the request; times 13 it gives the
      // first record, so request 2 is answered with records 26 onward.
      readout.OnRecordPacket(Packet(records, std::size_t(proto::U16(q.data() + 7)) * 13));
    }
  }
  // Voltages rise by 1 mV per record while the current stays fixed, so each point can be told
  // apart: Records(27) ends at 5026 mV, which reads as 5.026 V.
  static std::vector<m::OfflineRecord> Records(int n, std::int16_t mv = 5000, std::int16_t ma = 1000) {
    std::vector<m::OfflineRecord> out;
    for (int k = 0; k < n; ++k) out.push_back({std::int16_t(mv + k), ma});
    return out;
  }
  std::vector<RecordingPoint> Points() {
    auto* p = readout.page();
    std::vector<RecordingPoint> out(p->store->Count());
    p->store->Read(0, out.size(), out.data());
    return out;
  }
};

// The Start fields used here are the group, the record total, the packet count (the total divided
// by 13, rounded up) and a step that these tests treat as tenths of a second: 10 gives 1 s per
// point.
TEST_F(ReadoutFixture, ThirteenRecordsArriveInOnePacket) {
  ASSERT_TRUE(readout.Start({0, 13, 1, 10}));
  ASSERT_EQ(sender.sent.size(), 1u);
  const auto& q = sender.sent[0];
  EXPECT_EQ(q[1], 12);  // LEN of the record packet request
  EXPECT_EQ(q[5], 2);
  EXPECT_EQ(q[6], 0);
  EXPECT_EQ(proto::U16(q.data() + 7), 0);
  // Live polling is suspended from Start until the readout ends.
  EXPECT_FALSE(host.polling);
  readout.OnRecordPacket(Packet(Records(13), 0));
  EXPECT_EQ(sender.sent.size(), 1u);  // the last packet asks for nothing more
  EXPECT_EQ(view.finished, 1);
  EXPECT_TRUE(view.complete);
  EXPECT_TRUE(host.polling);
  EXPECT_FALSE(timers.IsRunning(kOfflineTimerPacing));
  EXPECT_EQ(Points().size(), 13u);  // a total that is a multiple of 13 copies 13, not 0
}

// Group 2 with 27 records needs 3 packets. The first point lands at 1 s, not 0, so point k is at k
// + 1 seconds and the last at 27 s.
TEST_F(ReadoutFixture, TwentySevenRecordsAtOneSecond) {
  ASSERT_TRUE(readout.Start({2, 27, 3, 10}));
  Serve(Records(27));
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 27u);
  for (std::size_t k = 0; k < pts.size(); ++k) EXPECT_NEAR(pts[k].time * 86400.0, double(k + 1), 1e-9) << k;
  EXPECT_DOUBLE_EQ(pts[26].voltage, 5.026);
  EXPECT_EQ(proto::U16(sender.sent.back().data() + 7), 2);
  // Progress counts packets received: 3 of 3.
  EXPECT_EQ(view.lastProgress, 3);
  CurvePage* p = readout.page();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->offline);
  EXPECT_EQ(view.titleGroup, 2);
  // The count is zero-padded to six digits, and the current minimum text keeps a trailing space.
  EXPECT_EQ(p->readouts[2], "数据:000027个");
  EXPECT_EQ(p->readouts[0], "max:5.0260V");
  EXPECT_EQ(p->readouts[9], "min:1.0000A ");
  EXPECT_EQ(p->readouts[4], "时间(Time) 00:00:27.000");
  EXPECT_GT(p->axes.voltage.max, 5.026);  // re-ranged from [0, 2]
  // The time axis covers every point: first by the points' extent, then with 20 % room.
  EXPECT_GE(p->axes.time.max * 86400, 27.0 - 1e-9);
  EXPECT_LE(p->axes.time.min * 86400, 1.0 + 1e-9);
}

// Both passes use one fixture, so the second Start follows a finished readout. Clearing `sent`
// lets each pass start from request 0. The current of -1500 mA reads as -1.5 A, or as 1.5 A with
// the absolute flag.
TEST_F(ReadoutFixture, NegativeCurrentFollowsTheAbsoluteFlag) {
  for (bool absolute : {false, true}) {
    SCOPED_TRACE(absolute);
    host.absolute = absolute;
    sender.sent.clear();
    ASSERT_TRUE(readout.Start({0, 2, 1, 36}));
    readout.OnRecordPacket(Packet(Records(2, 5000, -1500), 0));
    EXPECT_DOUBLE_EQ(Points()[0].current, absolute ? 1.5 : -1.5);
  }
}

// Forty records need 4 packets. After packet 0 is answered, the request for packet 1 goes out.
// Unanswered, it is re-sent every 50 ms. At 50 + 1900 ms after the last reply the readout is still
// active; at 2000 ms it ends incomplete, logs one stall line and resumes polling.
TEST_F(ReadoutFixture, RetransmitsEvery50msAndEndsAfterTwoSecondsOfSilence) {
  ASSERT_TRUE(readout.Start({1, 40, 4, 10}));
  readout.OnRecordPacket(Packet(Records(40), 0));
  ASSERT_EQ(sender.sent.size(), 2u);
  timers.Advance(50);
  ASSERT_EQ(sender.sent.size(), 3u);
  EXPECT_EQ(sender.sent[2], sender.sent[1]);  // the same packet again
  timers.Advance(1900);
  EXPECT_TRUE(readout.active());
  timers.Advance(50);
  EXPECT_FALSE(readout.active());
  EXPECT_FALSE(view.complete);
  EXPECT_TRUE(host.polling);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(Text(kLogReadoutStalled).Chinese()), std::string::npos);
  EXPECT_EQ(Points().size(), 13u);  // what was read stays on the page
}

// A meter that answers every request, in order, `delay(k)` ms after the k-th request,
// as the simulated meter does with late= and late-jitter=.
struct SlowMeter {
  ReadoutFixture& f;
  std::vector<m::OfflineRecord> records;
  // Delay in ms applied to the reply for request number k.
  std::function<std::int64_t(std::size_t)> delay;
  // The number of sent requests already scheduled for an answer.
  std::size_t seen = 0;
  // Replies in flight with their due times, kept in request order.
  std::deque<std::pair<std::int64_t, proto::InReport>> due;
  // Runs the clock until the readout ends (or `limitMs` passes).
  void Run(std::int64_t limitMs = 120000) {
    // Each pass is one manual millisecond.
    for (std::int64_t t = 0; t < limitMs; ++t) {
      Take();
      // Delivers every reply now due. After each one, Take schedules any request that the reply
      // just caused, so a zero-delay reply can arrive in the same millisecond.
      while (!due.empty() && due.front().first <= f.timers.NowMs()) {
        const auto r = due.front().second;
        due.pop_front();
        f.readout.OnRecordPacket(r);
        Take();
      }
      // Runs on past the readout's end until no reply is in flight, so extra answers to re-sent
      // requests are still delivered and passed over.
      if (!f.readout.active() && due.empty()) return;
      f.timers.Advance(1);
    }
  }
  void Take() {
    for (; seen < f.sender.sent.size(); ++seen) {
      const auto& q = f.sender.sent[seen];
      std::int64_t at = f.timers.NowMs() + delay(seen);
      // A reply is never due before the one queued ahead of it, so the meter answers in request
      // order even with random delays: a 5 ms reply queued behind a 300 ms one waits until 300 ms.
      if (!due.empty()) at = std::max(at, due.back().first);
      due.emplace_back(at, f.Packet(records, std::size_t(proto::U16(q.data() + 7)) * 13));
    }
  }
};

struct LateCase {
  const char* name;
  std::function<std::int64_t(std::size_t)> delay;
};
// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateReplies : public ReadoutFixture, public ::testing::WithParamInterface<LateCase> {};

// Replies later than the 50 ms re-send: the extra answers to re-sent requests are never taken
// for the next packet, and the readout holds exactly the group's records.
TEST_P(LateReplies, GiveExactlyTheRecordsOfTheGroup) {
  std::vector<m::OfflineRecord> records;
  // Distinct voltages and negative currents make any shifted, duplicated or missing record fail
  // the per-point check. 240 records need 19 packets: 18 full packets and a last one holding 6
  // records.
  for (int k = 0; k < 240; ++k) records.push_back({std::int16_t(5000 + k), std::int16_t(-k)});
  ASSERT_TRUE(readout.Start({1, 240, 19, 36}));
  SlowMeter meter{*this, records, GetParam().delay, 0, {}};
  meter.Run();
  ASSERT_FALSE(readout.active());
  EXPECT_TRUE(view.complete);
  const auto pts = Points();
  ASSERT_EQ(pts.size(), records.size());
  for (std::size_t k = 0; k < pts.size(); ++k) {
    ASSERT_DOUBLE_EQ(pts[k].voltage, records[k].millivolts / 1000.0) << k;
    ASSERT_DOUBLE_EQ(pts[k].current, records[k].milliamps / 1000.0) << k;
  }
  EXPECT_EQ(readout.repliesToPassOver(), 0);  // every extra reply came in and was passed over
}

// The 5 ms case answers before the 50 ms re-send; the others answer after one or more re-sends.
// Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Delays, LateReplies,
    ::testing::Values(LateCase{"on_time", [](std::size_t) { return std::int64_t(5); }},
                      LateCase{"late_70ms", [](std::size_t) { return std::int64_t(70); }},
                      LateCase{"late_150ms", [](std::size_t) { return std::int64_t(150); }},
                      LateCase{"late_400ms", [](std::size_t) { return std::int64_t(400); }},
                      LateCase{"random_0_to_300ms",
                               [](std::size_t k) {
                                 // A fixed pseudo-random delay per request index, from 0 to 300
                                 // ms, so every run repeats exactly.
                                 std::uint32_t x = std::uint32_t(k) * 2654435761u + 12345u;
                                 x ^= x >> 13;
                                 return std::int64_t(x % 301);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Extra answers still on their way when the readout ends are not taken for the next readout.
TEST_F(ReadoutFixture, ExtraRepliesOfTheLastReadoutAreNotTakenByTheNext) {
  const auto records = Records(26);
  ASSERT_TRUE(readout.Start({0, 26, 2, 10}));
  // The re-sends at 50 and 100 ms give three requests for packet 0.
  timers.Advance(120);  // packet 0 asked three times
  readout.OnRecordPacket(Packet(records, 0));
  // The second answer to packet 0 is an extra and is passed over. The first answer already
  // triggered the request for packet 1.
  readout.OnRecordPacket(Packet(records, 0));
  // One re-send at 50 ms gives two requests for packet 1, so after packet 1 is accepted one extra
  // answer is still owed.
  timers.Advance(60);  // packet 1 asked twice
  readout.OnRecordPacket(Packet(records, 0));
  readout.OnRecordPacket(Packet(records, 13));
  ASSERT_FALSE(readout.active());
  EXPECT_EQ(readout.repliesToPassOver(), 1);
  const auto other = Records(13, 7000, 500);
  ASSERT_TRUE(readout.Start({1, 13, 1, 10}));
  // This reply holds records 13 onward of the old group, but it is counted against the owed extra
  // and ignored. Only the next packet fills the new page, whose first point is 7000 mV, or 7.0 V.
  readout.OnRecordPacket(Packet(records, 13));  // the last readout's extra reply
  EXPECT_TRUE(readout.active());
  readout.OnRecordPacket(Packet(other, 0));
  ASSERT_FALSE(readout.active());
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 13u);
  EXPECT_DOUBLE_EQ(pts[0].voltage, 7.0);
}

// Both refusals happen before anything is sent and leave polling on. Only the page limit shows a
// message.
TEST_F(ReadoutFixture, RefusedWhileRecordingOrAtThePageLimit) {
  host.state = RecorderState::Running;
  EXPECT_FALSE(readout.Start({0, 13, 1, 10}));
  EXPECT_TRUE(sender.sent.empty());
  host.state = RecorderState::Idle;
  // Uses up the page book until CreatePage returns null.
  while (pages.CreatePage()) {
  }
  EXPECT_FALSE(readout.Start({0, 13, 1, 10}));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], "创建曲线失败,超过了最大值,请推出软件再重新开始!");
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(host.polling);
}

// After only packet 0 of 3, the 13 points already read stay on the page, and the pacing timer is
// stopped.
TEST_F(ReadoutFixture, ADisconnectionKeepsThePoints) {
  ASSERT_TRUE(readout.Start({0, 30, 3, 10}));
  readout.OnRecordPacket(Packet(Records(30), 0));
  readout.OnMeterDisconnected();
  EXPECT_FALSE(readout.active());
  EXPECT_EQ(Points().size(), 13u);
  EXPECT_FALSE(timers.IsRunning(kOfflineTimerPacing));
}

// Groups are numbered from 1 in the text. The chart title replaces only the first line of the
// given title, and an empty title stays empty.
TEST(OfflineTitles, TitleAndFileName) {
  EXPECT_EQ(OfflineTitle(0), "Off-line Data: Group 1");
  EXPECT_EQ(OfflineChartTitle("VOLTARC\nsecond line", 0), "Off-line Data: Group 1\nsecond line");
  EXPECT_EQ(OfflineChartTitle("", 0), "");
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 7;
  // The name is the group plus 1, followed by the std::tm fields as two digits each. tm_mon counts
  // from 0, so 4 prints as 05.
  EXPECT_EQ(OfflineCsvName(2, t), "Group3-24-05-01-13-45-07.csv");
  EXPECT_EQ(OfflineCsvName(0, t), "Group1-24-05-01-13-45-07.csv");
  // Bound to one of several meters: its tag (path characters made safe) before the extension.
  EXPECT_EQ(OfflineCsvName(2, t, "SN42"), "Group3-24-05-01-13-45-07_SN42.csv");
  // Each slash becomes an underscore, and the tag is joined to the time with another underscore,
  // giving two underscores before "dev".
  EXPECT_EQ(OfflineCsvName(2, t, "/dev/hidraw3"), "Group3-24-05-01-13-45-07__dev_hidraw3.csv");
  // 61 h 1 min 1 s: hours wrap at 60; a sum of 0.1 s steps a hair below a second is not cut.
  EXPECT_EQ(OfflineCsvLine((61 * 3600 + 61) / 86400.0, 5.0004, -0.0005), "01:01:01,5.000,-0.001\r\n");
  EXPECT_EQ(OfflineCsvLine(27 * (10 / 10.0 / 86400.0), 1, 1), "00:00:27,1.000,1.000\r\n");
}

struct ExportFixture : ::testing::Test {
  // Each directory is unique per random seed and test name. SetUp and TearDown remove it, so no
  // files are left between runs.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("voltarc-offline-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  SeriesStore store;
  void SetUp() override { std::filesystem::remove_all(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Fill(int n) {
    for (int k = 0; k < n; ++k) {
      // Point k sits at (k + 1) × 3.6 s, stored in days, at 5 V and 2 A.
      RecordingPoint p{(k + 1) * 3.6 / 86400.0, 5.0, 2.0, 0, 0, 0, 0};
      ASSERT_TRUE(store.Append(&p, 1));
    }
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(ExportFixture, WritesBannerAndOneLinePerPoint) {
  Fill(3);
  OfflineExportRequest rq;
  rq.page = &store;
  rq.folder = dir / "data";
  rq.group = 0;
  rq.recordTotal = 3;
  rq.interval = 36;
  rq.localTime.tm_year = 124;
  rq.localTime.tm_mon = 4;
  rq.localTime.tm_mday = 1;
  rq.fileOptions.durable = false;
  const auto res = ExportOfflineGroup(rq);
  ASSERT_TRUE(res.result.ok()) << res.result.message.Chinese();
  EXPECT_EQ(res.path.filename(), "Group1-24-05-01-00-00-00.csv");
  EXPECT_EQ(Read(res.path),
            "--------VOLTHOUND--------\r\n00:00:03,5.000,2.000\r\n00:00:07,5.000,2.000\r\n00:00:10,5.000,2.000\r\n");
  // 3 records of 2 A over 3.6 s: 6 mAh, 30 mWh, 5000 mV on average.
  ASSERT_EQ(res.logLines.size(), 3u);
  EXPECT_EQ(res.logLines[0], "6.0mAh/30.0mWh/均压5000");
  EXPECT_EQ(res.logLines[1], "文件已保存在下面位置");
}

TEST_F(ExportFixture, MorePointsThanTheGroupHoldsWritesNothing) {
  Fill(14);
  OfflineExportRequest rq;
  rq.page = &store;
  rq.folder = dir;
  // With 14 points against a total of 13, the export is refused. It writes only the error line and
  // does not create even the folder.
  rq.recordTotal = 13;  // a duplicated packet
  rq.interval = 36;
  const auto res = ExportOfflineGroup(rq);
  EXPECT_TRUE(res.tooManyPoints);
  ASSERT_EQ(res.logLines.size(), 1u);
  EXPECT_EQ(res.logLines[0], "文件读取出错,请重新读取");
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace voltarc
