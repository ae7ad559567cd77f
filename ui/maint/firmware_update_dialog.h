// FirmwareUpdateDialog: the firmware update. It draws what its FirmwareSession says: the log,
// the status line, the progress bar, the device and bootloader lines, and the network group.
// Bootloader replies and link events reach the session once it is attached to the link;
// closing the dialog closes the session, which starts a meter left in its bootloader.
//
// Whatever would block (message boxes, the file dialog) goes through the hooks, whose
// defaults are the real thing; tests replace them.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/config/settings.h"
#include "core/maint/firmware_session.h"
#include "core/maint/firmware_update.h"
#include "core/maint/http_client.h"
#include "core/maint/update_panel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace voltarc::ui {

class TextProgressBar;

// What the dialog works with; every pointer must outlive it.
struct UpdateDialogDeps {
  MeterSender* sender = nullptr;
  boot::BootReportWriter* writer = nullptr;
  AppSettings* settings = nullptr;
  HttpClient* http = nullptr;
  std::string firmwareKey;
  std::string serverUrl;
  UpdateFolders folders;
  MeterIdentity meter;  // the meter when the dialog opens
};

class FirmwareUpdateDialog : public QDialog, private FirmwareUpdateView, private UpdatePanelView, private TaskRunner {
  Q_OBJECT
 public:
  

  struct Hooks {
    // A .bin file chosen; empty when cancelled.
    std::function<QString(QWidget* parent)> chooseFile;
  };
  static Hooks DefaultHooks();

  explicit FirmwareUpdateDialog(const UpdateDialogDeps& deps, QWidget* parent = nullptr);
  ~FirmwareUpdateDialog() override;

  FirmwareSession& session() { return *session_; }
  FirmwareUpdate& update() { return session_->update(); }
  UpdatePanel& panel() { return *session_->panel(); }
  Hooks& hooks() { return hooks_; }
  // The widgets' object names: deviceNameLabel, bootVersionLabel, log, progress, statusLabel,
  // openFileButton, flashFileButton, checkButton, modelList, upgradeButton, autoCheck.

 protected:
  void showEvent(QShowEvent* event) override;

 public slots:
  void done(int result) override;

 private:
  // FirmwareUpdateView
  void AppendLog(const Text& text) override;
  void ClearLog() override;
  void SetStatus(const Text& line) override;
  void SetDeviceLine(const Text& line) override;
  void SetBootVersionLine(const Text& line) override;
  void EnableDownload(bool on) override;
  void SetProgressRange(int max) override;
  void SetProgressPos(int pos) override;
  void StepProgress() override;
  void ShowMessage(const Text& text, const Text& caption) override;
  bool AskYesNo(const Text& text, const Text& caption) override;
  std::optional<std::filesystem::path> ChooseFile() override;
  void ResetNetworkGroup() override;
  // UpdatePanelView
  void SetModels(const std::vector<std::string>& lines, int selected) override;
  void EnableUpgrade(bool on) override;
  void EnableOpenFile(bool on) override;
  void EnableCheck(bool on) override;
  void SetBusy(bool on) override;
  void SetAutoCheck(bool on) override;
  // TaskRunner
  bool Start(std::function<void()> work) override;
  void Post(std::function<void()> f) override;

  void BuildControls();

  Hooks hooks_ = DefaultHooks();
  QLabel* deviceLine_ = nullptr;
  QLabel* bootLine_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  TextProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* openFile_ = nullptr;
  QPushButton* download_ = nullptr;
  QPushButton* check_ = nullptr;
  QComboBox* models_ = nullptr;
  QPushButton* upgrade_ = nullptr;
  QCheckBox* autoCheck_ = nullptr;
  std::unique_ptr<FirmwareSession> session_;
  std::vector<std::thread> workers_;
  bool shown_ = false;
  bool busy_ = false;
};

}  // namespace voltarc::ui
