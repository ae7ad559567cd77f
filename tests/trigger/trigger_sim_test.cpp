// The trigger panel against the simulated charger: every frame goes to the charger, and
// its answers come back through the router a moment later, as from the reader thread.
#include <gtest/gtest.h>

#include "tests/trigger/charger_link.h"
#include "core/sim/sim_fastcharger.h"
#include "core/trigger/trigger_panel.h"

namespace voltarc::trigger {
namespace {

// Keeps what the panel pushes to its view: the latest controls, every notice and every refused
// protocol, so the tests read the panel's outcome from here alone.
struct NullView final : TriggerView {
  void ShowControls(const TriggerControls& c) override { controls = c; }
  void ShowNotice(const Text& t) override { notices.push_back(t); }
  void ProtocolRefused(Protocol p) override { refused.push_back(p); }
  TriggerControls controls;
  std::vector<Text> notices;
  std::vector<Protocol> refused;
};

class PanelWithCharger : public ::testing::Test {
 protected:
  PanelWithCharger() {
    // Each fired timer runs the panel first and then delivers the frames it sent, so a poll's
    // answer reaches the panel within the same tick.
    timers.SetHandler([this](int id) {
      panel.OnTimer(id);
      link.Deliver(router);
    });
    // Registered before any test step, so the charger's answers routed through the router reach
    // the panel.
    panel.RegisterReplies(router);
  }
  void Run(std::int64_t ms) {
    // Frames sent outside a timer (by Detect or SelectProtocol) wait in the link; delivering them
    // first lets the run start from their answers.
    link.Deliver(router);
    timers.Advance(ms);
  }

  double vbus = 5.0;
  sim::SimFastCharger charger{sim::kChargerQc | sim::kChargerFcp, testing::BusWorld(vbus)};
  testing::PeerLink link{charger};
  ManualTimers timers;
  NullView view;
  ReplyRouter router;
  TriggerPanel panel{link, timers, view};
};

TEST_F(PanelWithCharger, DetectsSelectsAndSetsNineVolts) {
  panel.Detect();
  Run(5000);
  EXPECT_TRUE(view.controls[TriggerControl::Qc2].enabled);
  EXPECT_TRUE(view.controls[TriggerControl::Fcp].enabled);
  // Only what this charger answers is offered.
  EXPECT_FALSE(view.controls[TriggerControl::Scp].enabled);
  EXPECT_FALSE(view.controls[TriggerControl::Afc].enabled);
  panel.SelectProtocol(Protocol::Qc2);
  Run(1000);
  ASSERT_TRUE(view.controls[TriggerControl::Level9V].enabled);
  // vbus is checked with no Run in between, so the level frame alone has already moved the
  // simulated bus to 9 V.
  panel.SetLevel(1);
  EXPECT_DOUBLE_EQ(vbus, 9.0);
  panel.Exit();
  Run(100);
  EXPECT_DOUBLE_EQ(vbus, 5.0);
  EXPECT_TRUE(view.controls[TriggerControl::DetectQcClass].enabled);
}

TEST_F(PanelWithCharger, AutomaticFcpLoopWalksTheBus) {
  panel.SelectProtocol(Protocol::Fcp);
  Run(1000);
  ASSERT_TRUE(view.controls[TriggerControl::AutoTrigger].enabled);
  panel.SetAutoTrigger(true, TestPattern::RiseLoop);
  std::vector<double> seen;
  for (int i = 0; i < 6; ++i) {
    Run(1000);
    seen.push_back(vbus);
  }
  // RiseLoop on FCP steps 9, 12, 5 V and starts over; one sample per second of run gives two full
  // rounds.
  EXPECT_EQ(seen, (std::vector<double>{9, 12, 5, 9, 12, 5}));
}

TEST_F(PanelWithCharger, SelectingWhatTheChargerLacksEndsReady) {
  // The charger was built with QC and FCP only, so AFC gets no answer.
  panel.SelectProtocol(Protocol::Afc);
  Run(1000);
  EXPECT_FALSE(view.controls[TriggerControl::AutoTrigger].enabled);
  EXPECT_FALSE(view.controls[TriggerControl::Afc].enabled);
  EXPECT_TRUE(view.controls[TriggerControl::DetectQcClass].enabled);
  // The failed selection also stops its poll timer instead of leaving it running.
  EXPECT_FALSE(timers.IsRunning(kSelectPollTimer));
  EXPECT_EQ(view.refused, std::vector<Protocol>{Protocol::Afc});
}

}  // namespace
}  // namespace voltarc::trigger
