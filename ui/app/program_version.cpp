/*
 * Turns a dotted version string into the window's version label, using the build's
 * VOLTARC_VERSION, or 0.0.0 when the build defines none.
 */
#include "ui/app/program_version.h"

#include <QStringList>

#ifndef VOLTARC_VERSION
#define VOLTARC_VERSION "0.0.0"
#endif

namespace voltarc::ui {

QString FormatVersionLabel(const QString& version) {
  const QStringList parts = version.split(QLatin1Char('.'));
  int v[3] = {0, 0, 0};
  // A part that is not a number reads as 0, and the mask keeps the low byte: "300.1" gives "Ver:
  // 44.1.0".
  for (int i = 0; i < 3 && i < parts.size(); ++i) v[i] = parts[i].toInt() & 0xFF;
  return QStringLiteral("Ver: %1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
}

QString ProgramVersionText() { return FormatVersionLabel(QStringLiteral(VOLTARC_VERSION)); }

}  // namespace voltarc::ui
