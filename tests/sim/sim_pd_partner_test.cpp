/*
 * Drives the simulated USB PD partner the way the meter's host would. A Bench wires a SimPdPartner
 * to a fake bus whose voltage it records, and sends register frames through Handle at the current
 * time. It then advances time one millisecond at a time through Poll, collecting the capture
 * frames the partner reports. Those frames are parsed into records and fed through the capture
 * store, so tests check the message sequence by the names the list would show, plus raw record
 * fields and bus moves. The last test checks how the scenario's pd key picks a partner.
 */
#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "core/pd/pd_capture.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_store.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_pd_partner.h"
#include "core/text/text.h"

namespace voltarc::sim {
namespace {

using pd::PdCaptureRecord;

// Every request is built with command byte 0x31; a frame that cannot be built is reported as a
// test failure rather than stopping the test.
proto::OutReport Frame(std::uint16_t addr, std::vector<std::uint8_t> payload) {
  BuiltFrame f;
  EXPECT_TRUE(BuildAppFrame(0x31, addr, payload, f));
  return f.report;
}

// The world's callbacks capture this, so the partner reads and writes this Bench's own vbus and
// moves. Those fields are declared before peer, so they are initialised before peer's constructor
// receives the world. current always reports 1 A.
struct Bench {
  double vbus = 5.0;
  std::vector<double> moves;
  SimPdPartner peer;
  std::int64_t now = 0;
  std::vector<proto::InReport> frames;  // capture frames reported so far
  explicit Bench(PdPartner p) : peer(p, World()) {}
  SimWorld World() {
    SimWorld w;
    w.vbus = [this] { return vbus; };
    w.setVbus = [this](double v) {
      vbus = v;
      moves.push_back(v);
    };
    w.current = [] { return 1.0; };
    return w;
  }
  // Sends at the current now without advancing time; replies come back at once in out, and an
  // address the partner does not own fails the test.
  std::vector<proto::InReport> Request(std::uint16_t addr, std::vector<std::uint8_t> payload) {
    std::vector<proto::InReport> out;
    EXPECT_TRUE(peer.Handle(Frame(addr, std::move(payload)), now, out));
    return out;
  }
  // The payload {0x01, m} is the write form, as the first test confirms by reading the value back.
  void SetMode(int m) { Request(0xB130, {0x01, std::uint8_t(m)}); }
  // Polls every millisecond for `ms`.
  void Run(std::int64_t ms) {
    // Poll sees each millisecond from now to now+ms-1, and now ends ms later, so successive Run
    // calls continue one timeline.
    for (std::int64_t end = now + ms; now < end; ++now) peer.Poll(now, frames);
  }
  // Each reported frame must end as Complete or Vooc; records of all frames are joined in arrival
  // order.
  std::vector<PdCaptureRecord> Records() const {
    std::vector<PdCaptureRecord> all;
    for (const auto& f : frames) {
      const auto c = pd::ParseCaptureFrame(f);
      EXPECT_EQ(c.end == pd::FrameEnd::Complete || c.end == pd::FrameEnd::Vooc, true);
      all.insert(all.end(), c.records.begin(), c.records.end());
    }
    return all;
  }
  // The list's message names (column 2) of everything captured.
  std::vector<std::string> Names() const {
    // Records go through the same store the list uses, so names come out exactly as the table
    // shows them.
    pd::PdCaptureStore store;
    for (const auto& r : Records()) store.AddCaptured(r, 0);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < store.rowCount(); ++i) names.push_back(store.Row(i).text[2].Chinese());
    return names;
  }
};

// The ack echoes the command in byte 2, the address in bytes 3-4 and the sub-command in byte 5;
// the read form {0x03, 0x00} returns the stored mode in byte 7.
TEST(SimPdPartner, ModeRegisterWriteAndRead) {
  Bench b(PdPartner::Charger);
  auto ack = b.Request(0xB130, {0x01, 0x02});
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(ack[0][2], 0x31);
  EXPECT_EQ(proto::U16(ack[0].data() + 3), 0xB130);
  EXPECT_EQ(ack[0][5], 0x01);
  auto report = b.Request(0xB130, {0x03, 0x00});
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0][5], 0x03);
  EXPECT_EQ(report[0][6], 0x00);
  EXPECT_EQ(report[0][7], 0x02);
  // OnPowerLoss clears the stored mode, so the next read reports 0.
  b.peer.OnPowerLoss();
  EXPECT_EQ(b.Request(0xB130, {0x03, 0x00})[0][7], 0x00);
  // Other registers belong to other parts of the firmware.
  std::vector<proto::InReport> out;
  // Handle returns false for an address outside the partner's registers.
  EXPECT_FALSE(b.peer.Handle(Frame(0xB11A, {0x01, 0x02}), 0, out));
}

// In mode 1 the charger completes the 5 V contract within 300 ms, each message followed by the
// other side's GoodCRC.
TEST(SimPdPartner, ChargerNegotiatesFiveVoltsOnAttach) {
  Bench b(PdPartner::Charger);
  b.SetMode(1);
  b.Run(300);
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"Source Cap", "GoodCRC", "Request", "GoodCRC", "Accept", "GoodCRC",
                                                 "PS RDY", "GoodCRC"}));
  // Several records share a frame, as the meter packs them.
  EXPECT_LT(b.frames.size(), 8u);
  const auto recs = b.Records();
  // The Source Cap carries six objects; raw bus readings 4000 and 3205 match the 5 V and 1 A the
  // Bench world reports.
  EXPECT_EQ(recs[0].objectCount(), 6);
  EXPECT_EQ(recs[0].object(5), 0xC1A4213Cu);
  EXPECT_EQ(recs[0].vbusVoltageRaw(), 4000);  // 5 V
  EXPECT_EQ(recs[0].vbusCurrentRaw(), 3205);  // 1 A
  // The GoodCRC acknowledges the message before it.
  EXPECT_EQ(recs[1].messageId(), recs[0].messageId());
  // A clear power-role flag marks the GoodCRC as sent by the sink side.
  EXPECT_FALSE(pd::header::kPowerRole.Flag(recs[1].header()));
}

TEST(SimPdPartner, ChargerMovesTheBusOnAcceptedRequests) {
  Bench b(PdPartner::Charger);
  b.SetMode(1);
  b.Run(300);
  // Clearing frames leaves only the next exchange in Records and Names.
  b.frames.clear();
  // Request PDO 2 (9 V) with 2 A through the data-message register.
  const std::uint32_t rdo = 2u << 28 | 200u << 10 | 300u;
  b.Request(0xB131, {0x01, 0xE0, 0x82, 0x10, std::uint8_t(rdo), std::uint8_t(rdo >> 8), std::uint8_t(rdo >> 16),
                     std::uint8_t(rdo >> 24)});
  b.Run(200);
  EXPECT_DOUBLE_EQ(b.vbus, 9.0);
  const auto recs = b.Records();
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().vbusVoltageRaw(), 7200);  // the PS_RDY frame already sees 9 V
  // The Request record, first of the exchange, still sees 5 V, so the bus moved between Request
  // and PS_RDY.
  EXPECT_EQ(recs.front().vbusVoltageRaw(), 4000);

  // A programmable request outside 3.3-21 V is rejected; the bus stays.
  b.frames.clear();
  // PPS RDO: position 6, voltage 22000 / 20 = 1100 units of 20 mV = 22 V in bits 19..9, current 40
  // × 50 mA = 2 A in the low bits; 22 V is above the 21 V limit.
  const std::uint32_t pps = 6u << 28 | (22000u / 20) << 9 | 40u;
  b.Request(0xB131, {0x01, 0xE0, 0x82, 0x10, std::uint8_t(pps), std::uint8_t(pps >> 8), std::uint8_t(pps >> 16),
                     std::uint8_t(pps >> 24)});
  b.Run(200);
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"Request", "GoodCRC", "Reject", "GoodCRC"}));
  // A rejected request makes no setVbus call, so the 9 V contract stands.
  EXPECT_DOUBLE_EQ(b.vbus, 9.0);

  // A programmable request inside the range moves the bus to the asked voltage.
  b.frames.clear();
  // 7400 / 20 = 370 units = 7.4 V, inside the range; EXPECT_NEAR because 370 × 0.02 is not exact
  // in binary.
  const std::uint32_t pps7 = 6u << 28 | (7400u / 20) << 9 | 40u;
  b.Request(0xB131, {0x01, 0xE0, 0x82, 0x10, std::uint8_t(pps7), std::uint8_t(pps7 >> 8), std::uint8_t(pps7 >> 16),
                     std::uint8_t(pps7 >> 24)});
  b.Run(200);
  EXPECT_NEAR(b.vbus, 7.4, 1e-9);
}

// Control messages go through register 0xB132; the charger answers Get Source Cap with a fresh
// Source Cap.
TEST(SimPdPartner, ChargerAnswersControlMessagesAndHardReset) {
  Bench b(PdPartner::Charger);
  b.SetMode(1);
  b.Run(300);
  b.frames.clear();
  b.Request(0xB132, {0x01, 0xE0, 0x87, 0x00, 0x00});  // Get Source Cap
  b.Run(100);
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"Get Source Cap", "GoodCRC", "Source Cap", "GoodCRC"}));
  b.frames.clear();
  // Clearing moves leaves only the reset's bus moves for comparison.
  b.moves.clear();
  b.Request(0xB132, {0x01, 0x0A, 0x00, 0x00, 0x00});  // Hard Reset
  // 1200 ms covers the bus going off, back to 5 V and a new negotiation ending in PS RDY.
  b.Run(1200);
  const auto names = b.Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "Hard Reset");
  // MakeRowTexts with an empty context gives the detail column (index 3) of the Hard Reset row.
  EXPECT_EQ(pd::MakeRowTexts(b.Records()[0], {}, 0).text[3], "发送一个硬件复位信息");
  EXPECT_EQ(b.moves, (std::vector<double>{0.0, 5.0, 5.0}));  // off, vSafe5V, the new contract
  EXPECT_NE(std::find(names.begin(), names.end(), "PS RDY"), names.end());
}

// The charger stays silent in mode 2 for 3 s, and in mode 0 even a control-message request yields
// no capture frame.
TEST(SimPdPartner, NothingHappensInAModeThePartnerDoesNotSpeak) {
  Bench b(PdPartner::Charger);
  b.SetMode(2);
  b.Run(3000);
  EXPECT_TRUE(b.frames.empty());
  b.SetMode(0);
  b.Request(0xB132, {0x01, 0xE0, 0x87, 0x00, 0x00});  // Idle: the front end does not transmit
  b.Run(100);
  EXPECT_TRUE(b.frames.empty());
}

// In mode 2 the monitor plays a full sequence within 4 s: SOP' exchanges (kind 0xC0), six VOOC
// records, one hard reset and a PPS request, ending at 9 V.
TEST(SimPdPartner, MonitorPlaysTheNegotiation) {
  Bench b(PdPartner::Monitor);
  b.SetMode(2);
  b.Run(4000);
  const auto recs = b.Records();
  int sopPrime = 0, vooc = 0, hardReset = 0;
  bool ppsRequest = false;
  pd::PdCaptureStore store;
  for (const auto& r : recs) {
    sopPrime += r.kind() == 0xC0;
    vooc += r.isVooc();
    hardReset += r.isHardReset();
    store.AddCaptured(r, 0);
  }
  for (std::size_t i = 0; i < store.rowCount(); ++i)
    ppsRequest = ppsRequest || store.Row(i).text[3] == "请求 8.000V 4.000A";
  EXPECT_EQ(sopPrime, 4);  // request, GoodCRC, identity, GoodCRC
  EXPECT_EQ(vooc, 6);
  EXPECT_EQ(hardReset, 1);
  EXPECT_TRUE(ppsRequest);
  EXPECT_DOUBLE_EQ(b.vbus, 9.0);  // the last contract
  // A VOOC packet travels alone in its frame.
  for (const auto& f : b.frames)
    if (f[6] == 0x0B) {
      EXPECT_EQ(f[12], 0);
    }
}

// In mode 3 the cable answers within 200 ms with four records; the third (index 2) is the identity
// reply, decoded and rendered in Simplified Chinese.
TEST(SimPdPartner, EMarkerCableAnswersDiscoverIdentity) {
  Bench b(PdPartner::EMarker);
  b.SetMode(3);
  b.Run(200);
  auto recs = b.Records();
  ASSERT_EQ(recs.size(), 4u);
  const std::string tree = pd::TreeText(pd::DecodeRecord(recs[2]).roots, TextLanguage::SimplifiedChinese);
  EXPECT_NE(tree.find("Product Type (Cable Plug)[ Passive Cable ]"), std::string::npos) << tree;
  EXPECT_NE(tree.find("线缆最大电流: [ 5A ]"), std::string::npos) << tree;
  EXPECT_NE(tree.find("线缆最高电压: [ 20V ]"), std::string::npos) << tree;
  EXPECT_NE(tree.find("USB Vendor ID:[ 0x2095 ] [ CE-LINK ]"), std::string::npos) << tree;
  // The E-Marker button asks again through the data-message register.
  b.frames.clear();
  // A second Discover Identity through 0xB131 yields the same four-record exchange.
  b.Request(0xB131, {0x01, 0xC0, 0x8F, 0x10, 0x01, 0x80, 0x00, 0xFF});
  b.Run(100);
  EXPECT_EQ(b.Records().size(), 4u);
}

// pd=1 and pd=0 only switch presence, leaving no partner; a named partner also sets present; any
// other value is refused with a message listing the choices.
TEST(Scenario, PdPartnerKeys) {
  struct Case {
    const char* list;
    bool present;
    PdPartner partner;
  };
  for (const Case c : {Case{"pd=1", true, PdPartner::None}, Case{"pd=0", false, PdPartner::None},
                       Case{"pd=charger", true, PdPartner::Charger}, Case{"pd=monitor", true, PdPartner::Monitor},
                       Case{"pd=emarker", true, PdPartner::EMarker}}) {
    Scenario s;
    const auto parsed = ParseScenario(c.list, s);
    ASSERT_TRUE(parsed) << parsed.error().Message(TextLanguage::English);
    EXPECT_EQ(s.pdPresent, c.present) << c.list;
    EXPECT_EQ(s.pdPartner, c.partner) << c.list;
  }
  Scenario s;
  const auto refused = ParseScenario("pd=phone", s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(TextLanguage::English), "bad value for simulator setting pd: phone (expected charger, monitor, emarker, 0 or 1)");
}

}  // namespace
}  // namespace voltarc::sim
