#include "ui/app/core_text.h"

#include <QCoreApplication>

#include "core/text/core_texts.h"

namespace voltarc::ui {
namespace {

// The installed translation names its own language, so the texts follow whatever
// translators are installed (tests install and remove them).
UiLanguage CurrentLanguage() {
  const QString language = QCoreApplication::translate("CoreText", "zh_CN");
  if (language == QLatin1String("en")) return UiLanguage::English;
  if (language == QLatin1String("zh_TW")) return UiLanguage::TraditionalChinese;
  return UiLanguage::SimplifiedChinese;
}

}  // namespace

QString CoreText(std::string_view utf8) {
  const std::string shown = TranslateCoreText(utf8, CurrentLanguage());
  return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

QString NoticeCaption() { return QCoreApplication::translate("Messages", "提示"); }
QString ErrorCaption() { return QCoreApplication::translate("Messages", "错误提示"); }

}  // namespace voltarc::ui
