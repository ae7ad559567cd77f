/*
 * Checks how the reply router hands one parsed reply to every receiver registered for its key. A
 * Harness registers a note callback for each feature in the order the windows register them, plus
 * a session live-data handler and a journal listener. Each test then compares one list of names in
 * the Journal. The parameterised table pairs a reply's command, address and block index with the
 * exact calls expected, including replies that nobody hears. Further tests cover dropped
 * registrations, reads of the rate register and the rate byte carried in live data.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/link/reply_builder.h"
#include "core/link/routes.h"
#include "core/link/session.h"
#include "core/sim/sim_meter.h"
#include "tests/link/fakes.h"

namespace voltarc {
namespace {

using namespace voltarc::testing;

// Builds a reply and overwrites single bytes; for example {{6, 0x12}} on a reply with index 1
// makes the 32-bit little-endian value at byte 5 read 0x00001201, because the index sits in byte
// 5.
proto::InReport Reply(std::uint8_t cmd, std::uint16_t addr, std::uint8_t index, std::vector<std::pair<int, std::uint8_t>> bytes = {}) {
  ReplyBuilder r(cmd, addr, index);
  for (auto [off, v] : bytes) r.Bytes(off, {v});
  return r;
}

// The features as the windows register them: each takes its rows of the routing table.
struct Harness {
  // session is constructed after link, router, timers, log, clock and view because it is declared
  // after them; declaration order, not this list, decides construction order.
  Harness() : sim(sim::Scenario{}), link(sim), session(link, router, timers, log, clock, view) {
    session.SetControlPage(&control);
    // note(name) makes a receiver that only appends name, so the journal shows the order of the
    // calls; the table follows registration order, with record_packet listing packets before
    // settings.
    auto note = [this](std::string name) { return [this, name](const ReplyView&) { j.calls.push_back(name); }; };
    using proto::Reg;
    // Registered as answered registers, so a write echo (0xB152, index 1) and a read (0xB153,
    // index 3) both reach trigger, while 0xB154 is not listed and goes unheard.
    for (std::uint16_t reg : {0xB150, 0xB151, 0xB152, 0xB153})  // the trigger's detect, detect-all, exit, select
      regs.push_back(router.Register(routes::RegisterAnswered(reg), "trigger", note("trigger")));
    regs.push_back(router.Register(routes::kRecordPacket, "packets", note("packets")));
    for (const ReplyKey& k : {routes::kCalibrationBlocks, routes::kCalibrationWritten,
                              routes::RegisterWritten(Reg::ApplyCalibration),
                              routes::RegisterWritten(Reg::ApplyCalibrationBackup)})
      regs.push_back(router.Register(k, "calibration", note("calibration")));
    for (const ReplyKey& k :
         {routes::kLiveData, routes::kRecordPacket, routes::kSettingsRecord, routes::kSettingsBlocks,
          routes::kSettingsRecordWritten, routes::kLastGroupBlockWritten, routes::RegisterWritten(Reg::FactoryReset),
          routes::RegisterWritten(Reg::RecordGroup), routes::RegisterWritten(Reg::DeleteGroup),
          routes::RegisterWritten(Reg::DeleteAllGroups)})
      regs.push_back(router.Register(k, "settings", note("settings")));
    // The three pd block routes share the feature name but note different labels, so the table can
    // tell which key fired.
    regs.push_back(router.Register(routes::kPdRegisterDump, "pd", note("pd.19")));
    regs.push_back(router.Register(routes::kPdStatus, "pd", note("pd.20")));
    regs.push_back(router.Register(routes::kPdCapture, "pd", note("pd.21")));
    // These keys record the reply's address and the 32-bit value at byte 5; reg_mode_read, with
    // index 3 and byte 6 set to 2, yields pd.regB130=00000203.
    for (const ReplyKey& k : {routes::RegisterWritten(Reg::PdSendData), routes::RegisterWritten(Reg::PdSendControl),
                              routes::RegisterRead(Reg::AnalyserMode)})
      regs.push_back(router.Register(k, "pd", [this](const ReplyView& r) {
        char b[40];
        std::snprintf(b, sizeof b, "pd.reg%04X=%08X", r.address(), r.U32(5));
        j.calls.push_back(b);
      }));
    // One live-data callback writes two journal entries; it is registered after settings, so live
    // index 0 lists settings first.
    regs.push_back(session.OnLiveData("dashboard", [this](const LiveMeasurement&, const ReplyView&) {
      j.calls.push_back("dashboard.values");
      j.calls.push_back("dashboard.report");
    }));
    // With the listener attached, any link event a reply triggered would show in the journal; the
    // stray identify echo expects none.
    session.AddListener(&listener);
  }
  // Only parses and routes, dereferencing the parse result directly, so every reply given here
  // must parse; the session's live values arrive through its own routing.
  void Dispatch(const proto::InReport& r) { router.Route(*ReplyView::Parse(r)); }

  sim::SimTransport sim;
  MeterLink link;
  ReplyRouter router;
  ManualTimers timers;
  RecordingLog log;
  FixedClock clock;
  RecordingView view;
  Journal j;
  JListener listener{j};
  FakeControlPage control;
  MeterSession session;
  // Holds every registration, including the session's live-data one; clearing it stops all of them
  // from hearing replies.
  std::vector<ReplyRouter::Registration> regs;
};

struct RouteCase {
  const char* name;
  proto::InReport reply;
  std::vector<std::string> calls;
};

// Command bits above the low six do not change the route, so 0x62 and 0xA2 route like 0x22; on the
// live address, index 0 also reaches settings, index 1 only the dashboard, index 2 record packets,
// 3 to 5 the pd routes, and 6, 10 and 11 reach nobody.
std::vector<RouteCase> RouteCases() {
  using V = std::vector<std::string>;
  return {
      {"live_index0", Reply(0x22, 0x0B05, 0), V{"settings", "dashboard.values", "dashboard.report"}},
      {"live_short", Reply(0x22, 0x0B05, 1), V{"dashboard.values", "dashboard.report"}},
      {"live_cmd_bit6_set", Reply(0x62, 0x0B05, 1), V{"dashboard.values", "dashboard.report"}},
      {"live_cmd_bit7_set", Reply(0xA2, 0x0B05, 1), V{"dashboard.values", "dashboard.report"}},
      {"record_packet", Reply(0x22, 0x0B05, 2), V{"packets", "settings"}},
      {"pd_registers", Reply(0x22, 0x0B05, 3), V{"pd.19"}},
      {"pd_status", Reply(0x22, 0x0B05, 4), V{"pd.20"}},
      {"pd_capture", Reply(0x22, 0x0B05, 5), V{"pd.21"}},
      {"index6_ignored", Reply(0x22, 0x0B05, 6), V{}},
      {"index11_ignored", Reply(0x22, 0x0B05, 11), V{}},
      {"fast_block_silent", Reply(0x22, 0x0B05, 10), V{}},
      {"config_read0", Reply(0x22, 0xF180, 0), V{"calibration", "settings"}},
      {"config_read1", Reply(0x22, 0xF180, 1), V{"calibration"}},
      {"config_read2", Reply(0x22, 0xF180, 2), V{}},
      {"config_read5", Reply(0x22, 0xF180, 5), V{"settings"}},
      {"config_write0", Reply(0x2E, 0xF180, 0), V{"calibration", "settings"}},
      {"config_write6", Reply(0x2E, 0xF180, 6), V{"settings"}},
      {"config_write3", Reply(0x2E, 0xF180, 3), V{}},
      {"config_write4", Reply(0x2E, 0xF180, 4), V{}},  // a write's last block (6) is the one answered
      {"reg_factory_reset", Reply(0x31, 0xB116, 1), V{"settings"}},
      {"reg_offline_ctrl", Reply(0x31, 0xB141, 1), V{"settings"}},
      {"reg_apply_cal", Reply(0x31, 0xB11B, 1), V{"calibration"}},
      {"reg_apply_cal_backup", Reply(0x31, 0xB117, 1), V{"calibration"}},
      {"reg_pd_send", Reply(0x31, 0xB131, 1, {{6, 0x12}}), V{"pd.regB131=00001201"}},
      {"reg_pd_ctrl", Reply(0x31, 0xB132, 1), V{"pd.regB132=00000001"}},
      {"reg_mode_read", Reply(0x31, 0xB130, 3, {{6, 2}}), V{"pd.regB130=00000203"}},
      {"reg_trigger_only", Reply(0x31, 0xB152, 1), V{"trigger"}},
      {"reg_trigger_read", Reply(0x31, 0xB153, 3), V{"trigger"}},
      {"reg_trigger_level_unheard", Reply(0x31, 0xB154, 1), V{}},
      // An echo of a step the lifecycle is not in is stray: nothing advances, nobody hears.
      {"identify_step4_stray", Reply(0x10, 0x0004, 0), V{}},
      {"unknown_cmd", Reply(0x3F, 0x0B05, 0), V{}},
  };
}

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, ReplyReachesItsReceivers) {
  // A fresh Harness per case keeps journals and registrations from carrying over between cases.
  Harness h;
  h.Dispatch(GetParam().reply);
  EXPECT_EQ(h.j.calls, GetParam().calls);
}

// Each case's name becomes its test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, Routing, ::testing::ValuesIn(RouteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With all registrations dropped nobody is called, yet the session still decodes the reply: 9 000
// 000 at byte 30 reads as 9.0 V, a count in microvolts.
TEST(Routing, ClosedReceiversGetNothingButLiveValuesAreKept) {
  Harness h;
  h.regs.clear();
  auto r = Reply(0x22, 0x0B05, 0);
  proto::PutU32(r.data() + 30, 9000000);
  h.Dispatch(r);
  EXPECT_TRUE(h.j.calls.empty());
  EXPECT_DOUBLE_EQ(h.session.live().values.voltage, 9.0);
}

TEST(Routing, RateRegisterRead) {
  struct Case {
    std::uint8_t value;
    int rateAfter;
    bool logged;
  };
  // Reading register 0xB11A with index 3 carries the value in byte 6; 3 and 4 are applied to the
  // control page, while 5 and 0xFF leave the rate at 1 and log one read-failure line after
  // clearing the log.
  for (const Case c : {Case{3, 3, false}, Case{4, 4, false}, Case{5, 1, true}, Case{0xFF, 1, true}}) {
    // A new Harness per case keeps log lines and the control page's rate from the previous case
    // out of the count.
    Harness h;
    h.control.rate = 1;
    h.Dispatch(Reply(0x31, 0xB11A, 3, {{6, c.value}}));
    EXPECT_EQ(h.control.rate, c.rateAfter) << int(c.value);
    EXPECT_EQ(h.log.Count("13:45:07 读取失败\r\n"), c.logged ? 1 : 0) << int(c.value);
    if (c.logged) {
      EXPECT_EQ(h.log.lines.front(), "<clear>");
    }
  }
}

// Byte 60 of a live index-0 reply carries the meter's rate index; it reaches the control page only
// when it differs from the page's current index, so the repeated reply makes no second
// SetRateIndex call.
TEST(Routing, LiveRateByteSwitchesControlPageWithoutRequest) {
  Harness h;
  h.control.rate = 1;
  auto r = Reply(0x22, 0x0B05, 0);
  r[60] = 3;
  h.Dispatch(r);
  EXPECT_EQ(h.control.rate, 3);
  EXPECT_EQ(h.control.rateSets, 1);
  h.Dispatch(r);  // same index again: no refresh
  EXPECT_EQ(h.control.rateSets, 1);
}

}  // namespace
}  // namespace voltarc
