// Which characters are Simplified only, taken from OpenCC's Simplified-to-Traditional character
// table (Debian's opencc package): a character whose Traditional forms do not include itself.
// The Traditional interface must hold none of them.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace voltarc::testing {

inline constexpr char kOpenCcCharacters[] = "/usr/share/opencc/STCharacters.ocd2";

// Decodes UTF-8 into code points (invalid bytes pass as themselves).
inline std::u32string CodePoints(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The set, or nothing when OpenCC's table or its opencc_dict tool is not installed.
inline const std::optional<std::unordered_set<char32_t>>& SimplifiedOnlyCharacters() {
  static const std::optional<std::unordered_set<char32_t>> set = []() -> std::optional<std::unordered_set<char32_t>> {
    if (!std::filesystem::exists(kOpenCcCharacters)) return std::nullopt;
    const std::filesystem::path text =
        std::filesystem::temp_directory_path() / ("voltarc-stcharacters-" + std::to_string(::getpid()) + ".txt");
    const std::string command = std::string("opencc_dict -f ocd2 -t text -i ") + kOpenCcCharacters + " -o '" +
                                text.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    std::unordered_set<char32_t> out;
    std::ifstream in(text);
    // Each line: a Simplified character, a tab, its Traditional forms separated by blanks.
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::u32string key = CodePoints(line.substr(0, tab));
      if (key.size() != 1) continue;
      if (CodePoints(line.substr(tab + 1)).find(key[0]) == std::u32string::npos) out.insert(key[0]);
    }
    std::error_code ec;
    std::filesystem::remove(text, ec);
    if (out.empty()) return std::nullopt;
    return out;
  }();
  return set;
}

// The Simplified-only characters of `text`, in order ("" when there are none).
inline std::u32string SimplifiedOnlyIn(std::string_view text) {
  std::u32string found;
  const auto& set = SimplifiedOnlyCharacters();
  if (!set) return found;
  for (char32_t c : CodePoints(text))
    if (set->count(c)) found.push_back(c);
  return found;
}

}  // namespace voltarc::testing
