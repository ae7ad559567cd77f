#include "core/record/recorder.h"
#include "core/link/reply.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace voltarc {

// ---------------------------------------------------------------- CurvePageBook

CurvePageBook::CurvePageBook(Text graphTitle) : graphTitle_(std::move(graphTitle)) {
  auto p0 = std::make_unique<CurvePage>();
  p0->number = 0;
  p0->title = graphTitle_;
  pages_.emplace(0, std::move(p0));
}

CurvePage* CurvePageBook::CreatePage() {
  if (pageIndex_ >= kMaxPages) return nullptr;
  ++pageIndex_;
  auto p = std::make_unique<CurvePage>();
  p->number = pageIndex_;
  p->title = Text::Verbatim("%1 %2").Arg(graphTitle_).Arg(pageIndex_);
  p->store = std::make_shared<SeriesStore>();
  CurvePage* raw = p.get();
  pages_.emplace(pageIndex_, std::move(p));
  return raw;
}

CurvePage* CurvePageBook::Find(int number) {
  auto it = pages_.find(number);
  return it == pages_.end() ? nullptr : it->second.get();
}

CurvePage* CurvePageBook::Newest() { return pages_.rbegin()->second.get(); }

bool CurvePageBook::CanClose(int number, RecorderState state) const {
  if (number < 1 || !pages_.count(number)) return false;
  if (number == pageIndex_ && state != RecorderState::Idle) return false;
  return true;
}

bool CurvePageBook::Close(int number, RecorderState state) {
  if (!CanClose(number, state)) return false;
  pages_.erase(number);
  return true;
}

std::vector<int> CurvePageBook::Numbers() const {
  std::vector<int> out;
  for (const auto& [n, p] : pages_) out.push_back(n);
  return out;
}

// ---------------------------------------------------------------- Recorder

Recorder::Recorder(Deps deps) : d_(deps) {}

Recorder::~Recorder() {
  d_.sampling.Stop();
  // Closing during a recording: the points exist only in the journal now.
  if (journalRunning_) journal_->End(false);
}

int StaleLimitTicks(int tickMs) {
  const int ticks250 = (kStaleValueMinMs + tickMs - 1) / tickMs;
  return std::max(2, ticks250);
}

void Recorder::LogSkipped() {
  const std::uint64_t now = SkippedSamples();
  if (now == skippedLogged_) return;
  const Text text = Text(kMsgSkippedFormat)
                       .Arg(static_cast<unsigned long long>(now - skippedLogged_))
                       .Arg(static_cast<unsigned long long>(now));
  skippedLogged_ = now;
  Log(text);
}

void Recorder::CheckJournal() {
  if (!journal_) return;
  if (auto e = journal_->TakeError()) Log(Text(kMsgJournalFailed).Arg(e->Message()));
}

void Recorder::Log(const Text& text) { LogMessage(d_.log, d_.clock, text); }

RecordingTotals Recorder::Totals() const {
  return {capacity_.load(std::memory_order_relaxed), energy_.load(std::memory_order_relaxed)};
}

void Recorder::StartSampling() {
  droppedTicksSeen_ = d_.sampling.SkippedDeadlines();
  d_.sampling.Start(kSampleRates[std::size_t(rateIndex_)].tickMs);
}

void Recorder::StopSampling() { d_.sampling.Stop(); }

void Recorder::RunPause() {
  switch (State()) {
    case RecorderState::Running:
      // Stop the sampling first, so no tick sees Paused and advances the time base:
      // resuming then continues exactly after the last sample.
      StopSampling();
      state_.store(RecorderState::Paused, std::memory_order_release);
      d_.view.ShowRecorderState(RecorderState::Paused);
      d_.poll.SetPollPeriod(kRecordingPollMs);
      d_.timers.Stop(kRefreshTimerId);
      return;
    case RecorderState::Paused:
      fastTicks_ = fastBlocks_;  // a pause is no lag of the blocks
      state_.store(RecorderState::Running, std::memory_order_release);
      d_.view.ShowRecorderState(RecorderState::Running);
      d_.timers.Start(kRefreshTimerId, RefreshPeriodMs(panel_.highRefresh));
      d_.poll.SetPollPeriod(kRecordingPollMs);
      StartSampling();
      d_.requester.WriteRateIndex(rateIndex_);
      return;
    case RecorderState::Idle:
      break;
  }
  CurvePage* page = d_.pages.CreatePage();
  if (!page) {
    d_.view.ShowMessage(kPageLimitMessage, {});
    return;
  }
  page_ = page;
  pageNumber_ = page->number;
  d_.view.PageCreated(*page_);
  UpdateThirdCurve();

  // Everything the sampling side owns is reset here, before its thread starts.
  state_.store(RecorderState::Running, std::memory_order_release);
  d_.view.ShowRecorderState(RecorderState::Running);
  rateIndex_ = ValidRateIndex(panel_.rateIndex) ? panel_.rateIndex : 0;
  absoluteCurrent_.store(panel_.absoluteCurrent, std::memory_order_relaxed);
  if (rateIndex_ == kFastRateIndex && panel_.thirdOn) {
    panel_.thirdOn = false;
    d_.view.PanelChanged(panel_);
    UpdateThirdCurve();
  }
  endTime_ = panel_.endTimeHours;
  endVoltage_ = panel_.endVoltage;
  endCurrent_ = panel_.endCurrent;
  firstSample_ = false;
  timeBase_ = 0;
  startSteady_.store(std::numeric_limits<double>::infinity(), std::memory_order_release);
  lastLiveSerial_ = 0;
  staleTicks_ = 0;
  skipped_.store(0, std::memory_order_relaxed);
  skippedLogged_ = 0;
  lastFastSerial_ = d_.live.Snapshot().fastBlockSerial;  // only blocks arriving from now on
  fastTicks_ = fastBlocks_ = 0;
  lost_.store(0, std::memory_order_relaxed);
  ResetTotals(totals_);
  capacity_.store(0, std::memory_order_relaxed);
  energy_.store(0, std::memory_order_relaxed);
  {
    std::lock_guard lk(pendingMutex_);
    pending_.clear();
  }
  page_->offline = false;
  page_->axes = InitialAxes(panel_.displayMode, rateIndex_);
  d_.view.AxesChanged(*page_);
  Text journalFailure;
  if (journal_) {
    const Status<FileError> begun = journal_->Begin(rateIndex_);
    journalRunning_ = begun.ok();
    if (!begun) journalFailure = Text(kMsgJournalFailed).Arg(begun.error().Message());
  }

  d_.poll.SetPollPeriod(kRecordingPollMs);
  // The refresh timer starts with the recording (the tick cannot start a UI timer); hand-overs
  // before the first sample find nothing.
  d_.timers.Start(kRefreshTimerId, RefreshPeriodMs(panel_.highRefresh));
  StartSampling();
  d_.requester.WriteRateIndex(rateIndex_);

  d_.view.SetRecordingActive(true);
  d_.view.EnableMaintenanceButtons(false);
  d_.log.Clear();
  Log(VOLTARC_TEXT("Recording", "创建新的曲线"));
  if (!journalFailure.empty()) Log(journalFailure);
}

CurvePage* Recorder::RevalidatePage() {
  // Page numbers are never given out twice, so a closed page is never found again.
  if (page_ && d_.pages.Find(pageNumber_) != page_) page_ = nullptr;
  return page_;
}

void Recorder::EndRecording() {
  RevalidatePage();
  Log(VOLTARC_TEXT("Recording", "结束曲线绘制"));
  StopSampling();
  d_.timers.Stop(kRefreshTimerId);
  // At 1000 SPS the blocks requested before the end belong to the recording too.
  if (State() == RecorderState::Running && rateIndex_ == kFastRateIndex && firstSample_) CollectRequestedBlocks();
  // Deviation from the Windows original (which dropped them): the samples still pending are
  // handed over, so no appended sample is lost (invariant 3).
  const bool wasRecording = State() != RecorderState::Idle;
  if (wasRecording && page_) {
    TakePending();
    std::size_t n = 0;
    for (const auto& chunk : taken_) {
      const std::size_t first = page_->store->Count();
      (void)page_->store->Append(chunk.data(), chunk.size());  // a page outlasts the longest recording
      handedOver_ += chunk.size();
      n += chunk.size();
      d_.view.PointsAppended(*page_, first, chunk.size());
    }
    taken_.clear();
    // The strip and the axes show the whole recording, last samples included.
    if (n > 0) RefreshAfterHandOver();
  }
  if (wasRecording && page_) {
    page_->lostSamples = SamplesLost();
    if (page_->lostSamples > 0)
      Log(Text(VOLTARC_TEXT("Recording", "丢失%1个数据")).Arg(static_cast<unsigned long long>(page_->lostSamples)));  // the time axis skips them
  }
  LogSkipped();
  if (journalRunning_) {
    journalRunning_ = false;
    CheckJournal();
    journal_->End(page_ != nullptr);
  }
  state_.store(RecorderState::Idle, std::memory_order_release);
  d_.view.ShowRecorderState(RecorderState::Idle);
  d_.view.SetRecordingActive(false);
  d_.view.EnableMaintenanceButtons(true);
  if (page_) {
    FinalAxes(panel_.displayMode, page_->axes, AbsoluteCurrent());
    d_.view.AxesChanged(*page_);
  }
}

void Recorder::CollectRequestedBlocks() {
  const SampleRate& sr = kSampleRates[std::size_t(kFastRateIndex)];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitForBlocksMs);
  for (;;) {
    d_.live.TakeFastBlocks(blocks_);
    std::erase_if(blocks_, [&](const FastBlock& b) { return b.serial <= lastFastSerial_; });
    AppendFastBlocks(sr);
    if (fastBlocks_ >= fastTicks_) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !d_.live.WaitForFastBlock(lastFastSerial_, int(left.count()))) break;
  }
  // Requested and never answered: lost from the end of the recording.
  const std::uint64_t missing = fastTicks_ - fastBlocks_;
  fastBlocks_ = fastTicks_;
  lost_.fetch_add(missing * kFastSamplesUsed, std::memory_order_acq_rel);
}

void Recorder::SetHighRefresh(bool on) {
  panel_.highRefresh = on;
  if (State() == RecorderState::Running)
    d_.timers.Start(kRefreshTimerId, ToggledRefreshPeriodMs(on));
}

void Recorder::SetAbsoluteCurrent(bool on) {
  panel_.absoluteCurrent = on;
  absoluteCurrent_.store(on, std::memory_order_relaxed);
}

void Recorder::SetEndValues(double hours, double volts, double amps) {
  panel_.endTimeHours = endTime_ = hours;
  panel_.endVoltage = endVoltage_ = volts;
  panel_.endCurrent = endCurrent_ = amps;
}

void Recorder::UpdateThirdCurve() {
  RevalidatePage();
  CurvePage* page = d_.pages.Newest();
  if (!page || !page->store) return;
  for (int s = 2; s < kSeriesCount; ++s) page->visible[std::size_t(s)] = false;
  if (!panel_.thirdOn) {
    page->leftAxisTitle = VOLTARC_TEXT("Recording", "伏特(Volt)");
    d_.view.SeriesChanged(*page);
    return;
  }
  static constexpr TextSource kNames[] = {
      VOLTARC_TEXT("Recording", "功率(Power)"), VOLTARC_TEXT("Recording", "容量(Capacity)"),
      VOLTARC_TEXT("Recording", "能量(Energy)"), VOLTARC_TEXT("Recording", "温度(Temperature)")};
  static constexpr TextSource kTitles[] = {
      VOLTARC_TEXT("Recording", "伏特(V)/(10W)"), VOLTARC_TEXT("Recording", "伏特(V)/(Ah)"),
      VOLTARC_TEXT("Recording", "伏特(V)/(Wh)"), VOLTARC_TEXT("Recording", "伏特(V)/(10℃)")};
  const int k = std::clamp(static_cast<int>(panel_.thirdKind), 0, 3);
  page->visible[std::size_t(2 + k)] = true;
  page->names[std::size_t(2 + k)] = kNames[k];
  page->leftAxisTitle = kTitles[k];
  d_.view.SeriesChanged(*page);
}

void Recorder::OnRefreshTimer() {
  HandOver();
  CheckAutoEnd();
}

void Recorder::TakePending() {
  taken_.clear();
  std::lock_guard lk(pendingMutex_);
  pending_.swap(taken_);
}

std::size_t Recorder::HandOver() {
  if (State() != RecorderState::Running || !page_) return 0;
  TakePending();
  std::size_t n = 0;
  const std::size_t first = page_->store->Count();
  for (const auto& chunk : taken_) {
    (void)page_->store->Append(chunk.data(), chunk.size());  // a page outlasts the longest recording
    n += chunk.size();
  }
  taken_.clear();
  CheckJournal();
  LogSkipped();
  if (n == 0) return 0;
  handedOver_ += n;
  d_.view.PointsAppended(*page_, first, n);
  RefreshAfterHandOver();
  return n;
}

void Recorder::RefreshAfterHandOver() {
  SeriesStore& st = *page_->store;
  const DisplayMode mode = panel_.displayMode;
  RangeInputs ri;
  ri.voltageVisible = page_->visible[0];
  ri.currentVisible = page_->visible[1];
  ri.voltage = st.AllMinMax(Series::Voltage);
  ri.current = st.AllMinMax(Series::Current);
  ri.thirdOn = panel_.thirdOn;
  for (int s = 2; s < kSeriesCount; ++s)
    if (page_->visible[std::size_t(s)]) {
      ri.thirdMax = st.AllMinMax(static_cast<Series>(s)).max;
      break;
    }
  ri.lastTime = st.LastTime();
  ri.absoluteCurrent = AbsoluteCurrent();
  if (RerangeAxes(mode, rateIndex_, ri, page_->axes)) d_.view.AxesChanged(*page_);

  RecordingReadoutInputs in;
  in.mode = mode;
  in.voltageVisible = ri.voltageVisible;
  in.currentVisible = ri.currentVisible;
  in.voltageMax = ri.voltage.max;
  in.voltageMin = ri.voltage.min;
  in.currentMax = ri.current.max;
  in.currentMin = ri.current.min;
  if (mode == DisplayMode::Dynamic) {
    const std::size_t a = st.LowerBoundTime(page_->axes.time.min);
    const std::size_t b = st.UpperBoundTime(page_->axes.time.max);
    const MinMax v = st.RangeMinMax(Series::Voltage, a, b);
    const MinMax c = st.RangeMinMax(Series::Current, a, b);
    if (!v.empty) in.visibleVoltageMax = v.max, in.visibleVoltageMin = v.min;
    if (!c.empty) in.visibleCurrentMax = c.max, in.visibleCurrentMin = c.min;
  }
  in.lastTimeDays = ri.lastTime;
  in.pointCount = st.Count();
  in.totals = Totals();
  UpdateRecordingReadouts(page_->readouts, in);
  d_.view.ReadoutsChanged(*page_);
}

void Recorder::CheckAutoEnd() {
  if (!page_ || State() != RecorderState::Running) return;
  const SeriesStore& st = *page_->store;
  const std::size_t n = st.Count();
  if (n < 1000) return;
  if (st.LastTime() * 24 > endTime_) {
    EndRecording();
    d_.view.ShowMessage(VOLTARC_TEXT("Recording", "已到设置的终止时间"), kAutoEndCaption);
    return;
  }
  double v[200], c[200];
  st.ReadSeries(Series::Voltage, n - 209, 200, v);
  st.ReadSeries(Series::Current, n - 209, 200, c);
  double sv = 0, sc = 0;
  for (int k = 0; k < 200; ++k) sv += v[k], sc += c[k];
  const double avgV = sv / 200, avgI = sc / 200;
  const int m = panel_.highRefresh ? 600 : 60;
  if (endVoltage_ > avgV) {
    const int old = lowVoltageCount_++;
    if (old > m) {
      EndRecording();
      d_.view.ShowMessage(Text(VOLTARC_TEXT("Recording", "电压低于%1V")).Arg(FormatFixed(endVoltage_, 3)), kAutoEndCaption);
      return;
    }
  } else {
    lowVoltageCount_ = 0;
  }
  if (endCurrent_ > std::fabs(avgI)) {
    if (endCurrent_ > 0.001) {
      const int old = lowCurrentCount_++;
      if (old > m) {
        EndRecording();
        d_.view.ShowMessage(Text(VOLTARC_TEXT("Recording", "电流低于%1A")).Arg(FormatFixed(endCurrent_, 3)), kAutoEndCaption);
      }
    }
  } else {
    lowCurrentCount_ = 0;
  }
}

void Recorder::SetState(RecorderState state) {
  state_.store(state, std::memory_order_release);
}

void Recorder::RestartTiming(int rateIndex) {
  d_.poll.SetPollPeriod(kRecordingPollMs);
  if (State() != RecorderState::Running) return;
  StopSampling();
  if (ValidRateIndex(rateIndex)) rateIndex_ = rateIndex;
  fastTicks_ = fastBlocks_;
  d_.timers.Start(kRefreshTimerId, RefreshPeriodMs(panel_.highRefresh));
  StartSampling();
  d_.requester.WriteRateIndex(rateIndex_);
}

void Recorder::StopTiming() {
  StopSampling();
  d_.timers.Stop(kRefreshTimerId);
}

// ---------------------------------------------------------------- sampling thread

RecordingPoint Recorder::MakeSample(double v, double i, double interval,
                                    const LiveMeasurement& m) {
  if (absoluteCurrent_.load(std::memory_order_relaxed) && i < 0) i = -i;
  AccumulateSample(totals_, v, i, interval);
  RecordingPoint p;
  p.time = timeBase_;
  p.voltage = v;
  p.current = i;
  p.power = v * i / 10;
  p.capacity = totals_.capacity / 1000;
  p.energy = totals_.energy / 1000;
  p.temperature = m.rawTemperature / 100.0;
  timeBase_ += interval / 86400;
  return p;
}

void Recorder::Tick() {
  const RecorderState state = State();
  const int rate = rateIndex_;
  bool requested = false;
  {
    // The export worker holds this lock for a whole export: skip the request, never wait.
    std::unique_lock lk(recorderLock_, std::try_to_lock);
    if (lk.owns_lock() && state == RecorderState::Running)
      requested = d_.requester.RequestLive(rate > 3 ? int(proto::LiveIndex::FastBlock)
                                                    : int(proto::LiveIndex::Live));
  }
  if (!ValidRateIndex(rate)) return;  // "错误1": cannot happen, the index is checked at start
  const SampleRate& sr = kSampleRates[std::size_t(rate)];
  if (state != RecorderState::Running) {
    timeBase_ += sr.tickMs / 1000.0 / 86400;
    return;
  }
  SkipMissedTicks(sr);
  if (rate == kFastRateIndex) {
    TickFast(sr, requested);
    return;
  }
  const LiveMeasurement m = d_.live.Snapshot();
  if (!firstSample_) {
    // The recording's time starts with its first real sample: before the meter has sent a
    // reading there is nothing to record, not a zero sample.
    if (m.liveSerial == 0) return;
    firstSample_ = true;
    timeBase_ = 0;
  }
  if (m.liveSerial != lastLiveSerial_) {
    lastLiveSerial_ = m.liveSerial;
    staleTicks_ = 0;
  } else if (++staleTicks_ > StaleLimitTicks(sr.tickMs)) {
    // The meter has said nothing new for too long: the held value is no measurement.
    timeBase_ += sr.intervalS / 86400;
    skipped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  RecordingPoint p = MakeSample(m.values.voltage, m.values.current, sr.intervalS, m);
  Publish(&p, 1);
}

// A starved sampling clock drops the ticks it is too late for: their samples were never
// asked for. Once the recording has begun they are lost, and time jumps over them.
void Recorder::SkipMissedTicks(const SampleRate& sr) {
  const std::uint64_t dropped = d_.sampling.SkippedDeadlines();
  const std::uint64_t missed = dropped - droppedTicksSeen_;
  droppedTicksSeen_ = dropped;
  if (missed == 0 || !firstSample_) return;
  const std::uint64_t samples = missed * std::uint64_t(sr.samplesPerTick);
  timeBase_ += double(samples) * sr.intervalS / 86400;
  lost_.fetch_add(samples, std::memory_order_acq_rel);
}

// 1000 SPS: the blocks drive the time axis. Every block that arrived is recorded exactly
// once, in arrival order, ten samples of 1 ms each; the tick only waits for none. A block
// whose request was never sent is lost at once; one whose reply is later than
// kFastBlocksInFlight blocks counts lost then. Either way the time axis jumps over it, so
// time stays true.
void Recorder::TickFast(const SampleRate& sr, bool requested) {
  // Requests before the first block count too: their replies are on their way when it
  // comes, and the end of the recording waits for the last of them.
  if (requested) ++fastTicks_;
  d_.live.TakeFastBlocks(blocks_);
  // Blocks from before the start belong to no recording.
  std::erase_if(blocks_, [&](const FastBlock& b) { return b.serial <= lastFastSerial_; });
  if (!firstSample_) {
    if (blocks_.empty()) return;
    firstSample_ = true;
    timeBase_ = 0;
    fastBlocks_ = 0;
    // Requests older than the allowance went unanswered before the recording began.
    fastTicks_ = std::min<std::uint64_t>(fastTicks_, kFastBlocksInFlight);
  }
  if (!requested) {
    timeBase_ += kFastSamplesUsed * sr.intervalS / 86400;
    lost_.fetch_add(kFastSamplesUsed, std::memory_order_acq_rel);
  }
  AppendFastBlocks(sr);
  if (fastTicks_ > fastBlocks_ + kFastBlocksInFlight) {
    const std::uint64_t missing = fastTicks_ - fastBlocks_ - kFastBlocksInFlight;
    timeBase_ += double(missing) * kFastSamplesUsed * sr.intervalS / 86400;
    fastBlocks_ += missing;
    lost_.fetch_add(missing * kFastSamplesUsed, std::memory_order_acq_rel);
  }
}

void Recorder::AppendFastBlocks(const SampleRate& sr) {
  const LiveMeasurement m = d_.live.Snapshot();  // temperature of the samples
  RecordingPoint batch[kFastSamplesUsed];
  for (const FastBlock& b : blocks_) {
    for (int i = 0; i < kFastSamplesUsed; ++i) {
      const FastSample f = ConvertFastSample(b, i);
      batch[i] = MakeSample(f.voltage, f.current, sr.intervalS, m);
    }
    Publish(batch, kFastSamplesUsed);
    lastFastSerial_ = b.serial;
    ++fastBlocks_;
  }
  blocks_.clear();
}

void Recorder::Publish(const RecordingPoint* points, int n) {
  if (n > 0) {
    const double bound = double(SteadyMicrosNow()) / 1e6 - points[n - 1].time * 86400;
    if (bound < startSteady_.load(std::memory_order_relaxed)) startSteady_.store(bound, std::memory_order_release);
  }
  capacity_.store(totals_.capacity, std::memory_order_relaxed);
  energy_.store(totals_.energy, std::memory_order_relaxed);
  if (journal_) journal_->Append(points, std::size_t(n));
  {
    std::lock_guard lk(pendingMutex_);
    for (int i = 0; i < n; ++i) {
      if (pending_.empty() || pending_.back().size() == kPendingChunk) {
        pending_.emplace_back();
        pending_.back().reserve(kPendingChunk);
      }
      pending_.back().push_back(points[i]);
    }
  }
  appended_.fetch_add(std::uint64_t(n), std::memory_order_release);
}

}  // namespace voltarc
