/*
 * Drives MeterSession through its lifecycle against the simulated meter on a single manual clock.
 * The lifecycle covers identification, polling, version formatting, the bootloader, the
 * communication time-out, unplug and replug, suspend and resume, and polling held by a readout.
 * Life wires the simulated transport to a MeterLink and a MeterSession with recording fakes. Each
 * timer tick goes to session->OnTimer and then to Pump, which sends queued writes and routes every
 * reply the tick caused. Tests then inspect the mode, the running timers, the log, the view and
 * the control-page events. Every expected log line carries the same 13:45:07 stamp because the
 * clock is fixed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/link/reply_builder.h"
#include "core/link/session.h"
#include "core/sim/sim_meter.h"
#include "tests/link/fakes.h"
#include "core/text/text.h"

namespace voltarc {
namespace {

using namespace voltarc::testing;

// The lifecycle against the simulated meter on one manual clock: no threads, the write
// queue serviced after every tick, every tick followed by routing the replies it caused.
struct Life {
  // An empty scenario string gives the default meter; parse failures fail the test but
  // construction still continues with whatever sc holds.
  explicit Life(const std::string& scenario = "") {
    sim::Scenario sc;
    const auto parsed = sim::ParseScenario(scenario, sc);
    EXPECT_TRUE(parsed) << parsed.error().Message(TextLanguage::English);
    // The meter's clock is the manual timers, so a scenario time such as "silent-live-after=1s" is
    // reached only through Advance.
    meter = std::make_unique<sim::SimTransport>(sc, [this] { return timers.NowMs(); });
    link = std::make_unique<MeterLink>(*meter);
    session = std::make_unique<MeterSession>(*link, live, router, timers, log, clock, view);
    // Control page and recorder are attached before any Start, so lifecycle events reach the fakes
    // from the first tick.
    session->SetControlPage(&control);
    session->SetRecorder(&recorder);
    // Routing replies right after OnTimer lets a step's answer arrive before the next tick, which
    // is why identification finishes within Advance(50).
    timers.SetHandler([this](int id) {
      session->OnTimer(id);
      Pump();
    });
  }
  // Pumping writes before reading matters: a request queued by this tick is answered by the
  // simulated meter in the same pump.
  void Pump() {
    link->ServiceWrites();
    proto::InReport r;
    while (meter->Read(r, 0).value_or(0) > 0) Deliver(live, router, r);
  }
  void Advance(std::int64_t ms) { timers.Advance(ms); }

  ManualTimers timers;
  RecordingLog log;
  FixedClock clock;
  RecordingView view;
  FakeControlPage control;
  FakeRecorder recorder;
  // Declaration order fixes destruction order: session goes first, then router, live store, link
  // and meter, so nothing outlives what it refers to.
  std::unique_ptr<sim::SimTransport> meter;
  std::unique_ptr<MeterLink> link;
  LiveStore live;
  ReplyRouter router;
  std::unique_ptr<MeterSession> session;
};

TEST(Lifecycle, IdentifiesThenPolls) {
  Life l;
  l.session->Start();
  EXPECT_TRUE(l.view.connected);
  EXPECT_EQ(l.session->mode(), LinkMode::Identifying);
  EXPECT_TRUE(l.timers.IsRunning(kTimerIdentify));
  l.Advance(50);
  EXPECT_EQ(l.session->mode(), LinkMode::Online);
  // The default line has two spaces before the bar, while product=ABC in the next test gives one.
  EXPECT_EQ(l.session->deviceInfo(), "Device:QX572  | FW:V1.2.5 build 170101");
  EXPECT_EQ(l.view.deviceInfo, l.session->deviceInfo());
  EXPECT_FALSE(l.timers.IsRunning(kTimerIdentify));
  EXPECT_EQ(l.timers.PeriodOf(kTimerPoll), kPollPeriodMs);
  EXPECT_EQ(l.session->meterIdentified(), 1);
  // Ten seconds of answered polls leave no log line, and the countdown is back at its start value
  // after each answer.
  l.Advance(10 * 1000);
  EXPECT_TRUE(l.log.lines.empty());
  EXPECT_EQ(l.session->commCountdown(), kCommCountdownStart);
  for (auto b : {MainAction::FirmwareUpdate, MainAction::Calibration, MainAction::PdAnalyser, MainAction::MeterSettings}) EXPECT_TRUE(l.view.enabled[b]) << int(b);
  EXPECT_EQ(l.control.events.front(), "meter ready");
}

// Versions 120 to 299 are shown digit by digit (125 gives V1.2.5, 299 gives V2.9.9) with the
// scenario's build. Versions 119 and 300 fall back to V1.1.0 build 170101, ignoring the build. A
// product string of volthound keeps the default device name.
TEST(Lifecycle, FirmwareVersionShownOrClamped) {
  struct Case {
    const char* scenario;
    const char* line;
  };
  const Case cases[] = {
      {"fw=119,build=5", "Device:QX572  | FW:V1.1.0 build 170101"},
      {"fw=300,build=5", "Device:QX572  | FW:V1.1.0 build 170101"},
      {"fw=120,build=5", "Device:QX572  | FW:V1.2.0 build 5"},
      {"fw=299,build=7", "Device:QX572  | FW:V2.9.9 build 7"},
      {"fw=125,build=170101,product=ABC", "Device:ABC | FW:V1.2.5 build 170101"},
      {"product=volthound", "Device:QX572  | FW:V1.2.5 build 170101"},
  };
  for (const auto& c : cases) {
    Life l(c.scenario);
    l.session->Start();
    l.Advance(50);
    EXPECT_EQ(l.session->deviceInfo(), c.line) << c.scenario;
  }
}

// Bootloader mode is entered both by boot=1 and by a manufacturer string of boot in either case.
TEST(Lifecycle, BootloaderInAnyCaseOffersOnlyTheUpdate) {
  for (const char* sc : {"boot=1", "mfr=boot", "mfr=Boot"}) {
    Life l(sc);
    l.session->Start();
    EXPECT_TRUE(l.session->bootloaderMode()) << sc;
    // The device line says the meter is in its bootloader and what to do.
    EXPECT_EQ(l.view.deviceInfo, FormatBootloaderInfo("VOLTHOUND QX572 ")) << sc;
    EXPECT_EQ(l.view.deviceInfo.rfind("Device:QX572  | BOOT mode (bootloader), no readings: update the firmware", 0), 0u);
    EXPECT_TRUE(l.session->deviceInfo().empty());  // not an identified meter
    EXPECT_TRUE(l.view.enabled[MainAction::FirmwareUpdate]);
    // The count check accepts the action being absent as well as false, since operator[] alone
    // cannot tell them apart.
    EXPECT_FALSE(l.view.enabled.count(MainAction::Calibration) && l.view.enabled[MainAction::Calibration]) << sc;
    EXPECT_FALSE(l.timers.IsRunning(kTimerIdentify));
  }
}

// A silent meter keeps the identify timer running at the Hello step for a minute without logging
// anything.
TEST(Lifecycle, UnansweredIdentificationNeverTimesOut) {
  Life l("silent-after=0ms");
  l.session->Start();
  l.Advance(60 * 1000);
  EXPECT_TRUE(l.timers.IsRunning(kTimerIdentify));
  EXPECT_FALSE(l.timers.IsRunning(kTimerPoll));
  EXPECT_EQ(l.session->identStep(), IdentifyStep::Hello);
  EXPECT_TRUE(l.log.lines.empty());
}

// Stray config-block replies and unrequested Identify echoes (selectors 3 and 4) are routed
// straight in, 300 times, one identify period apart. The step must stay at Hello throughout.
TEST(Lifecycle, StrayRepliesNeverMoveIdentificationIntoTheBootloaderCommand) {
  Life l("silent-after=0ms");  // the meter never answers the steps themselves
  std::vector<proto::OutReport> sent;
  // Only outbound traffic is kept, clipped to kOutReportSize so a longer buffer cannot overrun the
  // copy.
  l.link->SetWireTap([&](bool out, const std::uint8_t* b, int n, bool) {
    if (!out) return;
    proto::OutReport f{};
    std::copy(b, b + std::min(n, proto::kOutReportSize), f.begin());
    sent.push_back(f);
  });
  l.session->Start();
  for (int i = 0; i < 300; ++i) {
    l.router.Route(ReplyBuilder(proto::Cmd::BlockRead, proto::kAddrConfig, std::uint8_t(i % 4)).view());
    l.router.Route(ReplyBuilder::Identify(std::uint8_t(3 + i % 2)).view());  // echoes of steps not asked for
    l.Advance(kIdentifyPeriodMs);
  }
  EXPECT_EQ(l.session->identStep(), IdentifyStep::Hello);
  EXPECT_EQ(l.session->mode(), LinkMode::Identifying);
  ASSERT_FALSE(sent.empty());
  // Byte 2 at 0x10 with byte 3 at 1 is the outbound frame this test treats as the restart into the
  // bootloader.
  for (const auto& f : sent) EXPECT_FALSE(f[2] == 0x10 && f[3] == 1) << "restart into the bootloader requested";
}

// After replug, recording restarts at the recorder's own rate (4), not at the rate the control
// page shows (1).
TEST(Lifecycle, RecordingResumesAtItsOwnRateAfterReplug) {
  Life l;
  l.session->Start();
  l.Advance(100);
  l.recorder.state = RecorderState::Running;
  l.recorder.ownRate = 4;
  l.control.rate = 1;  // the page shows another rate now
  l.meter->Unplug();
  l.session->OnDeviceRemoval(sim::kSimPathA);
  l.meter->Replug(false);
  l.session->OnDeviceArrival(sim::kSimPathA);
  l.Advance(100);
  EXPECT_EQ(l.recorder.restarts, std::vector<int>{4});
}

// The last answered poll is just before 1 s. Nine silent ticks log nothing; the next two reach the
// tenth silent tick, which logs the time-out once. The mode then goes Lost, polling stops and the
// recorder pauses.
TEST(Lifecycle, TenthSilentPollLogsTimeoutOnceAndStopsPolling) {
  Life l("silent-live-after=1s");
  l.session->Start();
  l.Advance(1000);
  ASSERT_EQ(l.session->mode(), LinkMode::Online);
  l.recorder.state = RecorderState::Running;
  // The last answered poll is just before 1 s; ten more ticks without an answer.
  l.Advance(9 * kPollPeriodMs);
  EXPECT_EQ(l.log.Count("13:45:07 通讯超时"), 0);
  l.Advance(2 * kPollPeriodMs);
  EXPECT_EQ(l.log.Count("13:45:07 通讯超时"), 1);
  EXPECT_EQ(l.session->mode(), LinkMode::Lost);
  EXPECT_FALSE(l.timers.IsRunning(kTimerPoll));
  EXPECT_EQ(l.recorder.state, RecorderState::Paused);
  EXPECT_EQ(l.control.events.back(), "shows Paused");
  EXPECT_TRUE(l.view.connected);  // the status label keeps "connected"
  l.Advance(60 * 1000);
  EXPECT_EQ(l.log.Count("13:45:07 通讯超时"), 1);
  // The ".." variant is the hanging-write warning (see slow_write_test), which a silent meter with
  // working writes never triggers.
  EXPECT_EQ(l.log.Count("13:45:07 通讯超时.."), 0);  // writes never hung
}

TEST(Lifecycle, UnplugWhileRecordingThenReplugResumes) {
  // Replug is tried on the same path and on a new one; the arrival path is taken from the meter's
  // own event list so both cases pass the right path.
  for (bool newPath : {false, true}) {
    Life l;
    l.session->Start();
    l.Advance(100);
    l.recorder.state = RecorderState::Running;
    l.control.events.clear();
    const std::string oldPath = l.link->devicePath();
    l.meter->Unplug();
    l.session->OnDeviceRemoval(oldPath);
    EXPECT_EQ(l.recorder.state, RecorderState::Paused);
    EXPECT_FALSE(l.view.connected);
    EXPECT_EQ(l.view.title, "Brevant VOLTARC");
    // Removal order matters to the control page: it first shows Paused, then learns the meter is
    // gone, then that recording ended.
    EXPECT_EQ(l.control.events, (std::vector<std::string>{"shows Paused", "meter gone", "recording ended"}));
    EXPECT_EQ(l.log.lines.back(), "13:45:07 设备已断开");
    for (auto b : {MainAction::FirmwareUpdate, MainAction::Calibration, MainAction::PdAnalyser, MainAction::MeterSettings}) EXPECT_FALSE(l.view.enabled[b]) << int(b);

    l.control.events.clear();
    l.meter->Replug(newPath);
    const auto events = l.meter->TakeEvents();
    ASSERT_EQ(events.back().first, sim::SimEvent::Arrival);
    l.session->OnDeviceArrival(events.back().second);
    EXPECT_EQ(l.log.lines.back(), "13:45:07 设备已连接");
    EXPECT_EQ(l.control.events, (std::vector<std::string>{"meter ready", "recording active"}));
    l.Advance(100);
    EXPECT_EQ(l.recorder.state, RecorderState::Running) << newPath;
    EXPECT_EQ(l.control.events.back(), "shows Running");
    // One restart only: arrival and the following poll must not both restart the recording.
    EXPECT_EQ(l.recorder.restarts.size(), 1u);
    EXPECT_EQ(l.timers.PeriodOf(kTimerPoll), kPollPeriodMs);
  }
}

TEST(Lifecycle, RemovalOfAnotherDeviceIsIgnored) {
  Life l;
  l.session->Start();
  l.session->OnDeviceRemoval("sim:keyboard");
  EXPECT_TRUE(l.view.connected);
  EXPECT_TRUE(l.log.lines.empty());
}

// Suspend ends the recording and logs it. Resume logs the wake-up and then the connection, so the
// connection line is last.
TEST(Lifecycle, SuspendStopsRecordingResumeReconnects) {
  Life l;
  l.session->Start();
  l.Advance(100);
  l.recorder.state = RecorderState::Running;
  l.session->OnSuspend();
  EXPECT_EQ(l.recorder.ended, 1);
  EXPECT_EQ(l.log.lines.back(), "13:45:07 系统休眠,中断记录");
  l.session->OnResume();
  EXPECT_EQ(l.log.lines[l.log.lines.size() - 2], "13:45:07 系统从休眠中恢复");
  EXPECT_EQ(l.log.lines.back(), "13:45:07 设备已连接");
  l.Advance(100);
  EXPECT_EQ(l.session->mode(), LinkMode::Online);
}

// A readout's hold on the link: no poll and no time-out while it lasts; afterwards the
// poll comes back only when the meter is still there.
TEST(Lifecycle, SuspendedPollingResumesOnlyWhileOnline) {
  // Polling is suspended as a readout would do; then the meter stays, is unplugged, or goes silent
  // while polling is re-armed. ResumePolling must succeed only in the first case, and it then uses
  // the new period and a fresh countdown.
  enum class Meanwhile { Nothing, Unplugged, TimedOut };
  for (Meanwhile what : {Meanwhile::Nothing, Meanwhile::Unplugged, Meanwhile::TimedOut}) {
    SCOPED_TRACE(int(what));
    Life l(what == Meanwhile::TimedOut ? "silent-live-after=1s" : "");
    l.session->Start();
    l.Advance(100);
    ASSERT_EQ(l.session->mode(), LinkMode::Online);
    l.session->SuspendPolling();
    EXPECT_FALSE(l.timers.IsRunning(kTimerPoll));
    l.Advance(60 * 1000);  // far beyond ten poll periods
    EXPECT_EQ(l.log.Count("13:45:07 通讯超时"), 0);
    EXPECT_EQ(l.session->mode(), LinkMode::Online);
    if (what == Meanwhile::Unplugged) {
      l.meter->Unplug();
      l.session->OnDeviceRemoval(sim::kSimPathA);
    } else if (what == Meanwhile::TimedOut) {
      // Re-arming polling on a meter silent since 1 s lets eleven periods reach the tenth silent
      // tick and go Lost.
      l.session->SetPollPeriod(kPollPeriodMs);  // something re-armed it; the meter went silent
      l.Advance(11 * kPollPeriodMs);
      ASSERT_EQ(l.session->mode(), LinkMode::Lost);
    }
    const bool back = l.session->ResumePolling(kPollPeriodRecordingMs);
    EXPECT_EQ(back, what == Meanwhile::Nothing);
    EXPECT_EQ(l.timers.IsRunning(kTimerPoll), back);
    if (back) {
      EXPECT_EQ(l.timers.PeriodOf(kTimerPoll), kPollPeriodRecordingMs);
      EXPECT_EQ(l.session->commCountdown(), kCommCountdownStart);
      l.Advance(10 * 1000);
      EXPECT_EQ(l.log.Count("13:45:07 通讯超时"), 0);
    }
  }
}

// With no meter present, Start leaves the session Disconnected and logs nothing.
TEST(Lifecycle, NoMeterAtStart) {
  Life l;
  l.meter->Unplug();
  l.session->Start();
  EXPECT_FALSE(l.view.connected);
  EXPECT_EQ(l.session->mode(), LinkMode::Disconnected);
  EXPECT_TRUE(l.log.lines.empty());
}

}  // namespace
}  // namespace voltarc
