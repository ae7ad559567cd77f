// The offline readout session: one offline group read from the meter into a page, on timers
// of its own, with its replies and the meter's loss. The main window's readout and
// `voltarc-cli groups read` build this one type and only show it.
#pragma once
#include <memory>

#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/link/session.h"
#include "core/record/offline_readout.h"

namespace voltarc {

class OfflineReadoutSession final : private LinkListener {
 public:
  struct Ports {
    MeterSender& sender;
    TimerFactory timers;
    CurvePageBook& pages;
    OfflineReadoutView& view;
    OfflineReadoutHost& host;
    LogSink& log;
    const WallClock& clock;
  };

  explicit OfflineReadoutSession(Ports ports);
  ~OfflineReadoutSession() override;
  OfflineReadoutSession(const OfflineReadoutSession&) = delete;
  OfflineReadoutSession& operator=(const OfflineReadoutSession&) = delete;

  // Takes the readout's replies until the session ends.
  void Attach(ReplyRouter& router);
  // Hears of the meter's loss from the lifecycle until the session ends.
  void Follow(MeterSession& session);
  // The retransmission stops (a command that gives up waiting).
  void Stop();

  OfflineReadout& readout() { return *readout_; }

 private:
  void OnMeterDisconnected() override { readout_->OnMeterDisconnected(); }

  std::unique_ptr<TimerService> timers_;
  std::unique_ptr<OfflineReadout> readout_;
  ReplyRouter::Registration route_;
  MeterSession* session_ = nullptr;
};

}  // namespace voltarc
