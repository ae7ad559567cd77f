// The simulated charger's PD script: its parsing, the negotiation each step plays out on the
// line, and the supply's schedule that the simulated meter measures.
#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "core/pd/pd_capture.h"
#include "core/pd/pd_protocol.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_meter.h"
#include "core/sim/sim_pd_partner.h"

namespace voltarc::sim {
namespace {

using Kind = PdScriptStep::Kind;

TEST(PdScript, ParsesStepsAndRefusesBadOnes) {
  Scenario sc;
  ASSERT_TRUE(ParseScenario("pd=charger,pd-script=5V:2s;9V@2A:3s;pps 6500mV:2s;hardreset", sc));
  ASSERT_EQ(sc.pdScript.size(), 4u);
  EXPECT_EQ(sc.pdScript[0].kind, Kind::Fixed);
  EXPECT_DOUBLE_EQ(sc.pdScript[0].volts, 5);
  EXPECT_EQ(sc.pdScript[0].holdMs, 2000);
  EXPECT_FALSE(sc.pdScript[0].amps);
  EXPECT_DOUBLE_EQ(*sc.pdScript[1].amps, 2);
  EXPECT_EQ(sc.pdScript[2].kind, Kind::Pps);
  EXPECT_DOUBLE_EQ(sc.pdScript[2].volts, 6.5);
  EXPECT_EQ(sc.pdScript[3].kind, Kind::HardReset);
  EXPECT_EQ(sc.pdScript[3].holdMs, 0);
  // The script ends at the comma: the next setting is read as usual.
  Scenario next;
  ASSERT_TRUE(ParseScenario("pd-script=9V:1500ms;hardreset:1s,i=2", next));
  EXPECT_EQ(next.pdScript[0].holdMs, 1500);
  EXPECT_EQ(next.pdScript[1].holdMs, 1000);
  EXPECT_DOUBLE_EQ(next.current, 2);
  for (const char* bad : {"", "9V", "9:2s", "9V:x", "pps:2s", "9V@2:2s", "9V:2s;", ";9V:2s", "reset", "-5V:1s"}) {
    Scenario s;
    const auto r = ParseScenario(std::string("pd-script=") + bad, s);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().key, "pd-script");
  }
}

TEST(PdScript, MeterMeasuresTheSuppliesSchedule) {
  Scenario sc;
  sc.voltage = 5;
  sc.current = 1;
  SimMeter meter(sc);
  meter.MoveVbus(9, 100, 40);
  meter.SetLoadCurrent(2.5, 130);
  meter.MoveVbus(0, 500, 0);
  const std::pair<std::int64_t, double> volts[] = {{0, 5}, {100, 5}, {110, 6}, {120, 7}, {140, 9}, {499, 9}, {500, 0}};
  for (auto [t, v] : volts) EXPECT_DOUBLE_EQ(meter.VoltageAt(t), v) << t;
  EXPECT_DOUBLE_EQ(meter.CurrentAt(129), 1);
  EXPECT_DOUBLE_EQ(meter.CurrentAt(130), 2.5);
}

struct Bus {
  struct Move {
    double volts;
    std::int64_t at, ramp;
  };
  std::vector<Move> moves;
  std::vector<std::pair<double, std::int64_t>> loads;
  SimWorld World() {
    SimWorld w;
    w.vbus = [] { return 5.0; };
    w.current = [] { return 1.0; };
    w.moveVbus = [this](double v, std::int64_t at, std::int64_t ramp) { moves.push_back({v, at, ramp}); };
    w.setLoadCurrent = [this](double a, std::int64_t at) { loads.emplace_back(a, at); };
    return w;
  }
};

TEST(PdScript, EachStepNegotiatesAndMovesTheBusAfterItsAccept) {
  Scenario sc;
  ASSERT_TRUE(ParseScenario("pd=charger,i=1.5,pd-script=5V:2s;9V@2A:3s;pps 6500mV:2s;hardreset", sc));
  Bus bus;
  SimPdPartner peer(PdPartner::Charger, bus.World(), sc.pdScript, sc.current);
  BuiltFrame f;
  ASSERT_TRUE(BuildAppFrame(0x31, 0xB130, std::vector<std::uint8_t>{0x01, 0x01}, f));
  std::vector<proto::InReport> frames;
  ASSERT_TRUE(peer.Handle(f.report, 0, frames));
  frames.clear();
  for (std::int64_t t = 0; t < 10000; ++t) peer.Poll(t, frames);

  // The messages of the source, in order, with the time each was due (frames carry no time:
  // the partner's own schedule is read through the order and the bus moves).
  std::vector<std::string> seen;
  for (const auto& frame : frames)
    for (const auto& r : pd::ParseCaptureFrame(frame).records) {
      if (r.isHardReset()) seen.push_back("HRST");
      else if (r.isGoodCrc()) continue;
      else if (r.objectCount() == 0) seen.push_back(r.type() == int(pd::ControlMsg::Accept) ? "Accept" : r.type() == int(pd::ControlMsg::PS_RDY) ? "PS_RDY" : "?");
      else seen.push_back(r.type() == int(pd::DataMsg::Request) ? "Request" : "Caps");
    }
  EXPECT_EQ(seen, (std::vector<std::string>{"Caps", "Request", "Accept", "PS_RDY", "Request", "Accept", "PS_RDY",
                                            "Request", "Accept", "PS_RDY", "HRST", "Caps", "Request", "Accept",
                                            "PS_RDY"}));
  // 5 V (no move), 9 V over 40 ms, 6.5 V over 25 ms, off, 5 V again over 50 ms.
  ASSERT_EQ(bus.moves.size(), 6u);
  EXPECT_DOUBLE_EQ(bus.moves[1].volts, 9);
  EXPECT_EQ(bus.moves[1].ramp, 40);
  EXPECT_NEAR(bus.moves[2].volts, 6.5, 1e-9);
  EXPECT_EQ(bus.moves[2].ramp, 25);
  EXPECT_DOUBLE_EQ(bus.moves[3].volts, 0);
  EXPECT_DOUBLE_EQ(bus.moves[4].volts, 5);
  EXPECT_EQ(bus.moves[4].ramp, 50);
  // Steps start on their hold times: the 9 V move is 2 s after the 5 V one.
  EXPECT_EQ(bus.moves[1].at - bus.moves[0].at, 2000);
  EXPECT_EQ(bus.moves[2].at - bus.moves[1].at, 3000);
  // The load follows each PS_RDY, which follows its Accept by kPsRdyAfterAcceptMs; the bus
  // starts moving kSrcTransitionMs after the Accept.
  ASSERT_GE(bus.loads.size(), 3u);
  EXPECT_DOUBLE_EQ(bus.loads[0].first, 1.5);
  EXPECT_DOUBLE_EQ(bus.loads[1].first, 2);
  EXPECT_EQ(bus.loads[1].second - bus.moves[1].at,
            SimPdPartner::kPsRdyAfterAcceptMs - SimPdPartner::kSrcTransitionMs);
}

}  // namespace
}  // namespace voltarc::sim
