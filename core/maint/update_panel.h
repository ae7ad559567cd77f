// The network group of the update dialog (check, model list, upgrade, automatic check box)
// and the start-up offer. The network work runs on a worker through the TaskRunner port; its
// results come back to the control thread, where the firmware update takes over.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/link/ports.h"
#include "core/link/sender.h"
#include "core/maint/firmware_update.h"
#include "core/maint/http_client.h"
#include "core/maint/update_check.h"

namespace voltarc {

// Work off the control thread, and the way back to it.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Runs `work` on a worker thread; false when none could be started.
  virtual bool Start(std::function<void()> work) = 0;
  // Runs `f` on the control thread, in posting order.
  virtual void Post(std::function<void()> f) = 0;
};

// What the network group shows, besides the firmware update's view.
class UpdatePanelView {
 public:
  virtual ~UpdatePanelView() = default;
  virtual void SetModels(const std::vector<std::string>& lines, int selected) = 0;  // -1: none selected
  virtual void EnableUpgrade(bool on) = 0;
  virtual void EnableOpenFile(bool on) = 0;
  virtual void EnableCheck(bool on) = 0;
  virtual void SetBusy(bool on) = 0;  // the wait cursor
  virtual void SetAutoCheck(bool on) = 0;
};

class UpdatePanel {
 public:
  // `update` and `updateView` are the dialog's; `timers` are the panel's own (the wait for the bootloader).
  UpdatePanel(FirmwareUpdate& update, FirmwareUpdateView& updateView, UpdatePanelView& view, MeterSender& sender,
              TimerService& timers, HttpClient& http, TaskRunner& runner, AppSettings& settings, std::string baseUrl,
              UpdateFolders folders);
  ~UpdatePanel();

  // Dialog initialisation: the check box from ATUOUPDATE (a missing key reads unchecked).
  void Init();
  void OnAutoCheckClicked(bool on);
  // "check": switches the meter to its bootloader first, then fetches the list.
  void Check();
  // "upgrade" with the list's selection (-1: none).
  void Upgrade(int selection);
  void OnTimer(int id);
  // The dialog closes: a running download stops at its next progress report.
  void Cancel() { cancelled_->store(true); }
  // The dialog closes: the wait for the bootloader ends, and a running download stops.
  void Close();

  const std::vector<VersionEntry>& entries() const { return entries_; }

 private:
  void Fetched(const VersionListFetch& r);
  void Downloaded(const FirmwareFetch& r);

  FirmwareUpdate& update_;
  FirmwareUpdateView& updateView_;
  UpdatePanelView& view_;
  MeterSender& sender_;
  TimerService& timers_;
  HttpClient& http_;
  TaskRunner& runner_;
  AppSettings& settings_;
  std::string baseUrl_;
  UpdateFolders folders_;
  std::vector<VersionEntry> entries_;
  int waitTicks_ = 0;
  // Shared with a running worker, which may outlive a closed dialog by one progress report.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

// The start-up offer: for every listed entry newer than the meter's firmware, ask; Yes opens
// the update dialog, No turns the automatic check off until the program restarts.
class StartupOfferView {
 public:
  virtual ~StartupOfferView() = default;
  virtual bool AskOffer(const Text& text, const Text& caption) = 0;
  virtual void OpenUpdateDialog() = 0;
};
// `autoUpdate` is the main window's flag: call this only while it is set (after fetching the
// list on a worker); a No clears it.
void OfferUpdates(const std::vector<VersionEntry>& list, const std::string& deviceName, std::uint32_t meterVersion,
                  std::uint32_t meterBuild, bool& autoUpdate, StartupOfferView& view);

}  // namespace voltarc
