#include "core/link/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/link/commands.h"

namespace voltarc {

using namespace proto;

namespace {

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  std::string lb(b);
  return a.size() == lb.size() && std::equal(a.begin(), a.end(), lb.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string FormatDeviceInfo(const std::string& productString, std::uint32_t version, std::uint32_t build) {
  const std::string name = productString.size() > 6 ? productString.substr(productString.size() - 6) : productString;
  char buf[160];
  std::snprintf(buf, sizeof buf, "Device:%s | FW:V%d.%d.%d build %d", name.c_str(), int(version / 100),
                int((version / 10) % 10), int(version % 10), int(build));
  return buf;
}

const char* LinkModeName(LinkMode mode) {
  switch (mode) {
    case LinkMode::Disconnected: return "Disconnected";
    case LinkMode::Bootloader: return "Bootloader";
    case LinkMode::Identifying: return "Identifying";
    case LinkMode::Online: return "Online";
    case LinkMode::Lost: return "Lost";
  }
  return "?";
}

MeterSession::MeterSession(CHidDevice& link, TimerService& timers, LogSink& log, const WallClock& clock,
                           MainView& view)
    : link_(link), timers_(timers), log_(log), clock_(clock), view_(view) {}

void MeterSession::SetReportNotifier(std::function<void()> notify) {
  std::lock_guard lk(queueMutex_);
  notify_ = std::move(notify);
}

RecorderState MeterSession::RecorderStateNow() const {
  return recorder_ ? recorder_->State() : RecorderState::Idle;
}

void MeterSession::Log(const std::string& text) { LogMessage(log_, clock_, text, true, true); }

void MeterSession::NotifyControl(int code, int arg) {
  if (receivers.controlPage) receivers.controlPage->OnMeterEvent(code, arg);
}

void MeterSession::StopRecordingTimers() {
  if (recorder_) recorder_->StopTiming();
  timers_.Stop(kTimerRefresh);
}

void MeterSession::Start() {
  if (link_.FindDevice()) {
    link_.Open();
    ConnectedSequence();
  } else {
    DisconnectedSequence();
  }
}

void MeterSession::ConnectedSequence() {
  view_.SetConnectedStatus(true);
  deviceInfo_.clear();
  view_.SetDeviceInfo("");
  view_.EnableButton(MainButton::FirmwareUpdate, true);
  if (receivers.firmwareUpdate) receivers.firmwareUpdate->OnMeterConnected();
  if (EqualsIgnoreCase(link_.GetManufacturerString(), "BOOT")) {
    mode_ = LinkMode::Bootloader;  // only the firmware update is offered
    return;
  }
  view_.EnableButton(MainButton::MeterSettings, true);
  view_.EnableButton(MainButton::Calibration, true);
  view_.EnableButton(MainButton::PdAnalyser, true);
  NotifyControl(6, 3);
  if (RecorderStateNow() != RecorderState::Idle) NotifyControl(7, 3);
  identStep_ = 2;
  meterIdentified_ = 0;
  mode_ = LinkMode::Identifying;
  timers_.Start(kTimerIdentify, kIdentifyPeriodMs);
}

void MeterSession::DisconnectedSequence() {
  view_.SetConnectedStatus(false);
  deviceInfo_.clear();
  view_.SetDeviceInfo("");
  for (auto b : {MainButton::MeterSettings, MainButton::Calibration, MainButton::FirmwareUpdate, MainButton::PdAnalyser})
    view_.EnableButton(b, false);
  if (receivers.firmwareUpdate) receivers.firmwareUpdate->OnMeterDisconnected();
  if (receivers.calibration) receivers.calibration->OnMeterDisconnected();
  if (receivers.pdAnalyser) {
    meterIdentified_ = 0;
    receivers.pdAnalyser->OnIdentification(4, 0);
  }
  if (recorder_ && recorder_->State() != RecorderState::Idle) recorder_->SetState(RecorderState::Paused);
  StopRecordingTimers();
  timers_.Stop(kTimerIdentify);
  timers_.Stop(kTimerPoll);
  view_.SetTitle(kMainTitle);
  mode_ = LinkMode::Disconnected;
  NotifyControl(6, int(RecorderStateNow()));
  NotifyControl(6, 4);
  NotifyControl(7, 4);
}

void MeterSession::OnTimer(int id) {
  if (id == kTimerIdentify) {
    if (identStep_ < 5) {
      RequestIdentify(link_, identStep_);
    } else if (identStep_ == 5) {
      RequestConfigBlock(link_, 0);
    } else {
      timers_.Stop(kTimerIdentify);
      if (recorder_ && recorder_->State() == RecorderState::Paused) {
        recorder_->SetState(RecorderState::Running);
        NotifyControl(6, 1);
        recorder_->RestartTiming(receivers.controlPage ? receivers.controlPage->RateIndex() : 0);
      }
      timers_.Start(kTimerPoll, kPollPeriodMs);
      commCountdown_ = kCommCountdownStart;
      mode_ = LinkMode::Online;
    }
  } else if (id == kTimerPoll) {
    --commCountdown_;
    if (commCountdown_ == 0) {
      if (recorder_ && recorder_->State() != RecorderState::Idle) {
        recorder_->SetState(RecorderState::Paused);
        NotifyControl(6, 2);
      }
      commCountdown_ = kCommCountdownStart;
      Log(kLogTimeout);
      StopRecordingTimers();
      timers_.Stop(kTimerPoll);
      mode_ = LinkMode::Lost;
      return;
    }
    if (link_.writePending() && commCountdown_ < kCommSlowWarnBelow) Log(kLogSlow);
    RequestLiveBlock(link_, LiveIndex::Live);
  }
}

void MeterSession::OnDeviceArrival(const std::string& path) {
  if (EqualsIgnoreCase(path, link_.devicePath().c_str()) && !link_.devicePath().empty()) {
    link_.Open();
  } else {
    if (!link_.FindDevice()) return;
    link_.Open();
  }
  ConnectedSequence();
  Log(kLogConnected);
}

void MeterSession::OnDeviceRemoval(const std::string& path) {
  if (!EqualsIgnoreCase(path, link_.devicePath().c_str()) || !link_.connected()) return;
  link_.Close();
  DisconnectedSequence();
  Log(kLogDisconnected);
}

void MeterSession::OnSuspend() {
  if (RecorderStateNow() == RecorderState::Running) {
    Log(kLogSuspend);
    if (recorder_) recorder_->StopRecording();
  }
}

void MeterSession::OnResume() {
  Log(kLogResume);
  link_.Close();
  if (link_.FindDevice()) {
    link_.Open();
    ConnectedSequence();
    Log(kLogConnected);
  }
}

void MeterSession::Shutdown() {
  StopRecordingTimers();
  timers_.Stop(kTimerPoll);
  timers_.Stop(kTimerIdentify);
  link_.Close();
}

void MeterSession::PostReport(const InReport& report, int bytes) {
  std::function<void()> notify;
  {
    std::lock_guard lk(queueMutex_);
    queue_.emplace_back(report, bytes);
    notify = notify_;
  }
  if (notify) notify();
}

int MeterSession::DrainReports() {
  int n = 0;
  while (true) {
    std::pair<InReport, int> item;
    {
      std::lock_guard lk(queueMutex_);
      if (queue_.empty()) break;
      item = queue_.front();
      queue_.pop_front();
    }
    HandleReport(item.first, item.second);
    ++n;
  }
  return n;
}

void MeterSession::HandleReport(const InReport& report, int bytes) {
  if (report[0] == kBootReply) {
    if (receivers.firmwareUpdate) receivers.firmwareUpdate->OnBootReply(report[1], bytes == 0 ? 255 : report[2]);
  } else if (report[0] == kAppReply) {
    DispatchReply(report);
  }
}

void MeterSession::OnIdentified() {
  std::uint32_t v = firmwareVersion_, b = firmwareBuild_;
  if (v > kMaxShownVersion || v < kMinShownVersion) {
    v = kFallbackVersion;
    b = kFallbackBuild;
    firmwareVersion_ = v;
    firmwareBuild_ = b;
  }
  if (autoUpdate_) view_.StartUpdateCheck();
  deviceInfo_ = FormatDeviceInfo(link_.GetProductString(), v, b);
  view_.SetDeviceInfo(deviceInfo_);
}

void MeterSession::DispatchReply(const InReport& r) {
  const int cmd = r[kReplyCmdOffset] & kReplyCmdMask;
  const std::uint16_t address = U16(r.data() + kReplyAddrOffset);
  const int index = r[kReplyIndexOffset];
  const Receivers& to = receivers;

  if (cmd == int(Cmd::Identify)) {
    switch (r[3]) {
      case 2: identStep_ = 3; break;
      case 3:
        firmwareVersion_ = U32(r.data() + kFirmwareVersionOffset);
        firmwareBuild_ = U32(r.data() + kFirmwareBuildOffset);
        meterIdentified_ = 1;
        OnIdentified();
        if (to.pdAnalyser) to.pdAnalyser->OnIdentification(3, meterIdentified_);
        identStep_ = 4;
        break;
      case 4:
        if (to.pdAnalyser) to.pdAnalyser->OnIdentification(4, meterIdentified_);
        identStep_ = 5;
        break;
      default: break;
    }
    return;
  }

  if (cmd == int(Cmd::BlockRead) && address == kAddrLive) {
    switch (index) {
      case int(LiveIndex::Live):
        DecodeLive(r, index, live_);
        if (to.meterSettings) to.meterSettings->OnMeterReport(r);
        if (to.controlPage && to.controlPage->RateIndex() != live_.meterRateIndex)
          to.controlPage->SetRateIndex(live_.meterRateIndex);
        if (to.dashboard) {
          to.dashboard->OnLiveValues(live_.values);
          to.dashboard->OnLiveReport(r);
        }
        commCountdown_ = kCommCountdownStart;
        break;
      case int(LiveIndex::LiveShort):
        DecodeLive(r, index, live_);
        if (to.dashboard) {
          to.dashboard->OnLiveValues(live_.values);
          to.dashboard->OnLiveReport(r);
        }
        break;
      case int(LiveIndex::RecordPacket):
        if (to.recordPackets) to.recordPackets->OnRecordPacket(r);
        if (to.meterSettings) to.meterSettings->OnMeterReport(r);
        break;
      case int(LiveIndex::PdRegisters):
        if (to.pdAnalyser) to.pdAnalyser->OnRegisterDump(r);
        break;
      case int(LiveIndex::PdStatus):
        if (to.pdAnalyser) to.pdAnalyser->OnPdStatus(r);
        break;
      case int(LiveIndex::PdCapture):
        if (to.pdAnalyser) to.pdAnalyser->OnCapture(r);
        break;
      case int(LiveIndex::FastBlock):
        DecodeFastBlock(r, live_);
        break;
      default: break;
    }
    return;
  }

  if (cmd == int(Cmd::BlockRead) && address == kAddrConfig) {
    if (index == 0 || index == 1) {
      DecodeFastGains(r, live_);
      if (to.calibration) to.calibration->OnCalibrationReport(r);
      if (to.meterSettings) to.meterSettings->OnMeterReport(r);
      ++identStep_;
    } else if (index == 2 || index == 3) {
      ++identStep_;
    } else if (index >= 4 && index <= 6) {
      if (to.meterSettings) to.meterSettings->OnMeterReport(r);
    }
    return;
  }

  if (cmd == int(Cmd::BlockWrite) && address == kAddrConfig) {
    if (index == 0 || index == 1) {
      if (to.calibration) to.calibration->OnCalibrationReport(r);
      if (to.meterSettings) to.meterSettings->OnMeterReport(r);
    } else if (index >= 4 && index <= 6) {
      if (to.meterSettings) to.meterSettings->OnMeterReport(r);
    }
    return;
  }

  if (cmd == int(Cmd::RegisterAccess)) {
    if (to.trigger) to.trigger->OnRegisterReport(r);
    const int op = r[kReplyIndexOffset];
    if (op == kRegWrite) {
      if (address == std::uint16_t(Reg::FactoryReset) ||
          (address >= std::uint16_t(Reg::OfflineControl0) && address <= std::uint16_t(Reg::OfflineControl2))) {
        if (to.meterSettings) to.meterSettings->OnMeterReport(r);
      } else if (address == std::uint16_t(Reg::ApplyCalibrationBackup) ||
                 address == std::uint16_t(Reg::ApplyCalibration)) {
        if (to.calibration) to.calibration->OnCalibrationReport(r);
      } else if (address == std::uint16_t(Reg::PdSendData) || address == std::uint16_t(Reg::PdSendControl)) {
        if (to.pdAnalyser) to.pdAnalyser->OnRegisterReply(address, U32(r.data() + 5));
      }
    } else if (op == kRegRead) {
      if (address == std::uint16_t(Reg::SampleRate)) {
        if (r[6] < kRateIndexCount) {
          if (to.controlPage) to.controlPage->SetRateIndex(r[6]);
        } else {
          log_.Clear();
          Log(kLogReadFailed);
        }
      } else if (address == std::uint16_t(Reg::AnalyserMode)) {
        if (to.pdAnalyser) to.pdAnalyser->OnRegisterReply(address, U32(r.data() + 5));
      }
    }
  }
}

}  // namespace voltarc
