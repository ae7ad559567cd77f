// Hot-plug and sleep events for the connection. Device arrival and removal are found by
// polling the HID enumeration (portable, no udev needed); a transport that knows its own
// events (the simulated meter) reports them directly, in order.
#pragma once
#include <functional>
#include <set>
#include <string>

#include "core/link/transport.h"

namespace voltarc {

struct HostEvents {
  std::function<void(const std::string& path)> arrival;
  std::function<void(const std::string& path)> removal;
  std::function<void()> suspend;
  std::function<void()> resume;
};

// Compares successive enumerations of meter interfaces and reports the difference.
// Call Poll() on the control thread every PeriodMs().
class HotplugWatcher {
 public:
  HotplugWatcher(Transport& transport, HostEvents events);
  void Prime();  // takes the current set without reporting it
  void Poll();
  int PeriodMs() const { return transport_.HotplugPeriodMs(); }

 private:
  Transport& transport_;
  HostEvents events_;
  std::set<std::string> present_;
};

}  // namespace voltarc
