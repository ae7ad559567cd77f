// The command line speaks English: commands run against the simulated meter print no
// Chinese character (texts of the program; a file's own texts are the user's data).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_cli.h"
#include "tests/config/temp_dir.h"
#include "tests/support/has_cjk.h"

namespace voltarc::cli {
namespace {

using voltarc::testing::HasCjk;

class EnglishOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string image = "firmware V1.2.7 build 190101 ";
    for (int i = 0; i < 5000; ++i) image += char(i * 7);
    test::WriteBytes(dir / "img.raw", image);
    test::WriteBytes(dir / "config.ini", "");
  }
  void ExpectEnglish(const std::vector<std::string>& args) {
    const CliOutcome r = RunCli(args);
    std::string command;
    for (const auto& a : args) command += a + " ";
    EXPECT_FALSE(HasCjk(r.out)) << command << "\n" << r.out;
    EXPECT_FALSE(HasCjk(r.err)) << command << "\n" << r.err;
  }
  test::TempDir dir;
};

TEST_F(EnglishOutput, PdCommands) {
  const std::string data = (dir / "c.data").string();
  ExpectEnglish({"--simulate=pd=charger", "pd", "capture", "--count", "8", "--data", data});
  ExpectEnglish({"pd", "rows", data});
  ExpectEnglish({"pd", "rows", data, "--hide-goodcrc"});
  ExpectEnglish({"--simulate=pd=charger", "pd", "capture", "--count", "4", "--json"});
}

// The Monitor mode's hint is two sentences, with no run of tabs between them.
TEST_F(EnglishOutput, MonitorHintHasNoTabs) {
  // The hint is a log line, which the program writes to its own standard output.
  FILE* pipe = popen(VOLTARC_CLI_EXE " --simulate=pd=monitor pd mode monitor 2>&1", "r");
  ASSERT_NE(pipe, nullptr);
  std::string all;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) all.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << all;
  EXPECT_NE(all.find("E-Marker (5 A). Plug orientation"), std::string::npos) << all;
  EXPECT_EQ(all.find('\t'), std::string::npos) << all;
}

TEST_F(EnglishOutput, FirmwareFlashAndItsFailures) {
  const std::string file = (dir / "fw.bin").string(), key = "0123456789abcdef";
  ASSERT_EQ(RunCli({"firmware", "pack", (dir / "img.raw").string(), "--device", "VOLTHOUND QX572 ", "--title", "VOLTARC",
                    "--version", "V1.2.7 build 190101", "--key", key, "--config", (dir / "config.ini").string(), "-o", file})
                .status,
            0);
  const std::string sim = "--simulate=state=" + (dir / "meter.state").string();
  ExpectEnglish({sim, "firmware", "flash", file, "--yes", "--key", key});
  ExpectEnglish({sim, "firmware", "flash", file, "--yes", "--key", key});  // already current
  ExpectEnglish({sim, "firmware", "flash", file, "--yes", "--key", "fedcba9876543210"});
  ExpectEnglish({sim + ",boot-unplug=write:40", "firmware", "flash", file, "--yes", "--key", key});
  ExpectEnglish({"firmware", "check", "--server", "file:///etc", "--no-meter"});
}

// The commands that print the core's texts (notices, log lines, decode trees, file summaries),
// each run once against the simulated meter.
TEST_F(EnglishOutput, CommandsThatPrintTheCoresTexts) {
  const std::string data = (dir / "t.data").string(), osc = (dir / "r.osc").string();
  const std::vector<std::vector<std::string>> commands = {
      {"--simulate=pd=charger", "pd", "capture", "--seconds", "2", "--data", data},
      {"pd", "rows", data},
      {"pd", "decode", "--data", data, "--row", "1"},
      {"--simulate=trigger=qc", "trigger", "auto", "qc2", "--pattern", "0", "--interval", "0.1"},
      {"--simulate=trigger=qc", "trigger", "auto", "qc3", "--pattern", "3", "--interval", "0.1", "--steps", "3"},
      {"--simulate=v=5,i=2", "record", "--rate", "10", "--seconds", "0.5", "--osc", osc},
      {"import", osc},
      {"--simulate", "firmware", "check", "--server", "file:///etc"},
  };
  for (const auto& args : commands) ExpectEnglish(args);
}

}  // namespace
}  // namespace voltarc::cli
