// The core builds its user-facing texts in Simplified Chinese (log lines, message boxes,
// readout strips, series names, axis titles), as the Windows program does. The front ends
// show them in the user's language through this table: every known phrase is replaced
// where it occurs, so formatted texts ("电压低于3.000V") translate with their numbers.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "core/text/text.h"

namespace voltarc {

struct CorePhrase {
  std::string_view zhCN;  // as the core writes it
  std::string_view zhTW;
  std::string_view en;
};

std::span<const CorePhrase> CorePhrases();

// `text` (UTF-8) with every phrase of the table in `language`, longest phrase first;
// Simplified Chinese gives the text unchanged.
std::string TranslateCoreText(std::string_view text, TextLanguage language);

}  // namespace voltarc
