// voltarc-cli record and recover as a user meets them: bad outputs refused before anything
// is recorded, signals ending a recording with its files, and a recording killed with
// SIGKILL recovered from its journal. The process tests run the real executable.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
  ASSERT_TRUE(page.result.ok()) << page.result.message.Chinese();
  ASSERT_GE(page.points.size(), 2500u);
  const double lastS = page.points.back().time * 86400;
  EXPECT_GE(lastS, atLeastS - 1.0) << "recovered " << page.points.size() << " points";
  for (std::size_t i = 1; i < page.points.size(); ++i) ASSERT_GT(page.points[i].time, page.points[i - 1].time) << i;
}

}  // namespace
}  // namespace voltarc::cli

namespace voltarc::cli {
namespace {

// Every file below `dir` with its bytes (links by their target), for "nothing was written".
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).string();
    if (e.is_symlink()) out[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) out[name] = ReadText(e.path());
  }
  return out;
}

// A journal as a running recording leaves it: the header, then the .osc records.
void WriteJournal(const fs::path& path, const std::string& records) {
  std::string header = "VOLTARC journal rate=4 start=2024-05-01 13:45:00\n";
  header.resize(kOscHeaderBytes, '\0');
  std::ofstream(path, std::ios::binary) << header << records;
}

// Records of a 1000 SPS recording of the simulated meter.
std::string SimulatedRecords(const Sandbox& box, double seconds) {
  const fs::path osc = box.dir() / "simulated.osc";
  const Result r = RunCli(box.Args({"--simulate=v=5,i=2,ripple=0.2", "record", "--rate", "1000", "--seconds",
                                    std::to_string(seconds), "--osc", osc.string()}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string all = ReadText(osc);
  fs::remove(osc);
  return all.substr(kOscHeaderBytes);
}

// An input and an output, or two outputs, that are one file (however they are written):
// refused with one line naming both, before any file, temporary or journal is written.
TEST(CliOutputCollision, OneFileUnderTwoNamesIsRefusedBeforeAnythingIsWritten) {
  Sandbox box;
  fs::create_directories(box.data());
  const fs::path journal = box.data() / "recording_20240501_134500_1.journal";
  std::string records(3 * kOscRecordBytes, '\0');
  for (int i = 0; i < 3; ++i)
    EncodeOscRecord(reinterpret_cast<unsigned char*>(records.data()) + i * kOscRecordBytes,
                    RecordingPoint{i / 86400.0, 5, 1, 0.5, 0, 0, 2.5});
  WriteJournal(journal, records);
  const fs::path osc = box.dir() / "r.osc";
  std::ofstream(osc, std::ios::binary) << std::string(kOscHeaderBytes, '\0') << records;
  fs::create_directory_symlink(box.dir(), box.dir() / "same");
  const std::string j = journal.string(), o = osc.string(), viaLink = (box.dir() / "same" / "r.osc").string();
  const std::string jViaLink = (box.dir() / "same" / "data" / journal.filename()).string();
  const std::string out = (box.dir() / "out.csv").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"recover", "--journal", j, "--osc", j}, "voltarc-cli recover: " + j + " and " + j + " are the same file\n"},
      {{"recover", "--journal", j, "--csv", j}, "voltarc-cli recover: " + j + " and " + j + " are the same file\n"},
      {{"recover", "--journal", j, "--osc", jViaLink},
       "voltarc-cli recover: " + j + " and " + jViaLink + " are the same file\n"},
      // The journal named by default: the newest one left.
      {{"recover", "--osc", out, "--csv", out}, "voltarc-cli recover: " + out + " and " + out + " are the same file\n"},
      {{"convert", o, o}, "voltarc-cli convert: " + o + " and " + o + " are the same file\n"},
      {{"convert", o, viaLink}, "voltarc-cli convert: " + o + " and " + viaLink + " are the same file\n"},
      {{"--simulate", "record", "--rate", "10", "--seconds", "1", "--osc", out, "--csv", out},
       "voltarc-cli record: " + out + " and " + out + " are the same file\n"},
      {{"--simulate", "record", "--rate", "10", "--seconds", "1", "--osc", o, "--csv", viaLink},
       "voltarc-cli record: " + o + " and " + viaLink + " are the same file\n"},
      {{"firmware", "pack", o, "--device", "VOLTHOUND QX572 ", "--title", "VOLTARC QX572", "--version", "V1", "-o",
        viaLink},
       "voltarc-cli firmware: " + o + " and " + viaLink + " are the same file\n"},
  };
  const auto before = Snapshot(box.dir());
  for (const Case& c : cases) {
    const Result r = RunCli(box.Args(c.args));
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Snapshot(box.dir()), before) << c.err;
  }
}

// A journal with a zeroed 4 KiB block (what a crash can leave of a file) and a flipped sign
// bit: recover saves every other record, says how many it skipped and where, and keeps the
// journal, since not every record was saved.
TEST(CliRecover, DamagedJournalIsRecoveredAroundItsDamageAndKept) {
  Sandbox box;
  fs::create_directories(box.data());
  const std::string records = SimulatedRecords(box, 0.5);
  const std::size_t n = records.size() / kOscRecordBytes;
  ASSERT_GE(n, 300u);
  std::string damaged = records;
  std::fill_n(damaged.begin() + (8192 - kOscHeaderBytes), 4096, '\0');  // file bytes 8192-12287: records 127-190
  damaged[200 * kOscRecordBytes + 7] ^= char(0x80);                    // the sign of record 200's time
  const fs::path journal = box.data() / "recording_20240501_134500_1.journal";
  WriteJournal(journal, damaged);
  const fs::path osc = box.dir() / "recovered.osc";
  const Result r = RunCli(box.Args({"recover", "--osc", osc.string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("voltarc-cli recover: 65 damaged records skipped (record 127-190, 200, counting from 0)\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(std::to_string(n - 65) + " points"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the journal is kept: " + journal.string()), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(journal).substr(kOscHeaderBytes), damaged);
  // Every record outside the damage, in order and unchanged.
  std::string expected;
  for (std::size_t i = 0; i < n; ++i)
    if ((i < 127 || i > 190) && i != 200) expected += records.substr(i * kOscRecordBytes, kOscRecordBytes);
  EXPECT_EQ(ReadText(osc).substr(kOscHeaderBytes), expected);
}

// At 1000 SPS with replies 30 ms late, the blocks requested before the end are still on
// their way when it comes: the recording waits for them, so it holds ten points for every
// request it sent.
TEST(CliRecordProcess, FastRecordingEndsWithEveryBlockItRequested) {
  Sandbox box;
  const fs::path trace = box.dir() / "wire.txt";
  const Result r = RunCli(box.Args({"--simulate=v=5,i=2,late=30ms", "--trace-wire", trace.string(), "record", "--rate",
                                    "1000", "--seconds", "0.5"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t requests = 0, replies = 0;
  std::istringstream lines(ReadText(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" > 55 05 22 05 0B 0A ") != std::string::npos) ++requests;
    if (line.find(" < AA 3F 22 05 0B 0A ") != std::string::npos) ++replies;
  }
  const std::size_t points = std::size_t(std::count(r.out.begin(), r.out.end(), '\n'));
  EXPECT_GT(requests, 20u);
  EXPECT_EQ(replies, requests);
  EXPECT_EQ(points, 10 * requests) << r.err;
  EXPECT_EQ(r.err.find("samples lost"), std::string::npos) << r.err;
}

// Ctrl-C, SIGTERM or SIGHUP during a conversion: nothing is written and no temporary stays.
// A conversion killed outright leaves its temporary, which the next command to write into
// that folder removes, its process being gone.
TEST(CliRecordProcess, ConvertStoppedBySignalLeavesNoTemporary) {
  Sandbox box;
  const fs::path in = box.dir() / "long.osc";
  std::ofstream(in).close();
  fs::resize_file(in, kOscHeaderBytes + kOscRecordBytes * 4'000'000);  // sparse: a recording of zeros
  const fs::path out = box.dir() / "out.csv";
  const auto temporaries = [&] {
    std::vector<fs::path> t;
    for (const auto& e : fs::directory_iterator(box.dir()))
      if (e.path().filename().string().rfind("out.csv.tmp-", 0) == 0) t.push_back(e.path());
    return t;
  };
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    Child child({"convert", in.string(), out.string()}, box.dir() / "stdout.txt", box.dir() / "err.txt");
    ASSERT_TRUE(child.started());
    // The temporary exists only once the signals are taken care of.
    ASSERT_TRUE(Eventually([&] { return !temporaries().empty(); })) << sig;
    child.Signal(SIGSTOP);  // holds it mid-conversion
    child.Signal(sig);
    child.Signal(SIGCONT);
    const int status = child.Wait();
    if (sig == SIGKILL) {
      ASSERT_TRUE(WIFSIGNALED(status));
      ASSERT_EQ(temporaries().size(), 1u);
      break;
    }
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_EQ(ReadText(box.dir() / "err.txt"),
              "voltarc-cli convert: stopped by signal; " + out.string() + " was not written\n");
    EXPECT_TRUE(temporaries().empty()) << sig;
    EXPECT_FALSE(fs::exists(out));
  }
  const fs::path small = box.dir() / "small.osc";
  std::ofstream(small, std::ios::binary) << std::string(2 * kOscRecordBytes, '\0');
  const Result r = RunCli({"convert", small.string(), (box.dir() / "small.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(temporaries().empty());
}

}  // namespace
}  // namespace voltarc::cli
