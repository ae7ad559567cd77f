// Files a user hands to a command that reads them: captures of any whole number of records
// read back, and what is no regular file (a FIFO, a device) or far too large is refused at
// once with one clear line instead of hanging or running out of memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>

#include "tests/cli/run_cli.h"

namespace voltarc::cli {
namespace {

namespace fs = std::filesystem;

class CliFileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("voltarc-cli-input-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::size_t Lines(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

// A short negotiation from the simulated charger is a capture of four records; each of its
// first one to four records is a capture too, and a torn last record is left out and said.
TEST_F(CliFileInput, SmallCapturesFromTheSimulatorReadBack) {
  const fs::path captured = dir_ / "short.data";
  // The file holds the rows listed: four, GoodCRCs shown.
  const CliOutcome c = RunCli({"--simulate=pd=charger", "pd", "capture", "--count", "4", "--data", captured.string()});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string all = Bytes(captured);
  ASSERT_EQ(all.size(), 4u * 64) << "the simulated charger's Source Cap, Request and their GoodCRCs";
  for (std::size_t records = 1; records <= 4; ++records) {
    for (std::size_t torn : {0, 20}) {
      const fs::path f = dir_ / ("first" + std::to_string(records) + "-" + std::to_string(torn) + ".data");
      Write(f, all.substr(0, records * 64) + all.substr(0, torn));
      const CliOutcome rows = RunCli({"pd", "rows", f.string()});
      EXPECT_EQ(rows.status, 0) << f << rows.err;
      EXPECT_EQ(Lines(rows.out), records) << f;
      EXPECT_EQ(rows.err, torn ? "voltarc-cli pd: " + f.string() + ": " + std::to_string(torn) +
                                     " bytes at the end of the file make no whole record and were ignored\n"
                               : "")
          << f;
      const CliOutcome row = RunCli({"pd", "decode", "--data", f.string(), "--row", std::to_string(records)});
      EXPECT_EQ(row.status, 0) << f << row.err;
      EXPECT_NE(row.out.find("Msg Type"), std::string::npos) << f;
    }
  }
  const fs::path less = dir_ / "less.data";
  Write(less, all.substr(0, 63));
  const CliOutcome r = RunCli({"pd", "rows", less.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voltarc-cli pd: " + less.string() + ": Invalid file!\n");
}

TEST_F(CliFileInput, WhatIsNoRegularFileOrFarTooLargeIsRefusedAtOnce) {
  const fs::path fifo = dir_ / "pipe.data";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: reading it would wait forever
  const fs::path huge = dir_ / "huge.data";
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uintmax_t{4} << 30);  // sparse; read whole it would not fit in memory
  const std::string f = fifo.string(), h = huge.string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"pd", "rows", f}, "voltarc-cli pd: " + f + ": Reading data failed, cause: 22 a FIFO, not a regular file\n"},
      {{"pd", "decode", "--data", f, "--row", "1"},
       "voltarc-cli pd: " + f + ": Reading data failed, cause: 22 a FIFO, not a regular file\n"},
      {{"pd", "rows", "/dev/zero"},
       "voltarc-cli pd: /dev/zero: Reading data failed, cause: 22 a character device, not a regular file\n"},
      {{"pd", "rows", h},
       "voltarc-cli pd: " + h + ": Reading data failed, cause: 27 4294967296 bytes, more than the 67108864 a file "
                                "of this kind may have\n"},
      {{"firmware", "info", f}, "voltarc-cli firmware: " + f + ": a FIFO, not a regular file\n"},
      {{"firmware", "info", "/dev/zero"}, "voltarc-cli firmware: /dev/zero: a character device, not a regular file\n"},
      {{"firmware", "info", h},
       "voltarc-cli firmware: " + h + ": 4294967296 bytes, more than the 16777216 a file of this kind may have\n"},
      {{"firmware", "pack", f, "--device", "VOLTHOUND QX572 ", "--title", "VOLTARC QX572", "--version", "V1",
        "-o", (dir_ / "fw.bin").string()},
       "voltarc-cli firmware: cannot read " + f + ": a FIFO, not a regular file\n"},
  };
  for (const Case& c : cases) {
    const CliOutcome r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "fw.bin"));
}

}  // namespace
}  // namespace voltarc::cli
