/*
 * Fetches the version list on a worker thread and hands the result back to the UI thread through a
 * queued call. There OfferUpdates asks through AskOffer and may open the update dialog through the
 * hook. running_ is only changed on the UI thread, while the atomic stopping_ lets the destructor
 * make a running fetch give up before it joins the worker.
 */
#include "ui/maint/startup_update_check.h"
#include "ui/app/core_text.h"
#include "ui/app/notices.h"

#include <QWidget>

namespace voltarc::ui {

StartupUpdateCheck::StartupUpdateCheck(HttpClient& http, std::string serverUrl, UpdateFolders folders,
                                       bool& autoUpdate, QWidget* parent)
    : QObject(parent),
      http_(http),
      serverUrl_(std::move(serverUrl)),
      folders_(std::move(folders)),
      autoUpdate_(autoUpdate),
      parent_(parent) {}

// stopping_ makes the fetch's progress callback return false, so the join does not wait out a
// whole download; a queued result is then dropped, as its context object is gone.
StartupUpdateCheck::~StartupUpdateCheck() {
  stopping_ = true;
  if (worker_.joinable()) worker_.join();
}

void StartupUpdateCheck::Run(const std::string& deviceName, std::uint32_t firmwareVersion,
                             std::uint32_t firmwareBuild) {
  // Returns while a check runs or when the flag is off; a finished earlier worker is joined before
  // worker_ is reused.
  if (running_ || !autoUpdate_) return;
  running_ = true;
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, deviceName, firmwareVersion, firmwareBuild] {
    // The byte counts are ignored; the fetch goes on only while the program is not stopping.
    VersionListFetch r = FetchVersionList(http_, serverUrl_, folders_, {kVersionListMaxBytes},
                                          [this](std::uint64_t, std::uint64_t) { return !stopping_.load(); });
    QMetaObject::invokeMethod(
        this,
        [this, r = std::move(r), deviceName, firmwareVersion, firmwareBuild] {
          running_ = false;
          // The flag is read again here, because the user may have turned it off while the list
          // was fetched.
          if (r.http.ok() && autoUpdate_) OfferUpdates(r.entries, deviceName, firmwareVersion, firmwareBuild,
                                                       autoUpdate_, *this);
          emit finished();
        },
        Qt::QueuedConnection);
  });
}

bool StartupUpdateCheck::AskOffer(const Text& text, const Text& caption) {
  return AskYesNo(parent_, Rendered(caption), Rendered(text), NoticeIcon::Warning);
}

void StartupUpdateCheck::OpenUpdateDialog() {
  if (hooks_.openUpdateDialog) hooks_.openUpdateDialog();
}

}  // namespace voltarc::ui
