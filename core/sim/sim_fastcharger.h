// A charger on the simulated meter's bus that speaks proprietary fast-charge protocols,
// reached through the meter's trigger registers (0xB150-0xB159). Detection and selection
// answer "busy" a few times before their result, as the meter's handshakes take a while;
// levels move the bus voltage, and leaving trigger mode drops it back to 5 V.
#pragma once
#include <cstdint>
#include <vector>

#include "core/sim/scenario.h"
#include "core/sim/sim_peer.h"
#include "core/trigger/trigger_protocol.h"

namespace voltarc::sim {

class SimFastCharger final : public SimPeer {
 public:
  // `protocols`: ChargerProtocol bits (scenario key "trigger").
  SimFastCharger(unsigned protocols, SimWorld world);

  bool Handle(const proto::OutReport& request, std::int64_t nowMs, std::vector<proto::InReport>& out) override;
  void OnPowerLoss() override;

  static constexpr int kBusyReplies = 2;  // polls answered "busy" before a result
  static constexpr double kBaseVolts = 5.0;
  static constexpr double kQc3StepVolts = 0.2;
  static constexpr double kQc3MinVolts = 3.6;
  static constexpr double kQc3MaxVolts = 12.0;
  // SCP levels are 10 mV above 3.0 V: 50 gives 3.5 V, 255 gives 5.55 V.
  static constexpr double kScpOffsetVolts = 3.0;
  static constexpr double kScpStepVolts = 0.01;

  trigger::Protocol active() const { return active_; }
  double volts() const { return volts_; }

 private:
  enum class Job { None, DetectQcClass, DetectSfcp, Select };
  bool Speaks(trigger::Protocol p) const;
  std::uint8_t DetectRead();
  std::uint8_t SelectRead();
  void SetLevel(trigger::TriggerReg reg, std::uint8_t value);
  void MoveTo(double volts);
  void Reset();

  unsigned protocols_;
  SimWorld world_;
  Job job_ = Job::None;
  int busyLeft_ = 0;
  trigger::Protocol selecting_ = trigger::Protocol::None;
  trigger::Protocol active_ = trigger::Protocol::None;
  double volts_ = kBaseVolts;
};

}  // namespace voltarc::sim
