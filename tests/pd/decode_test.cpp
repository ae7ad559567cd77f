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
#include <cstdlib>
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
    out += i.text;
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
  EXPECT_EQ(d.logLines, std::vector<std::string>{kPdoListHint});
}

TEST(Decode, SliderPositionStopsAtTheMaximumBelowFiveVolts) {
  // 3.3-4.5 V: the position is the maximum.
  const std::uint32_t pps = 0xC0000000u | (45u << 17) | (33u << 8) | 40u;
  const DecodedRecord d = DecodeRecord(SrcMsg(1, {pps}));
  ASSERT_TRUE(d.slider);
  EXPECT_EQ(d.slider->positionMv, 4500);
  EXPECT_EQ(d.pdoList[0].text, "3.30 - 4.50V , 2.000A");
}

TEST(Decode, BatteryPdoBetweenFixedOnesIsSkipped) {
  const DecodedRecord d = DecodeRecord(SrcMsg(1, {kFixed5V3A, kBattery, kFixed9V3A}));
  ASSERT_EQ(d.pdoList.size(), 2u);
  EXPECT_EQ(d.pdoList[1].position, 3);
  EXPECT_FALSE(d.slider);
  ASSERT_EQ(d.roots.size(), 4u);
  EXPECT_EQ(d.roots[2].text, "Objects:[ 0 ] -> [ Fixed supply ]5.000V/3.000A");
  EXPECT_EQ(d.roots[3].text, "Objects:[ 2 ] -> [ Fixed supply ]9.000V/3.000A");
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
