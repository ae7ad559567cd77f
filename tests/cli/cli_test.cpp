/*
 * Runs the command-line front end through RunCli, mostly against the simulated meter, and checks
 * exact stdout, stderr and exit status. It covers frame building, bad options, help, listing and
 * choosing among several meters, escaping of device strings, live JSON lines, the wire trace of a
 * send, recording, and the convert and import file commands. Usage errors end with status 2 and
 * failures at run time with 1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"
#include "cli/commands.h"

namespace voltarc::cli {
namespace {

using Result = CliOutcome;

// One " 00" per padding byte; both frames below are 64 byte columns, e.g. 7 built bytes plus
// Zeros(57).
std::string Zeros(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " 00";
  return s;
}

TEST(Cli, FramePrintsTheBuiltFrame) {
  auto r = RunCli({"frame", "--cmd", "0x10"});
  EXPECT_EQ(r.status, 0);
  // The bytes before the padding are taken as given; only the zero tail is generated.
  EXPECT_EQ(r.out, "55 03 10 01 69 2D E8" + Zeros(57) + "\n");
  r = RunCli({"frame", "--cmd", "0x22", "--addr", "0x0B05", "--payload", "00"});
  EXPECT_EQ(r.out, "55 05 22 05 0B 00 8C DD 57" + Zeros(55) + "\n");
}

TEST(Cli, BadInputGivesOneLineAndNonZeroStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each bad input must give exactly one stderr line and nothing on stdout; "@1" indexes meters
  // from 0, so with the default single meter index 1 is out of range, and meters is capped at 16.
  const Case cases[] = {
      {{"frame", "--cmd", "0x10", "--payload", "0G"}, "voltarc-cli frame: bad --payload hex: 0G\n"},
      {{"frame", "--cmd", "0x100"}, "voltarc-cli frame: bad --cmd value: 0x100 (0 to 0xFF)\n"},
      {{"frame", "--cmd", "0x22", "--addr", "70000"}, "voltarc-cli frame: bad --addr value: 70000 (0 to 0xFFFF)\n"},
      {{"frame"}, "voltarc-cli frame: --cmd is required\n"},
      {{"--simulate=volts=1", "info"}, "voltarc-cli: unknown simulator setting: volts (voltarc-cli help simulate lists them)\n"},
      {{"--simulate=unplug-at@1=5s", "info"},
       "voltarc-cli: bad value for simulator setting unplug-at@1: there are 1 meters (from 0)\n"},
      {{"--simulate=meters=2,v@1=x", "info"}, "voltarc-cli: bad value for simulator setting v@1: x (expected a number)\n"},
      {{"--simulate=meters=17", "info"}, "voltarc-cli: bad value for simulator setting meters: 17 (expected a whole number from 1 to 16)\n"},
      {{"--device", "", "info"}, "voltarc-cli: --device needs a path, a serial or an index (see voltarc-cli devices)\n"},
      {{"--config", "/", "info"}, "voltarc-cli: --config: / is a folder, not a settings file\n"},
      {{"--config", "/nonexistent-folder/c.ini", "info"},
       "voltarc-cli: --config: the folder of /nonexistent-folder/c.ini does not exist\n"},
      {{"bogus"}, "voltarc-cli: unknown command bogus (see --help)\n"},
      {{}, "voltarc-cli: no command given (see --help)\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Cli, HelpDocumentsEveryOption) {
  const auto r = RunCli({"--help"});
  EXPECT_EQ(r.status, 0);
  // A substring check only: each option or command name must appear somewhere in the help text.
  for (const char* opt : {"--simulate", "--trace-wire", "--device", "devices", "frame", "--boot", "send", "--wait-ms", "info",
                          "live", "--count", "--json"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST(Cli, SimulatedDevicesAndInfo) {
  auto r = RunCli({"--simulate", "devices"});
  EXPECT_EQ(r.status, 0);
  // One simulated meter lists as index 0, path sim:meter-0, serial SIM0000; with boot=1 the JSON
  // form shows manufacturer BOOT and bootloader true.
  EXPECT_EQ(r.out, "0  sim:meter-0  0483:5750  serial \"SIM0000\"  \"VOLTHOUND QX572 \"  \"APP\"\n");
  r = RunCli({"--simulate=boot=1", "devices", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[{\"index\":0,\"path\":\"sim:meter-0\",\"vendor_id\":\"0483\",\"product_id\":\"5750\",\"serial\":"
            "\"SIM0000\",\"product\":\"VOLTHOUND QX572 \",\"manufacturer\":\"BOOT\",\"bootloader\":true}]\n");
  r = RunCli({"--simulate=fw=125,build=170101", "info"});
  EXPECT_EQ(r.status, 0);
  // fw=125 shows as V1.2.5; in boot mode info prints only the firmware mode line.
  EXPECT_EQ(r.out, "Device:QX572  | FW:V1.2.5 build 170101\nFirmware mode: APP\n");
  r = RunCli({"--simulate=boot=1", "info"});
  EXPECT_EQ(r.out, "Firmware mode: BOOT\n");
}

TEST(Cli, SeveralMetersNeedAChoice) {
  const std::string listed =
      "0  sim:meter-0  0483:5750  serial \"SIM0000\"  \"VOLTHOUND QX572 \"  \"APP\"\n"
      "1  sim:meter-2  0483:5750  serial \"SIM0001\"  \"VOLTHOUND QX572 \"  \"BOOT\"  bootloader\n";
  auto r = RunCli({"--simulate=meters=2,boot@1=1", "devices"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, listed);
  // Every command that talks to a meter, including send, which opens it by itself.
  const std::vector<std::vector<std::string>> commands = {{"info"}, {"live"}, {"send", "--cmd", "0x22", "--addr", "0x0B05"}};
  for (const auto& command : commands) {
    std::vector<std::string> args = {"--simulate=meters=2,boot@1=1"};
    args.insert(args.end(), command.begin(), command.end());
    r = RunCli(args);
    // Without --device each command stops with status 2 and the list of meters on stderr.
    EXPECT_EQ(r.status, 2) << command[0];
    EXPECT_EQ(r.err, "voltarc-cli: 2 meters found; choose one with --device PATH|SERIAL|N:\n" + listed) << command[0];
  }
  // Each meter is its own model; the choice by index, serial or path.
  for (const char* choice : {"1", "SIM0001", "sim:meter-2"}) {
    // fw@1 sets meter 1 and fw the others, so meter 1 reports 126 under each choice and meter 0
    // reports 127.
    r = RunCli({"--simulate=meters=2,fw@1=126,fw=127", "--device", choice, "info"});
    EXPECT_EQ(r.status, 0) << choice << r.err;
    EXPECT_EQ(r.out, "Device:QX572  | FW:V1.2.6 build 170101\nFirmware mode: APP\n") << choice;
  }
  r = RunCli({"--simulate=meters=2,fw@1=126,fw=127", "--device=0", "info"});
  EXPECT_EQ(r.out, "Device:QX572  | FW:V1.2.7 build 170101\nFirmware mode: APP\n");
  r = RunCli({"--simulate=meters=2", "--device", "SIM0009", "info"});
  // A serial that matches no meter is a run-time failure, status 1; only the first stderr line is
  // compared since the list follows it.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "voltarc-cli: no meter matches --device SIM0009; the meters found:");
}

TEST(Cli, MeterThatMayNotBeOpenedSaysWhyAndFails) {
  for (const char* command : {"info", "live", "send"}) {
    // deny-open makes the simulated open fail with permission denied; the message must name the
    // meter's path and the rules file to install.
    std::vector<std::string> args{"--simulate=deny-open=1", command};
    // send gets the options it requires, so it reaches the open rather than stopping at argument
    // checks.
    if (std::string(command) == "send") args.insert(args.end(), {"--cmd", "0x22", "--addr", "0x0B05", "--payload", "00"});
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("the meter at sim:meter-0 cannot be opened: permission denied; install "
                         "packaging/99-voltarc.rules (see README)"),
              std::string::npos)
        << command << ": " << r.err;
  }
}

TEST(Cli, DeviceStringsAreEscapedForTheTerminal) {
  // Control bytes (ESC, BEL, LF, CR, DEL) become uppercase \xHH, quotes and backslashes get a
  // backslash, and the two-byte C1 control is escaped byte by byte, while other UTF-8 text passes
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"VOLTHOUND QX572 ", "VOLTHOUND QX572 "},
      {"evil\x1B]0;title\x07", "evil\\x1B]0;title\\x07"},
      {"line\nbreak\r\x7F", "line\\x0Abreak\\x0D\\x7F"},
      {"say \"hi\" \\", "say \\\"hi\\\" \\\\"},
      {"c1 \xC2\x9B" "2J", "c1 \\xC2\\x9B2J"},
      {"电表 µA", "电表 µA"},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(EscapeDeviceText(raw), shown);
}

TEST(Cli, LiveJsonLines) {
  // The simulated values are fixed, so every line is the same; power is 5.1 × -1.5 = -7.65,
  // written in shortest form.
  const auto r = RunCli({"--simulate=v=5.1,i=-1.5,t=-5.2,dp=0.6,dm=0", "live", "--count", "3", "--json"});
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    EXPECT_EQ(line,
              "{\"voltage\":5.1,\"current\":-1.5,\"power\":-7.65,\"temperature\":-5.2,\"dplus\":0.6,\"dminus\":0,"
              "\"rate_index\":0,\"recording\":false,\"pd_present\":false,\"pd_revision\":2}");
  }
  EXPECT_EQ(n, 3);
}

TEST(Cli, SendTracesBothReports) {
  // A private folder: a fixed name in /tmp could be anyone's file (or link).
  std::string templ = (std::filesystem::temp_directory_path() / "voltarc-cli-trace-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const std::filesystem::path folder = templ;
  const auto trace = folder / "trace.log";
  const auto r = RunCli({"--simulate", "--trace-wire", trace.string(), "send", "--cmd", "0x22", "--addr", "0x0B05",
                         "--payload", "00", "--wait-ms", "200"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("AA 3F 22 05 0B 00", 0), 0u) << r.out;
  std::ifstream in(trace);
  // The trace starts with a header and an open line, then one line per report sent and received,
  // each a millisecond count, a direction sign and the bytes.
  std::string header, opened, sent, received;
  std::getline(in, header);
  std::getline(in, opened);
  std::getline(in, sent);
  std::getline(in, received);
  EXPECT_EQ(header.rfind("# voltarc-wire-trace 1 voltarc ", 0), 0u) << header;
  EXPECT_NE(opened.find(" open \"APP\" \"VOLTHOUND QX572 \""), std::string::npos) << opened;
  std::istringstream s(sent), q(received);
  long ms;
  std::string dir;
  s >> ms >> dir;
  EXPECT_EQ(dir, ">");
  EXPECT_NE(sent.find("> 55 05 22 05 0B 00 8C DD 57"), std::string::npos);
  q >> ms >> dir;
  EXPECT_EQ(dir, "<");
  // The received report is 65 bytes as two hex digits and a space each, less the last space: 65 ×
  // 3 − 1 = 194 characters after "< ".
  EXPECT_EQ(received.size() - received.find("<") - 2, std::size_t(65 * 3 - 1));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace voltarc::cli

namespace voltarc::cli {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CliRecord, PointsOnStdoutWithoutGaps) {
  // 100 points per second for half a second; at least 40 lines are required and each must step
  // exactly 0.01 s from the one before, so no point is missing.
  const auto r = RunCli({"--simulate=v=5,i=2", "record", "--rate", "100", "--seconds", "0.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<double> times;
  while (std::getline(lines, line)) {
    double t, v, i, w, ah, wh, c;
    // Each stdout line is seven comma-separated numbers; with 5 V and 2 A the third is 5 × 2 = 10.
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf", &t, &v, &i, &w, &ah, &wh, &c), 7) << line;
    EXPECT_DOUBLE_EQ(v, 5.0);
    EXPECT_DOUBLE_EQ(i, 2.0);
    EXPECT_DOUBLE_EQ(w, 10.0);
    EXPECT_DOUBLE_EQ(c, 25.0);
    times.push_back(t);
  }
  ASSERT_GE(times.size(), 40u);
  EXPECT_EQ(times.front(), 0.0);
  for (std::size_t k = 1; k < times.size(); ++k) EXPECT_NEAR(times[k] - times[k - 1], 0.01, 1e-9) << k;
  // The data summary goes to stderr, leaving stdout only the points.
  EXPECT_NE(r.err.find("Data: "), std::string::npos) << r.err;
}

TEST(CliRecord, RejectsBadOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"record", "--rate", "20", "--seconds", "1"}, "voltarc-cli record: --rate must be 1, 10, 50, 100 or 1000\n"},
      {{"record", "--rate", "10", "--seconds", "x"}, "voltarc-cli record: --seconds must be a positive number\n"},
      {{"record", "--rate", "10", "--seconds", "1", "--third", "volts"},
       "voltarc-cli record: --third must be power, capacity, energy or temperature\n"},
      {{"record", "--rate", "10", "--seconds", "1", "--abs-current", "yes"},
       "voltarc-cli record: --abs-current must be on or off\n"},
      {{"record", "--rate", "1000", "--seconds", "1", "--end-time", "2"},
       "voltarc-cli record: At 1000SPS, set the maximum recording time below 1 hour\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    // Each bad record option is a usage error: status 2 and one line naming the allowed values.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CliFiles, ConvertReproducesTheExportAndImportPrintsTheStrip) {
  // A fixed folder name, so it is removed first in case an earlier run left it.
  const auto dir = std::filesystem::temp_directory_path() / "voltarc-cli-files-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto osc = dir / "rec.osc", csv = dir / "rec.csv", again = dir / "again.csv";
  // --abs-current off keeps the current negative, so the CSV holds 9 V, -1.5 A and 9 × -1.5 =
  // -13.5 W; with --osc and --csv given, nothing goes to stdout.
  auto r = RunCli({"--simulate=v=9,i=-1.5", "record", "--rate", "100", "--seconds", "0.3", "--abs-current", "off",
                   "--osc", osc.string(), "--csv", csv.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = RunCli({"convert", osc.string(), again.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Converting the .osc must give the same CSV byte for byte as the export made while recording.
  EXPECT_EQ(ReadAll(csv), ReadAll(again));
  EXPECT_NE(ReadAll(csv).find(",9.0000,-1.5000,-13.5000,"), std::string::npos);
  // An output that cannot be written is named, not the input it came from.
  { std::ofstream(dir / "a-file") << "x"; }
  // A path through a regular file cannot be created, so the error must name this output path and
  // say "Not a directory".
  const std::string blocked = (dir / "a-file" / "c.csv").string();
  r = RunCli({"convert", osc.string(), blocked});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("voltarc-cli convert: " + blocked + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
  r = RunCli({"import", osc.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // import prints a summary with the largest voltage and the smallest current of the recording.
  EXPECT_NE(r.out.find("max:9.0000V"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("min:-1.5000A"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

TEST(CliFiles, UnreadableInputFailsClearly) {
  const auto missing = (std::filesystem::temp_directory_path() / "voltarc-no-such-file.osc").string();
  auto r = RunCli({"import", missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voltarc-cli import: " + missing + ": cannot open the file: No such file or directory\n");
  // A missing input fails with status 1 before any output is made, so the output file must not
  // exist afterwards.
  r = RunCli({"convert", missing, "/tmp/voltarc-out.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("voltarc-cli convert: " + missing + ": ", 0), 0u) << r.err;
  EXPECT_FALSE(std::filesystem::exists("/tmp/voltarc-out.csv"));
  // convert without an output path is a usage error, status 2.
  r = RunCli({"convert", missing});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace voltarc::cli
