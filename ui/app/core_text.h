// The core's texts (core/text/text.h) in the language of the installed translations.
#pragma once
#include <QString>
#include <string_view>

#include "core/text/core_texts.h"
#include "core/text/text.h"

namespace voltarc::ui {

// The language of the installed translation.
TextLanguage InterfaceLanguage();

// Each translatable template through QCoreApplication::translate, then its arguments.
QString Rendered(const Text& text);

// A text the core still writes as plain Simplified Chinese, through the phrase table of
// core/text/core_texts.h; it goes once its writer returns a Text.
QString CoreText(std::string_view utf8);

// The fixed captions of the message boxes: "提示" (notice) and "错误提示" (error notice).
QString NoticeCaption();
QString ErrorCaption();

}  // namespace voltarc::ui
