/*
 * Runs the CLI's meter connection and control loop on the main thread. The constructor picks a
 * transport (simulated, replay or hardware, unless one is passed in) and wires the connection's
 * timers, log, clock, view and wake callback to this runtime. Open opens the trace, chooses the
 * meter, starts the lifecycle and then waits in RunUntil. RunUntil sleeps until the next timer is
 * due or the connection wakes it, then drains the connection and fires every SteadyTimers
 * registered with the TimerLoop. A SteadyTimers joins its loop when built and leaves it when
 * destroyed, so the loop must outlive it.
 */
#include "cli/runtime.h"

#include <iostream>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/headless_pd.h"
#include "core/link/device_choice.h"
#include "core/text/catalogue.h"
#include "platform/meter_transport.h"

namespace voltarc::cli {

using Clock = std::chrono::steady_clock;

SteadyTimers::SteadyTimers(TimerLoop* loop, Handler handler) : loop_(loop), handler_(std::move(handler)) {
  std::lock_guard lk(loop_->mutex_);
  loop_->services_.insert(this);
}

SteadyTimers::~SteadyTimers() {
  std::lock_guard lk(loop_->mutex_);
  loop_->services_.erase(this);
}

void SteadyTimers::Start(int id, int periodMs) {
  std::lock_guard lk(mutex_);
  // Restarting an id resets its period; the first tick comes one period from now.
  timers_[id] = {std::chrono::milliseconds(periodMs), Clock::now() + std::chrono::milliseconds(periodMs)};
}

void SteadyTimers::Stop(int id) {
  std::lock_guard lk(mutex_);
  timers_.erase(id);
}

bool SteadyTimers::IsRunning(int id) const {
  std::lock_guard lk(mutex_);
  return timers_.count(id) != 0;
}

// time_point::max() when no timer runs, so the wait is bounded only by its own deadline.
Clock::time_point SteadyTimers::NextDue() const {
  std::lock_guard lk(mutex_);
  auto next = Clock::time_point::max();
  for (const auto& [id, e] : timers_) next = std::min(next, e.due);
  return next;
}

// Due ids are collected under the lock and handled outside it, so a handler may start or stop
// timers; the IsRunning check skips a timer stopped by an earlier handler in the same pass.
void SteadyTimers::FireDue() {
  const auto now = Clock::now();
  std::vector<int> due;
  {
    std::lock_guard lk(mutex_);
    for (auto& [id, e] : timers_)
      if (e.due <= now) {
        due.push_back(id);
        // Absolute deadlines; a late tick is not repeated to catch up.
        while (e.due <= now) e.due += e.period;
      }
  }
  for (int id : due)
    if (handler_ && IsRunning(id)) handler_(id);
}

Clock::time_point TimerLoop::NextDue() const {
  std::lock_guard lk(mutex_);
  auto next = Clock::time_point::max();
  for (auto* s : services_) next = std::min(next, s->NextDue());
  return next;
}

// Owners are copied under the lock and each is checked again before firing.
void TimerLoop::FireDue() {
  std::vector<SteadyTimers*> all;
  {
    std::lock_guard lk(mutex_);
    all.assign(services_.begin(), services_.end());
  }
  for (auto* s : all) {
    {
      // A handler may have destroyed another owner's timers.
      std::lock_guard lk(mutex_);
      if (!services_.count(s)) continue;
    }
    s->FireDue();
  }
}

void StderrLog::Append(const Text& text) {
  // One line; the CLI speaks English.
  std::cerr << Render(text, TextLanguage::English) << "\n" << std::flush;
}

void ReplayLog::Add(const ReplayMismatch& m) {
  std::lock_guard lk(mutex_);
  mismatches_.push_back(m);
}

// Returns a copy taken under the lock.
std::vector<ReplayMismatch> ReplayLog::all() const {
  std::lock_guard lk(mutex_);
  return mismatches_;
}

bool ReplayLog::any() const {
  std::lock_guard lk(mutex_);
  return !mismatches_.empty();
}

Runtime::Runtime(const GlobalOptions& options, std::unique_ptr<Transport> transport) : options_(options) {
  if (!transport) {
    TransportOptions choice;
    choice.simulate = options_.simulate;
    choice.scenario = options_.scenario;
    choice.replay = options_.replayTrace;
    choice.replayTiming = options_.replayTiming;
    // A mismatch is logged and also wakes the loop, so RunUntil notices it at once.
    choice.replayMismatch = [this, log = options_.replayLog](const ReplayMismatch& m) {
      if (log) log->Add(m);
      {
        std::lock_guard lk(wakeMutex_);
        wake_ = true;
      }
      wakeCv_.notify_one();  // a strict replay ends the wait at once
    };
    MeterTransport t = MakeMeterTransport(choice);
    transport = std::move(t.transport);
    sim_ = t.sim;
  }
  ConnectionHost host;
  // The connection's timers come from the same loop, so RunUntil fires them.
  host.makeTimers = [this](std::function<void(int)> fire) -> std::unique_ptr<TimerService> {
    return loop_.Make(std::move(fire));
  };
  host.log = &log_;
  host.clock = &clock_;
  host.view = &view_;
  // Setting the flag before notifying keeps a wake that comes before the wait from being lost.
  host.wake = [this] {
    {
      std::lock_guard lk(wakeMutex_);
      wake_ = true;
    }
    wakeCv_.notify_one();
  };
  connection_ = std::make_unique<MeterConnection>(std::move(transport), std::move(host));
  connection_->device().SetDeviceChoice(options_.device);
}

// 0 when no --device is given and at most one meter is present; kExitUsage for several and none
// chosen; kExitFailure when none matches.
int Runtime::ChooseMeter(std::ostream& err) {
  const std::vector<HidInterfaceInfo> meters = ListMeters(transport());
  if (options_.device.empty()) {
    if (meters.size() <= 1) return 0;
    err << "voltarc-cli: " << meters.size() << " meters found; choose one with --device PATH|SERIAL|N:\n";
    PrintMeters(err, meters, false);
    return kExitUsage;
  }
  // A chosen meter that is not there yet may still come (the simulated one's re-plug).
  if (meters.empty() || MatchDevice(meters, options_.device)) return 0;
  err << "voltarc-cli: no meter matches --device " << options_.device << "; the meters found:\n";
  PrintMeters(err, meters, false);
  return kExitFailure;
}

Runtime::~Runtime() {
  // The analyser goes first: the meter's shutdown is nothing it must hear.
  pd_.reset();
  Stop();
}

Status<FileError> Runtime::OpenTrace() {
  if (options_.traceWire.empty()) return {};
  return connection_->OpenTrace(options_.traceWire);
}

Status<FileError> Runtime::TraceStatus() const {
  if (const std::optional<FileError> e = connection_->trace().failure()) return *e;
  return {};
}

void Runtime::Start() {
  connection_->Start();
  started_ = true;
}

// Made once; later calls return the same analyser.
HeadlessPd& Runtime::EnablePd(std::ostream& err, const std::string& prefix) {
  if (!pd_) pd_ = std::make_unique<HeadlessPd>(*this, err, prefix);
  return *pd_;
}

// Steps run in a fixed order: trace, meter choice, then either the link alone or the lifecycle and
// a wait for `needs.ready`.
int Runtime::Open(const MeterNeeds& needs, std::ostream& err) {
  const MeterReady ready = needs.ready;
  const std::string prefix = needs.command.empty() ? "voltarc-cli: " : "voltarc-cli " + needs.command + ": ";
  if (const auto trace = OpenTrace(); !trace) {
    err << "voltarc-cli: cannot open trace file " << trace.error().Message() << "\n";
    return kExitFailure;
  }
  if (const int status = ChooseMeter(err)) return status;
  if (ready == MeterReady::Link) {
    // The command's own frames only: no identification, no poll.
    if (!link().FindDevice()) {
      ReportNoMeter(err);
      return kExitFailure;
    }
    if (LinkStatus opened = link().Open(); !opened) {
      err << opened.error().Message() << "\n";
      return kExitFailure;
    }
    link().StartThreads();
    linkOnly_ = true;
    return 0;
  }
  Start();
  if (ready == MeterReady::Following) {
    // The simulated meter may be plugged in later; a meter that refused to open will not be.
    const auto& openError = session().openError();
    // Without a connection this fails, unless the meter is simulated and its open error is absent
    // or NotFound.
    if (!link().connected() && (!options_.simulate || (openError && openError->kind != LinkErrorKind::NotFound))) {
      ReportNoMeter(err, *this);
      return kExitFailure;
    }
    return 0;
  }
  if (!link().connected()) {
    ReportNoMeter(err, *this);
    return kExitFailure;
  }
  if (ready == MeterReady::Connected) return 0;
  if (session().bootloaderMode()) {
    if (ready == MeterReady::Described) return 0;
    err << prefix << kBootloaderAdvice << "\n";
    return kExitFailure;
  }
  // A stop request counts as ready, so Open returns 0 and the caller checks why it stopped.
  auto isReady = [&] {
    if (needs.stopped && needs.stopped()) return true;
    const bool identified = session().meterIdentified() != 0 && !session().deviceInfo().empty();
    switch (ready) {
      case MeterReady::Described:
        return identified || session().bootloaderMode();
      case MeterReady::Analyser:
        return identified && pd_ && pd_->analyser().captureEnabled();
      case MeterReady::Online:
        return session().mode() == LinkMode::Online && liveStore().Snapshot().liveSerial > 0;
      default:
        return identified;
    }
  };
  // Without an answer within `needs.waitMs`, the command fails.
  if (!RunUntil(isReady, needs.waitMs)) {
    err << (needs.command.empty() ? "" : prefix) << "the meter did not answer the identification\n";
    return kExitFailure;
  }
  return 0;
}

bool Runtime::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  // A negative time-out waits forever.
  const auto end = timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= end) return false;
    // Under strict replay, the first mismatch ends the wait as a failure.
    if (options_.replayStrict && options_.replayLog && options_.replayLog->any()) return false;
    {
      std::unique_lock lk(wakeMutex_);
      const auto until = std::min(end, loop_.NextDue());
      // Returns at the deadline, the next timer or a wake; the flag is cleared so the next pass
      // sleeps again.
      wakeCv_.wait_until(lk, until, [&] { return wake_; });
      wake_ = false;
    }
    // Runs after every wake, whatever its cause: queued connection work first, then due timers.
    connection_->Drain();
    loop_.FireDue();
  }
  return true;
}

void Runtime::Stop() {
  // Each part stops only once: a second call does nothing.
  if (linkOnly_) {
    linkOnly_ = false;
    link().StopThreads();
  }
  if (!started_) return;
  started_ = false;
  connection_->Stop();
}

}  // namespace voltarc::cli
