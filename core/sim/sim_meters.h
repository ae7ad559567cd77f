// Several simulated meters on one bus, as a bench with one meter per charger sees them:
// one Transport that enumerates every meter and opens the one a process chooses. Each
// meter is its own SimTransport (model, faults, plug events, memory).
#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "core/sim/sim_meter.h"

namespace voltarc::sim {

class SimMeters final : public Transport {
 public:
  explicit SimMeters(std::vector<std::unique_ptr<SimTransport>> meters);
  // Meters owned elsewhere: several of these over one set of meters are several processes
  // on one bus (each opens its own meter; plug events are then seen by enumeration).
  explicit SimMeters(std::vector<SimTransport*> meters) : meters_(std::move(meters)) {}

  std::vector<HidInterfaceInfo> Enumerate() override;
  LinkStatus Open(const std::string& path) override;
  void Close() override;
  bool IsOpen() const override;
  LinkStatus Write(const proto::OutReport& report) override;
  LinkResult<int> Read(proto::InReport& report, int timeoutMs) override;
  std::string ProductString() override;
  std::string ManufacturerString() override;
  std::vector<HostEvent> TakeHostEvents() override;
  int HotplugPeriodMs() const override { return 50; }
  bool ReportsOwnEvents() const override { return true; }

  int count() const { return int(meters_.size()); }
  SimTransport& meter(int k) { return *meters_[std::size_t(k)]; }

 private:
  std::vector<std::unique_ptr<SimTransport>> owned_;
  std::vector<SimTransport*> meters_;
  // The meter open now; changed only by Open and Close, which the link runs alone.
  std::atomic<SimTransport*> open_{nullptr};
};

}  // namespace voltarc::sim
