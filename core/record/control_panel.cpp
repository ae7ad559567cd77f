/*
 * Holds the control panel's rules for auto-end values, rate and third-curve switches, typed end
 * fields and chart axis ranges. The functions keep no state of their own: each edits the
 * PanelSettings or ChartAxes it is given and returns what the panel should show or store.
 */
#include "core/record/control_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace voltarc {

double DynamicWindowDays(int rateIndex) {
  const float day = 1.0f / 24.0f;
  // The division is done in float before the result is widened to double, so it carries float
  // rounding. For example, a divisor of 60 gives about 6.944e-4 of a day.
  return double(day / float(kSampleRates[std::size_t(rateIndex)].windowDivisor));
}

void LoadEndValues(int timeEndMilli, int voltageEndMilli, int currentEndMilli, PanelSettings& p) {
  p.endTimeHours = timeEndMilli / 1000.0;
  p.endVoltage = voltageEndMilli / 1000.0;
  p.endCurrent = currentEndMilli / 1000.0;
  // Stored values are in milli-units, and any value out of range falls back to a default: 250000
  // becomes 250 hours, which is then reset to 1.
  if (p.endTimeHours < 0.1 || p.endTimeHours > 200) p.endTimeHours = 1;
  if (p.endVoltage < 0.1 || p.endVoltage > 20) p.endVoltage = 1;
  if (p.endCurrent < 0 || p.endCurrent > 2) p.endCurrent = 0.1;
}

std::optional<Text> CheckRunPause(PanelSettings& p) {
  // Rate index 4 is capped at one hour of recording and index 3 at ten. The end time is clamped,
  // and the warning to show is returned.
  if (p.rateIndex == 4 && p.endTimeHours > 1) {
    p.endTimeHours = 1;
    return Text(VOLTARC_TEXT("Recording", "1000SPS采样请把最大记录时间设置低于1小时"));
  }
  if (p.rateIndex == 3 && p.endTimeHours > 10) {
    p.endTimeHours = 10;
    return Text(VOLTARC_TEXT("Recording", "100SPS采样请把最大记录时间设置低于10小时"));
  }
  return std::nullopt;
}

RateChange OnRateChanged(PanelSettings& p) {
  RateChange r;
  if (p.rateIndex >= 0 && p.rateIndex <= 3) {
    r.thirdAndHighRefreshEnabled = true;
    // When a cap clamps the end time, writeRate stays false and only the message is returned.
    if ((p.rateIndex == 2 || p.rateIndex == 3) && p.endTimeHours > 10) {
      p.endTimeHours = 10;
      r.message = Text(VOLTARC_TEXT("Recording", "50/100SPS采样请把最大记录时间设置低于10小时"));
      return r;
    }
  } else if (p.rateIndex == 4) {
    r.thirdAndHighRefreshEnabled = false;
    p.thirdOn = false;
    p.highRefresh = false;
    if (p.endTimeHours > 1) {
      p.endTimeHours = 1;
      r.message = Text(VOLTARC_TEXT("Recording", "1000SPS采样请把最大记录时间设置低于1小时"));
      return r;
    }
  }
  r.writeRate = true;
  return r;
}

bool OnThirdCurveChecked(PanelSettings& p, bool checked) {
  p.thirdOn = checked && p.rateIndex != 4;
  // A false return tells the caller the tick was refused.
  return p.thirdOn == checked;
}

std::string FormatEndValue(EndField field, double value) {
  return FormatFixed(value, field == EndField::Time ? 2 : 3);
}

namespace {
// Leading decimal number of `text` like atof, without the locale (rest ignored, none = 0).
double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t j = i;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
  bool neg = j > i && text[i] == '-';
  double v = 0;
  const char* b = text.data() + j;
  const char* e = text.data() + text.size();
  // With chars_format::fixed, no decimal comma or exponent is read, so "1,5" gives 1. The sign is
  // skipped by hand because from_chars rejects a leading '+'.
  auto r = std::from_chars(b, e, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return 0;
  return neg ? -v : v;
}
}  // namespace

EndEdit OnEndEdit(EndField field, std::string_view text, PanelSettings& p) {
  struct Rule {
    double lo, hi;
    TextSource warning;
    double PanelSettings::*value;
  };
  static const Rule kRules[] = {
      {0.01, 200, VOLTARC_TEXT("Recording", "自动结束时间输入格式错误。请重新输入。"), &PanelSettings::endTimeHours},
      {0.5, 9, VOLTARC_TEXT("Recording", "自动结束电压输入格式错误。请重新输入。"), &PanelSettings::endVoltage},
      {0, 2, VOLTARC_TEXT("Recording", "自动结束电流输入格式错误。请重新输入。"), &PanelSettings::endCurrent},
  };
  const Rule& rule = kRules[int(field)];
  EndEdit out;
  const double v = LeadingNumber(text);
  // Rejected input leaves the setting unchanged, and `shown` echoes the old value. For example,
  // entering 300 hours warns that the value must be below 200.0.
  if (v >= rule.lo && v <= rule.hi) {
    p.*rule.value = v;
    out.accepted = true;
  } else {
    out.warning = Text::Verbatim("%1\n%2")
                      .Arg(rule.warning)
                      .Arg(v > rule.hi ? Text(kMustBeBelow).Arg(FormatFixed(rule.hi, 1))
                                       : Text(kMustBeAbove).Arg(FormatFixed(rule.lo, 2)));
  }
  out.shown = FormatEndValue(field, p.*rule.value);
  out.configValue = static_cast<int>(std::lround(p.*rule.value * 1000));
  return out;
}

ChartAxes InitialAxes(DisplayMode mode, int rateIndex) {
  ChartAxes a;
  if (mode == DisplayMode::Dynamic) {
    a.time = {0, DynamicWindowDays(rateIndex), false};
    a.voltage = {0, 0, true};
    a.current = {0, 0, true};
  } else {
    a.time = {0, 1.0 / 1440, false};
    a.voltage = {0, 6, false};
    a.current = {0, 1, false};
  }
  return a;
}

bool RerangeAxes(DisplayMode mode, int rateIndex, const RangeInputs& in, ChartAxes& axes) {
  bool changed = false;
  const double x = in.lastTime;
  if (mode == DisplayMode::Static) {
    if (in.voltageVisible && !in.voltage.empty) {
      double top = in.voltage.max;
      if (in.thirdOn && in.thirdMax && *in.thirdMax > top) top = *in.thirdMax;
      // A value on the top of the axis would be drawn on the frame: it gets headroom too.
      if (top >= axes.voltage.max || top < axes.voltage.max - 5) {
        axes.voltage = {0, (std::trunc(10 * top) + 5) / 10, false};
        changed = true;
      }
    }
    if (in.currentVisible && !in.current.empty) {
      const double a = in.current.max, b = in.current.min;
      const double floor = in.absoluteCurrent ? kAbsoluteCurrentAxisFloor : -1e300;
      if (a >= axes.current.max || a < axes.current.max - 5 || (b <= axes.current.min && axes.current.min > floor) ||
          b > axes.current.min + 5) {
        // Current gets 0.2 of margin on each side: a max of 1.47 and a min of -0.05 give 1.6 and
        // -0.2. In absolute mode the bottom never goes below the floor.
        axes.current = {std::max(floor, (std::trunc(10 * b) - 2) / 10), (std::trunc(10 * a) + 2) / 10, false};
        changed = true;
      }
    }
    // Time grows to 1.2 times the newest sample's time only when the axis end lies within 2% below
    // that time.
    if (x > axes.time.max && axes.time.max > 0.98 * x) {
      axes.time = {axes.time.min, 1.2 * x, false};
      changed = true;
    }
  } else {
    const double window = DynamicWindowDays(rateIndex);
    // Until a full window has passed, the axis keeps its start at 0. After that it slides so that
    // it ends at the newest sample.
    if (x > window) {
      axes.time = {x - window, x, false};
      changed = true;
    }
  }
  return changed;
}

void FinalAxes(DisplayMode mode, ChartAxes& axes, bool absoluteCurrent) {
  if (mode == DisplayMode::Static) {
    // At the end of a run, static axes snap outward to whole units: a top of 5.7 becomes 6, and a
    // current range of -0.2 to 1.6 becomes -1 to 2.
    axes.voltage = {0, std::trunc(axes.voltage.max) + 1, false};
    const double low = std::trunc(axes.current.min) - 1;
    axes.current = {absoluteCurrent ? std::max(low, kAbsoluteCurrentAxisFloor) : low, std::trunc(axes.current.max) + 1,
                    false};
  } else {
    axes.voltage.automatic = true;
    axes.current.automatic = true;
  }
}

}  // namespace voltarc
