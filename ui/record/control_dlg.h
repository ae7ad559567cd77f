// CControlDlg (dialog 162): the recorder's control page in the main window's side tabs.
// It edits the recorder's PanelSettings (the rules live in core/record/control_panel.h),
// writes the end values to config.ini, and tells its owner what the user asked for through
// recordCommand (the WM_RECORD_CTRL codes 2 to 10).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "core/config/settings.h"
#include "core/link/receivers.h"
#include "core/record/control_panel.h"

namespace voltarc::ui {

// Codes of recordCommand (lParam in brackets).
enum class RecordCtrl : int {
  RateChanged = 2,       // rate index
  DisplayMode = 3,       // mode
  HighRefresh = 4,       // 100 if checked, else 1000
  AbsoluteCurrent = 5,   // 1 checked, 0 not
  RunPause = 6,          // 0
  End = 7,               // 0
  SavePicture = 8,       // 0
  Export = 9,            // 0
  Import = 10,           // 0
};

class CControlDlg : public QWidget, public ControlPageReceiver {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 162;
  // Shows a modal box; replaced in tests so nothing blocks.
  using MessageSink = std::function<void(const QString& caption, const QString& text)>;
  // Writes the meter's sample-rate register when the link is free (fire-and-forget).
  using RateWriter = std::function<void(int rateIndex)>;

  // `panel` (the recorder's) and `settings` must outlive the page. The end values are read
  // from config.ini here, with their load-time corrections.
  CControlDlg(PanelSettings& panel, AppSettings& settings, QWidget* parent = nullptr);

  void setMessageSink(MessageSink sink) { message_ = std::move(sink); }
  void setRateWriter(RateWriter writer) { writeRate_ = std::move(writer); }

  // Shows the fields of the panel settings in the controls.
  void refreshFromSettings();
  PanelSettings& settings() { return panel_; }

  // ControlPageReceiver
  int RateIndex() const override { return panel_.rateIndex; }
  void SetRateIndex(int rateIndex) override;
  void OnMeterEvent(int code, int arg) override;

  // Controls by their resource ids, for tests and the main window's layout.
  QComboBox* rateCombo() { return rate_; }           // 1196
  QComboBox* modeCombo() { return mode_; }           // 1195
  QComboBox* thirdKindCombo() { return thirdKind_; } // 1159
  QCheckBox* thirdCheck() { return third_; }         // 1158
  QCheckBox* highRefreshCheck() { return high_; }    // 1078
  QCheckBox* absoluteCheck() { return absolute_; }   // 1214
  QLineEdit* endTimeEdit() { return endTime_; }      // 1019
  QLineEdit* endVoltageEdit() { return endVoltage_; }// 1020
  QLineEdit* endCurrentEdit() { return endCurrent_; }// 1023
  QPushButton* runPauseButton() { return runPause_; }// 1171
  QPushButton* endButton() { return end_; }          // 1198
  QPushButton* exportButton() { return export_; }    // 1082
  QPushButton* importButton() { return import_; }    // 1083
  QPushButton* pictureButton() { return picture_; }  // 1197

  // The edit of `field` lost focus: check, store, write config.ini (as the focus-out does).
  void commitEndEdit(EndField field);

 signals:
  void recordCommand(int code, int arg);
  // Third-curve box or kind changed (after the panel's own rule).
  void thirdCurveChanged();
  // An end value was accepted: the running recording uses it from its next check.
  void endValuesChanged(double hours, double volts, double amps);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildUi();
  void retranslateUi();
  void showMessage(const QString& caption, const QString& text);
  void showEndValues();
  QLineEdit* editFor(EndField field);
  void onRateChanged(int index);
  void onThirdToggled(bool checked);
  void onRunPause();

  PanelSettings& panel_;
  AppSettings& settings_;
  MessageSink message_;
  RateWriter writeRate_;
  bool updating_ = false;    // controls being set from the settings: no handlers
  bool committing_ = false;  // a warning box is up: its focus change is not an edit
  int runState_ = 0;         // last code 6 caption state (0 idle, 1 running, 2 paused)

  QGroupBox* group_ = nullptr;
  QCheckBox* third_ = nullptr;
  QComboBox* thirdKind_ = nullptr;
  QLabel* rateLabel_ = nullptr;
  QComboBox* rate_ = nullptr;
  QLabel* modeLabel_ = nullptr;
  QComboBox* mode_ = nullptr;
  QLabel* endTimeLabel_ = nullptr;
  QLineEdit* endTime_ = nullptr;
  QLabel* endVoltageLabel_ = nullptr;
  QLineEdit* endVoltage_ = nullptr;
  QLabel* endCurrentLabel_ = nullptr;
  QLineEdit* endCurrent_ = nullptr;
  QCheckBox* high_ = nullptr;
  QCheckBox* absolute_ = nullptr;
  QPushButton* runPause_ = nullptr;
  QPushButton* end_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* picture_ = nullptr;
};

}  // namespace voltarc::ui
