// The CLI's runtime: transport (hidapi or simulated), link, wire trace, lifecycle, and a
// control loop on the main thread driven by a steady clock.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "core/link/hid_device.h"
#include "core/link/ports.h"
#include "core/link/session.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_meter.h"
#include "platform/hotplug.h"

namespace voltarc::cli {

struct GlobalOptions {
  bool simulate = false;
  sim::Scenario scenario;
  std::string traceWire;  // file to append every report to
};

// Periodic timers on a steady clock, fired by the control loop.
class SteadyTimers final : public TimerService {
 public:
  using Handler = std::function<void(int id)>;
  void SetHandler(Handler h) { handler_ = std::move(h); }
  void Start(int id, int periodMs) override;
  void Stop(int id) override;
  bool IsRunning(int id) const override;
  std::chrono::steady_clock::time_point NextDue() const;
  void FireDue();

 private:
  struct Entry {
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
  };
  mutable std::mutex mutex_;
  std::map<int, Entry> timers_;
  Handler handler_;
};

// Log lines go to stderr.
class StderrLog final : public LogSink {
 public:
  void Append(const std::string& text) override;
  void Clear() override {}
};

// A main window that has no window: it remembers what it was told.
class HeadlessView final : public MainView {
 public:
  void SetConnectedStatus(bool c) override { connected = c; }
  void SetDeviceInfo(const std::string& t) override { deviceInfo = t; }
  void EnableButton(MainButton, bool) override {}
  void SetTitle(const std::string&) override {}
  bool connected = false;
  std::string deviceInfo;
};

// Appends every report to a file: elapsed ms, '>' or '<', then the bytes in hex.
class WireTrace {
 public:
  bool Open(const std::string& path);
  void Record(bool out, const std::uint8_t* bytes, int count);
  ~WireTrace();

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::string HexBytes(const std::uint8_t* bytes, int count);

class Runtime {
 public:
  explicit Runtime(const GlobalOptions& options);
  ~Runtime();
  bool OpenTrace(std::string& error);

  Transport& transport() { return *transport_; }
  CHidDevice& link() { return *link_; }
  MeterSession& session() { return *session_; }
  HeadlessView& view() { return view_; }
  LiveStore& liveStore() { return liveStore_; }
  sim::SimTransport* simTransport() { return sim_; }

  // Starts threads and the lifecycle (find, open, identify).
  void Start();
  // Lets a command take timers of its own (e.g. the recorder's refresh timer): the hook
  // returns true for a timer it handled.
  void SetTimerHook(std::function<bool(int id)> hook) { timerHook_ = std::move(hook); }
  TimerService& timers() { return timers_; }
  LogSink& log() { return log_; }
  const WallClock& clock() const { return clock_; }

  // Runs the control loop until `done` returns true or `timeoutMs` passes; false on time-out.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);
  void Stop();

 private:
  GlobalOptions options_;
  std::unique_ptr<Transport> transport_;
  sim::SimTransport* sim_ = nullptr;
  std::unique_ptr<CHidDevice> link_;
  SteadyTimers timers_;
  StderrLog log_;
  SystemWallClock clock_;
  HeadlessView view_;
  LiveStore liveStore_;
  std::unique_ptr<MeterSession> session_;
  std::unique_ptr<HotplugWatcher> hotplug_;
  WireTrace trace_;
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool wake_ = false;
  bool started_ = false;
  std::function<bool(int)> timerHook_;
};

}  // namespace voltarc::cli
