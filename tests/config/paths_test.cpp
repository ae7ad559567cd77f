/*
 * Checks where the settings file and the data folder are found, from the program folder, an
 * optional --config file, the environment and a portable marker file. The table cases inject
 * getEnv and exists through PathEnvironment, so no real variables or files are read; each case
 * pins both resolved paths. The precedence they show: a non-empty --config wins for the settings
 * file, a portable marker puts both beside the program, then absolute XDG variables, then HOME,
 * and with no HOME at all the program folder. A real temporary folder then checks the system
 * environment, and CheckConfigFile's refusals are checked by their exact message.
 */
#include "core/config/paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/config/temp_dir.h"

namespace voltarc {
namespace {

struct PathCase {
  const char* name;
  // Only this decides portability; the exists hook answers it for the one path it may be asked
  // about.
  bool portableMarker;  // a `portable` file beside the program
  // An empty string is not the same as nullptr: it is passed as a --config value and must be
  // ignored, as in EmptyOverrideIgnored.
  const char* overrideFile;  // nullptr: no --config
  // The whole environment of a case; a name not in the map reads as unset, while a name mapped to
  // "" is set but empty.
  std::map<std::string, std::string> env;
  const char* expectConfig;
  const char* expectData;
};

const PathCase kPathCases[] = {
    {"OverrideWins", true, "/etc/my.ini", {{"HOME", "/home/u"}}, "/etc/my.ini", "/opt/v/data"},
    {"OverrideWinsOverXdg", false, "rel/my.ini", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x"}},
     "rel/my.ini", "/home/u/.local/share/voltarc/data"},
    {"EmptyOverrideIgnored", true, "", {}, "/opt/v/config.ini", "/opt/v/data"},
    {"PortableInstall", true, nullptr, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x"}},
     "/opt/v/config.ini", "/opt/v/data"},
    {"XdgHomes", false, nullptr,
     {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/dat"}},
     "/cfg/voltarc/config.ini", "/dat/voltarc/data"},
    {"HomeFallback", false, nullptr, {{"HOME", "/home/u"}},
     "/home/u/.config/voltarc/config.ini", "/home/u/.local/share/voltarc/data"},
    {"EmptyXdgIgnored", false, nullptr,
     {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}},
     "/home/u/.config/voltarc/config.ini", "/home/u/.local/share/voltarc/data"},
    {"RelativeXdgIgnored", false, nullptr,
     {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "dat"}},
     "/home/u/.config/voltarc/config.ini", "/home/u/.local/share/voltarc/data"},
    {"NoHomeAtAll", false, nullptr, {}, "/opt/v/config.ini", "/opt/v/data"},
};

class PathRule : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRule, Resolves) {
  const PathCase& c = GetParam();
  const std::filesystem::path programDir = "/opt/v";
  PathEnvironment env;
  // Absent names give nullopt, not an empty string, so the EmptyXdgIgnored cases really test
  // set-but-empty variables.
  env.getEnv = [&](std::string_view name) -> std::optional<std::string> {
    auto it = c.env.find(std::string(name));
    if (it == c.env.end()) return std::nullopt;
    return it->second;
  };
  // Any query for a path other than the marker beside the program fails the test.
  env.exists = [&](const std::filesystem::path& path) {
    EXPECT_EQ(path, programDir / "portable");
    return c.portableMarker;
  };
  std::optional<std::filesystem::path> override;
  // An empty name still makes an engaged optional, so ignoring it is up to ResolveConfigPath.
  if (c.overrideFile) override = c.overrideFile;
  EXPECT_EQ(ResolveConfigPath(programDir, override, env), std::filesystem::path(c.expectConfig));
  EXPECT_EQ(ResolveDataDir(programDir, env), std::filesystem::path(c.expectData));
}

INSTANTIATE_TEST_SUITE_P(Table, PathRule, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the system environment, so the marker is a real file made in a temporary folder.
TEST(PathEnvironment, PortableMarkerBesideTheProgram) {
  test::TempDir dir;
  auto env = PathEnvironment::System();
  // A writable program folder alone is no longer portable (a build tree, or /usr/local/bin for root).
  EXPECT_FALSE(IsPortableInstall(dir.Path(), env));
  test::WriteBytes(dir / "portable", "");
  EXPECT_TRUE(IsPortableInstall(dir.Path(), env));
  // With the marker present, both paths land in the program folder itself.
  EXPECT_EQ(ResolveConfigPath(dir.Path(), std::nullopt, env), dir / "config.ini");
  EXPECT_EQ(ResolveDataDir(dir.Path(), env), dir / "data");
  EXPECT_FALSE(IsPortableInstall(dir / "missing", env));
  // An unset variable reads as nullopt from the system environment, the same as from the table's
  // map.
  EXPECT_TRUE(env.getEnv("VOLTARC_SURELY_UNSET_VARIABLE") == std::nullopt);
}

// --config FILE: a folder or a file in a missing folder is refused at once; a missing file
// in an existing folder is made at the first write.
TEST(ConfigFile, ProblemsAreNamed) {
  test::TempDir dir;
  test::WriteBytes(dir / "config.ini", "[LANGUAGE]\r\nvalue=3\r\n");
  EXPECT_TRUE(CheckConfigFile(dir / "config.ini"));
  // A missing file in an existing folder, and a bare relative name, are both accepted.
  EXPECT_TRUE(CheckConfigFile(dir / "new.ini"));
  EXPECT_TRUE(CheckConfigFile("relative.ini"));
  EXPECT_EQ(CheckConfigFile(dir.Path()).error().what, dir.Path().string() + " is a folder, not a settings file");
  EXPECT_EQ(CheckConfigFile(dir / "missing" / "c.ini").error().what,
            "the folder of " + (dir / "missing" / "c.ini").string() + " does not exist");
}

}  // namespace
}  // namespace voltarc
