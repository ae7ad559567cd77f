// The GUI side of the offline readout: reads a group that the meter recorded on its own into
// a new curve page of the RecordingController, as the meter settings dialog's double-click
// asks. It builds the core's OfflineReadoutSession (the readout, its own pacing timer, the
// record packets from the connection's router, the end of a readout when the meter goes).
//
// While a readout runs the lifecycle's poll is held; it comes back with the recorder's
// timing when the readout ends, unless the meter went meanwhile. The progress is the meter
// settings dialog's own bar (it counts the packets itself).
#pragma once

#include <QObject>
#include <memory>

#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/link/session.h"
#include "core/record/offline_readout.h"
#include "core/record/offline_readout_session.h"

namespace voltarc::ui {

class RecordingController;

class OfflineReadoutController : public QObject,
                                 private OfflineReadoutView,
                                 private OfflineReadoutHost {
  Q_OBJECT
 public:
  // All references must outlive the controller.
  OfflineReadoutController(RecordingController& recording, MeterSession& session, MeterSender& sender,
                           ReplyRouter& router, LogSink& log, const WallClock& clock, QObject* parent = nullptr);
  ~OfflineReadoutController() override;

  // Code 5 of the meter settings dialog. False when refused (recording, a readout running,
  // no page left; the last one says so in a message box).
  bool start(const maint::ReadoutRequest& request);
  OfflineReadout& readout() { return readoutSession_->readout(); }
  bool active() const { return readoutSession_->readout().active(); }

 signals:
  void progress(int packets, int total);
  // The readout ended: every packet arrived (`complete`), or it was cut short.
  void finished(bool complete);

 private:
  // OfflineReadoutView
  void ShowMessage(const Text& text, const Text& caption) override;
  void PageCreated(voltarc::CurvePage& page) override;
  void SetChartTitle(voltarc::CurvePage& page, int group) override;
  void PointsAppended(voltarc::CurvePage& page, std::size_t first, std::size_t count) override;
  void AxesChanged(voltarc::CurvePage& page) override;
  void ReadoutsChanged(voltarc::CurvePage& page) override;
  void Progress(int packets, int total) override;
  void Finished(voltarc::CurvePage* page, bool complete) override;
  // OfflineReadoutHost
  RecorderState RecorderStateNow() const override;
  void SuspendPolling() override;
  void ResumePolling() override;
  bool AbsoluteCurrent() const override;

  RecordingController& recording_;
  MeterSession& session_;
  std::unique_ptr<OfflineReadoutSession> readoutSession_;
};

}  // namespace voltarc::ui
