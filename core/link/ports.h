// Small ports through which the core meets the outside: log box, timers, clocks.
#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <map>
#include <string>

#include "core/text/text.h"

namespace voltarc {

// A log box. Lines arrive fully formatted (see LogMessage) and without a line end: each
// front end ends them its own way. A text of several lines separates them with "\n".
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Append(const Text& line) = 0;
  virtual void Clear() = 0;
};

// Wall-clock source for time stamps and file names; tests use a fixed one.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::tm LocalNow() const = 0;
};
class SystemWallClock final : public WallClock {
 public:
  std::tm LocalNow() const override;
};

// Appends the line `text` to `sink`, prefixed with the local time as "%X " (HH:MM:SS and
// a blank) when `stamp` is set.
void LogMessage(LogSink& sink, const WallClock& clock, const Text& text, bool stamp = true);

// Numbered periodic timers of one owner. The owner is told "timer N fired" and never
// sleeps, so tests drive it with a ManualTimers clock.
class TimerService {
 public:
  virtual ~TimerService() = default;
  // Starts timer `id` (or restarts it with a new period).
  virtual void Start(int id, int periodMs) = 0;
  virtual void Stop(int id) = 0;
  virtual bool IsRunning(int id) const = 0;
};

// Makes a timer service of its own for one state machine: its timers call `handler` with
// their id on the control thread. Each front end supplies one (QTimers, the CLI's loop).
using TimerFactory = std::function<std::unique_ptr<TimerService>(std::function<void(int id)> handler)>;

// A manual clock for tests: Advance(ms) fires due timers in time order.
class ManualTimers final : public TimerService {
 public:
  using Handler = std::function<void(int id)>;
  void SetHandler(Handler h) { handler_ = std::move(h); }
  void Start(int id, int periodMs) override;
  void Stop(int id) override;
  bool IsRunning(int id) const override { return timers_.count(id) != 0; }
  int PeriodOf(int id) const;
  void Advance(std::int64_t ms);
  std::int64_t NowMs() const { return now_; }

 private:
  struct Entry {
    int period;
    std::int64_t due;
  };
  std::map<int, Entry> timers_;
  std::int64_t now_ = 0;
  Handler handler_;
};

}  // namespace voltarc
