// Decoder tests. Each folder under tests/pd/data/ holds one record (record.txt: its bytes
// from the kind byte on, and optionally "pdo XXXXXXXX", the PDO its request named) and
// reference.txt, the tree as the window shows it: one item per line, two spaces per level,
// "+" after an item shown expanded. After a deliberate change of the decoder, regenerate the
// references with
//   VOLTARC_REGENERATE_REFERENCES=1 build/tests/test_pd --gtest_filter='*DecodeGolden*'
// and review the diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/pd/pd_decode.h"
#include "core/pd/pd_structured.h"
#include "core/pd/pd_text.h"
#include "tests/pd/pd_fixtures.h"

namespace voltarc::pd {
namespace {

using namespace testing;
namespace fs = std::filesystem;

fs::path DataDir() { return fs::path(VOLTARC_TEST_DATA) / "data"; }

std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The tree with expansion marks, as the reference files hold it.
void Render(const std::vector<TreeItem>& items, int depth, std::string& out) {
  for (const auto& i : items) {
    out.append(std::size_t(2 * depth), ' ');
    out += i.text.Chinese();
    if (i.expanded) out += " +";
    out += '\n';
    Render(i.children, depth + 1, out);
  }
}

struct GoldenCase {
  std::string name;
  PdCaptureRecord record;
  RequestContext context;
};

GoldenCase LoadCase(const fs::path& dir) {
  GoldenCase c;
  c.name = dir.filename().string();
  std::istringstream in(ReadText(dir / "record.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("pdo ", 0) == 0) {
      c.context.pdo = std::uint32_t(std::stoul(line.substr(4), nullptr, 16));
      continue;
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ParseHexBytes(line, bytes)) << c.name << ": " << line;
    c.record = PdCaptureRecord::FromBytes(bytes);
  }
  return c;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(DataDir()))
    if (fs::exists(e.path() / "record.txt")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DecodeGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(DecodeGolden, TreeMatchesReference) {
  const fs::path dir = DataDir() / GetParam();
  const GoldenCase c = LoadCase(dir);
  std::string tree;
  Render(DecodeRecord(c.record, c.context).roots, 0, tree);
  if (std::getenv("VOLTARC_REGENERATE_REFERENCES")) {
    std::ofstream(dir / "reference.txt", std::ios::binary) << tree;
    GTEST_SKIP() << "reference regenerated";
  }
  EXPECT_EQ(tree, ReadText(dir / "reference.txt")) << GetParam();
}

// The JSON value at `path` ("objects/2/voltage_v"), or null when there is none.
const Json* At(const Json& root, const std::string& path) {
  const Json* j = &root;
  std::size_t from = 0;
  while (j && from <= path.size()) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string part = path.substr(from, slash - from);
    if (j->isArray()) {
      const std::size_t i = std::size_t(std::stoul(part));
      j = i < j->array().size() ? &j->array()[i] : nullptr;
    } else {
      j = j->Find(part);
    }
    from = slash + 1;
  }
  return j;
}

bool IsHex(const Json& j) { return j.isString() && j.string().rfind("0x", 0) == 0; }

// A value as a tree line shows it against the structured decode's: numbers within the
// rounding the line shows, hexadecimal texts by their value, the rest exactly.
::testing::AssertionResult Same(const ShownValue& shown, const Json& json) {
  const Json& t = shown.value;
  bool same = false;
  if (t.isNumber() && json.isNumber()) {
    const double tolerance = shown.decimals >= 0 ? 0.5 * std::pow(10.0, -shown.decimals) + 1e-9 : 1e-9;
    same = std::fabs(t.number() - json.number()) <= tolerance;
  } else if (IsHex(t) && IsHex(json)) {
    same = std::stoul(t.string(), nullptr, 16) == std::stoul(json.string(), nullptr, 16);
  } else {
    same = t.Dump() == json.Dump();
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << shown.path << ": the tree shows " << t.Dump() << ", the JSON says " << json.Dump();
}

void CollectShown(const std::vector<TreeItem>& items, std::vector<std::pair<std::string, ShownValue>>& out) {
  for (const auto& i : items) {
    for (const auto& s : i.shows) out.emplace_back(i.text.Chinese(), s);
    CollectShown(i.children, out);
  }
}

void CollectLeaves(const Json& j, const std::string& path, std::vector<std::string>& out) {
  if (j.isObject()) {
    for (const auto& [k, v] : j.object()) CollectLeaves(v, path.empty() ? k : path + "/" + k, out);
  } else if (j.isArray()) {
    for (std::size_t i = 0; i < j.array().size(); ++i) CollectLeaves(j.array()[i], path + "/" + std::to_string(i), out);
  } else {
    out.push_back(path);
  }
}

// Leaves of the structured decode the tree need not show: the list's columns, the standard's
// name of the message (the tree names it as the list does), and the fields of the PDO a
// request names (its capabilities message shows them).
bool NeedNotShow(const std::string& path) {
  for (const char* p : {"vbus_v", "vbus_a", "time_s", "header/name", "header/class"})
    if (path == p) return true;
  const auto at = path.find("/requested_pdo/");
  return at != std::string::npos && path.compare(at, std::string::npos, "/requested_pdo/raw") != 0;
}

// Both decodes of a case: every value a tree line shows is the structured decode's, and every
// value of the structured decode is shown by a line.
TEST_P(DecodeGolden, TreeShowsWhatTheJsonSays) {
  const GoldenCase c = LoadCase(DataDir() / GetParam());
  const Json json = DecodeStructured(c.record, c.context);
  std::vector<std::pair<std::string, ShownValue>> shown;
  CollectShown(DecodeRecord(c.record, c.context).roots, shown);
  std::set<std::string> shownPaths;
  for (const auto& [line, s] : shown) {
    shownPaths.insert(s.path);
    const Json* j = At(json, s.path);
    if (!j) {
      ADD_FAILURE() << "\"" << line << "\" shows " << s.path << ", which the JSON does not have: " << json.Dump();
      continue;
    }
    EXPECT_TRUE(Same(s, *j)) << "line \"" << line << "\"";
  }
  std::vector<std::string> leaves;
  CollectLeaves(json, "", leaves);
  for (const auto& leaf : leaves) {
    if (!NeedNotShow(leaf)) {
      EXPECT_TRUE(shownPaths.count(leaf)) << "no line shows " << leaf << " of " << json.Dump();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeGolden, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

TEST(Decode, SourceCapabilitiesFillThePdoListAndSlider) {
  const DecodedRecord d = DecodeRecord(SrcMsg(1, {kFixed5V3A, kFixed9V3A, kPps3v3To21V3A}));
  EXPECT_TRUE(d.capabilities);
  ASSERT_EQ(d.pdoList.size(), 3u);
  EXPECT_EQ(d.pdoList[0], (PdoEntry{"5.000V/3.000A", kFixed5V3A, 1}));
  EXPECT_EQ(d.pdoList[1], (PdoEntry{"9.000V/3.000A", kFixed9V3A, 2}));
  EXPECT_EQ(d.pdoList[2], (PdoEntry{"3.30 - 21.00V , 3.000A", kPps3v3To21V3A, 3}));
  ASSERT_TRUE(d.slider);
  EXPECT_EQ(*d.slider, (PpsSlider{3300, 21000, 177 * 10, 5000}));
  ASSERT_EQ(d.logLines.size(), 1u);
  EXPECT_EQ(d.logLines[0], Text(kPdoListHint));
}

TEST(Decode, SliderPositionStopsAtTheMaximumBelowFiveVolts) {
  // 3.3-4.5 V: the position is the maximum.
  const std::uint32_t pps = 0xC0000000u | (45u << 17) | (33u << 8) | 40u;
  const DecodedRecord d = DecodeRecord(SrcMsg(1, {pps}));
  ASSERT_TRUE(d.slider);
  EXPECT_EQ(d.slider->positionMv, 4500);
  EXPECT_EQ(d.pdoList[0].text, "3.30 - 4.50V , 2.000A");
}

TEST(Decode, BatteryPdoBetweenFixedOnesIsShownButNotOffered) {
  const DecodedRecord d = DecodeRecord(SrcMsg(1, {kFixed5V3A, kBattery, kFixed9V3A}));
  ASSERT_EQ(d.pdoList.size(), 2u);
  EXPECT_EQ(d.pdoList[1].position, 3);
  EXPECT_FALSE(d.slider);
  ASSERT_EQ(d.roots.size(), 5u);
  EXPECT_EQ(d.roots[2].text, "Objects:[ 0 ] -> [ Fixed supply ]5.000V/3.000A");
  EXPECT_EQ(d.roots[3].text, "Objects:[ 1 ] -> [ Battery supply ]5.00 - 20.00V , 22.50W");
  EXPECT_EQ(d.roots[4].text, "Objects:[ 2 ] -> [ Fixed supply ]9.000V/3.000A");
}

TEST(Decode, AdjustableSupplyIsNeitherOfferedNorSetsTheSlider) {
  // EPR AVS 15-48 V 140 W, SPR AVS 3 A / 2.25 A.
  const DecodedRecord d = DecodeRecord(SrcMsg(1, {kFixed5V3A, 0xD3C0968Cu, 0xE004B0E1u}));
  EXPECT_EQ(d.pdoList.size(), 1u);
  EXPECT_FALSE(d.slider);
  EXPECT_EQ(d.roots[3].text, "Objects:[ 1 ] -> [ APDO | AVS ]15.00 - 48.00V , 140W");
  EXPECT_EQ(d.roots[4].text, "Objects:[ 2 ] -> [ APDO | SPR AVS ]9-15V 3.000A , 15-20V 2.250A");
}

TEST(Decode, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  const DecodedRecord d = DecodeRecord(SrcMsg(1, {kFixed5V3A}));
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(d.pdoList[0].text, "5.000V/3.000A");
}

// ---- structured decode ----

TEST(Structured, CapabilitiesInSiUnits) {
  auto rec = SrcMsg(1, {kFixed5V3A, kFixed9V3A, kPps3v3To21V3A, kBattery, 0x990320C8u});
  rec.setVbusSample(4000, 3205);
  rec.setSeconds(1.5);
  const std::string j = DecodeStructured(rec).Dump();
  EXPECT_NE(j.find(R"("sop":"SOP")"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("name":"Source_Capabilities")"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("revision":"3.0","power_role":"source","data_role":"DFP")"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("supply":"fixed","voltage_v":5,"max_current_a":3)"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("supply":"pps","min_voltage_v":3.3,"max_voltage_v":21,"max_current_a":3)"), std::string::npos)
      << j;
  EXPECT_NE(j.find(R"("supply":"battery","min_voltage_v":5,"max_voltage_v":20,"max_power_w":22.5)"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find(R"("supply":"variable","min_voltage_v":10,"max_voltage_v":20,"max_current_a":2)"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find(R"("vbus_v":5,"vbus_a":0.99996,"time_s":1.5)"), std::string::npos) << j;
}

TEST(Structured, RequestFollowsTheKindOfThePdoItNames) {
  const std::string fixed = DecodeStructured(SnkMsg(2, {0x1304B12C}), {kFixed5V3A}).Dump();
  EXPECT_NE(fixed.find(R"("supply":"fixed","operating_current_a":3,"max_current_a":3)"), std::string::npos) << fixed;
  const std::string pps =
      DecodeStructured(SnkMsg(2, {0x30000000u | (450u << 9) | 40u}), {kPps3v3To21V3A}).Dump();
  EXPECT_NE(pps.find(R"("supply":"pps","output_voltage_v":9,"operating_current_a":2)"), std::string::npos) << pps;
}

TEST(Structured, ExtendedAndEprMessagesAreNamed) {
  // EPR_Source_Capabilities, chunk 0, 8 bytes of data: two fixed PDOs.
  const std::uint16_t h = MakeHeader(17, 3, 1, true, true, 2, true);
  auto rec = MakePdRecord(RecordKind::Sop, h, std::vector<std::uint32_t>{0x912C8008u, 0xD12C0001u, 0x00000002u});
  const std::string j = DecodeStructured(rec).Dump();
  EXPECT_NE(j.find(R"("name":"EPR_Source_Capabilities","class":"extended")"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("chunked":true,"chunk_number":0,"request_chunk":false,"data_size":8)"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("voltage_v":5,"max_current_a":3)"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("voltage_v":9,"max_current_a":3)"), std::string::npos) << j;
  // The window's tree says N/A for the type and adds no capability lines.
  const DecodedRecord d = DecodeRecord(rec);
  EXPECT_EQ(d.roots[1].text, "Header -> Msg Type: [ N/A ]");
  EXPECT_FALSE(d.capabilities);

  EXPECT_EQ(StandardMessageName(SnkMsg(9, {1, 2})), "EPR_Request");
  EXPECT_EQ(StandardMessageName(SnkMsg(24, {})), "Get_Revision");
  EXPECT_EQ(StandardMessageName(SnkMsg(10, {0x01000000})), "EPR_Mode");
  EXPECT_EQ(StandardMessageName(SnkMsg(26, {})), "Reserved (26)");
}

}  // namespace
}  // namespace voltarc::pd
