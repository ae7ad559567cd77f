/*
 * Checks the pd subcommands of the command-line tool through RunCli: decode of hex bytes given as
 * arguments or of a row in a capture file, rows listings of a file, capture from a simulated
 * device, and mode, request, sweep and send against a simulated charger. Each test runs the whole
 * tool and compares its exit status and output, expecting status 2 for malformed arguments and 1
 * for failures met while running. Capture files hold 64-byte records; the tests that write files
 * use a temporary folder named with the process id and remove it at the end. Lines and VbusOf
 * split and read the printed rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "cli/cli.h"
#include "tests/cli/run_cli.h"
#include "core/pd/pd_data_file.h"
#include "core/pd/pd_record.h"

namespace voltarc::cli {
namespace {

using Outcome = CliOutcome;

TEST(PdCli, DecodePrintsTheTreeIndentedByLevel) {
  // Bytes may be given one per argument; the two after E0 form the message header, printed
  // little-endian as 0x0161.
  const auto r = RunCli({"pd", "decode", "E0", "61", "01"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "PD Packet [ SOP ]\n  61 01 \nHeader -> Msg Type: [ GoodCRC ]\n  Hex: [ 0x0161 ]\n  Power Role: [ Source ]\n"
            "  Port Data Role: [ DFP ]\n  Objects:[ 0 ]\n  Spec Rev: [ PD 2.0 ]\n  Extended:[ 0 ]\n  Msg ID:[ 0 ]\n");
}

TEST(PdCli, DecodeJsonGivesSupplyKindsInSiUnits) {
  // Hex may also come in longer runs, one per argument; --json gives each PDO in volts and amps
  // under a supply kind.
  const auto r = RunCli({"pd", "decode", "--json", "E0A131", "2C910100", "2CD10200", "3C21A4C1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(R"("supply":"fixed","voltage_v":9,"max_current_a":3)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("supply":"pps","min_voltage_v":3.3,"max_voltage_v":21,"max_current_a":3)"),
            std::string::npos)
      << r.out;
}

TEST(PdCli, RowsAndRowDecodeOfADataFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("voltarc-pd-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<pd::PdCaptureRecord> recs;
  // Five records: even i gives a record with one data object, which lists as Source Cap, odd i one
  // with none, which decodes as GoodCRC; each is stamped at i × 0.5 s.
  for (int i = 0; i < 5; ++i) {
    std::vector<std::uint32_t> caps{0x0001912C};
    auto r = i % 2 ? pd::MakePdRecord(pd::RecordKind::Sop, pd::MakeHeader(1, 0, i, false, false))
                   : pd::MakePdRecord(pd::RecordKind::Sop, pd::MakeHeader(1, 1, i, true, true), caps);
    r.setVbusSample(4000, 3205);
    r.setSeconds(i * 0.5);
    recs.push_back(r);
  }
  const auto file = dir / "five.data";
  ASSERT_TRUE(pd::WriteDataFile(file, recs).ok());
  auto r = RunCli({"pd", "rows", file.string(), "--hide-goodcrc"});
  EXPECT_EQ(r.status, 0) << r.err;
  // --hide-goodcrc leaves the records at i = 0, 2 and 4 as rows 01 to 03 at 0, 1 and 2 s; the
  // first two carry √ for the GoodCRC after them, the last has none after it. The last column is
  // the record's index in the file.
  EXPECT_EQ(r.out,
            "01\tSRC|Source→SNK|Sink\tSource Cap √\tReceived 1 SOURCE_CAP power data objects\t5.00V/1.00A\t00:00:00.000\t0\n"
            "02\tSRC|Source→SNK|Sink\tSource Cap √\tReceived 1 SOURCE_CAP power data objects\t5.00V/1.00A\t00:00:01.000\t2\n"
            "03\tSRC|Source→SNK|Sink\tSource Cap\tReceived 1 SOURCE_CAP power data objects\t5.00V/1.00A\t00:00:02.000\t4\n");
  // --row counts every record in the file from 1, hidden or not, so row 2 is the GoodCRC at i = 1,
  // and row 6 of five is refused with status 1.
  r = RunCli({"pd", "decode", "--data", file.string(), "--row", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Msg Type: [ GoodCRC ]"), std::string::npos) << r.out;
  r = RunCli({"pd", "decode", "--data", file.string(), "--row", "6"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voltarc-cli pd: row 6 is not in the file (5 rows)\n");
  std::filesystem::resize_file(file, 63);  // not even one record
  r = RunCli({"pd", "rows", file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voltarc-cli pd: " + file.string() + ": Invalid file!\n");
  std::filesystem::remove_all(dir);
}

TEST(PdCli, DecodeRefusesARecordCutShort) {
  struct Case {
    std::vector<std::string> bytes;
    const char* says;
  };
  // The lengths named: the kind byte and two header bytes make 3, each announced data object adds
  // 4 (3 + 4 = 7, 3 + 3 × 4 = 15), and a VOOC record is 6 bytes.
  for (const auto& c : {Case{{"E0", "A1"}, "cut short: 2 bytes, but its kind and message header take 3"},
                        Case{{"E0 82 14 28 84 03"}, "cut short: 6 bytes, but its header announces 1 data object (7 bytes)"},
                        Case{{"E0A1312C910100"}, "cut short: 7 bytes, but its header announces 3 data objects (15 bytes)"},
                        Case{{"0B", "A2", "55"}, "a VOOC record has 6 bytes, 3 bytes given"}}) {
    std::vector<std::string> args{"pd", "decode"};
    args.insert(args.end(), c.bytes.begin(), c.bytes.end());
    // json is pushed only on the second pass, so each case runs once plain and once with --json,
    // and both must fail with status 2, empty stdout and one stderr line.
    for (bool json : {false, true}) {
      if (json) args.push_back("--json");
      const auto r = RunCli(args);
      EXPECT_EQ(r.status, 2) << c.says;
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // Whole records, and longer ones (the rest of the 64 bytes), are decoded.
  EXPECT_EQ(RunCli({"pd", "decode", "E0", "A1", "01"}).status, 0);
  EXPECT_EQ(RunCli({"pd", "decode", "E0 82 14 28 84 03 32 00 00"}).status, 0);
  EXPECT_EQ(RunCli({"pd", "decode", "0B A2 55 00 00 00"}).status, 0);
}

TEST(PdCli, BadInputIsOneLineWithStatusTwo) {
  // Missing arguments, malformed hex and an unknown subcommand must each give status 2 and a
  // single stderr line.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"pd"}, {"pd", "decode"}, {"pd", "decode", "E0 6"}, {"pd", "decode", "XY"}, {"pd", "frobnicate"},
           {"pd", "decode", "--data", "x.data"}, {"pd", "rows"}}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
}  // namespace voltarc::cli

namespace voltarc::cli {
namespace {

TEST(PdCli, CaptureFromTheSimulatedChargerListsItsOffer) {
  // --count stops the capture after that many records; the charger's first two are its Source Cap
  // and the GoodCRC that answers it.
  auto r = RunCli({"--simulate=pd=charger", "pd", "capture", "--count", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "01\tSRC|Source→SNK|Sink\tSource Cap\tReceived 6 SOURCE_CAP power data objects\t5.00V/1.00A\t00:00:00.000\t0\n"
            "02\tSRC|Source←SNK|Sink\tGoodCRC\tThe receiver got the message intact and returned Good CRC\t5.00V/1.00A\t00:00:00.000\t0\n");
  r = RunCli({"--simulate=pd=charger", "pd", "capture", "--json", "--count", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The single Source Cap holds five fixed supplies at 3 A and one programmable range.
  for (int v : {5, 9, 12, 15, 20})
    EXPECT_NE(r.out.find("\"supply\":\"fixed\",\"voltage_v\":" + std::to_string(v) + ",\"max_current_a\":3"),
              std::string::npos)
        << v << r.out;
  EXPECT_NE(r.out.find(R"("supply":"pps","min_voltage_v":3.3,"max_voltage_v":21,"max_current_a":3)"),
            std::string::npos);
}

// Declared here because the capture test below uses Lines before its definition.
std::vector<std::string> Lines(const std::string& text);

// A row without what a file cannot carry: the count of a VOOC row's repeats (column 1) and the
// marks of GoodCRCs folded into it (column 2).
std::string WithoutRepeats(const std::string& row) {
  std::vector<std::string> cols;
  std::istringstream in(row);
  for (std::string c; std::getline(in, c, '\t');) cols.push_back(c);
  if (cols.size() > 1 && cols[1].rfind("VOOC(", 0) == 0) cols[1] = "VOOC";
  if (cols.size() > 2)
    for (auto at = cols[2].find(" √"); at != std::string::npos; at = cols[2].find(" √")) cols[2].erase(at, 4);
  std::string out;
  for (const auto& c : cols) out += c + "\t";
  return out;
}

TEST(PdCli, CaptureWritesTheRowsItListedAndTheFileListsThemAgain) {
  const auto dir = std::filesystem::temp_directory_path() / ("voltarc-pd-capture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = (dir / "neg.data").string();
  // Monitor mode hears the simulated negotiation; with --hide-goodcrc GoodCRCs fold into the row
  // before them and repeated VOOC packets share one row, as the two finds check.
  const auto captured = RunCli({"--simulate=pd=monitor", "pd", "capture", "--mode", "monitor", "--hide-goodcrc",
                                "--seconds", "4", "--data", file});
  ASSERT_EQ(captured.status, 0) << captured.err;
  const auto rows = Lines(captured.out);
  ASSERT_GT(rows.size(), 10u) << captured.out;
  EXPECT_NE(captured.out.find("VOOC(3)"), std::string::npos) << "repeated VOOC packets on one row";
  EXPECT_NE(captured.out.find(" √"), std::string::npos) << "GoodCRCs folded";
  // The file holds 64 bytes per listed row, so each row, folded or not, was written as one record.
  EXPECT_EQ(std::filesystem::file_size(file), rows.size() * 64);

  const auto listed = RunCli({"pd", "rows", file, "--hide-goodcrc"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto again = Lines(listed.out);
  ASSERT_EQ(again.size(), rows.size()) << listed.out;
  // Repeat counts and folded marks do not come back from the file, so both listings are compared
  // without them.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(WithoutRepeats(again[i]), WithoutRepeats(rows[i])) << i;
  std::filesystem::remove_all(dir);
}

TEST(PdCli, CaptureThatHearsNothingSaysWhichModeMight) {
  const auto dir = std::filesystem::temp_directory_path() / ("voltarc-pd-nothing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = (dir / "none.data").string();
  // The two devices negotiate through the meter: Sniffer, the default, hears nothing of them.
  const auto r = RunCli({"--simulate=pd=monitor", "pd", "capture", "--seconds", "1", "--data", file});
  // Nothing heard: status 1, one line naming the time and mode and pointing to --mode monitor, and
  // no file is created.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(r.err.rfind("voltarc-cli pd: nothing was captured in 1 s in sniffer mode;", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("--mode monitor"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(file));
  std::filesystem::remove_all(dir);
}

TEST(PdCli, ModeReportsWhatTheMeterSays) {
  // Sets the simulated meter's mode and prints the mode it reports back.
  const auto r = RunCli({"--simulate=pd=emarker", "pd", "mode", "emarker"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "mode: emarker\n");
  // turbo is no mode, so this is a usage error.
  EXPECT_EQ(RunCli({"--simulate", "pd", "mode", "turbo"}).status, 2);
}

// The measured volts of a line ending "VBUS 12.003 V".
double VbusOf(const std::string& line) {
  // rfind takes the last VBUS on the line and stod reads the number after it up to the space, so
  // "VBUS 12.003 V" gives 12.003; a line without VBUS gives -1, which no expected voltage matches.
  const auto at = line.rfind("VBUS ");
  return at == std::string::npos ? -1 : std::stod(line.substr(at + 5));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(PdCli, RequestMovesTheSimulatedChargersBus) {
  struct Case {
    std::vector<std::string> args;
    double volts;
  };
  // Each case starts a new simulated charger: PDO 3 yields 12 V, the programmable PDO 6 asked for
  // 9000 mV yields 9 V, and PDO 2 yields 9 V; the last printed line carries the measured bus.
  for (const auto& c : {Case{{"pd", "request", "3"}, 12.0}, Case{{"pd", "request", "6", "--mv", "9000"}, 9.0},
                        Case{{"pd", "request", "2"}, 9.0}}) {
    std::vector<std::string> args{"--simulate=pd=charger"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(VbusOf(lines.back()), c.volts, 0.05) << r.out;
  }
}

TEST(PdCli, SweepMeasuresEveryStep) {
  // From 5000 to 5200 mV in 20 mV steps with both ends included gives (5200 − 5000) / 20 + 1 = 11
  // steps, 0.05 s apart.
  const auto r = RunCli({"--simulate=pd=charger", "pd", "sweep", "6", "--from", "5000", "--to", "5200", "--step", "20",
                         "--interval", "0.05"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 12u) << r.out;  // the PDO, then eleven steps
  EXPECT_EQ(lines[0], "PDO 6: 3.30-21.00 V programmable, 3.00 A");
  for (int i = 0; i < 11; ++i) {
    // Step i asks for 5000 + 20 × i mV; its line starts with that value and a tab and must measure
    // it within 50 mV.
    const int mv = 5000 + 20 * i;
    const auto& l = lines[std::size_t(i + 1)];
    EXPECT_EQ(l.rfind(std::to_string(mv) + " mV\t", 0), 0u) << l;
    EXPECT_NEAR(VbusOf(l), mv / 1000.0, 0.05) << l;
  }
}

TEST(PdCli, RequestsThatMakeNoSenseAreRefusedInOneLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  for (const auto& c : {
           // Status 1 where the charger's offer makes the request impossible or nothing was
           // offered, status 2 for a malformed position, step or argument; each case gives one
           // stderr line.
           Case{{"--simulate=pd=charger", "pd", "request", "7"}, 1, "PDO 7 is not offered"},
           Case{{"--simulate=pd=charger", "pd", "request", "6", "--mv", "25000"}, 1, "outside the range"},
           Case{{"--simulate=pd=charger", "pd", "sweep", "3", "--from", "5000", "--to", "5100"}, 1, "is a fixed supply"},
           Case{{"--simulate", "pd", "request", "1"}, 1, "no source capabilities"},
           Case{{"--simulate=pd=charger", "pd", "request", "0"}, 2, "bad PDO position"},
           Case{{"--simulate=pd=charger", "pd", "sweep", "6", "--from", "5000", "--to", "5100", "--step", "25"}, 2,
                "multiple of 20"},
           Case{{"--simulate=pd=charger", "pd", "send", "vdm", "12345678A"}, 2, "8 hexadecimal digits"},
           Case{{"--simulate=pd=charger", "pd", "send", "soft-reset", "--cable"}, 2, "--cable"},
       }) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(PdCli, SendPrintsTheChargersAnswer) {
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> rows;  // message names in the rows printed, in order
  };
  for (const auto& c : {
           Case{{"get-source-cap"}, {"Get Source Cap", "Source Cap"}},
           Case{{"soft-reset"}, {"Soft Reset", "Accept", "Source Cap", "Request", "Accept", "PS RDY"}},
           Case{{"hard-reset", "--seconds", "1.5"}, {"Hard Reset", "Source Cap", "Request", "Accept", "PS RDY"}},
           // The charger's identity; the meter does not answer its own request.
           Case{{"discover-identity"}, {"VDM", "VDM"}},
       }) {
    // --hide-goodcrc keeps GoodCRCs out of the rows, so the rows are exactly the listed messages,
    // in order.
    std::vector<std::string> args{"--simulate=pd=charger", "pd", "send", "--hide-goodcrc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args);
    ASSERT_EQ(r.status, 0) << c.args[0] << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), c.rows.size()) << c.args[0] << "\n" << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.rows[i]), std::string::npos) << lines[i];
  }
}

}  // namespace
}  // namespace voltarc::cli
