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

  Calibration& calibration() { return *logic_; }

 private:
  void OnMeterDisconnected() override { logic_->OnMeterDisconnected(); }

  std::unique_ptr<TimerService> timers_;
  std::unique_ptr<Calibration> logic_;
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
