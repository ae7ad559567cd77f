// The sampling clock: a thread that calls a tick on ABSOLUTE deadlines
// (deadline k = start + k * period, so an hour of ticks does not drift), never waiting for
// any other thread. It asks for real-time scheduling where the user may have it, so a
// loaded machine does not starve it, and goes on without where not. Tests do not need it:
// they call Recorder::Tick() directly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace voltarc {

// What the recorder needs of its sampling timer (a periodic 1 ms-resolution timer).
class SamplingTimer {
 public:
  virtual ~SamplingTimer() = default;
  // Starts periodic ticks (restarts with the new period if running).
  virtual void Start(int periodMs) = 0;
  // Stops ticking. When it returns no tick is running and none will start. Never call it
  // from inside a tick.
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  // Ticks that never ran because the clock fell too far behind (a starved machine), over
  // the timer's life; safe to call from a tick.
  virtual std::uint64_t SkippedDeadlines() const { return 0; }
};

class SamplingThread final : public SamplingTimer {
 public:
  using Clock = std::chrono::steady_clock;
  // `tick` runs on the sampling thread with the deadline it was scheduled for.
  using Tick = std::function<void(Clock::time_point scheduled)>;
  explicit SamplingThread(Tick tick);
  ~SamplingThread() override;
  SamplingThread(const SamplingThread&) = delete;
  SamplingThread& operator=(const SamplingThread&) = delete;

  void Start(int periodMs) override;
  void Stop() override;
  bool IsRunning() const override;

  // Deadlines skipped because the thread fell more than kMaxCatchUp periods behind
  // (e.g. after a system suspend): those are dropped and the schedule re-based.
  std::uint64_t SkippedDeadlines() const override;
  static constexpr int kMaxCatchUp = 100;
  // Whether the running (or last) thread got the real-time scheduling it asks for.
  bool Realtime() const;

 private:
  void Run(Clock::duration period);

  Tick tick_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool running_ = false;
  std::uint64_t skipped_ = 0;
  bool realtime_ = false;
};

// Asks the system to run the calling thread with a modest real-time priority (round-robin),
// as far as the user may (RLIMIT_RTPRIO, or the privilege to ignore it). False, with the
// thread unchanged, where that is not allowed.
bool RequestRealtimeScheduling();

}  // namespace voltarc
