/*
 * Tests SimFastCharger, the simulated charger that speaks the QC, FCP, SCP, AFC and SFCP trigger
 * protocols through register frames (command 0x31). The fixture wires the charger to a SimWorld
 * whose vbus and setVbus read and write the fixture's vbus, so tests check the bus voltage
 * directly. Send checks that the reply echoes the command, register and operation, and returns its
 * value byte. Detection and selection answer busy for some reads before their result, so the
 * helpers keep reading. Subclasses build chargers that speak only some protocols. The first test
 * covers how a trigger= list is parsed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/link/frame.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_fastcharger.h"
#include "core/text/text.h"

namespace voltarc::sim {
namespace {

using trigger::Protocol;
using trigger::TriggerReg;

// A trigger list takes the bare words after it until the next key=value entry, which ends it.
TEST(ScenarioTrigger, ListRunsOverTheFollowingCommas) {
  struct Case {
    const char* list;
    unsigned bits;
  };
  for (const Case c : {Case{"trigger=qc,fcp", kChargerQc | kChargerFcp},
                       Case{"trigger=qc,fcp,scp,afc,sfcp",
                            kChargerQc | kChargerFcp | kChargerScp | kChargerAfc | kChargerSfcp},
                       Case{"v=9,trigger=sfcp,afc,i=2", kChargerSfcp | kChargerAfc},
                       Case{"trigger=none", 0u}}) {
    Scenario s;
    const auto parsed = ParseScenario(c.list, s);
    ASSERT_TRUE(parsed) << c.list << ": " << parsed.error().Message(TextLanguage::English);
    EXPECT_EQ(s.chargerProtocols, c.bits) << c.list;
  }
  Scenario s;
  ASSERT_TRUE(ParseScenario("v=9,trigger=afc,i=2", s));
  EXPECT_DOUBLE_EQ(s.current, 2.0) << "a key after the list ends it";
  const auto refused = ParseScenario("trigger=qc,pe", s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(TextLanguage::English), "bad value for simulator setting trigger: pe (expected qc, fcp, scp, afc or sfcp, several split by commas)");
  EXPECT_FALSE(ParseScenario("v=5,qc", s)) << "bare words only follow trigger=";
}

// The lambdas capture vbus by reference, so the caller's double must outlive the world.
SimWorld BusWorld(double& vbus) {
  SimWorld w;
  w.vbus = [&vbus] { return vbus; };
  w.setVbus = [&vbus](double v) { vbus = v; };
  return w;
}

class ChargerTest : public ::testing::Test {
 protected:
  // vbus is declared before charger, so it already holds 5.0 when BusWorld takes its reference.
  // The default charger speaks every protocol but SFCP.
  explicit ChargerTest(unsigned protocols = kChargerQc | kChargerFcp | kChargerScp | kChargerAfc)
      : charger(protocols, BusWorld(vbus)) {}

  // Sends one register frame; the value byte of the meter's answer.
  std::optional<std::uint8_t> Send(std::uint16_t reg, std::uint8_t op, std::uint8_t value) {
    BuiltFrame f;
    const std::uint8_t payload[] = {op, value};
    EXPECT_TRUE(BuildAppFrame(0x31, reg, payload, f));
    std::vector<proto::InReport> out;
    if (!charger.Handle(f.report, 0, out)) return std::nullopt;
    EXPECT_EQ(out.size(), 1u);
    if (out.empty()) return std::nullopt;
    EXPECT_EQ(out[0][0], proto::kAppReply);
    EXPECT_EQ(out[0][2], 0x31);
    EXPECT_EQ(proto::U16(out[0].data() + 3), reg);
    EXPECT_EQ(out[0][5], op);
    return out[0][6];
  }
  std::optional<std::uint8_t> Write(TriggerReg reg, std::uint8_t v) { return Send(std::uint16_t(reg), 1, v); }
  // Operation 1 writes and 3 reads. Read passes its argument in the value byte.
  std::optional<std::uint8_t> Read(TriggerReg reg, std::uint8_t arg) { return Send(std::uint16_t(reg), 3, arg); }
  // Selects `p` and polls until the charger answers.
  std::uint8_t Select(Protocol p) {
    Write(TriggerReg::Select, std::uint8_t(p));
    std::uint8_t v = trigger::kSelectBusy;
    // Reads up to 10 times while the answer is busy. If it is still busy after that, busy is
    // returned and the caller's check fails.
    for (int i = 0; i < 10 && v == trigger::kSelectBusy; ++i) v = *Read(TriggerReg::Select, 1);
    return v;
  }

  double vbus = 5.0;
  SimFastCharger charger;
};

TEST_F(ChargerTest, QcClassDetectionIsBusyBeforeItsResult) {
  EXPECT_EQ(Write(TriggerReg::Detect, 9), trigger::kDetectStarted);
  // Exactly kBusyReplies reads answer busy before the QC-class result.
  for (int i = 0; i < SimFastCharger::kBusyReplies; ++i) EXPECT_EQ(Read(TriggerReg::Detect, 9), trigger::kDetectBusy);
  EXPECT_EQ(Read(TriggerReg::Detect, 9), trigger::kQcClassFound);
}

TEST_F(ChargerTest, SelectionIsBusyThenActiveAtFiveVolts) {
  // The bus starts at 7 V to show that a finished selection sets it back to 5 V.
  vbus = 7.0;
  Write(TriggerReg::Select, std::uint8_t(Protocol::Fcp));
  EXPECT_EQ(Read(TriggerReg::Select, 1), trigger::kSelectBusy);
  EXPECT_EQ(Read(TriggerReg::Select, 1), trigger::kSelectBusy);
  EXPECT_EQ(Read(TriggerReg::Select, 1), std::uint8_t(Protocol::Fcp));
  EXPECT_EQ(charger.active(), Protocol::Fcp);
  EXPECT_DOUBLE_EQ(vbus, 5.0);
}

TEST_F(ChargerTest, LevelsMoveTheBus) {
  struct Case {
    Protocol protocol;
    TriggerReg reg;
    std::uint8_t value;
    double volts;
  };
  for (const Case c : {Case{Protocol::Qc2, TriggerReg::LevelQc2, 1, 9.0}, Case{Protocol::Qc2, TriggerReg::LevelQc2, 2, 12.0},
                       Case{Protocol::Qc2, TriggerReg::LevelQc2, 3, 20.0}, Case{Protocol::Qc2, TriggerReg::LevelQc2, 0, 5.0},
                       Case{Protocol::Fcp, TriggerReg::LevelFcp, 2, 12.0}, Case{Protocol::Afc, TriggerReg::LevelAfc, 1, 9.0},
                       Case{Protocol::Scp, TriggerReg::LevelScp, 50, 3.5}, Case{Protocol::Scp, TriggerReg::LevelScp, 139, 4.39}}) {
    ASSERT_EQ(Select(c.protocol), std::uint8_t(c.protocol));
    EXPECT_EQ(Write(c.reg, c.value), c.value);
    EXPECT_NEAR(vbus, c.volts, 1e-9) << trigger::ProtocolName(c.protocol) << " " << int(c.value);
  }
}

TEST_F(ChargerTest, Qc3StepsBy200MillivoltsWithinItsRange) {
  ASSERT_EQ(Select(Protocol::Qc3), std::uint8_t(Protocol::Qc3));
  // Two steps up from 5.0 V reach 5.4 V, and one down gives 5.2 V. Fifty steps either way stop at
  // 12.0 V and 3.6 V.
  Write(TriggerReg::StepQc3, 1);
  Write(TriggerReg::StepQc3, 1);
  EXPECT_NEAR(vbus, 5.4, 1e-9);
  Write(TriggerReg::StepQc3, 0);
  EXPECT_NEAR(vbus, 5.2, 1e-9);
  for (int i = 0; i < 50; ++i) Write(TriggerReg::StepQc3, 1);
  EXPECT_NEAR(vbus, 12.0, 1e-9);
  for (int i = 0; i < 50; ++i) Write(TriggerReg::StepQc3, 0);
  EXPECT_NEAR(vbus, 3.6, 1e-9);
}

TEST_F(ChargerTest, LevelOfAnotherProtocolChangesNothing) {
  ASSERT_EQ(Select(Protocol::Fcp), std::uint8_t(Protocol::Fcp));
  // The QC2 level is ignored while FCP is active, so the bus stays at 5 V.
  Write(TriggerReg::LevelQc2, 3);
  EXPECT_DOUBLE_EQ(vbus, 5.0);
}

TEST_F(ChargerTest, ExitDropsBackToFiveVolts) {
  ASSERT_EQ(Select(Protocol::Qc2), std::uint8_t(Protocol::Qc2));
  Write(TriggerReg::LevelQc2, 3);
  ASSERT_DOUBLE_EQ(vbus, 20.0);
  Write(TriggerReg::Exit, 1);
  EXPECT_DOUBLE_EQ(vbus, 5.0);
  EXPECT_EQ(charger.active(), Protocol::None);
  // After exit, a read of the selection answers 0.
  EXPECT_EQ(Read(TriggerReg::Select, 1), 0);
}

TEST_F(ChargerTest, OtherRegistersAreNotTaken) {
  // Registers outside the trigger set are left alone, so no reply comes back.
  EXPECT_FALSE(Send(0xB11A, 3, 0).has_value());
  EXPECT_FALSE(Send(0xB15A, 1, 0).has_value());
  EXPECT_FALSE(Send(0xB131, 1, 0).has_value());
}

class QcOnlyCharger : public ChargerTest {
 protected:
  QcOnlyCharger() : ChargerTest(kChargerQc) {}
};

TEST_F(QcOnlyCharger, RefusesWhatItDoesNotSpeak) {
  // A QC-only charger refuses SCP with kSelectFailedAlt. Detection with argument 17 finds nothing
  // and answers kNothingFoundAlt.
  EXPECT_EQ(Select(Protocol::Scp), trigger::kSelectFailedAlt);
  EXPECT_EQ(charger.active(), Protocol::None);
  Write(TriggerReg::Detect, 17);
  std::uint8_t v = trigger::kDetectBusy;
  while (v == trigger::kDetectBusy) v = *Read(TriggerReg::Detect, 17);
  EXPECT_EQ(v, trigger::kNothingFoundAlt);
}

class SfcpCharger : public ChargerTest {
 protected:
  SfcpCharger() : ChargerTest(kChargerSfcp) {}
};

TEST_F(SfcpCharger, SfcpDetectionLeavesItActive) {
  Write(TriggerReg::Detect, 9);
  std::uint8_t v = trigger::kDetectBusy;
  while (v == trigger::kDetectBusy) v = *Read(TriggerReg::Detect, 9);
  // Argument 9 asks for QC-class protocols, which this charger lacks.
  EXPECT_EQ(v, trigger::kNothingFound) << "no QC-class protocol";
  Write(TriggerReg::Detect, 17);
  v = trigger::kDetectBusy;
  while (v == trigger::kDetectBusy) v = *Read(TriggerReg::Detect, 17);
  EXPECT_EQ(v, trigger::kSfcpFoundAlt);
  // Detection with argument 17 left SFCP active, so a level write moves the bus without any
  // Select. Power loss clears that state.
  Write(TriggerReg::LevelSfcp, 1);
  EXPECT_DOUBLE_EQ(vbus, 9.0);
  charger.OnPowerLoss();
  EXPECT_EQ(charger.active(), Protocol::None);
}

}  // namespace
}  // namespace voltarc::sim
