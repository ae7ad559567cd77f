// CalibrationDialog ("仪表校准"): draws what the core's Calibration says and hands
// it the user's edits, spins and clicks. Replies reach it through the router registrations it
// holds while open; link events come from the main window (OnMeterDisconnected).
#pragma once
#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/link/live.h"
#include "core/link/receivers.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/maint/calibration_logic.h"
#include "core/maint/maintenance_sessions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace voltarc {
class MeterConnection;
class MeterSession;
}  // namespace voltarc

namespace voltarc::ui {

class QtTimerService;

class CalibrationDialog : public QDialog, private maint::CalibrationView {
  Q_OBJECT
 public:

  // `live`: the main window's latest live values. `backupOption`: config.ini DATA/CALBK != 0.
  CalibrationDialog(MeterSender& sender, ReplyRouter& router, std::function<LiveValues()> live, bool backupOption,
                  QWidget* parent = nullptr);
  // Over the main window's connection: its sender, router and live values; follows its
  // link events while open. `calbk`: config.ini DATA/CALBK.
  CalibrationDialog(MeterConnection& connection, int calbk, QWidget* parent = nullptr);
  ~CalibrationDialog() override;

  maint::CalibrationSession& session() { return *session_; }
  maint::Calibration& logic() { return session_->calibration(); }
  // Object names: the edit of a field ("voltageGainEdit") and its up and down buttons
  // ("voltageGainUp", "voltageGainDown"); the other widgets are named for what they are
  // ("calibrateVoltageButton", "applyButton", "backupCheck", "statusLabel", ...).
  static QString ObjectName(maint::CalField field);
  static QString SpinButtonName(maint::CalField field, bool up);
  // The meter went away (code 170).
  void OnMeterDisconnected() { logic().OnMeterDisconnected(); }

  void reject() override;  // Esc and the close box cancel, as button 2 does

 private:
  // CalibrationView
  void ShowValue(maint::CalField field, const std::string& text) override;
  void ShowBox(const Text& text, const Text& caption) override;
  void FocusEdit(maint::CalField field) override;
  void EnableCalibrationButtons(bool enabled) override;
  void EnableApply(bool enabled) override;
  void SetStatus(const Text& text, maint::Rgb colour) override;
  void ShowBackupOption(bool available) override;
  void Close() override;

  void BuildUi();
  QWidget* control(const char* name) const;
  QLineEdit* Edit(maint::CalField field) const;
  std::string EditText(maint::CalField field) const;

  std::unique_ptr<maint::CalibrationSession> session_;
  std::map<maint::CalField, QLineEdit*> edits_;
  bool closing_ = false;
  bool cancelled_ = false;
};

}  // namespace voltarc::ui
