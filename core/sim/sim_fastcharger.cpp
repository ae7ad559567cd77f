/*
 * Simulates a fast charger reached through the trigger registers: detect and select writes start a
 * job, and later reads of those registers count down busy replies before giving a result.
 * Selection sets the active protocol, and only level writes for that protocol move the bus voltage
 * through the world's setter. Detect, detect-all and exit writes clear all job state and return
 * the bus to 5 V.
 */
#include "core/sim/sim_fastcharger.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/link/frame.h"
#include "core/link/reply_builder.h"

namespace voltarc::sim {

using namespace voltarc::trigger;

namespace {

constexpr std::array<double, 4> kQc2Volts{5.0, 9.0, 12.0, 20.0};
constexpr std::array<double, 3> kFixedVolts{5.0, 9.0, 12.0};
constexpr std::uint8_t kNoneActive = 0;

// The protocol whose level register `reg` is.
Protocol OwnerOf(TriggerReg reg) {
  // Level registers follow LevelQc2 in order; LevelQc2 maps to Protocol(1) and each following
  // register to the next protocol value.
  return Protocol(std::uint16_t(reg) - std::uint16_t(TriggerReg::LevelQc2) + 1);
}

}  // namespace

SimFastCharger::SimFastCharger(unsigned protocols, SimWorld world) : protocols_(protocols), world_(std::move(world)) {}

bool SimFastCharger::Speaks(Protocol p) const {
  switch (p) {
    case Protocol::Qc2:
    // One charger bit covers both QC 2.0 and QC 3.0.
    case Protocol::Qc3: return protocols_ & kChargerQc;
    case Protocol::Fcp: return protocols_ & kChargerFcp;
    case Protocol::Scp: return protocols_ & kChargerScp;
    case Protocol::Afc: return protocols_ & kChargerAfc;
    case Protocol::Sfcp: return protocols_ & kChargerSfcp;
    default: return false;
  }
}

void SimFastCharger::MoveTo(double volts) {
  volts_ = volts;
  if (world_.setVbus) world_.setVbus(volts);
}

void SimFastCharger::Reset() {
  job_ = Job::None;
  busyLeft_ = 0;
  selecting_ = Protocol::None;
  active_ = Protocol::None;
}

void SimFastCharger::OnPowerLoss() {
  // The charger loses the handshake with the meter and falls back to 5 V by itself.
  Reset();
  volts_ = kBaseVolts;
}

std::uint8_t SimFastCharger::DetectRead() {
  // Reads with no detection job pending report nothing found.
  if (job_ != Job::DetectQcClass && job_ != Job::DetectSfcp) return kNothingFound;
  if (busyLeft_ > 0) {
    --busyLeft_;
    return kDetectBusy;
  }
  // The job is not cleared here, so later reads repeat the result; with two busy replies the third
  // read is the first to give one.
  if (job_ == Job::DetectQcClass)
    return protocols_ & (kChargerQc | kChargerFcp | kChargerScp | kChargerAfc) ? kQcClassFound : kNothingFound;
  if (!(protocols_ & kChargerSfcp)) return kNothingFoundAlt;
  // SFCP detection makes SFCP active directly, with no separate select step.
  active_ = Protocol::Sfcp;
  return kSfcpFoundAlt;
}

std::uint8_t SimFastCharger::SelectRead() {
  // Without a pending selection the read reports the active protocol.
  if (job_ != Job::Select) return std::uint8_t(active_);
  if (busyLeft_ > 0) {
    --busyLeft_;
    return kSelectBusy;
  }
  job_ = Job::None;
  // A failed selection leaves the previously active protocol in place.
  if (!Speaks(selecting_)) return kSelectFailedAlt;
  active_ = selecting_;
  MoveTo(kBaseVolts);
  return std::uint8_t(active_);
}

void SimFastCharger::SetLevel(TriggerReg reg, std::uint8_t value) {
  const Protocol owner = OwnerOf(reg);
  // Level writes for a protocol that is not active are ignored.
  if (owner != active_) return;
  switch (owner) {
    case Protocol::Qc2:
      if (value < kQc2Volts.size()) MoveTo(kQc2Volts[value]);
      break;
    case Protocol::Qc3:
      if (value == kQc3StepUp || value == kQc3StepDown) {
        const double next = volts_ + (value == kQc3StepUp ? kQc3StepVolts : -kQc3StepVolts);
        // Whole millivolts, so repeated steps do not drift.
        MoveTo(std::clamp(std::round(next * 1000.0) / 1000.0, kQc3MinVolts, kQc3MaxVolts));
      }
      break;
    case Protocol::Scp:
      // Values below kScpMin leave the voltage unchanged.
      if (value >= kScpMin) MoveTo(kScpOffsetVolts + value * kScpStepVolts);
      break;
    case Protocol::Fcp:
    case Protocol::Afc:
    case Protocol::Sfcp:
      if (value < kFixedVolts.size()) MoveTo(kFixedVolts[value]);
      break;
    default: break;
  }
}

bool SimFastCharger::Handle(const proto::OutReport& req, std::int64_t, std::vector<proto::InReport>& out) {
  const std::optional<AppRequest> q = AppRequest::Parse(req);
  if (!q || !q->Is(proto::Cmd::RegisterAccess)) return false;
  const std::uint16_t addr = q->address();
  // Registers outside the trigger range are left for other peers.
  if (addr < kTriggerRegFirst || addr > kTriggerRegLast) return false;
  const std::uint8_t op = q->index(), value = q->Data(0);
  const auto reg = TriggerReg(addr);
  if (op == proto::kRegRead) {
    std::uint8_t answer = 0;
    if (reg == TriggerReg::Detect) answer = DetectRead();
    else if (reg == TriggerReg::Select) answer = SelectRead();
    else answer = std::uint8_t(active_);
    out.push_back(RegisterReply(addr, op, answer));
    return true;
  }
  // Operations other than read and write are consumed without a reply.
  if (op != proto::kRegWrite) return true;
  // Exit and level writes echo the written value as their acknowledgment.
  std::uint8_t ack = value;
  switch (reg) {
    case TriggerReg::Detect:
      // A new handshake on D+/D- ends whatever the charger was doing.
      Reset();
      MoveTo(kBaseVolts);
      if (value == std::uint8_t(Protocol::DetectingQcClass) || value == std::uint8_t(Protocol::DetectingSfcp)) {
        job_ = value == std::uint8_t(Protocol::DetectingQcClass) ? Job::DetectQcClass : Job::DetectSfcp;
        busyLeft_ = kBusyReplies;
        ack = kDetectStarted;
      } else {
        ack = kNothingFound;
      }
      break;
    case TriggerReg::DetectAll:
      // Detect-all starts no job, so later detect reads answer nothing found.
      Reset();
      MoveTo(kBaseVolts);
      ack = kDetectAllStarted;
      break;
    case TriggerReg::Exit:
      Reset();
      MoveTo(kBaseVolts);
      break;
    case TriggerReg::Select:
      // A select write starts the busy countdown without clearing the active protocol.
      if (value >= std::uint8_t(Protocol::Qc2) && value <= std::uint8_t(Protocol::Afc)) {
        job_ = Job::Select;
        selecting_ = Protocol(value);
        busyLeft_ = kBusyReplies;
        ack = kSelectBusy;
      } else {
        ack = kSelectFailed;
      }
      break;
    default: SetLevel(reg, value); break;
  }
  out.push_back(RegisterReply(addr, op, ack));
  return true;
}

}  // namespace voltarc::sim
