// The dialog logics against the simulated meter's configuration memory: what one writes,
// the meter keeps (or forgets), and a group read out arrives whole on a page.
#include <gtest/gtest.h>

#include "core/record/offline_csv.h"
#include "core/record/offline_readout.h"
#include "tests/maint/maint_fakes.h"

namespace voltarc::maint {
namespace {

using test::FakeCalView;
using test::FakeSettingsView;
using test::SimLoop;

// Fixture for running maintenance dialogs against the simulated configuration memory. vbus and
// amps are read through lambdas, so changing them after Make changes what the meter measures.
// Scenario fields must be set before Make.
struct AgainstSim : ::testing::Test {
  double vbus = 10.0, amps = 2.0;
  sim::SimNvStore nv;
  sim::Scenario sc;
  std::unique_ptr<sim::SimConfigMemory> mem;
  std::unique_ptr<SimLoop> loop;
  ManualTimers timers;
  void Make() {
    sim::SimWorld w;
    w.vbus = [this] { return vbus; };
    w.current = [this] { return amps; };
    mem = std::make_unique<sim::SimConfigMemory>(sc, w, nv);
    loop = std::make_unique<SimLoop>(*mem);
  }
  // Builds readings as the meter would report them, at a fixed 25 degrees, so they follow the
  // meter's stored calibration.
  LiveValues Live() const {
    return {mem->MeasuredVoltage(vbus), mem->MeasuredCurrent(amps), 0, mem->MeasuredTemperature(25), 0, 0};
  }
};

TEST_F(AgainstSim, OneKeyCalibrationCorrectsAMeterThatReadsHigh) {
  sc.vscale = 1.01;
  sc.iscale = 1.02;
  Make();
  FakeCalView view;
  Calibration cal({*loop, timers, view, [this] { return Live(); }}, false);
  timers.SetHandler([&](int id) { cal.OnTimer(id); });
  // Registrations returned here must be kept; a reset registration receives no replies.
  auto regs = cal.RegisterReplies(loop->router);
  cal.Open();
  loop->Run(timers, 100);
  ASSERT_TRUE(view.buttons);
  // A voltage scale of 1.01 makes the 10 V source read 10.1 before calibration.
  EXPECT_NEAR(Live().voltage, 10.1, 1e-9);

  ASSERT_TRUE(cal.CommitEdit(CalField::ReferenceVoltage, "10"));
  ASSERT_TRUE(cal.CalibrateVoltage("25.0", "0.0"));
  loop->Run(timers, 100);
  ASSERT_TRUE(cal.CommitEdit(CalField::ReferenceCurrent, "2"));
  ASSERT_TRUE(cal.CalibrateCurrent("25.0", "0.0"));
  loop->Run(timers, 100);
  // Calibrating against references of 10 V and 2 A brings both readings back within 2e-4.
  EXPECT_NEAR(Live().voltage, 10.0, 2e-4);
  EXPECT_NEAR(Live().current, 2.0, 2e-4);

  cal.Ok();
  loop->Run(timers, 50);
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(view.status, "已保存");
  // The constants were saved by Ok, so they survive the power loss held in nv.
  mem->OnPowerLoss();  // what was stored survives
  EXPECT_NEAR(Live().voltage, 10.0, 2e-4);
}

TEST_F(AgainstSim, ZeroingRemovesAnOffset) {
  Make();
  FakeCalView view;
  Calibration cal({*loop, timers, view, [this] { return Live(); }}, false);
  timers.SetHandler([&](int id) { cal.OnTimer(id); });
  auto regs = cal.RegisterReplies(loop->router);
  cal.Open();
  loop->Run(timers, 100);
  // The reading at zero current is checked before zeroing, so the offset is known to be in effect.
  cal.SetConstant(CalField::CurrentZero, -0.03);  // the meter now reads 30 mA with no current
  loop->Run(timers, 100);
  amps = 0;
  EXPECT_NEAR(Live().current, 0.03, 1e-6);
  ASSERT_TRUE(cal.ZeroCurrent());
  loop->Run(timers, 100);
  EXPECT_NEAR(Live().current, 0.0, 2e-6);
}

TEST_F(AgainstSim, SettingsWrittenButNotStoredAreGoneAfterPowerLoss) {
  Make();
  // The order matters because the same memory is reused: the unsaved pass runs first and restores
  // 80 after power loss, so the saved pass also starts from 80.
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    FakeSettingsView view;
    MeterSettings settings(*loop, timers, view);
    timers.SetHandler([&](int id) { settings.OnTimer(id); });
    auto regs = settings.RegisterReplies(loop->router);
    settings.Open();
    loop->Run(timers, 100);
    ASSERT_TRUE(settings.groupsRead());
    EXPECT_EQ(settings.record().brightness(), 80);
    SettingsRecord r = settings.record();
    ASSERT_TRUE(SetSettingsField(r, "brightness", "40"));
    ASSERT_TRUE(SetSettingsField(r, "merge", "1"));
    settings.SetRecord(r);
    loop->Run(timers, 50);
    // SetRecord writes to the meter at once; only Save makes the value survive power loss.
    EXPECT_EQ(mem->settings().brightness(), 40);
    if (store) {
      settings.Save();
      loop->Run(timers, 20);
      EXPECT_TRUE(view.closed);
    } else {
      settings.Cancel();
    }
    mem->OnPowerLoss();
    EXPECT_EQ(mem->settings().brightness(), store ? 40 : 80);
    EXPECT_EQ(mem->settings().Flag(kFlagMerge), store);
  }
}

TEST_F(AgainstSim, AGroupReadOutArrivesWholeOnAPageAndInTheCsv) {
  Make();
  FakeSettingsView view;
  MeterSettings settings(*loop, timers, view);
  auto regs = settings.RegisterReplies(loop->router);

  // The readout host reports an idle recorder and does nothing on polling requests, since no
  // session is running here.
  struct Host final : OfflineReadoutHost {
    RecorderState RecorderStateNow() const override { return RecorderState::Idle; }
    void SuspendPolling() override {}
    void ResumePolling() override {}
    bool AbsoluteCurrent() const override { return false; }
  } host;
  struct View final : OfflineReadoutView {
    bool done = false, complete = false;
    void ShowMessage(const Text&, const Text&) override {}
    void Finished(CurvePage*, bool c) override {
      done = true;
      complete = c;
    }
  } readoutView;
  struct NoLog final : LogSink {
    void Append(const Text&) override {}
    void Clear() override {}
  } log;
  SystemWallClock clock;
  CurvePageBook pages;
  ManualTimers readoutTimers;
  OfflineReadout readout({*loop, readoutTimers, pages, readoutView, host, log, clock});
  auto readoutReg = readout.RegisterReplies(loop->router);
  timers.SetHandler([&](int id) { settings.OnTimer(id); });
  readoutTimers.SetHandler([&](int id) { readout.OnTimer(id); });

  settings.Open();
  loop->Run(timers, 100);
  // Group 0 must hold over 100 records, and the settings line shows them against a total of 2560.
  const int n = settings.groups()[0].records;
  ASSERT_GT(n, 100);
  EXPECT_NE(view.lines[0].find(std::to_string(n) + "/2560"), std::string::npos);
  settings.ReadGroup(0);
  ASSERT_EQ(view.readouts.size(), 1u);
  ASSERT_TRUE(readout.Start(view.readouts[0]));
  // The readout runs on its own timers, one millisecond per step with the loop pumped each time,
  // giving up after 1000 steps.
  for (int k = 0; k < 1000 && !readoutView.done; ++k) {
    readoutTimers.Advance(1);
    loop->Pump();
  }
  ASSERT_TRUE(readoutView.complete);
  EXPECT_EQ(view.progressSteps, view.progressRange);
  CurvePage* page = readout.page();
  ASSERT_EQ(page->store->Count(), std::size_t(n));
  const auto first = DecodeOfflineRecord(mem->group(0).records[0]);
  EXPECT_DOUBLE_EQ(page->store->ValueAt(Series::Voltage, 0), first.millivolts / 1000.0);
  // The page's time axis is in days, so multiplying by 86400 gives seconds; the last point is
  // expected at n records times 3.6 s.
  EXPECT_NEAR(page->store->LastTime() * 86400, n * 3.6, 1e-6);

  OfflineExportRequest rq;
  rq.page = page->store.get();
  rq.folder = std::filesystem::temp_directory_path() / "voltarc-against-sim";
  rq.group = readout.lastRequest().group;
  rq.recordTotal = readout.lastRequest().records;
  rq.interval = readout.lastRequest().interval;
  rq.fileOptions.durable = false;
  const auto res = ExportOfflineGroup(rq);
  ASSERT_TRUE(res.result.ok());
  EXPECT_EQ(res.points, std::size_t(n));
  // The summary's capacity agrees with the meter's own entry of the group.
  const double mah = std::stod(res.logLines[0].Chinese());
  EXPECT_NEAR(mah, settings.groups()[0].capacity(), 0.1);
  std::filesystem::remove_all(rq.folder);
}

}  // namespace
}  // namespace voltarc::maint
