// A wall clock stopped at one local time, for texts and file names that carry the date.
#pragma once
#include <ctime>

#include "core/link/ports.h"

namespace voltarc::testing {

struct StoppedClock final : WallClock {
  StoppedClock() = default;
  // Calendar values: 2024, 5 (May), 1, 13, 45, 7.
  StoppedClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    at.tm_year = year - 1900;
    at.tm_mon = month - 1;
    at.tm_mday = day;
    at.tm_hour = hour;
    at.tm_min = minute;
    at.tm_sec = second;
  }
  std::tm LocalNow() const override { return at; }
  std::tm at{};
};

}  // namespace voltarc::testing
