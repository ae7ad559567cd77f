/*
 * Drives the firmware update panel: checking the server's list, showing its models and release
 * notes, and downloading the chosen firmware. A check first needs the meter in its bootloader; if
 * it is not, the meter is asked to switch and a timer polls until it has or the wait runs out.
 * Network work runs on a TaskRunner worker, and results come back to the UI through runner.Post,
 * where every step tests the shared cancel flag. OfferUpdates, apart from the panel, asks about
 * each newer entry at start-up.
 */
#include "core/maint/update_panel.h"

#include "core/base/text.h"

namespace voltarc {

UpdatePanel::UpdatePanel(FirmwareUpdate& update, FirmwareUpdateView& updateView, UpdatePanelView& view,
                         MeterSender& sender, TimerService& timers, HttpClient& http, TaskRunner& runner,
                         AppSettings& settings, std::string baseUrl, UpdateFolders folders)
    : update_(update),
      updateView_(updateView),
      view_(view),
      sender_(sender),
      timers_(timers),
      http_(http),
      runner_(runner),
      settings_(settings),
      baseUrl_(std::move(baseUrl)),
      folders_(std::move(folders)) {}

UpdatePanel::~UpdatePanel() { Cancel(); }

void UpdatePanel::Init() {
  view_.EnableUpgrade(false);
  view_.SetAutoCheck(settings_.AutoUpdateCheckBox());
}

void UpdatePanel::Close() {
  timers_.Stop(kTimerNetworkBootWait);
  Cancel();
}

void UpdatePanel::OnAutoCheckClicked(bool on) { settings_.SetAutoUpdate(on); }

void UpdatePanel::Check() {
  view_.EnableUpgrade(false);
  entries_.clear();
  view_.SetModels({}, -1);
  updateView_.SetProgressRange(100);
  updateView_.SetProgressPos(0);
  view_.SetBusy(true);
  // The panel comes back here from OnTimer once the meter reports bootloader mode; waitTicks_
  // restarts so each attempt gets the full wait.
  if (update_.meter().mode != kModeBootloader) {
    waitTicks_ = 0;
    if (sender_.connected()) (void)RequestIdentify(sender_, std::uint8_t(proto::IdentifyCode::EnterBootloader));
    timers_.Start(kTimerNetworkBootWait, kNetworkBootWaitPeriodMs);
    return;
  }
  timers_.Stop(kTimerNetworkBootWait);
  // The worker gets copies of the cancel flag handle, URL and folders, so it does not read those
  // members of the panel while running.
  const auto cancelled = cancelled_;
  HttpClient& http = http_;
  TaskRunner& runner = runner_;
  const std::string base = baseUrl_;
  const UpdateFolders folders = folders_;
  const bool started = runner_.Start([this, cancelled, &http, &runner, base, folders] {
    // The progress callback reads the cancel flag and returns false once it is set, which stops
    // the download.
    VersionListFetch r = FetchVersionList(http, base, folders, {kVersionListMaxBytes},
                                          [cancelled](std::uint64_t, std::uint64_t) { return !cancelled->load(); });
    // The flag is tested again on the UI side, since it may be set between the post and the run.
    if (!cancelled->load()) runner.Post([this, cancelled, r] {
        if (!cancelled->load()) Fetched(r);
      });
  });
  if (!started) {
    view_.SetBusy(false);
    updateView_.ShowMessage(Text::Verbatim(updtext::kNoWorker), {});
  }
}

void UpdatePanel::Fetched(const VersionListFetch& r) {
  view_.SetBusy(false);
  if (!r.ok()) {
    updateView_.SetStatus(updtext::kCommError);
    // The server answered, but not with a list: say so rather than list nothing.
    if (r.http.ok()) updateView_.AppendLog(Text::Verbatim(VersionListFailure(r)));
    return;
  }
  updateView_.SetStatus(updtext::kLatestFound);
  entries_ = r.entries;
  std::vector<std::string> lines;
  for (const auto& e : entries_) lines.push_back(ListLine(e));
  // The meter's model index is used as a position in the list, and it is preselected only if the
  // list is long enough to hold it.
  const int index = ModelIndex(update_.meter().deviceName);
  view_.SetModels(lines, index < int(entries_.size()) ? index : -1);
  updateView_.ClearLog();
  const bool known = index >= 0 && index < int(entries_.size());
  // The server's release notes may end their lines in CR LF.
  updateView_.AppendLog(Text::Verbatim(known ? WithLfLineEnds(entries_[std::size_t(index)].log) : std::string("0")));
  view_.EnableUpgrade(true);
}

void UpdatePanel::OnTimer(int id) {
  if (id != kTimerNetworkBootWait) return;
  // After more than kNetworkBootWaitLimit ticks without bootloader mode the wait ends with the
  // switch-failed message, and the download control is enabled again.
  if (++waitTicks_ > kNetworkBootWaitLimit) {
    timers_.Stop(kTimerNetworkBootWait);
    view_.SetBusy(false);
    updateView_.ShowMessage(fwtext::kSwitchFailed, fwtext::kSwitchFailedCaption);
    updateView_.EnableDownload(true);
  } else if (update_.meter().mode == kModeBootloader) {
    Check();
  }
}

void UpdatePanel::Upgrade(int selection) {
  if (selection < 0 || selection >= int(entries_.size())) {
    updateView_.ShowMessage(Text::Verbatim(updtext::kPleaseCheck), {});
    return;
  }
  const VersionEntry entry = entries_[std::size_t(selection)];
  // If the entry's name differs from the meter's model key, the user must confirm; a No ends the
  // upgrade.
  if (entry.name != ModelKey(update_.meter().deviceName) &&
      !updateView_.AskYesNo(Text::Verbatim("%1%2").Arg(fwtext::kWrongHardware).Arg(entry.name), fwtext::kReminderCaption))
    return;
  updateView_.ClearLog();
  if (entry.url.empty()) {
    updateView_.ShowMessage(Text::Verbatim(updtext::kPleaseCheck), {});
    return;
  }
  const auto cancelled = cancelled_;
  HttpClient& http = http_;
  TaskRunner& runner = runner_;
  const UpdateFolders folders = folders_;
  const bool started = runner_.Start([this, cancelled, &http, &runner, entry, folders] {
    // Progress runs on the worker, so the status and percentage reach the view through posts, each
    // one checking the cancel flag again.
    auto progress = [&runner, cancelled, this](std::uint64_t done, std::uint64_t total) {
      if (cancelled->load()) return false;
      runner.Post([this, cancelled, done, total] {
        if (cancelled->load()) return;
        updateView_.SetStatus(Text::Verbatim(DownloadProgressText(done, total)));
        updateView_.SetProgressPos(DownloadProgressPercent(done, total));
      });
      return true;
    };
    FirmwareFetch r = DownloadFirmware(http, entry, folders, progress);
    runner.Post([this, cancelled, r] {
      if (cancelled->load()) {
        // A file that finishes downloading after a cancel is deleted at once rather than
        // installed.
        ScopedFileRemoval drop(r.file);
        return;
      }
      Downloaded(r);
    });
  });
  if (!started) {
    updateView_.ShowMessage(Text::Verbatim(updtext::kNoWorker), {});
    return;
  }
  // The controls are disabled only once the worker has started, so a failed start leaves the panel
  // usable.
  view_.EnableOpenFile(false);
  view_.EnableCheck(false);
  view_.EnableUpgrade(false);
  view_.SetBusy(true);
}

void UpdatePanel::Downloaded(const FirmwareFetch& r) {
  view_.SetBusy(false);
  if (!r.http.ok())
    updateView_.ShowMessage(Text::Verbatim(DownloadFailedMessage(r.http.error())), {});
  else
    update_.InstallDownloaded(r.file);
  // Open-file and Check come back on either outcome; Upgrade stays disabled until a new check
  // succeeds.
  view_.EnableOpenFile(true);
  view_.EnableCheck(true);
}

void OfferUpdates(const std::vector<VersionEntry>& list, const std::string& deviceName, std::uint32_t meterVersion,
                  std::uint32_t meterBuild, bool& autoUpdate, StartupOfferView& view) {
  const std::string key = ModelKey(deviceName);
  const MeterFirmware meter = ClampMeterFirmware(meterVersion, meterBuild);
  // Every newer entry is offered, also after an answer.
  for (const auto& e : UpdateOffers(list, key, meter)) {
    if (view.AskOffer(OfferMessage(key, meter, e), Text::Verbatim(updtext::kOfferCaption)))
      view.OpenUpdateDialog();
    else
      autoUpdate = false;
  }
}

}  // namespace voltarc
