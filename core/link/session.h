// MeterSession: the connection lifecycle of the main window. It decides when the meter
// counts as connected and in which mode, identifies it, polls it, watches for silence,
// follows plugging, unplugging and sleep, and routes every reply to its receiver.
//
// Threading: the reader thread only calls PostReport (and the LiveStore it was given);
// everything else runs on the control thread (the UI thread in the GUI).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "core/link/hid_device.h"
#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/receivers.h"

namespace voltarc {

// Timers of the main window.
inline constexpr int kTimerIdentify = 0;
inline constexpr int kTimerPoll = 1;
inline constexpr int kTimerRefresh = 2;
inline constexpr int kTimerOffline = 3;

inline constexpr int kIdentifyPeriodMs = 5;
inline constexpr int kPollPeriodMs = 137;
inline constexpr int kPollPeriodRecordingMs = 200;
inline constexpr int kCommCountdownStart = 10;
inline constexpr int kCommSlowWarnBelow = 5;  // "通讯超时.." while a write hangs below this

// Log lines of the lifecycle.
inline constexpr char kLogConnected[] = "设备已连接";
inline constexpr char kLogDisconnected[] = "设备已断开";
inline constexpr char kLogTimeout[] = "通讯超时";
inline constexpr char kLogSlow[] = "通讯超时..";
inline constexpr char kLogSuspend[] = "系统休眠,中断记录";
inline constexpr char kLogResume[] = "系统从休眠中恢复";
inline constexpr char kLogReadFailed[] = "读取失败";
inline constexpr char kMainTitle[] = "Brevant VOLTARC";

// Firmware versions outside this range are shown as V1.1.0 build 170101.
inline constexpr std::uint32_t kMinShownVersion = 120;
inline constexpr std::uint32_t kMaxShownVersion = 299;
inline constexpr std::uint32_t kFallbackVersion = 110;
inline constexpr std::uint32_t kFallbackBuild = 170101;

// "Device:%s | FW:V%d.%d.%d build %d" with the last six characters of the product string.
std::string FormatDeviceInfo(const std::string& productString, std::uint32_t version, std::uint32_t build);

enum class LinkMode { Disconnected, Bootloader, Identifying, Online, Lost };
const char* LinkModeName(LinkMode mode);

class MeterSession {
 public:
  MeterSession(CHidDevice& link, TimerService& timers, LogSink& log, const WallClock& clock, MainView& view);

  Receivers receivers;
  void SetRecorder(RecorderPort* recorder) { recorder_ = recorder; }
  void SetAutoUpdate(bool on) { autoUpdate_ = on; }
  // Called (from the reader thread) whenever a report was queued, so the control thread
  // can be woken to drain.
  void SetReportNotifier(std::function<void()> notify);

  // Start-up: find, open, run the connected or disconnected sequence.
  void Start();
  void ConnectedSequence();
  void DisconnectedSequence();
  void OnTimer(int id);
  void OnDeviceArrival(const std::string& path);
  void OnDeviceRemoval(const std::string& path);
  void OnSuspend();
  void OnResume();
  // Closing the main window: timers stopped, link closed.
  void Shutdown();

  // Reader thread: queue a copy of a report for the control thread.
  void PostReport(const proto::InReport& report, int bytes);
  // Control thread: handle every queued report in order. Returns how many.
  int DrainReports();
  // Control thread: handle one report at once (tests and replay use this too).
  void HandleReport(const proto::InReport& report, int bytes);
  void DispatchReply(const proto::InReport& report);

  // Identification result (device-info line, version clamp).
  void OnIdentified();

  std::uint8_t identStep() const { return identStep_; }
  int commCountdown() const { return commCountdown_; }
  std::uint32_t firmwareVersion() const { return firmwareVersion_; }
  std::uint32_t firmwareBuild() const { return firmwareBuild_; }
  int meterIdentified() const { return meterIdentified_; }
  const std::string& deviceInfo() const { return deviceInfo_; }
  const LiveMeasurement& live() const { return live_; }
  LinkMode mode() const { return mode_; }
  bool bootloaderMode() const { return mode_ == LinkMode::Bootloader; }
  CHidDevice& link() { return link_; }

 private:
  RecorderState RecorderStateNow() const;
  void Log(const std::string& text);
  void NotifyControl(int code, int arg);
  void StopRecordingTimers();

  CHidDevice& link_;
  TimerService& timers_;
  LogSink& log_;
  const WallClock& clock_;
  MainView& view_;
  RecorderPort* recorder_ = nullptr;
  bool autoUpdate_ = false;

  std::uint8_t identStep_ = 2;
  int commCountdown_ = kCommCountdownStart;
  std::uint32_t firmwareVersion_ = 0;
  std::uint32_t firmwareBuild_ = 0;
  int meterIdentified_ = 0;
  std::string deviceInfo_;
  LiveMeasurement live_;
  LinkMode mode_ = LinkMode::Disconnected;

  std::mutex queueMutex_;
  std::deque<std::pair<proto::InReport, int>> queue_;
  std::function<void()> notify_;
};

}  // namespace voltarc
