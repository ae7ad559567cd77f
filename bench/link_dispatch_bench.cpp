// How many live-data replies per second the link decodes and dispatches, against the
// 1000 reports per second a full-speed HID interrupt endpoint can carry. Each iteration does
// what the link does with one report: the reader thread's decode into the live store, then
// the control thread's parse and routing to the lifecycle and a live-data subscriber.
#include <benchmark/benchmark.h>

#include "core/link/live.h"
#include "core/link/reply.h"
#include "core/link/router.h"
#include "core/link/session.h"
#include "core/sim/sim_meter.h"

namespace voltarc {
namespace {

constexpr double kFullSpeedHidReportsPerSecond = 1000.0;

struct NullLog final : LogSink {
  void Append(const Text&) override {}
  void Clear() override {}
};
struct NullView final : MainView {
  void SetConnectedStatus(bool) override {}
  void SetDeviceInfo(const std::string&) override {}
  void EnableAction(MainAction, bool) override {}
  void SetTitle(const std::string&) override {}
};
void BM_LiveReplyDecodeAndDispatch(benchmark::State& state) {
  sim::SimMeter meter(sim::Scenario{});
  proto::OutReport req{};
  req[0] = proto::kAppRequest;
  req[1] = 5;
  req[2] = 0x22;
  proto::PutU16(req.data() + 3, proto::kAddrLive);
  const proto::InReport reply = *meter.Handle(req, 1000);

  sim::SimTransport transport(sim::Scenario{});
  MeterLink link(transport);
  ManualTimers timers;
  NullLog log;
  SystemWallClock clock;
  NullView view;
  ReplyRouter router;
  LiveStore store;
  MeterSession session(link, store, router, timers, log, clock, view);
  double sum = 0;
  auto subscriber = session.OnLiveData("bench", [&](const LiveMeasurement& m, const ReplyView&) { sum += m.values.voltage; });
  for (auto _ : state) {
    // As the link does it: parsed once, the live store on the reader thread, the router on
    // the control thread.
    if (auto view = ReplyView::Parse(reply)) {
      store.OnReply(*view);
      router.Route(*view);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["replies_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_hid_limit"] =
      benchmark::Counter(double(state.iterations()) / kFullSpeedHidReportsPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveReplyDecodeAndDispatch);

}  // namespace
}  // namespace voltarc
