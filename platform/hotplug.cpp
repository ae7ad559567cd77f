/*
 * Keeps the set of meter interface paths present and reports changes through the HostEvents
 * callbacks, each of which may be empty and is then skipped. Prime takes the current set without
 * reporting it. Each later Poll either replays the simulated meter's queued events in their order,
 * or enumerates the transport again and reports the difference from the stored set.
 */
#include "platform/hotplug.h"

#include "core/link/protocol.h"
#include "core/sim/sim_meter.h"

namespace voltarc {

HotplugWatcher::HotplugWatcher(Transport& transport, HostEvents events, sim::SimTransport* sim)
    : transport_(transport), events_(std::move(events)), sim_(sim) {}

void HotplugWatcher::Prime() {
  present_.clear();
  if (sim_) {
    // Drops the events queued so far, so the first Poll does not report what this primed set
    // already holds.
    sim_->TakeEvents();
  }
  for (const auto& d : transport_.Enumerate())
    if (proto::IsMeterIdentity(d.vendorId, d.productId)) present_.insert(d.path);
}

void HotplugWatcher::Poll() {
  if (sim_) {
    // The simulated meter says exactly what happened and in which order.
    for (const auto& [ev, path] : sim_->TakeEvents()) {
      switch (ev) {
        case sim::SimEvent::Arrival: present_.insert(path); if (events_.arrival) events_.arrival(path); break;
        case sim::SimEvent::Removal: present_.erase(path); if (events_.removal) events_.removal(path); break;
        case sim::SimEvent::Suspend: if (events_.suspend) events_.suspend(); break;
        case sim::SimEvent::Resume: if (events_.resume) events_.resume(); break;
      }
    }
    return;
  }
  std::set<std::string> now;
  for (const auto& d : transport_.Enumerate())
    if (proto::IsMeterIdentity(d.vendorId, d.productId)) now.insert(d.path);
  // Removals go out before arrivals; a path unplugged and plugged in again between two polls is in
  // both sets and is not reported at all.
  for (const auto& p : present_)
    if (!now.count(p) && events_.removal) events_.removal(p);
  for (const auto& p : now)
    if (!present_.count(p) && events_.arrival) events_.arrival(p);
  present_ = std::move(now);
}

}  // namespace voltarc
