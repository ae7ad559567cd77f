// One timeline end to end: the simulated charger changes contract on a script while
// voltarc-cli records at 1000 SPS with the PD analyser; the contract rows must agree with
// the recorded curve and with the script.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "core/sim/sim_pd_partner.h"
#include "tests/cli/run_cli.h"

namespace voltarc::cli {
namespace {

namespace fs = std::filesystem;
using sim::SimPdPartner;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, sep)) out.push_back(f);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::string l : Split(text, '\n')) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

// The contract CSV as rows of column name -> text.
std::vector<std::map<std::string, std::string>> ContractRows(const std::string& csv) {
  const auto lines = Lines(csv);
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const auto names = Split(lines[0], ',');
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const auto cells = Split(lines[k], ',');
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < names.size(); ++c) row[names[c]] = c < cells.size() ? cells[c] : "";
    rows.push_back(row);
  }
  return rows;
}

struct Point {
  double t, v, i;
};

// The recording's CSV export: "HH:MM:SS.mmm,V,A,...".
std::vector<Point> CurvePoints(const std::string& csv) {
  std::vector<Point> out;
  for (const std::string& line : Lines(csv)) {
    const auto cells = Split(line, ',');
    if (cells.size() < 3 || cells[0].size() != 12 || cells[0][2] != ':') continue;
    const double t = std::stoi(cells[0].substr(0, 2)) * 3600 + std::stoi(cells[0].substr(3, 2)) * 60 +
                     std::stod(cells[0].substr(6));
    out.push_back({t, std::stod(cells[1]), std::stod(cells[2])});
  }
  return out;
}

// Trapezoid of V x I over [from, to] (W s), the span's ends cut between samples.
double EnergyWs(const std::vector<Point>& p, double from, double to) {
  double e = 0;
  for (std::size_t k = 1; k < p.size(); ++k) {
    const double a = std::max(from, p[k - 1].t), b = std::min(to, p[k].t);
    if (b <= a) continue;
    const auto at = [&](double t) {
      const double f = (t - p[k - 1].t) / (p[k].t - p[k - 1].t);
      return (p[k - 1].v + f * (p[k].v - p[k - 1].v)) * (p[k - 1].i + f * (p[k].i - p[k - 1].i));
    };
    e += (b - a) * (at(a) + at(b)) / 2;
  }
  return e;
}

// When the scripted supply has VBUS inside +-`tolerance` of `to`, after PS_RDY (s).
double ScriptSettle(double from, double to, double tolerance) {
  const double edge = to > from ? to * (1 - tolerance) : to * (1 + tolerance);
  const double inBandMs = SimPdPartner::kSrcTransitionMs + std::max(0.0, std::fabs(edge - from)) / SimPdPartner::kSlewVoltsPerMs;
  return std::max(0.0, inBandMs - double(SimPdPartner::kPsRdyAfterAcceptMs)) / 1000;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("voltarc-timeline-cli-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

TEST(TimelineCli, ScriptedContractsMatchTheCurveAndTheScript) {
  ScratchFolder dir;
  const std::string contracts = (dir / "c.csv").string(), curve = (dir / "r.csv").string(),
                    osc = (dir / "r.osc").string(), data = (dir / "r.data").string();
  const auto r = RunCli({"--simulate=pd=charger,i=1.5,pd-script=5V:2s;9V@2A:3s;pps 6500mV@1A:2s;hardreset", "record",
                         "--rate", "1000", "--seconds", "12", "--pd", "--contracts", contracts, "--csv", curve, "--osc",
                         osc, "--data", data});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = ContractRows(ReadAll(contracts));
  const auto points = CurvePoints(ReadAll(curve));
  ASSERT_GT(points.size(), 11000u);
  // One row per scripted step: 5 V, 9 V, PPS 6.5 V, and the 5 V contract after the Hard Reset.
  ASSERT_EQ(rows.size(), 4u) << ReadAll(contracts);
  const double volts[] = {5, 9, 6.5, 5};
  const double amps[] = {1.5, 2, 1, 1.5};
  const double settle[] = {0, ScriptSettle(5, 9, 0.05), ScriptSettle(9, 6.5, 0.05), 0};
  const char* ends[] = {"next-contract", "next-contract", "hard-reset", "end"};
  // A PD message's time is its capture frame's arrival: the meter sends a frame once it has
  // gathered for kFrameFlushMs after its first message, and its frames carry no time stamps,
  // so a message's time may lag the line by up to that much more than another's, and by the
  // host's read on top (a few ms on a loaded machine; measured up to 9 ms in all).
  constexpr double kMessageTime = 2 * SimPdPartner::kFrameFlushMs / 1000.0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    auto& row = rows[k];
    SCOPED_TRACE("contract " + row["index"]);
    EXPECT_NEAR(std::stod(row["volts"]), volts[k], 1e-6);
    EXPECT_EQ(row["end"], ends[k]);
    const double start = std::stod(row["start_s"]), duration = std::stod(row["duration_s"]);
    const double expected = EnergyWs(points, start, start + duration) / 3600;
    EXPECT_NEAR(std::stod(row["energy_wh"]), expected, expected * 0.005);
    EXPECT_NEAR(std::stod(row["vbus_mean_v"]), volts[k], volts[k] * 0.05);
    EXPECT_NEAR(std::stod(row["ibus_mean_a"]), amps[k], 0.02);
    EXPECT_NEAR(std::stod(row["accept_to_ps_rdy_s"]), SimPdPartner::kPsRdyAfterAcceptMs / 1000.0, kMessageTime);
    ASSERT_FALSE(row["ps_rdy_to_settled_s"].empty());
    EXPECT_NEAR(std::stod(row["ps_rdy_to_settled_s"]), settle[k], kMessageTime);
    EXPECT_EQ(row["over_current"], "no");
    EXPECT_EQ(row["vbus_outside_tolerance"], "no");
  }

  // The timeline file beside the recording brings the contracts back with the import.
  const fs::path sidecar = dir / "r.timeline.json";
  ASSERT_TRUE(fs::exists(sidecar));
  auto again = RunCli({"contracts", osc});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, ReadAll(contracts));
  auto imported = RunCli({"import", osc});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find(" PD events, 4 contracts, capture offset "), std::string::npos) << imported.out;
  // A damaged one is a warning; the recording still imports.
  { std::ofstream(sidecar, std::ios::trunc) << "{\"format\":\"voltarc-timeline\",\"version\":1,"; }
  imported = RunCli({"import", osc});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("timeline file is damaged"), std::string::npos) << imported.err;
  EXPECT_EQ(imported.out.find("timeline:"), std::string::npos);
  // Without it the import is as before.
  fs::remove(sidecar);
  const auto plain = RunCli({"import", osc});
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out.find("timeline:"), std::string::npos);
}

TEST(TimelineCli, JsonLinesInterleaveSamplesAndMessagesInTimeOrder) {
  const auto r = RunCli({"--simulate=pd=charger,pd-script=5V:0.3s;9V:0.5s", "record", "--rate", "100", "--seconds",
                         "1.2", "--pd", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t samples = 0, messages = 0;
  double last = -1;
  for (const std::string& line : Lines(r.out)) {
    ASSERT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
    const double t = std::stod(line.substr(5));
    EXPECT_GE(t, last - 1e-9) << line;
    last = t;
    if (line.find("\"pd\":{") != std::string::npos) ++messages;
    else if (line.find(",\"v\":") != std::string::npos && line.find(",\"i\":") != std::string::npos) ++samples;
    else ADD_FAILURE() << line;
  }
  EXPECT_GT(samples, 80u);
  EXPECT_GE(messages, 12u);  // two negotiations: Caps, Request, Accept, PS_RDY and their GoodCRCs
}

TEST(TimelineCli, PdOptionsAreChecked) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"record", "--rate", "10", "--seconds", "1", "--data", "x.data"}, "voltarc-cli record: --data needs --pd\n"},
      {{"record", "--rate", "10", "--seconds", "1", "--pd", "--pd-mode", "emarker"},
       "voltarc-cli record: --pd-mode must be sniffer or monitor\n"},
  };
  for (const auto& [args, err] : cases) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, err);
  }
  const auto r = RunCli({"contracts", "/nonexistent/x.osc"});
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace voltarc::cli
