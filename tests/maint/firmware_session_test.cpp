// The firmware update session on a manual clock: the procedure and the network group run on
// timer services of their own, so neither stops or fires the other's timers, and closing the
// session ends both.
#include <gtest/gtest.h>

#include "core/maint/firmware_session.h"
#include "tests/maint/fakes.h"
#include "tests/maint/update_fakes.h"

namespace voltarc {
namespace {

using testing::BootSender;
using testing::FakeHttp;
using testing::FakePanelView;
using testing::FakeUpdateView;
using testing::InlineRunner;

constexpr char kMeter[] = "VOLTHOUND QX572 ";

struct SessionRig {
  explicit SessionRig(bool network = true) {
    FirmwareSession::Network n;
    if (network) n = {&panelView, &http, &runner, &settings, "http://updates.test", {dir / "tmp", dir / "update"}};
    session = std::make_unique<FirmwareSession>(FirmwareSession::Ports{
        sender, sender,
        [this](std::function<void(int)> handler) -> std::unique_ptr<TimerService> {
          auto t = std::make_unique<ManualTimers>();
          t->SetHandler(std::move(handler));
          services.push_back(t.get());
          return t;
        },
        view, testing::kTestKey, {kMeter, kModeApplication}, n});
  }
  void Advance(int ms) {
    for (int t = 0; t < ms; t += 10)
      for (ManualTimers* s : services) s->Advance(10);
  }
  bool AnyRunning(int id) const {
    for (const ManualTimers* s : services)
      if (s->IsRunning(id)) return true;
    return false;
  }

  test::TempDir dir;
  BootSender sender;
  FakeUpdateView view;
  FakePanelView panelView;
  FakeHttp http;
  InlineRunner runner;
  AppSettings settings{dir / "config.ini", dir / "data"};
  std::vector<ManualTimers*> services;  // owned by the session
  std::unique_ptr<FirmwareSession> session;
};

TEST(FirmwareSession, TheProcedureAndTheNetworkGroupEachHaveTimersOfTheirOwn) {
  SessionRig rig;
  ASSERT_NE(rig.session->panel(), nullptr);
  ASSERT_EQ(rig.services.size(), 2u);
  SessionRig flashOnly(false);
  EXPECT_EQ(flashOnly.session->panel(), nullptr);
  EXPECT_EQ(flashOnly.services.size(), 1u);
}

// Both waits for the bootloader run at once and the meter never comes back: each machine
// hears only its own timer, and the open-file wait giving up leaves the check's wait running.
TEST(FirmwareSession, OneMachinesTimerNeverStopsOrFiresTheOthers) {
  SessionRig rig;
  rig.session->panel()->Check();
  rig.session->update().OpenFile();
  ASSERT_TRUE(rig.services[0]->IsRunning(kTimerOpenFileBootWait));
  ASSERT_TRUE(rig.services[1]->IsRunning(kTimerNetworkBootWait));
  EXPECT_FALSE(rig.services[0]->IsRunning(kTimerNetworkBootWait));
  EXPECT_FALSE(rig.services[1]->IsRunning(kTimerOpenFileBootWait));
  const std::string switchFailed = testing::Zh(fwtext::kSwitchFailedCaption) + ": " + testing::Zh(fwtext::kSwitchFailed);

  rig.sender.isConnected = false;  // the meter went to restart and stays away
  rig.Advance(kOpenFileBootWaitMs);
  EXPECT_FALSE(rig.AnyRunning(kTimerOpenFileBootWait));
  EXPECT_EQ(rig.view.messages, std::vector<std::string>{switchFailed}) << "the open-file wait gave up";
  EXPECT_TRUE(rig.services[1]->IsRunning(kTimerNetworkBootWait)) << "the check still waits";

  rig.Advance(kNetworkBootWaitPeriodMs * kNetworkBootWaitLimit);
  EXPECT_EQ(rig.view.messages, (std::vector<std::string>{switchFailed, switchFailed})) << "the check gave up too";
  EXPECT_FALSE(rig.AnyRunning(kTimerNetworkBootWait));
}

TEST(FirmwareSession, ClosingEndsTheChecksWaitForTheBootloader) {
  SessionRig rig;
  rig.session->panel()->Check();
  ASSERT_TRUE(rig.AnyRunning(kTimerNetworkBootWait));
  rig.session->Close();
  EXPECT_FALSE(rig.AnyRunning(kTimerNetworkBootWait));
  rig.Advance(10 * kNetworkBootWaitPeriodMs * kNetworkBootWaitLimit);
  EXPECT_TRUE(rig.view.messages.empty()) << "no switch failure after the dialog closed";
}

}  // namespace
}  // namespace voltarc
