// The simulated meter's PD front end and the device on the other end of its CC line.
//
// The front end keeps the analyser mode register (0xB130), transmits what the client asks
// through the send registers (0xB131 data, 0xB132 control) and reports every message seen on
// the line in capture frames (block-read replies at index 5), packed as the firmware packs
// them: records back to back from byte 6, gathered for kFrameFlushMs after the first one and
// continued in a new frame when the next does not fit, the VBUS sample of the moment in
// bytes 60-63.
//
// Partners:
//   Charger  a source offering fixed 5, 9, 12, 15, 20 V at 3 A and a programmable
//            3.3-21 V 3 A supply; in Sniffer mode the meter is its sink: the charger sends its
//            capabilities on attach, acknowledges every message, accepts valid requests,
//            moves the bus and sends PS_RDY, and answers resets.
//            With a script (pd-script=...) its sink follows the script's steps instead: each
//            contract step is a Request, Accept and PS_RDY, the bus moving to the new
//            voltage kSrcTransitionMs after the Accept at kSlewVoltsPerMs and the load
//            drawing the step's current from the PS_RDY on; a hardreset step is a Hard Reset
//            sent by the meter, the bus off and back at 5 V, and the default 5 V contract.
//   Monitor  in Monitor mode, a laptop charger and a phone negotiate through the meter: a
//            fixed contract, the cable's Discover Identity on SOP', a programmable request,
//            a Hard Reset, a few VOOC packets and a new fixed contract.
//   EMarker  a 5 A, 20 V, USB 3.2 passive cable; in E-Marker mode the meter asks its
//            identity on SOP' and the cable answers.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/pd/pd_record.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_peer.h"

namespace voltarc::sim {

class SimPdPartner final : public SimPeer {
 public:
  static constexpr std::int64_t kFrameFlushMs = 10;
  static constexpr std::int64_t kAttachDelayMs = 60;
  // The scripted supply's transition: it starts moving this long after its Accept, at this
  // slew rate, and its PS_RDY follows the Accept by kPsRdyAfterAcceptMs (the Accept's
  // GoodCRC exchange and the supply's own delay).
  static constexpr std::int64_t kSrcTransitionMs = 25;
  static constexpr double kSlewVoltsPerMs = 0.1;
  static constexpr std::int64_t kPsRdyAfterAcceptMs = 32;
  static constexpr std::int64_t kHardResetOffMs = 30;   // bus falls to 0 V after a hard reset
  static constexpr std::int64_t kHardResetOnMs = 700;   // and rises to 5 V again
  // A step's request follows the previous step's start by its hold time; after the script
  // the last contract stays.
  static std::int64_t RampMs(double fromVolts, double toVolts);

  SimPdPartner(PdPartner partner, SimWorld world, std::vector<PdScriptStep> script = {}, double loadAmps = 0);

  bool Handle(const proto::OutReport& request, std::int64_t nowMs, std::vector<proto::InReport>& out) override;
  void Poll(std::int64_t nowMs, std::vector<proto::InReport>& out) override;
  std::optional<std::int64_t> NextReportDueMs() const override;
  void OnPowerLoss() override;

  int mode() const { return mode_; }
  PdPartner partner() const { return partner_; }
  // Messages scheduled but not yet reported.
  std::size_t pending() const { return queue_.size(); }

 private:
  // Who sends a message on the line; each keeps its own message ID counter.
  enum class Side { Source, Sink, CablePort, CablePlug };
  struct Pending {
    std::int64_t dueMs;
    pd::PdCaptureRecord record;
    std::optional<double> vbusBefore;  // the supply moves the bus before this message
  };

  void EnterMode(int mode, std::int64_t nowMs);
  void Transmit(const std::uint8_t* buffer, bool data, std::int64_t nowMs);
  // Schedules a message from `side` at `t` and the partner's GoodCRC right after it; returns
  // the time after the exchange.
  std::int64_t Send(Side side, int type, std::vector<std::uint32_t> objects, std::int64_t t,
                    std::optional<double> vbusBefore = {}, bool extended = false);
  std::int64_t SendAs(Side side, pd::RecordKind kind, std::uint16_t header, std::vector<std::uint32_t> objects,
                      std::int64_t t, std::optional<double> vbusBefore);
  void Queue(std::int64_t t, const pd::PdCaptureRecord& r, std::optional<double> vbusBefore = {});
  std::int64_t ChargerCapabilities(std::int64_t t);
  std::int64_t ChargerRequest(std::uint32_t rdo, std::int64_t t);
  std::int64_t ChargerHardReset(bool sentByMeter, std::int64_t t);
  // The target voltage of a request the charger accepts; nothing for one it rejects.
  std::optional<double> AcceptedVoltage(std::uint32_t rdo) const;
  std::int64_t ScriptedRequest(std::uint32_t rdo, double amps, std::int64_t t);
  std::int64_t ScriptedHardReset(std::int64_t t);
  void RunScript(std::int64_t t);
  std::int64_t CableIdentity(Side asker, std::int64_t t);
  std::int64_t MonitorScript(std::int64_t t);
  int& IdOf(Side side);

  PdPartner partner_;
  SimWorld world_;
  int mode_ = 0;
  std::deque<Pending> queue_;
  int sourceId_ = 0, sinkId_ = 0, portId_ = 0, plugId_ = 0;
  std::vector<std::uint32_t> offered_;  // the charger's current capabilities
  std::vector<PdScriptStep> script_;
  double loadAmps_ = 0;   // the load's current where a step names none
  double busVolts_ = 5;   // where the scripted supply leaves the bus
};

// The PD partner the scenario asks for (pd=charger|monitor|emarker), or null.
std::unique_ptr<SimPeer> MakePdPartner(const Scenario& scenario, SimWorld world);

}  // namespace voltarc::sim
