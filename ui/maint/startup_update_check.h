// The start-up update check: when the meter has been identified and the automatic check is
// on, the version list is fetched on a worker; back on the UI thread every newer entry for the
// meter's model is offered, and Yes opens the update dialog.
#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/maint/http_client.h"
#include "core/maint/update_check.h"
#include "core/maint/update_panel.h"

namespace voltarc::ui {

class StartupUpdateCheck : public QObject, private StartupOfferView {
  Q_OBJECT
 public:
  struct Hooks {
    // Opens the update dialog modally (the main window knows how).
    std::function<void()> openUpdateDialog;
  };

  // `http` and `parent` must outlive the check; `autoUpdate` is the main window's flag.
  StartupUpdateCheck(HttpClient& http, std::string serverUrl, UpdateFolders folders, bool& autoUpdate,
                     QWidget* parent);
  ~StartupUpdateCheck() override;
  Hooks& hooks() { return hooks_; }

  // Starts a check for this meter (nothing while a check runs or the flag is off). A list
  // that cannot be fetched shows nothing.
  void Run(const std::string& deviceName, std::uint32_t firmwareVersion, std::uint32_t firmwareBuild);
  bool running() const { return running_; }

 signals:
  void finished();

 private:
  bool AskOffer(const Text& text, const Text& caption) override;
  void OpenUpdateDialog() override;

  HttpClient& http_;
  std::string serverUrl_;
  UpdateFolders folders_;
  bool& autoUpdate_;
  QWidget* parent_;
  Hooks hooks_;
  std::thread worker_;
  std::atomic<bool> stopping_{false};  // the program ends: a running fetch gives up
  bool running_ = false;
};

}  // namespace voltarc::ui
