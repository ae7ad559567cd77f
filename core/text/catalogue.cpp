/*
 * Looks up translations in the generated catalogue by binary search, and renders Text values by
 * translating the template and each argument recursively before filling them in.
 */
#include "core/text/catalogue.h"

#include <algorithm>
#include <vector>

namespace voltarc {

// The binary search needs the entries sorted by context, then source. A miss, including every
// lookup in a language with no entries, returns the source unchanged.
std::string_view Translate(std::string_view context, std::string_view source, TextLanguage language) {
  const auto entries = CatalogueEntries(language);
  const auto key = [](const CatalogueEntry& e) { return std::pair(e.context, e.source); };
  const auto it = std::lower_bound(entries.begin(), entries.end(), std::pair(context, source),
                                   [&](const CatalogueEntry& e, const auto& k) { return key(e) < k; });
  if (it != entries.end() && it->context == context && it->source == source) return it->translation;
  return source;
}

// Arguments are Texts too, rendered in the same language; untranslatable text uses its own source
// as the pattern.
std::string Render(const Text& text, TextLanguage language) {
  const std::string_view pattern =
      text.translatable() ? Translate(text.context(), text.source(), language) : std::string_view(text.source());
  if (text.args().empty()) return std::string(pattern);
  std::vector<std::string> args;
  args.reserve(text.args().size());
  for (const Text& a : text.args()) args.push_back(Render(a, language));
  return FillArgs(pattern, args);
}

}  // namespace voltarc
