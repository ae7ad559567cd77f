/*
 * Finds the installed udev rule by checking each rule folder in order for a regular file named
 * kUdevRuleName. Tests can replace the folder list through a process-wide override guarded by a
 * mutex.
 */
#include "core/link/udev_rule.h"

#include <mutex>
#include <system_error>

namespace voltarc {
namespace {

// Function-local statics are built on first use, so the override needs no startup order.
std::mutex& FoldersMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::filesystem::path>& TestFolders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

}  // namespace

std::vector<std::filesystem::path> UdevRuleFolders() {
  std::lock_guard lk(FoldersMutex());
  // A copy is returned under the lock, so the caller's loop is unaffected by a concurrent
  // SetUdevRuleFoldersForTesting.
  if (!TestFolders().empty()) return TestFolders();
  return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

void SetUdevRuleFoldersForTesting(std::vector<std::filesystem::path> folders) {
  std::lock_guard lk(FoldersMutex());
  TestFolders() = std::move(folders);
}

std::optional<std::filesystem::path> InstalledUdevRule() {
  for (const auto& folder : UdevRuleFolders()) {
    std::error_code ec;
    const auto rule = folder / kUdevRuleName;
    // The error_code overload returns false instead of throwing, so an unreadable folder counts as
    // not holding the rule and the search moves on.
    if (std::filesystem::is_regular_file(rule, ec)) return rule;
  }
  return std::nullopt;
}

}  // namespace voltarc
