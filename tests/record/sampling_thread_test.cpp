// The sampling clock asks for real-time scheduling where the user may have it and ticks
// just the same where not.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <pthread.h>
#include <sched.h>

#include "core/record/sampling_thread.h"

namespace voltarc {
namespace {

TEST(SamplingThread, TicksWhetherTheSystemGrantsRealTimeOrNot) {
  std::mutex m;
  std::condition_variable cv;
  int ticks = 0;
  int policy = -1;
  SamplingThread thread([&](SamplingThread::Clock::time_point) {
    sched_param param{};
    int p = 0;
    pthread_getschedparam(pthread_self(), &p, &param);
    std::lock_guard lk(m);
    policy = p;
    ++ticks;
    cv.notify_all();
  });
  thread.Start(1);
  {
    std::unique_lock lk(m);
    ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(30), [&] { return ticks >= 5; }));
  }
  thread.Stop();
  // What the thread reports is what the system gave it.
  EXPECT_EQ(thread.Realtime(), policy == SCHED_RR) << "policy " << policy;
  if (!thread.Realtime()) {
    EXPECT_EQ(policy, SCHED_OTHER);
  }
}

}  // namespace
}  // namespace voltarc
