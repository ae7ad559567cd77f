// voltarc-cli record and recover as a user meets them: bad outputs refused before anything
// is recorded, signals ending a recording with its files, and a recording killed with
// SIGKILL recovered from its journal. The process tests run the real executable.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"
#include "core/record/recording_file.h"
#include "core/record/recording_journal.h"

extern char** environ;

namespace voltarc::cli {
namespace {

namespace fs = std::filesystem;

using Result = CliOutcome;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A private folder with a config.ini whose data folder lies inside it.
class Sandbox {
 public:
  Sandbox() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("voltarc-cli-record-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "config.ini") << "[STRING]\nPath=" << (dir_ / "data").string() << "\n";
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }
  fs::path data() const { return dir_ / "data"; }
  std::vector<std::string> Args(std::vector<std::string> rest) const {
    std::vector<std::string> a = {"--config", (dir_ / "config.ini").string()};
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
  }
  std::uintmax_t JournalPoints() const {
    const auto all = ListJournals(data());
    return all.empty() ? 0 : all.front().points;
  }

 private:
  fs::path dir_;
};

// The executable, started with stdout and stderr going to files.
class Child {
 public:
  // `stdoutFd` >= 0: the child's stdout (else the file `out`).
  Child(const std::vector<std::string>& args, const fs::path& out, const fs::path& err, int stdoutFd = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdoutFd >= 0)
      posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    else
      posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {VOLTARC_CLI_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, VOLTARC_CLI_EXE, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Child() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  bool started() const { return pid_ > 0; }
  void Signal(int sig) { kill(pid_, sig); }
  // Whether it has ended (then `status` is its raw wait status).
  bool Exited(int& status) {
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    waited_ = true;
    return true;
  }
  // Raw wait status.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Polls a condition of another process (a real recording runs in real time).
bool Eventually(const std::function<bool()>& condition, std::chrono::seconds cap = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + cap;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(CliRecordOptions, RefusedBeforeAnythingIsRecorded) {
  Sandbox box;
  const std::string missing = (box.dir() / "no-such-folder" / "x.osc").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"record", "--rate", "1000", "--seconds", "3600.5"}, 2,
       "voltarc-cli record: --seconds must be at most 3600 at 1000 SPS\n"},
      {{"record", "--rate", "1", "--seconds", "1e30"}, 2, "voltarc-cli record: --seconds must be at most 720000 at 1 SPS\n"},
      {{"record", "--rate", "50", "--seconds", "36001"}, 2, "voltarc-cli record: --seconds must be at most 36000 at 50 SPS\n"},
      {{"record", "--rate", "10", "--seconds", "0"}, 2, "voltarc-cli record: --seconds must be a positive number\n"},
      {{"record", "--rate", "10", "--seconds", "1", "--osc", ""}, 2, "voltarc-cli record: --osc needs a file name\n"},
      {{"record", "--rate", "10", "--seconds", "1", "--csv", ""}, 2, "voltarc-cli record: --csv needs a file name\n"},
      // Exactly one hour at 1000 SPS passes the option checks and fails at its output.
      {{"--simulate", "record", "--rate", "1000", "--seconds", "3600", "--osc", missing}, 1,
       "voltarc-cli record: " + missing + ": No such file or directory\n"},
      {{"--simulate", "record", "--rate", "10", "--seconds", "1", "--csv", box.dir().string()}, 1,
       "voltarc-cli record: " + box.dir().string() + ": Is a directory\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(box.Args(c.args));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(CliRecordOptions, OneBadOutputStopsTheRecordingBeforeItStartsAndLeavesNothing) {
  Sandbox box;
  const fs::path ok = box.dir() / "ok.csv";
  const std::string bad = "/nonexistent/x.osc";
  const Result r = RunCli(box.Args({"--simulate", "record", "--rate", "10", "--seconds", "5", "--osc", bad, "--csv",
                                    ok.string()}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voltarc-cli record: /nonexistent/x.osc: No such file or directory\n");
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(box.dir())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"config.ini"});  // no temporary, no journal
}

TEST(CliRecordOptions, FoldersInsideTheDataFolderAreCreated) {
  Sandbox box;
  const fs::path csv = box.data() / "bench" / "run 1" / "r.csv";
  const Result r = RunCli(box.Args({"--simulate", "record", "--rate", "100", "--seconds", "0.3", "--csv", csv.string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadText(csv).find("--------VOLTHOUND--------"), std::string::npos);
  EXPECT_TRUE(ListJournals(box.data()).empty());  // a clean end leaves no journal
}

TEST(CliRecover, ListsAndRefusesWhenThereIsNothingToRecover) {
  Sandbox box;
  Result r = RunCli(box.Args({"recover", "--list"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = RunCli(box.Args({"recover"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voltarc-cli recover: no recording journal left in " + box.data().string() + "\n");
  r = RunCli(box.Args({"recover", "--osc", ""}));
  EXPECT_EQ(r.status, 2);
}

TEST(CliRecordProcess, SigintEndsTheRecordingAndSavesItsFiles) {
  Sandbox box;
  const fs::path csv = box.dir() / "r.csv";
  Child child(box.Args({"--simulate", "record", "--rate", "10", "--seconds", "60", "--csv", csv.string()}),
              box.dir() / "out.txt", box.dir() / "err.txt");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(Eventually([&] { return box.JournalPoints() >= 10; })) << ReadText(box.dir() / "err.txt");
  child.Signal(SIGINT);
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string err = ReadText(box.dir() / "err.txt");
  EXPECT_NE(err.find("stopped by signal"), std::string::npos) << err;
  std::istringstream lines(ReadText(csv));
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line);) ++n;
  EXPECT_GE(n, 2u + 10u);  // banner, header, every point so far
  EXPECT_TRUE(ListJournals(box.data()).empty());
}

// A reader that stopped reading leaves the recording stuck in a write: the first Ctrl-C asks
// for the end, the second one quits at once, and the journal still holds the points.
TEST(CliRecordProcess, SecondSigintQuitsAtOnceAndTheJournalKeepsThePoints) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds a signal back while its thread blocks in write(), which is the
  // very case this test makes; the other builds run it.
  GTEST_SKIP() << "signals to a thread blocked in write() are deferred under ThreadSanitizer";
#endif
  Sandbox box;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  Child child(box.Args({"--simulate", "record", "--rate", "1000", "--seconds", "60"}), {}, box.dir() / "err.txt",
              pipeFds[1]);
  close(pipeFds[1]);
  ASSERT_TRUE(child.started());
  // Far more than a pipe holds: the recorder's stdout is blocked by now.
  ASSERT_TRUE(Eventually([&] { return box.JournalPoints() >= 3000; }));
  int status = 0;
  ASSERT_TRUE(Eventually([&] {
    child.Signal(SIGINT);  // until a second one arrives after the first was taken
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return child.Exited(status);
  }));
  close(pipeFds[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_GE(box.JournalPoints(), 3000u);
}

// kill -9 during a recording at 1000 SPS: recover gets back every point up to at most one
// second before the kill.
TEST(CliRecordProcess, SigkilledRecordingIsRecoveredFromItsJournal) {
  Sandbox box;
  Child child(box.Args({"--simulate=v=5,i=2", "record", "--rate", "1000", "--seconds", "120", "--osc",
                        (box.dir() / "never.osc").string()}),
              box.dir() / "out.txt", box.dir() / "err.txt");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(Eventually([&] { return box.JournalPoints() >= 1; })) << ReadText(box.dir() / "err.txt");
  // The first point was taken before it became visible here, so the recording is at least
  // this old when it is killed.
  const auto firstSeen = std::chrono::steady_clock::now();
  ASSERT_TRUE(Eventually([&] { return box.JournalPoints() >= 2500; }));
  child.Signal(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  const int status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  const double atLeastS = std::chrono::duration<double>(killed - firstSeen).count();

  Result r = RunCli(box.Args({"recover", "--list"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" points  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1000SPS"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("recording in progress"), std::string::npos) << r.out;

  const fs::path osc = box.dir() / "recovered.osc";
  r = RunCli(box.Args({"recover", "--osc", osc.string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("journal removed"), std::string::npos) << r.err;
  EXPECT_TRUE(ListJournals(box.data()).empty());
  const ImportedPage page = ImportOsc(osc);
  ASSERT_TRUE(page.result.ok()) << page.result.message;
  ASSERT_GE(page.points.size(), 2500u);
  const double lastS = page.points.back().time * 86400;
  EXPECT_GE(lastS, atLeastS - 1.0) << "recovered " << page.points.size() << " points";
  for (std::size_t i = 1; i < page.points.size(); ++i) ASSERT_GT(page.points[i].time, page.points[i - 1].time) << i;
}

}  // namespace
}  // namespace voltarc::cli
