// The sample-rate table, the control panel's settings and its validation rules
// (RecordingControlPanel's logic without its widgets), and the axis-ranging rules as pure functions.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/record/readouts.h"
#include "core/record/series_store.h"

namespace voltarc {

struct SampleRate {
  const char* label;
  int tickMs;          // rateTable: period of the sampling timer
  int samplesPerTick;  // 10 at 1000 SPS (one fast block)
  double intervalS;    // interval between two samples
  int windowDivisor;   // Dynamic window = 1 h / divisor
};
inline constexpr std::array<SampleRate, 5> kSampleRates{{
    {"1SPS", 1000, 1, 1.0, 50},
    {"10SPS", 100, 1, 0.1, 100},
    {"50SPS", 20, 1, 0.02, 500},
    {"100SPS", 10, 1, 0.01, 1000},
    {"1000SPS", 10, 10, 0.001, 5000},
}};
inline constexpr int kFastRateIndex = 4;
inline bool ValidRateIndex(int i) { return i >= 0 && i < int(kSampleRates.size()); }
// (1/24 as float) / divisor in float, widened to double (days).
double DynamicWindowDays(int rateIndex);
// Readout refresh period: 25 ms with high refresh at the start of a recording, else 1000;
// a toggle of high refresh during a recording uses 100 or 1000.
inline int RefreshPeriodMs(bool highRefresh) { return highRefresh ? 25 : 1000; }
inline int ToggledRefreshPeriodMs(bool highRefresh) { return highRefresh ? 100 : 1000; }

enum class ThirdCurve : int { Power = 0, Capacity = 1, Energy = 2, Temperature = 3 };

// Fields of RecordingControlPanel (end values from config.ini).
struct PanelSettings {
  int rateIndex = 0;
  DisplayMode displayMode = DisplayMode::Static;
  ThirdCurve thirdKind = ThirdCurve::Power;
  bool thirdOn = false;
  bool highRefresh = false;
  bool absoluteCurrent = true;
  double endTimeHours = 1.0;
  double endVoltage = 0.1;
  double endCurrent = 0.1;
};

// config.ini DATA/TimeEnd, VoltageEnd, CurrentEnd (thousandths) to panel values, with the
// load-time corrections (end time outside 0.1..200 -> 1, voltage outside 0.1..20 -> 1,
// current outside 0..2 -> 0.1).
void LoadEndValues(int timeEndMilli, int voltageEndMilli, int currentEndMilli, PanelSettings& p);

// Check of the panel before it asks to run or pause: at rate 4 with end time > 1 h, or
// rate 3 with end time > 10 h, returns the message and corrects endTimeHours (1 or 10);
// the caller then asks nothing. nullopt: go ahead.
std::optional<Text> CheckRunPause(PanelSettings& p);

// Rate combo changed to p.rateIndex. Applies the panel's rules to `p` (at rate 4: third
// curve and high refresh unchecked) and tells the view what to show.
struct RateChange {
  std::optional<Text> message;  // show, and the end time was corrected
  bool thirdAndHighRefreshEnabled = true;  // enable state of the third-curve and high-refresh boxes
  bool writeRate = false;  // write 0xB11A := rateIndex (if connected, no write pending), tell the recorder
};
RateChange OnRateChanged(PanelSettings& p);

// Checking the third-curve box: refused at rate 4 (returns false and unchecks).
bool OnThirdCurveChecked(PanelSettings& p, bool checked);

enum class EndField { Time, Voltage, Current };
struct EndEdit {
  bool accepted = false;
  Text warning;         // when refused: body of the box captioned kInputErrorCaption
  std::string shown;    // text to show in the edit ("%0.2f", "%0.3f", "%0.3f" of the stored value)
  int configValue = 0;  // value x 1000 to write to DATA/TimeEnd|VoltageEnd|CurrentEnd
};
inline constexpr TextSource kInputErrorCaption = VOLTARC_TEXT("Input", "输入错误提示");
// The second line of a refused value's warning, with the limit.
inline constexpr TextSource kMustBeBelow = VOLTARC_TEXT("Input", "应小于%1");
inline constexpr TextSource kMustBeAbove = VOLTARC_TEXT("Input", "应大于%1");
// Edit lost focus: parses the leading decimal number of `text` (empty = 0), stores it into
// `p` when inside the field's range, else keeps the old value and builds the warning.
EndEdit OnEndEdit(EndField field, std::string_view text, PanelSettings& p);
std::string FormatEndValue(EndField field, double value);

// Chart axes as the recorder wants them; the chart applies them.
struct AxisRange {
  double min = 0, max = 0;
  bool automatic = false;  // auto-range over the visible points (min/max then unused)
};
struct ChartAxes {
  AxisRange time, voltage, current;
};
// Step 7 of a new recording.
ChartAxes InitialAxes(DisplayMode mode, int rateIndex);

// Extents of the recorded page after a hand-over, as the re-ranging needs them.
struct RangeInputs {
  bool voltageVisible = true;
  MinMax voltage;
  bool currentVisible = true;
  MinMax current;
  bool thirdOn = false;
  std::optional<double> thirdMax;  // max of the first visible third-curve series
  double lastTime = 0;             // largest time of the current series (days)
  bool absoluteCurrent = false;    // currents are recorded as magnitudes
};
// With currents recorded as magnitudes the current axis goes no lower than this: zero
// stays just above the frame.
inline constexpr double kAbsoluteCurrentAxisFloor = -0.1;
// Step 2 of the hand-over. Returns true if any axis changed.
bool RerangeAxes(DisplayMode mode, int rateIndex, const RangeInputs& in, ChartAxes& axes);
// EndRecording step 4.
void FinalAxes(DisplayMode mode, ChartAxes& axes, bool absoluteCurrent = false);

}  // namespace voltarc
