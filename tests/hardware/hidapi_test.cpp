// Tests against the real bus through hidapi. They skip, never fail, when the bus does not
// offer what they need (no meter plugged in, or one plugged in).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/link/meter_link.h"
#include "core/link/sender.h"

namespace voltarc {
namespace {

bool MeterPresent(Transport& t) {
  for (const auto& d : t.Enumerate())
    if (proto::IsMeterIdentity(d.vendorId, d.productId)) return true;
  return false;
}

TEST(Hardware, EnumerationWithoutMeterFindsNone) {
  auto t = MakeHidapiTransport();
  if (MeterPresent(*t)) GTEST_SKIP() << "a meter is plugged in";
  MeterLink link(*t);
  EXPECT_FALSE(link.FindDevice());
  EXPECT_FALSE(link.connected());
}

TEST(Hardware, RealMeterAnswersLiveData) {
  auto t = MakeHidapiTransport();
  if (!MeterPresent(*t)) GTEST_SKIP() << "no meter plugged in";
  MeterLink link(*t);
  ASSERT_TRUE(link.FindDevice());
  LinkStatus opened = link.Open();
  if (!opened && opened.error().kind == LinkErrorKind::PermissionDenied) GTEST_SKIP() << opened.error().Message();
  ASSERT_TRUE(opened) << opened.error().Message();
  std::atomic<int> live{0};
  link.SetReportSink([&](const proto::InReport& r, int) {
    if (r[0] == proto::kAppReply && (r[2] & proto::kReplyCmdMask) == 0x22 && r[5] == 0) ++live;
  });
  link.StartThreads();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (live == 0 && std::chrono::steady_clock::now() < end) {
    (void)RequestLiveBlock(link, proto::LiveIndex::Live);
    std::this_thread::sleep_for(std::chrono::milliseconds(137));
  }
  link.StopThreads();
  EXPECT_GT(live.load(), 0);
}

}  // namespace
}  // namespace voltarc
