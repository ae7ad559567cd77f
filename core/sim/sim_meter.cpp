#include "core/sim/sim_meter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "core/link/protocol.h"

namespace voltarc::sim {

using namespace proto;

namespace {

constexpr std::uint8_t kReplyLength = 0x3F;
constexpr double kRipplePeriodMs = 10000.0;
// Configuration block 0/1 layout: reply offset = block offset + 6.
constexpr int kBlockGainV = kFastGainVOffset - kReplyDataOffset;
constexpr int kBlockGainI = kFastGainIOffset - kReplyDataOffset;
constexpr int kBlockOffsetI = kFastOffsetIOffset - kReplyDataOffset;

std::int32_t Round32(double v) { return std::int32_t(std::llround(v)); }

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SimMeter::SimMeter(const Scenario& scenario) : sc_(scenario) {
  for (int b : {0, 1}) {
    PutU32(config_[b].data() + kBlockGainV, std::uint32_t(kUnityGain));
    PutU32(config_[b].data() + kBlockGainI, std::uint32_t(kUnityGain));
    PutU32(config_[b].data() + kBlockOffsetI, 0);
  }
  if (sc_.forcedRate) rateIndex_ = *sc_.forcedRate;
}

void SimMeter::SetLoad(double volts, double amps) {
  sc_.voltage = volts;
  sc_.current = amps;
}

double SimMeter::VoltageAt(std::int64_t nowMs) const {
  if (sc_.ripple == 0) return sc_.voltage;
  return sc_.voltage + sc_.ripple * std::sin(2 * std::numbers::pi * double(nowMs) / kRipplePeriodMs);
}

void SimMeter::Integrate(std::int64_t nowMs) {
  if (lastMs_ >= 0 && nowMs > lastMs_) {
    const double dt = double(nowMs - lastMs_);
    const double v = VoltageAt(nowMs);
    chargeMaS_ += sc_.current * 1000.0 * dt;
    energyMwS_ += v * sc_.current * 1000.0 * dt;
    runMs_ += nowMs - lastMs_;
  }
  lastMs_ = nowMs;
}

InReport SimMeter::Reply(std::uint8_t cmd, std::uint16_t address, std::uint8_t index) const {
  InReport r{};
  r[0] = kAppReply;
  r[1] = kReplyLength;
  r[2] = cmd;
  PutU16(r.data() + 3, address);
  r[5] = index;
  return r;
}

InReport SimMeter::LiveReply(int index, std::int64_t nowMs) {
  Integrate(nowMs);
  const double v = VoltageAt(nowMs);
  const double i = sc_.current;
  InReport r = Reply(std::uint8_t(Cmd::BlockRead), kAddrLive, std::uint8_t(index));
  const std::int32_t uv = Round32(v * 1e6), ua = Round32(i * 1e6), uw = Round32(v * i * 1e6);
  const std::int32_t dp = Round32(sc_.dPlus * 1000), dm = Round32(sc_.dMinus * 1000);
  const std::int16_t temp = std::int16_t(std::lround(sc_.temperature * 10));
  std::uint8_t status = 0, pd = sc_.pdPresent ? 1 : 0;
  auto core = [&](int vOff, int tOff) {
    PutU32(r.data() + vOff, std::uint32_t(uv));
    PutU32(r.data() + vOff + 4, std::uint32_t(ua));
    PutU32(r.data() + vOff + 8, std::uint32_t(uw));
    PutU32(r.data() + vOff + 12, std::uint32_t(dp));
    PutU32(r.data() + vOff + 16, std::uint32_t(dm));
    PutU16(r.data() + tOff, std::uint16_t(temp));
    r[tOff + 2] = std::uint8_t(rateIndex_);
    r[tOff + 3] = status;
  };
  if (index == int(LiveIndex::Live)) {
    // The offline group being filled: whole parts and remainders.
    const double maMs = chargeMaS_, mwMs = energyMwS_;
    const double mAh = std::floor(maMs / 3600000.0), mWh = std::floor(mwMs / 3600000.0);
    PutU32(r.data() + 6, std::uint32_t(std::max(0.0, mAh)));
    PutU32(r.data() + 10, std::uint32_t(std::max(0.0, mWh)));
    PutU32(r.data() + 14, std::uint32_t(runMs_ / 100));
    PutU16(r.data() + 18, std::uint16_t(runMs_ / 1000));
    PutU32(r.data() + 22, std::uint32_t(Round32(std::fmod(maMs, 3600000.0))));
    PutU32(r.data() + 26, std::uint32_t(Round32(std::fmod(mwMs, 3600000.0))));
    core(30, 58);
    r[62] = pd;
    r[64] = std::uint8_t(sc_.pdRevision & 3);
  } else {
    core(6, 34);
    r[38] = pd;
  }
  return r;
}

InReport SimMeter::FastBlockReply(std::int64_t nowMs) const {
  InReport r = Reply(std::uint8_t(Cmd::BlockRead), kAddrLive, std::uint8_t(LiveIndex::FastBlock));
  const double gainV = I32(config_[0].data() + kBlockGainV), gainI = I32(config_[0].data() + kBlockGainI);
  const double offI = I32(config_[0].data() + kBlockOffsetI);
  for (int k = 0; k < 14; ++k) {
    // Samples spaced 1 ms apart, ending now.
    const double v = VoltageAt(nowMs - 13 + k);
    // Inverse of the host's conversion: v = a * 1.25/1000 * gV/1e5, i = b * 0.25/1000 * gI/1e5 - off/1e6.
    const double a = gainV == 0 ? 0 : v / (1.25 / 1000.0 * gainV / 100000.0);
    const double b = gainI == 0 ? 0 : (sc_.current + offI / 1e6) / (0.25 / 1000.0 * gainI / 100000.0);
    PutU16(r.data() + 6 + 2 * k, std::uint16_t(std::int16_t(std::lround(std::clamp(a, -32768.0, 32767.0)))));
    PutU16(r.data() + 34 + 2 * k, std::uint16_t(std::int16_t(std::lround(std::clamp(b, -32768.0, 32767.0)))));
  }
  return r;
}

std::optional<InReport> SimMeter::Handle(const OutReport& q, std::int64_t nowMs) {
  if (q[0] != kAppRequest) return std::nullopt;  // bootloader frames: not spoken by the application
  const std::uint8_t cmd = q[2];
  const int len = q[1];
  if (cmd == std::uint8_t(Cmd::Identify)) {
    const std::uint8_t code = q[3];
    if (code < 2 || code > 4) return std::nullopt;
    InReport r{};
    r[0] = kAppReply;
    r[1] = kReplyLength;
    r[2] = cmd;
    r[3] = code;
    if (code == 3) {
      PutU32(r.data() + kFirmwareVersionOffset, sc_.firmwareVersion);
      PutU32(r.data() + kFirmwareBuildOffset, sc_.firmwareBuild);
    }
    return r;
  }
  const std::uint16_t address = U16(q.data() + 3);
  const std::uint8_t index = q[5];
  if (cmd == std::uint8_t(Cmd::BlockRead) && address == kAddrLive) {
    if (index == std::uint8_t(LiveIndex::Live) || index == std::uint8_t(LiveIndex::LiveShort))
      return LiveReply(index, nowMs);
    if (index == std::uint8_t(LiveIndex::FastBlock)) return FastBlockReply(nowMs);
    return std::nullopt;
  }
  if (address == kAddrConfig && index < kConfigBlocks) {
    if (cmd == std::uint8_t(Cmd::BlockRead)) {
      InReport r = Reply(cmd, address, index);
      std::copy(config_[index].begin(), config_[index].end(), r.begin() + 6);
      return r;
    }
    if (cmd == std::uint8_t(Cmd::BlockWrite)) {
      // Offsets 6 to 63 of the request are the block data.
      std::copy(q.begin() + 6, q.begin() + 64, config_[index].begin());
      return Reply(cmd, address, index);
    }
  }
  if (cmd == std::uint8_t(Cmd::RegisterAccess) && address == std::uint16_t(Reg::SampleRate)) {
    InReport r = Reply(cmd, address, index);
    if (index == kRegWrite && len >= 6) {
      if (!sc_.forcedRate && q[6] < kRateIndexCount) rateIndex_ = q[6];
      r[6] = q[6];
      return r;
    }
    if (index == kRegRead) {
      r[6] = std::uint8_t(rateIndex_);
      return r;
    }
  }
  return std::nullopt;
}

SimTransport::SimTransport(const Scenario& scenario, Clock clock)
    : clock_(std::move(clock)), meter_(scenario), boot_(scenario.bootloader) {
  if (!clock_) clock_ = SteadyMs;
  startMs_ = clock_();
}

std::int64_t SimTransport::NowMs() const { return clock_() - startMs_; }

void SimTransport::UnplugLocked() {
  if (!plugged_) return;
  plugged_ = false;
  open_ = false;
  replies_.clear();
  events_.emplace_back(SimEvent::Removal, path_);
  cv_.notify_all();
}

void SimTransport::ReplugLocked(bool newPath) {
  if (plugged_) return;
  if (newPath) path_ = path_ == kSimPathA ? kSimPathB : kSimPathA;
  plugged_ = true;
  events_.emplace_back(SimEvent::Arrival, path_);
}

void SimTransport::PlayTimelineLocked(std::int64_t now) {
  const Scenario& sc = meter_.scenario();
  if (sc.unplugAtMs && !unplugPlayed_ && now >= *sc.unplugAtMs) {
    unplugPlayed_ = true;
    UnplugLocked();
  }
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
  out.push_back({"sim:keyboard", 0x046D, 0xC31C, "USB Keyboard", "Logitech"});
  if (plugged_)
    out.push_back({path_, kSimVendorId, kSimProductId, meter_.scenario().product,
                   !meter_.scenario().manufacturer.empty() ? meter_.scenario().manufacturer : boot_ ? "BOOT" : "APP"});
  return out;
}

bool SimTransport::Open(const std::string& path) {
  std::lock_guard lk(mutex_);
  PlayTimelineLocked(NowMs());
  if (!plugged_ || path != path_) return false;
  open_ = true;
  replies_.clear();
  return true;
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

bool SimTransport::Write(const OutReport& report) {
  std::lock_guard lk(mutex_);
  const std::int64_t now = NowMs();
  PlayTimelineLocked(now);
  if (!open_) return false;
  if (boot_) return true;  // the bootloader ignores application frames
  const Scenario& sc = meter_.scenario();
  if (sc.silentAfterMs && now >= *sc.silentAfterMs) return true;
  auto reply = meter_.Handle(report, now);
  if (!reply) return true;
  const bool isLive = report[2] == std::uint8_t(Cmd::BlockRead) && U16(report.data() + 3) == kAddrLive;
  if (isLive && sc.silentLiveAfterMs && now >= *sc.silentLiveAfterMs) return true;
  replies_.push_back({now + sc.lateMs, *reply});
  cv_.notify_all();
  return true;
}

int SimTransport::Read(InReport& report, int timeoutMs) {
  std::unique_lock lk(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const std::int64_t now = NowMs();
    PlayTimelineLocked(now);
    if (!open_) return -1;
    const Scenario& sc = meter_.scenario();
    if (sc.zeroReadAtMs && !zeroReadPlayed_ && now >= *sc.zeroReadAtMs) {
      zeroReadPlayed_ = true;
      report.fill(0);
      return 0;
    }
    if (!replies_.empty() && replies_.front().dueMs <= now) {
      report = replies_.front().report;
      replies_.pop_front();
      return kInReportSize;
    }
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    // Wake for the next due reply, a new reply, or the deadline; 5 ms keeps the timeline moving.
    auto wake = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    if (!replies_.empty()) {
      const auto dueIn = std::chrono::milliseconds(std::max<std::int64_t>(0, replies_.front().dueMs - now));
      wake = std::min(wake, std::chrono::steady_clock::now() + dueIn);
    }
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
  PlayTimelineLocked(NowMs());
  auto out = std::move(events_);
  events_.clear();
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
  boot_ = on;
}

}  // namespace voltarc::sim
