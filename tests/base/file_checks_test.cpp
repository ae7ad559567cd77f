// The two checks every command that reads or writes a file the user named goes through:
// is this one file under two names, and is this a regular file of a sane size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include "core/base/read_file.h"
#include "core/base/same_file.h"

namespace voltarc {
namespace {

namespace fs = std::filesystem;

class FileChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("voltarc-checks-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_ / "real");
    std::ofstream(dir_ / "real" / "a.osc") << "recording";
    std::ofstream(dir_ / "real" / "b.osc") << "another";
    fs::create_directory_symlink(dir_ / "real", dir_ / "linked");
    fs::create_symlink(dir_ / "real" / "a.osc", dir_ / "a-link.osc");
    fs::create_hard_link(dir_ / "real" / "a.osc", dir_ / "a-hard.osc");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileChecksTest, OneFileUnderTwoNamesIsFoundHoweverItIsWritten) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  struct Case {
    fs::path a, b;
    bool same;
  };
  const Case cases[] = {
      {"real/a.osc", dir_ / "real" / "a.osc", true},           // relative and absolute
      {"real/../real/./a.osc", "real/a.osc", true},            // dots
      {"linked/a.osc", "real/a.osc", true},                    // through a linked folder
      {"a-link.osc", "real/a.osc", true},                      // a link to the file
      {"a-hard.osc", "real/a.osc", true},                      // a second name of the same inode
      {"real/new.csv", "linked/new.csv", true},                // not there yet, same place
      {"real/new.csv", "linked/../real/new.csv", true},
      {"real/a.osc", "real/b.osc", false},
      {"real/new.csv", "real/new.osc", false},
      {"real/a.osc", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
  const std::vector<fs::path> outputs{"real/x.osc", "real/b.osc", "linked/x.osc"};
  EXPECT_EQ(FindSameFile(outputs), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_FALSE(FindSameFile(std::vector<fs::path>{"real/x.osc", "real/x.csv", ""}));
  fs::current_path(cwd);
}

TEST_F(FileChecksTest, OnlyRegularFilesUpToTheCapAreRead) {
  const fs::path fifo = dir_ / "fifo.data";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path big = dir_ / "big.data";
  std::ofstream(big) << "0123456789A";
  struct Case {
    fs::path path;
    std::uintmax_t cap;
    int error;
    std::string reason;
    std::size_t bytes;
  };
  const Case cases[] = {
      {dir_ / "real" / "a.osc", 9, 0, "", 9},
      {big, 11, 0, "", 11},
      {big, 10, EFBIG, "11 bytes, more than the 10 a file of this kind may have", 0},
      {fifo, 1000, EINVAL, "a FIFO, not a regular file", 0},  // returns at once, no writer needed
      {"/dev/zero", 1000, EINVAL, "a character device, not a regular file", 0},
      {dir_ / "real", 1000, EISDIR, "a folder, not a regular file", 0},
      {dir_ / "missing", 1000, ENOENT, "No such file or directory", 0},
  };
  for (const Case& c : cases) {
    const FileBytes f = ReadWholeFile(c.path, c.cap);
    EXPECT_EQ(f.error, c.error) << c.path;
    EXPECT_EQ(f.problem.code, c.error) << c.path;
    EXPECT_EQ(f.bytes.size(), c.bytes) << c.path;
    EXPECT_EQ(f.opened, c.error != ENOENT) << c.path;
    if (c.error) {
      EXPECT_EQ(f.problem.Message(), c.path.string() + ": " + c.reason);
    }
  }
}

TEST_F(FileChecksTest, AHugeSparseFileIsRefusedByItsSizeWithoutReadingIt) {
  const fs::path huge = dir_ / "huge.data";
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uintmax_t{4} << 30);  // sparse: costs no disk
  const FileBytes f = ReadWholeFile(huge, 64u << 20);
  EXPECT_EQ(f.error, EFBIG);
  EXPECT_TRUE(f.bytes.empty());
}

}  // namespace
}  // namespace voltarc
