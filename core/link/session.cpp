/*
 * Runs the meter's connection lifecycle on the control thread. Start, plugging, resume and a meter
 * choice all reach OpenAndConnect, which runs ConnectedSequence or DisconnectedSequence. A normal
 * meter then gets the identify timer: its ticks send the request for the current step, while
 * router callbacks advance identStep_ from Hello through ConfigBlock to Done. On the tick after
 * Done the session goes Online and polls live data; each poll tick counts commCountdown_ down and
 * each live report refills it, so silence ends in Lost. Listeners are called over a copy of the
 * list, so one may add or remove itself while being called.
 */
#include "core/link/session.h"

#include <algorithm>
#include <cstdio>

#include "core/base/text.h"
#include "core/link/device_choice.h"
#include "core/link/layouts.h"
#include "core/link/routes.h"

namespace voltarc {

using namespace proto;

namespace {

// The code byte that asks for an identification step (only the three command steps).
IdentifyCode CodeOf(IdentifyStep step) {
  // Ready and every later step fall to the default; OnTimer asks for a code only for the steps
  // before ConfigBlock.
  switch (step) {
    case IdentifyStep::Hello: return IdentifyCode::Hello;
    case IdentifyStep::FirmwareVersion: return IdentifyCode::FirmwareVersion;
    default: return IdentifyCode::Ready;
  }
}

// The last six characters are kept: "XYZ-123456" gives "123456", and a string of six or fewer
// characters is kept whole.
std::string ModelName(const std::string& productString) {
  return productString.size() > 6 ? productString.substr(productString.size() - 6) : productString;
}

}  // namespace

std::string FormatBootloaderInfo(const std::string& productString) {
  return "Device:" + ModelName(productString) +
         " | BOOT mode (bootloader), no readings: update the firmware, or unplug the meter and plug it in again";
}

// The version holds one decimal digit per part, so 123 prints as V1.2.3. snprintf cuts a line
// longer than the buffer instead of writing past it.
std::string FormatDeviceInfo(const std::string& productString, std::uint32_t version, std::uint32_t build) {
  const std::string name = ModelName(productString);
  char buf[160];
  std::snprintf(buf, sizeof buf, "Device:%s | FW:V%d.%d.%d build %d", name.c_str(), int(version / 100),
                int((version / 10) % 10), int(version % 10), int(build));
  return buf;
}

const char* LinkModeName(LinkMode mode) {
  switch (mode) {
// One case per mode comes from the same list the enum is built from, so a new mode gets its name
// here; "?" is returned only for a value outside the enum.
#define VOLTARC_NAME_ENTRY(name) \
  case LinkMode::name:           \
    return #name;
    VOLTARC_LINK_MODES(VOLTARC_NAME_ENTRY)
#undef VOLTARC_NAME_ENTRY
  }
  return "?";
}

const char* RecorderStateName(RecorderState state) {
  switch (state) {
// As above, from the recorder's state list.
#define VOLTARC_NAME_ENTRY(name, value) \
  case RecorderState::name:             \
    return #name;
    VOLTARC_RECORDER_STATES(VOLTARC_NAME_ENTRY)
#undef VOLTARC_NAME_ENTRY
  }
  return "?";
}

MeterSession::MeterSession(MeterLink& link, const LiveStore& live, ReplyRouter& router, TimerService& timers,
                           LogSink& log, const WallClock& clock, MainView& view)
    : link_(link), live_(live), router_(router), timers_(timers), log_(log), clock_(clock), view_(view) {
  // The lifecycle registers first: the control page follows the meter's rate before anyone
  // else sees the report.
  routes_.push_back(router_.Register(routes::kIdentifyEcho, "lifecycle", [this](const ReplyView& r) { OnIdentifyEcho(r); }));
  // Every handle is kept in routes_, so these registrations, whose handlers capture this, end when
  // the session is destroyed.
  routes_.push_back(router_.Register(routes::kLiveAny, "lifecycle", [this](const ReplyView& r) { OnLive(r); }));
  routes_.push_back(router_.Register(routes::kIdentifyBlocks, "lifecycle", [this](const ReplyView& r) { OnConfigBlock(r); }));
  routes_.push_back(router_.Register(routes::RegisterRead(Reg::SampleRate), "lifecycle",
                                     [this](const ReplyView& r) { OnRateRead(r); }));
}

void MeterSession::SetControlPage(ControlPageReceiver* page) { controlPage_ = page; }

// A null or already added listener is ignored, so each listener is called once per event.
void MeterSession::AddListener(LinkListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void MeterSession::RemoveListener(LinkListener* listener) { std::erase(listeners_, listener); }

// The handler reads the live store when the report is routed, after the reader thread has filled
// it. It runs after the session's own kLiveAny entry, since that one registered first. The caller
// must keep the returned handle alive.
ReplyRouter::Registration MeterSession::OnLiveData(std::string name, LiveHandler handler) {
  return router_.Register(routes::kLiveAny, std::move(name),
                          [this, handler = std::move(handler)](const ReplyView& r) { handler(live_.Snapshot(), r); });
}

// Without a recorder the state reads as Idle.
RecorderState MeterSession::RecorderStateNow() const {
  return recorder_ ? recorder_->State() : RecorderState::Idle;
}

void MeterSession::Log(const Text& text) { LogMessage(log_, clock_, text, true); }

void MeterSession::ShowRecorderState(RecorderState state) {
  if (controlPage_) controlPage_->ShowRecorderState(state);
}

void MeterSession::StopRecordingTimers() {
  if (recorder_) recorder_->StopTiming();
}

bool MeterSession::OpenAndConnect() {
  LinkStatus opened = link_.Open();
  if (!opened) {
    // A meter that is there but may not be opened is not "connected": say why instead.
    openError_ = opened.error();
    Log(opened.error().Describe());
    DisconnectedSequence();
    return false;
  }
  // A good open clears the last failure, so openError() is empty while connected.
  openError_.reset();
  ConnectedSequence();
  return true;
}

void MeterSession::Start() {
  if (link_.FindDevice()) {
    OpenAndConnect();
  } else {
    // A missing meter is remembered as NotFound, with no log line.
    openError_ = MakeLinkError(LinkErrorKind::NotFound);
    DisconnectedSequence();
  }
}

std::string MeterSession::WindowTitle() const {
  // With several meters about, the title says which one this window has.
  if (!link_.bound()) return kMainTitle;
  return std::string(kMainTitle) + " - " + MeterName(link_.deviceInfo());
}

void MeterSession::ConnectedSequence() {
  view_.SetConnectedStatus(true);
  if (link_.bound()) view_.SetTitle(WindowTitle());
  deviceInfo_.clear();
  view_.SetDeviceInfo("");
  view_.EnableAction(MainAction::FirmwareUpdate, true);
  // A meter whose manufacturer string is "BOOT", in any letter case, gets no identification or
  // polling, only the firmware update.
  const bool boot = EqualsIgnoreCase(link_.GetManufacturerString(), "BOOT");
  // Listeners are called over a copy, so one may register or remove itself inside the call.
  for (LinkListener* l : std::vector(listeners_)) l->OnMeterConnected(boot);
  if (boot) {
    mode_ = LinkMode::Bootloader;  // only the firmware update is offered
    view_.SetDeviceInfo(FormatBootloaderInfo(link_.GetProductString()));
    return;
  }
  view_.EnableAction(MainAction::MeterSettings, true);
  view_.EnableAction(MainAction::Calibration, true);
  view_.EnableAction(MainAction::PdAnalyser, true);
  if (controlPage_) {
    controlPage_->SetMeterReady(true);
    if (RecorderStateNow() != RecorderState::Idle) controlPage_->SetRecordingActive(true);
  }
  // Identification restarts from Hello on each connection, driven by the identify timer.
  identStep_ = IdentifyStep::Hello;
  meterIdentified_ = 0;
  mode_ = LinkMode::Identifying;
  timers_.Start(kTimerIdentify, kIdentifyPeriodMs);
}

void MeterSession::DisconnectedSequence() {
  view_.SetConnectedStatus(false);
  deviceInfo_.clear();
  view_.SetDeviceInfo("");
  for (auto b : {MainAction::MeterSettings, MainAction::Calibration, MainAction::FirmwareUpdate, MainAction::PdAnalyser})
    view_.EnableAction(b, false);
  meterIdentified_ = 0;
  for (LinkListener* l : std::vector(listeners_)) l->OnMeterDisconnected();
  // A live recording is paused, not stopped, so the next completed identification can resume it at
  // its own rate.
  if (recorder_ && recorder_->State() != RecorderState::Idle) recorder_->SetState(RecorderState::Paused);
  StopRecordingTimers();
  timers_.Stop(kTimerIdentify);
  timers_.Stop(kTimerPoll);
  view_.SetTitle(WindowTitle());
  mode_ = LinkMode::Disconnected;
  ShowRecorderState(RecorderStateNow());
  if (controlPage_) {
    controlPage_->SetMeterReady(false);
    controlPage_->SetRecordingActive(false);
  }
}

void MeterSession::SetPollPeriod(int periodMs) {
  // Like re-arming a window timer: it (re)starts the poll whatever it was doing.
  pollPeriodMs_ = periodMs;
  timers_.Start(kTimerPoll, periodMs);
}

void MeterSession::SuspendPolling() { timers_.Stop(kTimerPoll); }

bool MeterSession::ResumePolling(int periodMs) {
  if (mode_ != LinkMode::Online || !link_.connected()) return false;
  // The countdown is refilled first, so the time the readout held the link does not count toward
  // the time-out.
  commCountdown_ = kCommCountdownStart;
  SetPollPeriod(periodMs);
  return true;
}

void MeterSession::OnTimer(int id) {
  if (id == kTimerIdentify) {
    // Each tick re-sends the current step's request until its echo advances identStep_, so a
    // refused or lost request repeats every kIdentifyPeriodMs.
    if (identStep_ < IdentifyStep::ConfigBlock) {
      (void)RequestIdentify(link_, std::uint8_t(CodeOf(identStep_)));  // a busy link: the next tick sends again
    } else if (identStep_ == IdentifyStep::ConfigBlock) {
      (void)RequestConfigBlock(link_, 0);
    } else {
      // Done: the poll starts at the default period and a paused recording resumes.
      timers_.Stop(kTimerIdentify);
      if (recorder_ && recorder_->State() == RecorderState::Paused) {
        recorder_->SetState(RecorderState::Running);
        ShowRecorderState(RecorderState::Running);
        // The recording resumes at its own rate, whatever the control page shows now.
        recorder_->RestartTiming(recorder_->RateIndex());
      }
      pollPeriodMs_ = kPollPeriodMs;
      timers_.Start(kTimerPoll, kPollPeriodMs);
      commCountdown_ = kCommCountdownStart;
      mode_ = LinkMode::Online;
    }
  } else if (id == kTimerPoll) {
    // Each tick takes one from the countdown and each Live report puts it back to 10. At 137 ms,
    // ten ticks with no report (about 1.37 s) reach zero.
    --commCountdown_;
    if (commCountdown_ == 0) {
      if (recorder_ && recorder_->State() != RecorderState::Idle) {
        recorder_->SetState(RecorderState::Paused);
        ShowRecorderState(RecorderState::Paused);
      }
      commCountdown_ = kCommCountdownStart;
      Log(kLogTimeout);
      StopRecordingTimers();
      // In Lost the poll stays stopped: ResumePolling refuses it, and the identification of a new
      // connection starts it again.
      timers_.Stop(kTimerPoll);
      mode_ = LinkMode::Lost;
      return;
    }
    // The slow warning is logged from a countdown of 4 down while a write is still pending. The
    // request is still tried, and a Busy refusal waits for the next tick.
    if (link_.writePending() && commCountdown_ < kCommSlowWarnBelow) Log(kLogSlow);
    (void)RequestLiveBlock(link_, LiveIndex::Live);
  }
}

void MeterSession::OnDeviceArrival(const std::string& path) {
  // An arrival at a path other than the open one rescans first; the same non-empty path reopens
  // directly.
  if (!(EqualsIgnoreCase(path, link_.devicePath()) && !link_.devicePath().empty())) {
    const std::string openPath = link_.connected() ? link_.devicePath() : std::string();
    if (!link_.FindDevice()) return;
    // Another meter came: the one open stays undisturbed.
    if (!openPath.empty() && EqualsIgnoreCase(link_.devicePath(), openPath)) return;
  }
  if (OpenAndConnect()) Log(kLogConnected);
}

void MeterSession::OnDeviceRemoval(const std::string& path) {
  // The removal of another device, or of one not connected, changes nothing.
  if (!EqualsIgnoreCase(path, link_.devicePath()) || !link_.connected()) return;
  link_.Close();
  DisconnectedSequence();
  Log(kLogDisconnected);
}

void MeterSession::OnSuspend() {
  // Only a running recording is stopped; a paused one stays paused.
  if (RecorderStateNow() == RecorderState::Running) {
    Log(kLogSuspend);
    if (recorder_) recorder_->StopRecording();
  }
}

void MeterSession::OnResume() {
  Log(kLogResume);
  // The link is closed whatever its state and the meter is looked for afresh. If none is found, no
  // sequence runs here.
  link_.Close();
  if (link_.FindDevice() && OpenAndConnect()) Log(kLogConnected);
}

void MeterSession::ChooseMeter(const std::string& choice) {
  // A recording ends with the meter it measured (what it holds stays on its page).
  if (RecorderStateNow() == RecorderState::Running && recorder_) recorder_->StopRecording();
  if (link_.connected()) {
    link_.Close();
    DisconnectedSequence();
    Log(kLogDisconnected);
  }
  // The choice is set after the old meter is closed, so FindDevice looks for the new one.
  link_.SetDeviceChoice(choice);
  if (link_.FindDevice() && OpenAndConnect()) Log(kLogConnected);
}

void MeterSession::Shutdown() {
  // No disconnected sequence runs, so listeners and the view are not told.
  StopRecordingTimers();
  timers_.Stop(kTimerPoll);
  timers_.Stop(kTimerIdentify);
  link_.Close();
}

void MeterSession::OnIdentified() {
  std::uint32_t v = firmwareVersion_, b = firmwareBuild_;
  // Versions outside 120 to 299 are replaced, and stored, as 110 build 170101, so a reported 305
  // shows V1.1.0 build 170101.
  if (v > kMaxShownVersion || v < kMinShownVersion) {
    v = kFallbackVersion;
    b = kFallbackBuild;
    firmwareVersion_ = v;
    firmwareBuild_ = b;
  }
  if (autoUpdate_) view_.StartUpdateCheck();
  deviceInfo_ = FormatDeviceInfo(link_.GetProductString(), v, b);
  view_.SetDeviceInfo(deviceInfo_);
}

// Identification advances only on the echo of the step it is in: stray or repeated
// replies are ignored, so no count of them can ever reach a step that is not a request.
void MeterSession::OnIdentifyEcho(const ReplyView& r) {
  // The echo's code must equal the code sent for the current step. From ConfigBlock on, no
  // identify echo is wanted.
  if (mode_ != LinkMode::Identifying || identStep_ >= IdentifyStep::ConfigBlock ||
      r.code() != std::uint8_t(CodeOf(identStep_)))
    return;
  switch (identStep_) {
    case IdentifyStep::Hello:
      identStep_ = IdentifyStep::FirmwareVersion;
      break;
    case IdentifyStep::FirmwareVersion:
      // Version and build are read at fixed offsets of the identification reply.
      firmwareVersion_ = r.U32(layout::kIdentifyReply.version.offset);
      firmwareBuild_ = r.U32(layout::kIdentifyReply.build.offset);
      meterIdentified_ = 1;
      OnIdentified();
      for (LinkListener* l : std::vector(listeners_)) l->OnFirmwareKnown();
      identStep_ = IdentifyStep::Ready;
      break;
    case IdentifyStep::Ready:
      // The Ready echo tells listeners whether the version step stored an identification; the next
      // tick then asks for configuration block 0.
      for (LinkListener* l : std::vector(listeners_)) l->OnIdentificationDone(meterIdentified_ != 0);
      identStep_ = IdentifyStep::ConfigBlock;
      break;
    default:
      break;
  }
}

void MeterSession::OnLive(const ReplyView& r) {
  // Only the full Live report, not LiveShort, syncs the control page's rate and refills the
  // countdown.
  if (r.index() == std::uint8_t(LiveIndex::Live)) {
    const int rate = live_.Snapshot().meterRateIndex;
    if (controlPage_ && controlPage_->RateIndex() != rate) controlPage_->SetRateIndex(rate);
    commCountdown_ = kCommCountdownStart;
  }
}

void MeterSession::OnConfigBlock(const ReplyView& r) {
  // Block 0 during the ConfigBlock step ends identification; the next identify tick takes the
  // session online.
  if (mode_ == LinkMode::Identifying && identStep_ == IdentifyStep::ConfigBlock && r.index() == 0)
    identStep_ = IdentifyStep::Done;
}

void MeterSession::OnRateRead(const ReplyView& r) {
  const int rate = r.U8(layout::kRegisterReply.value.offset);
  // A rate index beyond the known rates is not shown: the log is cleared and a read failure is
  // logged.
  if (rate < kRateIndexCount) {
    if (controlPage_) controlPage_->SetRateIndex(rate);
  } else {
    log_.Clear();
    Log(kLogReadFailed);
  }
}

}  // namespace voltarc
