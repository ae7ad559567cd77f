// The automatic stepping test of the trigger panel as pure functions: where a pattern
// starts and what each step of its timer writes.
#pragma once
#include <cstdint>
#include <optional>

#include "core/trigger/trigger_panel.h"

namespace voltarc::trigger {

// How a protocol's level register counts.
enum class LevelFamily {
  Qc2,    // levels 0-3
  Fixed,  // FCP, AFC, SFCP: levels 0-2
  Qc3,    // L counts steps 0-43; the register takes 1 (up) or 0 (down)
  Scp,    // levels 55-254 (the slider's 50 to 54 are not stepped through)
};
std::optional<LevelFamily> FamilyOf(Protocol p);

enum class AutoEnd {
  None,
  SingleDone,      // stop, notice kSingleTestDone
  Qc3Impossible,   // stop, notice kQc3LoopImpossible
};

struct AutoStep {
  int level = 0;
  TestPattern pattern = TestPattern::RiseSingle;
  std::uint8_t write = 0;
  AutoEnd end = AutoEnd::None;
};

int AutoStartLevel(LevelFamily family, TestPattern pattern);
AutoStep NextAutoStep(LevelFamily family, TestPattern pattern, int level);

}  // namespace voltarc::trigger
