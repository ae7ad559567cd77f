#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/link/hotplug.h"
#include "core/link/session.h"
#include "core/sim/sim_meters.h"
#include "core/text/text.h"
#include "tests/link/fakes.h"

namespace voltarc {
namespace {

using namespace voltarc::testing;

// Two simulated meters on one bus, on one manual clock.
struct Bench {
  explicit Bench(const std::string& list) {
    sim::Scenario sc;
    const auto parsed = sim::ParseScenario(list, sc);
    EXPECT_TRUE(parsed) << parsed.error().Message(TextLanguage::English);
    for (int k = 0; k < sc.meters; ++k)
      meters.push_back(std::make_unique<sim::SimTransport>(sim::ScenarioForMeter(sc, k), [this] { return now; }, k));
  }
  std::vector<sim::SimTransport*> Bus() {
    std::vector<sim::SimTransport*> out;
    for (auto& m : meters) out.push_back(m.get());
    return out;
  }
  std::int64_t now = 0;
  std::vector<std::unique_ptr<sim::SimTransport>> meters;
};

// The bus as one process sees it: plug events only from enumeration, as on a real bus,
// so no process takes another's events.
struct EnumeratedBus final : Transport {
  explicit EnumeratedBus(std::vector<sim::SimTransport*> meters) : t(std::move(meters)) {}
  std::vector<HidInterfaceInfo> Enumerate() override { return t.Enumerate(); }
  LinkStatus Open(const std::string& p) override { return t.Open(p); }
  void Close() override { t.Close(); }
  bool IsOpen() const override { return t.IsOpen(); }
  LinkStatus Write(const proto::OutReport& r) override { return t.Write(r); }
  LinkResult<int> Read(proto::InReport& r, int ms) override { return t.Read(r, ms); }
  std::string ProductString() override { return t.ProductString(); }
  std::string ManufacturerString() override { return t.ManufacturerString(); }
  sim::SimMeters t;
};

// One process bound with --device to one meter of the bench.
struct Process {
  Process(Bench& bench, const std::string& device, const std::string& claims = {}) : bus(bench.Bus()), link(bus) {
    link.SetDeviceChoice(device);
    if (!claims.empty()) link.SetClaimFolder(claims);
    session = std::make_unique<MeterSession>(link, live, router, timers, log, clock, view);
    timers.SetHandler([this](int id) {
      session->OnTimer(id);
      Pump();
    });
    hotplug = std::make_unique<HotplugWatcher>(
        bus, HostEvents{[this](const std::string& p) { session->OnDeviceArrival(p); },
                        [this](const std::string& p) { session->OnDeviceRemoval(p); }, {}, {}});
    liveRoute = session->OnLiveData("count", [this](const LiveMeasurement&, const ReplyView&) { ++liveReplies; });
  }
  void Pump() {
    link.ServiceWrites();
    proto::InReport r;
    while (bus.Read(r, 0).value_or(0) > 0) Deliver(live, router, r);
  }
  void Start() {
    hotplug->Prime();
    session->Start();
  }

  EnumeratedBus bus;
  MeterLink link;
  ManualTimers timers;
  RecordingLog log;
  FixedClock clock;
  RecordingView view;
  LiveStore live;
  ReplyRouter router;
  std::unique_ptr<MeterSession> session;
  std::unique_ptr<HotplugWatcher> hotplug;
  ReplyRouter::Registration liveRoute;
  int liveReplies = 0;
};

void RunBench(Bench& bench, std::vector<Process*> processes, std::int64_t ms) {
  for (std::int64_t t = 0; t < ms; t += 10) {
    bench.now += 10;
    for (Process* p : processes) {
      p->timers.Advance(10);
      if (bench.now % 50 == 0) p->hotplug->Poll();
    }
  }
}

TEST(SeveralMeters, EachProcessFollowsItsOwnMeterOnly) {
  Bench bench("meters=2,unplug-at@1=5s,replug-at@1=6s,replug-path@1=new");
  Process first(bench, "0"), second(bench, "SIM0001");
  first.Start();
  second.Start();
  EXPECT_EQ(first.link.devicePath(), "sim:meter-0");
  EXPECT_EQ(second.link.devicePath(), "sim:meter-2");
  RunBench(bench, {&first, &second}, 4000);
  EXPECT_EQ(first.session->mode(), LinkMode::Online);
  EXPECT_EQ(second.session->mode(), LinkMode::Online);
  const int firstBefore = first.liveReplies, secondBefore = second.liveReplies;
  EXPECT_GT(secondBefore, 20);

  RunBench(bench, {&first, &second}, 6000);
  // The bound meter came back on another path and was followed by its serial.
  EXPECT_EQ(second.log.lines, (std::vector<std::string>{"13:45:07 设备已断开", "13:45:07 设备已连接"}));
  EXPECT_EQ(second.link.devicePath(), "sim:meter-3");
  EXPECT_EQ(second.session->mode(), LinkMode::Online);
  EXPECT_EQ(second.view.title, "Brevant VOLTARC - SIM0001");
  // Meter 1's absence (a second of it) shows as fewer readings.
  EXPECT_LT(second.liveReplies - secondBefore, first.liveReplies - firstBefore - 5);
  // The other process never noticed: no log line, no reconnection, readings all along.
  EXPECT_TRUE(first.log.lines.empty());
  EXPECT_EQ(first.link.devicePath(), "sim:meter-0");
  EXPECT_EQ(first.view.title, "Brevant VOLTARC - SIM0000");
  EXPECT_EQ(first.session->mode(), LinkMode::Online);
  EXPECT_GT(first.liveReplies - firstBefore, 6000 / kPollPeriodMs - 2);
}

TEST(SeveralMeters, WithoutAChoiceAMeterPluggedInLaterDoesNotTakeOver) {
  // Meter 0, which enumerates first, comes only after the process took meter 1.
  Bench bench("meters=2,unplug-at@0=0,replug-at@0=1s");
  Process p(bench, "");
  p.Start();
  EXPECT_EQ(p.link.devicePath(), "sim:meter-2");
  RunBench(bench, {&p}, 3000);
  EXPECT_EQ(p.link.devicePath(), "sim:meter-2");
  EXPECT_TRUE(p.log.lines.empty());
  EXPECT_EQ(p.session->mode(), LinkMode::Online);
  // From now on it is one of several: it stays with its meter, and says which.
  p.session->OnResume();
  EXPECT_EQ(p.link.devicePath(), "sim:meter-2");
  EXPECT_EQ(p.view.title, "Brevant VOLTARC - SIM0001");
}

TEST(SeveralMeters, ChoiceByPathIndexOrSerialAndNoneMatching) {
  Bench bench("meters=2,fw@1=126");
  for (const char* choice : {"sim:meter-2", "1", "SIM0001"}) {
    Process p(bench, choice);
    p.Start();
    RunBench(bench, {&p}, 200);
    EXPECT_EQ(p.link.devicePath(), "sim:meter-2") << choice;
    // Meter 1 is its own model: its own firmware version.
    EXPECT_EQ(p.session->deviceInfo(), "Device:QX572  | FW:V1.2.6 build 170101") << choice;
    p.session->Shutdown();
  }
  Process none(bench, "SIM0002");
  none.Start();
  EXPECT_FALSE(none.link.connected());
}

// Meters without a serial string: a bound one that comes back on a new path is followed to
// the first meter of its kind that appeared there, unless another process is bound to it.
std::string FreshClaimFolder(const char* name) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(folder);
  return folder.string();
}

TEST(SeveralMeters, AMeterWithoutSerialIsFollowedToItsNewPath) {
  Bench bench("meters=2,serial=none,unplug-at@1=1s,replug-at@1=2s,replug-path@1=new");
  const std::string claims = FreshClaimFolder("claims-follow");
  Process first(bench, "0", claims), second(bench, "sim:meter-2", claims);
  first.Start();
  second.Start();
  RunBench(bench, {&first, &second}, 4000);
  EXPECT_EQ(second.link.devicePath(), "sim:meter-3");
  EXPECT_EQ(second.session->mode(), LinkMode::Online);
  EXPECT_EQ(second.log.lines, (std::vector<std::string>{"13:45:07 设备已断开", "13:45:07 设备已连接"}));
  EXPECT_EQ(first.link.devicePath(), "sim:meter-0");
  EXPECT_TRUE(first.log.lines.empty());
}

TEST(SeveralMeters, AMeterAnotherProcessIsBoundToIsNotTaken) {
  // Meter 0 goes for good; meter 1 comes back on a new path, where its own process (which
  // looks first) binds it again. The process of meter 0 sees a new meter of the same kind
  // but leaves it alone.
  Bench bench("meters=2,serial=none,unplug-at@0=1500ms,unplug-at@1=1s,replug-at@1=2s,replug-path@1=new");
  const std::string claims = FreshClaimFolder("claims-taken");
  Process first(bench, "0", claims), second(bench, "1", claims);
  first.Start();
  second.Start();
  RunBench(bench, {&second, &first}, 4000);
  EXPECT_EQ(second.link.devicePath(), "sim:meter-3");
  EXPECT_EQ(second.session->mode(), LinkMode::Online);
  EXPECT_EQ(first.link.devicePath(), "sim:meter-0");
  EXPECT_FALSE(first.link.connected());

  // Without the claim (the other process has ended) the same meter would be taken.
  second.session->Shutdown();
  second.link.Close();
  second.link.SetDeviceChoice("1");  // drops its claim
  first.session->OnDeviceArrival("sim:meter-3");
  EXPECT_EQ(first.link.devicePath(), "sim:meter-3");
  EXPECT_TRUE(first.link.connected());
}

}  // namespace
}  // namespace voltarc
