/*
 * Builds stamped log lines and drives numbered test timers by hand. ManualTimers keeps each
 * timer's period and next due time; Advance fires the earliest due timer in the window,
 * rescheduling it before calling the handler, until none is due.
 */
#include "core/link/ports.h"

#include <cstdio>
#include <limits>

namespace voltarc {

std::tm SystemWallClock::LocalNow() const {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

void LogMessage(LogSink& sink, const WallClock& clock, const Text& text, bool stamp) {
  std::string stampText;
  if (stamp) {
    const std::tm now = clock.LocalNow();
    char buf[32];
    // "%X " with the time representation of the C locale (HH:MM:SS), independent of the
    // user's locale.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d ", now.tm_hour, now.tm_min, now.tm_sec);
    stampText = buf;
  }
  sink.Append(Text::Verbatim("%1%2").Arg(std::move(stampText)).Arg(text));
}

void ManualTimers::Start(int id, int periodMs) { timers_[id] = {periodMs, now_ + periodMs}; }

void ManualTimers::Stop(int id) { timers_.erase(id); }

int ManualTimers::PeriodOf(int id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.period;
}

void ManualTimers::Advance(std::int64_t ms) {
  const std::int64_t end = now_ + ms;
  while (true) {
    int nextId = -1;
    std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
    for (const auto& [id, e] : timers_)
      if (e.due < nextDue) {
        nextDue = e.due;
        nextId = id;
      }
    // Start(1, 10) then Advance(25) fires timer 1 at 10 and at 20 and leaves the clock at 25;
    // equal due times go to the lower id, since only a strictly earlier one replaces the pick.
    if (nextId < 0 || nextDue > end) break;
    now_ = nextDue;
    timers_[nextId].due += timers_[nextId].period;
    if (handler_) handler_(nextId);
  }
  now_ = end;
}

}  // namespace voltarc
