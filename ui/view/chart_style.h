// Colours, line widths and title of the curve charts, as loaded from config.ini and
// changed later by the settings dialog.
#pragma once

#include <QColor>
#include <QString>

#include "core/config/settings.h"

namespace voltarc::ui {

inline QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }
inline Rgb ToRgb(const QColor& c) {
  return Rgb{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())};
}

struct ChartStyle {
  QColor voltage{255, 255, 80};
  QColor current{80, 255, 255};
  QColor third{80, 255, 255};
  QColor background{60, 60, 60};
  QColor grid{80, 255, 255};
  QColor axes{80, 255, 255};
  QColor label{80, 255, 255};
  int voltageWidth = 1;
  int currentWidth = 1;
  QString title = QStringLiteral("VOLTARC");

  static ChartStyle Load(const AppSettings& settings);
  // Second colour of the background gradient: the low six bits of each channel set.
  QColor DerivedBackground() const {
    return QColor(background.red() | 0x3F, background.green() | 0x3F, background.blue() | 0x3F);
  }
  // Stores a colour change (codes 1 to 6 of the settings dialog; Power for the third curves).
  void Set(ColorRole role, const QColor& c);
};

}  // namespace voltarc::ui
