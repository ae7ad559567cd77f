/*
 * Plays a recorded wire trace back as a meter. Each written request goes through ReplayScript, and
 * what it yields is put in due_, keyed by trace line, with a steady-clock time scaled from its
 * recorded distance. Enumerate, Open, Write, Read and TakeHostEvents first call AdvanceLocked,
 * which plays host events whose time has come and stops at the first due report, so reports are
 * handed out only by Read and nothing later in the trace overtakes them. answering_ counts each
 * request's queued reports, which lets ReplayScript tell a re-send from a new request. All state
 * is under mutex_, and cv_ wakes a waiting Read.
 */
#include "core/link/replay_transport.h"

#include <algorithm>
#include <utility>

namespace voltarc {

namespace {

bool IsReport(const TraceEntry& e) {
  return e.kind == TraceEntryKind::Received || e.kind == TraceEntryKind::ReceivedEmpty;
}

}  // namespace

ReplayTransport::ReplayTransport(std::shared_ptr<const ReplayTrace> trace, ReplayOptions options)
    : script_(std::move(trace)), options_(options), path_(kReplayPathPrefix + script_.trace().file) {
  // Without recorded openings: a meter in its bootloader when the first request is a
  // bootloader frame.
  defaultManufacturer_ = "APP";
  // Only the first recorded request decides, because the loop breaks on it whether or not it is a
  // bootloader frame.
  for (const TraceEntry& e : script_.trace().entries)
    if (e.isRequest()) {
      if (!e.bytes.empty() && e.bytes[0] == proto::kBootRequest) defaultManufacturer_ = "BOOT";
      break;
    }
}

void ReplayTransport::SetMismatchSink(MismatchSink sink) {
  std::lock_guard lk(mutex_);
  sink_ = std::move(sink);
}

std::vector<ReplayMismatch> ReplayTransport::mismatches() const {
  std::lock_guard lk(mutex_);
  return mismatches_;
}

std::string ReplayTransport::ManufacturerLocked() const {
  // Before any Open, this gives the strings of the opening the next Open will take, so Enumerate
  // shows them ahead of opening.
  const TraceEntry* o = opening_ ? opening_ : script_.PeekOpening();
  return o ? o->manufacturer : defaultManufacturer_;
}

std::string ReplayTransport::ProductLocked() const {
  const TraceEntry* o = opening_ ? opening_ : script_.PeekOpening();
  return o ? o->product : kReplayDefaultProduct;
}

void ReplayTransport::ScheduleLocked(const std::vector<const TraceEntry*>& entries, std::int64_t fromMs,
                                     TimePoint from, int line) {
  // Maps a recorded time to a steady time: its distance after fromMs, clamped at 0, times
  // timeScale, added to `from`. Example: fromMs 1000, ms 1250, scale 0.5 gives from + 125 ms.
  auto at = [&](std::int64_t ms) {
    const double scaled = double(std::max<std::int64_t>(0, ms - fromMs)) * options_.timeScale;
    return from + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double, std::milli>(scaled));
  };
  std::int64_t lastMs = fromMs;  // the request, then the last report after it
  for (const TraceEntry* e : entries) {
    // The host notices a removal late (its line's time); the meter left the bus right after
    // the last thing it said, and took no request after that.
    if (e->kind == TraceEntryKind::Removal) due_.emplace(std::make_pair(e->line, 0), Due{at(lastMs), e, line, true});
    // Every entry also gets key (line, 1) at its own time. For a removal this second part pushes
    // the host event, after the (line, 0) part has already unplugged the meter.
    due_.emplace(std::make_pair(e->line, 1), Due{at(e->ms), e, line});
    // Only reports count in answering_ and move lastMs, so a removal is placed right after the
    // last report, not after host events.
    if (IsReport(*e)) {
      ++answering_[line];
      lastMs = e->ms;
    }
  }
  // Wakes a Read sleeping until an older due time or its deadline, so it sees the new entries.
  cv_.notify_all();
}

void ReplayTransport::TakeDueLocked(DueMap::iterator it) {
  // Copied before the erase, which would free the entry it refers to.
  const Due d = it->second;
  due_.erase(it);
  if (IsReport(*d.entry)) {
    // Erasing the count at zero is what makes answering_.count say the request is no longer being
    // answered.
    if (--answering_[d.requestLine] <= 0) answering_.erase(d.requestLine);
    return;
  }
  switch (d.entry->kind) {
    // Both parts of a removal unplug and close the meter and drop queued reports; only the
    // host-noticing part (gone false) pushes a Removal event.
    case TraceEntryKind::Removal:
      plugged_ = false;
      open_ = false;
      DropReportsLocked();
      if (!d.gone) events_.push_back({HostEventKind::Removal, path_});
      break;
    case TraceEntryKind::Arrival:
      plugged_ = true;
      events_.push_back({HostEventKind::Arrival, path_});
      break;
    case TraceEntryKind::Suspend:
      events_.push_back({HostEventKind::Suspend, path_});
      break;
    case TraceEntryKind::Resume:
      events_.push_back({HostEventKind::Resume, path_});
      break;
    default:
      break;
  }
  cv_.notify_all();
}

void ReplayTransport::DropReportsLocked() {
  // What a closed or unplugged meter had on its way is lost, as on a real bus.
  for (auto it = due_.begin(); it != due_.end();) {
    // Host events stay queued, since an unplug or arrival still happens while closed. Each dropped
    // report lowers its request's count as TakeDueLocked would.
    if (IsReport(*it->second.entry)) {
      if (--answering_[it->second.requestLine] <= 0) answering_.erase(it->second.requestLine);
      it = due_.erase(it);
    } else {
      ++it;
    }
  }
}

void ReplayTransport::AdvanceLocked(TimePoint now) {
  // Only the front is looked at, so a later event waits behind an earlier report that is not yet
  // read. When closed, due reports are taken and thrown away.
  while (!due_.empty() && due_.begin()->second.at <= now) {
    const auto it = due_.begin();
    // A report waits for the reader; without an open meter nobody reads it.
    if (IsReport(*it->second.entry) && open_) return;
    TakeDueLocked(it);
  }
}

std::vector<HidInterfaceInfo> ReplayTransport::Enumerate() {
  std::lock_guard lk(mutex_);
  AdvanceLocked(std::chrono::steady_clock::now());
  // An unplugged replay meter enumerates to nothing.
  if (!plugged_) return {};
  return {{path_, 0x0483, 0x5750, ProductLocked(), ManufacturerLocked(), ""}};
}

LinkStatus ReplayTransport::Open(const std::string& path) {
  std::lock_guard lk(mutex_);
  const TimePoint now = std::chrono::steady_clock::now();
  AdvanceLocked(now);
  if (!plugged_ || path != path_) return MakeLinkError(LinkErrorKind::NotFound, path, "no such device");
  open_ = true;
  opening_ = script_.TakeOpening();
  // The prologue is scheduled once, on the first open, measured from that opening's recorded time,
  // or 0 without one.
  if (!prologuePlayed_) {
    prologuePlayed_ = true;
    // The trace's clock starts a moment before the first opening it records.
    ScheduleLocked(script_.Prologue(), opening_ ? opening_->ms : 0, now, 0);
  }
  return Done{};
}

void ReplayTransport::Close() {
  std::lock_guard lk(mutex_);
  open_ = false;
  // Host events already queued are kept; only reports are dropped.
  DropReportsLocked();
  cv_.notify_all();
}

bool ReplayTransport::IsOpen() const {
  std::lock_guard lk(mutex_);
  return open_;
}

LinkStatus ReplayTransport::Write(const proto::OutReport& report) {
  std::optional<ReplayMismatch> mismatch;
  MismatchSink sink;
  bool refused = false;
  {
    std::lock_guard lk(mutex_);
    const TimePoint now = std::chrono::steady_clock::now();
    AdvanceLocked(now);
    if (!open_) return MakeLinkError(LinkErrorKind::WriteFailed, path_, "the device is gone");
    // The callback runs under the lock already held and tells Take whether a request's reports are
    // still queued.
    ReplayScript::Outcome o = script_.Take(report, [this](int line) { return answering_.count(line) != 0; });
    if (o.verdict == ReplayScript::Verdict::Matched) {
      // Passed-by entries lie before this request in the trace, so the clamp at 0 puts them at
      // `now`. They count toward this request's answering_.
      ScheduleLocked(o.passedBy, o.request->ms, now, o.request->line);
      ScheduleLocked(o.followUp, o.request->ms, now, o.request->line);
      refused = o.request->kind == TraceEntryKind::Refused;
    } else if (o.mismatch) {
      mismatches_.push_back(*o.mismatch);
      mismatch = o.mismatch;
      sink = sink_;
    }
  }
  // The sink is called after the lock is released, on a copy taken under it, so a sink that calls
  // back into the transport does not block on mutex_.
  if (mismatch && sink) sink(*mismatch);
  // A write the system refused when the trace was made is refused again.
  if (refused) return MakeLinkError(LinkErrorKind::WriteFailed, path_, "refused in the trace");
  return Done{};
}

LinkResult<int> ReplayTransport::Read(proto::InReport& report, int timeoutMs) {
  std::unique_lock lk(mutex_);
  const TimePoint deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const TimePoint now = std::chrono::steady_clock::now();
    AdvanceLocked(now);
    if (!open_) return MakeLinkError(LinkErrorKind::Closed);
    // Only the front of due_ counts: a report on a later line waits even if its own time has
    // passed, keeping trace order.
    if (!due_.empty() && due_.begin()->second.at <= now) {
      // AdvanceLocked stops only at a report.
      const TraceEntry& e = *due_.begin()->second.entry;
      report.fill(0);
      std::copy(e.bytes.begin(), e.bytes.end(), report.begin());
      TakeDueLocked(due_.begin());
      // A ReceivedEmpty entry reads as 0 bytes, although its recorded bytes are still copied into
      // the report.
      return e.kind == TraceEntryKind::ReceivedEmpty ? 0 : proto::kInReportSize;
    }
    // A timeout also returns 0 bytes, like an empty read.
    if (now >= deadline) return 0;
    // Sleep until the next report or event falls due, a write schedules one, or the deadline.
    const TimePoint wake = due_.empty() ? deadline : std::min(deadline, due_.begin()->second.at);
    // Schedule, TakeDueLocked and Close notify cv_; the loop rechecks everything after each wake.
    cv_.wait_until(lk, wake);
  }
}

std::string ReplayTransport::ProductString() {
  std::lock_guard lk(mutex_);
  // The strings read as empty while no meter is open.
  return open_ ? ProductLocked() : std::string();
}

std::string ReplayTransport::ManufacturerString() {
  std::lock_guard lk(mutex_);
  return open_ ? ManufacturerLocked() : std::string();
}

std::vector<HostEvent> ReplayTransport::TakeHostEvents() {
  std::lock_guard lk(mutex_);
  AdvanceLocked(std::chrono::steady_clock::now());
  // Hands over the queued host events and leaves the queue empty.
  return std::exchange(events_, {});
}

}  // namespace voltarc
