// calibrate, settings and groups end to end against the simulated meter's configuration
// memory, on a manual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/maint_commands.h"
#include "tests/maint/maint_fakes.h"
#include "tests/support/stopped_clock.h"

namespace voltarc::cli {
namespace {

// A meter link over the simulated configuration memory: timers on one manual clock, a live
// report every 137 ms as the lifecycle polls.
class SimMaintLink final : public MaintLink {
 public:
  // vscale goes into the scenario; the world callbacks read vbus and amps through this, so a test
  // that changes those fields changes what the memory measures from then on. The memory keeps
  // stored values in nv, which outlives the link, so a new link on the same nv sees them.
  SimMaintLink(double vscale, sim::SimNvStore& nv) {
    sc_.vscale = vscale;
    sim::SimWorld w;
    w.vbus = [this] { return vbus; };
    w.current = [this] { return amps; };
    mem = std::make_unique<sim::SimConfigMemory>(sc_, w, nv);
    loop = std::make_unique<maint::test::SimLoop>(*mem);
  }
  // Counts every attempt, so a test can check that a refused command never connected; an absent
  // meter gives status 1 and one error line.
  int Connect(std::ostream& err) override {
    ++connects;
    if (!present) err << "no meter found\n";
    return present ? 0 : 1;
  }
  MeterSender& sender() override { return *loop; }
  ReplyRouter& router() override { return loop->router; }
  // Each service gets its own ManualTimers, registered with this link so RunUntil can advance it;
  // fire is called when one of its timers expires.
  std::unique_ptr<TimerService> MakeTimers(std::function<void(int)> fire) override {
    auto t = std::make_unique<Timers>(*this);
    t->manual.SetHandler(std::move(fire));
    return t;
  }
  // Simulates up to timeoutMs milliseconds in 1 ms steps: test done, advance the loop's clock and
  // every live timer, send a live report at each multiple of 137 ms while polling is on, then
  // deliver pending traffic. done is tested once more after the last step, so a condition reached
  // there still counts; with a timeout of 0 only that final test runs.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs) override {
    for (int k = 0; k < timeoutMs; ++k) {
      if (done()) return true;
      ++loop->nowMs;
      // Iterates a copy because a timer handler may destroy a Timers and so erase it from timers_;
      // the count test skips any erased during this pass.
      for (Timers* t : std::set<Timers*>(timers_))
        if (timers_.count(t)) t->manual.Advance(1);
      if (polling && loop->nowMs % 137 == 0) PollLive();
      loop->Pump();
    }
    return done();
  }
  LiveValues Live() override {
    // Voltage and current go through the memory's measurement with the present vbus and amps,
    // temperature with 25; with vscale 1.01 and vbus 10 the voltage reads 10.1 until a gain is
    // stored.
    return {mem->MeasuredVoltage(vbus), mem->MeasuredCurrent(amps), 0, mem->MeasuredTemperature(25), 0, 0};
  }
  std::uint64_t LiveSerial() override { return liveSerial_; }
  void SuspendPolling() override { polling = false; }
  void ResumePolling() override { polling = true; }
  LogSink& log() override { return log_; }
  const WallClock& clock() override { return clock_; }

  double vbus = 10.0, amps = 2.0;
  bool present = true, polling = true;
  int connects = 0;
  std::unique_ptr<sim::SimConfigMemory> mem;
  std::unique_ptr<maint::test::SimLoop> loop;

 private:
  struct Timers final : TimerService {
    // Registering in the constructor and removing in the destructor keep timers_ equal to the
    // services still alive.
    explicit Timers(SimMaintLink& l) : link(l) { link.timers_.insert(this); }
    ~Timers() override { link.timers_.erase(this); }
    void Start(int id, int ms) override { manual.Start(id, ms); }
    void Stop(int id) override { manual.Stop(id); }
    bool IsRunning(int id) const override { return manual.IsRunning(id); }
    SimMaintLink& link;
    ManualTimers manual;
  };
  struct NoLog final : LogSink {
    void Append(const Text&) override {}
    void Clear() override {}
  };
  // Builds a block-read reply for the live address, fills it from the memory at the loop's time
  // and routes it as if the meter had sent it. The serial goes up before routing, so whatever
  // handles the reply already sees the new LiveSerial.
  void PollLive() {
    proto::InReport r = maint::test::MakeReply(proto::Cmd::BlockRead, proto::kAddrLive, 0);
    mem->FillLiveReport(r, loop->nowMs);
    ++liveSerial_;
    loop->router.Route(*ReplyView::Parse(r));
  }
  sim::Scenario sc_;
  std::set<Timers*> timers_;
  std::uint64_t liveSerial_ = 0;
  NoLog log_;
  testing::StoppedClock clock_{2024, 5, 1};
};

struct MaintCli : ::testing::Test {
  sim::SimNvStore nv;
  // nv is declared before link, so it is built first and the first link can hold a reference to
  // it.
  std::unique_ptr<SimMaintLink> link = std::make_unique<SimMaintLink>(1.0, nv);
  std::string out, err;
  // Runs one command on the present link, keeps its stdout and stderr for the checks that follow
  // and returns its exit status.
  int Run(const std::string& command, std::vector<std::string> args) {
    std::ostringstream o, e;
    const int rc = RunMaintCommand(command, args, *link, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
  // A new run of the program meets the same meter after a power cycle.
  void NewRun(double vscale = 1.0) { link = std::make_unique<SimMaintLink>(vscale, nv); }
};

TEST_F(MaintCli, OneKeyCalibrationStoredCorrectsTheNextRun) {
  // A 1.01 scale makes the 10 V bus read 10.1; auto calibration against a 10 V reference stores
  // the gain 10 / 10.1 = 0.990099, printed as 0.99010.
  NewRun(1.01);
  EXPECT_NEAR(link->Live().voltage, 10.1, 1e-9);
  ASSERT_EQ(Run("calibrate", {"auto", "--ref-voltage", "10", "--store"}), 0) << err;
  EXPECT_NE(out.find("voltage gain: 0.99010"), std::string::npos) << out;
  EXPECT_NE(out.find("stored (main area)"), std::string::npos);
  // The new link on the same nv loads the stored gain, so 10.1 × 0.990099 reads 10.0 again.
  NewRun(1.01);
  EXPECT_NEAR(link->Live().voltage, 10.0, 2e-4);
  ASSERT_EQ(Run("calibrate", {"show", "--json"}), 0) << err;
  EXPECT_NE(out.find("\"voltage_gain\":0.9901"), std::string::npos) << out;
}

TEST_F(MaintCli, OutOfRangeValuesAreRefusedBeforeTheMeterIsTouched) {
  struct Case {
    const char* command;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"calibrate", {"set", "vgain=25"}, "vgain=25 is out of range: 0.5 to 20"},
      {"calibrate", {"set", "izero=abc"}, "izero=abc is out of range: -10 to 10"},
      {"calibrate", {"auto", "--ref-voltage", "25"}, "--ref-voltage 25 is out of range: 5 to 20"},
      {"calibrate", {"auto", "--ref-current", "0.5"}, "--ref-current 0.5 is out of range: 1 to 5"},
      {"settings", {"set", "brightness=101"}, "brightness=101 is out of range: 0 to 100 %"},
      {"settings", {"set", "interval=5"}, "interval=5 is out of range: 3.6 to 72.0 in steps of 3.6 s"},
      // Groups are numbered from 1, as in the window and on the meter.
      {"groups", {"read", "0"}, "group 0 is out of range: 1 to 5"},
      {"groups", {"read", "6"}, "group 6 is out of range: 1 to 5"},
  };
  // Every bad value must give status 2 and its range message; the checks after the loop show no
  // connect and nothing sent, so validation ends each command before the meter is reached.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Run(c.command, c.args), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  EXPECT_EQ(link->connects, 0);
  EXPECT_TRUE(link->loop->sent.empty());
}

TEST_F(MaintCli, SettingsKeptOnlyWhenStored) {
  // Without --store the change lasts only until the next power cycle: after NewRun brightness is
  // back to 80 and merge to 0.
  ASSERT_EQ(Run("settings", {"set", "brightness=40", "merge=1"}), 0) << err;
  EXPECT_NE(out.find("brightness: 40 %"), std::string::npos) << out;
  NewRun();
  ASSERT_EQ(Run("settings", {"show", "--json"}), 0) << err;
  EXPECT_NE(out.find("\"brightness\":80"), std::string::npos) << out;
  EXPECT_NE(out.find("\"merge\":0"), std::string::npos);

  ASSERT_EQ(Run("settings", {"set", "brightness=40", "merge=1", "--store"}), 0) << err;
  NewRun();
  ASSERT_EQ(Run("settings", {"show", "--json"}), 0) << err;
  EXPECT_NE(out.find("\"brightness\":40"), std::string::npos) << out;
  EXPECT_NE(out.find("\"merge\":1"), std::string::npos);

  // factory-reset also replaces the stored settings, so after the next power cycle brightness is
  // 80 again.
  ASSERT_EQ(Run("settings", {"factory-reset"}), 0) << err;
  NewRun();
  ASSERT_EQ(Run("settings", {"show", "--json"}), 0) << err;
  EXPECT_NE(out.find("\"brightness\":80"), std::string::npos) << out;
}

TEST_F(MaintCli, GroupsListReadRecordDelete) {
  ASSERT_EQ(Run("groups", {"list"}), 0) << err;
  // Group 0 of the memory is group 1 on the command line; its record count is checked against the
  // list and the CSV.
  const std::size_t n0 = link->mem->group(0).records.size();
  EXPECT_NE(out.find("1      " + std::to_string(n0) + "/2560 records"), std::string::npos) << out;
  EXPECT_NE(out.find("3 *    0/2560 records"), std::string::npos) << out;

  const auto csv = std::filesystem::temp_directory_path() / "voltarc-cli-group0.csv";
  std::filesystem::remove(csv);
  ASSERT_EQ(Run("groups", {"read", "1", "--csv", csv.string()}), 0) << err;
  std::ifstream in(csv, std::ios::binary);
  std::string line;
  std::size_t lines = 0;
  // The CSV ends lines with CRLF, so getline leaves the \r on the header; each remaining line is
  // one record.
  std::getline(in, line);
  EXPECT_EQ(line, "--------VOLTHOUND--------\r");
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, n0);
  // stderr must report PacketsFor(n0) of PacketsFor(n0) packets, that is, every packet of the
  // group was read.
  EXPECT_NE(err.find(std::to_string(maint::PacketsFor(int(n0))) + "/" + std::to_string(maint::PacketsFor(int(n0))) + " packets"),
            std::string::npos);
  std::filesystem::remove(csv);

  // Without --csv the records go to stdout, one line each.
  ASSERT_EQ(Run("groups", {"read", "2"}), 0) << err;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::ptrdiff_t(link->mem->group(1).records.size()));
  EXPECT_EQ(out.substr(0, 4), "3.6,");

  // Group 4 holds no records, so read fails with status 1 and the meter's message in English.
  EXPECT_EQ(Run("groups", {"read", "4"}), 1);
  EXPECT_NE(err.find("The group is empty"), std::string::npos) << err;  // the CLI speaks English

  // record on a group not recording starts it; the same command again stops it, as the two outputs
  // show.
  ASSERT_EQ(Run("groups", {"record", "4"}), 0) << err;
  EXPECT_EQ(out, "recording into group 4\n");
  ASSERT_EQ(Run("groups", {"list", "--json"}), 0) << err;
  EXPECT_NE(out.find("\"recording\":true,\"current\":4"), std::string::npos) << out;
  // While the group is recording, reading it is refused.
  ASSERT_EQ(Run("groups", {"read", "4"}), 1);
  EXPECT_NE(err.find("The meter is recording curve data"), std::string::npos) << err;
  ASSERT_EQ(Run("groups", {"record", "4"}), 0) << err;
  EXPECT_EQ(out, "recording stopped (group 4)\n");

  // delete all must empty all five groups of the memory.
  ASSERT_EQ(Run("groups", {"delete", "all"}), 0) << err;
  for (int g = 0; g < 5; ++g) EXPECT_TRUE(link->mem->group(g).records.empty());
}

}  // namespace
}  // namespace voltarc::cli
