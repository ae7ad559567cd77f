// What the connection lifecycle talks to beyond the reply router: the control page, the
// recorder, the main window, and listeners of link events. Every call arrives on the
// control thread.
#pragma once
#include <cstdint>
#include <string>

#include "core/link/live.h"
#include "core/link/protocol.h"

namespace voltarc {

#define VOLTARC_RECORDER_STATES(X) \
  X(Idle, 0)                       \
  X(Running, 1)                    \
  X(Paused, 2)
enum class RecorderState : std::int32_t {
#define VOLTARC_ENUM_ENTRY(name, value) name = value,
  VOLTARC_RECORDER_STATES(VOLTARC_ENUM_ENTRY)
#undef VOLTARC_ENUM_ENTRY
};
const char* RecorderStateName(RecorderState state);

// The dashboard's view of live data: decoded values and the raw report.
class DashboardReceiver {
 public:
  virtual ~DashboardReceiver() = default;
  virtual void OnLiveValues(const LiveValues& values) = 0;
  virtual void OnLiveReport(const proto::InReport& report) = 0;
};

// What the recording controls are told by the lifecycle and the recorder.
class RecordingControlsReceiver {
 public:
  virtual ~RecordingControlsReceiver() = default;
  // The run/pause button shows the recorder in `state`.
  virtual void ShowRecorderState(RecorderState state) = 0;
  // A meter is online and identified, so a recording can be run (or resumed).
  virtual void SetMeterReady(bool ready) = 0;
  // A recording exists (running or paused): it can be ended, and its rate, display mode
  // and current sign are locked.
  virtual void SetRecordingActive(bool active) = 0;
};

// The recorder's control page as the connection lifecycle sees it.
class ControlPageReceiver : public RecordingControlsReceiver {
 public:
  virtual int RateIndex() const = 0;
  // Stores a sample-rate index reported by the meter and refreshes the page.
  virtual void SetRateIndex(int rateIndex) = 0;
};

// Link events for the feature windows (firmware update, calibration, PD analyser, ...).
class LinkListener {
 public:
  virtual ~LinkListener() = default;
  // A meter was connected, in application or bootloader mode.
  virtual void OnMeterConnected(bool /*bootloader*/) {}
  virtual void OnMeterDisconnected() {}
  // The meter told its firmware version: it is identified.
  virtual void OnFirmwareKnown() {}
  // The last identification step was answered; `identified` is false when the meter was
  // lost meanwhile.
  virtual void OnIdentificationDone(bool /*identified*/) {}
};

// How often the lifecycle polls live data.
class PollControl {
 public:
  virtual ~PollControl() = default;
  // Restarts the poll and watchdog timer with `periodMs` (200 while recording).
  virtual void SetPollPeriod(int periodMs) = 0;
};

// What the connection lifecycle needs of the recorder.
class RecorderPort {
 public:
  virtual ~RecorderPort() = default;
  virtual RecorderState State() const = 0;
  virtual void SetState(RecorderState state) = 0;
  // The recording's own sample-rate index (a re-plug resumes at it).
  virtual int RateIndex() const = 0;
  // Restarts the readout refresh and the recorder timing for `rateIndex`.
  virtual void RestartTiming(int rateIndex) = 0;
  // Stops the sampling timer and the readout refresh.
  virtual void StopTiming() = 0;
  // Ends the recording (as the Stop button does).
  virtual void StopRecording() = 0;
};

// Actions of the main window that the lifecycle offers or withdraws.
enum class MainAction {
  FirmwareUpdate,
  Calibration,
  PdAnalyser,
  MeterSettings,
};

// What the lifecycle shows in the main window.
class MainView {
 public:
  virtual ~MainView() = default;
  virtual void SetConnectedStatus(bool connected) = 0;  // "已连接" / "未连接"
  virtual void SetDeviceInfo(const std::string& text) = 0;
  virtual void EnableAction(MainAction action, bool enabled) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void StartUpdateCheck() {}
};

}  // namespace voltarc
