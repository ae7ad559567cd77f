/*
 * Reads one offline group into a new page. Start makes the page, suspends polling and sends the
 * first packet request. OnReply takes the reply to the current request, queues its records in
 * pending_, and either asks for the next packet or finishes on the last one. The pacing timer
 * re-sends the current request every kOfflinePacingMs and calls Stall once kOfflineSilenceMs pass
 * without a reply. FlushRecords turns the pending records into points on the page and refreshes
 * its readouts and axes.
 */
#include "core/record/offline_readout.h"

#include <algorithm>

#include "core/link/routes.h"
#include "core/record/record_text_format.h"
#include "core/record/recording_file.h"

namespace voltarc {

namespace m = voltarc::maint;

std::string OfflineTitle(int group) { return "Off-line Data: Group " + std::to_string(group + 1); }

std::string OfflineChartTitle(const std::string& chartTitle, int group) {
  // An empty title is returned as is.
  if (chartTitle.empty()) return chartTitle;
  const auto nl = chartTitle.find('\n');
  // Everything from the first newline on is kept; "A\nB" for group 0 gives "Off-line Data: Group
  // 1\nB".
  return OfflineTitle(group) + (nl == std::string::npos ? std::string() : chartTitle.substr(nl));
}

OfflineReadout::OfflineReadout(Deps deps) : d_(deps) {}

// The page is looked up by number on each call rather than held by pointer.
CurvePage* OfflineReadout::page() { return pageNumber_ < 0 ? nullptr : d_.pages.Find(pageNumber_); }

bool OfflineReadout::Start(const m::ReadoutRequest& request) {
  if (active_ || d_.host.RecorderStateNow() != RecorderState::Idle) return false;
  header_ = request;
  counter_ = 0;
  sendsOfPacket_ = 0;
  received_ = 0;
  silentMs_ = 0;
  // staleReplies_ is left alone: replies still owed from the previous readout must be passed over
  // here too.
  pending_.clear();
  CurvePage* p = d_.pages.CreatePage();
  if (!p) {
    d_.view.ShowMessage(kMsgNoPageLeft, kOfflineNoticeCaption);
    return false;
  }
  pageNumber_ = p->number;
  // Polling is suspended only once a page exists, so a refused start leaves polling running.
  d_.host.SuspendPolling();
  p->axes.time = {0, 0, true};
  p->axes.voltage = {0, kOfflineVoltageAxisMax, false};
  p->axes.current = {0, kOfflineCurrentAxisMax, false};
  p->offline = true;
  d_.view.PageCreated(*p);
  d_.view.SetChartTitle(*p, request.group);
  active_ = true;
  NextPacket();
  return true;
}

void OfflineReadout::NextPacket() {
  FlushRecords();
  if (!active_) return;
  const auto req = m::RecordPacketRequest(header_.group, counter_);
  // Only sends reported ok are counted, since each copy that went out draws its own reply; the
  // timer is started either way, so a failed send is retried on the next tick.
  if (d_.sender.SendCommand(std::uint8_t(proto::Cmd::BlockRead), proto::kAddrLive, req).ok()) ++sendsOfPacket_;
  d_.timers.Start(kOfflineTimerPacing, kOfflinePacingMs);
}

void OfflineReadout::OnRecordPacket(const proto::InReport& report) {
  if (auto r = ReplyView::Parse(report)) OnReply(*r);
}

void OfflineReadout::OnReply(const ReplyView& r) {
  if (!r.Is(proto::Cmd::BlockRead) || r.address() != proto::kAddrLive ||
      r.index() != std::uint8_t(proto::LiveIndex::RecordPacket))
    return;
  // This check comes before the active_ check, so owed replies are used up even after the readout
  // has ended.
  if (staleReplies_ > 0) {
    --staleReplies_;  // the answer to an extra copy of a request already served
    return;
  }
  if (!active_ || sendsOfPacket_ == 0) return;
  // This answers the first copy of the current request; the others will be answered too.
  staleReplies_ = sendsOfPacket_ - 1;
  sendsOfPacket_ = 0;
  ++counter_;
  // A packet arrived, so the silence count starts over.
  silentMs_ = 0;
  const bool last = counter_ >= header_.packets;
  int n = m::kRecordsPerPacket;
  // The last packet takes only the remainder of records modulo the packet size, or a full packet
  // when the total divides evenly.
  if (last && header_.records % m::kRecordsPerPacket != 0) n = header_.records % m::kRecordsPerPacket;
  // Records are kept as raw 32-bit words and decoded only when flushed.
  for (int k = 0; k < n; ++k) pending_.push_back(r.U32(layout::PacketRecordAt(k).offset));
  received_ += std::size_t(n);
  d_.view.Progress(counter_, header_.packets);
  if (last)
    Finish(true);
  else
    NextPacket();
}

void OfflineReadout::FlushRecords() {
  if (pending_.empty()) return;
  CurvePage* p = page();
  if (!p || !p->store) {
    // The page's tab was closed: nothing left to fill.
    pending_.clear();
    if (active_) Finish(false);
    return;
  }
  SeriesStore& store = *p->store;
  const std::size_t first = store.Count();
  // New points continue from the page's last time, so a later flush follows on from the points
  // already there.
  const double xStart = first ? store.LastTime() : 0.0;
  const bool absolute = d_.host.AbsoluteCurrent();
  std::vector<RecordingPoint> points;
  points.reserve(pending_.size());
  for (std::size_t k = 0; k < pending_.size(); ++k) {
    const m::OfflineRecord rec = m::DecodeOfflineRecord(pending_[k]);
    double i = rec.milliamps / 1000.0;
    if (absolute && i < 0) i = -i;
    // interval is in tenths of a second and x is in days; with interval 10, each point is 1/86400
    // day after the one before. The first point sits one interval after xStart.
    const double x = xStart + double(k + 1) * header_.interval / 10.0 / 86400.0;
    points.push_back({x, rec.millivolts / 1000.0, i, 0, 0, 0, 0});
  }
  pending_.clear();
  (void)store.Append(points.data(), points.size());  // a page holds more than the meter's memory
  d_.view.PointsAppended(*p, first, points.size());

  bool axesChanged = false;
  ReadoutTexts& slots = p->readouts;
  if (p->visible[int(Series::Voltage)]) {
    const MinMax v = store.AllMinMax(Series::Voltage);
    slots[0] = Text::Verbatim("max:" + FormatFixed(v.max, 4) + "V");
    slots[1] = Text::Verbatim("min:" + FormatFixed(v.min, 4) + "V");
    // The voltage axis is redrawn from 0 when the maximum rises above the top or falls more than 1
    // V below it. The new top is the maximum plus 10 % of the spread: max 4.2, min 3.0 gives 4.32.
    if (v.max > p->axes.voltage.max || v.max < p->axes.voltage.max - 1) {
      p->axes.voltage = {0, v.max + 0.1 * (v.max - v.min), false};
      axesChanged = true;
    }
  }
  if (p->visible[int(Series::Current)]) {
    const MinMax c = store.AllMinMax(Series::Current);
    slots[8] = Text::Verbatim("max:" + FormatFixed(c.max, 4) + "A");
    slots[9] = Text::Verbatim("min:" + FormatFixed(c.min, 4) + "A ");
    if (c.max > p->axes.current.max || c.max < p->axes.current.max - 0.5) {
      // The current axis gets 10 % of the spread below the minimum and 60 % above the maximum; it
      // is redrawn on a maximum above the top or more than 0.5 A below it.
      p->axes.current = {c.min - 0.1 * (c.max - c.min), c.max + 0.6 * (c.max - c.min), false};
      axesChanged = true;
    }
  }
  char count[40];
  std::snprintf(count, sizeof count, "%06d", int(store.Count()));
  slots[2] = Text(VOLTARC_TEXT("Recording", "数据:%1个")).Arg(count);
  const double x = store.LastTime();
  AxisRange& t = p->axes.time;
  // The time axis is widened to 1.2 × the last time only when that time has just passed the top
  // (top still above 90 % of it): top 10 and x 10.5 give 12.6. A new page starts at {0, 0,
  // automatic}, so it takes the else branch.
  if (x > t.max && t.max > 0.9 * x) {
    t = {t.min, 1.2 * x, false};
    axesChanged = true;
  } else if (t.automatic) {
    // Ranging over all points: the chart is given the extent itself.
    t.min = store.TimeAt(0);
    t.max = x;
    axesChanged = true;
  }
  // Split from whole milliseconds, so sums of 0.1 s steps do not show as .999.
  slots[4] = Text(VOLTARC_TEXT("Recording", "时间(Time) %1")).Arg(FormatClock(SplitDays(x)));
  if (axesChanged) d_.view.AxesChanged(*p);
  d_.view.ReadoutsChanged(*p);
}

void OfflineReadout::Finish(bool complete) {
  if (!active_) return;
  active_ = false;  // first, so the flush below cannot end the readout twice
  FlushRecords();
  // The timer stops after the final flush.
  d_.timers.Stop(kOfflineTimerPacing);
  d_.host.ResumePolling();
  d_.view.Finished(page(), complete);
}

void OfflineReadout::Stall() {
  FlushRecords();
  if (!active_) return;
  // Two seconds without an answer: the requests still out are lost, not late.
  staleReplies_ = 0;
  sendsOfPacket_ = 0;
  LogMessage(d_.log, d_.clock, kLogReadoutStalled);
  Finish(false);
}

void OfflineReadout::OnTimer(int id) {
  // Other timer ids, and ticks after the readout ended, are ignored.
  if (id != kOfflineTimerPacing || !active_) return;
  // Silence grows one pacing step per tick; 2000 / 50 means 40 ticks without a reply end the
  // readout.
  silentMs_ += kOfflinePacingMs;
  if (silentMs_ >= kOfflineSilenceMs) {
    Stall();
    return;
  }
  NextPacket();  // the same packet again
}

void OfflineReadout::OnMeterDisconnected() {
  // A meter plugged in again answers nothing it was asked before.
  staleReplies_ = 0;
  if (active_) Stall();
}

ReplyRouter::Registration OfflineReadout::RegisterReplies(ReplyRouter& router) {
  return router.Register(routes::kRecordPacket, "offline.record-packet", [this](const ReplyView& r) { OnReply(r); });
}

}  // namespace voltarc
