// How many live-data replies per second the link decodes and dispatches, against the
// 1000 reports per second a full-speed HID interrupt endpoint can carry.
#include <benchmark/benchmark.h>

#include "core/link/session.h"
#include "core/sim/sim_meter.h"

namespace voltarc {
namespace {

constexpr double kFullSpeedHidReportsPerSecond = 1000.0;

struct NullLog final : LogSink {
  void Append(const std::string&) override {}
  void Clear() override {}
};
struct NullView final : MainView {
  void SetConnectedStatus(bool) override {}
  void SetDeviceInfo(const std::string&) override {}
  void EnableAction(MainAction, bool) override {}
  void SetTitle(const std::string&) override {}
};
struct CountingDashboard final : DashboardReceiver {
  void OnLiveValues(const LiveValues& v) override { sum += v.voltage; }
  void OnLiveReport(const proto::InReport& r) override { sum += r[5]; }
  double sum = 0;
};

// Reader-thread decode + queue, then control-thread drain + dispatch, for each reply.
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
  MeterSession session(link, timers, log, clock, view);
  CountingDashboard dash;
  session.receivers.dashboard = &dash;
  LiveStore store;
  for (auto _ : state) {
    store.OnReport(reply);
    session.PostReport(reply, proto::kInReportSize);
    session.DrainReports();
  }
  benchmark::DoNotOptimize(dash.sum);
  state.counters["replies_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_hid_limit"] =
      benchmark::Counter(double(state.iterations()) / kFullSpeedHidReportsPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveReplyDecodeAndDispatch);

}  // namespace
}  // namespace voltarc
