/*
 * Builds every feature that takes replies on one ReplyRouter beside a MeterSession, then uses a
 * table of replies to check which named rows each reply reaches, in order. It also checks that the
 * session's lifecycle listener records nothing, since no lifecycle step is active. Further tests
 * check three things. Dropping the kept registrations silences those rows while the session still
 * stores live values. A rate register read sets the control page's rate for values 3 and 4 and
 * logs a failure for other values. The rate byte in a live reply switches the page rate once per
 * change.
 */
#include <gtest/gtest.h>

#include <memory>

// The routing table as the program uses it: every feature that takes replies registers its
// own rows, and each reply reaches exactly the features whose rows name it.
#include "core/link/reply_builder.h"
#include "core/link/routes.h"
#include "core/link/session.h"
#include "core/maint/calibration_logic.h"
#include "core/maint/meter_settings_logic.h"
#include "core/pd/pd_analyser.h"
#include "core/pd/pd_commands.h"
#include "core/record/offline_readout.h"
#include "core/record/recorder.h"
#include "core/sim/sim_meter.h"
#include "core/trigger/trigger_panel.h"
#include "tests/link/fakes.h"
#include "tests/maint/maint_fakes.h"

namespace voltarc {
namespace {

using namespace voltarc::testing;

// Each pair writes one byte at an offset into the reply built for command, address and index; the
// builder is returned as the InReport it converts to.
proto::InReport Reply(std::uint8_t cmd, std::uint16_t addr, std::uint8_t index, std::vector<std::pair<int, std::uint8_t>> bytes = {}) {
  ReplyBuilder r(cmd, addr, index);
  for (auto [off, v] : bytes) r.Bytes(off, {v});
  return r;
}

// These views and the host below have empty overrides, so the features can be built with no window
// and report to nothing.
struct QuietTriggerView final : trigger::TriggerView {
  void ShowControls(const trigger::TriggerControls&) override {}
  void ShowNotice(const Text&) override {}
};
struct QuietPdCommandsView final : pd::PdCommandsView {
  void ShowCommandControls(const pd::PdCommandControls&) override {}
};
struct QuietPdAnalyserView final : pd::PdAnalyserView {
  void CheckModeRadio(pd::PdMode) override {}
  void EnableControl(pd::PdControl, bool) override {}
  void RowsChanged() override {}
  void ShowDecode(const pd::DecodedRecord&) override {}
  void ShowMessage(const Text&, const Text&) override {}
};
struct QuietReadoutView final : OfflineReadoutView {
  void ShowMessage(const Text&, const Text&) override {}
};
// Reports the recorder as Idle and absolute current as off, and ignores requests to suspend or
// resume polling.
struct IdleReadoutHost final : OfflineReadoutHost {
  RecorderState RecorderStateNow() const override { return RecorderState::Idle; }
  void SuspendPolling() override {}
  void ResumePolling() override {}
  bool AbsoluteCurrent() const override { return false; }
};

// Every feature that takes replies, built as the windows and the CLI build them, each
// registering its own rows of the routing table on one router beside the lifecycle.
struct Harness {
  // Members are built in declaration order, not in the order of this list, so each view, store and
  // host a feature takes is declared above that feature.
  Harness()
      : sim(sim::Scenario{}),
        link(sim),
        session(link, live, router, timers, log, clock, view),
        trigger(link, timers, triggerView),
        pdAnalyser(link, timers, pdAnalyserView, log, clock, [] { return 0.0; }),
        pdCommands(link, timers, pdCommandsView, log),
        settings(link, timers, settingsView),
        calibration({link, timers, calibrationView, [] { return LiveValues{}; }}, false),
        readout({link, timers, pages, readoutView, readoutHost, log, clock}) {
    session.SetControlPage(&control);
    trigger.RegisterReplies(router);
    pdCommands.RegisterReplies(router);
    // Rows whose Registration is kept in regs last only as long as it; the closed-receivers test
    // clears regs to drop them.
    for (auto&& r : pdAnalyser.RegisterReplies(router)) regs.push_back(std::move(r));
    for (auto&& r : settings.RegisterReplies(router)) regs.push_back(std::move(r));
    for (auto&& r : calibration.RegisterReplies(router)) regs.push_back(std::move(r));
    regs.push_back(readout.RegisterReplies(router));
    // The dashboard row takes live data with a callback that does nothing, so it appears in
    // receiver lists without side effects.
    regs.push_back(session.OnLiveData("dashboard", [](const LiveMeasurement&, const ReplyView&) {}));
    // The listener writes each lifecycle call into the journal j, which the table test expects to
    // stay empty.
    session.AddListener(&listener);
  }
  void Dispatch(const proto::InReport& r) { Deliver(live, router, r); }
  // Who takes `r`, the lifecycle's own rows left out.
  std::vector<std::string> Receivers(const proto::InReport& r) const {
    std::vector<std::string> out;
    // The router names receivers in its own order, and the table's expected lists are compared in
    // that same order.
    for (std::string& name : router.Receivers(*ReplyView::Parse(r)))
      if (name != "lifecycle") out.push_back(std::move(name));
    return out;
  }

  sim::SimTransport sim;
  MeterLink link;
  LiveStore live;
  ReplyRouter router;
  ManualTimers timers;
  RecordingLog log;
  FixedClock clock;
  RecordingView view;
  Journal j;
  JListener listener{j};
  FakeControlPage control;
  MeterSession session;
  QuietTriggerView triggerView;
  trigger::TriggerPanel trigger;
  QuietPdAnalyserView pdAnalyserView;
  pd::PdAnalyser pdAnalyser;
  QuietPdCommandsView pdCommandsView;
  pd::PdCommands pdCommands;
  maint::test::FakeSettingsView settingsView;
  maint::MeterSettings settings;
  maint::test::FakeCalView calibrationView;
  maint::Calibration calibration;
  CurvePageBook pages;
  QuietReadoutView readoutView;
  IdleReadoutHost readoutHost;
  OfflineReadout readout;
  std::vector<ReplyRouter::Registration> regs;
};

// name becomes the instance's test name; calls lists the expected receivers in the router's order,
// the lifecycle left out.
struct RouteCase {
  const char* name;
  proto::InReport reply;
  std::vector<std::string> calls;
};

std::vector<RouteCase> RouteCases() {
  using V = std::vector<std::string>;
  return {
      {"live_index0", Reply(0x22, 0x0B05, 0), V{"settings.live", "dashboard"}},
      {"live_short", Reply(0x22, 0x0B05, 1), V{"dashboard"}},
      {"live_cmd_bit6_set", Reply(0x62, 0x0B05, 1), V{"dashboard"}},
      {"live_cmd_bit7_set", Reply(0xA2, 0x0B05, 1), V{"dashboard"}},
      {"record_packet", Reply(0x22, 0x0B05, 2), V{"settings.record-packet", "offline.record-packet"}},
      {"pd_registers", Reply(0x22, 0x0B05, 3), V{"pd register dump"}},
      {"pd_status", Reply(0x22, 0x0B05, 4), V{"pd status registers"}},
      {"pd_capture", Reply(0x22, 0x0B05, 5), V{"pd.capture"}},
      {"index6_ignored", Reply(0x22, 0x0B05, 6), V{}},
      {"index11_ignored", Reply(0x22, 0x0B05, 11), V{}},
      // Fast blocks go to the live store on the reader thread; only the lifecycle sees them here.
      {"fast_block_silent", Reply(0x22, 0x0B05, 10), V{}},
      {"config_read0", Reply(0x22, 0xF180, 0), V{"settings.record", "calibration.block"}},
      {"config_read1", Reply(0x22, 0xF180, 1), V{"calibration.block"}},
      {"config_read2", Reply(0x22, 0xF180, 2), V{}},
      {"config_read5", Reply(0x22, 0xF180, 5), V{"settings.groups"}},
      {"config_write0", Reply(0x2E, 0xF180, 0), V{"settings.write-ack", "calibration.write-ack"}},
      {"config_write6", Reply(0x2E, 0xF180, 6), V{"settings.write-ack-groups"}},
      {"config_write3", Reply(0x2E, 0xF180, 3), V{}},
      {"config_write4", Reply(0x2E, 0xF180, 4), V{}},  // a write's last block (6) is the one answered
      {"reg_factory_reset", Reply(0x31, 0xB116, 1), V{"settings.reset-ack"}},
      {"reg_record_group", Reply(0x31, 0xB140, 1), V{"settings.recording-ack"}},
      {"reg_delete_group", Reply(0x31, 0xB141, 1), V{"settings.delete-ack"}},
      {"reg_delete_all", Reply(0x31, 0xB142, 1), V{"settings.delete-all-ack"}},
      {"reg_record_group_read", Reply(0x31, 0xB140, 3), V{}},
      {"reg_apply_cal", Reply(0x31, 0xB11B, 1), V{"calibration.store-main-ack"}},
      {"reg_apply_cal_backup", Reply(0x31, 0xB117, 1), V{"calibration.store-backup-ack"}},
      // A PD message sent is confirmed by the capture of it, not by the register's acknowledgement.
      {"reg_pd_send", Reply(0x31, 0xB131, 1, {{6, 0x12}}), V{}},
      {"reg_pd_ctrl", Reply(0x31, 0xB132, 1), V{}},
      {"reg_mode_read", Reply(0x31, 0xB130, 3, {{6, 2}}), V{"pd.mode-report"}},
      {"reg_mode_written", Reply(0x31, 0xB130, 1), V{}},
      {"reg_trigger_exit", Reply(0x31, 0xB152, 1), V{"trigger exit"}},
      {"reg_trigger_select_read", Reply(0x31, 0xB153, 3), V{"trigger select"}},
      {"reg_trigger_detect", Reply(0x31, 0xB150, 1), V{"trigger detect"}},
      {"reg_trigger_level_unheard", Reply(0x31, 0xB154, 1), V{}},
      // An echo of a step the lifecycle is not in is stray: nothing advances, nobody hears.
      {"identify_step4_stray", Reply(0x10, 0x0004, 0), V{}},
      {"unknown_cmd", Reply(0x3F, 0x0B05, 0), V{}},
  };
}

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, ReplyReachesItsReceivers) {
  Harness h;
  EXPECT_EQ(h.Receivers(GetParam().reply), GetParam().calls);
  // None of them moves the lifecycle, which is in no step yet.
  h.Dispatch(GetParam().reply);
  // gtest evaluates the streamed message only when the expectation fails, so front() is only read
  // when calls is not empty.
  EXPECT_TRUE(h.j.calls.empty()) << h.j.calls.front();
}

INSTANTIATE_TEST_SUITE_P(Table, Routing, ::testing::ValuesIn(RouteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Routing, ClosedReceiversGetNothingButLiveValuesAreKept) {
  Harness h;
  // Clearing regs drops the settings.live and dashboard rows, so this reply has no receivers, yet
  // the session still stores its values.
  h.regs.clear();
  auto r = Reply(0x22, 0x0B05, 0);
  // Writes 9000000 at byte 30 and expects a voltage of 9.0, so the session scales that field by
  // 1/1000000.
  proto::PutU32(r.data() + 30, 9000000);
  EXPECT_TRUE(h.Receivers(r).empty());
  h.Dispatch(r);
  EXPECT_DOUBLE_EQ(h.session.live().values.voltage, 9.0);
}

TEST(Routing, RateRegisterRead) {
  struct Case {
    std::uint8_t value;
    int rateAfter;
    bool logged;
  };
  // Values 3 and 4 are taken as the new rate. For 5 and 0xFF the rate stays at 1, and the log is
  // cleared before one failure line is written.
  for (const Case c : {Case{3, 3, false}, Case{4, 4, false}, Case{5, 1, true}, Case{0xFF, 1, true}}) {
    Harness h;
    h.control.rate = 1;
    // Register 0xB11A is read back with index 3, and the value sits at byte 6.
    h.Dispatch(Reply(0x31, 0xB11A, 3, {{6, c.value}}));
    EXPECT_EQ(h.control.rate, c.rateAfter) << int(c.value);
    // The failure line is stamped with the time from FixedClock, so its text is fixed.
    EXPECT_EQ(h.log.Count("13:45:07 读取失败"), c.logged ? 1 : 0) << int(c.value);
    if (c.logged) {
      EXPECT_EQ(h.log.lines.front(), "<clear>");
    }
  }
}

TEST(Routing, LiveRateByteSwitchesControlPageWithoutRequest) {
  Harness h;
  h.control.rate = 1;
  auto r = Reply(0x22, 0x0B05, 0);
  // Byte 60 of a live reply carries the rate index, and setting it to 3 switches the control page
  // from 1 to 3 with no request sent.
  r[60] = 3;
  h.Dispatch(r);
  EXPECT_EQ(h.control.rate, 3);
  EXPECT_EQ(h.control.rateSets, 1);
  // The second identical reply finds the page already at 3, so rateSets stays at 1.
  h.Dispatch(r);  // same index again: no refresh
  EXPECT_EQ(h.control.rateSets, 1);
}

}  // namespace
}  // namespace voltarc
