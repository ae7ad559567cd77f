/*
 * Wires each maintenance logic object to its own timer service, view and reply routes, and tears
 * them down so nothing fires into freed logic. The calibration session also taps block reads
 * through ViewTap to drive OpenAndRead's retried read, with its own timer id on the same service.
 */
#include "core/maint/maintenance_sessions.h"

namespace voltarc::maint {

CalibrationSession::CalibrationSession(Ports ports)
    : view_(ports.view, [this](CalArea area) { OnBlockRead(area); }) {
  // Timer ids other than the retry timer go to the logic.
  timers_ = ports.timers([this](int id) {
    if (id == kReadRetryTimer) RetryRead();
    else logic_->OnTimer(id);
  });
  logic_ = std::make_unique<Calibration>(Calibration::Deps{ports.sender, *timers_, view_, std::move(ports.live)},
                                         ports.backupOption);
}

CalibrationSession::~CalibrationSession() {
  if (session_) session_->RemoveListener(this);
  // Dropping the registrations first means no reply reaches the logic for the rest of teardown.
  registrations_.clear();
  Stop();
  // Timers stop before the logic they call goes.
  timers_.reset();
}

void CalibrationSession::Attach(ReplyRouter& router) { registrations_ = logic_->RegisterReplies(router); }

void CalibrationSession::Follow(MeterSession& session) {
  if (session_) session_->RemoveListener(this);
  session_ = &session;
  session_->AddListener(this);
}

void CalibrationSession::Stop() {
  for (int id : {kCalTimerRead, kCalTimerWrite, kCalTimerStore}) timers_->Stop(id);
  timers_->Stop(kReadRetryTimer);
  // Read and Failed are kept, so readState() still reports the outcome after the dialog closes.
  if (readState_ == ReadState::Reading) readState_ = ReadState::Idle;
}

void CalibrationSession::OpenAndRead() {
  readState_ = ReadState::Reading;
  readTriesLeft_ = kReadTries;
  timers_->Start(kReadRetryTimer, kReadReplyMs);
  logic_->Open();
}

void CalibrationSession::OnBlockRead(CalArea area) {
  if (readState_ != ReadState::Reading) return;
  if (area == logic_->readArea()) {
    timers_->Stop(kReadRetryTimer);
    readState_ = ReadState::Read;
    return;
  }
  RetryRead();
}

// With kReadTries 3, OpenAndRead starts the first wait; each timeout or wrong-area block
// decrements the count, 3 to 2 and 2 to 1 re-request, and 1 to 0 sets Failed, giving three waits
// in all.
void CalibrationSession::RetryRead() {
  if (readState_ != ReadState::Reading) {
    timers_->Stop(kReadRetryTimer);
    return;
  }
  if (--readTriesLeft_ <= 0) {
    timers_->Stop(kReadRetryTimer);
    readState_ = ReadState::Failed;
    return;
  }
  timers_->Start(kReadRetryTimer, kReadReplyMs);
  logic_->Read();
}

MeterSettingsSession::MeterSettingsSession(Ports ports) {
  timers_ = ports.timers([this](int id) { logic_->OnTimer(id); });
  logic_ = std::make_unique<MeterSettings>(ports.sender, *timers_, ports.view);
}

MeterSettingsSession::~MeterSettingsSession() {
  registrations_.clear();
  Stop();
  timers_.reset();
}

void MeterSettingsSession::Attach(ReplyRouter& router) { registrations_ = logic_->RegisterReplies(router); }

void MeterSettingsSession::Stop() {
  for (int id : {kSetTimerRead, kSetTimerWrite, kSetTimerStore, kSetTimerRecording}) timers_->Stop(id);
}

}  // namespace voltarc::maint
