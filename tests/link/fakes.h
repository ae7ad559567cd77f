// Recording fakes of the views and receivers the lifecycle talks to.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/link/ports.h"
#include "core/link/receivers.h"

namespace voltarc::testing {

struct FixedClock final : WallClock {
  std::tm LocalNow() const override {
    std::tm t{};
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 7;
    return t;
  }
};

struct RecordingLog final : LogSink {
  void Append(const std::string& t) override { lines.push_back(t); }
  void Clear() override { lines.push_back("<clear>"); }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  std::vector<std::string> lines;
};

struct RecordingView final : MainView {
  void SetConnectedStatus(bool c) override { connected = c; }
  void SetDeviceInfo(const std::string& t) override { deviceInfo = t; }
  void EnableButton(MainButton b, bool e) override { enabled[int(b)] = e; }
  void SetTitle(const std::string& t) override { title = t; }
  void StartUpdateCheck() override { ++updateChecks; }
  bool connected = false;
  std::string deviceInfo, title;
  std::map<int, bool> enabled;
  int updateChecks = 0;
};

struct FakeControlPage final : ControlPageReceiver {
  int RateIndex() const override { return rate; }
  void SetRateIndex(int r) override {
    rate = r;
    ++rateSets;
  }
  void OnMeterEvent(int code, int arg) override { events.emplace_back(code, arg); }
  int rate = 0;
  int rateSets = 0;
  std::vector<std::pair<int, int>> events;
};

struct FakeRecorder final : RecorderPort {
  RecorderState State() const override { return state; }
  void SetState(RecorderState s) override { state = s; }
  void RestartTiming(int rateIndex) override { restarts.push_back(rateIndex); }
  void StopTiming() override { ++stops; }
  void StopRecording() override {
    state = RecorderState::Idle;
    ++ended;
  }
  RecorderState state = RecorderState::Idle;
  std::vector<int> restarts;
  int stops = 0, ended = 0;
};

// Names every call it gets, so routing tests compare one string list.
struct Journal {
  std::vector<std::string> calls;
};

struct JDashboard final : DashboardReceiver {
  explicit JDashboard(Journal& j) : j(j) {}
  void OnLiveValues(const LiveValues&) override { j.calls.push_back("dashboard.values"); }
  void OnLiveReport(const proto::InReport&) override { j.calls.push_back("dashboard.report"); }
  Journal& j;
};
struct JSettings final : MeterSettingsReceiver {
  explicit JSettings(Journal& j) : j(j) {}
  void OnMeterReport(const proto::InReport&) override { j.calls.push_back("settings"); }
  Journal& j;
};
struct JCalibration final : CalibrationReceiver {
  explicit JCalibration(Journal& j) : j(j) {}
  void OnCalibrationReport(const proto::InReport&) override { j.calls.push_back("calibration"); }
  void OnMeterDisconnected() override { j.calls.push_back("calibration.170"); }
  Journal& j;
};
struct JPd final : PdAnalyserReceiver {
  explicit JPd(Journal& j) : j(j) {}
  void OnIdentification(int code, int id) override {
    j.calls.push_back("pd.ident" + std::to_string(code) + "=" + std::to_string(id));
  }
  void OnRegisterDump(const proto::InReport&) override { j.calls.push_back("pd.19"); }
  void OnPdStatus(const proto::InReport&) override { j.calls.push_back("pd.20"); }
  void OnCapture(const proto::InReport&) override { j.calls.push_back("pd.21"); }
  void OnRegisterReply(std::uint16_t a, std::uint32_t v) override {
    char b[40];
    std::snprintf(b, sizeof b, "pd.reg%04X=%08X", a, v);
    j.calls.push_back(b);
  }
  Journal& j;
};
struct JTrigger final : TriggerReceiver {
  explicit JTrigger(Journal& j) : j(j) {}
  void OnRegisterReport(const proto::InReport&) override { j.calls.push_back("trigger"); }
  Journal& j;
};
struct JPackets final : RecordPacketReceiver {
  explicit JPackets(Journal& j) : j(j) {}
  void OnRecordPacket(const proto::InReport&) override { j.calls.push_back("packets"); }
  Journal& j;
};
struct JUpdate final : FirmwareUpdateReceiver {
  explicit JUpdate(Journal& j) : j(j) {}
  void OnBootReply(int c, int s) override {
    j.calls.push_back("update.boot" + std::to_string(c) + "/" + std::to_string(s));
  }
  void OnMeterConnected() override { j.calls.push_back("update.253"); }
  void OnMeterDisconnected() override { j.calls.push_back("update.251"); }
  Journal& j;
};

}  // namespace voltarc::testing
