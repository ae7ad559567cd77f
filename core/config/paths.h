// Where config.ini and the data folder live.
//
// The Windows program keeps both beside its executable. Here that is the portable mode,
// chosen by a file named `portable` beside the program; an installed program uses the XDG
// base directories, so it never writes into its own folder (e.g. /usr/bin).
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/errors.h"

namespace voltarc {

// The host facts the rule depends on, injectable so tests are deterministic.
struct PathEnvironment {
  // The value of an environment variable, nullopt when unset.
  std::function<std::optional<std::string>(std::string_view name)> getEnv;
  // Whether this path exists (file, folder or anything else).
  std::function<bool(const std::filesystem::path& path)> exists;

  static PathEnvironment System();
};

inline constexpr std::string_view kConfigFileName = "config.ini";
inline constexpr std::string_view kAppDirName = "voltarc";
inline constexpr std::string_view kDataDirName = "data";
inline constexpr std::string_view kPortableMarkerName = "portable";

// True when <programDir>/portable exists: config and data stay beside the program.
bool IsPortableInstall(const std::filesystem::path& programDir, const PathEnvironment& env);

// 1. `overrideFile` (the --config FILE option) when given;
// 2. <programDir>/config.ini in portable mode;
// 3. $XDG_CONFIG_HOME/voltarc/config.ini (XDG_CONFIG_HOME set to an absolute path);
// 4. $HOME/.config/voltarc/config.ini;
// 5. <programDir>/config.ini when HOME is unset too (reads give the defaults, writes fail).
std::filesystem::path ResolveConfigPath(const std::filesystem::path& programDir,
                                        const std::optional<std::filesystem::path>& overrideFile,
                                        const PathEnvironment& env);

// What is wrong with `file` as a --config FILE, in English for the usage error: it names a
// folder, or its folder does not exist. Done when it can be used (a missing file is made
// at the first write; one that cannot be written is reported when a write fails).
Status<UsageError> CheckConfigFile(const std::filesystem::path& file);

// The default data folder (default of STRING/Path):
// 1. <programDir>/data in portable mode;
// 2. $XDG_DATA_HOME/voltarc/data (XDG_DATA_HOME set to an absolute path);
// 3. $HOME/.local/share/voltarc/data;
// 4. <programDir>/data when HOME is unset too.
// The folder is not created here: callers create it (all levels) before writing.
std::filesystem::path ResolveDataDir(const std::filesystem::path& programDir,
                                     const PathEnvironment& env);

}  // namespace voltarc
