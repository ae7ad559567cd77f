// Small text helpers shared by every domain.
#pragma once
#include <string>
#include <string_view>

namespace voltarc {

// ASCII case-insensitive equality (device strings, paths, protocol names).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// `text` from elsewhere (a server, a file) with its CR LF line ends made LF, as the core's
// own texts separate lines; a lone CR stays.
std::string WithLfLineEnds(std::string_view text);

}  // namespace voltarc
