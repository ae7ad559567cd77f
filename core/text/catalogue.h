// The translations of translations/*.ts without Qt: the command line speaks English from the
// same catalogue the windows load. The table is generated from the .ts files at build time.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "core/text/text.h"

namespace voltarc {

struct CatalogueEntry {
  std::string_view context;
  std::string_view source;
  std::string_view translation;
};

// Finished translations into `language`, ordered by context then source; Simplified
// Chinese has none (the sources are Simplified Chinese).
std::span<const CatalogueEntry> CatalogueEntries(TextLanguage language);

// The translation of one source; the source itself where the catalogue has none.
std::string_view Translate(std::string_view context, std::string_view source, TextLanguage language);

// `text` in `language`: each translatable template translated, the arguments filled.
std::string Render(const Text& text, TextLanguage language);

// `text` as the command line speaks it.
inline std::string English(const Text& text) { return Render(text, TextLanguage::English); }

}  // namespace voltarc
