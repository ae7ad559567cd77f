/*
 * Drives the firmware subcommands of the command-line tool end to end through RunCli: pack turns a
 * raw image into a firmware file that info, check, download and flash then read. FirmwareCli
 * writes a 5029-byte image and an empty config into its TempDir, and its Pack helper fixes every
 * pack option but the output path and the device name. FlashCli adds a --simulate option that
 * points the simulated meter at a state file in the same folder, so the meter's memory carries
 * over from one RunCli call to the next. Each flash test packs first, then runs flash and info
 * against that one state file.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"
#include "tests/config/temp_dir.h"
#include "tests/maint/http_server.h"

namespace voltarc::cli {
namespace {

using Outcome = CliOutcome;

// The 16-character key passed with --key to pack, info, download and flash; info and flash given
// any other key are expected to fail to decrypt.
constexpr char kKey[] = "0123456789abcdef";

class FirmwareCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // 29 bytes of version text and then 5000 filler bytes from a fixed pattern make the 5029-byte
    // image that info reports; 5029 bytes need five 1 KiB pages, since four give only 4096.
    std::string image = "firmware V1.2.7 build 190101 ";
    for (int i = 0; i < 5000; ++i) image += char(i * 7);
    test::WriteBytes(dir / "img.raw", image);
    // An empty config file keeps the user's own settings out of the test.
    test::WriteBytes(dir / "config.ini", "");
  }
  // Every option but the output path and the device is fixed, so the other tests can expect this
  // title, V1.2.7 build 190101 and this key. The default device is exactly 16 characters, as pack
  // requires: VOLTHOUND is 9, then a space, QX572 and a trailing space.
  Outcome Pack(const std::string& out, const std::string& device = "VOLTHOUND QX572 ") {
    return RunCli({"firmware", "pack", (dir / "img.raw").string(), "--device", device, "--title", "VOLTARC 固件",
                "--version", "V1.2.7 build 190101", "--key", kKey, "--config", (dir / "config.ini").string(), "-o",
                out});
  }
  test::TempDir dir;
};

TEST_F(FirmwareCli, PackThenInfoShowsTextsAndDecrypts) {
  const auto file = (dir / "fw.bin").string();
  const auto p = Pack(file);
  ASSERT_EQ(p.status, 0) << p.err;
  const auto i = RunCli({"firmware", "info", file, "--key", kKey});
  EXPECT_EQ(i.status, 0) << i.err;
  EXPECT_NE(i.out.find("  VOLTARC 固件\n"), std::string::npos) << i.out;
  EXPECT_NE(i.out.find("device name: \"VOLTHOUND QX572 \""), std::string::npos);
  EXPECT_NE(i.out.find("decrypts: yes, image 5029 bytes, 5 pages of 1 KiB, 90 write blocks"), std::string::npos)
      << i.out;
  // With another key the header texts are still printed, but info ends with status 1 and reports
  // that the image does not decrypt.
  const auto wrong = RunCli({"firmware", "info", file, "--key", "fedcba9876543210"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("decrypts: no"), std::string::npos);
}

TEST_F(FirmwareCli, PackRefusesADeviceNameThatIsNot16Characters) {
  // A 5-character name is a usage error with status 2, refused before any output file is created.
  EXPECT_EQ(Pack((dir / "x.bin").string(), "QX572").status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.bin"));
}

TEST_F(FirmwareCli, CheckAndDownloadAgainstAServedList) {
  const auto www = dir / "www";
  std::filesystem::create_directories(www);
  ASSERT_EQ(Pack((www / "fw.bin").string()).status, 0);
  // The server serves the www folder over HTTP, so the packed fw.bin and the version.ini written
  // next are reachable under server.Url(); a zero port stops the test here.
  testing::LocalHttpServer server(www, std::string(VOLTARC_TEST_DATA) + "/../maint/http_server.py");
  ASSERT_NE(server.port(), 0);
  // The list names two models but has a section only for QX572, whose FW_VER 127 and BUILD_DATE
  // 190101 are shown as V1.2.7 build 190101; QX572C, without a section, is the model the failing
  // download below asks for.
  test::WriteBytes(www / "version.ini", "[PRODUCT]\nPRODUCT=2\nNAME0=QX572\nNAME1=QX572C\n[QX572]\nFW_VER=127\n"
                                        "BUILD_DATE=190101\nURL=" + server.Url("/fw.bin") + "\nLOG=faster\n");
  // Cache files go to this test's folder.
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  // The meter named on the command line reports firmware 125 and build 180101, older than the
  // listed 127, so check prints an update line from V1.2.5 to V1.2.7.
  const auto c = RunCli({"firmware", "check", "--server", server.Url(), "--device", "VOLTHOUND QX572 ", "--fw", "125",
                      "--build", "180101"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("QX572 V1.2.7 build 190101"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("meter QX572 V1.2.5 build 180101: update to QX572 V1.2.7 build 190101"), std::string::npos)
      << c.out;
  // --no-meter leaves any meter out, so only the list is printed, here as JSON; the simulated run
  // reads fw and build from the simulated meter and must reach the same update line as the
  // explicit one.
  const auto j = RunCli({"firmware", "check", "--server", server.Url(), "--json", "--no-meter"});
  const auto sim = RunCli({"--simulate=fw=125,build=180101", "firmware", "check", "--server", server.Url()});
  EXPECT_NE(sim.out.find("meter QX572 V1.2.5 build 180101: update to QX572 V1.2.7 build 190101"), std::string::npos)
      << sim.out << sim.err;
  EXPECT_EQ(j.out.rfind("{\"models\":[{\"name\":\"QX572\",\"fw_ver\":127,\"build\":190101,", 0), 0u) << j.out;

  const auto out = (dir / "got.bin").string();
  // download fetches the URL from the list and must write exactly the served bytes; the empty
  // cache folder afterwards shows that nothing of the download was left behind there.
  const auto d = RunCli({"firmware", "download", "--server", server.Url(), "--model", "QX572", "--key", kKey, "-o", out});
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(test::ReadBytes(out), test::ReadBytes(www / "fw.bin"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "cache" / "voltarc" / "update"));
  const auto missing = RunCli({"firmware", "download", "--server", server.Url(), "--model", "QX572C", "-o", out + "2"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Please Check for update."), std::string::npos);
  // A file URL is no HTTP server, so check ends with status 1 and a communication error.
  const auto down = RunCli({"firmware", "check", "--server", "file:///etc", "--no-meter"});
  EXPECT_EQ(down.status, 1);
  EXPECT_NE(down.err.find("Status: Communication error."), std::string::npos);
  unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace voltarc::cli

namespace voltarc::cli {
namespace {

class FlashCli : public FirmwareCli {
 protected:
  // The state file sits in the fixture's folder; extra is appended to the same --simulate value,
  // as the unplug test does with its boot-unplug option.
  std::string Sim(const std::string& extra = "") {
    return "--simulate=state=" + (dir / "meter.state").string() + extra;
  }
};

TEST_F(FlashCli, FlashesTheSimulatedMeterThenFindsItCurrent) {
  const auto file = (dir / "fw.bin").string();
  ASSERT_EQ(Pack(file).status, 0);
  // The first flash runs the whole sequence from erase to verify, printing progress on stderr and
  // only the final result on stdout.
  const auto f = RunCli({Sim(), "firmware", "flash", file, "--yes", "--key", kKey});
  ASSERT_EQ(f.status, 0) << f.err;
  EXPECT_NE(f.err.find("Status: FLASH erase finished"), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("Status: Application verified."), std::string::npos);
  EXPECT_EQ(f.out, "firmware Programmed\n");
  const auto info = RunCli({Sim(), "info"});
  EXPECT_NE(info.out.find("FW:V1.2.7 build 190101"), std::string::npos) << info.out << info.err;
  // The meter now runs the packed version, so a second flash stops before erasing; the missing
  // Erasing FLASH line shows nothing was erased.
  const auto again = RunCli({Sim(), "firmware", "flash", file, "--yes", "--key", kKey});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("Status: The application already matches the file, update stopped."), std::string::npos);
  EXPECT_EQ(again.err.find("Status: Erasing FLASH"), std::string::npos);
}

TEST_F(FlashCli, UnplugWhileWritingFailsAndTheNextRunCompletes) {
  const auto file = (dir / "fw.bin").string();
  ASSERT_EQ(Pack(file).status, 0);
  // The unplug option breaks the link during the write phase; the meter is left in BOOT mode, and
  // a plain second run on that state still flashes it to the end.
  const auto cut = RunCli({Sim(",boot-unplug=write:40"), "firmware", "flash", file, "--yes", "--key", kKey});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("Status: Communication interrupted."), std::string::npos) << cut.err;
  EXPECT_NE(RunCli({Sim(), "info"}).out.find("Firmware mode: BOOT"), std::string::npos);
  const auto next = RunCli({Sim(), "firmware", "flash", file, "--yes", "--key", kKey});
  EXPECT_EQ(next.status, 0) << next.err;
}

TEST_F(FlashCli, UndecryptableFileSendsNothingAndFails) {
  const auto file = (dir / "fw.bin").string();
  ASSERT_EQ(Pack(file).status, 0);
  // With the wrong key decryption fails before anything is sent, so the meter still runs its
  // starting firmware V1.2.5.
  const auto f = RunCli({Sim(), "firmware", "flash", file, "--yes", "--key", "fedcba9876543210"});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("Firmware decryption failed"), std::string::npos) << f.err;
  EXPECT_NE(RunCli({Sim(), "info"}).out.find("FW:V1.2.5"), std::string::npos);  // untouched
}

}  // namespace
}  // namespace voltarc::cli
