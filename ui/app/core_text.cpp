#include "ui/app/core_text.h"

#include <QCoreApplication>

#include "core/text/core_texts.h"

namespace voltarc::ui {

// The installed translation names its own language, so the texts follow whatever
// translators are installed (tests install and remove them).
TextLanguage InterfaceLanguage() {
  const QString language = QCoreApplication::translate("CoreText", "zh_CN");
  if (language == QLatin1String("en")) return TextLanguage::English;
  if (language == QLatin1String("zh_TW")) return TextLanguage::TraditionalChinese;
  return TextLanguage::SimplifiedChinese;
}

QString CoreText(std::string_view utf8) {
  const std::string shown = TranslateCoreText(utf8, InterfaceLanguage());
  return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

QString NoticeCaption() { return QCoreApplication::translate("Messages", "提示"); }
QString ErrorCaption() { return QCoreApplication::translate("Messages", "错误提示"); }

}  // namespace voltarc::ui
