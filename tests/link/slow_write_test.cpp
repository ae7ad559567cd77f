#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/link/session.h"
#include "core/sim/sim_meter.h"
#include "tests/link/fakes.h"

namespace voltarc {
namespace {

using namespace voltarc::testing;

// A transport whose writes hang until released, as a stuck USB write would.
class GatedTransport final : public Transport {
 public:
  explicit GatedTransport(Transport& inner) : inner_(inner) {}
  std::vector<HidInterfaceInfo> Enumerate() override { return inner_.Enumerate(); }
  LinkStatus Open(const std::string& p) override { return inner_.Open(p); }
  void Close() override { inner_.Close(); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  LinkStatus Write(const proto::OutReport& r) override {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return open_; });
    return inner_.Write(r);
  }
  LinkResult<int> Read(proto::InReport& r, int t) override { return inner_.Read(r, t); }
  std::string ProductString() override { return inner_.ProductString(); }
  std::string ManufacturerString() override { return inner_.ManufacturerString(); }
  void SetOpen(bool open) {
    {
      std::lock_guard lk(m_);
      open_ = open;
    }
    cv_.notify_all();
  }

 private:
  Transport& inner_;
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = true;
};

TEST(Lifecycle, HangingWriteWarnsOnTicksSixToNineThenTimesOut) {
  ManualTimers timers;
  // The meter plays no timeline here; a fixed clock keeps the reader thread off the test clock.
  sim::SimTransport meter(sim::Scenario{}, [] { return std::int64_t(0); });
  GatedTransport gate(meter);
  MeterLink link(gate);
  RecordingLog log;
  FixedClock clock;
  RecordingView view;
  ReplyRouter router;
  LiveStore live;
  MeterSession session(link, live, router, timers, log, clock, view);
  timers.SetHandler([&](int id) {
    session.OnTimer(id);
    if (!link.threadsRunning()) link.ServiceWrites();
    proto::InReport r;
    while (meter.Read(r, 0).value_or(0) > 0) Deliver(live, router, r);
  });
  session.Start();
  timers.Advance(50);  // identified, the queue serviced on this thread
  ASSERT_EQ(session.mode(), LinkMode::Online);

  link.StartThreads();  // from now on writes go through the write thread, which hangs
  gate.SetOpen(false);
  timers.Advance(kPollPeriodMs);  // tick 1 sends a request that never completes
  ASSERT_TRUE(link.writePending());
  timers.Advance(4 * kPollPeriodMs);  // ticks 2 to 5
  EXPECT_EQ(log.Count("13:45:07 通讯超时.."), 0);
  timers.Advance(4 * kPollPeriodMs);  // ticks 6 to 9
  EXPECT_EQ(log.Count("13:45:07 通讯超时.."), 4);
  EXPECT_EQ(log.Count("13:45:07 通讯超时"), 0);
  timers.Advance(kPollPeriodMs);  // tick 10
  EXPECT_EQ(log.Count("13:45:07 通讯超时"), 1);
  EXPECT_EQ(log.lines.size(), 5u);
  gate.SetOpen(true);
  link.StopThreads();
}

}  // namespace
}  // namespace voltarc
