// Typed receivers of meter replies and link events. The session holds one pointer per
// receiver kind; a null pointer means that window is not open, and it gets nothing.
// Every call arrives on the control thread with the report passed by value or const ref
// (copy what you keep before returning).
#pragma once
#include <cstdint>
#include <string>

#include "core/link/live.h"
#include "core/link/protocol.h"

namespace voltarc {

enum class RecorderState : std::int32_t { Idle = 0, Running = 1, Paused = 2 };

class DashboardReceiver {
 public:
  virtual ~DashboardReceiver() = default;
  virtual void OnLiveValues(const LiveValues& values) = 0;         // code 1
  virtual void OnLiveReport(const proto::InReport& report) = 0;    // code 2
};

class MeterSettingsReceiver {
 public:
  virtual ~MeterSettingsReceiver() = default;
  virtual void OnMeterReport(const proto::InReport& report) = 0;
};

class CalibrationReceiver {
 public:
  virtual ~CalibrationReceiver() = default;
  virtual void OnCalibrationReport(const proto::InReport& report) = 0;
  virtual void OnMeterDisconnected() = 0;  // code 170
};

class PdAnalyserReceiver {
 public:
  virtual ~PdAnalyserReceiver() = default;
  virtual void OnIdentification(int code, int meterIdentified) = 0;  // codes 3 and 4
  virtual void OnRegisterDump(const proto::InReport& report) = 0;    // index 3 (code 19)
  virtual void OnPdStatus(const proto::InReport& report) = 0;        // index 4 (code 20)
  virtual void OnCapture(const proto::InReport& report) = 0;         // index 5 (code 21)
  // Register replies for 0xB130 (read) and 0xB131/0xB132 (write acknowledged);
  // `value` is the unsigned 32-bit value at offset 5.
  virtual void OnRegisterReply(std::uint16_t address, std::uint32_t value) = 0;
};

class TriggerReceiver {
 public:
  virtual ~TriggerReceiver() = default;
  virtual void OnRegisterReport(const proto::InReport& report) = 0;
};

// Control page codes sent by the connection lifecycle (code 6 or 7 with an argument).
class ControlPageReceiver {
 public:
  virtual ~ControlPageReceiver() = default;
  virtual int RateIndex() const = 0;
  // Stores a sample-rate index reported by the meter and refreshes the page.
  virtual void SetRateIndex(int rateIndex) = 0;
  virtual void OnMeterEvent(int code, int arg) = 0;
};

class FirmwareUpdateReceiver {
 public:
  virtual ~FirmwareUpdateReceiver() = default;
  // Bootloader reply: reply code and status (255 when the read delivered no bytes).
  virtual void OnBootReply(int code, int status) = 0;
  virtual void OnMeterConnected() = 0;     // code 253
  virtual void OnMeterDisconnected() = 0;  // code 251
};

// Offline record packets (index 2); the readout keeps its own counters.
class RecordPacketReceiver {
 public:
  virtual ~RecordPacketReceiver() = default;
  virtual void OnRecordPacket(const proto::InReport& report) = 0;
};

struct Receivers {
  DashboardReceiver* dashboard = nullptr;
  MeterSettingsReceiver* meterSettings = nullptr;
  CalibrationReceiver* calibration = nullptr;
  PdAnalyserReceiver* pdAnalyser = nullptr;
  TriggerReceiver* trigger = nullptr;
  ControlPageReceiver* controlPage = nullptr;
  FirmwareUpdateReceiver* firmwareUpdate = nullptr;
  RecordPacketReceiver* recordPackets = nullptr;
};

// What the connection lifecycle needs of the recorder.
class RecorderPort {
 public:
  virtual ~RecorderPort() = default;
  virtual RecorderState State() const = 0;
  virtual void SetState(RecorderState state) = 0;
  // Restarts the readout refresh (timer 2) and the recorder timing for `rateIndex`;
  // the recorder also re-arms the poll timer at its recording period.
  virtual void RestartTiming(int rateIndex) = 0;
  // Stops the sampling timer and the readout refresh (timer 2).
  virtual void StopTiming() = 0;
  // Ends the recording (as the Stop button does).
  virtual void StopRecording() = 0;
};

// Buttons of the main window whose enabling the lifecycle drives.
enum class MainButton : int {
  FirmwareUpdate = 1002,
  Calibration = 1003,
  PdAnalyser = 1004,
  MeterSettings = 1167,
};

// What the lifecycle shows in the main window.
class MainView {
 public:
  virtual ~MainView() = default;
  virtual void SetConnectedStatus(bool connected) = 0;  // "已连接" / "未连接"
  virtual void SetDeviceInfo(const std::string& text) = 0;
  virtual void EnableButton(MainButton button, bool enabled) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void StartUpdateCheck() {}
};

}  // namespace voltarc
