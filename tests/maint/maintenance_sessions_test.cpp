// The calibration and meter-settings sessions on one manual clock: both number their read
// timer 0, and each runs on a service of its own, so stopping one never stops the other.
#include <gtest/gtest.h>

#include "core/maint/maintenance_sessions.h"
#include "tests/maint/maint_fakes.h"
#include "tests/support/recording_sender.h"

namespace voltarc::maint {
namespace {

using test::FakeCalView;
using test::FakeSettingsView;

struct Rig {
  TimerFactory Factory() {
    return [this](std::function<void(int)> handler) -> std::unique_ptr<TimerService> {
      auto t = std::make_unique<ManualTimers>();
      t->SetHandler(std::move(handler));
      services.push_back(t.get());
      return t;
    };
  }
  void Advance(int ms) {
    for (int t = 0; t < ms; ++t)
      for (ManualTimers* s : services) s->Advance(1);
  }
  testing::RecordingSender sender;
  std::vector<ManualTimers*> services;
};

TEST(MaintenanceSessions, StoppingTheCalibrationLeavesTheSettingsReadRunning) {
  static_assert(kCalTimerRead == kSetTimerRead, "the two machines number their read timer alike");
  Rig rig;
  FakeCalView calView;
  FakeSettingsView setView;
  CalibrationSession calibration({rig.sender, rig.Factory(), calView, [] { return LiveValues{}; }, false});
  MeterSettingsSession settings({rig.sender, rig.Factory(), setView});
  ASSERT_EQ(rig.services.size(), 2u);
  calibration.calibration().Open();
  settings.settings().Open();
  ASSERT_TRUE(rig.services[0]->IsRunning(kCalTimerRead));
  ASSERT_TRUE(rig.services[1]->IsRunning(kSetTimerRead));

  calibration.Stop();
  EXPECT_FALSE(rig.services[0]->IsRunning(kCalTimerRead));
  EXPECT_TRUE(rig.services[1]->IsRunning(kSetTimerRead)) << "the settings still wait for their record";
  const std::size_t before = rig.sender.sent.size();
  rig.Advance(100);
  EXPECT_GT(rig.sender.sent.size(), before) << "the settings read again";
  EXPECT_FALSE(rig.services[0]->IsRunning(kCalTimerRead)) << "nothing restarted the calibration's read";
}

}  // namespace
}  // namespace voltarc::maint
