// MeterSettingsDialog ("仪表参数设置"): draws what the core's MeterSettings says in
// a vertically scrolling page and hands it the user's changes. A double-click on a group
// hands the readout to the main window through the readout hook; the record packets that
// follow step the progress bar.
#pragma once
#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/maint/maintenance_sessions.h"
#include "core/maint/meter_settings_logic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;

namespace voltarc {
class MeterConnection;
}  // namespace voltarc

namespace voltarc::ui {

class QtTimerService;

class MeterSettingsDialog : public QDialog, private maint::MeterSettingsView {
  Q_OBJECT
 public:
  
  struct Hooks {
    // The main window's readout of a group (the offline readout's Start).
    std::function<void(const maint::ReadoutRequest& request)> startReadout;
  };
  static Hooks DefaultHooks();

  MeterSettingsDialog(MeterSender& sender, ReplyRouter& router, QWidget* parent = nullptr);
  // Over the main window's connection (its sender and router).
  MeterSettingsDialog(MeterConnection& connection, QWidget* parent = nullptr);
  ~MeterSettingsDialog() override;

  Hooks& hooks() { return hooks_; }
  maint::MeterSettingsSession& session() { return *session_; }
  maint::MeterSettings& logic() { return session_->settings(); }
  // Object names of the widgets of the meter's settings ("intervalSlider", "mergeGroupsCheck",
  // "sleepList", ...); the others are named for what they are ("groupList", "readoutProgress",
  // "recordButton", "resetStatusLabel", "saveButton", ...).
  static QString ObjectName(maint::SettingsSlider slider);
  static QString ObjectName(maint::SettingsCheck check);
  static QString ObjectName(maint::SettingsList list);
  QScrollArea* scrollArea() const { return scroll_; }

  void reject() override;

 private:
  // MeterSettingsView
  void ShowSettings(const maint::SettingsDisplay& display) override;
  void SetGroupLines(const std::array<std::string, maint::kGroupCount>& lines) override;
  void SetGroupLine(int group, const std::string& line) override;
  void SetRecordButtonText(const Text& text) override;
  void SetResetStatus(const Text& text, maint::Rgb colour) override;
  void EnableReset(bool enabled) override;
  void ShowBox(const Text& text, const Text& caption) override;
  void SetProgressRange(int packets) override;
  void StepProgress() override;
  void StartReadout(const maint::ReadoutRequest& request) override;
  void Close() override;

  void BuildUi();
  QWidget* control(const char* name) const;
  int SelectedGroup() const;

  Hooks hooks_;
  std::unique_ptr<maint::MeterSettingsSession> session_;
  QScrollArea* scroll_ = nullptr;
  QListWidget* groups_ = nullptr;
  QProgressBar* progress_ = nullptr;
  std::map<maint::SettingsSlider, QSlider*> sliders_;
  std::map<maint::SettingsCheck, QCheckBox*> checks_;
  std::map<maint::SettingsList, QComboBox*> lists_;
  bool closing_ = false;
  bool cancelled_ = false;
  bool showing_ = false;  // the values are being shown: the controls' signals are not edits
};

}  // namespace voltarc::ui
