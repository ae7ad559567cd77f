#include <gtest/gtest.h>

#include "core/link/reply.h"
#include "fakes.h"

namespace voltarc {
namespace {
using test::Rig;

constexpr double kDay = 86400.0;

void Start(Rig& r, int rate, DisplayMode mode = DisplayMode::Static) {
  r.rec.Panel().rateIndex = rate;
  r.rec.Panel().displayMode = mode;
  r.rec.RunPause();
  ASSERT_EQ(r.rec.State(), RecorderState::Running);
}

TEST(Recorder, StartCreatesPageAndArmsTimers) {
  Rig r;
  r.live.Set(5, 1);
  Start(r, 1);
  ASSERT_NE(r.rec.RecordingPage(), nullptr);
  EXPECT_EQ(r.rec.RecordingPage()->title, "曲线图 1");
  EXPECT_EQ(r.sampling.period, 100);
  EXPECT_EQ(r.poll.period, 200);
  EXPECT_EQ(r.timers.PeriodOf(kRefreshTimerId), 1000);
  EXPECT_EQ(r.requester.rateWrites, std::vector<int>{1});
  EXPECT_EQ(r.view.panel, (std::vector<std::string>{"shows Running", "recording active"}));
  EXPECT_EQ(r.view.buttons, std::vector<bool>{false});
  ASSERT_EQ(r.log.lines.size(), 1u);
  EXPECT_EQ(r.log.lines[0], "12:00:00 创建新的曲线");
  const ChartAxes& a = r.rec.RecordingPage()->axes;
  EXPECT_DOUBLE_EQ(a.time.max, 1.0 / 1440);
  EXPECT_DOUBLE_EQ(a.voltage.max, 6);
  EXPECT_DOUBLE_EQ(a.current.max, 1);
}

TEST(Recorder, SamplesAndHandOverInOrder) {
  Rig r;
  Start(r, 3);
  for (int k = 0; k < 250; ++k) {
    r.live.Set(5 + k * 0.001, 0.5);
    r.rec.Tick();
  }
  EXPECT_EQ(r.requester.live0.load(), 250);
  EXPECT_EQ(r.rec.HandOver(), 250u);
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), 250u);
  for (std::size_t k = 0; k < 250; ++k) {
    EXPECT_DOUBLE_EQ(st.ValueAt(Series::Voltage, k), 5 + k * 0.001);
  }
  EXPECT_EQ(st.TimeAt(0), 0.0);
  EXPECT_NEAR(st.TimeAt(249), 2.49 / kDay, 1e-15);
  RecordingPoint p;
  st.Read(249, 1, &p);
  EXPECT_NEAR(p.capacity, 250 * 0.5 * 0.01 / 3.6 / 1000, 1e-15);
  EXPECT_DOUBLE_EQ(p.power, p.voltage * 0.5 / 10);
  EXPECT_DOUBLE_EQ(p.temperature, 2.5);
  EXPECT_EQ(r.rec.RecordingPage()->readouts[2], "数据:000250个");
  EXPECT_EQ(r.rec.HandOver(), 0u);
}

TEST(Recorder, NothingRecordedBeforeTheFirstReading) {
  Rig r;
  Start(r, 1);  // the meter has not answered a live request yet
  r.rec.Tick();
  r.rec.Tick();
  EXPECT_EQ(r.rec.SamplesAppended(), 0u);
  r.live.Set(5, 1);
  r.rec.Tick();
  r.rec.HandOver();
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), 1u);
  EXPECT_EQ(st.TimeAt(0), 0.0);
  EXPECT_DOUBLE_EQ(st.ValueAt(Series::Voltage, 0), 5.0);  // no zero sample at the start
}

// Where the recording's time 0 lies on the steady clock (what PD messages are placed by):
// unknown before the first sample, never later than any batch allows, forgotten by a new
// recording.
TEST(Recorder, StartOnTheSteadyClockIsBoundedByEveryBatch) {
  Rig r;
  r.live.NewFastBlock(1000, 2000);
  Start(r, 4);
  const double before = double(SteadyMicrosNow()) / 1e6;
  r.rec.Tick();
  EXPECT_FALSE(r.rec.StartSteadySeconds());
  r.live.NewFastBlock(4000, 4000);
  r.rec.Tick();
  const auto first = r.rec.StartSteadySeconds();
  ASSERT_TRUE(first);
  // The block's last sample (9 ms into the recording) was taken no later than now.
  EXPECT_LE(*first, double(SteadyMicrosNow()) / 1e6 - 0.009 + 1e-9);
  EXPECT_GE(*first, before - 0.009 - 1e-9);
  // Blocks that come at once (a late reply) move the bound earlier; none moves it later.
  for (int k = 0; k < 5; ++k) r.live.NewFastBlock(4000, 4000);
  r.rec.Tick();
  const auto later = r.rec.StartSteadySeconds();
  ASSERT_TRUE(later);
  EXPECT_LT(*later, *first - 0.04);  // 50 ms more of samples in (much) less real time
  r.rec.EndRecording();
  Start(r, 4);
  EXPECT_FALSE(r.rec.StartSteadySeconds());
}

TEST(Recorder, AbsoluteCurrentFlag) {
  Rig r;
  // The panel's box alone does not set it: off until a recording starts or the box is toggled.
  r.rec.Panel().absoluteCurrent = true;
  EXPECT_FALSE(r.rec.AbsoluteCurrent());
  r.rec.Panel().absoluteCurrent = false;
  Start(r, 0);
  EXPECT_FALSE(r.rec.AbsoluteCurrent());
  r.live.Set(5, -2);
  r.rec.Tick();
  r.rec.SetAbsoluteCurrent(true);
  EXPECT_TRUE(r.rec.AbsoluteCurrent());
  r.rec.Tick();
  r.rec.HandOver();
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  EXPECT_EQ(st.ValueAt(Series::Current, 0), -2);
  EXPECT_EQ(st.ValueAt(Series::Current, 1), 2);
  EXPECT_NEAR(r.rec.Totals().capacity, 0.0, 1e-12);
}

TEST(Recorder, FastRateRecordsEveryBlockOnceInArrivalOrder) {
  Rig r;
  r.live.NewFastBlock(1000, 2000);  // a block from before the start is not recorded
  Start(r, 4);
  EXPECT_EQ(r.sampling.period, 10);
  r.rec.Tick();
  EXPECT_EQ(r.requester.live10.load(), 1);
  EXPECT_EQ(r.rec.SamplesAppended(), 0u);
  EXPECT_EQ(r.rec.TimeBase(), 0.0);  // the recording's time starts with its first block
  r.live.NewFastBlock(4000, 4000);  // 5 V, 1 A
  r.rec.Tick();
  EXPECT_EQ(r.rec.SamplesAppended(), 10u);
  r.rec.Tick();  // a reply late by up to two ticks is no loss: it arrives below
  r.rec.Tick();
  EXPECT_EQ(r.rec.SamplesAppended(), 10u);
  r.live.NewFastBlock(8000, 4000);  // two blocks landed before one tick: both recorded
  r.live.NewFastBlock(4000, 8000);
  r.rec.Tick();
  EXPECT_EQ(r.rec.SamplesAppended(), 30u);
  r.rec.HandOver();
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), 30u);
  EXPECT_DOUBLE_EQ(st.ValueAt(Series::Voltage, 0), 5.0);
  EXPECT_DOUBLE_EQ(st.ValueAt(Series::Current, 0), 1.0);
  EXPECT_DOUBLE_EQ(st.ValueAt(Series::Voltage, 10), 10.0);
  EXPECT_DOUBLE_EQ(st.ValueAt(Series::Current, 20), 2.0);
  // The blocks drive the time axis: 1 ms a sample, no hole.
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(st.TimeAt(k), double(k) * 0.001 / kDay, 1e-15) << k;
  EXPECT_EQ(r.rec.SamplesLost(), 0u);
}

TEST(Recorder, FastRateJumpsOverLostBlocksAndCountsThem) {
  Rig r;
  Start(r, 4);
  r.live.NewFastBlock(4000, 4000);
  r.rec.Tick();  // block 1 at 0 ms
  r.requester.accept = false;
  for (int k = 0; k < 3; ++k) r.rec.Tick();  // three requests refused: three blocks lost
  EXPECT_EQ(r.rec.SamplesLost(), 30u);
  r.requester.accept = true;
  for (int k = 0; k < kFastBlocksInFlight; ++k) r.rec.Tick();  // late replies are no loss yet
  EXPECT_EQ(r.rec.SamplesLost(), 30u);
  r.rec.Tick();  // one more: the first of them is late beyond the allowance
  EXPECT_EQ(r.rec.SamplesLost(), 40u);
  r.live.NewFastBlock(4000, 4000);
  r.rec.Tick();
  r.rec.HandOver();
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), 20u);
  // Block 1 covers 0-9 ms, the three refused blocks 10-39 ms, the one too late 40-49 ms; the
  // next block starts at 50 ms.
  EXPECT_NEAR(st.TimeAt(10), 0.050 / kDay, 1e-15);
  r.rec.EndRecording();
  // The end waits for the kFastBlocksInFlight requests still unanswered; they never come.
  EXPECT_EQ(r.rec.RecordingPage()->lostSamples, 40u + 10u * kFastBlocksInFlight);
}

// The meter answers three ticks late: when the recording ends three requests are still on
// their way, and the end waits for them (a bounded wait: the meter may not answer at all).
TEST(Recorder, FastRateEndWaitsForTheBlocksAlreadyRequested) {
  struct Case {
    const char* name;
    int answeredDuringTheWait;  // of the three outstanding
    std::uint64_t points, lost;
  };
  const Case cases[] = {
      {"every reply comes", 3, 200, 0},
      {"one reply comes, two never", 1, 180, 20},
      {"the meter falls silent", 0, 170, 30},
  };
  for (const Case& c : cases) {
    Rig r;
    Start(r, 4);
    int requests = 0, answered = 0;
    for (int k = 0; k < 20; ++k) {
      if (requests - answered == 3) {
        r.live.NewFastBlock(4000, 4000);
        ++answered;
      }
      r.rec.Tick();
      ++requests;
    }
    ASSERT_EQ(requests - answered, 3) << c.name;
    int late = c.answeredDuringTheWait;
    r.live.duringWait = [&] {
      if (late-- > 0) r.live.NewFastBlock(4000, 4000);
    };
    r.rec.EndRecording();
    const CurvePage& page = *r.rec.RecordingPage();
    EXPECT_EQ(page.store->Count(), c.points) << c.name;
    EXPECT_EQ(page.lostSamples, c.lost) << c.name;
    EXPECT_LE(r.live.waits, 4) << c.name;  // one wait per reply at most, and one that times out
    for (std::size_t k = 1; k < page.store->Count(); ++k)
      ASSERT_NEAR(page.store->TimeAt(k) - page.store->TimeAt(k - 1), 0.001 / kDay, 1e-12) << c.name << " " << k;
  }
}

// A machine so busy that the sampling clock drops ticks (more than 100 periods behind): the
// samples of those ticks were never asked for; they count as lost and time moves on over them.
TEST(Recorder, TicksTheStarvedClockDroppedAreLostNotSqueezedOut) {
  struct Case {
    int rate;
    std::uint64_t lostPerTick;
    double tickS;
  };
  for (const Case c : {Case{1, 1, 0.1}, Case{4, 10, 0.01}}) {
    Rig r;
    r.live.Set(5, 1);
    r.sampling.skipped = 7;  // dropped before this recording: none of its business
    Start(r, c.rate);
    r.sampling.skipped = 20;  // and before its first sample
    if (c.rate == 4) r.live.NewFastBlock(4000, 4000);
    r.rec.Tick();
    EXPECT_EQ(r.rec.SamplesLost(), 0u) << c.rate;
    r.sampling.skipped = 170;  // 150 ticks never ran
    if (c.rate == 4) r.live.NewFastBlock(4000, 4000);
    r.rec.Tick();
    EXPECT_EQ(r.rec.SamplesLost(), 150 * c.lostPerTick) << c.rate;
    r.rec.HandOver();
    const SeriesStore& st = *r.rec.RecordingPage()->store;
    const std::size_t second = c.lostPerTick;  // first sample of the second tick
    ASSERT_EQ(st.Count(), 2 * c.lostPerTick) << c.rate;
    EXPECT_NEAR(st.TimeAt(second) * kDay, 151 * c.tickS, 1e-9) << c.rate;
  }
}

TEST(Recorder, PauseAndResumeLeaveNoGap) {
  Rig r;
  r.live.Set(5, 1);
  Start(r, 1);
  for (int k = 0; k < 10; ++k) r.rec.Tick();
  r.rec.RunPause();
  EXPECT_EQ(r.rec.State(), RecorderState::Paused);
  EXPECT_FALSE(r.sampling.running);
  EXPECT_FALSE(r.timers.IsRunning(kRefreshTimerId));
  r.timers.Advance(60000);  // a minute paused: nothing ticks
  r.rec.RunPause();
  EXPECT_EQ(r.rec.State(), RecorderState::Running);
  EXPECT_TRUE(r.sampling.running);
  EXPECT_EQ(r.requester.rateWrites.size(), 2u);
  for (int k = 0; k < 10; ++k) r.rec.Tick();
  r.rec.HandOver();
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), 20u);
  for (std::size_t k = 1; k < 20; ++k)
    EXPECT_NEAR(st.TimeAt(k) - st.TimeAt(k - 1), 0.1 / kDay, 1e-12) << k;
  // Capacity continues across the pause (not reset).
  EXPECT_NEAR(r.rec.Totals().capacity, 20 * 0.1 / 3.6, 1e-12);
}

TEST(Recorder, EndRecordingFlushesPendingAndNotifies) {
  Rig r;
  r.live.Set(5, 1);
  Start(r, 2);
  for (int k = 0; k < 7; ++k) r.rec.Tick();
  r.rec.EndRecording();
  EXPECT_EQ(r.rec.State(), RecorderState::Idle);
  EXPECT_EQ(r.rec.RecordingPage()->store->Count(), 7u);
  EXPECT_EQ(r.rec.SamplesHandedOver(), 7u);
  EXPECT_FALSE(r.sampling.running);
  EXPECT_FALSE(r.timers.IsRunning(kRefreshTimerId));
  EXPECT_EQ(r.view.panel.back(), std::string("recording ended"));
  EXPECT_EQ(r.view.buttons.back(), true);
  EXPECT_EQ(r.log.lines.back(), "12:00:00 结束曲线绘制");
  // The strip counts the samples flushed at the end too.
  EXPECT_EQ(r.rec.RecordingPage()->readouts[2], "数据:000007个");
}

TEST(Recorder, ClosedRecordingPageIsForgotten) {
  Rig r;
  r.live.Set(5, 1);
  Start(r, 2);
  r.rec.Tick();
  r.rec.EndRecording();
  const int number = r.rec.RecordingPage()->number;
  ASSERT_TRUE(r.pages.Close(number, r.rec.State()));
  EXPECT_EQ(r.rec.RecordingPage(), nullptr);
  const std::size_t axesEvents = r.view.panel.size();
  r.rec.EndRecording();  // a second Stop must not touch the freed page
  r.rec.UpdateThirdCurve();
  EXPECT_EQ(r.rec.State(), RecorderState::Idle);
  EXPECT_GE(r.view.panel.size(), axesEvents);
}

TEST(Recorder, HundredAndFirstPageRefused) {
  Rig r;
  for (int k = 0; k < 100; ++k) {
    r.rec.RunPause();
    ASSERT_EQ(r.rec.State(), RecorderState::Running) << k;
    r.rec.EndRecording();
  }
  EXPECT_EQ(r.pages.PageIndex(), 100);
  EXPECT_EQ(r.pages.Newest()->title, "曲线图 100");
  r.rec.RunPause();
  EXPECT_EQ(r.rec.State(), RecorderState::Idle);
  ASSERT_FALSE(r.view.messages.empty());
  EXPECT_EQ(r.view.messages.back().first, kPageLimitMessage);
  EXPECT_EQ(r.pages.CreatePage(), nullptr);
}

TEST(CurvePageBook, CloseRules) {
  CurvePageBook b;
  EXPECT_EQ(b.Find(0)->title, "曲线图");
  EXPECT_EQ(b.Find(0)->store, nullptr);
  b.CreatePage();
  b.CreatePage();
  EXPECT_FALSE(b.CanClose(0, RecorderState::Idle));
  EXPECT_FALSE(b.CanClose(2, RecorderState::Running));
  EXPECT_FALSE(b.CanClose(2, RecorderState::Paused));
  EXPECT_TRUE(b.CanClose(1, RecorderState::Running));
  EXPECT_TRUE(b.Close(2, RecorderState::Idle));
  EXPECT_EQ(b.CreatePage()->number, 3);  // numbers are not reused
}

// Auto-end table. Each row: rate index, refresh, end values, constant V and I, samples fed,
// expected end message (empty: still running).
struct AutoEndRow {
  const char* name;
  double endH, endV, endI;
  double v, i;
  int checks;  // refresh ticks, each after 1000 samples at 1000 SPS-equivalent
  const char* message;
  int endedAtCheck;  // 1-based, 0 = never
};

TEST(Recorder, AutoEndRules) {
  const AutoEndRow rows[] = {
      {"no rule", 100, 0.5, 0.0, 5, 1, 80, "", 0},
      {"low voltage ends at the 62nd check", 100, 4.0, 0.0, 3.9, 1, 80, "电压低于4.000V", 62},
      {"low current ends at the 62nd check", 100, 0.5, 0.2, 5, -0.1, 80, "电流低于0.200A", 62},
      {"end current 0.001 disables the rule", 100, 0.5, 0.001, 5, 0.0, 80, "", 0},
      {"end time", 0.001, 0.5, 0.0, 5, 1, 80, "已到设置的终止时间", 1},
  };
  for (const AutoEndRow& row : rows) {
    SCOPED_TRACE(row.name);
    Rig r;
    r.rec.Panel().absoluteCurrent = false;
    r.rec.Panel().endTimeHours = row.endH;
    r.rec.Panel().endVoltage = row.endV;
    r.rec.Panel().endCurrent = row.endI;
    Start(r, 0);
    r.live.Set(row.v, row.i);
    int endedAt = 0;
    for (int c = 1; c <= row.checks && !endedAt; ++c) {
      // 1000 points before the first check; then one point per check (1 SPS, 1 s refresh).
      const int feed = c == 1 ? 1000 : 1;
      for (int k = 0; k < feed; ++k) r.rec.Tick();
      r.rec.OnRefreshTimer();
      if (r.rec.State() == RecorderState::Idle) endedAt = c;
    }
    EXPECT_EQ(endedAt, row.endedAtCheck);
    if (*row.message) {
      ASSERT_FALSE(r.view.messages.empty());
      EXPECT_EQ(r.view.messages.back().first, row.message);
      EXPECT_EQ(r.view.messages.back().second, kAutoEndCaption);
    } else {
      EXPECT_TRUE(r.view.messages.empty());
    }
  }
}

TEST(Recorder, NoAutoEndBeforeThousandPoints) {
  Rig r;
  r.rec.Panel().endTimeHours = 0.0001;
  r.rec.Panel().endVoltage = 9;
  Start(r, 0);
  r.live.Set(1, 1);
  for (int k = 0; k < 999; ++k) {
    r.rec.Tick();
    r.rec.OnRefreshTimer();
  }
  EXPECT_EQ(r.rec.State(), RecorderState::Running);
  r.rec.Tick();
  r.rec.OnRefreshTimer();
  EXPECT_EQ(r.rec.State(), RecorderState::Idle);
}

TEST(Recorder, LifecyclePort) {
  Rig r;
  Start(r, 1);
  RecorderPort& port = r.rec;
  port.SetState(RecorderState::Paused);  // communication lost
  port.StopTiming();
  EXPECT_FALSE(r.sampling.running);
  EXPECT_FALSE(r.timers.IsRunning(kRefreshTimerId));
  port.SetState(RecorderState::Running);  // identification finished
  port.RestartTiming(1);
  EXPECT_TRUE(r.sampling.running);
  EXPECT_EQ(r.sampling.period, 100);
  EXPECT_TRUE(r.timers.IsRunning(kRefreshTimerId));
  port.StopRecording();
  EXPECT_EQ(port.State(), RecorderState::Idle);
}

TEST(Recorder, ThirdCurve) {
  Rig r;
  r.rec.Panel().thirdOn = true;
  r.rec.Panel().thirdKind = ThirdCurve::Energy;
  Start(r, 0);
  CurvePage& p = *r.rec.RecordingPage();
  EXPECT_TRUE(p.visible[std::size_t(Series::Energy)]);
  EXPECT_FALSE(p.visible[std::size_t(Series::Power)]);
  EXPECT_EQ(p.leftAxisTitle, "伏特(V)/(Wh)");
  r.rec.Panel().thirdOn = false;
  r.rec.UpdateThirdCurve();
  EXPECT_FALSE(p.visible[std::size_t(Series::Energy)]);
  EXPECT_EQ(p.leftAxisTitle, "伏特(Volt)");
  r.rec.EndRecording();
  // At 1000 SPS the third curve is switched off at start.
  Rig f;
  f.rec.Panel().thirdOn = true;
  Start(f, 4);
  EXPECT_FALSE(f.rec.Panel().thirdOn);
}

TEST(ControlPanel, RateChecks) {
  PanelSettings p;
  p.rateIndex = 4;
  p.endTimeHours = 2;
  auto m = CheckRunPause(p);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, "1000SPS采样请把最大记录时间设置低于1小时");
  EXPECT_EQ(FormatEndValue(EndField::Time, p.endTimeHours), "1.00");
  EXPECT_FALSE(CheckRunPause(p));
  p.rateIndex = 3;
  p.endTimeHours = 11;
  EXPECT_EQ(*CheckRunPause(p), "100SPS采样请把最大记录时间设置低于10小时");
  EXPECT_EQ(p.endTimeHours, 10);
  p.rateIndex = 2;
  p.endTimeHours = 20;
  EXPECT_FALSE(CheckRunPause(p));  // 50 SPS not checked at run
  RateChange rc = OnRateChanged(p);
  EXPECT_EQ(*rc.message, "50/100SPS采样请把最大记录时间设置低于10小时");
  EXPECT_EQ(p.endTimeHours, 10);
  EXPECT_EQ(p.rateIndex, 2);
  EXPECT_FALSE(rc.writeRate);
  p.rateIndex = 4;
  p.thirdOn = p.highRefresh = true;
  rc = OnRateChanged(p);
  EXPECT_EQ(*rc.message, "1000SPS采样请把最大记录时间设置低于1小时");
  EXPECT_FALSE(p.thirdOn);
  EXPECT_FALSE(p.highRefresh);
  EXPECT_FALSE(rc.thirdAndHighRefreshEnabled);
  rc = OnRateChanged(p);
  EXPECT_TRUE(rc.writeRate);
  EXPECT_FALSE(OnThirdCurveChecked(p, true));
}

TEST(ControlPanel, EndEdits) {
  PanelSettings p;
  EndEdit e = OnEndEdit(EndField::Time, "12.5h", p);
  EXPECT_TRUE(e.accepted);
  EXPECT_EQ(p.endTimeHours, 12.5);
  EXPECT_EQ(e.shown, "12.50");
  EXPECT_EQ(e.configValue, 12500);
  e = OnEndEdit(EndField::Time, "300", p);
  EXPECT_FALSE(e.accepted);
  EXPECT_EQ(e.warning, "自动结束时间输入格式错误。请重新输入。\n应小于200.0");
  EXPECT_EQ(p.endTimeHours, 12.5);
  e = OnEndEdit(EndField::Voltage, "", p);
  EXPECT_EQ(e.warning, "自动结束电压输入格式错误。请重新输入。\n应大于0.50");
  e = OnEndEdit(EndField::Current, "0", p);
  EXPECT_TRUE(e.accepted);
  EXPECT_EQ(e.shown, "0.000");
  LoadEndValues(1000, 100, 100, p);
  EXPECT_EQ(p.endTimeHours, 1);
  EXPECT_EQ(p.endVoltage, 0.1);
  LoadEndValues(50, 30000, 3000, p);
  EXPECT_EQ(p.endTimeHours, 1);
  EXPECT_EQ(p.endVoltage, 1);
  EXPECT_EQ(p.endCurrent, 0.1);
}

// A steady reading is drawn inside the plot, never on its frame, while recording and after
// Stop; with "absolute value" on, the current axis does not reach below zero's margin.
TEST(Axes, SteadyValuesStayOffTheFrame) {
  struct Case {
    double volts, amps;
    bool absolute;
  };
  for (const Case& c : {Case{5, 1, true}, Case{5, 1, false}, Case{6, 0, true}, Case{12, 3, true}, Case{20, 5, false},
                        Case{0.5, 0.25, true}}) {
    SCOPED_TRACE(::testing::Message() << c.volts << " V " << c.amps << " A abs " << c.absolute);
    ChartAxes a = InitialAxes(DisplayMode::Static, 0);
    RangeInputs in;
    in.voltage = {c.volts, c.volts, false};
    in.current = {c.amps, c.amps, false};
    in.absoluteCurrent = c.absolute;
    in.lastTime = 1.0 / 86400;
    RerangeAxes(DisplayMode::Static, 0, in, a);
    for (int step = 0; step < 2; ++step) {
      EXPECT_LT(a.voltage.min, c.volts);
      EXPECT_GT(a.voltage.max, c.volts);
      EXPECT_LT(a.current.min, c.amps);
      EXPECT_GT(a.current.max, c.amps);
      if (c.absolute) {
        EXPECT_GE(a.current.min, kAbsoluteCurrentAxisFloor);
      }
      // Later hand-overs of the same values leave the axes alone.
      EXPECT_FALSE(RerangeAxes(DisplayMode::Static, 0, in, a));
      FinalAxes(DisplayMode::Static, a, c.absolute);
    }
  }
}

TEST(Axes, RangingRules) {
  EXPECT_EQ(DynamicWindowDays(0), double(float(1.0f / 24.0f) / 50.0f));
  ChartAxes a = InitialAxes(DisplayMode::Static, 0);
  RangeInputs in;
  in.voltage = {4.5, 7.34, false};
  in.current = {-0.35, 1.26, false};
  in.lastTime = 0.5 / 1440 / 0.99;  // not yet beyond the axis
  EXPECT_TRUE(RerangeAxes(DisplayMode::Static, 0, in, a));
  EXPECT_DOUBLE_EQ(a.voltage.max, 7.8);
  EXPECT_DOUBLE_EQ(a.current.min, -0.5);
  EXPECT_DOUBLE_EQ(a.current.max, 1.4);
  EXPECT_DOUBLE_EQ(a.time.max, 1.0 / 1440);
  in.lastTime = 1.0 / 1440 * 1.01;
  RerangeAxes(DisplayMode::Static, 0, in, a);
  EXPECT_DOUBLE_EQ(a.time.max, 1.2 * in.lastTime);
  in.lastTime = a.time.max * 2;  // jumped beyond 1/0.98 of the axis: unchanged
  const double before = a.time.max;
  RerangeAxes(DisplayMode::Static, 0, in, a);
  EXPECT_EQ(a.time.max, before);
  FinalAxes(DisplayMode::Static, a);
  EXPECT_DOUBLE_EQ(a.voltage.max, 8);
  EXPECT_DOUBLE_EQ(a.current.min, -1);
  EXPECT_DOUBLE_EQ(a.current.max, 2);
  ChartAxes d = InitialAxes(DisplayMode::Dynamic, 3);
  EXPECT_TRUE(d.voltage.automatic);
  in.lastTime = 10.0 / 86400;
  RerangeAxes(DisplayMode::Dynamic, 3, in, d);
  EXPECT_DOUBLE_EQ(d.time.max, in.lastTime);
  EXPECT_DOUBLE_EQ(d.time.min, in.lastTime - DynamicWindowDays(3));
}

}  // namespace
}  // namespace voltarc

namespace voltarc {
namespace {

// A meter that stops answering: a held value is recorded for at most two intervals (and at
// least 250 ms); after that time runs on without points, the skipped samples are counted
// and logged, and the next reply lands at its true time.
TEST(Recorder, HeldValueIsRecordedOnlyWhileFresh) {
  struct Case {
    int rate;
    int heldTicks;  // ticks after the reply that still record it
  };
  const Case cases[] = {{0, 2}, {1, 3}, {2, 13}, {3, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    test::Rig r;
    r.live.answersEveryTick = false;
    r.rec.Panel().rateIndex = c.rate;
    r.rec.RunPause();
    r.live.Set(5, 1);
    const int silent = 40;
    for (int k = 0; k <= silent; ++k) r.rec.Tick();  // the reply's own tick, then silence
    r.live.Set(6, 1);
    r.rec.Tick();
    r.rec.HandOver();
    const SeriesStore& st = *r.rec.RecordingPage()->store;
    const std::size_t recorded = std::size_t(1 + c.heldTicks + 1);
    ASSERT_EQ(st.Count(), recorded);
    EXPECT_EQ(r.rec.SkippedSamples(), std::uint64_t(silent - c.heldTicks));
    const double interval = kSampleRates[std::size_t(c.rate)].intervalS;
    EXPECT_NEAR(st.TimeAt(recorded - 1) * 86400, (silent + 1) * interval, 1e-9);
    EXPECT_DOUBLE_EQ(st.ValueAt(Series::Voltage, recorded - 1), 6.0);
    ASSERT_FALSE(r.log.lines.empty());
    EXPECT_NE(r.log.lines.back().find("samples skipped"), std::string::npos) << r.log.lines.back();
  }
}

}  // namespace
}  // namespace voltarc
