/*
 * Tests the atomic writer: which names count as its own temporaries, the sweep of stale ones when
 * a folder is written, and that replacing a file keeps its permissions. Each fixture test works in
 * a fresh folder under the temp directory, removed afterwards. Files are written with a back-dated
 * modification time, so a test can set out leftovers of any age and from live or ended processes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "core/base/atomic_file.h"

namespace voltarc {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers in the name keep separate test runs out of each other's folders.
    dir_ = fs::temp_directory_path() / ("voltarc-base-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const fs::path& p, const std::string& text, std::chrono::hours age = std::chrono::hours(0)) {
    std::ofstream(p, std::ios::binary) << text;
    // Sets the modification time `age` hours into the past, so the sweep sees the file as that
    // old.
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST(AtomicFileNames, OnlyOurTemporariesMatch) {
  // Ours is a base name, then ".tmp-", a number, a dash and a number; an empty base, an empty or
  // non-digit number, or a bare ".tmp" suffix does not match.
  const std::pair<const char*, bool> cases[] = {
      {"Graph1_24-05-01  13-45.osc.tmp-1234-0", true},
      {"config.ini.tmp-99-12", true},
      {"x.tmp-12-", false},
      {"x.tmp--3", false},
      {"x.tmp-12-3a", false},
      {".tmp-1-2", false},
      {"notes.tmp", false},
      {"r.csv", false},
  };
  for (auto [name, ours] : cases) EXPECT_EQ(IsOurTemporaryName(name), ours) << name;
}

// The number of a process that has ended (and been reaped): nothing runs under it.
pid_t EndedProcess() {
  // The child exits at once and waitpid reaps it, so the returned number belongs to no running
  // process (until the system reuses it).
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(AtomicFileTest, StaleTemporariesGoWhenTheFolderIsNextWritten) {
  using std::chrono::hours;
  const std::string running = std::to_string(getpid());
  const std::string ended = std::to_string(EndedProcess());
  // Three leftovers of the writer: a is 25 hours old though its process runs, b is an hour old and
  // its process runs, d is fresh but its process has ended; a and d must go, b must stay.
  Write(dir_ / ("a.osc.tmp-" + running + "-1"), "killed during an export a day ago", hours(25));
  Write(dir_ / ("b.csv.tmp-" + running + "-7"), "still being written by a running process", hours(1));
  Write(dir_ / ("d.csv.tmp-" + ended + "-2"), "left a moment ago by a process that has ended");
  Write(dir_ / "keep.tmp", "not ours", hours(100));
  Write(dir_ / "old.osc", "a recording", hours(100));
  // The first write into this folder by this process sweeps it; files not named as ours stay
  // whatever their age.
  EXPECT_TRUE(WriteFileAtomically(dir_ / "new.csv", std::span<const std::uint8_t>()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.csv.tmp-" + running + "-7", "keep.tmp", "new.csv", "old.osc"}));
  // Once per folder and process: a later leftover waits for the next run.
  Write(dir_ / "c.osc.tmp-3-3", "", hours(48));
  EXPECT_TRUE(WriteFileAtomically(dir_ / "new.csv", std::span<const std::uint8_t>()));
  EXPECT_TRUE(fs::exists(dir_ / "c.osc.tmp-3-3"));
  // The second write did not sweep, so c is still there; a direct call removes it and counts 1,
  // since b still belongs to a running process.
  EXPECT_EQ(RemoveStaleTemporaries(dir_), 1u);
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
  const fs::path f = dir_ / "config.ini";
  Write(f, "old");
  // Owner-only mode before the replace; the new file must come out with the same mode, not with
  // the mode a newly created file would get.
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = "new";
  ASSERT_TRUE(WriteFileAtomically(f, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace voltarc
