/*
 * Simulates a meter in two layers. SimMeter models the firmware: it answers each parsed request
 * from the scenario's load, a schedule of bus moves and load steps, seven configuration blocks and
 * a sample-rate register, and it integrates charge and energy between live reads. Its peers may
 * take a request first and may adjust every reply. SimTransport wraps one SimMeter behind a mutex
 * and plays the scenario's timeline (unplug, replug, suspend, resume, zero reads, restarts) at
 * each entry point. It queues replies with due times, and Read waits for those times on a
 * condition variable.
 */
#include "core/sim/sim_meter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "core/link/frame.h"
#include "core/link/layouts.h"
#include "core/link/protocol.h"
#include "core/link/reply_builder.h"

namespace voltarc::sim {

using namespace proto;

namespace {

// The ripple is a sine with this period. At 2500 ms it adds the full ripple amplitude; at 5000 ms
// it adds nothing.
constexpr double kRipplePeriodMs = 10000.0;
// Configuration block 0/1 as kept: block byte k sits at reply offset k + 6.
constexpr layout::Field InBlock(const layout::Field& f) { return layout::Shifted(f, -layout::kBlockDataOffset); }

// llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
std::int32_t Round32(double v) { return std::int32_t(std::llround(v)); }

// This is the default clock: monotonic milliseconds. SimTransport subtracts its value at
// construction.
std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Only blocks 0 and 1 start with unity gains and a zero current offset; the other blocks start all
// zero. A forced rate stays fixed, because Handle ignores rate writes while forcedRate is set.
SimMeter::SimMeter(const Scenario& scenario) : sc_(scenario) {
  for (int b : {0, 1}) {
    const std::span<std::uint8_t> block(config_[b].data(), config_[b].size());
    layout::PutRaw(block, InBlock(layout::kConfigBlock.gainV), kUnityGain);
    layout::PutRaw(block, InBlock(layout::kConfigBlock.gainI), kUnityGain);
    layout::PutRaw(block, InBlock(layout::kConfigBlock.zeroI), 0);
  }
  if (sc_.forcedRate) rateIndex_ = *sc_.forcedRate;
}

// Clearing both schedules makes BusAt and CurrentAt fall straight back to the new volts and amps.
void SimMeter::SetLoad(double volts, double amps) {
  sc_.voltage = volts;
  sc_.current = amps;
  busMoves_.clear();
  loadSteps_.clear();
}

void SimMeter::SetFirmwareIdentity(std::uint32_t version, std::uint32_t build) {
  sc_.firmwareVersion = version;
  sc_.firmwareBuild = build;
}

// The first peer whose Handle returns true owns the request, and the meter itself answers only
// when no peer took it.
void SimMeter::HandleAll(const OutReport& request, std::int64_t nowMs, std::vector<InReport>& out) {
  const std::size_t first = out.size();
  bool taken = false;
  for (auto& p : peers_)
    if (p->Handle(request, nowMs, out)) {
      taken = true;
      break;
    }
  if (!taken)
    if (auto r = Handle(request, nowMs)) out.push_back(*r);
  // Starting at `first` means only replies added by this call pass through every peer's
  // AdjustReply; earlier entries of `out` stay untouched.
  for (std::size_t i = first; i < out.size(); ++i)
    for (auto& p : peers_) p->AdjustReply(out[i], nowMs);
}

void SimMeter::PollPeers(std::int64_t nowMs, std::vector<InReport>& out) {
  for (auto& p : peers_) p->Poll(nowMs, out);
}

// Peers with nothing scheduled return nullopt and are skipped. The result is the minimum over all
// peers, or nullopt if none has a report due.
std::optional<std::int64_t> SimMeter::NextPeerReportDueMs() const {
  std::optional<std::int64_t> next;
  for (const auto& p : peers_)
    if (auto due = p->NextReportDueMs(); due && (!next || *due < *next)) next = due;
  return next;
}

void SimMeter::PowerLoss() {
  for (auto& p : peers_) p->OnPowerLoss();
}

// This is piecewise linear over moves sorted by atMs. Example: a move at 1000 from 5 V to 9 V with
// a 2000 ms ramp gives 5 + 4·500/2000 = 6 V at 1500 and 9 V from 3000 on.
double SimMeter::BusAt(std::int64_t nowMs) const {
  const auto after = std::upper_bound(busMoves_.begin(), busMoves_.end(), nowMs,
                                      [](std::int64_t t, const BusMove& m) { return t < m.atMs; });
  // Before the first move, the bus holds the level that move starts from.
  if (after == busMoves_.begin()) return busMoves_.empty() ? sc_.voltage : busMoves_.front().from;
  const BusMove& m = *(after - 1);
  if (m.rampMs <= 0 || nowMs >= m.atMs + m.rampMs) return m.to;
  return m.from + (m.to - m.from) * double(nowMs - m.atMs) / double(m.rampMs);
}

double SimMeter::VoltageAt(std::int64_t nowMs) const {
  const double bus = BusAt(nowMs);
  if (sc_.ripple == 0) return bus;
  return bus + sc_.ripple * std::sin(2 * std::numbers::pi * double(nowMs) / kRipplePeriodMs);
}

// This is a step function. The last step whose time is at or before nowMs wins; before any step,
// the scenario's current applies.
double SimMeter::CurrentAt(std::int64_t nowMs) const {
  const auto after = std::upper_bound(loadSteps_.begin(), loadSteps_.end(), nowMs,
                                      [](std::int64_t t, const std::pair<std::int64_t, double>& s) { return t < s.first; });
  if (after == loadSteps_.begin()) return sc_.current;
  return (after - 1)->second;
}

void SimMeter::MoveVbus(double volts, std::int64_t atMs, std::int64_t rampMs) {
  // The upper_bound in BusAt needs moves appended in nondecreasing atMs. Taking `from` from
  // BusAt(atMs) makes a move that starts during another ramp continue from the partly ramped
  // level.
  busMoves_.push_back(BusMove{atMs, std::max<std::int64_t>(rampMs, 0), BusAt(atMs), volts});
}

void SimMeter::SetLoadCurrent(double amps, std::int64_t atMs) { loadSteps_.emplace_back(atMs, amps); }

// The first call only records lastMs_. Later calls charge the whole interval at the values at its
// end: 2 A over 500 ms adds 2·1000·500 = 1,000,000 mA·ms. A clock that stands still or goes back
// adds nothing, but it still resets lastMs_.
void SimMeter::Integrate(std::int64_t nowMs) {
  if (lastMs_ >= 0 && nowMs > lastMs_) {
    const double dt = double(nowMs - lastMs_);
    const double v = VoltageAt(nowMs);
    const double i = CurrentAt(nowMs);
    chargeMaS_ += i * 1000.0 * dt;
    energyMwS_ += v * i * 1000.0 * dt;
    runMs_ += nowMs - lastMs_;
  }
  lastMs_ = nowMs;
}

// It integrates before measuring, so the group counters include everything up to this read.
InReport SimMeter::LiveReply(int index, std::int64_t nowMs) {
  Integrate(nowMs);
  const double v = VoltageAt(nowMs);
  const double i = CurrentAt(nowMs);
  InReport r = ReplyBuilder(Cmd::BlockRead, kAddrLive, std::uint8_t(index));
  // Any index other than Live uses the short layout, whose fields stop before the group counters.
  const layout::LiveLayout& L = index == int(LiveIndex::Live) ? layout::kLiveFull : layout::kLiveShort;
  std::span<std::uint8_t> b(r.data(), r.size());
  // The meter reports what it measures: power is its own product, not the host's.
  layout::PutValue(b, L.voltage, v);
  layout::PutValue(b, L.current, i);
  layout::PutValue(b, L.power, v * i);
  layout::PutValue(b, L.dPlus, sc_.dPlus);
  layout::PutValue(b, L.dMinus, sc_.dMinus);
  layout::PutValue(b, L.temperature, sc_.temperature);
  layout::PutRaw(b, L.rateIndex, rateIndex_);
  layout::PutRaw(b, L.status, 0);
  if (index == int(LiveIndex::Live)) {
    // The offline group being filled: whole parts and remainders.
    const double maMs = chargeMaS_, mwMs = energyMwS_;
    constexpr double kRest = layout::kRemainderPerWhole;
    // With R = kRemainderPerWhole, a charge of 2.5·R mA·ms gives a whole part of 2 and a remainder
    // of 0.5·R. The max keeps a negative running total at zero whole parts.
    layout::PutRaw(b, L.groupCapacityMah, std::int64_t(std::max(0.0, std::floor(maMs / kRest))));
    layout::PutRaw(b, L.groupEnergyMwh, std::int64_t(std::max(0.0, std::floor(mwMs / kRest))));
    // The run time is truncated to 100 ms steps before scaling: 1234 ms becomes 12 steps.
    layout::PutValue(b, L.groupDuration, double(runMs_ / 100) * L.groupDuration.scale);
    // This counts one record per full second of run time, so 1999 ms gives 1.
    layout::PutRaw(b, L.groupRecords, runMs_ / 1000);
    layout::PutRaw(b, L.groupCapacityRest, Round32(std::fmod(maMs, kRest)));
    layout::PutRaw(b, L.groupEnergyRest, Round32(std::fmod(mwMs, kRest)));
    layout::PutRaw(b, L.pdPresent, sc_.pdPresent ? layout::kPdPresentBit : 0);
    layout::PutRaw(b, L.pdRevision, sc_.pdRevision & layout::kPdRevisionMask);
  }
  return r;
}

InReport SimMeter::FastBlockReply(std::int64_t nowMs) const {
  ReplyBuilder r = ReplyBuilder::Live(LiveIndex::FastBlock);
  // Only block 0 supplies the gains and offset the samples are built from.
  const std::span<const std::uint8_t> block(config_[0].data(), config_[0].size());
  const auto& C = layout::kConfigBlock;
  const double gainV = layout::Value(block, InBlock(C.gainV)), gainI = layout::Value(block, InBlock(C.gainI));
  const double offI = layout::Value(block, InBlock(C.zeroI));
  // Sample k is taken at nowMs − 13 + k ms.
  for (int k = 0; k < layout::kFastBlock.samples; ++k) {
    // Samples spaced 1 ms apart, ending now: the inverse of the host's conversion, a sample
    // being the value before the gain (and the current before the zero is taken off).
    const double v = VoltageAt(nowMs - 13 + k);
    const double i = CurrentAt(nowMs - 13 + k);
    // A gain of zero yields a zero sample rather than a division by zero.
    r.Value(layout::FastSampleAt(layout::kFastBlock.voltageSample, k), gainV == 0 ? 0 : v / gainV);
    r.Value(layout::FastSampleAt(layout::kFastBlock.currentSample, k), gainI == 0 ? 0 : (i + offI) / gainI);
  }
  return r;
}

// The dispatch goes by command and address. Identify answers codes 2 to 4. Live block reads cover
// the Live, LiveShort and FastBlock indexes. Configuration blocks below kConfigBlocks can be read
// or written. The sample-rate register answers reads and writes. Anything else returns nullopt,
// and Write then queues nothing.
std::optional<InReport> SimMeter::Handle(const OutReport& q, std::int64_t nowMs) {
  const std::optional<AppRequest> req = AppRequest::Parse(q);
  if (!req) return std::nullopt;  // bootloader frames: not spoken by the application
  const std::uint8_t cmd = req->cmd();
  const int len = req->length();
  if (cmd == std::uint8_t(Cmd::Identify)) {
    const std::uint8_t code = req->code();
    if (code < 2 || code > 4) return std::nullopt;
    ReplyBuilder r = ReplyBuilder::Identify(code);
    // Only the firmware-version code carries version and build; codes 2 to 4 otherwise get the
    // bare identify reply.
    if (code == std::uint8_t(IdentifyCode::FirmwareVersion))
      r.Raw(layout::kIdentifyReply.version, sc_.firmwareVersion).Raw(layout::kIdentifyReply.build, sc_.firmwareBuild);
    return r.report();
  }
  const std::uint16_t address = req->address();
  const std::uint8_t index = req->index();
  if (cmd == std::uint8_t(Cmd::BlockRead) && address == kAddrLive) {
    if (index == std::uint8_t(LiveIndex::Live) || index == std::uint8_t(LiveIndex::LiveShort))
      return LiveReply(index, nowMs);
    if (index == std::uint8_t(LiveIndex::FastBlock)) return FastBlockReply(nowMs);
    return std::nullopt;
  }
  if (address == kAddrConfig && index < kConfigBlocks) {
    if (cmd == std::uint8_t(Cmd::BlockRead)) {
      // The reply carries the block's bytes starting at the data offset, the same place a write
      // takes them from.
      return ReplyBuilder(cmd, address, index).Bytes(layout::kBlockDataOffset, config_[index]).report();
    }
    if (cmd == std::uint8_t(Cmd::BlockWrite)) {
      // Offsets 6 to 63 of the request are the block data.
      std::copy(q.begin() + layout::kBlockDataOffset, q.end(), config_[index].begin());
      return ReplyBuilder(cmd, address, index).report();
    }
  }
  if (cmd == std::uint8_t(Cmd::RegisterAccess) && address == std::uint16_t(Reg::SampleRate)) {
    // A write needs at least six bytes of request length before its first data byte counts as the
    // rate.
    if (index == kRegWrite && len >= 6) {
      const std::uint8_t rate = req->Data(0);
      // An out-of-range or forced rate leaves rateIndex_ unchanged, yet the reply still echoes the
      // rate that was requested.
      if (!sc_.forcedRate && rate < kRateIndexCount) rateIndex_ = rate;
      return RegisterReply(address, index, rate);
    }
    if (index == kRegRead) return RegisterReply(address, index, std::uint8_t(rateIndex_));
  }
  return std::nullopt;
}

// Meter k uses path 2k, or 2k + 1 when `other` is set: meter 1 with `other` gives "sim:meter-3".
std::string SimMeterPath(int meter, bool other) { return "sim:meter-" + std::to_string(2 * meter + (other ? 1 : 0)); }

std::string SimMeterSerial(int meter) {
  std::string digits = std::to_string(meter);
  // The number is zero-padded to at least four digits: 7 gives "SIM0007", and 12345 gives
  // "SIM12345" unpadded.
  return "SIM" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

SimTransport::SimTransport(const Scenario& scenario, Clock clock, int meterIndex)
    : clock_(std::move(clock)),
      meter_(scenario),
      boot_(scenario.bootloader),
      index_(meterIndex),
      path_(SimMeterPath(meterIndex, false)),
      serial_(scenario.serial ? *scenario.serial : SimMeterSerial(meterIndex)) {
  // With no caller clock, ownClock_ stays true and the steady clock is used. A caller's clock
  // marks ownClock_ false, which switches Read to 5 ms polling.
  if (!clock_) clock_ = SteadyMs;
  else ownClock_ = false;
  // startMs_ is captured once, so NowMs counts from construction on whichever clock is used.
  startMs_ = clock_();
}

std::int64_t SimTransport::NowMs() const { return clock_() - startMs_; }

// Called with mutex_ held (peers run inside Write and Read).
SimWorld SimTransport::World() {
  SimWorld w;
  w.vbus = [this] { return meter_.VoltageAt(NowMs()); };
  w.setVbus = [this](double v) { meter_.SetLoad(v, meter_.current()); };
  w.current = [this] { return meter_.CurrentAt(NowMs()); };
  w.moveVbus = [this](double v, std::int64_t atMs, std::int64_t rampMs) { meter_.MoveVbus(v, atMs, rampMs); };
  w.setLoadCurrent = [this](double a, std::int64_t atMs) { meter_.SetLoadCurrent(a, atMs); };
  // A restart unplugs at once and schedules the replug; PlayTimelineLocked replugs, in bootloader
  // or application mode, once afterMs has elapsed.
  w.restart = [this](bool boot, std::int64_t afterMs) {
    UnplugLocked();
    restartBoot_ = boot;
    restartAtMs_ = NowMs() + afterMs;
  };
  w.inBootloader = [this] { return boot_; };
  w.setFirmwareIdentity = [this](std::uint32_t v, std::uint32_t b) { meter_.SetFirmwareIdentity(v, b); };
  return w;
}

void SimTransport::AddPeer(std::unique_ptr<SimPeer> peer) {
  std::lock_guard lk(mutex_);
  meter_.AddPeer(std::move(peer));
}

bool SimTransport::bootloader() const {
  std::lock_guard lk(mutex_);
  return boot_;
}

// Unplugging also closes the link and drops queued replies. The notify wakes a blocked Read so
// that it returns Closed. A second unplug while unplugged does nothing.
void SimTransport::UnplugLocked() {
  if (!plugged_) return;
  plugged_ = false;
  open_ = false;
  replies_.clear();
  meter_.PowerLoss();
  events_.emplace_back(SimEvent::Removal, path_);
  cv_.notify_all();
}

void SimTransport::ReplugLocked(bool newPath) {
  if (plugged_) return;
  // This toggles between the meter's two paths: from path 2k it moves to 2k + 1, and from any
  // other path back to 2k.
  if (newPath) path_ = SimMeterPath(index_, path_ == SimMeterPath(index_, false));
  plugged_ = true;
  events_.emplace_back(SimEvent::Arrival, path_);
}

// Each scheduled event plays at most once, guarded by its *Played flag. The restart replug comes
// first so that a scenario unplug due at the same time can still follow it.
void SimTransport::PlayTimelineLocked(std::int64_t now) {
  if (restartAtMs_ && now >= *restartAtMs_) {
    restartAtMs_.reset();
    boot_ = restartBoot_;
    ReplugLocked(false);
  }
  const Scenario& sc = meter_.scenario();
  if (sc.unplugAtMs && !unplugPlayed_ && now >= *sc.unplugAtMs) {
    unplugPlayed_ = true;
    UnplugLocked();
  }
  // A scheduled replug waits for the scheduled unplug when there is one, so the order is kept even
  // when replugAtMs comes earlier.
  if (sc.replugAtMs && !replugPlayed_ && now >= *sc.replugAtMs && (unplugPlayed_ || !sc.unplugAtMs)) {
    replugPlayed_ = true;
    ReplugLocked(sc.replugNewPath);
  }
  if (sc.suspendAtMs && !suspendPlayed_ && now >= *sc.suspendAtMs) {
    suspendPlayed_ = true;
    events_.emplace_back(SimEvent::Suspend, path_);
  }
  if (sc.resumeAtMs && !resumePlayed_ && now >= *sc.resumeAtMs) {
    resumePlayed_ = true;
    events_.emplace_back(SimEvent::Resume, path_);
  }
}

std::vector<HidInterfaceInfo> SimTransport::Enumerate() {
  std::lock_guard lk(mutex_);
  PlayTimelineLocked(NowMs());
  std::vector<HidInterfaceInfo> out;
  // Another HID device that is not a meter, as a real system has.
  out.push_back({"sim:keyboard", 0x046D, 0xC31C, "USB Keyboard", "Logitech", ""});
  // The manufacturer string is the scenario's own when set; otherwise it is "BOOT" or "APP",
  // depending on the current mode.
  if (plugged_)
    out.push_back({path_, kSimVendorId, kSimProductId, meter_.scenario().product,
                   !meter_.scenario().manufacturer.empty() ? meter_.scenario().manufacturer : boot_ ? "BOOT" : "APP",
                   serial_});
  return out;
}

LinkStatus SimTransport::Open(const std::string& path) {
  std::lock_guard lk(mutex_);
  PlayTimelineLocked(NowMs());
  // An unplugged meter or a stale path, such as the old one after a replug with a new path,
  // reports NotFound.
  if (!plugged_ || path != path_) return MakeLinkError(LinkErrorKind::NotFound, path, "no such device");
  if (meter_.scenario().denyOpen) return MakeLinkError(LinkErrorKind::PermissionDenied, path, "Permission denied");
  open_ = true;
  replies_.clear();
  return Done{};
}

void SimTransport::Close() {
  std::lock_guard lk(mutex_);
  open_ = false;
  replies_.clear();
  cv_.notify_all();
}

bool SimTransport::IsOpen() const {
  std::lock_guard lk(mutex_);
  return open_;
}

LinkStatus SimTransport::Write(const OutReport& report) {
  std::lock_guard lk(mutex_);
  const std::int64_t now = NowMs();
  PlayTimelineLocked(now);
  if (!open_) return MakeLinkError(LinkErrorKind::WriteFailed, path_, "the device is gone");
  const Scenario& sc = meter_.scenario();
  // Past silentAfterMs the write succeeds but is never handled, so neither the meter's state nor
  // any peer sees it.
  if (sc.silentAfterMs && now >= *sc.silentAfterMs) return Done{};
  std::vector<InReport> out;
  if (boot_) {
    // The bootloader speaks only through its peer; application frames go unanswered.
    for (auto& p : meter_.peers())
      if (p->Handle(report, now, out)) break;
  } else {
    meter_.HandleAll(report, now, out);
  }
  const std::optional<AppRequest> req = AppRequest::Parse(report);
  const bool isLive = req && req->Is(Cmd::BlockRead) && req->address() == kAddrLive;
  // Live reads are still handled, so integration advances, but their replies are dropped,
  // including any a peer produced.
  if (isLive && sc.silentLiveAfterMs && now >= *sc.silentLiveAfterMs) return Done{};
  for (auto& r : out) replies_.push_back({ReplyDueLocked(now), r});
  cv_.notify_all();  // a reply, or a peer's delayed one, changes when the reader must wake
  return Done{};
}

// Example: lateMs 20 and lateJitterMs 10 give a due time between now + 20 and now + 30. The max
// with the last queued reply keeps due times nondecreasing, so replies never overtake one another.
std::int64_t SimTransport::ReplyDueLocked(std::int64_t now) {
  const Scenario& sc = meter_.scenario();
  std::int64_t due = now + sc.lateMs;
  if (sc.lateJitterMs > 0) {
    // This is a linear congruential step from a fixed seed. The modulo of the shifted state gives
    // 0 to lateJitterMs inclusive.
    jitterState_ = jitterState_ * 1664525u + 1013904223u;
    due += std::int64_t((jitterState_ >> 8) % std::uint32_t(sc.lateJitterMs + 1));
  }
  return replies_.empty() ? due : std::max(due, replies_.back().dueMs);
}

std::optional<std::int64_t> SimTransport::NextDueLocked(std::int64_t now) const {
  std::optional<std::int64_t> next;
  auto consider = [&](std::optional<std::int64_t> t) {
    // A moment already past is clamped to now, so the caller never computes a wake time in the
    // past.
    if (t && (!next || *t < *next)) next = std::max(*t, now);
  };
  if (!replies_.empty()) consider(replies_.front().dueMs);
  consider(meter_.NextPeerReportDueMs());
  const Scenario& sc = meter_.scenario();
  consider(restartAtMs_);
  if (!unplugPlayed_) consider(sc.unplugAtMs);
  // This matches PlayTimelineLocked's rule that a replug waits for the scheduled unplug.
  if (!replugPlayed_ && (unplugPlayed_ || !sc.unplugAtMs)) consider(sc.replugAtMs);
  if (!zeroReadPlayed_) consider(sc.zeroReadAtMs);
  if (!suspendPlayed_) consider(sc.suspendAtMs);
  if (!resumePlayed_) consider(sc.resumeAtMs);
  return next;
}

// Each pass plays the timeline, then checks for a closed link, a scheduled zero read, a peer's
// zero read, unsolicited peer reports, and the head reply if it is due. When nothing is ready, it
// sleeps until the next due time or the deadline.
LinkResult<int> SimTransport::Read(InReport& report, int timeoutMs) {
  std::unique_lock lk(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const std::int64_t now = NowMs();
    PlayTimelineLocked(now);
    if (!open_) return MakeLinkError(LinkErrorKind::Closed);
    const Scenario& sc = meter_.scenario();
    if (sc.zeroReadAtMs && !zeroReadPlayed_ && now >= *sc.zeroReadAtMs) {
      zeroReadPlayed_ = true;
      report.fill(0);
      return 0;
    }
    // Only the first peer holding a zero read gets to return it on this pass.
    for (auto& p : meter_.peers())
      if (p->TakeZeroRead()) {
        // A read that completes with no bytes; the bootloader's marker stays in place.
        report.fill(0);
        report[0] = kBootReply;
        return 0;
      }
    {
      std::vector<InReport> unsolicited;
      meter_.PollPeers(now, unsolicited);
      // Unsolicited reports are due immediately, but they queue behind replies that are already
      // waiting.
      for (auto& r : unsolicited) replies_.push_back({now, r});
    }
    if (!replies_.empty() && replies_.front().dueMs <= now) {
      report = replies_.front().report;
      replies_.pop_front();
      return kInReportSize;
    }
    const auto steadyNow = std::chrono::steady_clock::now();
    // A timeout returns 0 bytes, not an error.
    if (steadyNow >= deadline) return 0;
    // Sleep until the next thing falls due, a write brings a reply, or the deadline: as
    // idle as a real device. A caller's clock is polled every 5 ms instead.
    auto wake = deadline;
    if (!ownClock_) {
      wake = std::min(wake, steadyNow + std::chrono::milliseconds(5));
    } else if (auto due = NextDueLocked(now)) {
      // Our clock counts whole milliseconds of the steady clock: wake as that one begins.
      wake = std::min(wake, std::chrono::steady_clock::time_point(std::chrono::milliseconds(startMs_ + *due)));
    }
    // A spurious or early wake is harmless, since the loop re-plays the timeline and re-checks
    // everything.
    cv_.wait_until(lk, wake);
  }
}

std::string SimTransport::ProductString() {
  std::lock_guard lk(mutex_);
  return open_ ? meter_.scenario().product : std::string();
}

std::string SimTransport::ManufacturerString() {
  std::lock_guard lk(mutex_);
  if (!open_) return {};
  return !meter_.scenario().manufacturer.empty() ? meter_.scenario().manufacturer : boot_ ? "BOOT" : "APP";
}

std::vector<std::pair<SimEvent, std::string>> SimTransport::TakeEvents() {
  std::lock_guard lk(mutex_);
  // Playing the timeline first means events whose time has passed show up even if no read or write
  // happened since.
  PlayTimelineLocked(NowMs());
  auto out = std::move(events_);
  events_.clear();
  return out;
}

std::vector<HostEvent> SimTransport::TakeHostEvents() {
  std::vector<HostEvent> out;
  for (auto& [ev, path] : TakeEvents()) {
    // Any SimEvent other than Arrival, Removal or Suspend maps to Resume.
    const HostEventKind k = ev == SimEvent::Arrival   ? HostEventKind::Arrival
                            : ev == SimEvent::Removal ? HostEventKind::Removal
                            : ev == SimEvent::Suspend ? HostEventKind::Suspend
                                                      : HostEventKind::Resume;
    out.push_back({k, path});
  }
  return out;
}

void SimTransport::Unplug() {
  std::lock_guard lk(mutex_);
  UnplugLocked();
}

void SimTransport::Replug(bool newPath) {
  std::lock_guard lk(mutex_);
  ReplugLocked(newPath);
}

void SimTransport::EnterBootloader(bool on) {
  std::lock_guard lk(mutex_);
  // This only switches the reply mode; it produces no plug events and leaves queued replies in
  // place.
  boot_ = on;
}

}  // namespace voltarc::sim
