#include <gtest/gtest.h>

#include "core/sim/sim_meter.h"
#include "platform/hotplug.h"

namespace voltarc {
namespace {

struct Seen {
  std::vector<std::string> events;
  HostEvents Hooks() {
    return {[this](const std::string& p) { events.push_back("arrival " + p); },
            [this](const std::string& p) { events.push_back("removal " + p); },
            [this] { events.push_back("suspend"); }, [this] { events.push_back("resume"); }};
  }
};

TEST(Hotplug, EnumerationDiffFindsRemovalAndArrival) {
  sim::SimTransport meter(sim::Scenario{});
  Seen seen;
  HotplugWatcher w(meter, seen.Hooks());  // no simulator hook: plain enumeration polling
  w.Prime();
  w.Poll();
  EXPECT_TRUE(seen.events.empty());
  meter.Unplug();
  w.Poll();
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
  sim::SimTransport meter(sc, [&] { return now; });
  Seen seen;
  HotplugWatcher w(meter, seen.Hooks(), &meter);
  w.Prime();
  for (now = 0; now <= 50; now += 5) w.Poll();
  EXPECT_EQ(seen.events,
            (std::vector<std::string>{"removal sim:meter-0", "arrival sim:meter-0", "suspend", "resume"}));
}

}  // namespace
}  // namespace voltarc
