// The recorder's control page in the main window's side tabs. It edits the recorder's
// PanelSettings (the rules live in core/record/control_panel.h), writes the end values to
// config.ini, and tells its owner what the user asked for through its signals.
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

class RecordingControlPanel : public QWidget, public ControlPageReceiver {
  Q_OBJECT
 public:
  // Writes the meter's sample-rate register when the link is free (fire-and-forget).
  using RateWriter = std::function<void(int rateIndex)>;

  // `panel` (the recorder's) and `settings` must outlive the page. The end values are read
  // from config.ini here, with their load-time corrections.
  RecordingControlPanel(PanelSettings& panel, AppSettings& settings, QWidget* parent = nullptr);

  void setRateWriter(RateWriter writer) { writeRate_ = std::move(writer); }

  // Shows the fields of the panel settings in the controls.
  void refreshFromSettings();
  PanelSettings& settings() { return panel_; }

  // ControlPageReceiver
  int RateIndex() const override { return panel_.rateIndex; }
  void SetRateIndex(int rateIndex) override;
  // RecordingControlsReceiver
  void ShowRecorderState(RecorderState state) override;
  void SetMeterReady(bool ready) override;
  void SetRecordingActive(bool active) override;

  // The controls, for tests and the main window's layout.
  QComboBox* rateCombo() { return rate_; }
  QComboBox* modeCombo() { return mode_; }
  QComboBox* thirdKindCombo() { return thirdKind_; }
  QCheckBox* thirdCheck() { return third_; }
  QCheckBox* highRefreshCheck() { return high_; }
  QCheckBox* absoluteCheck() { return absolute_; }
  QLineEdit* endTimeEdit() { return endTime_; }
  QLineEdit* endVoltageEdit() { return endVoltage_; }
  QLineEdit* endCurrentEdit() { return endCurrent_; }
  QPushButton* runPauseButton() { return runPause_; }
  QPushButton* endButton() { return end_; }
  QPushButton* exportButton() { return export_; }
  QPushButton* importButton() { return import_; }
  QPushButton* pictureButton() { return picture_; }

  // The edit of `field` lost focus: check, store, write config.ini (as the focus-out does).
  void commitEndEdit(EndField field);

 signals:
  // The user chose another sample rate (already written to the meter through the rate writer).
  void rateChanged(int rateIndex);
  void displayModeChanged(DisplayMode mode);
  void highRefreshToggled(bool on);
  void absoluteCurrentToggled(bool on);
  void runPauseRequested();
  void endRequested();
  void snapshotRequested();
  void exportRequested();
  void importRequested();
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
  QString runPauseCaption() const;
  QLineEdit* editFor(EndField field);
  void onRateChanged(int index);
  void onThirdToggled(bool checked);
  void onRunPause();

  PanelSettings& panel_;
  AppSettings& settings_;
  RateWriter writeRate_;
  bool updating_ = false;    // controls being set from the settings: no handlers
  bool committing_ = false;  // a warning box is up: its focus change is not an edit
  RecorderState shownState_ = RecorderState::Idle;  // what the run/pause caption shows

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
