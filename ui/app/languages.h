// The user-interface language chosen by LANGUAGE/value, and the translators and font
// substitutes that make its texts show.
#pragma once
#include <QList>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace voltarc::ui {

// Suffix of the translation files for LANGUAGE/value: 1 "zh_CN", 2 "zh_TW", 3 "en"; any
// other value follows the system: Traditional Chinese locales "zh_TW", other Chinese
// locales "zh_CN", everything else "en".
QString LanguageSuffix(int languageValue);

// Installs every ":/i18n/*_<suffix>.qm" (one per part of the program) and Qt's own
// translations for that language. Returns the translators (owned by `app`).
QList<QTranslator*> InstallTranslators(QCoreApplication& app, const QString& suffix);

// Lets the font families the windows name (Windows' "黑体" and "微软雅黑") fall back to a
// CJK font that is present, so Chinese texts render.
void InstallFontSubstitutes();

}  // namespace voltarc::ui
