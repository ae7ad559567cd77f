/*
 * Chooses the translation suffix from the language setting or the system locale. Loads the
 * matching resource translations and Qt's own, and registers font substitutions for Chinese text.
 * Application calls LanguageSuffix and InstallTranslators once at start, before any window text is
 * made, then InstallFontSubstitutes.
 */
#include "ui/app/languages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace voltarc::ui {

// For example, value 0 on a Chinese system with Taiwan territory gives zh_TW, and value 0 on a
// system in any non-Chinese language gives en.
QString LanguageSuffix(int languageValue) {
  switch (languageValue) {
    case 1: return QStringLiteral("zh_CN");
    case 2: return QStringLiteral("zh_TW");
    case 3: return QStringLiteral("en");
    default: break;
  }
  const QLocale system = QLocale::system();
  if (system.language() != QLocale::Chinese) return QStringLiteral("en");
  const bool traditional = system.script() == QLocale::TraditionalChineseScript ||
                           system.territory() == QLocale::Taiwan || system.territory() == QLocale::HongKong ||
                           system.territory() == QLocale::Macao;
  return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

QList<QTranslator*> InstallTranslators(QCoreApplication& app, const QString& suffix) {
  QList<QTranslator*> installed;
  // For example, suffix en gives the ending _en.qm, which matches every resource file whose name
  // ends that way.
  const QString ending = QLatin1Char('_') + suffix + QStringLiteral(".qm");
  const QDir dir(QStringLiteral(":/i18n"));
  // Files are taken in name order. Each file that fails to load or install is deleted and left out
  // of the result.
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    if (!name.endsWith(ending)) continue;
    auto* t = new QTranslator(&app);
    if (t->load(dir.filePath(name)) && app.installTranslator(t)) {
      installed << t;
    } else {
      delete t;
    }
  }
  // Standard buttons and dialogs of Qt itself.
  auto* qt = new QTranslator(&app);
  // Qt's own file for the locale is looked up in Qt's translations folder. When none loads, the
  // translator is deleted and only the program's translators are returned.
  if (qt->load(QLocale(suffix), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      app.installTranslator(qt)) {
    installed << qt;
  } else {
    delete qt;
  }
  return installed;
}

// Each Chinese family name falls back first to its Latin name and then to the CJK list in order.
// The Latin names fall back straight to that list.
void InstallFontSubstitutes() {
  const QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                           QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Zen Hei"),
                           QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback"),
                           QStringLiteral("PingFang SC")};
  QStringList hei = {QStringLiteral("SimHei")};
  hei << cjk;
  QStringList yahei = {QStringLiteral("Microsoft YaHei")};
  yahei << cjk;
  QFont::insertSubstitutions(QStringLiteral("黑体"), hei);
  QFont::insertSubstitutions(QStringLiteral("SimHei"), cjk);
  QFont::insertSubstitutions(QStringLiteral("微软雅黑"), yahei);
  QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), cjk);
}

}  // namespace voltarc::ui
