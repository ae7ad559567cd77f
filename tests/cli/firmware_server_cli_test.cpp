// voltarc-cli firmware against what a server or a file may hold: an error page in the list's
// place, escape sequences and GB18030 text in the list, header texts in either encoding, and
// an image larger than the meter's flash.
#include <gtest/gtest.h>

#include "core/maint/bootloader_protocol.h"
#include "core/maint/firmware_file.h"
#include "tests/cli/run_cli.h"
#include "tests/config/temp_dir.h"
#include "tests/maint/http_server.h"

namespace voltarc::cli {
namespace {

// Given to pack and info alike, so the packed images decrypt when read back.
constexpr char kKey[] = "0123456789abcdef";

// A test writes what the server should hold into www and only then calls StartServer; Check
// dereferences server, so it must not run before StartServer.
class FirmwareServerCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(www);
    test::WriteBytes(dir / "config.ini", "");
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);  // cache files go to this test's folder
  }
  // Removes the variable so later tests in the same process use the default cache location again.
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }
  void StartServer() {
    server = std::make_unique<testing::LocalHttpServer>(www, std::string(VOLTARC_TEST_DATA) + "/../maint/http_server.py");
    ASSERT_NE(server->port(), 0);
  }
  // extra replaces the default rather than adding to it, so passing any list drops --no-meter
  // unless the list has it; the JSON case relies on this to name a meter with --device.
  CliOutcome Check(std::vector<std::string> extra = {"--no-meter"}) {
    std::vector<std::string> args = {"firmware", "check", "--server", server->Url(), "--config",
                                     (dir / "config.ini").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }
  // image names a file in dir, by default the img.raw a test writes before calling.
  CliOutcome Pack(const std::string& title, const std::string& out, std::vector<std::string> extra = {},
                  const std::string& image = "img.raw") {
    std::vector<std::string> args = {"firmware", "pack", (dir / image).string(), "--device", "VOLTHOUND QX572 ",
                                     "--title", title, "--version", "V1.2.7 build 190101", "--key", kKey, "-o", out};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  test::TempDir dir;
  std::filesystem::path www = dir / "www";
  std::unique_ptr<testing::LocalHttpServer> server;
};

TEST_F(FirmwareServerCli, AnHtmlPageServedAsTheListIsNotAVersionList) {
  // An HTML page sits where version.ini is expected; check and download both refuse it, and
  // download must create no output file.
  test::WriteBytes(www / "version.ini", "<!DOCTYPE html>\n<html><body><h1>It works!</h1></body></html>\n");
  StartServer();
  const auto c = Check();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, "");
  EXPECT_NE(c.err.find("not a version list"), std::string::npos) << c.err;
  const auto d = RunCli({"firmware", "download", "--server", server->Url(), "--model", "QX572", "-o",
                         (dir / "fw.bin").string()});
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("not a version list"), std::string::npos) << d.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "fw.bin"));
}

TEST_F(FirmwareServerCli, ServerTextsReachTheTerminalEscapedAndJsonAsUtf8) {
  // A GB18030 list: "修复" (fixed) in the note, terminal escape sequences in the URL and the
  // note, and a C1 control (U+009B, GB18030 81 30 83 37).
  test::WriteBytes(www / "version.ini",
                   "[PRODUCT]\r\nPRODUCT=1\r\nNAME0=QX572\r\n[QX572]\r\nFW_VER=127\r\nBUILD_DATE=190101\r\n"
                   "URL=http://h/fw.bin\x1b]0;owned\x07\r\nLOG=\xD0\xDE\xB8\xB4\x1b[2J\x81\x30\x83\x37" "31m\r\n");
  StartServer();
  const auto text = Check();
  ASSERT_EQ(text.status, 0) << text.err;
  // No raw ESC, BEL or UTF-8-encoded C1 CSI may reach the terminal text; the next check shows each
  // of them written out as a backslash escape instead.
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x07'), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("\xC2\x9B"), std::string::npos) << text.out;  // C1 CSI
  // Expected text: the URL and the note each on an indented line, the control bytes as \x1B, \x07
  // and \xC2\x9B text, and 修复 converted from its GB18030 bytes to UTF-8.
  EXPECT_NE(text.out.find("  http://h/fw.bin\\x1B]0;owned\\x07\n  修复\\x1B[2J\\xC2\\x9B31m\n"), std::string::npos)
      << text.out;

  // The meter named on the command line with a byte that is not UTF-8.
  const auto json = Check({"--json", "--device", "VOLTHOUND QX57\xff ", "--fw", "125", "--build", "180101"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The \xff byte in the device name must not make the JSON output invalid UTF-8.
  EXPECT_TRUE(IsValidUtf8(json.out)) << json.out;
  EXPECT_NE(json.out.find("\"log\":\"修复\\u001b[2J\xC2\x9B" "31m\""), std::string::npos) << json.out;
}

TEST_F(FirmwareServerCli, PackedTitlesReadBackInEitherEncodingOrAreRefused) {
  // 3000 bytes of 'x' as the image; only the header title matters in this test.
  test::WriteBytes(dir / "img.raw", std::string(3000, 'x'));
  struct Case {
    const char* name;
    std::string title;
    bool utf8;
    bool packed;
  };
  // utf8 adds --utf8 to pack; packed says whether pack must succeed and write the file.
  const Case cases[] = {
      {"gb18030_bytes_valid_utf8_too", "VOLTARC 木", false, true},  // read back as "VOLTARC ľ" before
      {"utf8", "VOLTARC 木", true, true},
      {"utf8_that_would_read_as_gb18030", "VOLTARC é", true, false},
  };
  for (const auto& c : cases) {
    const auto file = (dir / (std::string(c.name) + ".bin")).string();
    const auto p = Pack(c.title, file, c.utf8 ? std::vector<std::string>{"--utf8"} : std::vector<std::string>{});
    EXPECT_EQ(p.status, c.packed ? 0 : 1) << c.name << ": " << p.err;
    EXPECT_EQ(std::filesystem::exists(file), c.packed) << c.name;
    // A refused title leaves no file behind, so there is nothing for info to read.
    if (!c.packed) {
      EXPECT_NE(p.err.find("would read back as"), std::string::npos) << c.name << ": " << p.err;
      continue;
    }
    const auto i = RunCli({"firmware", "info", file, "--key", kKey});
    EXPECT_EQ(i.status, 0) << c.name << ": " << i.err;
    // The title must read back byte for byte as given, in whichever encoding it was packed.
    EXPECT_NE(i.out.find("text 1:\n  " + c.title + "\n"), std::string::npos) << c.name << ": " << i.out;
  }
}

TEST_F(FirmwareServerCli, AnImageLargerThanTheFlashIsWarnedAtPackAndRefusedBeforeErasing) {
  std::string image = "firmware V1.2.7 build 190101 ";
  // Pads the version text with 0x5A bytes to one more than kAppAreaBytes; the messages below give
  // 253953 > 253952, so kAppAreaBytes is 253952.
  image.resize(boot::kAppAreaBytes + 1, '\x5A');
  test::WriteBytes(dir / "big.raw", image);
  const auto file = (dir / "big.bin").string();
  const auto p = Pack("VOLTARC", file, {}, "big.raw");
  // pack only warns about the size and still writes the file, so flash can be tried with it.
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_NE(p.err.find("warning: the image is larger than the meter's flash (253953 > 253952 bytes)"),
            std::string::npos)
      << p.err;

  const std::string sim = "--simulate=state=" + (dir / "meter.state").string();
  // flash checks the size before touching the flash: status 1, the size message, no Erasing FLASH
  // line, and NotLoaded as the final result.
  const auto f = RunCli({sim, "firmware", "flash", file, "--yes", "--key", kKey});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("the image is larger than the meter's flash; nothing was written: 253953 > 253952 bytes"),
            std::string::npos)
      << f.err;
  EXPECT_EQ(f.err.find("Status: Erasing FLASH"), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("firmware update failed: NotLoaded"), std::string::npos) << f.err;
  // info on the same state file still shows V1.2.5, the version the simulated meter starts with.
  const auto info = RunCli({sim, "info"});
  EXPECT_NE(info.out.find("FW:V1.2.5"), std::string::npos) << info.out << info.err;  // the old application runs on
}

}  // namespace
}  // namespace voltarc::cli
