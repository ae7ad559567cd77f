// Where config.ini and the data folder live.
//
// The Windows program keeps both beside its executable. That stays the
// rule for a portable install, whose folder is writable; an installed program (folder
// not writable, e.g. /usr/bin) uses the XDG base directories instead.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace voltarc {

// The host facts the rule depends on, injectable so tests are deterministic.
struct PathEnvironment {
  // The value of an environment variable, nullopt when unset.
  std::function<std::optional<std::string>(std::string_view name)> getEnv;
  // Whether files can be created in this existing folder.
  std::function<bool(const std::filesystem::path& dir)> isWritableDir;

  // The real environment; the folder check creates and removes a probe file (so it is
  // true to ACLs, read-only mounts and root alike).
  static PathEnvironment System();
};

inline constexpr std::string_view kConfigFileName = "config.ini";
inline constexpr std::string_view kAppDirName = "voltarc";
inline constexpr std::string_view kDataDirName = "data";

// 1. `overrideFile` (the --config FILE option) when given;
// 2. <programDir>/config.ini when programDir is writable (portable install);
// 3. $XDG_CONFIG_HOME/voltarc/config.ini (XDG_CONFIG_HOME set to an absolute path);
// 4. $HOME/.config/voltarc/config.ini;
// 5. <programDir>/config.ini when HOME is unset too (reads give the defaults, writes fail).
std::filesystem::path ResolveConfigPath(const std::filesystem::path& programDir,
                                        const std::optional<std::filesystem::path>& overrideFile,
                                        const PathEnvironment& env);

// The default data folder (default of STRING/Path):
// 1. <programDir>/data when programDir is writable;
// 2. $XDG_DATA_HOME/voltarc/data (XDG_DATA_HOME set to an absolute path);
// 3. $HOME/.local/share/voltarc/data;
// 4. <programDir>/data when HOME is unset too.
// The folder is not created here: callers create it (all levels) before writing.
std::filesystem::path ResolveDataDir(const std::filesystem::path& programDir,
                                     const PathEnvironment& env);

}  // namespace voltarc
