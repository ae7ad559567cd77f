// The core's texts (core/text/text.h) in the language of the installed translations.
#pragma once
#include <QString>
#include <string_view>

#include "core/text/text.h"

namespace voltarc::ui {

// The language of the installed translation.
TextLanguage InterfaceLanguage();

// Each translatable template through QCoreApplication::translate, then its arguments.
QString Rendered(const Text& text);

// The fixed captions of the message boxes: "提示" (notice) and "错误提示" (error notice).
QString NoticeCaption();
QString ErrorCaption();

}  // namespace voltarc::ui
