/*
 * Runs the real MeterLink against the simulated meter, once with its reader and write threads and
 * otherwise on the test thread. The round trip sends live-block requests through the write thread
 * and collects replies from the reader thread's report sink. Without threads, the single write
 * slot refuses with Closed when no device is open and with Busy while a write is in flight, for
 * application and boot commands alike. A write queued behind instead waits and completes on
 * ServiceWrites. Device search takes the first enumerated interface with a meter vendor and
 * product identity.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/link/meter_link.h"
#include "core/link/sender.h"
#include "core/sim/sim_meter.h"

namespace voltarc {
namespace {

// The real link with its reader and write threads against the simulated meter.
TEST(LinkThreads, RoundTripThroughReaderThread) {
  sim::Scenario sc;
  sc.voltage = 9.0;
  sc.current = 2.0;
  sim::SimTransport meter(sc);
  MeterLink link(meter);
  std::mutex m;
  std::condition_variable cv;
  std::vector<proto::InReport> got;
  // The sink runs on the reader thread, so the shared vector is guarded by the mutex and the
  // waiting test thread is woken on each report.
  link.SetReportSink([&](const proto::InReport& r, int n) {
    EXPECT_EQ(n, proto::kInReportSize);
    std::lock_guard lk(m);
    got.push_back(r);
    cv.notify_all();
  });
  link.StartThreads();
  ASSERT_TRUE(link.FindDevice());
  ASSERT_TRUE(link.Open());
  EXPECT_EQ(link.GetProductString(), "VOLTHOUND QX572 ");
  EXPECT_EQ(link.GetManufacturerString(), "APP");

  int sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A request is refused while the previous write is still in flight, so the loop yields and
  // retries until 20 are accepted or 10 s pass.
  while (sent < 20 && std::chrono::steady_clock::now() < deadline) {
    if (RequestLiveBlock(link, proto::LiveIndex::Live)) ++sent;
    else std::this_thread::yield();
  }
  ASSERT_EQ(sent, 20);
  std::unique_lock lk(m);
  ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(10), [&] { return got.size() >= 20; }));
  for (const auto& r : got) {
    EXPECT_EQ(r[0], proto::kAppReply);
    // Live values are integers scaled by a million: 9.0 V reads 9000000 at offset 30 and 2.0 A
    // reads 2000000 at offset 34.
    EXPECT_EQ(proto::I32(r.data() + 30), 9000000);
    EXPECT_EQ(proto::I32(r.data() + 34), 2000000);
  }
  // The lock is released before StopThreads so a sink call still in progress can take the mutex
  // and the reader thread can finish.
  lk.unlock();
  link.StopThreads();
}

TEST(LinkThreads, RefusesWhileWritePendingOrClosed) {
  sim::SimTransport meter(sim::Scenario{});
  MeterLink link(meter);
  auto closed = RequestLiveBlock(link, proto::LiveIndex::Live);  // not connected
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, LinkErrorKind::Closed);
  EXPECT_EQ(closed.error().Message(), "There is no VOLTHOUND connected to a USB port.");
  EXPECT_EQ(link.Submit(proto::OutReport{}).error().kind, LinkErrorKind::Closed);
  ASSERT_TRUE(link.FindDevice());
  ASSERT_TRUE(link.Open());
  // With no write thread running, a submitted write stays in the slot until ServiceWrites is
  // called.
  ASSERT_TRUE(link.Submit(proto::OutReport{}));  // a write in flight (no write thread runs)
  EXPECT_EQ(RequestLiveBlock(link, proto::LiveIndex::Live).error().kind, LinkErrorKind::Busy);
  const std::uint8_t none[] = {0};
  EXPECT_EQ(link.SendBootCommand(0x21, none).error().kind, LinkErrorKind::Busy);  // one slot for both families
  // Queued behind, a write waits its turn instead of being refused; each completes once.
  std::vector<int> done;
  ASSERT_TRUE(link.SendCommand(0x22, proto::kAddrLive, none, WhenBusy::QueueBehind,
                               [&](const LinkStatus& s) { done.push_back(s.ok() ? 1 : 0); }));
  // ServiceWrites sends both the submitted write and the one queued behind it; only the queued one
  // has a callback, so done records a single success.
  EXPECT_EQ(link.ServiceWrites(), 2);
  EXPECT_EQ(done, std::vector<int>{1});
  EXPECT_FALSE(link.writePending());
  link.Close();
  // After Close, the product and manufacturer strings come back empty.
  EXPECT_EQ(link.GetProductString(), "");
  EXPECT_EQ(link.GetManufacturerString(), "");
  EXPECT_FALSE(link.connected());
}

TEST(LinkThreads, FirstMatchingIdentityWins) {
  // The simulated bus lists a keyboard first; the meter is the first match.
  sim::SimTransport meter(sim::Scenario{});
  MeterLink link(meter);
  ASSERT_TRUE(link.FindDevice());
  EXPECT_EQ(link.devicePath(), sim::kSimPathA);
  // Both halves of a vendor and product pair must match; changing either one (0x5751 or 0x0484)
  // fails.
  EXPECT_TRUE(proto::IsMeterIdentity(0x0416, 0x5750));
  EXPECT_TRUE(proto::IsMeterIdentity(0x0483, 0x5F50));
  EXPECT_FALSE(proto::IsMeterIdentity(0x0483, 0x5751));
  EXPECT_FALSE(proto::IsMeterIdentity(0x0484, 0x5750));
}

}  // namespace
}  // namespace voltarc
