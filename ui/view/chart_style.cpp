/*
 * Builds a ChartStyle from the stored settings by converting each Rgb to a QColor, and applies
 * single colour changes by role.
 */
#include "ui/view/chart_style.h"

namespace voltarc::ui {

// Every field is overwritten here, so the struct's defaults apply only to a default-constructed
// style.
ChartStyle ChartStyle::Load(const AppSettings& settings) {
  ChartStyle s;
  s.voltage = ToQColor(settings.VoltageColor());
  s.current = ToQColor(settings.CurrentColor());
  s.third = ToQColor(settings.ThirdCurveColor());
  s.background = ToQColor(settings.BackgroundColor());
  s.grid = ToQColor(settings.GridColor());
  s.axes = ToQColor(settings.AxesColor());
  s.label = ToQColor(settings.LabelColor());
  s.voltageWidth = settings.VoltageWidth();
  s.currentWidth = settings.CurrentWidth();
  s.title = QString::fromStdString(settings.Title());
  return s;
}

// Each role sets exactly one colour; Power maps to third. Widths and title are never touched here.
void ChartStyle::Set(ColorRole role, const QColor& c) {
  switch (role) {
    case ColorRole::Voltage: voltage = c; break;
    case ColorRole::Current: current = c; break;
    case ColorRole::Background: background = c; break;
    case ColorRole::Grid: grid = c; break;
    case ColorRole::Axes: axes = c; break;
    case ColorRole::Label: label = c; break;
    case ColorRole::Power: third = c; break;
  }
}

}  // namespace voltarc::ui
