/*
 * Drives one PD request, or a voltage sweep, against a charger through PdCommands as a
 * timer-ticked state machine. Start stores the plan and starts the tick. OnMessage takes the
 * offered PDOs from Source_Capabilities and advances on PS_RDY. OnTimer enforces each state's wait
 * and paces sweep steps. Every Enter resets elapsedMs_, so each wait counts from entering its
 * state. A step is reported through stepDone_ once kFreshReadings meter readings after the PS_RDY
 * have arrived.
 */
#include "core/pd/pd_request_job.h"
#include "core/base/number_format.h"

#include <algorithm>
#include <cstdlib>

#include "core/pd/pd_protocol.h"
#include "core/pd/pd_text.h"

namespace voltarc::pd {
namespace {

std::string Fixed2(double v) { return FormatFixed(v, 2); }

bool IsPps(std::uint32_t pdo) {
  return PdoKindOf(pdo) == kPdoAugmented && kApdoKind.Of(pdo) == std::uint32_t(ApdoKind::SprPps);
}
// Via Field::Milli: a raw minimum of 33 at 0.1 V per count gives 33 * 100 = 3300 mV.
int PpsMinMv(std::uint32_t pdo) { return pps_apdo::kMinVoltage.Milli(pdo); }
int PpsMaxMv(std::uint32_t pdo) { return pps_apdo::kMaxVoltage.Milli(pdo); }

// A message the charger (the source, on SOP) sent, other than its GoodCRCs.
bool FromCharger(const PdCaptureRecord& r) {
  // On SOP the power-role bit is 1 for the source, so the sink's messages are dropped here.
  return r.kind() == std::uint8_t(RecordKind::Sop) && header::kPowerRole.Flag(r.header()) && !r.isGoodCrc() &&
         !r.extended();
}

bool IsControl(const PdCaptureRecord& r, ControlMsg m) { return r.objectCount() == 0 && r.type() == int(m); }

}  // namespace

// A fixed PDO with raw voltage 100 and raw current 300 reads "5.00 V fixed, 3.00 A".
std::string DescribePdo(std::uint32_t pdo) {
  switch (PdoKindOf(pdo)) {
    case kPdoFixed:
      return Fixed2(fixed_pdo::kVoltage.Value(pdo)) + " V fixed, " + Fixed2(fixed_pdo::kCurrent.Value(pdo)) + " A";
    case 1: return "battery supply";
    case 2: return "variable supply";
    default:
      if (!IsPps(pdo)) return "augmented supply";
      return Fixed2(PpsMinMv(pdo) / 1000.0) + "-" + Fixed2(PpsMaxMv(pdo) / 1000.0) + " V programmable, " +
             Fixed2(pps_apdo::kCurrent.Value(pdo)) + " A";
  }
}

PdRequestJob::PdRequestJob(PdCommands& commands, TimerService& timers, Reading reading, StepDone stepDone, Note note)
    : commands_(commands),
      timers_(timers),
      reading_(std::move(reading)),
      stepDone_(std::move(stepDone)),
      note_(std::move(note)) {}

// offered_ is cleared so a restarted job never checks its plan against PDOs from an earlier run.
void PdRequestJob::Start(const PdRequestPlan& plan) {
  plan_ = plan;
  error_.clear();
  offered_.clear();
  Enter(State::WaitCapabilities);
  timers_.Start(kTickTimer, kTickMs);
}

void PdRequestJob::Enter(State s) {
  state_ = s;
  elapsedMs_ = 0;
  if (s == State::Done) timers_.Stop(kTickTimer);
}

void PdRequestJob::Fail(const std::string& reason) {
  error_ = reason;
  Enter(State::Done);
}

void PdRequestJob::OnMessage(const PdCaptureRecord& r) {
  if (state_ == State::Done) return;
  // A Hard Reset fails the job only while a request is outstanding.
  if (r.isHardReset() && state_ == State::WaitAnswer) return Fail("the charger answered with a Hard Reset");
  if (!FromCharger(r)) return;
  // Each new list replaces offered_, but only the two capability-waiting states advance; pdo_,
  // once chosen, is kept.
  if (r.objectCount() > 0 && r.type() == int(DataMsg::Source_Capabilities)) {
    offered_.clear();
    for (int i = 0; i < r.objectCount(); ++i) offered_.push_back(r.object(i));
    if (state_ == State::WaitCapabilities || state_ == State::AskedCapabilities) Enter(State::WaitContract);
    return;
  }
  if (IsControl(r, ControlMsg::PS_RDY)) {
    // A PS_RDY before our request ends the charger's own first contract, and the request goes out
    // then; one after it accepts ours.
    if (state_ == State::WaitContract) {
      SendRequest();
    } else if (state_ == State::WaitAnswer) {
      const auto now = reading_ ? reading_() : std::nullopt;
      // Readings are counted from this serial; with no reading source it is 0, and the step can
      // only time out.
      serialAtReady_ = now ? now->serial : 0;
      Enter(State::WaitReadings);
    }
    return;
  }
  if (state_ != State::WaitAnswer) return;
  // Wait counts as a refusal too, so the request is not retried.
  for (auto [m, name] : {std::pair{ControlMsg::Reject, "Reject"}, std::pair{ControlMsg::Wait, "Wait"},
                         std::pair{ControlMsg::Not_Supported, "Not_Supported"}}) {
    if (IsControl(r, m)) return Fail(std::string("the charger refused the request (") + name + ")");
  }
}

bool PdRequestJob::CheckPlan() {
  const int n = int(offered_.size());
  // position is 1-based: with three offered PDOs, both 0 and 4 fail.
  if (plan_.position < 1 || plan_.position > n) {
    Fail("PDO " + std::to_string(plan_.position) + " is not offered: the charger offers " + std::to_string(n) +
         (n == 1 ? " PDO" : " PDOs"));
    return false;
  }
  pdo_ = offered_[std::size_t(plan_.position - 1)];
  const std::string name = "PDO " + std::to_string(plan_.position) + " (" + DescribePdo(pdo_) + ")";
  // A fixed PDO can only be taken as offered, so any voltage in the plan is an error.
  if (PdoKindOf(pdo_) == kPdoFixed) {
    if (plan_.millivolts || plan_.sweepToMv) {
      Fail(name + " is a fixed supply: millivolts and sweeps need a programmable one");
      return false;
    }
    if (note_) note_("PDO " + std::to_string(plan_.position) + ": " + DescribePdo(pdo_));
    return true;
  }
  if (!IsPps(pdo_)) {
    Fail(name + " cannot be requested here: only fixed and programmable supplies can");
    return false;
  }
  // The single target and the sweep end must both lie inside the PPS range.
  for (auto mv : {plan_.millivolts, plan_.sweepToMv}) {
    if (mv && (*mv < PpsMinMv(pdo_) || *mv > PpsMaxMv(pdo_))) {
      Fail(std::to_string(*mv) + " mV is outside the range of " + name + ": " + std::to_string(PpsMinMv(pdo_)) + "-" +
           std::to_string(PpsMaxMv(pdo_)) + " mV");
      return false;
    }
  }
  if (note_) note_("PDO " + std::to_string(plan_.position) + ": " + DescribePdo(pdo_));
  commands_.OnProgrammablePdoDecoded(pdo_);
  // With no target voltage, the request starts from the slider's present position.
  currentMv_ = plan_.millivolts.value_or(commands_.controls().slider.pos);
  return true;
}

void PdRequestJob::SendRequest() {
  // The first request: the plan is checked against what the charger offers.
  if (state_ == State::WaitContract && !CheckPlan()) return;
  commands_.SetSelectedPdo(RequestTarget{pdo_, plan_.position});
  // Fixed PDOs use the PDO request command; programmable ones use the slider path, which carries
  // the voltage.
  if (PdoKindOf(pdo_) == kPdoFixed) {
    commands_.RequestSelectedPdo();
  } else {
    // The slider moved and let go: the request for its position goes out at once.
    commands_.OnSliderStep(currentMv_);
    commands_.OnSliderEndDrag();
  }
  // The sweep interval counts from here, so it includes the waits for the answer and the readings.
  sinceRequestMs_ = 0;
  Enter(State::WaitAnswer);
}

void PdRequestJob::AfterStep() {
  // Done after a single request, or once the sweep reaches its end voltage.
  if (!plan_.sweepToMv || currentMv_ == *plan_.sweepToMv) return Enter(State::Done);
  Enter(State::WaitInterval);
}

void PdRequestJob::OnTimer(int id) {
  if (id != kTickTimer || state_ == State::Done) return;
  elapsedMs_ += kTickMs;
  sinceRequestMs_ += kTickMs;
  switch (state_) {
    case State::WaitCapabilities:
      if (elapsedMs_ >= kCapabilitiesWaitMs) {
        if (note_) note_("no capabilities on attach: sending Get_Source_Cap");
        commands_.Send(PdButton::GetSourceCap);
        // Entering resets elapsedMs_, which gives the charger another full kCapabilitiesWaitMs to
        // answer.
        Enter(State::AskedCapabilities);
      }
      break;
    case State::AskedCapabilities:
      if (elapsedMs_ >= kCapabilitiesWaitMs) Fail("the charger sent no source capabilities");
      break;
    case State::WaitContract:
      // If the charger sends no PS_RDY within kContractWaitMs, the request is sent anyway.
      if (elapsedMs_ >= kContractWaitMs) SendRequest();
      break;
    case State::WaitAnswer:
      if (elapsedMs_ >= kAnswerWaitMs) Fail("the charger did not answer the request (no PS_RDY)");
      break;
    case State::WaitReadings: {
      const auto now = reading_ ? reading_() : std::nullopt;
      if (now && now->serial >= serialAtReady_ + kFreshReadings) {
        PdRequestOutcome o;
        o.position = plan_.position;
        o.pdo = pdo_;
        o.programmable = PdoKindOf(pdo_) != kPdoFixed;
        // For a fixed supply, the voltage is the PDO's own: a raw value of 180 gives 9000 mV.
        o.requestedMv = o.programmable ? currentMv_ : fixed_pdo::kVoltage.Milli(pdo_);
        o.vbus = now->volts;
        if (stepDone_) stepDone_(o);
        AfterStep();
      } else if (elapsedMs_ >= kReadingWaitMs) {
        Fail("the meter sent no reading after PS_RDY");
      }
      break;
    }
    case State::WaitInterval:
      if (sinceRequestMs_ >= plan_.intervalMs) {
        const int target = *plan_.sweepToMv;
        const int step = std::abs(plan_.stepMv);
        // Steps by |stepMv| and clamps at the target: going from 5000 to 5500 in 200 mV steps
        // sends 5200, then 5400, then 5500.
        currentMv_ = target > currentMv_ ? std::min(currentMv_ + step, target) : std::max(currentMv_ - step, target);
        SendRequest();
      }
      break;
    case State::Done: break;
  }
}

}  // namespace voltarc::pd
