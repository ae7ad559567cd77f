/*
 * Decides whether two user-given paths name one file, by comparing fully resolved paths and then
 * asking the filesystem; FindSameFile applies that test to every pair.
 */
#include "core/base/same_file.h"

#include <system_error>

namespace voltarc {

namespace fs = std::filesystem;

namespace {

// Never fails: on error it keeps the path as given, or a lexical cleanup of it.
fs::path Resolved(const fs::path& p) {
  std::error_code ec;
  fs::path absolute = fs::absolute(p, ec);
  if (ec) absolute = p;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b) {
  // Empty paths never match, so FindSameFile skips them.
  if (a.empty() || b.empty()) return false;
  if (Resolved(a) == Resolved(b)) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

std::optional<std::pair<std::size_t, std::size_t>> FindSameFile(std::span<const fs::path> paths) {
  for (std::size_t i = 0; i < paths.size(); ++i)
    for (std::size_t j = i + 1; j < paths.size(); ++j)
      if (SameFile(paths[i], paths[j])) return std::pair{i, j};
  return std::nullopt;
}

}  // namespace voltarc
