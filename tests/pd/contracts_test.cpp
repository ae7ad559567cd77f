// Contracts and the timeline worked out from a small hand-made capture and recording whose
// figures are known exactly (trapezoids over a 10 ms grid).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/pd/contracts.h"
#include "core/pd/timeline.h"
#include "core/pd/timeline_file.h"
#include "tests/pd/pd_fixtures.h"

namespace voltarc::pd {
namespace {

using testing::HardReset;
using testing::kFixed5V3A;
using testing::kFixed9V3A;
using testing::kPps3v3To21V3A;
using testing::SnkMsg;
using testing::SrcMsg;

constexpr std::uint32_t FixedRequest(int pos, double maxAmps) {
  return rdo::kPosition.Make(std::uint32_t(pos)) | rdo::kFixedOperating.Make(std::uint32_t(maxAmps * 100 + 0.5)) |
         rdo::kFixedMax.Make(std::uint32_t(maxAmps * 100 + 0.5));
}
constexpr std::uint32_t PpsRequest(int pos, double volts, double amps) {
  return rdo::kPosition.Make(std::uint32_t(pos)) | rdo::kPpsVoltage.Make(std::uint32_t(volts / 0.02 + 0.5)) |
         rdo::kPpsCurrent.Make(std::uint32_t(amps / 0.05 + 0.5));
}

PdCaptureRecord At(PdCaptureRecord r, double seconds) {
  r.setSeconds(seconds);
  return r;
}

constexpr double kOffset = 0.5;  // the capture's time base lies 0.5 s into the recording

// Capture seconds: 5 V from 0.04, 9 V (2 A asked) from 2.04, Hard Reset at 4.0, PPS 6.5 V
// (1 A) from 4.34. On the recording's axis: 0.54, 2.54, 4.5, 4.84.
std::vector<PdCaptureRecord> Capture() {
  const auto caps = [] { return SrcMsg(int(DataMsg::Source_Capabilities), {kFixed5V3A, kFixed9V3A, kPps3v3To21V3A}); };
  return {
      At(caps(), 0.0),
      At(SnkMsg(int(DataMsg::Request), {FixedRequest(1, 3)}), 0.01),
      At(SrcMsg(int(ControlMsg::Accept), {}), 0.015),
      At(SrcMsg(int(ControlMsg::PS_RDY), {}), 0.04),
      At(SnkMsg(int(DataMsg::Request), {FixedRequest(2, 2)}), 2.0),
      At(SrcMsg(int(ControlMsg::Accept), {}), 2.005),
      At(SrcMsg(int(ControlMsg::PS_RDY), {}), 2.04),
      At(HardReset(kHardResetSent), 4.0),
      At(caps(), 4.3),
      At(SnkMsg(int(DataMsg::Request), {PpsRequest(3, 6.5, 1)}), 4.31),
      At(SrcMsg(int(ControlMsg::Reject), {}), 4.312),  // a rejected request makes no contract
      At(SnkMsg(int(DataMsg::Request), {PpsRequest(3, 6.5, 1)}), 4.315),
      At(SrcMsg(int(ControlMsg::Accept), {}), 4.32),
      At(SrcMsg(int(ControlMsg::PS_RDY), {}), 4.34),
  };
}

// Samples every 10 ms from 0 to 5 s: 5 V 1 A; the current steps to 2.5 A between 2.54 and
// 2.55, the voltage ramps 5 -> 9 V over 2.56..2.60; from 4.51 on 6.8 V 1.2 A.
std::vector<ContractSample> Samples() {
  std::vector<ContractSample> s;
  for (int k = 0; k <= 500; ++k) {
    const double t = k * 0.01;
    double v = 5, i = 1;
    if (k >= 255) i = 2.5;
    if (k > 256) v = std::min(9.0, 5.0 + (k - 256));
    if (k >= 451) v = 6.8, i = 1.2;
    s.push_back({t, v, i});
  }
  return s;
}

PdCaptureStore Store() {
  PdCaptureStore store;
  const auto records = Capture();
  store.Load(records);
  return store;
}

TEST(Contracts, EachAcceptedRequestsPsRdyStartsAContractWithExactFigures) {
  const PdCaptureStore store = Store();
  const auto samples = Samples();
  const std::vector<Contract> c = WorkOutContracts(store, kOffset, samples);
  ASSERT_EQ(c.size(), 3u);

  EXPECT_EQ(c[0].index, 1);
  EXPECT_EQ(c[0].supply, SupplyKind::Fixed);
  EXPECT_DOUBLE_EQ(c[0].volts, 5);
  EXPECT_DOUBLE_EQ(c[0].maxAmps, 3);
  EXPECT_EQ(c[0].pdo, "fixed 5V 3A");
  EXPECT_NEAR(c[0].start, 0.54, 1e-9);
  EXPECT_NEAR(c[0].duration, 2.0, 1e-9);
  EXPECT_EQ(c[0].end, ContractEnd::NextContract);
  EXPECT_NEAR(*c[0].acceptToPsRdy, 0.025, 1e-9);
  EXPECT_NEAR(*c[0].settle, 0.0, 1e-9);
  EXPECT_NEAR(c[0].energyWh, 5.0 * 1.0 * 2.0 / 3600, 1e-12);
  EXPECT_NEAR(c[0].chargeAh, 2.0 / 3600, 1e-12);
  EXPECT_NEAR(c[0].vMean, 5, 1e-9);
  EXPECT_DOUBLE_EQ(*c[0].transitionVMax, 5);  // from the next Accept (2.505 s) to its PS_RDY
  EXPECT_FALSE(c[0].vbusOutside);
  EXPECT_FALSE(c[0].overCurrent);

  // 9 V, 2 A asked, 2.5 A drawn. Trapezoids: 0.0875 + 0.125 + 0.70 + 42.75 W s; 0.0175 + 4.875 A s.
  EXPECT_EQ(c[1].pdo, "fixed 9V 3A");
  EXPECT_DOUBLE_EQ(c[1].maxAmps, 2);
  EXPECT_NEAR(c[1].start, 2.54, 1e-9);
  EXPECT_NEAR(c[1].duration, 1.96, 1e-9);
  EXPECT_EQ(c[1].end, ContractEnd::HardReset);
  EXPECT_NEAR(*c[1].acceptToPsRdy, 0.035, 1e-9);
  EXPECT_NEAR(*c[1].settle, 0.06, 1e-9);  // 8.55 V (9 V - 5 %) first reached by the 2.60 sample
  EXPECT_NEAR(c[1].energyWh, 43.6625 / 3600, 1e-12);
  EXPECT_NEAR(c[1].chargeAh, 4.8925 / 3600, 1e-12);
  // VBUS and IBUS over the span the check looks at (settled from 2.60 s on); the ramp from
  // 5 V is the transition's.
  EXPECT_DOUBLE_EQ(c[1].vMin, 9);
  EXPECT_DOUBLE_EQ(c[1].vMax, 9);
  EXPECT_NEAR(c[1].vMean, 9, 1e-9);
  EXPECT_DOUBLE_EQ(c[1].iMin, 2.5);
  EXPECT_DOUBLE_EQ(c[1].iMax, 2.5);
  EXPECT_DOUBLE_EQ(*c[1].transitionVMin, 5);
  EXPECT_DOUBLE_EQ(*c[1].transitionVMax, 9);
  EXPECT_FALSE(c[1].vbusOutside);
  EXPECT_TRUE(c[1].overCurrent);

  // PPS 6.5 V 1 A; 6.8 V lies inside 6.5 V +-5 % (0.325 V); 1.2 A is above the 1 A asked.
  EXPECT_EQ(c[2].supply, SupplyKind::Pps);
  EXPECT_NEAR(c[2].volts, 6.5, 1e-9);
  EXPECT_NEAR(c[2].maxAmps, 1, 1e-9);
  EXPECT_NEAR(c[2].start, 4.84, 1e-9);
  EXPECT_NEAR(c[2].duration, 0.16, 1e-9);
  EXPECT_EQ(c[2].end, ContractEnd::EndOfRecording);
  EXPECT_NEAR(c[2].toleranceVolts, 0.325, 1e-9);
  EXPECT_NEAR(c[2].energyWh, 6.8 * 1.2 * 0.16 / 3600, 1e-12);
  EXPECT_FALSE(c[2].vbusOutside);
  EXPECT_TRUE(c[2].overCurrent);
}

// Where VBUS lies against the band decides the check: a table of levels for the 5 V fixed
// contract (+-0.25 V) and the PPS one (+-0.325 V around 6.5 V).
TEST(Contracts, ToleranceCheckFollowsTheSupplysBand) {
  struct Case {
    int contract;
    std::size_t sample;  // the one sample moved to the level under test
    double volts;
    bool outside;
  };
  const Case cases[] = {{0, 150, 5.24, false}, {0, 150, 5.26, true}, {0, 150, 4.74, true},
                        {2, 495, 6.82, false}, {2, 495, 6.83, true}, {2, 495, 6.17, true},
                        // After the next contract's Accept (2.505 s) the supply may already move.
                        {0, 250, 4.0, true}, {0, 251, 6.0, false}};
  for (const Case& k : cases) {
    auto samples = Samples();
    const std::size_t at = k.sample;
    samples[at].volts = k.volts;
    const auto c = WorkOutContracts(Store(), kOffset, samples);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[std::size_t(k.contract)].vbusOutside, k.outside) << k.contract << ": sample " << k.sample << " at " << k.volts << " V";
  }
}

// The supply moving towards the next contract after its Accept is the transition's, not the
// contract's: neither its statistics nor its check see it.
TEST(Contracts, TheRampIntoTheNextContractIsATransitionNotTheContractsMaximum) {
  auto samples = Samples();
  samples[251].volts = 6.1956;  // 2.51 s: after the 9 V Accept (2.505 s), before its PS_RDY (2.54 s)
  const auto c = WorkOutContracts(Store(), kOffset, samples);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_DOUBLE_EQ(c[0].vMax, 5);
  EXPECT_FALSE(c[0].vbusOutside);
  EXPECT_DOUBLE_EQ(*c[0].transitionVMax, 6.1956);
  EXPECT_EQ(ContractCellText(c[0], ContractColumn::Transition), "5.000 / 6.196");
  EXPECT_EQ(ContractCellText(c[0], ContractColumn::VbusCheck), "\xE2\x9C\x93");
}

TEST(Contracts, VbusGoneEndsTheContractAsADetach) {
  auto samples = Samples();
  for (std::size_t k = 100; k < samples.size() && k < 254; ++k) samples[k].volts = 0.1;
  const auto c = WorkOutContracts(Store(), kOffset, samples);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].end, ContractEnd::Detach);
  EXPECT_NEAR(c[0].duration, 1.0 - 0.54, 1e-9);
  EXPECT_NEAR(c[0].energyWh, 5.0 * (1.0 - 0.54 - 0.01) / 3600 + (5.0 + 0.1) / 2 * 0.01 / 3600, 1e-12);
}

TEST(Contracts, CsvAndJsonCarryEveryContractAndJsonReadsBack) {
  const auto c = WorkOutContracts(Store(), kOffset, Samples());
  const std::string csv = ContractsCsv(c);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "index,supply,pdo,volts,max_amps,start_s,duration_s,accept_to_ps_rdy_s,ps_rdy_to_settled_s,vbus_mean_v,"
            "vbus_min_v,vbus_max_v,ibus_mean_a,ibus_min_a,ibus_max_a,energy_wh,charge_ah,tolerance,tolerance_v,"
            "vbus_outside_tolerance,over_current,samples,end,transition_vbus_min_v,transition_vbus_max_v");
  EXPECT_NE(csv.find("\r\n2,fixed,fixed 9V 3A,9,2,2.54,1.96,0.035,0.06,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",requested +-5%,0.325,no,yes,"), std::string::npos) << csv;

  const Json json = ContractsJson(c);
  const auto parsed = Json::Parse(json.Dump());
  ASSERT_TRUE(parsed);
  const Json* list = parsed->Find("contracts");
  ASSERT_TRUE(list && list->isArray());
  ASSERT_EQ(list->array().size(), c.size());
  for (std::size_t k = 0; k < c.size(); ++k) {
    const auto back = ContractFromJson(list->array()[k]);
    ASSERT_TRUE(back) << k;
    EXPECT_EQ(ContractJson(*back).Dump(), ContractJson(c[k]).Dump());
  }
  EXPECT_NE(parsed->Find("tolerance"), nullptr);
  // Numbers carry the CSV's decimals, not the binary noise of the sums.
  const std::string dumped = json.Dump();
  EXPECT_EQ(dumped.find("99999"), std::string::npos) << dumped;
  EXPECT_EQ(dumped.find("00000"), std::string::npos) << dumped;
}

TEST(Contracts, TableCellsReadAsTheWindowShowsThem) {
  const auto c = WorkOutContracts(Store(), kOffset, Samples());
  ASSERT_EQ(c.size(), 3u);
  struct Cell {
    std::size_t contract;
    ContractColumn column;
    const char* text;
  };
  const Cell cells[] = {
      {0, ContractColumn::Index, "1"},
      {1, ContractColumn::Pdo, "fixed 9V 3A"},
      {2, ContractColumn::Pdo, "pps 3.3-21V 3A @ 6.5V"},
      {1, ContractColumn::Start, "2.54"},
      {1, ContractColumn::AcceptToPsRdy, "35"},
      {1, ContractColumn::Settle, "60"},
      {1, ContractColumn::Vbus, "9.000 / 9.000 / 9.000"},  // settled from 2.60 s on
      {1, ContractColumn::Transition, "5.000 / 9.000"},     // the ramp from 5 V
      {2, ContractColumn::Transition, ""},                  // settled at its PS_RDY, nothing after
      {0, ContractColumn::VbusCheck, "\xE2\x9C\x93"},
      {1, ContractColumn::CurrentCheck, "\xC3\x97"},
      {0, ContractColumn::CurrentCheck, "\xE2\x9C\x93"},
  };
  for (const Cell& k : cells)
    EXPECT_EQ(ContractCellText(c[k.contract], k.column), k.text) << k.contract << " " << int(k.column);
}

TEST(Timeline, MarksTheNegotiationOnTheRecordingsAxis) {
  const PdCaptureStore store = Store();
  const auto events = BuildTimeline(store, kOffset);
  std::vector<std::string> labels;
  for (const auto& e : events) labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Caps", "Req 5V", "Accept", "PS_RDY", "Req 9V", "Accept", "PS_RDY",
                                              "HRST", "Caps", "Req 6.5V", "Reject", "Req 6.5V", "Accept", "PS_RDY"}));
  EXPECT_NEAR(events[3].seconds, 0.54, 1e-9);
  EXPECT_EQ(events[3].kind, TimelineKind::PsRdy);
  EXPECT_EQ(events[7].kind, TimelineKind::HardReset);
  EXPECT_EQ(events[7].row, 7u);
  EXPECT_FALSE(events[1].summary.empty());
  for (int k = 0; k < kTimelineKindCount; ++k)
    EXPECT_EQ(ParseTimelineKind(TimelineKindId(TimelineKind(k))), TimelineKind(k));
}

TEST(Json, ParsesWhatItWritesAndRefusesBrokenTexts) {
  const Json j = Json::MakeObject()
                     .Set("a", 1.5)
                     .Set("b", Json::MakeArray().Push(true).Push(nullptr).Push(-3))
                     .Set("c", "x\"y\\\n\xE4\xB8\xAD");
  const auto back = Json::Parse(j.Dump());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Dump(), j.Dump());
  EXPECT_EQ(Json::Parse(" {\"k\" : \"\\u00e9\\ud83d\\ude00\"} ")->Find("k")->string(), "\xC3\xA9\xF0\x9F\x98\x80");
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "01", "1.", "\"\\x\"", "{} x", "[\"\x01\"]", "nul",
                          "\"\\udc00\""})
    EXPECT_FALSE(Json::Parse(bad)) << bad;
  std::string deep(Json::kMaxParseDepth + 2, '[');
  deep += std::string(Json::kMaxParseDepth + 2, ']');
  EXPECT_FALSE(Json::Parse(deep));
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("voltarc-timeline-test-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(TimelineFile, ComesBackAsWrittenBesideTheRecording) {
  ScratchFolder dir;
  const auto osc = dir.path() / "run.osc";
  EXPECT_EQ(TimelineFilePath(osc), dir.path() / "run.timeline.json");
  // Nothing beside it: no file and no warning, the import goes on as before.
  const TimelineFileRead none = ReadTimelineFile(osc);
  EXPECT_FALSE(none.file);
  EXPECT_TRUE(none.warning.empty());

  const PdCaptureStore store = Store();
  TimelineFile file;
  file.captureOffsetSeconds = kOffset;
  file.dataFile = "run.data";
  file.events = BuildTimeline(store, kOffset);
  file.contracts = WorkOutContracts(store, kOffset, Samples());
  ASSERT_TRUE(WriteTimelineFile(osc, file));
  const TimelineFileRead back = ReadTimelineFile(osc);
  ASSERT_TRUE(back.file) << back.warning.Chinese();
  EXPECT_TRUE(back.warning.empty());
  EXPECT_EQ(TimelineFileText(*back.file), TimelineFileText(file));
  EXPECT_EQ(back.file->events, file.events);
  EXPECT_DOUBLE_EQ(back.file->captureOffsetSeconds, kOffset);
}

TEST(TimelineFile, ADamagedFileIsAWarningNotAFailure) {
  ScratchFolder dir;
  const auto osc = dir.path() / "run.osc";
  TimelineFile file;
  file.events = BuildTimeline(Store(), 0);
  const std::string good = TimelineFileText(file);
  const std::string damaged[] = {
      good.substr(0, good.size() / 2),                                                  // cut short
      "{\"format\":\"something-else\",\"version\":1}",                                  // not ours
      [&] { std::string s = good; s.replace(s.find("\"ps-rdy\""), 8, "\"ps-rd\""); return s; }(),  // unknown kind
      [&] { std::string s = good; s.replace(s.find("\"version\":1"), 11, "\"version\":9"); return s; }(),
  };
  for (const std::string& text : damaged) {
    std::ofstream(TimelineFilePath(osc), std::ios::binary | std::ios::trunc) << text;
    const TimelineFileRead r = ReadTimelineFile(osc);
    EXPECT_FALSE(r.file) << text;
    EXPECT_NE(r.warning.Chinese().find("时间线文件已损坏"), std::string::npos) << text;
    EXPECT_NE(r.warning.Chinese().find("run.timeline.json"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace voltarc::pd
