/*
 * Owns the timer service and the readout, routes timer ticks to the readout, and passes the
 * meter's loss to it as a LinkListener. Teardown removes the listener, drops the reply route and
 * stops retransmission before the timers go, and the timers go before the readout they call.
 */
#include "core/record/offline_readout_session.h"

namespace voltarc {

OfflineReadoutSession::OfflineReadoutSession(Ports ports) {
  timers_ = ports.timers([this](int id) { readout_->OnTimer(id); });
  readout_ = std::make_unique<OfflineReadout>(
      OfflineReadout::Deps{ports.sender, *timers_, ports.pages, ports.view, ports.host, ports.log, ports.clock});
}

OfflineReadoutSession::~OfflineReadoutSession() {
  if (session_) session_->RemoveListener(this);
  // The reply route is dropped before the readout it calls back into.
  route_ = {};
  Stop();
  // Timers stop before the readout they call goes.
  timers_.reset();
}

void OfflineReadoutSession::Attach(ReplyRouter& router) { route_ = readout_->RegisterReplies(router); }

void OfflineReadoutSession::Follow(MeterSession& session) {
  if (session_) session_->RemoveListener(this);
  session_ = &session;
  session_->AddListener(this);
}

void OfflineReadoutSession::Stop() { timers_->Stop(kOfflineTimerPacing); }

}  // namespace voltarc
