// Small text helpers shared by every domain.
#pragma once
#include <string>
#include <string_view>

namespace voltarc {

// ASCII case-insensitive equality (device strings, paths, protocol names).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace voltarc
