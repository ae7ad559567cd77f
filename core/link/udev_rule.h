// The udev rule that lets the user at the seat open the meter's hidraw node without root:
// installed by the package (or by hand from packaging/ of the source). Messages about a
// meter that may not be opened say whether it is installed, and so what to do.
#pragma once
#include <filesystem>
#include <optional>
#include <vector>

namespace voltarc {

inline constexpr char kUdevRuleName[] = "99-voltarc.rules";

// The folders udev reads rules from, in its order of precedence.
std::vector<std::filesystem::path> UdevRuleFolders();
// Tests point the search elsewhere; empty puts back UdevRuleFolders().
void SetUdevRuleFoldersForTesting(std::vector<std::filesystem::path> folders);

// Where the rule is installed; nothing when it is in none of the folders.
std::optional<std::filesystem::path> InstalledUdevRule();

}  // namespace voltarc
