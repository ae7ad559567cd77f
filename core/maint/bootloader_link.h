// The firmware update on a real connection: whole bootloader reports through the device's
// write queue, and the link's events and bootloader replies handed to the procedure.
#pragma once
#include "core/link/meter_link.h"
#include "core/link/receivers.h"
#include "core/link/router.h"
#include "core/link/session.h"
#include "core/maint/firmware_update.h"

namespace voltarc {

// Writes bootloader reports through the device's write queue. A bootloader frame waits behind a
// write still in progress rather than being refused: the next block goes out as soon as its
// predecessor's reply is in, which may be before that write's completion has been seen.
class DeviceBootWriter final : public boot::BootReportWriter {
 public:
  explicit DeviceBootWriter(MeterLink& device) : device_(device) {}
  LinkResult<int> WriteBootReport(const BuiltFrame& frame, WriteDone done = {}) override;

 private:
  MeterLink& device_;
};

// While it lives, the procedure hears of the meter's arrivals and removals and takes the
// bootloader's replies.
class FirmwareLinkBridge final : public LinkListener {
 public:
  FirmwareLinkBridge(FirmwareUpdate& update, MeterLink& device, MeterSession& session, ReplyRouter& router);
  ~FirmwareLinkBridge() override;
  FirmwareLinkBridge(const FirmwareLinkBridge&) = delete;
  FirmwareLinkBridge& operator=(const FirmwareLinkBridge&) = delete;

  // The meter as the link sees it now (for the dialog's first showing).
  MeterIdentity Current();

  void OnMeterConnected(bool bootloader) override;
  void OnMeterDisconnected() override;

 private:
  FirmwareUpdate& update_;
  MeterLink& device_;
  MeterSession& session_;
  ReplyRouter::Registration replies_;
};

}  // namespace voltarc
