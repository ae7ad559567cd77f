/*
 * Checks the simulator at three levels. ParseScenario turns a comma-separated key list into a
 * Scenario, including per-meter keys and error messages. SimMeter answers request frames with
 * reply reports that the real decoders read back. SimTransport times those replies, and the unplug
 * and replug events, against a clock each test moves by hand through a captured now variable, so
 * the test decides exactly when replies and events become due.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/link/frame.h"
#include "core/link/live.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_meter.h"
#include "core/text/text.h"

namespace voltarc::sim {
namespace {

// Same helper as the PD tests, but the command byte is a parameter.
proto::OutReport Frame(std::uint8_t cmd, std::uint16_t addr, std::vector<std::uint8_t> payload) {
  BuiltFrame f;
  EXPECT_TRUE(BuildAppFrame(cmd, addr, payload, f));
  return f.report;
}

// Times take s or ms, and a bare number counts as seconds: replug-at=4 becomes 4000 ms,
// silent-after=2s 2000 ms. Negative current and temperature are accepted.
TEST(Scenario, ParsesKeysAndTimes) {
  Scenario s;
  const auto parsed =
      ParseScenario("v=5.1,i=-1.5,t=-5.2,dp=0.6,dm=0,fw=125,build=170101,product=X,silent-after=2s,"
                    "unplug-at=1500ms,replug-at=4,late=20ms,late-jitter=250ms,rate=3,boot=1",
                    s);
  ASSERT_TRUE(parsed) << parsed.error().Message(TextLanguage::English);
  EXPECT_DOUBLE_EQ(s.voltage, 5.1);
  EXPECT_DOUBLE_EQ(s.current, -1.5);
  EXPECT_DOUBLE_EQ(s.temperature, -5.2);
  EXPECT_EQ(s.firmwareVersion, 125u);
  EXPECT_EQ(s.product, "X");
  EXPECT_EQ(*s.silentAfterMs, 2000);
  EXPECT_EQ(*s.unplugAtMs, 1500);
  EXPECT_EQ(*s.replugAtMs, 4000);
  EXPECT_EQ(s.lateMs, 20);
  EXPECT_EQ(s.lateJitterMs, 250);
  EXPECT_EQ(*s.forcedRate, 3);
  EXPECT_TRUE(s.bootloader);
}

TEST(Scenario, EachMeterOfSeveralHasItsOwnSettings) {
  Scenario s;
  // key@N applies only to meter N; "fcp" without '=' continues the previous value, so
  // trigger@2=qc,fcp sets both flags.
  const auto parsed =
      ParseScenario("v=9,unplug-at@1=5s,meters=3,state=m.state,trigger@2=qc,fcp,fw@1=126,state@2=two.state", s);
  ASSERT_TRUE(parsed) << parsed.error().Message(TextLanguage::English);
  EXPECT_EQ(s.meters, 3);
  // ScenarioForMeter folds shared and per-meter settings into a single-meter scenario; m0 keeps
  // the default firmware 125.
  const Scenario m0 = ScenarioForMeter(s, 0), m1 = ScenarioForMeter(s, 1), m2 = ScenarioForMeter(s, 2);
  for (const Scenario* m : {&m0, &m1, &m2}) {
    EXPECT_DOUBLE_EQ(m->voltage, 9.0);  // shared
    EXPECT_EQ(m->meters, 1);
  }
  EXPECT_FALSE(m0.unplugAtMs);
  EXPECT_EQ(m1.unplugAtMs, 5000);
  EXPECT_FALSE(m2.unplugAtMs);
  EXPECT_EQ(m0.firmwareVersion, 125u);
  EXPECT_EQ(m1.firmwareVersion, 126u);
  EXPECT_EQ(m2.chargerProtocols, unsigned(kChargerQc | kChargerFcp));
  EXPECT_EQ(m0.chargerProtocols, 0u);
  // No two meters share a memory file.
  EXPECT_EQ(m0.statePath, "m.state");
  EXPECT_EQ(m1.statePath, "m.state.1");
  EXPECT_EQ(m2.statePath, "two.state");
}

// Messages name the key as written, @ suffix included; meters cannot be set per meter; fw@2 with 2
// meters is out of range because indexes count from 0; late-jitter is capped at 1h.
TEST(Scenario, RejectsBadInputWithAClearMessage) {
  struct Case {
    const char* list;
    const char* message;
  };
  for (const Case c : {Case{"volts=5", "unknown simulator setting: volts (voltarc-cli help simulate lists them)"},
                       Case{"v=abc", "bad value for simulator setting v: abc (expected a number)"},
                       Case{"v", "simulator setting without a value: v (voltarc-cli help simulate lists them)"},
                       Case{"late=-3s", "bad value for simulator setting late: -3s (expected a time such as 2s or 1500ms)"},
                       Case{"late-jitter=2h", "bad value for simulator setting late-jitter: 2h (expected a time such as 2s or 1500ms, up to 1h)"},
                       Case{"boot=2", "bad value for simulator setting boot: 2 (expected 0 or 1)"},
                       Case{"meters=0", "bad value for simulator setting meters: 0 (expected a whole number from 1 to 16)"},
                       Case{"meters@1=2", "unknown simulator setting: meters@1 (voltarc-cli help simulate lists them)"},
                       Case{"volts@1=2", "unknown simulator setting: volts@1 (voltarc-cli help simulate lists them)"},
                       Case{"meters=2,fw@1=x", "bad value for simulator setting fw@1: x (expected a whole number)"},
                       Case{"meters=2,fw@2=126", "bad value for simulator setting fw@2: there are 2 meters (from 0)"}}) {
    Scenario s;
    const auto refused = ParseScenario(c.list, s);
    ASSERT_FALSE(refused) << c.list;
    EXPECT_EQ(refused.error().Message(TextLanguage::English), c.message);
  }
}

TEST(SimMeter, ConfigurationMemoryKeepsWhatWasWritten) {
  SimMeter m(Scenario{});
  // Byte 0 is the index (4); bytes 1..58 hold i*3, at most 174, so no byte wraps.
  std::vector<std::uint8_t> write(59, 0);
  write[0] = 4;  // index
  for (int i = 1; i < 59; ++i) write[i] = std::uint8_t(i * 3);
  // The ack echoes the command in byte 2 and the index in byte 5; the later read returns byte i of
  // the write at reply byte 5+i.
  const auto ack = m.Handle(Frame(0x2E, 0xF180, write), 0);
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)[2], 0x2E);
  EXPECT_EQ((*ack)[5], 4);
  const auto read = m.Handle(Frame(0x22, 0xF180, {4}), 10);
  ASSERT_TRUE(read);
  for (int i = 1; i < 59; ++i) EXPECT_EQ((*read)[5 + i], std::uint8_t(i * 3)) << i;
}

TEST(SimMeter, RateRegisterFollowsWritesUnlessForced) {
  SimMeter free(Scenario{});
  // {1, rate} writes and {3} reads; reply byte 6 holds the rate. With forcedRate the write is
  // accepted but reads still give 2, as does byte 60 of the live block.
  free.Handle(Frame(0x31, 0xB11A, {1, 4}), 0);
  EXPECT_EQ((*free.Handle(Frame(0x31, 0xB11A, {3}), 0))[6], 4);
  Scenario sc;
  sc.forcedRate = 2;
  SimMeter forced(sc);
  forced.Handle(Frame(0x31, 0xB11A, {1, 4}), 0);
  EXPECT_EQ((*forced.Handle(Frame(0x31, 0xB11A, {3}), 0))[6], 2);
  const auto live = forced.Handle(Frame(0x22, 0x0B05, {0}), 0);
  EXPECT_EQ((*live)[60], 2);
}

TEST(SimMeter, FastBlockDecodesToTheLoad) {
  Scenario sc;
  sc.voltage = 9.0;
  sc.current = -1.25;
  SimMeter m(sc);
  LiveMeasurement lm;
  // Gains come from configuration index 0, and the block from 0x0B05 with argument 10; each used
  // sample must convert back to 9 V and -1.25 A, so the current's sign survives.
  DecodeFastGains(*m.Handle(Frame(0x22, 0xF180, {0}), 0), lm);
  DecodeFastBlock(*m.Handle(Frame(0x22, 0x0B05, {10}), 0), lm);
  for (int i = 0; i < kFastSamplesUsed; ++i) {
    EXPECT_NEAR(ConvertFastSample(lm, i).voltage, 9.0, 0.00125);
    EXPECT_NEAR(ConvertFastSample(lm, i).current, -1.25, 0.00025);
  }
}

TEST(SimMeter, OfflineGroupIntegratesTheLoad) {
  Scenario sc;
  sc.current = 2.0;  // 2 A for one hour = 2000 mAh
  SimMeter m(sc);
  // The first read at time 0 starts the count; one hour later (3 600 000 ms), 2 A × 1 h gives 2000
  // mAh at bytes 6..9 and 3600 s = 36000 tenths at bytes 14..17.
  m.Handle(Frame(0x22, 0x0B05, {0}), 0);
  const auto r = *m.Handle(Frame(0x22, 0x0B05, {0}), 3600 * 1000);
  EXPECT_EQ(proto::U32(r.data() + 6), 2000u);
  EXPECT_EQ(proto::U32(r.data() + 14), 36000u);  // 0.1 s units
}

// Between unplug (100) and replug (200), reads and writes fail although the path was opened, and
// TakeEvents returns one Removal event.
TEST(SimTransport, UnplugAndReplugTimeline) {
  std::int64_t now = 0;
  Scenario sc;
  sc.unplugAtMs = 100;
  sc.replugAtMs = 200;
  sc.replugNewPath = true;
  SimTransport t(sc, [&] { return now; });
  ASSERT_TRUE(t.Open(kSimPathA));
  now = 150;
  proto::InReport r;
  EXPECT_FALSE(t.Read(r, 0).ok());
  EXPECT_FALSE(t.Write(proto::OutReport{}));
  auto ev = t.TakeEvents();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].first, SimEvent::Removal);
  now = 250;
  ev = t.TakeEvents();
  ASSERT_EQ(ev.size(), 1u);
  // replugNewPath brings the device back under kSimPathB, so the old path no longer opens.
  EXPECT_EQ(ev[0], std::make_pair(SimEvent::Arrival, std::string(kSimPathB)));
  EXPECT_FALSE(t.Open(kSimPathA));
  EXPECT_TRUE(t.Open(kSimPathB));
}

TEST(SimTransport, LateRepliesArriveOnlyWhenDue) {
  std::int64_t now = 0;
  Scenario sc;
  sc.lateMs = 20;
  SimTransport t(sc, [&] { return now; });
  ASSERT_TRUE(t.Open(kSimPathA));
  ASSERT_TRUE(t.Write(Frame(0x22, 0x0B05, {0})));
  proto::InReport r;
  // Before the 20 ms delay, Read succeeds with 0 bytes; at 20 it yields a full reply report.
  EXPECT_EQ(t.Read(r, 0).value(), 0);
  now = 20;
  EXPECT_EQ(t.Read(r, 0).value(), proto::kInReportSize);
  EXPECT_EQ(r[0], proto::kAppReply);
}

// late-jitter: each reply a further 0 to TIME late, the same delays every run, in the order
// of the requests (a reply never overtakes the one before it).
TEST(SimTransport, JitteredRepliesKeepTheirOrderAndRepeatFromRunToRun) {
  // Each call rebuilds the transport from scratch, so two calls can be compared. A request goes
  // out every 20 ms up to 40, every due reply is drained each millisecond, and arrivals pair with
  // sends by position; each delay is at least lateMs (10).
  auto delays = [] {
    std::int64_t now = 0;
    Scenario sc;
    sc.lateMs = 10;
    sc.lateJitterMs = 100;
    SimTransport t(sc, [&] { return now; });
    EXPECT_TRUE(t.Open(kSimPathA));
    std::vector<std::int64_t> arrivals;
    std::vector<std::int64_t> sent;
    for (now = 0; now < 2000 && arrivals.size() < 40; ++now) {
      if (now % 20 == 0 && sent.size() < 40) {
        EXPECT_TRUE(t.Write(Frame(0x22, 0x0B05, {0})));
        sent.push_back(now);
      }
      proto::InReport r;
      while (t.Read(r, 0).value_or(0) == proto::kInReportSize) arrivals.push_back(now);
    }
    EXPECT_EQ(arrivals.size(), sent.size());
    std::vector<std::int64_t> late;
    for (std::size_t k = 0; k < arrivals.size() && k < sent.size(); ++k) {
      EXPECT_GE(arrivals[k] - sent[k], 10) << k;
      if (k > 0) {
        EXPECT_GE(arrivals[k], arrivals[k - 1]) << k;
      }
      late.push_back(arrivals[k] - sent[k]);
    }
    return late;
  };
  const auto first = delays();
  EXPECT_EQ(delays(), first);
  // A spread wider than 20 ms shows the jitter varies delays rather than adding one constant.
  EXPECT_GT(*std::max_element(first.begin(), first.end()), *std::min_element(first.begin(), first.end()) + 20);
}

}  // namespace
}  // namespace voltarc::sim
