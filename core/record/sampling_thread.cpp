#include "core/record/sampling_thread.h"

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#endif

namespace voltarc {

namespace {
// Above every normal thread, far below the kernel's own real-time threads.
constexpr int kSamplingPriority = 10;
}  // namespace

bool RequestRealtimeScheduling() {
#if defined(__unix__) || defined(__APPLE__)
  int priority = kSamplingPriority;
#ifdef RLIMIT_RTPRIO
  rlimit limit{};
  // Within the user's limit; with a limit of 0 only a privileged process gets through.
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0 &&
      limit.rlim_cur < rlim_t(priority))
    priority = int(limit.rlim_cur);
#endif
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
#else
  return false;
#endif
}

SamplingThread::SamplingThread(Tick tick) : tick_(std::move(tick)) {}

SamplingThread::~SamplingThread() { Stop(); }

void SamplingThread::Start(int periodMs) {
  Stop();
  if (periodMs <= 0) periodMs = 1;
  {
    std::lock_guard lk(mutex_);
    stop_ = false;
    running_ = true;
  }
  thread_ = std::thread([this, periodMs] { Run(std::chrono::milliseconds(periodMs)); });
}

void SamplingThread::Stop() {
  {
    std::lock_guard lk(mutex_);
    if (!running_) return;
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lk(mutex_);
  running_ = false;
}

bool SamplingThread::IsRunning() const {
  std::lock_guard lk(mutex_);
  return running_;
}

std::uint64_t SamplingThread::SkippedDeadlines() const {
  std::lock_guard lk(mutex_);
  return skipped_;
}

bool SamplingThread::Realtime() const {
  std::lock_guard lk(mutex_);
  return realtime_;
}

void SamplingThread::Run(Clock::duration period) {
  const bool realtime = RequestRealtimeScheduling();
  {
    std::lock_guard lk(mutex_);
    realtime_ = realtime;
  }
  Clock::time_point start = Clock::now();
  std::uint64_t k = 1;  // the first tick comes one period after Start, as a periodic timer's does
  while (true) {
    Clock::time_point deadline = start + period * k;
    {
      std::unique_lock lk(mutex_);
      if (cv_.wait_until(lk, deadline, [this] { return stop_; })) return;
      const auto now = Clock::now();
      if (now - deadline > period * kMaxCatchUp) {
        // Too far behind to catch up sensibly: drop the missed deadlines and re-base.
        const auto missed = static_cast<std::uint64_t>((now - deadline) / period);
        skipped_ += missed;
        k += missed;
        deadline = start + period * k;
      }
    }
    tick_(deadline);
    ++k;
  }
}

}  // namespace voltarc
