/*
 * Holds the trigger panel's control state and turns requests into register writes to the meter. It
 * then updates the controls from the meter's replies and its own poll timers, and pushes them to a
 * TriggerView. Detection writes the detect register and polls it. A QC-class find selects each of
 * five protocols in turn and enables those that answer. Selecting a protocol polls the select
 * register until it is active or refused; once active, that protocol's level controls and the
 * automatic test are enabled. Four timers — detect poll, select poll, slider hold and auto step —
 * are started and stopped here, and OnTimer dispatches them.
 */
#include "core/trigger/trigger_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/link/layouts.h"
#include "core/link/routes.h"
#include "core/trigger/auto_test.h"

namespace voltarc::trigger {
namespace {

using C = TriggerControl;

constexpr std::array kProtocolRadios{C::Qc2, C::Qc3, C::Fcp, C::Scp, C::Afc};
// The order the class's protocols are tried in after a QC-class find; each has a radio in
// kProtocolRadios.
constexpr std::array kQcClass{Protocol::Qc2, Protocol::Qc3, Protocol::Fcp, Protocol::Scp, Protocol::Afc};
constexpr std::array kLevelRadios{C::Level5V, C::Level9V, C::Level12V, C::Level20V};
constexpr std::array kFixedLevelRadios{C::Level5V, C::Level9V, C::Level12V};
// The step interval's bounds; the lower one is the single-precision 0.05 the box compares with.
constexpr double kIntervalLow = double(0.05f);
constexpr double kIntervalHigh = 10.0;
// Shown in messages instead of the single-precision bound.
constexpr double kIntervalLowShown = 0.05;

std::optional<C> RadioOf(Protocol p) {
  switch (p) {
    case Protocol::Qc2: return C::Qc2;
    case Protocol::Qc3: return C::Qc3;
    case Protocol::Fcp: return C::Fcp;
    case Protocol::Scp: return C::Scp;
    case Protocol::Afc: return C::Afc;
    default: return std::nullopt;
  }
}

// The charger makers' families: choosing one protocol rules out the others' radios.
int FamilyIndex(Protocol p) {
  // QC2.0 and QC3.0 share group 0, FCP and SCP group 1, and everything else group 2.
  switch (p) {
    case Protocol::Qc2:
    case Protocol::Qc3: return 0;
    case Protocol::Fcp:
    case Protocol::Scp: return 1;
    default: return 2;
  }
}

}  // namespace

// Skips spaces, tabs and one '+', which from_chars does not take, then reads the longest numeric
// prefix. No number, overflow, infinity or NaN all give 0. Example: " +1.5s" gives 1.5 and "abc"
// gives 0.
double ParseLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double v = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

TriggerPanel::TriggerPanel(MeterSender& sender, TimerService& timers, TriggerView& view)
    : sender_(sender), timers_(timers), view_(view) {
  // Only the two detect buttons start enabled; nothing else is usable before a detection.
  controls_[C::DetectQcClass].enabled = true;
  controls_[C::DetectSfcp].enabled = true;
}

void TriggerPanel::RegisterReplies(ReplyRouter& router) {
  auto key = [](TriggerReg reg) { return routes::RegisterAnswered(std::uint16_t(reg)); };
  registrations_.push_back(
      router.Register(key(TriggerReg::Detect), "trigger detect", [this](const ReplyView& r) { OnDetectReply(r); }));
  registrations_.push_back(
      router.Register(key(TriggerReg::Select), "trigger select", [this](const ReplyView& r) { OnSelectReply(r); }));
  registrations_.push_back(router.Register(key(TriggerReg::DetectAll), "trigger detect all",
                                           [this](const ReplyView& r) { OnDetectAllReply(r); }));
  registrations_.push_back(
      router.Register(key(TriggerReg::Exit), "trigger exit", [this](const ReplyView& r) { OnExitReply(r); }));
}

void TriggerPanel::Show() {
  // Recomputed on every Show from protocol_, so it never goes stale.
  controls_.noProtocolSelected = !LevelRegister(protocol_).has_value();
  view_.ShowControls(controls_);
}

void TriggerPanel::SetProtocol(Protocol p) { protocol_ = p; }

// The first payload byte says write or read. Replies carry it as index(), which the handlers
// compare with kRegWrite and kRegRead. The send result is dropped.
void TriggerPanel::Write(TriggerReg reg, std::uint8_t value) {
  const std::uint8_t payload[] = {proto::kRegWrite, value};
  (void)sender_.SendCommand(std::uint8_t(proto::Cmd::RegisterAccess), std::uint16_t(reg), payload);
}

void TriggerPanel::Read(TriggerReg reg, std::uint8_t argument) {
  const std::uint8_t payload[] = {proto::kRegRead, argument};
  (void)sender_.SendCommand(std::uint8_t(proto::Cmd::RegisterAccess), std::uint16_t(reg), payload);
}

void TriggerPanel::WriteLevel(int value) {
  // Without a protocol there is no level register: nothing is written.
  const auto reg = LevelRegister(protocol_);
  if (!reg) return;
  Write(*reg, std::uint8_t(value));
  // The view hears of each level after it is sent; TriggerJob times its measurement from this.
  view_.LevelWritten(*reg, std::uint8_t(value));
}

// ready is false while the meter is busy, which disables both detect buttons.
void TriggerPanel::ResetControls(bool ready) {
  controls_[C::DetectQcClass].enabled = ready;
  controls_[C::DetectSfcp].enabled = ready;
  for (C c : kProtocolRadios) controls_[c] = {};
  for (C c : kLevelRadios) controls_[c] = {};
  controls_[C::Qc3Step].enabled = false;
  controls_[C::ScpSlider].enabled = false;
  controls_[C::AutoTrigger] = {};
  // The box that runs the automatic test is cleared: its steps end with it.
  timers_.Stop(kAutoStepTimer);
}

void TriggerPanel::Detect() {
  StopTrying();
  SetProtocol(Protocol::DetectingQcClass);
  // The same value is sent again as the read argument of each detect poll.
  Write(TriggerReg::Detect, std::uint8_t(Protocol::DetectingQcClass));
  // The detect buttons stay enabled until the meter confirms the start.
  ResetControls(true);
  Show();
}

void TriggerPanel::DetectSfcp() {
  StopTrying();
  SetProtocol(Protocol::DetectingSfcp);
  Write(TriggerReg::Detect, std::uint8_t(Protocol::DetectingSfcp));
  ResetControls(true);
  Show();
}

void TriggerPanel::OnDetectReply(const ReplyView& r) {
  const std::uint8_t value = r.U8(layout::kRegisterReply.value.offset);
  if (r.index() == proto::kRegWrite) {
    // A write echo other than started leaves everything as it is, with no polling.
    if (value != kDetectStarted) return;
    pollCounter_ = 0;
    timers_.Start(kDetectPollTimer, kDetectPollMs);
    ResetControls(false);
  } else if (r.index() == proto::kRegRead) {
    if (value == kDetectBusy) {
      // Busy reads only count; OnTimer gives up once the count passes kDetectPollLimit.
      ++pollCounter_;
      return;
    }
    if (value == kQcClassFound) {
      // Which of the class's protocols the charger speaks is learnt by selecting each in
      // turn; only those it answered are offered.
      pollCounter_ = 0;
      timers_.Stop(kDetectPollTimer);
      toTry_.assign(kQcClass.begin(), kQcClass.end());
      answered_.clear();
      TryNext();
    } else if (value == kSfcpFound || value == kSfcpFoundAlt) {
      timers_.Stop(kDetectPollTimer);
      SetProtocol(Protocol::Sfcp);
      // SFCP needs no selection: its three fixed-level radios are enabled at once.
      for (C c : kFixedLevelRadios) controls_[c].enabled = true;
    } else if (value == kNothingFound || value == kNothingFoundAlt) {
      timers_.Stop(kDetectPollTimer);
      ResetControls(true);
    } else {
      // Unknown values change nothing and skip Show.
      return;
    }
  } else {
    return;
  }
  Show();
}

// Takes one protocol per call. When none are left, the detect buttons and the radios of answered
// protocols are enabled; if none answered, everything resets.
void TriggerPanel::TryNext() {
  if (toTry_.empty()) {
    trying_ = Protocol::None;
    timers_.Stop(kSelectPollTimer);
    if (answered_.empty()) {
      ResetControls(true);
    } else {
      controls_[C::DetectQcClass].enabled = true;
      controls_[C::DetectSfcp].enabled = true;
      // answered_ only ever holds kQcClass members, each of which has a radio.
      for (Protocol p : answered_) controls_[*RadioOf(p)].enabled = true;
    }
    Show();
    return;
  }
  trying_ = toTry_.front();
  toTry_.erase(toTry_.begin());
  tryPolls_ = 0;
  Write(TriggerReg::Select, std::uint8_t(trying_));
  timers_.Start(kSelectPollTimer, kSelectPollMs);
}

void TriggerPanel::Tried(bool answered) {
  timers_.Stop(kSelectPollTimer);
  if (answered) answered_.push_back(trying_);
  // The view hears before the next trial starts, so it can still read this protocol's result.
  view_.ProtocolTried(trying_, answered);
  TryNext();
}

void TriggerPanel::StopTrying() {
  // answered_ is left as it is; only the trials still pending are dropped.
  if (trying_ == Protocol::None) return;
  trying_ = Protocol::None;
  toTry_.clear();
  timers_.Stop(kSelectPollTimer);
}

void TriggerPanel::Refused() {
  timers_.Stop(kSelectPollTimer);
  const Protocol p = protocol_;
  // Clearing the radios is what TriggerJob reads as a refusal.
  ResetControls(true);
  view_.ProtocolRefused(p);
}

void TriggerPanel::SelectProtocol(Protocol p) {
  const auto radio = RadioOf(p);
  // Ignored while trying, since the trials use the same register. Example: choosing SCP keeps FCP
  // enabled and disables QC2.0, QC3.0 and AFC.
  if (!radio || trying()) return;
  Write(TriggerReg::Select, std::uint8_t(p));
  SetProtocol(p);
  for (C c : kProtocolRadios) controls_[c].checked = c == *radio;
  for (Protocol other : {Protocol::Qc2, Protocol::Qc3, Protocol::Fcp, Protocol::Scp, Protocol::Afc})
    if (FamilyIndex(other) != FamilyIndex(p)) controls_[*RadioOf(other)].enabled = false;
  pollCounter_ = 0;
  timers_.Start(kSelectPollTimer, kSelectPollMs);
  Show();
}

void TriggerPanel::OnSelectReply(const ReplyView& r) {
  const std::uint8_t value = r.U8(layout::kRegisterReply.value.offset);
  if (trying()) {
    // During trials, a write echo answers only when accepted, and a read once it is no longer
    // busy. The two failure values count as not answered; anything else keeps the polling going.
    if (r.index() == proto::kRegWrite ? value == kSelectAccepted : value != kSelectBusy) {
      Tried(value != kSelectFailed && value != kSelectFailedAlt);
    }
    return;
  }
  if (r.index() == proto::kRegWrite) {
    if (value != kSelectAccepted) return;
    ProtocolActive();
  } else if (r.index() == proto::kRegRead) {
    if (value == kSelectBusy) {
      ++pollCounter_;
      return;
    }
    if (value == kSelectFailed || value == kSelectFailedAlt) {
      Refused();
    } else {
      ProtocolActive();
    }
  } else {
    return;
  }
  Show();
}

void TriggerPanel::ProtocolActive() {
  switch (protocol_) {
    case Protocol::Qc2:
      for (C c : kLevelRadios) controls_[c].enabled = true;
      controls_[C::Qc3Step].enabled = false;
      break;
    case Protocol::Qc3:
      controls_[C::Qc3Step].enabled = true;
      for (C c : kLevelRadios) controls_[c].enabled = false;
      break;
    case Protocol::Scp:
      controls_[C::ScpSlider].enabled = true;
      for (C c : kFixedLevelRadios) controls_[c].enabled = false;
      controls_.sliderMin = kScpMin;
      controls_.sliderMax = kScpMax;
      controls_.sliderTick = kScpTickFrequency;
      controls_.sliderPos = kScpStartPosition;
      // -1 matches no slider position, so nothing counts as already sent.
      sliderSent_ = -1;
      break;
    case Protocol::Fcp:
    case Protocol::Afc:
      controls_[C::ScpSlider].enabled = false;
      for (C c : kFixedLevelRadios) controls_[c].enabled = true;
      break;
    default: break;
  }
  // An automatic test needs a level register to step.
  controls_[C::AutoTrigger].enabled = LevelRegister(protocol_).has_value();
  pollCounter_ = 0;
  timers_.Stop(kSelectPollTimer);
}

// The index is both the radio and the byte written: 5V is 0 and 20V is 3.
void TriggerPanel::SetLevel(int index) {
  if (index < 0 || index >= int(kLevelRadios.size())) return;
  for (std::size_t i = 0; i < kLevelRadios.size(); ++i) controls_[kLevelRadios[i]].checked = int(i) == index;
  WriteLevel(index);
  Show();
}

void TriggerPanel::StepQc3(bool up) { WriteLevel(up ? kQc3StepUp : kQc3StepDown); }

void TriggerPanel::MoveSlider(int position) {
  // Clamped to the slider range. While held, only the position is stored, and the hold timer
  // writes the latest one, at most one write per kSliderHoldMs.
  controls_.sliderPos = std::clamp(position, controls_.sliderMin, controls_.sliderMax);
  if (sliderHold_) return;
  WriteLevel(controls_.sliderPos);
  sliderSent_ = controls_.sliderPos;
  sliderHold_ = true;
  timers_.Start(kSliderHoldTimer, kSliderHoldMs);
}

void TriggerPanel::DetectAll() {
  StopTrying();
  SetProtocol(Protocol::None);
  Write(TriggerReg::DetectAll, kDetectAllValue);
  ResetControls(true);
  Show();
}

void TriggerPanel::OnDetectAllReply(const ReplyView& r) {
  // Only a confirmed start disables the detect buttons; other replies are ignored.
  if (r.index() != proto::kRegWrite || r.U8(layout::kRegisterReply.value.offset) != kDetectAllStarted) return;
  ResetControls(false);
  Show();
}

void TriggerPanel::Exit() {
  StopTrying();
  Write(TriggerReg::Exit, kExitValue);
  ResetControls(true);
  Show();
}

void TriggerPanel::OnExitReply(const ReplyView&) {
  // Any exit reply, whatever its value, ends all polling and the slider hold, and re-enables
  // detection.
  timers_.Stop(kDetectPollTimer);
  timers_.Stop(kSelectPollTimer);
  timers_.Stop(kSliderHoldTimer);
  sliderHold_ = false;
  controls_[C::DetectQcClass].enabled = true;
  controls_[C::DetectSfcp].enabled = true;
  Show();
}

IntervalEdit TriggerPanel::EditInterval(std::string_view text) {
  const auto e = CheckInterval(text);
  // A rejected text leaves intervalS_ unchanged.
  if (e.accepted) intervalS_ = ParseLeadingNumber(text);
  return e;
}

IntervalEdit CheckInterval(std::string_view text) {
  const double v = ParseLeadingNumber(text);
  IntervalEdit e;
  // Example: "0.05" parses below double(0.05f) and is rejected, while "0.051" is accepted and
  // shown as "0.05". Text without a number parses as 0 and lands in the too-small branch.
  if (v > kIntervalLow && v <= kIntervalHigh) {
    e.accepted = true;
    e.shown = FormatFixed(v, 2);
  } else if (v > kIntervalHigh) {
    e.shown = FormatFixed(kIntervalHigh, 3);
    e.tooLarge = true;
    e.bound = FormatFixed(kIntervalHigh, 1);
    e.warning = Text::Verbatim("%1\n%2").Arg(kIntervalErrorText).Arg(Text(kIntervalTooLarge).Arg(e.bound));
  } else {
    e.shown = FormatFixed(kIntervalLowShown, 3);
    e.bound = FormatFixed(kIntervalLowShown, 2);
    e.warning = Text::Verbatim("%1\n%2").Arg(kIntervalErrorText).Arg(Text(kIntervalTooSmall).Arg(e.bound));
  }
  return e;
}

void TriggerPanel::SetAutoTrigger(bool checked, TestPattern pattern) {
  if (!checked) {
    timers_.Stop(kAutoStepTimer);
    controls_[C::AutoTrigger].checked = false;
    // Unchecking the test also leaves trigger mode.
    Exit();
    return;
  }
  controls_[C::AutoTrigger].checked = true;
  pattern_ = pattern;
  const auto family = FamilyOf(protocol_);
  // A protocol without a family starts at 0, and AutoStep then writes nothing.
  level_ = family ? AutoStartLevel(*family, pattern) : 0;
  // The first level is written on the first tick, not here. Example: 0.25 s gives 250 ms; the
  // period is never below 1 ms.
  timers_.Start(kAutoStepTimer, int(std::max<long long>(1, std::llround(intervalS_ * 1000.0))));
  Show();
}

void TriggerPanel::AutoStep() {
  const auto family = FamilyOf(protocol_);
  if (!family) return;
  const auto step = NextAutoStep(*family, pattern_, level_);
  level_ = step.level;
  pattern_ = step.pattern;
  if (step.end != AutoEnd::None) {
    timers_.Stop(kAutoStepTimer);
    // The ending step is still written below, after its notice.
    view_.ShowNotice(step.end == AutoEnd::SingleDone ? kSingleTestDone : kQc3LoopImpossible);
  }
  WriteLevel(step.write);
}

void TriggerPanel::StopTimers() {
  for (int id : {int(kDetectPollTimer), int(kSelectPollTimer), int(kSliderHoldTimer), int(kAutoStepTimer)})
    timers_.Stop(id);
}

void TriggerPanel::OnTimer(int id) {
  switch (id) {
    case kDetectPollTimer:
      if (pollCounter_ > kDetectPollLimit) {
        timers_.Stop(kDetectPollTimer);
        ResetControls(true);
        Show();
      } else {
        // Reads with protocol_, still the detecting value written by Detect.
        Read(TriggerReg::Detect, std::uint8_t(protocol_));
      }
      break;
    case kSelectPollTimer:
      // Trials count every tick in tryPolls_; a plain selection counts only busy replies in
      // pollCounter_.
      if (trying()) {
        // A protocol that never says it is active counts as not spoken.
        if (++tryPolls_ > kSelectPollLimit) Tried(false);
        else Read(TriggerReg::Select, kSelectPollArgument);
      } else if (pollCounter_ > kSelectPollLimit) {
        Refused();
        Show();
      } else {
        Read(TriggerReg::Select, kSelectPollArgument);
      }
      break;
    case kSliderHoldTimer:
      // A move made while held is written now, so the charger ends where the slider ends.
      if (controls_.sliderPos != sliderSent_ && LevelRegister(protocol_)) {
        WriteLevel(controls_.sliderPos);
        sliderSent_ = controls_.sliderPos;
      } else {
        // Nothing new to send, so the hold ends and the next MoveSlider writes at once.
        sliderHold_ = false;
        timers_.Stop(kSliderHoldTimer);
      }
      break;
    case kAutoStepTimer: AutoStep(); break;
    default: break;
  }
}

}  // namespace voltarc::trigger
