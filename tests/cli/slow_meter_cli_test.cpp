// voltarc-cli against a simulated meter that answers late or sits in its bootloader: an offline
// readout gives exactly the group or nothing, a slow bootloader only makes a flash slower, a
// failed flash never starts the application, and live says what is wrong instead of waiting.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "tests/cli/run_cli.h"
#include "tests/config/temp_dir.h"

namespace voltarc::cli {
namespace {

constexpr char kKey[] = "0123456789abcdef";

// ---- offline group readout with late replies ----

class LateReadout : public ::testing::TestWithParam<const char*> {
 protected:
  test::TempDir dir;
};

TEST_P(LateReadout, GivesTheFileOfACleanReadOrNothing) {
  const auto clean = dir / "clean.csv";
  const auto late = dir / "late.csv";
  const auto a = RunCli({"--simulate", "groups", "read", "2", "--csv", clean.string()});
  ASSERT_EQ(a.status, 0) << a.err;
  const auto b = RunCli({std::string("--simulate=") + GetParam(), "groups", "read", "2", "--csv", late.string()});
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string want = test::ReadBytes(clean);
  ASSERT_GT(want.size(), 240u * 10);  // the banner and 240 records
  EXPECT_TRUE(test::ReadBytes(late) == want) << "the late readout differs from the clean one";
}

INSTANTIATE_TEST_SUITE_P(Delays, LateReadout,
                         ::testing::Values("late=70ms", "late=150ms", "late=20ms,late-jitter=250ms"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(LateReadoutStops, AReadoutCutShortWritesNothing) {
  test::TempDir dir;
  const auto file = dir / "g.csv";
  // The meter falls silent part-way (or before the readout even starts).
  const auto r = RunCli({"--simulate=late=150ms,silent-after=1500ms", "groups", "read", "2", "--csv", file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(file)) << r.err;
}

// ---- a slow bootloader, and a failed flash ----

class SlowFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    // A small image keeps the slow runs short: 3 write blocks, one page.
    test::WriteBytes(dir / "img.raw", "firmware V1.2.7 build 190101 with a few more bytes of code to write.....");
    test::WriteBytes(dir / "config.ini", "");
    const auto p = RunCli({"firmware", "pack", (dir / "img.raw").string(), "--device", "VOLTHOUND QX572 ", "--title",
                           "VOLTARC", "--version", "V1.2.7 build 190101", "--key", kKey, "--config",
                           (dir / "config.ini").string(), "-o", file});
    ASSERT_EQ(p.status, 0) << p.err;
  }
  std::string Sim(const std::string& extra = "") { return "--simulate=state=" + (dir / "meter.state").string() + extra; }
  test::TempDir dir;
  std::string file = (dir / "fw.bin").string();
};

TEST_F(SlowFlash, ASlowBootloaderOnlyMakesTheFlashSlower) {
  for (const char* slow : {",boot-rtt=300ms", ",late=200ms"}) {
    SCOPED_TRACE(slow);
    std::filesystem::remove(dir / "meter.state");  // a factory meter each time
    const auto f = RunCli({Sim(slow), "firmware", "flash", file, "--yes", "--key", kKey});
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, "firmware Programmed\n");
    EXPECT_NE(RunCli({Sim(), "info"}).out.find("FW:V1.2.7 build 190101"), std::string::npos);
  }
}

// The bootloader frames of type 05 (run application) a trace shows as sent.
int RunFramesSent(const std::string& trace) {
  std::istringstream in(trace);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream t(line);
    std::string ms, dir, b0, b1, b2;
    t >> ms >> dir >> b0 >> b1 >> b2;
    n += dir == ">" && b0 == "01" && b2 == "05";
  }
  return n;
}

TEST_F(SlowFlash, AFailedEraseNeverStartsTheApplication) {
  const auto trace = dir / "wire.trace";
  const auto f = RunCli({"--trace-wire", trace.string(), Sim(",boot-refuse-erase=1,boot-refuse-erase-times=20"),
                         "firmware", "flash", file, "--yes", "--key", kKey});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("firmware update failed: EraseFailed"), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("the meter stays in its bootloader"), std::string::npos) << f.err;
  const std::string wire = test::ReadBytes(trace);
  EXPECT_NE(wire.find("< 02 01 15"), std::string::npos);  // the refusals are there
  EXPECT_EQ(RunFramesSent(wire), 0) << wire;
}

TEST_F(SlowFlash, AMeterLeftWithAnErasedApplicationStaysInItsBootloaderUntilTheNextFlash) {
  // The first page is erased, then every erase is refused.
  const auto f = RunCli({Sim(",boot-refuse-erase=2,boot-refuse-erase-times=20"), "firmware", "flash", file, "--yes",
                         "--key", kKey});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(RunCli({Sim(), "info"}).out.find("Firmware mode: BOOT"), std::string::npos);
  const auto live = RunCli({Sim(), "live", "--count", "1"});
  EXPECT_EQ(live.status, 1);
  EXPECT_NE(live.err.find("the meter is in its bootloader"), std::string::npos) << live.err;
  const auto next = RunCli({Sim(), "firmware", "flash", file, "--yes", "--key", kKey});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(RunCli({Sim(), "info"}).out.find("FW:V1.2.7 build 190101"), std::string::npos);
}

// ---- live against a meter in its bootloader ----

TEST(LiveInBootloader, SaysSoAndFails) {
  const auto r = RunCli({"--simulate=boot=1", "live"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("voltarc-cli live: the meter is in its bootloader (firmware update mode) and sends no readings; "
                       "finish the update with voltarc-cli firmware flash FILE.bin"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace voltarc::cli
