/*
 * Computes where the automatic test starts and what each of its steps writes, as pure functions of
 * family, pattern and level. The panel calls AutoStartLevel once when the test is switched on,
 * then feeds each returned level and pattern back into NextAutoStep on every timer tick. A step
 * moves one level in the pattern's direction. When that passes the family's bounds, the pattern
 * decides whether the test ends, wraps or turns around. The byte to write is derived last, from
 * the resulting level.
 */
#include "core/trigger/auto_test.h"

namespace voltarc::trigger {
namespace {

struct Bounds {
  int low, high;
};

// Inclusive stepping range per family. The trailing {0, 0} is reached only for a value outside the
// four enumerators.
Bounds BoundsOf(LevelFamily f) {
  switch (f) {
    case LevelFamily::Qc2: return {0, 3};
    case LevelFamily::Fixed: return {0, 2};
    case LevelFamily::Qc3: return {0, 43};
    case LevelFamily::Scp: return {55, 254};
  }
  return {0, 0};
}

// FallingHalf is not listed, so it steps down; it is the falling half of RiseFallLoop.
bool Rising(TestPattern p) {
  return p == TestPattern::RiseSingle || p == TestPattern::RiseFallSingle || p == TestPattern::RiseLoop ||
         p == TestPattern::RiseFallLoop;
}

}  // namespace

std::optional<LevelFamily> FamilyOf(Protocol p) {
  switch (p) {
    case Protocol::Qc2: return LevelFamily::Qc2;
    case Protocol::Qc3: return LevelFamily::Qc3;
    case Protocol::Scp: return LevelFamily::Scp;
    case Protocol::Fcp:
    case Protocol::Afc:
    case Protocol::Sfcp: return LevelFamily::Fixed;
    default: return std::nullopt;
  }
}

int AutoStartLevel(LevelFamily family, TestPattern pattern) {
  const bool rising = pattern != TestPattern::FallSingle && pattern != TestPattern::FallLoop;
  switch (family) {
    case LevelFamily::Qc2: return rising ? 0 : 3;
    case LevelFamily::Fixed: return rising ? 0 : 2;
    case LevelFamily::Qc3: return 7;
    case LevelFamily::Scp: return rising ? 55 : 255;
  }
  return 0;
}

AutoStep NextAutoStep(LevelFamily family, TestPattern pattern, int level) {
  const auto [low, high] = BoundsOf(family);
  const bool qc3 = family == LevelFamily::Qc3;
  const bool rising = Rising(pattern);
  AutoStep s{rising ? level + 1 : level - 1, pattern, 0, AutoEnd::None};
  // QC3.0 writes the direction of the step, every other protocol the level itself.
  auto direction = [&](bool up) { return std::uint8_t(up ? kQc3StepUp : kQc3StepDown); };
  // Example: QC2.0 RiseSingle at level 3 gives 4 > 3, so the test ends and holds 3. At level 1 it
  // gives 2, and nothing below applies.
  const bool past = rising ? s.level > high : s.level < low;
  if (past) {
    switch (pattern) {
      case TestPattern::RiseSingle:
        s.end = AutoEnd::SingleDone;
        // QC3.0's level counts steps, so its count returns to 0 instead of holding the top.
        s.level = qc3 ? 0 : high;
        break;
      case TestPattern::FallSingle:
        s.end = AutoEnd::SingleDone;
        s.level = low;
        break;
      // Turns around at the top. As FallSingle, the following calls step down from high and end at
      // low.
      case TestPattern::RiseFallSingle:
        s.level = high;
        s.pattern = TestPattern::FallSingle;
        break;
      // Loops wrap to the opposite end. QC3.0 only writes a direction and cannot jump back, so its
      // loop stops instead.
      case TestPattern::RiseLoop:
        if (qc3) {
          s.end = AutoEnd::Qc3Impossible;
          s.level = 0;
        } else {
          s.level = low;
        }
        break;
      case TestPattern::FallLoop:
        if (qc3) {
          s.end = AutoEnd::Qc3Impossible;
          s.level = 0;
        } else {
          s.level = high;
        }
        break;
      case TestPattern::RiseFallLoop:
        s.level = high;
        s.pattern = TestPattern::FallingHalf;
        break;
      case TestPattern::FallingHalf:
        // Hands back to the rising half: QC2.0, QC3.0 and the fixed levels at the top,
        // SCP at the bottom.
        s.level = family == LevelFamily::Scp ? low : high;
        s.pattern = TestPattern::RiseFallLoop;
        break;
    }
  }
  // Taken after the bound handling, so a wrapped or held level is what gets written. QC3.0's
  // direction follows the incoming pattern, even on the step that ends the test.
  s.write = qc3 ? direction(rising) : std::uint8_t(s.level);
  return s;
}

}  // namespace voltarc::trigger
