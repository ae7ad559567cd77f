/*
 * Connects the core offline readout session to the GUI. The constructor builds the session with
 * this object as both its view and its host, attaches it to the reply router and makes it follow
 * the meter session. View calls are passed on to the RecordingController's page handling or
 * re-emitted as the progress and finished signals; host calls report the recorder's state and hold
 * or resume the meter session's polling.
 */
#include "ui/record/offline_readout_controller.h"

#include "ui/app/qt_timers.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"
#include "ui/widgets/qt_text.h"

namespace voltarc::ui {

OfflineReadoutController::OfflineReadoutController(RecordingController& recording, MeterSession& session,
                                                   MeterSender& sender, ReplyRouter& router, LogSink& log,
                                                   const WallClock& clock, QObject* parent)
    : QObject(parent),
      recording_(recording),
      session_(session) {
  // The session gets a Qt timer factory tied to this object and the recording controller's page
  // list.
  readoutSession_ = std::make_unique<OfflineReadoutSession>(OfflineReadoutSession::Ports{
      sender, QtTimerService::Factory(this), recording_.pages(), static_cast<OfflineReadoutView&>(*this),
      static_cast<OfflineReadoutHost&>(*this), log, clock});
  readoutSession_->Attach(router);
  readoutSession_->Follow(session_);
}

// The session goes in the destructor body, while this object, its view and host, is still whole.
OfflineReadoutController::~OfflineReadoutController() { readoutSession_.reset(); }

bool OfflineReadoutController::start(const maint::ReadoutRequest& request) { return readout().Start(request); }

// ---------------------------------------------------------------- OfflineReadoutView

void OfflineReadoutController::ShowMessage(const Text& text, const Text& caption) {
  recording_.ShowMessage(text, caption);
}

void OfflineReadoutController::PageCreated(voltarc::CurvePage& page) { recording_.addPage(page); }

void OfflineReadoutController::SetChartTitle(voltarc::CurvePage& page, int group) {
  // A page without a widget keeps its title.
  if (CurvePageView* w = recording_.pageWidget(page.number))
    w->setTitleText(Utf8(OfflineChartTitle(w->titleText().toStdString(), group)));
}

void OfflineReadoutController::PointsAppended(voltarc::CurvePage& page, std::size_t first, std::size_t count) {
  recording_.PointsAppended(page, first, count);
}

void OfflineReadoutController::AxesChanged(voltarc::CurvePage& page) { recording_.AxesChanged(page); }

void OfflineReadoutController::ReadoutsChanged(voltarc::CurvePage& page) { recording_.ReadoutsChanged(page); }

void OfflineReadoutController::Progress(int packets, int total) { emit progress(packets, total); }

// Only completeness leaves through the signal; the page pointer is dropped.
void OfflineReadoutController::Finished(voltarc::CurvePage*, bool complete) { emit finished(complete); }

// ---------------------------------------------------------------- OfflineReadoutHost

RecorderState OfflineReadoutController::RecorderStateNow() const { return recording_.recorder().State(); }

void OfflineReadoutController::SuspendPolling() { session_.SuspendPolling(); }

void OfflineReadoutController::ResumePolling() {
  // A recording started meanwhile (the dialog closed early) goes on at its own rate.
  Recorder& recorder = recording_.recorder();
  // The recorder's timing restarts at its own rate index only when the session reports that
  // polling resumed.
  if (session_.ResumePolling(kRecordingPollMs)) recorder.RestartTiming(recorder.RateIndex());
}

bool OfflineReadoutController::AbsoluteCurrent() const { return recording_.recorder().AbsoluteCurrent(); }


}  // namespace voltarc::ui
