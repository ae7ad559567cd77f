// The simulated meter: a model of the meter's application firmware that answers
// requests from its own state (load, configuration memory, sample-rate register,
// offline group counters), and a Transport that plays it out with the scenario's faults.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/link/layouts.h"
#include "core/link/transport.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_peer.h"

namespace voltarc::sim {

inline constexpr char kSimPathA[] = "sim:meter-0";
inline constexpr char kSimPathB[] = "sim:meter-1";
// Simulated meter k of several (from 0) plugs in on path 2k and re-plugs on 2k + 1 (meter 0:
// kSimPathA and kSimPathB), with serial "SIM" and k in four digits.
std::string SimMeterPath(int meter, bool other);
std::string SimMeterSerial(int meter);
inline constexpr std::uint16_t kSimVendorId = 0x0483;
inline constexpr std::uint16_t kSimProductId = 0x5750;
inline constexpr int kConfigBlocks = 7;
inline constexpr std::int32_t kUnityGain = layout::kUnityGainRaw;  // gains are fixed-point

// The meter's firmware. Pure: time comes in with each request.
class SimMeter {
 public:
  explicit SimMeter(const Scenario& scenario);

  // Answers one output report at `nowMs`; nothing when the firmware ignores it.
  std::optional<proto::InReport> Handle(const proto::OutReport& request, std::int64_t nowMs);
  // Offers the request to the peers first (in the order added), then answers it itself.
  void HandleAll(const proto::OutReport& request, std::int64_t nowMs, std::vector<proto::InReport>& out);
  // Reports the peers send on their own.
  void PollPeers(std::int64_t nowMs, std::vector<proto::InReport>& out);
  // The earliest time a peer has a report of its own coming.
  std::optional<std::int64_t> NextPeerReportDueMs() const;
  void PowerLoss();
  void AddPeer(std::unique_ptr<SimPeer> peer) { peers_.push_back(std::move(peer)); }
  const std::vector<std::unique_ptr<SimPeer>>& peers() const { return peers_; }
  void SetFirmwareIdentity(std::uint32_t version, std::uint32_t build);

  void SetLoad(double volts, double amps);  // at once; forgets the schedule below
  // The supply's schedule (SimWorld::moveVbus, setLoadCurrent).
  void MoveVbus(double volts, std::int64_t atMs, std::int64_t rampMs);
  void SetLoadCurrent(double amps, std::int64_t atMs);
  // What the meter measures at `nowMs`: the scenario's load, the schedule and the ripple.
  double VoltageAt(std::int64_t nowMs) const;
  double CurrentAt(std::int64_t nowMs) const;
  double voltage() const { return sc_.voltage; }
  double current() const { return sc_.current; }
  int rateIndex() const { return rateIndex_; }
  const std::array<std::uint8_t, 58>& configBlock(int index) const { return config_[index]; }
  const Scenario& scenario() const { return sc_; }

 private:
  proto::InReport LiveReply(int index, std::int64_t nowMs);
  proto::InReport FastBlockReply(std::int64_t nowMs) const;
  double BusAt(std::int64_t nowMs) const;
  void Integrate(std::int64_t nowMs);

  Scenario sc_;
  int rateIndex_ = 0;
  std::array<std::array<std::uint8_t, 58>, kConfigBlocks> config_{};
  // Offline group the meter is filling.
  std::int64_t lastMs_ = -1;
  double chargeMaS_ = 0;   // mA·ms
  double energyMwS_ = 0;   // mW·ms
  std::int64_t runMs_ = 0;
  std::vector<std::unique_ptr<SimPeer>> peers_;
  struct BusMove {
    std::int64_t atMs, rampMs;
    double from, to;
  };
  std::vector<BusMove> busMoves_;                           // in time order
  std::vector<std::pair<std::int64_t, double>> loadSteps_;  // (from ms, amps), in time order
};

// Events the host sees from the simulated meter (plugging and system sleep).
enum class SimEvent { Arrival, Removal, Suspend, Resume };

// Transport over the simulated meter. Times count from construction (program start)
// unless a clock is given.
class SimTransport final : public Transport {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds
  explicit SimTransport(const Scenario& scenario, Clock clock = {}, int meterIndex = 0);

  std::vector<HidInterfaceInfo> Enumerate() override;
  LinkStatus Open(const std::string& path) override;
  void Close() override;
  bool IsOpen() const override;
  LinkStatus Write(const proto::OutReport& report) override;
  LinkResult<int> Read(proto::InReport& report, int timeoutMs) override;
  std::string ProductString() override;
  std::string ManufacturerString() override;

  // Events due by now (plug, unplug, suspend, resume), each delivered once, with the path.
  std::vector<std::pair<SimEvent, std::string>> TakeEvents();
  std::vector<HostEvent> TakeHostEvents() override;
  int HotplugPeriodMs() const override { return 50; }
  bool ReportsOwnEvents() const override { return true; }
  // The world the peers see; set up by the constructor.
  SimWorld World();
  // Adds a peer to the meter (before the program starts using the transport).
  void AddPeer(std::unique_ptr<SimPeer> peer);
  bool bootloader() const;
  // Direct control for tests.
  void Unplug();
  void Replug(bool newPath);
  void EnterBootloader(bool on);
  std::int64_t NowMs() const;
  SimMeter& meter() { return meter_; }

 private:
  void PlayTimelineLocked(std::int64_t now);
  void UnplugLocked();
  void ReplugLocked(bool newPath);
  // When a reply made now is due: late, late-jitter, and never before the reply ahead of it.
  std::int64_t ReplyDueLocked(std::int64_t now);
  // The next moment a read has something to do: a reply or a peer's report falls due, or
  // the scenario's timeline plays an event.
  std::optional<std::int64_t> NextDueLocked(std::int64_t now) const;

  Clock clock_;
  bool ownClock_ = true;  // a caller's clock can move at any time: reads then poll it
  std::int64_t startMs_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  SimMeter meter_;
  bool plugged_ = true;
  bool open_ = false;
  bool boot_ = false;
  int index_ = 0;
  std::string path_ = kSimPathA;
  std::string serial_;
  bool unplugPlayed_ = false, replugPlayed_ = false, zeroReadPlayed_ = false;
  std::optional<std::int64_t> restartAtMs_;  // a restart's re-plug
  bool restartBoot_ = false;
  bool suspendPlayed_ = false, resumePlayed_ = false;
  struct Pending {
    std::int64_t dueMs;
    proto::InReport report;
  };
  std::deque<Pending> replies_;
  std::uint32_t jitterState_ = 0x2545F491;  // late-jitter: fixed seed, the same delays every run
  std::vector<std::pair<SimEvent, std::string>> events_;
};

}  // namespace voltarc::sim
