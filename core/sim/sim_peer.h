// A part of the simulated meter's firmware beyond the basic application (bootloader, PD
// partner, fast-charge charger, settings memory, offline groups). SimMeter offers every
// request to its peers in order before answering it itself; peers may also send reports
// on their own (PD capture frames) and follow the bus voltage.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/link/protocol.h"

namespace voltarc::sim {

// What a peer may see and change of the simulated meter's world.
// Its calls come while the simulated meter handles a request or polls its peers: a peer
// must not call into the SimTransport from them in any other way.
struct SimWorld {
  std::function<double()> vbus;                 // V on the bus now
  std::function<void(double volts)> setVbus;    // the supply moves the bus to this
  std::function<double()> current;              // A through the meter now
  // The supply's schedule, in the meter's own milliseconds: from `atMs` the bus moves in a
  // straight line to `volts` over `rampMs`; from `atMs` the load draws `amps`. Each entry
  // must start no earlier than the last one given and later than what the meter already
  // measured (so a reported sample never changes).
  std::function<void(double volts, std::int64_t atMs, std::int64_t rampMs)> moveVbus;
  std::function<void(double amps, std::int64_t atMs)> setLoadCurrent;
  // The meter restarts: it drops off the bus and comes back after `afterMs`, in its
  // bootloader (manufacturer "BOOT") or its application ("APP").
  std::function<void(bool bootloader, std::int64_t afterMs)> restart;
  std::function<bool()> inBootloader;
  // The application firmware's identity, as the identification reply reports it.
  std::function<void(std::uint32_t version, std::uint32_t build)> setFirmwareIdentity;
};

class SimPeer {
 public:
  virtual ~SimPeer() = default;
  // Offered every output report; true when this peer took it (its replies, if any, in `out`).
  virtual bool Handle(const proto::OutReport& request, std::int64_t nowMs, std::vector<proto::InReport>& out) = 0;
  // Reports the peer sends on its own by `nowMs` (called often; keep it cheap).
  virtual void Poll(std::int64_t /*nowMs*/, std::vector<proto::InReport>& /*out*/) {}
  // When Poll will next have a report to send, if it has one coming: the transport sleeps
  // until then instead of polling.
  virtual std::optional<std::int64_t> NextReportDueMs() const { return std::nullopt; }
  // The meter lost power (unplugged): volatile state is gone.
  virtual void OnPowerLoss() {}
  // Sees every reply the meter sends and may change it (what the meter measures passes
  // through its calibration, say).
  virtual void AdjustReply(proto::InReport& /*reply*/, std::int64_t /*nowMs*/) {}
  // True once when the next read should deliver nothing (a fault the peer plays).
  virtual bool TakeZeroRead() { return false; }
};

}  // namespace voltarc::sim
