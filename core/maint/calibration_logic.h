// Calibration: the logic of the calibration dialog (CalibrationDialog) without its
// widgets. It reads the constants of the main or backup area, checks hand edits and spins,
// computes one-key calibrations from the live readings, writes every accepted change at
// once and asks the meter to store the constants.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/maint/calibration_block.h"

namespace voltarc::maint {

// Timers of the calibration logic (its own TimerService).
inline constexpr int kCalTimerRead = 0;
inline constexpr int kCalTimerWrite = 1;
inline constexpr int kCalTimerStore = 2;  // store command waiting for the write slot
inline constexpr int kCalAttemptPeriodMs = 32;
inline constexpr int kCalAttempts = 3;     // the counter runs 3 -> 0, so two sends
inline constexpr int kStoreRetryPeriodMs = 10;
inline constexpr int kStoreRetries = 100;  // about one second

inline constexpr TextSource kCalTitle = VOLTARC_TEXT("CalibrationDialog", "仪表校准");
inline constexpr TextSource kCalStatusSaved = VOLTARC_TEXT("CalibrationDialog", "已保存");
inline constexpr TextSource kCalStatusFailed = VOLTARC_TEXT("CalibrationDialog", "失败");
inline constexpr TextSource kCalStatusSaving = VOLTARC_TEXT("CalibrationDialog", "正在保存");
// Our own: the store command could not be sent within a second (link busy or closed).
inline constexpr TextSource kMsgStoreNotSent =
    VOLTARC_TEXT("CalibrationDialog", "保存命令未能发送到仪表,请重试 (the store command could not be sent; try again)");

// What the dialog shows; the Qt dialog and the CLI implement it, tests fake it.
class CalibrationView {
 public:
  virtual ~CalibrationView() = default;
  virtual void ShowValue(CalField field, const std::string& text) = 0;
  virtual void ShowBox(const Text& text, const Text& caption) = 0;
  // After a refused input: the edit gets the focus with all its text selected.
  virtual void FocusEdit(CalField /*field*/) {}
  virtual void EnableCalibrationButtons(bool /*enabled*/) {}
  virtual void EnableApply(bool /*enabled*/) {}
  virtual void SetStatus(const Text& /*text*/, Rgb /*colour*/) {}
  // The backup box enabled and checked, the temperature edits shown, when the option is on.
  virtual void ShowBackupOption(bool /*available*/) {}
  virtual void Close() {}
  // A block read reply was taken (the values are shown already).
  virtual void BlockRead(CalArea /*area*/) {}
  virtual void WriteAcknowledged() {}
  virtual void StoreAcknowledged(int /*value*/) {}
};

class Calibration {
 public:
  struct Deps {
    MeterSender& sender;
    TimerService& timers;  // numbered kCalTimer*
    CalibrationView& view;
    std::function<LiveValues()> live;  // voltage, current, temperature now
  };
  // `backupOption`: config.ini DATA/CALBK is non-zero.
  Calibration(Deps deps, bool backupOption);

  // Opening: defaults shown, a read started, Apply disabled, status empty.
  void Open();
  void Read();                          // "读取参数"
  void SetBackupChecked(bool checked);  // the backup box (ignored without the option)
  // An edit lost the focus with `text`; true when accepted.
  bool CommitEdit(CalField field, std::string_view text);
  // A spin arrow beside `field` whose edit holds `text`.
  void Spin(CalField field, std::string_view text, bool up);
  // One-key calibration; the texts of the temperature edits are checked first.
  bool CalibrateVoltage(std::string_view tempRefText, std::string_view tempDriftText);
  bool CalibrateCurrent(std::string_view tempRefText, std::string_view tempDriftText);
  bool ZeroCurrent();
  void Apply();  // store (0xB117 with the backup box checked, else 0xB11B)
  void Ok();     // Apply, then close once the store command is out
  void Cancel();
  void OnTimer(int id);
  // The replies this dialog takes, each from its own row of the routing table.
  void OnBlockRead(const ReplyView& reply);     // a calibration area read
  void OnBlockWritten(const ReplyView& reply);  // a calibration area written
  void OnStoreAcknowledged(const ReplyView& reply);  // the store command's answer (either area)
  void OnMeterDisconnected();

  // One registration per reply kind this dialog takes.
  [[nodiscard]] std::vector<ReplyRouter::Registration> RegisterReplies(ReplyRouter& router);

  const CalibrationConstants& constants() const { return c_; }
  double referenceVoltage() const { return refV_; }
  double referenceCurrent() const { return refI_; }
  bool backupOption() const { return backupOption_; }
  bool backupChecked() const { return backupChecked_; }
  bool calibrationButtonsEnabled() const { return buttonsEnabled_; }
  bool applyEnabled() const { return applyEnabled_; }
  CalArea readArea() const { return backupChecked_ ? CalArea::Backup : CalArea::Main; }
  // Sets a constant directly (CLI), as an accepted edit does: the write starts.
  void SetConstant(CalField field, double value);

 private:
  double Value(CalField field) const;
  void Store(CalField field, double value);
  void ShowAll();
  void StartWrite(bool clearStatus);
  void SendStore();
  void StartStore(bool closeAfter);
  bool RunOneKey(maint::OneKey kind, std::string_view tempRefText, std::string_view tempDriftText);
  void EnableButtons(bool on);

  Deps d_;
  bool backupOption_;
  bool backupChecked_;
  CalibrationConstants c_;
  double refV_ = 10.0, refI_ = 2.5;
  int readAttempts_ = 0, writeAttempts_ = 0, storeRetries_ = 0;
  bool closeAfterStore_ = false;
  bool buttonsEnabled_ = false, applyEnabled_ = false;
  std::array<std::uint8_t, proto::kConfigBlockDataSize> writeBlock_{};
  std::optional<double> rawTemperature_;  // live temperature less the offset read, degC
};

}  // namespace voltarc::maint
