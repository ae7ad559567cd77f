// The trigger session on a manual clock against the simulated charger: the panel's timers
// and the CLI job's are on services of their own, so one machine never stops or fires the
// other's, and two sessions never share timers.
#include <gtest/gtest.h>

#include "core/sim/sim_fastcharger.h"
#include "core/trigger/trigger_job.h"
#include "core/trigger/trigger_session.h"
#include "tests/trigger/charger_link.h"

namespace voltarc::trigger {
namespace {

struct NullView final : TriggerView {
  void ShowControls(const TriggerControls& c) override { controls = c; }
  void ShowNotice(const Text&) override {}
  TriggerControls controls;
};

// One manual clock for every service made; the charger answers after each tick.
struct Clock {
  explicit Clock(testing::PeerLink& link, ReplyRouter& router) : link(link), router(router) {}
  TimerFactory Factory() {
    return [this](std::function<void(int)> handler) -> std::unique_ptr<TimerService> {
      auto t = std::make_unique<ManualTimers>();
      t->SetHandler([this, handler = std::move(handler)](int id) {
        handler(id);
        link.Deliver(router);
      });
      services.push_back(t.get());
      return t;
    };
  }
  void Advance(int ms) {
    link.Deliver(router);
    for (int t = 0; t < ms; t += 10)
      for (ManualTimers* s : services) s->Advance(10);
  }
  testing::PeerLink& link;
  ReplyRouter& router;
  std::vector<ManualTimers*> services;
};

struct Rig {
  double vbus = 5.0;
  sim::SimFastCharger charger{sim::kChargerQc | sim::kChargerFcp, testing::BusWorld(vbus)};
  testing::PeerLink link{charger};
  ReplyRouter router;
  Clock clock{link, router};
};

TEST(TriggerSession, StoppingOneSessionLeavesAnothersTimersRunning) {
  Rig rig;
  NullView viewA, viewB;
  TriggerSession a({rig.link, rig.clock.Factory(), viewA});
  TriggerSession b({rig.link, rig.clock.Factory(), viewB});
  a.Attach(rig.router);
  a.panel().Detect();
  rig.link.Deliver(rig.router);  // the detection started: the polls run
  ASSERT_EQ(rig.clock.services.size(), 2u);
  ASSERT_TRUE(rig.clock.services[0]->IsRunning(kDetectPollTimer));
  b.Stop();
  EXPECT_TRUE(rig.clock.services[0]->IsRunning(kDetectPollTimer));
  EXPECT_FALSE(rig.clock.services[1]->IsRunning(kDetectPollTimer));
  rig.clock.Advance(5000);
  EXPECT_TRUE(viewA.controls[TriggerControl::Fcp].enabled) << "A's polls found the charger";
  EXPECT_FALSE(viewB.controls[TriggerControl::Fcp].enabled) << "B heard nothing of A's timers";
}

// The job's deadline, settle and pace timers and the panel's polls live apart: ids that
// meet on one service would stop or fire each other.
TEST(TriggerSession, TheJobsTimersAndItsPanelsAreSeparateAndAllEndWithTheJob) {
  Rig rig;
  std::vector<std::string> lines;
  TriggerJob job(rig.link, rig.clock.Factory(), rig.router, [&] { return std::optional<double>(rig.vbus); },
                 [&](const std::string& l) { lines.push_back(l); });
  ASSERT_EQ(rig.clock.services.size(), 2u);
  ManualTimers& jobTimers = *rig.clock.services[0];
  ManualTimers& panelTimers = *rig.clock.services[1];
  TriggerRequest r;
  r.action = TriggerAction::Auto;
  r.protocol = Protocol::Qc2;
  r.pattern = TestPattern::RiseLoop;
  r.steps = 3;
  job.Start(r);
  bool sawBoth = false;
  for (int i = 0; i < 6000 && !job.done(); ++i) {
    rig.clock.Advance(10);
    if (panelTimers.IsRunning(kAutoStepTimer) && jobTimers.IsRunning(kJobSettleTimer)) sawBoth = true;
    for (int id : {int(kJobDeadlineTimer), int(kJobSettleTimer), int(kJobPaceTimer)})
      ASSERT_FALSE(panelTimers.IsRunning(id));
    for (int id : {int(kDetectPollTimer), int(kSelectPollTimer), int(kSliderHoldTimer), int(kAutoStepTimer)})
      ASSERT_FALSE(jobTimers.IsRunning(id));
  }
  ASSERT_TRUE(job.done());
  EXPECT_EQ(job.exitCode(), 0) << job.failure();
  EXPECT_TRUE(sawBoth) << "the automatic steps and the job's measurement ran side by side";
  for (ManualTimers* s : rig.clock.services)
    for (int id = 0; id < 16; ++id) EXPECT_FALSE(s->IsRunning(id)) << "timer " << id << " after the job";
  EXPECT_EQ(lines, (std::vector<std::string>{"QC2.0 active", "level 1, VBUS 9.000 V", "level 2, VBUS 12.000 V",
                                             "level 3, VBUS 20.000 V"}));
}

}  // namespace
}  // namespace voltarc::trigger
