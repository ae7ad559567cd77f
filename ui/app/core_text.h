// Texts that the core builds in Chinese (log lines, message boxes, readout strips, series
// names, axis titles), shown in the interface's language.
#pragma once
#include <QString>
#include <string>
#include <string_view>

#include "core/text/core_texts.h"

namespace voltarc::ui {

// The language of the installed translation.
TextLanguage InterfaceLanguage();

// In the language of the installed translation (as the core wrote it when there is none).
QString CoreText(std::string_view utf8);

// The fixed captions of the message boxes: "提示" (notice) and "错误提示" (error notice).
QString NoticeCaption();
QString ErrorCaption();

}  // namespace voltarc::ui
