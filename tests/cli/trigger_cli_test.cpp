// voltarc-cli trigger against the simulated charger, end to end (each run is a new
// process's worth of link and simulated meter, as from a shell).
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"

namespace voltarc::cli {
namespace {

using Outcome = CliOutcome;

// Returns the text after the last newline that precedes the last non-newline character, so
// trailing newlines are ignored and text that is empty or all newlines gives an empty string; for
// "a\nb\n\n", end is 2 (the 'b'), start is 1, and the result is "b".
std::string LastLine(const std::string& text) {
  const auto end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const auto start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The simulated charger speaks QC and FCP; whatever the set command prints before, its last line
// must be the measured bus voltage after the switch.
TEST(CliTrigger, SetQc2NineVoltsEndsWithTheMeasuredBus) {
  const auto r = RunCli({"--simulate=trigger=qc,fcp", "trigger", "set", "qc2", "9V"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LastLine(r.out), "VBUS 9.000 V");
}

// The output must open with the QC class line and close with the list of protocols the simulated
// charger answered to.
TEST(CliTrigger, DetectFindsTheQcClassAndWhatTheChargerSpeaks) {
  const auto r = RunCli({"--simulate=trigger=qc,fcp", "trigger", "detect"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("QC class: found\n", 0), 0u) << r.out;
  EXPECT_EQ(LastLine(r.out), "protocols: QC2.0 QC3.0 FCP");
}

// Each "level N, ..." line is cut at its first comma, so only the level numbers are compared;
// pattern 3 must step 1, 2, 0, and six steps give that cycle twice.
TEST(CliTrigger, AutoFcpLoopWritesOneTwoZero) {
  const auto r = RunCli({"--simulate=trigger=qc,fcp", "trigger", "auto", "fcp", "--pattern", "3", "--steps", "6",
                         "--interval", "0.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> levels;
  while (std::getline(lines, line))
    if (line.rfind("level ", 0) == 0) levels.push_back(line.substr(0, line.find(',')));
  EXPECT_EQ(levels, (std::vector<std::string>{"level 1", "level 2", "level 0", "level 1", "level 2", "level 0"}));
}

// A charger's refusal exits 1, while a bad protocol, voltage, level, pattern, interval or
// subcommand exits 2; in each case the error output must be exactly the one line given.
TEST(CliTrigger, RefusalsAndBadRequestsGiveOneLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  // The interval bound is exclusive: 0.05 itself is refused, as its message says.
  for (const Case& c : {Case{{"--simulate=trigger=qc,fcp", "trigger", "set", "afc", "9V"}, 1,
                             "voltarc-cli trigger: AFC refused by the charger\n"},
                        Case{{"--simulate", "trigger", "set", "pe", "5V"}, 2,
                             "voltarc-cli trigger: unknown protocol pe (qc2, qc3, fcp, scp, afc or sfcp)\n"},
                        Case{{"--simulate", "trigger", "set", "fcp", "20V"}, 2,
                             "voltarc-cli trigger: FCP takes 5V, 9V or 12V\n"},
                        Case{{"--simulate", "trigger", "set", "scp", "300"}, 2,
                             "voltarc-cli trigger: scp takes a level from 50 to 255\n"},
                        Case{{"--simulate", "trigger", "auto", "qc2", "--pattern", "6"}, 2,
                             "voltarc-cli trigger: bad --pattern value: 6 (0 to 5)\n"},
                        Case{{"--simulate", "trigger", "auto", "qc2", "--pattern", "0", "--interval", "0.05"}, 2,
                             "voltarc-cli trigger: bad --interval value: 0.05 (above 0.05 and at most 10 seconds)\n"},
                        Case{{"--simulate", "trigger", "jump"}, 2,
                             "voltarc-cli trigger: unknown trigger command jump (detect, set, auto or exit)\n"}}) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[3];
    EXPECT_EQ(r.err, c.err);
  }
}

// Plain --simulate has no fast charger, yet leaving trigger mode still succeeds.
TEST(CliTrigger, ExitAnswersWithoutAFastCharger) {
  const auto r = RunCli({"--simulate", "trigger", "exit"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "trigger mode left\n");
}

}  // namespace
}  // namespace voltarc::cli
