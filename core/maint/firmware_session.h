// The firmware update session: the update procedure and, in the dialog, the network group
// (the update check and download), each on timers of its own, with the link's events and the
// bootloader's replies handed to the procedure while it is attached. The update dialog and
// `voltarc-cli firmware flash` build this one type and only show it and pass input to it.
#pragma once
#include <memory>
#include <string>

#include "core/config/settings.h"
#include "core/link/meter_link.h"
#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/link/session.h"
#include "core/maint/bootloader_link.h"
#include "core/maint/firmware_update.h"
#include "core/maint/http_client.h"
#include "core/maint/update_check.h"
#include "core/maint/update_panel.h"

namespace voltarc {

class FirmwareSession {
 public:
  // The update check and download of the dialog's network group; without a view, http
  // client, runner and settings the session has no network group (the CLI's flash).
  struct Network {
    UpdatePanelView* view = nullptr;
    HttpClient* http = nullptr;
    TaskRunner* runner = nullptr;
    AppSettings* settings = nullptr;
    std::string serverUrl;
    UpdateFolders folders;
  };
  struct Ports {
    MeterSender& sender;
    boot::BootReportWriter& writer;
    TimerFactory timers;
    FirmwareUpdateView& view;
    std::string firmwareKey;
    MeterIdentity meter;  // the meter when the session begins (empty mode: none)
    Network network = {};
    boot::RandomByte random = {};
    FirmwareUpdate::MonotonicMs clock = {};
  };

  explicit FirmwareSession(Ports ports);
  // Stops the network group's work and every timer before the machines go.
  ~FirmwareSession();
  FirmwareSession(const FirmwareSession&) = delete;
  FirmwareSession& operator=(const FirmwareSession&) = delete;

  // Hears the meter's arrivals and removals and takes the bootloader's replies until the
  // session ends; the procedure starts from the meter the link has now.
  void Attach(MeterLink& device, MeterSession& session, ReplyRouter& router);
  // Closing: a meter left in its bootloader is started (unless its application may be
  // erased), the wait for the bootloader of a check ends and a running download stops.
  void Close();

  FirmwareUpdate& update() { return *update_; }
  // Null without a network group.
  UpdatePanel* panel() { return panel_.get(); }

 private:
  std::unique_ptr<TimerService> updateTimers_;
  std::unique_ptr<TimerService> panelTimers_;
  std::unique_ptr<FirmwareUpdate> update_;
  std::unique_ptr<UpdatePanel> panel_;
  std::unique_ptr<FirmwareLinkBridge> bridge_;
};

}  // namespace voltarc
