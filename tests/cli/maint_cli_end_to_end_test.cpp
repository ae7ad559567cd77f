// voltarc-cli calibrate, settings and groups through the real runtime and the simulated
// meter, with its memory in a state file between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"

namespace voltarc::cli {
namespace {

using Result = CliOutcome;

struct MaintEndToEnd : ::testing::Test {
  // Named after the running test, so each test has its own folder; SetUp clears anything left
  // there before creating it again.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("voltarc-maint-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::string sim;
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Every RunCli call gets this option, so the simulated meter loads and saves its memory
    // through meter.state and separate runs meet one meter.
    sim = "--simulate=state=" + (dir / "meter.state").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(MaintEndToEnd, SettingsStoredSurviveTheRunUnstoredDoNot) {
  // --store keeps the values across runs; the later set without --store changes the meter for that
  // run only, so the next show still reads 40.
  auto r = RunCli({sim, "settings", "set", "brightness=40", "merge=1", "--store"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCli({sim, "settings", "show", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"merge\":1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"brightness\":40"), std::string::npos);
  r = RunCli({sim, "settings", "set", "brightness=70"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCli({sim, "settings", "show", "--json"});
  EXPECT_NE(r.out.find("\"brightness\":40"), std::string::npos) << r.out;
  // 170 lies outside 0 to 100, a usage error with status 2 and one line naming the range.
  r = RunCli({sim, "settings", "set", "brightness=170"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "voltarc-cli settings: brightness=170 is out of range: 0 to 100 %\n");
}

TEST_F(MaintEndToEnd, CalibrationStoredIsShownByTheNextRun) {
  // vgain=0.99 goes to the main area, and the next run shows it with five decimals.
  auto r = RunCli({sim, "calibrate", "set", "vgain=0.99", "--store"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("stored (main area)"), std::string::npos);
  r = RunCli({sim, "calibrate", "show"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("voltage gain: 0.99000"), std::string::npos) << r.out;
}

TEST_F(MaintEndToEnd, BackupAreaKeepsTheTemperatureConstants) {
  // 31 degC measured, 25 wanted: the offset becomes -6.
  auto r = RunCli({sim + ",t=31", "calibrate", "set", "tref=25", "tdrift=2", "--store"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The temperature constants go to the backup area, apart from the gains kept in the main area.
  EXPECT_NE(r.out.find("stored (backup area)"), std::string::npos);
  r = RunCli({sim, "calibrate", "show", "--backup", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Gains and zero still hold 1, 1 and 0, since only the temperature constants were set.
  EXPECT_EQ(r.out,
            "{\"area\":\"backup\",\"voltage_gain\":1,\"current_gain\":1,\"current_zero\":0,"
            "\"temperature_offset\":-6,\"temperature_reference\":25,\"temperature_drift\":2}\n");
}

// An output that cannot be written ends the command before the readout, naming the file.
TEST_F(MaintEndToEnd, GroupReadChecksItsOutputsBeforeReading) {
  { std::ofstream(dir / "a-file") << "x"; }
  for (const char* option : {"--csv", "--osc"}) {
    // a-file is a regular file, so no path under it can be created and opening fails with Not a
    // directory; no packets progress in stderr shows the output is checked before any group data
    // is read.
    const std::string blocked = (dir / "a-file" / "g.out").string();
    const auto r = RunCli({"--simulate", "groups", "read", "1", option, blocked});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err.find("packets"), std::string::npos) << option << ": " << r.err;
    EXPECT_NE(r.err.find(blocked), std::string::npos) << option << ": " << r.err;
    EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << option << ": " << r.err;
  }
}

TEST_F(MaintEndToEnd, GroupReadWritesEveryRecordToTheCsv) {
  const auto csv = dir / "g.csv";
  // Group 1 of the plain simulated meter: the file starts with the header line, then one line per
  // record, 321 lines in all, read in 25 packets.
  auto r = RunCli({"--simulate", "groups", "read", "1", "--csv", csv.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(csv, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("--------VOLTHOUND--------\r\n", 0), 0u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 320);
  EXPECT_NE(r.err.find("25/25 packets"), std::string::npos);
}

}  // namespace
}  // namespace voltarc::cli
