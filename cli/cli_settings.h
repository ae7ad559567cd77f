// The settings file and data folder of voltarc-cli: the same config.ini as the GUI's (or the
// one named by the global --config FILE), so both write recordings to the same folder.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>

#include "core/config/settings.h"

namespace voltarc::cli {

struct FileOptions {
  std::optional<std::filesystem::path> configFile;  // --config FILE
};

std::unique_ptr<AppSettings> LoadSettings(const FileOptions& files);
// STRING/Path (its default when blank): where recordings and their journals go.
std::filesystem::path DataFolder(const AppSettings& settings);

}  // namespace voltarc::cli
