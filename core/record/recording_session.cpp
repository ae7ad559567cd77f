/*
 * Builds a recorder and connects it to a timer service, a sampling clock, a journal and the meter
 * session, then registers it with the session. The destructor detaches it, stops sampling and
 * releases the recorder before the timers.
 */
#include "core/record/recording_session.h"

#include "core/link/device_choice.h"
#include "core/link/meter_link.h"

namespace voltarc {

RecordingSession::RecordingSession(Ports ports)
    : session_(ports.session),
      afterRefresh_(std::move(ports.afterRefresh)),
      pages_(std::move(ports.graphTitle)),
      requester_(ports.link),
      live_(ports.live),
      sampling_(std::move(ports.sampling)) {
  // Only the refresh timer id is handled. The recorder these callbacks call is created further
  // down in this constructor.
  timers_ = ports.timers([this](int id) {
    if (id != kRefreshTimerId) return;
    recorder_->OnRefreshTimer();
    if (afterRefresh_) afterRefresh_();
  });
  if (!sampling_)
    sampling_ = std::make_unique<SamplingThread>([this](SamplingThread::Clock::time_point) { recorder_->Tick(); });
  if (!ports.journal.meter) {
    // With several meters about, the journal names the one it records.
    MeterLink& link = ports.session.link();
    ports.journal.meter = [&link] { return link.bound() ? MeterName(link.deviceInfo()) : std::string(); };
  }
  journal_ = std::make_unique<RecordingJournal>(std::move(ports.journal), ports.clock);
  recorder_ = std::make_unique<Recorder>(Recorder::Deps{requester_, live_, *timers_, session_, *sampling_, ports.view,
                                                        ports.log, ports.clock, pages_});
  recorder_->SetJournal(journal_.get());
  session_.SetRecorder(recorder_.get());
}

void RecordingSession::Detach() { session_.SetRecorder(nullptr); }

// Sampling stops before the recorder goes, so no Tick runs on it. The recorder holds references to
// the timer service, so it is released first.
RecordingSession::~RecordingSession() {
  Detach();
  sampling_->Stop();
  recorder_.reset();
  timers_.reset();
}

}  // namespace voltarc
