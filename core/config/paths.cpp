/*
 * Finds where the settings file and the data folder live, from host facts injected through
 * PathEnvironment. A portable marker beside the program wins, then an absolute XDG variable, then
 * a folder under HOME, and last the program's own folder. System() wires in the real environment
 * and filesystem, while tests supply fakes. CheckConfigFile vets a user-chosen settings path
 * before use.
 */
#include "core/config/paths.h"

#include <cstdlib>
#include <system_error>

namespace voltarc {
namespace fs = std::filesystem;

namespace {

// An XDG base directory: the variable when set to an absolute path, else $HOME/<fallback>.
std::optional<fs::path> XdgBase(const PathEnvironment& env, std::string_view variable,
                                const fs::path& homeRelative) {
  // An empty variable counts as unset, so it falls through to HOME like a missing one.
  if (auto v = env.getEnv(variable); v && !v->empty()) {
    fs::path p(*v);
    if (p.is_absolute()) return p;  // relative values are invalid by the XDG base-directory rules
  }
  // Example: HOME=/home/u with fallback .config gives /home/u/.config. When HOME is also unset or
  // empty, the result is nullopt and the caller uses its last resort.
  if (auto home = env.getEnv("HOME"); home && !home->empty()) return fs::path(*home) / homeRelative;
  return std::nullopt;
}

}  // namespace

PathEnvironment PathEnvironment::System() {
  PathEnvironment env;
  env.getEnv = [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  env.exists = [](const fs::path& path) {
    std::error_code ec;
    // With the error_code overload, a path that cannot be checked counts as not existing.
    return fs::exists(path, ec);
  };
  return env;
}

bool IsPortableInstall(const fs::path& programDir, const PathEnvironment& env) {
  return env.exists(programDir / kPortableMarkerName);
}

fs::path ResolveConfigPath(const fs::path& programDir, const std::optional<fs::path>& overrideFile,
                           const PathEnvironment& env) {
  // An empty override counts as not given.
  if (overrideFile && !overrideFile->empty()) return *overrideFile;
  if (IsPortableInstall(programDir, env)) return programDir / kConfigFileName;
  if (auto base = XdgBase(env, "XDG_CONFIG_HOME", ".config")) {
    return *base / kAppDirName / kConfigFileName;
  }
  return programDir / kConfigFileName;
}

fs::path ResolveDataDir(const fs::path& programDir, const PathEnvironment& env) {
  if (IsPortableInstall(programDir, env)) return programDir / kDataDirName;
  if (auto base = XdgBase(env, "XDG_DATA_HOME", fs::path(".local") / "share")) {
    return *base / kAppDirName / kDataDirName;
  }
  return programDir / kDataDirName;
}

Status<UsageError> CheckConfigFile(const fs::path& file) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) return UsageError{file.string() + " is a folder, not a settings file"};
  const fs::path folder = file.parent_path();
  // An empty parent, as for a bare file name, means the current folder and is accepted.
  if (!folder.empty() && !fs::is_directory(folder, ec))
    return UsageError{"the folder of " + file.string() + " does not exist"};
  return {};
}

}  // namespace voltarc
