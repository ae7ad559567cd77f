/*
 * Builds the Simplified Chinese form of a Text: Chinese() renders each argument recursively, then
 * FillArgs fills them into the template in one left-to-right pass, so an argument's own % signs
 * are never rescanned.
 */
#include "core/text/text.h"

#include <ostream>

namespace voltarc {

Text Text::Verbatim(std::string text) {
  Text t;
  t.source_ = std::move(text);
  return t;
}

Text& Text::Arg(Text value) {
  args_.push_back(std::move(value));
  return *this;
}

std::string Text::Chinese() const {
  if (args_.empty()) return source_;
  std::vector<std::string> filled;
  filled.reserve(args_.size());
  for (const Text& a : args_) filled.push_back(a.Chinese());
  return FillArgs(source_, filled);
}

std::string FillArgs(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // Only one digit is read: "%12" with two arguments gives the first argument followed by "2";
    // "%0" and "%3" with two arguments stay as written.
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const std::size_t n = std::size_t(pattern[i + 1] - '0');
      if (n <= args.size()) {
        out += args[n - 1];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void PrintTo(const Text& text, std::ostream* out) { *out << '"' << text.Chinese() << '"'; }

}  // namespace voltarc
