// Recording totals (capacity, energy) and the ten-slot readout strip texts.
// Pure functions: the Qt ReadoutBar only draws the texts produced here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "core/record/recording_point.h"

#include "core/base/number_format.h"
#include "core/text/text.h"

namespace voltarc {

// Ten slot texts (column k: upper slot 2k, lower slot 2k+1). Slots 6 and 7 stay empty.
using ReadoutTexts = std::array<Text, 10>;

enum class DisplayMode : int { Dynamic = 0, Static = 1 };  // the display-mode list's order

// Running totals of one recording. Written only by the sampling side.
struct RecordingTotals {
  double capacity = 0;  // mAh
  double energy = 0;    // mWh
};

// capacity += I*dt/3.6 (mAh), energy += V*I*dt/3.6 (mWh). I already made absolute if the
// absolute-current option is on; negative current decreases both totals.
void AccumulateSample(RecordingTotals& totals, double voltage, double current, double intervalS);
void ResetTotals(RecordingTotals& totals);

// "%02d:%02d:%02d.%03d" of a time stamp in days: hours wrap at 60 (61 h shows as 01).
std::string FormatElapsed(double days);
// Slot 3: "%0.4f Ah" above 9999 mAh, "%0.3f mAh" above 999, else "%0.4f mAh".
std::string FormatCapacity(double capacityMah);
// Slot 5: same thresholds with Wh/mWh.
std::string FormatEnergy(double energyMwh);

// Everything UpdateRecordingReadouts needs, evaluated on the series of the recorded page.
struct RecordingReadoutInputs {
  DisplayMode mode = DisplayMode::Static;
  bool voltageVisible = true;
  bool currentVisible = true;
  // Static: extremes over all points.
  double voltageMax = 0, voltageMin = 0;
  double currentMax = 0, currentMin = 0;
  // Dynamic: extremes over the points inside the visible time range (none: not written).
  std::optional<double> visibleVoltageMax, visibleVoltageMin;
  std::optional<double> visibleCurrentMax, visibleCurrentMin;
  double lastTimeDays = 0;   // largest time stamp of the current series
  std::size_t pointCount = 0;
  RecordingTotals totals;
};

// Fills the slots of a recording page; slots not written keep their previous text.
void UpdateRecordingReadouts(ReadoutTexts& slots, const RecordingReadoutInputs& in);

// Extremes of a whole page, as needed by the imported/offline page readouts.
struct PageExtents {
  double voltageMax = 0, voltageMin = 0;
  double currentMax = 0, currentMin = 0;
  double lastTimeDays = 0;  // largest time stamp
  std::size_t pointCount = 0;
};
// Scans a point source (time, voltage, current columns). Empty source: all zero.
PageExtents ComputePageExtents(const PointSource& points);

// Imported .osc page: slots 0,1,2,4,5,8,9; `importMs` = stopwatch ms.
void ImportedPageReadouts(ReadoutTexts& slots, const PageExtents& page, double importMs);
// Offline record page: slots 0,1,2,4,8,9.
void OfflinePageReadouts(ReadoutTexts& slots, const PageExtents& page);

}  // namespace voltarc
