// Whether two paths the user gave name one file, so a command never writes a file over
// its own input or over another of its outputs.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace voltarc {

// True when `a` and `b` lead to the same file once made absolute and with every link and
// ".." resolved, or when both exist and are one file (a hard link, a bind mount).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The first pair (i < j) of `paths` that name the same file; empty paths are ignored.
std::optional<std::pair<std::size_t, std::size_t>> FindSameFile(std::span<const std::filesystem::path> paths);

}  // namespace voltarc
