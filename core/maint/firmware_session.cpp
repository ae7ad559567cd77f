/*
 * Builds the update procedure and, only when all four network ports are given, the update panel,
 * each driven by its own timer service that forwards timer ids to it; Attach routes link events to
 * the procedure through a bridge.
 */
#include "core/maint/firmware_session.h"

namespace voltarc {

FirmwareSession::FirmwareSession(Ports ports) {
  // Made before update_ because FirmwareUpdate takes the service by reference; update_ is set
  // before any timer can start.
  updateTimers_ = ports.timers([this](int id) { update_->OnTimer(id); });
  update_ = std::make_unique<FirmwareUpdate>(ports.sender, ports.writer, *updateTimers_, ports.view,
                                             std::move(ports.firmwareKey), std::move(ports.random),
                                             std::move(ports.clock));
  update_->SetMeter(ports.meter);
  Network& n = ports.network;
  if (n.view && n.http && n.runner && n.settings) {
    panelTimers_ = ports.timers([this](int id) { panel_->OnTimer(id); });
    panel_ = std::make_unique<UpdatePanel>(*update_, ports.view, *n.view, ports.sender, *panelTimers_, *n.http,
                                           *n.runner, *n.settings, std::move(n.serverUrl), std::move(n.folders));
  }
}

FirmwareSession::~FirmwareSession() {
  // Dropped first, so no link event or reply reaches the procedure while it is torn down.
  bridge_.reset();
  if (panel_) panel_->Cancel();
  // Timers stop before the machines they call go.
  updateTimers_.reset();
  panelTimers_.reset();
}

void FirmwareSession::Attach(MeterLink& device, MeterSession& session, ReplyRouter& router) {
  bridge_ = std::make_unique<FirmwareLinkBridge>(*update_, device, session, router);
  // Replaces the meter given in Ports with the one the link reports now.
  update_->SetMeter(bridge_->Current());
}

void FirmwareSession::Close() {
  update_->Close();
  if (panel_) panel_->Close();
}

}  // namespace voltarc
