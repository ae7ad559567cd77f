// voltarc-cli against a wire trace played back as the meter (--replay): the traces recorded
// from the simulated meter's richest scenarios give the results of their live runs, and a
// run that sends what the trace does not have is told where the two part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"
#include "tests/config/temp_dir.h"

namespace voltarc::cli {
namespace {

// The traces recorded from the simulator, shared by the tests of every layer.
const std::filesystem::path kData = std::filesystem::path(VOLTARC_TEST_DATA).parent_path() / "data" / "replay";
constexpr char kKey[] = "0123456789abcdef";

// The trace line `n` (from 1) of `file`.
std::string TraceLine(const std::filesystem::path& file, int n) {
  std::ifstream in(file);
  std::string line;
  for (int i = 0; i < n && std::getline(in, line); ++i) {
  }
  return line;
}

// The line number a report names ("... at line N)"), or 0.
int NamedLine(const std::string& err) {
  const std::string mark = "(next recorded request at line ";
  const std::size_t at = err.find(mark);
  return at == std::string::npos ? 0 : std::stoi(err.substr(at + mark.size()));
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// ---- the traces kept with the tests, each with the output of its live run ----

struct StoredTrace {
  const char* name;
  std::vector<std::string> args;  // after --replay TRACE
  // Timed runs (a recording) end when their time is up, not with the trace: their output is
  // then the start of the live one, at least this many lines of it.
  std::size_t minPrefixLines = 0;
};

class ReplayStoredTrace : public ::testing::TestWithParam<StoredTrace> {};

TEST_P(ReplayStoredTrace, GivesTheResultOfTheLiveRun) {
  const StoredTrace& c = GetParam();
  const auto trace = kData / (std::string(c.name) + ".trace");
  std::ifstream expectedFile(kData / (std::string(c.name) + ".out"));
  std::stringstream expected;
  expected << expectedFile.rdbuf();
  ASSERT_FALSE(expected.str().empty());

  std::vector<std::string> args{"--replay-strict", "--replay", trace.string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CliOutcome r = RunCli(args);
  // A program that no longer sends what the trace holds is told where they part.
  const int line = NamedLine(r.err);
  ASSERT_EQ(r.status, 0) << r.err << (line ? "trace line " + std::to_string(line) + ": " + TraceLine(trace, line) : "");
  EXPECT_EQ(r.err.find("not in the trace"), std::string::npos) << r.err;
  if (c.minPrefixLines == 0) {
    EXPECT_EQ(r.out, expected.str());
  } else {
    const auto got = LinesOf(r.out), want = LinesOf(expected.str());
    ASSERT_GE(got.size(), c.minPrefixLines) << r.err;
    ASSERT_LE(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, ReplayStoredTrace,
    ::testing::Values(StoredTrace{"pd_request", {"pd", "request", "3"}},
                      StoredTrace{"groups_read", {"groups", "read", "2"}},
                      // Recorded for 0.4 s: a replay of 0.25 s asks for no block the trace lacks.
                      StoredTrace{"record_1000sps", {"record", "--rate", "1000", "--seconds", "0.25"}, 100},
                      StoredTrace{"flash_erase_retried",
                                  {"firmware", "flash", (kData / "fw.bin").string(), "--yes", "--key", kKey}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a fresh recording, replayed ----

class ReplayRoundTrip : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string trace = (dir / "t.trace").string();
};

TEST_F(ReplayRoundTrip, PdRequestGivesTheSameResultAndAnotherOneIsToldWhereItParts) {
  const CliOutcome live = RunCli({"--simulate=pd=charger", "--trace-wire", trace, "pd", "request", "3"});
  ASSERT_EQ(live.status, 0) << live.err;
  ASSERT_FALSE(live.out.empty());

  const CliOutcome replayed = RunCli({"--replay", trace, "pd", "request", "3"});
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.out, live.out);
  EXPECT_EQ(replayed.err.find("not in the trace"), std::string::npos) << replayed.err;

  // Another object position: the request for it is not in the trace, and the line named
  // holds the recorded request of the same register.
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    std::vector<std::string> args{"--replay", trace, "pd", "request", "2"};
    if (!strict) args.insert(args.begin(), "--replay-lenient");
    const CliOutcome other = RunCli(args);
    const int line = NamedLine(other.err);
    ASSERT_GT(line, 0) << other.err;
    const std::string recorded = TraceLine(trace, line);
    EXPECT_EQ(recorded.find(" > 55 "), recorded.find(' ')) << recorded;  // a recorded request
    EXPECT_NE(other.err.find("voltarc-cli: replay: request 55 "), std::string::npos) << other.err;
    if (strict) {
      // By default: exit 1 with that one line, and nothing the failed run said after it.
      EXPECT_EQ(other.status, 1);
      EXPECT_EQ(std::count(other.err.begin(), other.err.end(), '\n'), 1) << other.err;
      EXPECT_EQ(other.err.find("went away"), std::string::npos) << other.err;
      EXPECT_EQ(other.out.find("VBUS"), std::string::npos) << other.out;  // the trace's values are not the result
    }
  }
}

// A request the trace lacks costs a lenient run only its answer; a strict one (the default)
// fails.
TEST_F(ReplayRoundTrip, StrictFailsARunThatOtherwiseSucceeds) {
  const std::vector<std::string> send{"send", "--cmd", "0x22", "--addr", "0x0B05", "--wait-ms", "300", "--payload"};
  auto with = [&](std::vector<std::string> front, const char* payload) {
    front.insert(front.end(), send.begin(), send.end());
    front.push_back(payload);
    return RunCli(front);
  };
  const CliOutcome live = with({"--simulate", "--trace-wire", trace}, "00");
  ASSERT_EQ(live.status, 0) << live.err;
  const CliOutcome same = with({"--replay-strict", "--replay", trace}, "00");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, live.out);

  const CliOutcome lenient = with({"--replay-lenient", "--replay", trace}, "03");
  EXPECT_EQ(lenient.status, 0) << lenient.err;
  EXPECT_TRUE(lenient.out.empty()) << lenient.out;
  EXPECT_NE(lenient.err.find("replay: request 55 05 22 05 0B 03 "), std::string::npos) << lenient.err;
  EXPECT_NE(lenient.err.find("not in the trace (next recorded request at line 3)"), std::string::npos) << lenient.err;

  for (const std::vector<std::string>& front : {std::vector<std::string>{"--replay-strict", "--replay", trace},
                                                std::vector<std::string>{"--replay", trace}}) {
    const CliOutcome strict = with(front, "03");
    EXPECT_EQ(strict.status, 1) << strict.err;
    EXPECT_NE(strict.err.find("not in the trace (next recorded request at line 3); the run stops there"),
              std::string::npos)
        << strict.err;
  }
  EXPECT_EQ(lenient.err.find("the run stops there"), std::string::npos) << lenient.err;
}

TEST_F(ReplayRoundTrip, ReplayOfAReplayRecordsTheSameRequests) {
  ASSERT_EQ(RunCli({"--simulate", "--trace-wire", trace, "info"}).status, 0);
  const std::string again = (dir / "again.trace").string();
  const CliOutcome r = RunCli({"--replay-strict", "--replay", trace, "--trace-wire", again, "info"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The replayed meter names itself as the recorded one did.
  EXPECT_NE(TraceLine(again, 2).find(" open \"APP\" \"VOLTHOUND QX572 \""), std::string::npos) << TraceLine(again, 2);
}

// ---- options and bad traces ----

struct BadRun {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* says;
};

class ReplayOptionsAndFiles : public ::testing::TestWithParam<BadRun> {};

TEST_P(ReplayOptionsAndFiles, FailWithAClearMessage) {
  test::TempDir dir;
  test::WriteBytes(dir / "bad.trace", "# voltarc-wire-trace 1 voltarc 1.0.0\n0 > 55 03 10 02\n7 < AA 3F 1\n");
  std::vector<std::string> args;
  for (std::string a : GetParam().args) {
    if (const std::size_t at = a.find("DIR"); at != std::string::npos) a.replace(at, 3, dir.Path().string());
    args.push_back(a);
  }
  const CliOutcome r = RunCli(args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  std::string says = GetParam().says;
  if (const std::size_t at = says.find("DIR"); at != std::string::npos) says.replace(at, 3, dir.Path().string());
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayOptionsAndFiles,
    ::testing::Values(
        BadRun{"WithSimulate", {"--simulate", "--replay", "DIR/bad.trace", "info"}, 2, "exclude each other"},
        BadRun{"StrictAlone", {"--replay-strict", "info"}, 2, "--replay-strict goes with --replay"},
        BadRun{"LenientAlone", {"--replay-lenient", "info"}, 2, "--replay-lenient goes with --replay"},
        BadRun{"StrictAndLenient", {"--replay-strict", "--replay-lenient", "--replay", "DIR/bad.trace", "info"}, 2,
               "exclude each other"},
        BadRun{"NoFileName", {"--replay"}, 2, "--replay needs a trace file"},
        BadRun{"Missing", {"--replay", "DIR/none.trace", "info"}, 1,
               "cannot replay DIR/none.trace: No such file or directory"},
        BadRun{"MalformedLine", {"--replay", "DIR/bad.trace", "info"}, 1,
               "cannot replay DIR/bad.trace:3: '1' is not a byte in hex"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayHelp, ListsTheOptions) {
  const CliOutcome r = RunCli({"--help"});
  EXPECT_NE(r.out.find("--replay TRACE"), std::string::npos);
  EXPECT_NE(r.out.find("--replay-strict"), std::string::npos);
  EXPECT_NE(r.out.find("--replay-lenient"), std::string::npos);
}

}  // namespace
}  // namespace voltarc::cli
