// MeterSession: the connection lifecycle. It decides when the meter counts as connected
// and in which mode, identifies it, polls it, watches for silence, and follows plugging,
// unplugging and sleep. It takes its own replies from the router (identification echoes,
// live data, configuration blocks, the sample-rate register) and hands the live values to
// whoever asks, from the one live store the reader thread fills (it decodes nothing
// itself). Everything here runs on the control thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/link/meter_link.h"
#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/link/router.h"

namespace voltarc {

// Timers of the lifecycle (its own TimerService).
inline constexpr int kTimerIdentify = 0;
inline constexpr int kTimerPoll = 1;

inline constexpr int kIdentifyPeriodMs = 5;
inline constexpr int kPollPeriodMs = 137;
inline constexpr int kPollPeriodRecordingMs = 200;
inline constexpr int kCommCountdownStart = 10;
inline constexpr int kCommSlowWarnBelow = 5;  // "通讯超时.." while a write hangs below this
// Where identification stands: the three steps of command 0x10, then configuration block 0
// (the fast-sample gains).
enum class IdentifyStep {
  Hello,
  FirmwareVersion,
  Ready,
  ConfigBlock,
  Done,
};
inline constexpr int kLastIdentStep = 6;

// Log lines of the lifecycle.
inline constexpr TextSource kLogConnected = VOLTARC_TEXT("Connection", "设备已连接");
inline constexpr TextSource kLogDisconnected = VOLTARC_TEXT("Connection", "设备已断开");
inline constexpr TextSource kLogTimeout = VOLTARC_TEXT("Connection", "通讯超时");
inline constexpr TextSource kLogSlow = VOLTARC_TEXT("Connection", "通讯超时..");
inline constexpr TextSource kLogSuspend = VOLTARC_TEXT("Connection", "系统休眠,中断记录");
inline constexpr TextSource kLogResume = VOLTARC_TEXT("Connection", "系统从休眠中恢复");
inline constexpr TextSource kLogReadFailed = VOLTARC_TEXT("Connection", "读取失败");
inline constexpr char kMainTitle[] = "Brevant VOLTARC";

// Firmware versions outside this range are shown as V1.1.0 build 170101.
inline constexpr std::uint32_t kMinShownVersion = 120;
inline constexpr std::uint32_t kMaxShownVersion = 299;
inline constexpr std::uint32_t kFallbackVersion = 110;
inline constexpr std::uint32_t kFallbackBuild = 170101;

// "Device:%s | FW:V%d.%d.%d build %d" with the last six characters of the product string.
std::string FormatDeviceInfo(const std::string& productString, std::uint32_t version, std::uint32_t build);
// The device line of a meter in its bootloader, which identifies itself by nothing else and
// sends no readings: "Device:%s | BOOT mode: ..." with what to do.
std::string FormatBootloaderInfo(const std::string& productString);

#define VOLTARC_LINK_MODES(X) \
  X(Disconnected)             \
  X(Bootloader)               \
  X(Identifying)              \
  X(Online)                   \
  X(Lost)
enum class LinkMode {
#define VOLTARC_ENUM_ENTRY(name) name,
  VOLTARC_LINK_MODES(VOLTARC_ENUM_ENTRY)
#undef VOLTARC_ENUM_ENTRY
};
const char* LinkModeName(LinkMode mode);

class MeterSession final : public PollControl {
 public:
  // The live values after a live report (index 0 or 1), with the report.
  using LiveHandler = std::function<void(const LiveMeasurement&, const ReplyView&)>;

  // `live` is filled by the reader thread before each report reaches the router.
  MeterSession(MeterLink& link, const LiveStore& live, ReplyRouter& router, TimerService& timers, LogSink& log,
               const WallClock& clock, MainView& view);

  void SetRecorder(RecorderPort* recorder) { recorder_ = recorder; }
  // The control page gets the lifecycle's codes and takes the meter's sample-rate reports.
  void SetControlPage(ControlPageReceiver* page);
  ControlPageReceiver* controlPage() const { return controlPage_; }
  void SetAutoUpdate(bool on) { autoUpdate_ = on; }
  void AddListener(LinkListener* listener);
  void RemoveListener(LinkListener* listener);
  [[nodiscard]] ReplyRouter::Registration OnLiveData(std::string name, LiveHandler handler);

  // Start-up: find, open, run the connected or disconnected sequence.
  void Start();
  void ConnectedSequence();
  void DisconnectedSequence();
  // The main title, naming the meter when this process is bound to one of several.
  std::string WindowTitle() const;
  // Timers 0 and 1 of the lifecycle's own TimerService.
  void OnTimer(int id);
  void OnDeviceArrival(const std::string& path);
  void OnDeviceRemoval(const std::string& path);
  void OnSuspend();
  void OnResume();
  // Binds to the meter `choice` names (as --device does) and connects to it, leaving the
  // meter in use: the window's choice among several meters.
  void ChooseMeter(const std::string& choice);
  // Closing the main window: timers stopped, link closed.
  void Shutdown();
  void SetPollPeriod(int periodMs) override;
  // An offline readout holds the link: the poll and its watchdog stop until it ends.
  void SuspendPolling();
  // Re-arms the poll with `periodMs` and a full countdown, but only while the meter is
  // still online (an unplug or a time-out during the readout keeps it stopped). False then.
  bool ResumePolling(int periodMs);

  // Identification result (device-info line, version clamp).
  void OnIdentified();

  IdentifyStep identStep() const { return identStep_; }
  int commCountdown() const { return commCountdown_; }
  std::uint32_t firmwareVersion() const { return firmwareVersion_; }
  std::uint32_t firmwareBuild() const { return firmwareBuild_; }
  int meterIdentified() const { return meterIdentified_; }
  const std::string& deviceInfo() const { return deviceInfo_; }
  LiveMeasurement live() const { return live_.Snapshot(); }
  LinkMode mode() const { return mode_; }
  bool bootloaderMode() const { return mode_ == LinkMode::Bootloader; }
  // Why the last open failed (permission denied, busy, ...); empty after a good open.
  const std::optional<LinkError>& openError() const { return openError_; }
  MeterLink& link() { return link_; }

 private:
  RecorderState RecorderStateNow() const;
  void Log(const Text& text);
  void ShowRecorderState(RecorderState state);
  void StopRecordingTimers();
  // Opens the found meter; on failure logs why and runs the disconnected sequence.
  bool OpenAndConnect();
  void OnIdentifyEcho(const ReplyView& r);
  void OnLive(const ReplyView& r);
  void OnConfigBlock(const ReplyView& r);
  void OnRateRead(const ReplyView& r);

  MeterLink& link_;
  const LiveStore& live_;
  ReplyRouter& router_;
  TimerService& timers_;
  LogSink& log_;
  const WallClock& clock_;
  MainView& view_;
  RecorderPort* recorder_ = nullptr;
  ControlPageReceiver* controlPage_ = nullptr;
  bool autoUpdate_ = false;
  std::vector<LinkListener*> listeners_;

  IdentifyStep identStep_ = IdentifyStep::Hello;
  int commCountdown_ = kCommCountdownStart;
  int pollPeriodMs_ = kPollPeriodMs;
  std::uint32_t firmwareVersion_ = 0;
  std::uint32_t firmwareBuild_ = 0;
  int meterIdentified_ = 0;
  std::string deviceInfo_;
  LinkMode mode_ = LinkMode::Disconnected;
  std::optional<LinkError> openError_;
  std::vector<ReplyRouter::Registration> routes_;
};

}  // namespace voltarc
