/*
 * Builds the command line's AppSettings from a config file and data folder resolved against the
 * executable's directory and the system path environment, with the optional --config path taking
 * part in the config lookup.
 */
#include "cli/cli_settings.h"

#include <system_error>

#include "core/config/paths.h"
#include "core/record/recording_file.h"

namespace voltarc::cli {

namespace fs = std::filesystem;

namespace {
fs::path ProgramDir() {
  std::error_code ec;
  // On Linux this link names the running executable; if it cannot be read, the current directory
  // is used instead.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}
}  // namespace

std::unique_ptr<AppSettings> LoadSettings(const FileOptions& files) {
  const PathEnvironment env = PathEnvironment::System();
  const fs::path programDir = ProgramDir();
  return std::make_unique<AppSettings>(ResolveConfigPath(programDir, files.configFile, env),
                                       ResolveDataDir(programDir, env));
}

fs::path DataFolder(const AppSettings& settings) { return settings.DataFolder(); }

}  // namespace voltarc::cli
