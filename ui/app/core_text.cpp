/*
 * Renders the core's Text values in the installed language. RenderedUtf8 translates a template
 * only when it is marked translatable, renders each argument by the same rule, then fills the
 * arguments in with FillArgs.
 */
#include "ui/app/core_text.h"

#include <QCoreApplication>
#include <string>
#include <vector>

namespace voltarc::ui {
namespace {

// Recursive because an argument may be a Text with its own arguments; a template with two
// arguments renders both before filling.
std::string RenderedUtf8(const Text& text) {
  std::string pattern = text.source();
  if (text.translatable())
    pattern = QCoreApplication::translate(text.context(), text.source().c_str()).toStdString();
  if (text.args().empty()) return pattern;
  std::vector<std::string> args;
  args.reserve(text.args().size());
  for (const Text& a : text.args()) args.push_back(RenderedUtf8(a));
  return FillArgs(pattern, args);
}

}  // namespace

// The installed translation names its own language, so the texts follow whatever
// translators are installed (tests install and remove them).
TextLanguage InterfaceLanguage() {
  // With no translator installed, translate returns the source, so the result is
  // SimplifiedChinese.
  const QString language = QCoreApplication::translate("CoreText", "zh_CN");
  if (language == QLatin1String("en")) return TextLanguage::English;
  if (language == QLatin1String("zh_TW")) return TextLanguage::TraditionalChinese;
  return TextLanguage::SimplifiedChinese;
}

QString Rendered(const Text& text) { return QString::fromStdString(RenderedUtf8(text)); }

QString NoticeCaption() { return QCoreApplication::translate("Messages", "提示"); }
QString ErrorCaption() { return QCoreApplication::translate("Messages", "错误提示"); }

}  // namespace voltarc::ui
