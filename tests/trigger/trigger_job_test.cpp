/*
 * Runs TriggerJob end to end against a simulated fast charger. JobTest::Make puts the charger on a
 * bus voltage held in vbus and wraps it in a PeerLink that answers each frame at once and queues
 * the replies. It also hands the job a timer factory whose ManualTimers route those replies after
 * every tick. Run starts the job, delivers the first replies, then advances every timer service in
 * 10 ms steps until the job is done. Tests check the printed lines, exit code, failure text and
 * the charger's final protocol, and the last test checks ParseLevel and ParseProtocolName on their
 * own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sim/sim_fastcharger.h"
#include "core/text/text.h"
#include "core/trigger/trigger_job.h"
#include "tests/trigger/charger_link.h"

namespace voltarc::trigger {
namespace {

class JobTest : public ::testing::Test {
 protected:
  // Must run before Run. The link holds a reference to the charger, so the charger is made first;
  // charger, link and job are declared in that order, so they are destroyed in reverse, job first.
  void Make(unsigned protocols) {
    charger = std::make_unique<sim::SimFastCharger>(protocols, testing::BusWorld(vbus));
    link = std::make_unique<testing::PeerLink>(*charger);
    // Each of the job's state machines has timers of its own, all on one manual clock; the
    // meter answers after every tick.
    auto factory = [this](std::function<void(int)> handler) -> std::unique_ptr<TimerService> {
      auto t = std::make_unique<ManualTimers>();
      // Delivering after the job's own handler lets answers to frames sent during this tick reach
      // the router within the same tick.
      t->SetHandler([this, handler = std::move(handler)](int id) {
        handler(id);
        link->Deliver(router);
      });
      services.push_back(t.get());
      return t;
    };
    // The job reads the bus from vbus, and each line it prints is appended to lines.
    job = std::make_unique<TriggerJob>(*link, factory, router, [this] { return std::optional<double>(vbus); },
                                       [this](const std::string& l) { lines.push_back(l); });
  }
  // Runs the job to its end (at most a minute of meter time).
  void Run(const TriggerRequest& r) {
    job->Start(r);
    // Start may send frames at once; their queued answers are routed here, before any timer moves.
    link->Deliver(router);
    // At most 60000 ms in 10 ms steps, each step advancing every timer service by 10 ms.
    for (int i = 0; i < 60000 && !job->done(); i += 10)
      for (ManualTimers* t : services) t->Advance(10);
    ASSERT_TRUE(job->done());
  }

  // Starts at 5 V; failing Set cases check that it is left there.
  double vbus = 5.0;
  std::vector<ManualTimers*> services;  // owned by the job
  ReplyRouter router;
  std::unique_ptr<sim::SimFastCharger> charger;
  std::unique_ptr<testing::PeerLink> link;
  std::unique_ptr<TriggerJob> job;
  std::vector<std::string> lines;
};

using V = std::vector<std::string>;

TEST_F(JobTest, DetectProbesEveryQcClassProtocolAndLeaves) {
  // A charger speaking the QC class and FCP: detection reports each protocol in turn, then a
  // summary, and the charger ends with no protocol active.
  Make(sim::kChargerQc | sim::kChargerFcp);
  Run({TriggerAction::Detect});
  EXPECT_EQ(lines, (V{"QC class: found", "QC2.0: yes", "QC3.0: yes", "FCP: yes", "SCP: no", "AFC: no",
                      "protocols: QC2.0 QC3.0 FCP"}));
  EXPECT_EQ(job->exitCode(), 0);
  EXPECT_EQ(charger->active(), Protocol::None);
}

TEST_F(JobTest, DetectSfcpOnAChargerWithout) {
  Make(sim::kChargerQc);
  TriggerRequest r{TriggerAction::Detect};
  // Asks for SFCP detection instead of the QC class; with no SFCP the job exits with 1 and names
  // the failure.
  r.sfcp = true;
  Run(r);
  EXPECT_EQ(lines, (V{"SFCP: not found"}));
  EXPECT_EQ(job->exitCode(), 1);
  EXPECT_EQ(job->failure(), "no SFCP protocol found");
}

// One Set run: the charger's protocol flags, the protocol and level text given to ParseLevel, the
// expected exit code, and the last printed line or, for a nonzero exit code, the failure text.
struct SetCase {
  const char* name;
  unsigned charger;
  Protocol protocol;
  const char* level;
  int exitCode;
  const char* lastLine;  // or the error when the job fails
};

class SetLevels : public JobTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetLevels, EndsWithTheMeasuredBus) {
  const auto& c = GetParam();
  Make(c.charger);
  const auto level = ParseLevel(c.protocol, c.level);
  ASSERT_TRUE(level) << level.error().Message(TextLanguage::English);
  TriggerRequest r{TriggerAction::Set};
  r.protocol = c.protocol;
  r.level = level.value();
  Run(r);
  EXPECT_EQ(job->exitCode(), c.exitCode);
  if (c.exitCode == 0) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
  } else {
    EXPECT_EQ(job->failure(), c.lastLine);
    // A failed Set leaves the bus where it started.
    EXPECT_DOUBLE_EQ(vbus, 5.0);
  }
}

// Every simulated charger protocol at once.
constexpr unsigned kAll = sim::kChargerQc | sim::kChargerFcp | sim::kChargerScp | sim::kChargerAfc | sim::kChargerSfcp;
// From the expected lines, a QC3 step moves the bus by 0.2 V from 5 V: five steps up give 6.000 V
// and one step down gives 4.800 V.
INSTANTIATE_TEST_SUITE_P(
    Levels, SetLevels,
    ::testing::Values(SetCase{"qc2_9v", sim::kChargerQc | sim::kChargerFcp, Protocol::Qc2, "9V", 0, "VBUS 9.000 V"},
                      SetCase{"qc2_20v", kAll, Protocol::Qc2, "20V", 0, "VBUS 20.000 V"},
                      SetCase{"qc3_five_up", kAll, Protocol::Qc3, "5", 0, "VBUS 6.000 V"},
                      SetCase{"qc3_down", kAll, Protocol::Qc3, "down", 0, "VBUS 4.800 V"},
                      SetCase{"fcp_12v", kAll, Protocol::Fcp, "12V", 0, "VBUS 12.000 V"},
                      SetCase{"scp_139", kAll, Protocol::Scp, "139", 0, "VBUS 4.390 V"},
                      SetCase{"sfcp_9v", sim::kChargerSfcp, Protocol::Sfcp, "9V", 0, "VBUS 9.000 V"},
                      SetCase{"afc_missing", sim::kChargerQc | sim::kChargerFcp, Protocol::Afc, "9V", 1,
                              "AFC refused by the charger"},
                      SetCase{"no_qc_class", sim::kChargerSfcp, Protocol::Fcp, "9V", 1,
                              "FCP not found: the charger does not speak the QC class protocols"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobTest, AutoFcpLoopPrintsEachLevelWithTheBus) {
  Make(sim::kChargerQc | sim::kChargerFcp);
  TriggerRequest r{TriggerAction::Auto};
  r.protocol = Protocol::Fcp;
  r.pattern = TestPattern::RiseLoop;
  // Six steps of the rise loop give levels 1, 2, 0 twice, each line carrying the bus the charger
  // then has.
  r.steps = 6;
  Run(r);
  EXPECT_EQ(lines, (V{"FCP active", "level 1, VBUS 9.000 V", "level 2, VBUS 12.000 V", "level 0, VBUS 5.000 V",
                      "level 1, VBUS 9.000 V", "level 2, VBUS 12.000 V", "level 0, VBUS 5.000 V"}));
  EXPECT_EQ(job->exitCode(), 0);
  EXPECT_EQ(charger->active(), Protocol::None) << "left trigger mode";
}

TEST_F(JobTest, AutoSinglePatternEndsWithItsNotice) {
  Make(sim::kChargerQc);
  TriggerRequest r{TriggerAction::Auto};
  r.protocol = Protocol::Qc2;
  r.pattern = TestPattern::RiseSingle;
  r.interval = "0.5";
  // The single rise writes its top level once more on its last tick, then prints the notice.
  Run(r);
  EXPECT_EQ(lines, (V{"QC2.0 active", "level 1, VBUS 9.000 V", "level 2, VBUS 12.000 V", "level 3, VBUS 20.000 V",
                      "level 3, VBUS 20.000 V", "Single test finished"}));
  EXPECT_EQ(job->exitCode(), 0);
}

TEST_F(JobTest, AutoRefusesAnIntervalOutOfBoundsBeforeTouchingTheMeter) {
  Make(kAll);
  TriggerRequest r{TriggerAction::Auto};
  r.protocol = Protocol::Qc2;
  // The interval is checked before the first frame: exit code 2 and nothing sent.
  r.interval = "12";
  Run(r);
  EXPECT_EQ(job->exitCode(), 2);
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(JobTest, ExitLeavesTriggerMode) {
  Make(kAll);
  Run({TriggerAction::Exit});
  EXPECT_EQ(lines, (V{"trigger mode left"}));
  EXPECT_EQ(job->exitCode(), 0);
}

TEST_F(JobTest, SilentMeterTimesOut) {
  Make(kAll);
  // Frames are still recorded, but no reply is queued, so the job's own timeout ends it; a Set
  // begins by detecting, which is the step the failure names.
  link->answering = false;
  TriggerRequest r{TriggerAction::Set};
  r.protocol = Protocol::Qc2;
  r.level = 1;
  Run(r);
  EXPECT_EQ(job->exitCode(), 1);
  EXPECT_EQ(job->failure(), "the meter did not answer in time (detecting)");
}

TEST(TriggerArguments, LevelsByProtocol) {
  struct Case {
    Protocol p;
    const char* text;
    std::optional<int> level;
  };
  // For QC2, 20V is level 3, and for AFC, 5V is level 0; FCP has no 20V; QC3 takes up or a signed
  // step count; SCP refuses 49 but accepts 255; SFCP 12V is level 2.
  for (const Case c : {Case{Protocol::Qc2, "20V", 3}, Case{Protocol::Fcp, "20V", std::nullopt},
                       Case{Protocol::Afc, "5V", 0}, Case{Protocol::Qc3, "up", 1}, Case{Protocol::Qc3, "-3", -3},
                       Case{Protocol::Qc3, "x", std::nullopt}, Case{Protocol::Scp, "49", std::nullopt},
                       Case{Protocol::Scp, "255", 255}, Case{Protocol::Sfcp, "12V", 2}}) {
    const auto level = ParseLevel(c.p, c.text);
    // The parsed level and the expected one are compared as optionals, so a refusal must match
    // nullopt.
    EXPECT_EQ(level ? std::optional<int>(level.value()) : std::nullopt, c.level) << ProtocolName(c.p) << " " << c.text;
    if (!level) {
      // Each refusal must carry a nonempty English message.
      EXPECT_FALSE(level.error().Message(TextLanguage::English).empty());
    }
  }
  // Protocol names parse in lower case; an unknown name gives nullopt.
  EXPECT_EQ(ParseProtocolName("qc3"), Protocol::Qc3);
  EXPECT_EQ(ParseProtocolName("pe"), std::nullopt);
}

}  // namespace
}  // namespace voltarc::trigger
