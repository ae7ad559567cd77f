// The CLI's runtime: the meter connection (hidapi or simulated), and a control loop on
// the main thread driven by steady-clock timers.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>

#include "cli/cli_settings.h"
#include "core/link/meter_connection.h"
#include "core/link/ports.h"
#include "core/link/replay_transport.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_meter.h"

namespace voltarc::cli {

// The requests a replayed trace did not have, gathered over a whole run (its commands may
// open the meter more than once).
class ReplayLog {
 public:
  void Add(const ReplayMismatch& m);
  std::vector<ReplayMismatch> all() const;
  bool any() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ReplayMismatch> mismatches_;
};

struct GlobalOptions {
  bool simulate = false;
  sim::Scenario scenario;
  std::string traceWire;  // file to append every report to
  std::string device;     // --device PATH|SERIAL|N
  FileOptions files;      // --config FILE
  std::string replay;     // --replay TRACE
  bool replayStrict = false;
  std::shared_ptr<const ReplayTrace> replayTrace;  // the trace of --replay, read once
  std::shared_ptr<ReplayLog> replayLog = std::make_shared<ReplayLog>();
  ReplayOptions replayTiming;  // tests play traces faster
};

class TimerLoop;

// Periodic timers of one owner on a steady clock, fired by the control loop.
class SteadyTimers final : public TimerService {
 public:
  using Handler = std::function<void(int id)>;
  SteadyTimers(TimerLoop* loop, Handler handler);
  ~SteadyTimers() override;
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
  TimerLoop* loop_;
  mutable std::mutex mutex_;
  std::map<int, Entry> timers_;
  Handler handler_;
};

// Every SteadyTimers of the process, so one loop can fire them all.
class TimerLoop {
 public:
  std::unique_ptr<SteadyTimers> Make(SteadyTimers::Handler handler) {
    return std::make_unique<SteadyTimers>(this, std::move(handler));
  }
  std::chrono::steady_clock::time_point NextDue() const;
  void FireDue();

 private:
  friend class SteadyTimers;
  mutable std::mutex mutex_;
  std::set<SteadyTimers*> services_;
};

// Log lines go to stderr.
class StderrLog final : public LogSink {
 public:
  void Append(const Text& text) override;
  void Clear() override {}
};

// A main window that has no window: it remembers what it was told.
class HeadlessView final : public MainView {
 public:
  void SetConnectedStatus(bool c) override { connected = c; }
  void SetDeviceInfo(const std::string& t) override { deviceInfo = t; }
  void EnableAction(MainAction, bool) override {}
  void SetTitle(const std::string&) override {}
  bool connected = false;
  std::string deviceInfo;
};

// How long a command waits for the meter's identification and first reading.
inline constexpr int kMeterWaitMs = 3000;
// What to do with a meter found in its bootloader by a command that needs its application.
inline constexpr const char* kBootloaderAdvice =
    "the meter is in its bootloader (firmware update mode) and sends no readings; finish the update with "
    "voltarc-cli firmware flash FILE.bin, or unplug the meter and plug it in again without holding its menu key";

// How far the meter must be before a command goes on.
enum class MeterReady {
  Link,        // the link open and its threads running, no lifecycle: the command alone talks to the meter
  Following,   // the lifecycle started on the meter found, or (simulated) on one that may be plugged in later
  Connected,   // open, in its application or in its bootloader
  Described,   // its device line known: identified in application mode, or in its bootloader
  Identified,  // identified in application mode: device line and firmware known
  Analyser,    // identified, and the PD analyser (EnablePd) ready to capture
  Online,      // identified, and a first live reading in
};

// What a command needs of the meter before it goes on.
struct MeterNeeds {
  MeterReady ready = MeterReady::Connected;
  // Ends the wait early (a signal): Open then returns 0 and the caller looks at what stopped it.
  std::function<bool()> stopped;
  // Bounds the wait for the identification and the first reading.
  int waitMs = kMeterWaitMs;
  // The command its messages name ("pd": "voltarc-cli pd: ..."), or none.
  std::string command;
};

class HeadlessPd;

class Runtime {
 public:
  // `transport` replaces the one the options choose (tests).
  explicit Runtime(const GlobalOptions& options, std::unique_ptr<Transport> transport = nullptr);
  ~Runtime();
  // Opens the wire trace of --trace-wire, if any.
  Status<FileError> OpenTrace();

  MeterConnection& connection() { return *connection_; }
  Transport& transport() { return connection_->transport(); }
  MeterLink& link() { return connection_->device(); }
  MeterSession& session() { return connection_->session(); }
  ReplyRouter& router() { return connection_->router(); }
  HeadlessView& view() { return view_; }
  LiveStore& liveStore() { return connection_->live(); }
  sim::SimTransport* simTransport() { return sim_; }

  // Before Start: 0 when it is clear which meter to take; else says why on `err` and
  // lists the meters: several present and none chosen (exit 2), or none matching
  // --device (exit 1).
  int ChooseMeter(std::ostream& err);
  // Starts threads and the lifecycle (find, open, identify).
  void Start();
  // The one way to the meter for every command: the wire trace, the meter chosen and opened,
  // the lifecycle started (but for MeterReady::Link), and a wait until the meter is as
  // `needs` asks. Returns 0 when it is; otherwise says why in one line on `err` (the no-meter
  // advice, a trace that cannot be written, a meter in its bootloader, no answer) and returns
  // the exit status.
  int Open(const MeterNeeds& needs, std::ostream& err);
  int Open(MeterReady ready, std::ostream& err) { return Open(MeterNeeds{ready, {}, kMeterWaitMs, {}}, err); }
  // The PD analyser without a window, for `pd` and `record --pd`; made before Open, so it
  // hears the identification. Its message boxes go to `err` after `prefix`.
  HeadlessPd& EnablePd(std::ostream& err, const std::string& prefix);
  HeadlessPd* pd() { return pd_.get(); }
  // Timers of a command's own (the recorder's refresh, a feature's state machine).
  std::unique_ptr<SteadyTimers> MakeTimers(SteadyTimers::Handler handler) { return loop_.Make(std::move(handler)); }
  // The same, for the core's feature sessions.
  voltarc::TimerFactory TimerFactory() {
    return [this](std::function<void(int)> handler) -> std::unique_ptr<TimerService> {
      return loop_.Make(std::move(handler));
    };
  }
  LogSink& log() { return log_; }
  const WallClock& clock() const { return clock_; }

  // Runs the control loop until `done` returns true or `timeoutMs` passes; false on time-out.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);
  void Stop();
  // Done, or the failure of the wire trace itself (the trace is incomplete).
  Status<FileError> TraceStatus() const;

 private:
  GlobalOptions options_;
  sim::SimTransport* sim_ = nullptr;
  TimerLoop loop_;
  StderrLog log_;
  SystemWallClock clock_;
  HeadlessView view_;
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool wake_ = false;
  std::unique_ptr<MeterConnection> connection_;
  std::unique_ptr<HeadlessPd> pd_;
  bool started_ = false;
  bool linkOnly_ = false;  // opened for MeterReady::Link: threads, no lifecycle
};

}  // namespace voltarc::cli
