// Hot-plug and sleep events for the front ends. Device arrival and removal are found by
// polling the HID enumeration (portable, no udev needed); the simulated meter also
// reports its own plug and sleep events through the same watcher.
#pragma once
#include <functional>
#include <set>
#include <string>

#include "core/link/transport.h"

namespace voltarc::sim {
class SimTransport;
}

namespace voltarc {

inline constexpr int kHotplugPollPeriodMs = 1000;
inline constexpr int kSimEventPollPeriodMs = 50;

struct HostEvents {
  std::function<void(const std::string& path)> arrival;
  std::function<void(const std::string& path)> removal;
  std::function<void()> suspend;
  std::function<void()> resume;
};

// Compares successive enumerations of meter interfaces and reports the difference.
// Call Poll() on the control thread every kHotplugPollPeriodMs.
class HotplugWatcher {
 public:
  HotplugWatcher(Transport& transport, HostEvents events, sim::SimTransport* sim = nullptr);
  void Prime();  // takes the current set without reporting it
  void Poll();
  int PeriodMs() const { return sim_ ? kSimEventPollPeriodMs : kHotplugPollPeriodMs; }

 private:
  Transport& transport_;
  HostEvents events_;
  sim::SimTransport* sim_;
  std::set<std::string> present_;
};

}  // namespace voltarc
