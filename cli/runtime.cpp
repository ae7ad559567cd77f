#include "cli/runtime.h"

#include <iostream>

#include "platform/meter_transport.h"

namespace voltarc::cli {

using Clock = std::chrono::steady_clock;

namespace {
constexpr int kHotplugTimerId = 100;  // the runtime's own timer, beside the main window's 0 to 3
}

void SteadyTimers::Start(int id, int periodMs) {
  std::lock_guard lk(mutex_);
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

Clock::time_point SteadyTimers::NextDue() const {
  std::lock_guard lk(mutex_);
  auto next = Clock::time_point::max();
  for (const auto& [id, e] : timers_) next = std::min(next, e.due);
  return next;
}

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

void StderrLog::Append(const std::string& text) {
  // Log lines end in "\r\n" for the log box; a terminal wants "\n".
  std::string line = text;
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.replace(line.size() - 2, 2, "\n");
  std::cerr << line << std::flush;
}

std::string HexBytes(const std::uint8_t* bytes, int count) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  s.reserve(std::size_t(count) * 3);
  for (int i = 0; i < count; ++i) {
    if (i) s.push_back(' ');
    s.push_back(digits[bytes[i] >> 4]);
    s.push_back(digits[bytes[i] & 15]);
  }
  return s;
}

bool WireTrace::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

void WireTrace::Record(bool out, const std::uint8_t* bytes, int count) {
  std::lock_guard lk(mutex_);
  if (!file_) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
  std::fprintf(file_, "%lld %c %s\n", static_cast<long long>(ms), out ? '>' : '<', HexBytes(bytes, count).c_str());
  std::fflush(file_);
}

WireTrace::~WireTrace() {
  if (file_) std::fclose(file_);
}

Runtime::Runtime(const GlobalOptions& options) : options_(options) {
  MeterTransport t = MakeMeterTransport(options_.simulate, options_.scenario);
  transport_ = std::move(t.transport);
  sim_ = t.sim;
  link_ = std::make_unique<CHidDevice>(*transport_);
  session_ = std::make_unique<MeterSession>(*link_, timers_, log_, clock_, view_);
  timers_.SetHandler([this](int id) { session_->OnTimer(id); });
  HostEvents ev;
  ev.arrival = [this](const std::string& p) { session_->OnDeviceArrival(p); };
  ev.removal = [this](const std::string& p) { session_->OnDeviceRemoval(p); };
  ev.suspend = [this] { session_->OnSuspend(); };
  ev.resume = [this] { session_->OnResume(); };
  hotplug_ = std::make_unique<HotplugWatcher>(*transport_, ev, sim_);
}

Runtime::~Runtime() { Stop(); }

bool Runtime::OpenTrace(std::string& error) {
  if (options_.traceWire.empty()) return true;
  if (!trace_.Open(options_.traceWire)) {
    error = "cannot open trace file " + options_.traceWire;
    return false;
  }
  link_->SetWireTap([this](bool out, const std::uint8_t* b, int n) { trace_.Record(out, b, n); });
  return true;
}

void Runtime::Start() {
  link_->SetReportSink([this](const proto::InReport& r, int n) {
    liveStore_.OnReport(r);
    session_->PostReport(r, n);
  });
  session_->SetReportNotifier([this] {
    {
      std::lock_guard lk(wakeMutex_);
      wake_ = true;
    }
    wakeCv_.notify_one();
  });
  link_->StartThreads();
  hotplug_->Prime();
  session_->Start();
  timers_.Start(kHotplugTimerId, hotplug_->PeriodMs());
  timers_.SetHandler([this](int id) {
    if (id == kHotplugTimerId) hotplug_->Poll();
    else if (!(timerHook_ && timerHook_(id))) session_->OnTimer(id);
  });
  started_ = true;
}

bool Runtime::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= end) return false;
    {
      std::unique_lock lk(wakeMutex_);
      const auto until = std::min(end, timers_.NextDue());
      wakeCv_.wait_until(lk, until, [&] { return wake_; });
      wake_ = false;
    }
    session_->DrainReports();
    timers_.FireDue();
  }
  return true;
}

void Runtime::Stop() {
  if (!started_) return;
  started_ = false;
  session_->Shutdown();
  link_->StopThreads();
}

}  // namespace voltarc::cli
