/*
 * Keeps the set of meter interface paths and turns its changes into HostEvents callbacks. Prime
 * records the current set silently and drops any queued transport events. Poll first delivers the
 * transport's own events in order. When the transport does not report its own events, Poll
 * compares a fresh enumeration with the stored set and reports removals before arrivals.
 */
#include "core/link/hotplug.h"

#include "core/link/protocol.h"

namespace voltarc {

HotplugWatcher::HotplugWatcher(Transport& transport, HostEvents events)
    : transport_(transport), events_(std::move(events)) {}

void HotplugWatcher::Prime() {
  present_.clear();
  // Queued events are discarded here so the first Poll does not replay them.
  transport_.TakeHostEvents();
  for (const auto& d : transport_.Enumerate())
    if (proto::IsMeterIdentity(d.vendorId, d.productId)) present_.insert(d.path);
}

void HotplugWatcher::Poll() {
  // Events the transport knows of itself come first, exactly in their order.
  for (const auto& ev : transport_.TakeHostEvents()) {
    switch (ev.kind) {
      case HostEventKind::Arrival: present_.insert(ev.path); if (events_.arrival) events_.arrival(ev.path); break;
      case HostEventKind::Removal: present_.erase(ev.path); if (events_.removal) events_.removal(ev.path); break;
      case HostEventKind::Suspend: if (events_.suspend) events_.suspend(); break;
      case HostEventKind::Resume: if (events_.resume) events_.resume(); break;
    }
  }
  if (transport_.ReportsOwnEvents()) return;
  std::set<std::string> now;
  for (const auto& d : transport_.Enumerate())
    if (proto::IsMeterIdentity(d.vendorId, d.productId)) now.insert(d.path);
  for (const auto& p : present_)
    if (!now.count(p) && events_.removal) events_.removal(p);
  for (const auto& p : now)
    if (!present_.count(p) && events_.arrival) events_.arrival(p);
  // Replacing the set means each change is reported only once.
  present_ = std::move(now);
}

}  // namespace voltarc
