/*
 * Runs one command-line trigger task as a phase machine on top of a TriggerSession whose view it
 * is. Start picks the first phase. The panel's callbacks (ShowControls, LevelWritten,
 * ProtocolTried, ShowNotice) and the job's own Exit and Select reply handlers move it on, and
 * OnTimer handles the job's three timers. Panel requests that write to the meter wait through
 * WhenFree or the pace timer until the link has no write outstanding. Each waiting phase arms a
 * deadline that turns silence into leaving with a failure. Apart from a rejected interval, every
 * path ends through ExitThenFinish, which leaves trigger mode before Finish records the code and
 * message and stops the session.
 */
#include "core/trigger/trigger_job.h"

#include "core/text/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/link/layouts.h"
#include "core/link/routes.h"

namespace voltarc::trigger {
namespace {

using C = TriggerControl;

struct ProtocolWord {
  const char* word;
  Protocol protocol;
};
constexpr ProtocolWord kProtocolWords[] = {{"qc2", Protocol::Qc2}, {"qc3", Protocol::Qc3}, {"fcp", Protocol::Fcp},
                                           {"scp", Protocol::Scp}, {"afc", Protocol::Afc}, {"sfcp", Protocol::Sfcp}};
constexpr const char* kLevelWords[] = {"5V", "9V", "12V", "20V"};

// Any other protocol, SFCP included, maps to the AFC radio. This is only consulted in Selecting,
// which SFCP never reaches.
C RadioOf(Protocol p) {
  switch (p) {
    case Protocol::Qc2: return C::Qc2;
    case Protocol::Qc3: return C::Qc3;
    case Protocol::Fcp: return C::Fcp;
    case Protocol::Scp: return C::Scp;
    default: return C::Afc;
  }
}

// Takes an optional sign and at most six characters, so the value always fits an int. A lone sign
// or any non-digit fails. Example: "-42" gives -42, while "1234567" is refused by its length.
bool ParseInt(std::string_view s, int& v) {
  if (s.empty() || s.size() > 6) return false;
  std::size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  if (i == s.size()) return false;
  int n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
  }
  v = s[0] == '-' ? -n : n;
  return true;
}

}  // namespace

const char* TriggerJob::PhaseName(Phase p) {
  switch (p) {
#define X(name, text) \
  case Phase::name: return text;
    VOLTARC_TRIGGER_JOB_PHASES(X)
#undef X
  }
  return "unknown";
}

std::optional<Protocol> ParseProtocolName(std::string_view name) {
  for (const auto& w : kProtocolWords)
    if (name == w.word) return w.protocol;
  return std::nullopt;
}

// Every protocol other than QC2.0, QC3.0 and SCP is offered three levels, as ParseLevel accepts.
std::string TriggerLevelError::Message(TextLanguage /*language*/) const {
  if (protocol == Protocol::Qc3) return "qc3 takes up, down or a number of steps (-100 to 100)";
  if (protocol == Protocol::Scp) return "scp takes a level from 50 to 255";
  return std::string(ProtocolName(protocol)) +
         (protocol == Protocol::Qc2 ? " takes 5V, 9V, 12V or 20V" : " takes 5V, 9V or 12V");
}
static_assert(DomainError<TriggerLevelError>);

// QC3.0 yields a signed step count, with up and down as +1 and -1. SCP yields the raw value within
// kScpMin..kScpMax. The rest yield an index into kLevelWords, and only QC2.0 reaches the fourth.
// Example: "12V" gives 2, while "20V" for FCP fails.
Result<int, TriggerLevelError> ParseLevel(Protocol p, std::string_view text) {
  if (p == Protocol::Qc3) {
    if (text == "up") return 1;
    if (text == "down") return -1;
    int steps = 0;
    if (ParseInt(text, steps) && std::abs(steps) <= 100) return steps;
    return TriggerLevelError{p};
  }
  if (p == Protocol::Scp) {
    int v = 0;
    if (ParseInt(text, v) && v >= kScpMin && v <= kScpMax) return v;
    return TriggerLevelError{p};
  }
  const int levels = p == Protocol::Qc2 ? 4 : 3;
  for (int i = 0; i < levels; ++i)
    if (text == kLevelWords[i]) return i;
  return TriggerLevelError{p};
}

// Members initialise in declaration order, so ownTimers_ exists before timers_ binds to it, and
// session_ before panel_ is taken from it. The job's timer service reports to OnTimer; the session
// gets the same factory for its own timers.
TriggerJob::TriggerJob(MeterSender& sender, const TimerFactory& timers, ReplyRouter& router, VbusProbe vbus,
                       LineSink out)
    : sender_(sender),
      ownTimers_(timers([this](int id) { OnTimer(id); })),
      timers_(*ownTimers_),
      vbus_(std::move(vbus)),
      out_(std::move(out)),
      session_(TriggerSession::Ports{sender, timers, *this}),
      panel_(session_.panel()) {
  session_.Attach(router);
  exitReply_ = router.Register(
      routes::RegisterAnswered(std::uint16_t(TriggerReg::Exit)),
      "trigger job exit", [this](const ReplyView&) {
        // Ignored outside Exiting, so only an exit this job asked for ends it.
        if (phase_ != Phase::Exiting) return;
        if (req_.action == TriggerAction::Exit) out_("trigger mode left");
        Finish(pendingCode_, pendingError_);
      });
  // The panel decides the same way; the job only needs to know that it happened.
  selectReply_ = router.Register(
      routes::RegisterAnswered(std::uint16_t(TriggerReg::Select)),
      "trigger job select", [this](const ReplyView& r) {
        // issued_ stays false until this job's select goes out, so an earlier Select reply, such
        // as the last one of the trying phase, is not taken as the answer.
        if (phase_ != Phase::Selecting || !issued_) return;
        const std::uint8_t v = r.U8(layout::kRegisterReply.value.offset);
        const bool active = r.index() == proto::kRegWrite
                                ? v == kSelectAccepted
                                : v != kSelectBusy && v != kSelectFailed && v != kSelectFailedAlt;
        // Only success is taken here. A refusal shows up in ShowControls when the protocol's radio
        // is no longer checked.
        if (active) OnSelected(true);
      });
}

// Set and Auto begin with detection too: of SFCP when that is the requested protocol, otherwise of
// the QC class. Exit goes straight to leaving.
void TriggerJob::Start(const TriggerRequest& request) {
  req_ = request;
  switch (req_.action) {
    case TriggerAction::Detect: Detect(req_.sfcp); break;
    case TriggerAction::Set: Detect(req_.protocol == Protocol::Sfcp); break;
    case TriggerAction::Auto:
      // Checked before anything is written, so a bad interval ends with code 2 without entering or
      // leaving trigger mode.
      if (!panel_.EditInterval(req_.interval).accepted) {
        Finish(2, "the interval must be above 0.05 s and at most 10 s");
        return;
      }
      Detect(req_.protocol == Protocol::Sfcp);
      break;
    case TriggerAction::Exit: ExitThenFinish(0); break;
  }
}

// Only one deferred action is held, so a second call while waiting replaces the first. The pace
// timer keeps retrying until the link is free.
void TriggerJob::WhenFree(std::function<void()> action) {
  if (!sender_.writePending()) {
    action();
    return;
  }
  whenFree_ = std::move(action);
  timers_.Start(kJobPaceTimer, kPaceMs);
}

void TriggerJob::Deadline(int ms) { timers_.Start(kJobDeadlineTimer, ms); }

// issued_ and sawBusy_ start false so that ShowControls ignores panel updates from before the
// detect write actually went out.
void TriggerJob::Detect(bool sfcp) {
  phase_ = Phase::Detecting;
  issued_ = false;
  sawBusy_ = false;
  Deadline(kDetectDeadlineMs);
  WhenFree([this, sfcp] {
    issued_ = true;
    sfcp ? panel_.DetectSfcp() : panel_.Detect();
  });
}

void TriggerJob::ShowControls(const TriggerControls& c) {
  if (!issued_) return;
  // The QC-class detect button is disabled while the meter detects. An SFCP protocol, or the panel
  // starting its trials, means something was found. The button coming back enabled after being
  // seen disabled, with neither of those, means nothing was found.
  if (phase_ == Phase::Detecting) {
    if (!c[C::DetectQcClass].enabled) sawBusy_ = true;
    const bool sfcp = panel_.protocol() == Protocol::Sfcp;
    if (sfcp || panel_.trying()) OnDetected(true);
    else if (sawBusy_ && c[C::DetectQcClass].enabled) OnDetected(false);
  } else if (phase_ == Phase::Trying) {
    // Trying ends once the panel has no protocol left to try.
    if (!panel_.trying()) OnTried();
  } else if (phase_ == Phase::Selecting) {
    // A refused selection clears the radios, so an unchecked radio reads as failure.
    if (!c[RadioOf(selecting_)].checked) OnSelected(false);
  }
}

void TriggerJob::OnDetected(bool found) {
  timers_.Stop(kJobDeadlineTimer);
  const bool sfcp = req_.action == TriggerAction::Detect ? req_.sfcp : req_.protocol == Protocol::Sfcp;
  const std::string what = sfcp ? "SFCP" : "QC class";
  if (req_.action == TriggerAction::Detect) {
    out_(what + (found ? ": found" : ": not found"));
    if (!found) {
      ExitThenFinish(1, "no " + what + " protocol found");
      return;
    }
  } else if (!found) {
    ExitThenFinish(1, std::string(ProtocolName(req_.protocol)) + " not found: the charger does not speak the " + what +
                          " protocols");
    return;
  }
  // SFCP has no trial or selection step: detection alone makes its levels usable.
  if (sfcp) {
    if (req_.action == TriggerAction::Detect) ExitThenFinish(0);
    else req_.action == TriggerAction::Set ? ApplyLevel() : StartAuto();
    return;
  }
  // The panel now tries each protocol of the class; what the charger answers is reported.
  phase_ = Phase::Trying;
  Deadline(kTryDeadlineMs);
}

void TriggerJob::ProtocolTried(Protocol p, bool answered) {
  if (phase_ == Phase::Trying && req_.action == TriggerAction::Detect)
    out_(std::string(ProtocolName(p)) + (answered ? ": yes" : ": no"));
}

void TriggerJob::OnTried() {
  timers_.Stop(kJobDeadlineTimer);
  const std::vector<Protocol>& found = panel_.answered();
  if (req_.action == TriggerAction::Detect) {
    std::string list = "protocols:";
    // answered() keeps the order the protocols were tried in.
    for (Protocol p : found) list += std::string(" ") + ProtocolName(p);
    if (found.empty()) list += " none";
    out_(list);
    ExitThenFinish(found.empty() ? 1 : 0, found.empty() ? "no protocol could be selected" : "");
    return;
  }
  // Set and Auto need the requested protocol among those the charger answered.
  if (std::find(found.begin(), found.end(), req_.protocol) == found.end()) {
    ExitThenFinish(1, std::string(ProtocolName(req_.protocol)) + " refused by the charger");
    return;
  }
  phase_ = Phase::Selecting;
  selecting_ = req_.protocol;
  issued_ = false;
  Deadline(kSelectDeadlineMs);
  // Not from within the reply that ended the trying: that reply would read as this selection's.
  whenFree_ = [this] {
    issued_ = true;
    panel_.SelectProtocol(selecting_);
  };
  // Unlike WhenFree, this never runs the action at once; it runs on the next pace tick that finds
  // the link free.
  timers_.Start(kJobPaceTimer, kPaceMs);
}

void TriggerJob::OnSelected(bool active) {
  timers_.Stop(kJobDeadlineTimer);
  if (!active) {
    ExitThenFinish(1, std::string(ProtocolName(selecting_)) + " refused by the charger");
    return;
  }
  out_(std::string(ProtocolName(selecting_)) + " active");
  req_.action == TriggerAction::Set ? ApplyLevel() : StartAuto();
}

// QC3.0 reaches its level by |level| single steps, one per pace tick. Other protocols write once
// and then wait kSettleMs before the bus is read. Example: level -3 sends three down steps, then
// settles; level 0 settles on the first tick.
void TriggerJob::ApplyLevel() {
  issued_ = false;
  if (req_.protocol == Protocol::Qc3) {
    phase_ = Phase::Stepping;
    stepsLeft_ = std::abs(req_.level);
    timers_.Start(kJobPaceTimer, kPaceMs);
    return;
  }
  phase_ = Phase::Settling;
  WhenFree([this] {
    if (req_.protocol == Protocol::Scp) panel_.MoveSlider(req_.level);
    else panel_.SetLevel(req_.level);
    timers_.Start(kJobSettleTimer, kSettleMs);
  });
}

// levelsDone_ counts measured levels for the steps limit. The first level is written later, by the
// panel's step timer.
void TriggerJob::StartAuto() {
  phase_ = Phase::Auto;
  levelsDone_ = 0;
  panel_.SetAutoTrigger(true, req_.pattern);
}

// `value` is the byte written, so for QC3.0 it is the step direction, not a count.
void TriggerJob::LevelWritten(TriggerReg, std::uint8_t value) {
  if (phase_ != Phase::Auto) return;
  if (pendingLevel_) {
    // Steps faster than the bus settles: report the earlier one with what is measured now.
    out_("level " + std::to_string(*pendingLevel_) + ", " + VbusText());
    ++levelsDone_;
  }
  pendingLevel_ = value;
  const int intervalMs = int(std::lround(panel_.intervalSeconds() * 1000));
  // Measures after three quarters of the interval, at least 1 ms and at most kSettleMs. Example: 1
  // s gives 750, which is clamped to 700; 0.4 s gives 300.
  timers_.Start(kJobSettleTimer, std::clamp(intervalMs * 3 / 4, 1, kSettleMs));
}

void TriggerJob::ShowNotice(const Text& text) {
  // Kept until the next measurement, so the last level written is still reported before leaving.
  if (phase_ == Phase::Auto) endNotice_ = text;
}

std::string TriggerJob::VbusText() const {
  // An empty probe or no reading both give "VBUS unknown".
  const auto v = vbus_ ? vbus_() : std::nullopt;
  return v ? "VBUS " + FormatFixed(*v, 3) + " V" : std::string("VBUS unknown");
}

void TriggerJob::ExitThenFinish(int code, std::string error) {
  pendingCode_ = code;
  pendingError_ = std::move(error);
  phase_ = Phase::Exiting;
  issued_ = false;
  // Stops a pending auto measurement from being reported after leaving has begun.
  timers_.Stop(kJobSettleTimer);
  Deadline(kExitDeadlineMs);
  WhenFree([this] {
    issued_ = true;
    // While the automatic test runs, unchecking it stops the steps and makes the panel exit.
    // Otherwise a plain exit is written.
    if (panel_.controls()[C::AutoTrigger].checked) {
      panel_.SetAutoTrigger(false, req_.pattern);  // stops the steps and leaves
    } else {
      panel_.Exit();
    }
  });
}

// Does not leave trigger mode itself; a job that entered it gets here through ExitThenFinish.
void TriggerJob::Finish(int code, std::string error) {
  phase_ = Phase::Done;
  exitCode_ = code;
  error_ = std::move(error);
  session_.Stop();
  for (int id : {int(kJobDeadlineTimer), int(kJobSettleTimer), int(kJobPaceTimer)}) timers_.Stop(id);
}

void TriggerJob::OnTimer(int id) {
  if (phase_ == Phase::Done) return;
  switch (id) {
    case kJobDeadlineTimer:
      timers_.Stop(kJobDeadlineTimer);
      if (phase_ == Phase::Exiting) {
        // An earlier failure keeps its code and message. A success whose exit goes unconfirmed
        // becomes code 1 with its own message.
        Finish(pendingCode_ ? pendingCode_ : 1,
               pendingError_.empty() ? "the meter did not confirm leaving trigger mode" : pendingError_);
      } else {
        // Example: a silent detection ends with "...in time (detecting)".
        ExitThenFinish(1, std::string("the meter did not answer in time (") + PhaseName(phase_) + ")");
      }
      break;
    case kJobPaceTimer:
      // The timer is left running, so this check repeats every kPaceMs.
      if (sender_.writePending()) break;
      if (phase_ == Phase::Stepping) {
        // One QC3.0 step per tick, so each step waits for the previous write.
        if (stepsLeft_ > 0) {
          panel_.StepQc3(req_.level > 0);
          --stepsLeft_;
        }
        if (stepsLeft_ == 0) {
          timers_.Stop(kJobPaceTimer);
          phase_ = Phase::Settling;
          timers_.Start(kJobSettleTimer, kSettleMs);
        }
      } else {
        timers_.Stop(kJobPaceTimer);
        // Moved out and cleared before running, so an action that defers another is not wiped out
        // afterwards.
        if (auto action = std::move(whenFree_)) {
          whenFree_ = nullptr;
          action();
        }
      }
      break;
    case kJobSettleTimer:
      timers_.Stop(kJobSettleTimer);
      if (phase_ == Phase::Settling) {
        out_(VbusText());
        Finish(0);
      } else if (phase_ == Phase::Auto && pendingLevel_) {
        out_("level " + std::to_string(*pendingLevel_) + ", " + VbusText());
        pendingLevel_.reset();
        ++levelsDone_;
        if (endNotice_) {
          out_(Render(*endNotice_, TextLanguage::English));  // the job's lines are the command line's
          ExitThenFinish(0);
        } else if (req_.steps > 0 && levelsDone_ >= req_.steps) {
          ExitThenFinish(0);
        }
      }
      break;
    default: break;
  }
}

}  // namespace voltarc::trigger
