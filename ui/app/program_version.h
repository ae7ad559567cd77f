// The program's version as the main window shows it.
#pragma once
#include <QString>

namespace voltarc::ui {

// "Ver: %d.%d.%d" with the low byte of each of the first three parts of `version`
// ("1.2.4.0" gives "Ver: 1.2.4"; missing parts count as 0).
QString FormatVersionLabel(const QString& version);
// The label for this build's VOLTARC_VERSION.
QString ProgramVersionText();

}  // namespace voltarc::ui
