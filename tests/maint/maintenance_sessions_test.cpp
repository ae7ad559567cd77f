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

// A caller that cannot click again (the CLI) has the session ask again: a read that brings
// nothing, or the other area's block (the identification reads area 0), costs one of its tries.
TEST(MaintenanceSessions, TheCalibrationReadIsAskedAgainUntilItsAreaComes) {
  using State = CalibrationSession::ReadState;
  constexpr int kTry = CalibrationSession::kReadReplyMs;
  struct Case {
    const char* what;
    bool backup;                                 // the backup option: the backup area is read
    std::vector<std::pair<int, int>> blocks;     // (ms after the start, area index) delivered
    int lastMs;                                  // how long the clock runs
    State expected;
  };
  const Case cases[] = {
      {"no answer: three tries, then it gives up", false, {}, 3 * kTry, State::Failed},
      {"no answer yet: still trying", false, {}, 3 * kTry - 1, State::Reading},
      {"its area at once", false, {{10, 0}}, 3 * kTry, State::Read},
      {"the other area, then its own", true, {{10, 0}, {kTry + 20, 1}}, 3 * kTry, State::Read},
      {"its area after a silent try", true, {{kTry + 20, 1}}, 3 * kTry, State::Read},
      {"only the other area, three times", true, {{10, 0}, {20, 0}, {30, 0}}, 40, State::Failed},
      {"its area after the last try is too late", false, {{3 * kTry + 5, 0}}, 3 * kTry + 10, State::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    FakeCalView view;
    CalibrationSession session({rig.sender, rig.Factory(), view, [] { return LiveValues{}; }, c.backup});
    ReplyRouter router;
    session.Attach(router);
    EXPECT_EQ(session.readState(), State::Idle);
    session.OpenAndRead();
    std::size_t next = 0;
    for (int ms = 0; ms < c.lastMs; ++ms) {
      for (; next < c.blocks.size() && c.blocks[next].first == ms; ++next)
        router.Route(test::View(test::MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig,
                                                std::uint8_t(c.blocks[next].second))));
      rig.Advance(1);
    }
    EXPECT_EQ(session.readState(), c.expected);
  }
}

}  // namespace
}  // namespace voltarc::maint
