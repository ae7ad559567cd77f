/*
 * Connects a firmware update to a live meter link. DeviceBootWriter queues whole bootloader
 * reports on the device. FirmwareLinkBridge registers the update's reply handling with the router
 * and forwards the session's connect and disconnect events to it while the bridge exists.
 */
#include "core/maint/bootloader_link.h"

namespace voltarc {

LinkResult<int> DeviceBootWriter::WriteBootReport(const BuiltFrame& frame, WriteDone done) {
  // QueueBehind makes the frame wait behind a write still in progress instead of being refused.
  LinkStatus queued = device_.Submit(frame.report, std::move(done), WhenBusy::QueueBehind);
  if (!queued) return queued.error();
  return frame.len + 6;
}

FirmwareLinkBridge::FirmwareLinkBridge(FirmwareUpdate& update, MeterLink& device, MeterSession& session,
                                       ReplyRouter& router)
    : update_(update), device_(device), session_(session), replies_(update.RegisterReplies(router)) {
  session_.AddListener(this);
}

// Deregistering keeps the session from calling a destroyed bridge.
FirmwareLinkBridge::~FirmwareLinkBridge() { session_.RemoveListener(this); }

MeterIdentity FirmwareLinkBridge::Current() {
  if (!device_.connected()) return {};
  return {device_.GetProductString(), device_.GetManufacturerString()};
}

// The bootloader flag is not used; the update gets only the identity strings.
void FirmwareLinkBridge::OnMeterConnected(bool) { update_.OnDeviceArrived(Current()); }

void FirmwareLinkBridge::OnMeterDisconnected() { update_.OnDeviceRemoved(); }

}  // namespace voltarc
