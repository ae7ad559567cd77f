#include "core/config/paths.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

namespace voltarc {
namespace fs = std::filesystem;

namespace {

// An XDG base directory: the variable when set to an absolute path, else $HOME/<fallback>.
std::optional<fs::path> XdgBase(const PathEnvironment& env, std::string_view variable,
                                const fs::path& homeRelative) {
  if (auto v = env.getEnv(variable); v && !v->empty()) {
    fs::path p(*v);
    if (p.is_absolute()) return p;  // relative values are invalid by the XDG base-directory rules
  }
  if (auto home = env.getEnv("HOME"); home && !home->empty()) return fs::path(*home) / homeRelative;
  return std::nullopt;
}

bool ProbeWritable(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  thread_local std::mt19937_64 rng{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".voltarc-probe-%016llx",
                static_cast<unsigned long long>(rng()));
  fs::path probe = dir / name;
#ifdef _WIN32
  std::FILE* f = _wfopen(probe.c_str(), L"wb");
#else
  std::FILE* f = std::fopen(probe.c_str(), "wb");
#endif
  if (!f) return false;
  std::fclose(f);
  fs::remove(probe, ec);
  return true;
}

}  // namespace

PathEnvironment PathEnvironment::System() {
  PathEnvironment env;
  env.getEnv = [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  env.isWritableDir = ProbeWritable;
  return env;
}

fs::path ResolveConfigPath(const fs::path& programDir, const std::optional<fs::path>& overrideFile,
                           const PathEnvironment& env) {
  if (overrideFile && !overrideFile->empty()) return *overrideFile;
  if (env.isWritableDir(programDir)) return programDir / kConfigFileName;
  if (auto base = XdgBase(env, "XDG_CONFIG_HOME", ".config")) {
    return *base / kAppDirName / kConfigFileName;
  }
  return programDir / kConfigFileName;
}

fs::path ResolveDataDir(const fs::path& programDir, const PathEnvironment& env) {
  if (env.isWritableDir(programDir)) return programDir / kDataDirName;
  if (auto base = XdgBase(env, "XDG_DATA_HOME", fs::path(".local") / "share")) {
    return *base / kAppDirName / kDataDirName;
  }
  return programDir / kDataDirName;
}

}  // namespace voltarc
