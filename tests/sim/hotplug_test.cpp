/*
 * Checks that HotplugWatcher turns changes on the simulated bus into host events in the right
 * order. Seen records each hook call as a string, so a test can compare the exact sequence of
 * arrivals, removals, suspends and resumes. In the first test the watcher sees the simulator only
 * through PlainBus. In the second it uses the simulator directly, and the scheduled events are
 * driven by a clock the test steps forward. Both tests call Prime before any Poll.
 */
#include <gtest/gtest.h>

#include "core/sim/sim_meter.h"
#include "core/link/hotplug.h"

namespace voltarc {
namespace {

struct Seen {
  std::vector<std::string> events;
  // Every lambda captures this, so the Seen must outlive any watcher that holds these hooks.
  HostEvents Hooks() {
    return {[this](const std::string& p) { events.push_back("arrival " + p); },
            [this](const std::string& p) { events.push_back("removal " + p); },
            [this] { events.push_back("suspend"); }, [this] { events.push_back("resume"); }};
  }
};

// The simulated bus seen only through its enumeration, as a real bus is.
struct PlainBus final : Transport {
  // Only a reference is kept, so the wrapped transport must outlive the wrapper.
  explicit PlainBus(Transport& t) : t(t) {}
  std::vector<HidInterfaceInfo> Enumerate() override { return t.Enumerate(); }
  LinkStatus Open(const std::string& p) override { return t.Open(p); }
  void Close() override { t.Close(); }
  bool IsOpen() const override { return t.IsOpen(); }
  LinkStatus Write(const proto::OutReport& r) override { return t.Write(r); }
  LinkResult<int> Read(proto::InReport& r, int ms) override { return t.Read(r, ms); }
  std::string ProductString() override { return t.ProductString(); }
  std::string ManufacturerString() override { return t.ManufacturerString(); }
  Transport& t;
};

TEST(Hotplug, EnumerationDiffFindsRemovalAndArrival) {
  sim::SimTransport meter(sim::Scenario{});
  PlainBus bus(meter);
  Seen seen;
  HotplugWatcher w(bus, seen.Hooks());
  // Prime records the devices already present as known, which is why the Poll right after it
  // reports nothing.
  w.Prime();
  w.Poll();
  EXPECT_TRUE(seen.events.empty());
  meter.Unplug();
  w.Poll();
  // With true the meter comes back under a new path, meter-1, so the watcher reports the old
  // path's removal and the new path's arrival. The second Poll adds nothing, because a path
  // already known is not announced twice.
  meter.Replug(true);
  w.Poll();
  w.Poll();
  EXPECT_EQ(seen.events, (std::vector<std::string>{"removal sim:meter-0", "arrival sim:meter-1"}));
  EXPECT_EQ(w.PeriodMs(), kHotplugPollPeriodMs);
}

TEST(Hotplug, SimulatedMeterEventsInOrder) {
  std::int64_t now = 0;
  sim::Scenario sc;
  sc.unplugAtMs = 10;
  sc.replugAtMs = 20;
  sc.suspendAtMs = 30;
  sc.resumeAtMs = 40;
  // The clock lambda reads now by reference, so stepping now in the loop below moves the
  // simulator's schedule.
  sim::SimTransport meter(sc, [&] { return now; });
  Seen seen;
  HotplugWatcher w(meter, seen.Hooks());
  w.Prime();
  // Polling every 5 ms from 0 to 50 lands exactly on the times 10, 20, 30 and 40, so each event is
  // seen once. Here the replugged meter keeps the path meter-0.
  for (now = 0; now <= 50; now += 5) w.Poll();
  EXPECT_EQ(seen.events,
            (std::vector<std::string>{"removal sim:meter-0", "arrival sim:meter-0", "suspend", "resume"}));
}

}  // namespace
}  // namespace voltarc
