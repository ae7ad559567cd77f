// The maintenance sessions: calibration and meter settings, each with its logic, timers of
// its own and its replies, and (for the calibration) the meter's loss. The maintenance
// dialogs and the CLI's calibrate and settings commands build these and only show them.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/link/session.h"
#include "core/maint/calibration_logic.h"
#include "core/maint/meter_settings_logic.h"

namespace voltarc::maint {

class CalibrationSession final : private LinkListener {
 public:
  struct Ports {
    MeterSender& sender;
    TimerFactory timers;
    CalibrationView& view;
    std::function<LiveValues()> live;  // voltage, current, temperature now
    bool backupOption = false;         // config.ini DATA/CALBK is non-zero
  };

  // How the read of OpenAndRead went.
  enum class ReadState { Idle, Reading, Read, Failed };

  explicit CalibrationSession(Ports ports);
  // Its replies end and nothing of it runs on.
  ~CalibrationSession() override;
  CalibrationSession(const CalibrationSession&) = delete;
  CalibrationSession& operator=(const CalibrationSession&) = delete;

  // Takes the calibration's replies until the session ends.
  void Attach(ReplyRouter& router);
  // Hears of the meter's loss from the lifecycle until the session ends.
  void Follow(MeterSession& session);
  // No read, write or store runs on (the dialog closes).
  void Stop();
  // Opens the calibration and reads the checked area for a caller that cannot click again:
  // a read that brings no block in time, or a block of the other area (the identification
  // reads area 0), is asked again, up to kReadTries waits in all.
  void OpenAndRead();
  ReadState readState() const { return readState_; }

  Calibration& calibration() { return *logic_; }

  static constexpr int kReadTries = 3;
  static constexpr int kReadReplyMs = 1500;  // the wait for each try's block
  static constexpr int kReadRetryTimer = 3;  // beside the logic's kCalTimer*, on its service

 private:
  // The caller's view, with the block reads heard on the way.
  class ViewTap final : public CalibrationView {
   public:
    ViewTap(CalibrationView& view, std::function<void(CalArea)> blockRead)
        : view_(view), blockRead_(std::move(blockRead)) {}
    void ShowValue(CalField field, const std::string& text) override { view_.ShowValue(field, text); }
    void ShowBox(const Text& text, const Text& caption) override { view_.ShowBox(text, caption); }
    void FocusEdit(CalField field) override { view_.FocusEdit(field); }
    void EnableCalibrationButtons(bool enabled) override { view_.EnableCalibrationButtons(enabled); }
    void EnableApply(bool enabled) override { view_.EnableApply(enabled); }
    void SetStatus(const Text& text, Rgb colour) override { view_.SetStatus(text, colour); }
    void ShowBackupOption(bool available) override { view_.ShowBackupOption(available); }
    void Close() override { view_.Close(); }
    void BlockRead(CalArea area) override {
      blockRead_(area);
      view_.BlockRead(area);
    }
    void WriteAcknowledged() override { view_.WriteAcknowledged(); }
    void StoreAcknowledged(int value) override { view_.StoreAcknowledged(value); }

   private:
    CalibrationView& view_;
    std::function<void(CalArea)> blockRead_;
  };

  void OnMeterDisconnected() override { logic_->OnMeterDisconnected(); }
  void OnBlockRead(CalArea area);
  void RetryRead();

  ViewTap view_;
  std::unique_ptr<TimerService> timers_;
  std::unique_ptr<Calibration> logic_;
  ReadState readState_ = ReadState::Idle;
  int readTriesLeft_ = 0;
  std::vector<ReplyRouter::Registration> registrations_;
  MeterSession* session_ = nullptr;
};

class MeterSettingsSession {
 public:
  struct Ports {
    MeterSender& sender;
    TimerFactory timers;
    MeterSettingsView& view;
  };

  explicit MeterSettingsSession(Ports ports);
  ~MeterSettingsSession();
  MeterSettingsSession(const MeterSettingsSession&) = delete;
  MeterSettingsSession& operator=(const MeterSettingsSession&) = delete;

  void Attach(ReplyRouter& router);
  // No read, write, store or group refresh runs on (the dialog closes).
  void Stop();

  MeterSettings& settings() { return *logic_; }

 private:
  std::unique_ptr<TimerService> timers_;
  std::unique_ptr<MeterSettings> logic_;
  std::vector<ReplyRouter::Registration> registrations_;
};

}  // namespace voltarc::maint
