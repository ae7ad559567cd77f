// A full firmware update of a 100 KiB image against the simulated bootloader over a wire with
// a 1 ms round trip. Every command waits for the previous reply, so the update can never beat
// (the round trips the procedure needs) x 1 ms; the goal is to stay within 1.1 times that, i.e.
// the host's own work per block stays under a tenth of a round trip. A repeated frame (a
// retransmission) is not a round trip the procedure needs: it counts against the time only. Reported as ratio_to_bound (must be <= 1.0), with
// host_ms, the time spent in the procedure itself: on a loaded machine the wall time also
// holds the scheduler's delays, host_ms does not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/maint/firmware_file.h"
#include "core/maint/firmware_update.h"
#include "core/sim/sim_bootloader.h"
#include "core/sim/sim_nvstore.h"

namespace voltarc {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRoundTrip = std::chrono::milliseconds(1);
constexpr char kKey[] = "0123456789abcdef";

// Sleeps most of the way, then spins: a plain sleep overshoots by tens of microseconds.
void WaitUntil(Clock::time_point t) {
  const auto spinFrom = t - std::chrono::microseconds(200);
  if (Clock::now() < spinFrom) std::this_thread::sleep_until(spinFrom);
  while (Clock::now() < t) {
  }
}

class WallTimers final : public TimerService {
 public:
  void Start(int id, int periodMs) override { due_[id] = {periodMs, Clock::now() + std::chrono::milliseconds(periodMs)}; }
  void Stop(int id) override { due_.erase(id); }
  bool IsRunning(int id) const override { return due_.count(id) != 0; }
  // Fires timers that are due.
  template <class F>
  void FireDue(F fire) {
    for (auto it = due_.begin(); it != due_.end();) {
      const int id = it->first;
      if (it->second.second <= Clock::now()) {
        it->second.second += std::chrono::milliseconds(it->second.first);
        fire(id);
        it = due_.upper_bound(id);
      } else {
        ++it;
      }
    }
  }

 private:
  std::map<int, std::pair<int, Clock::time_point>> due_;
};

class NullView final : public FirmwareUpdateView {
 public:
  void AppendLog(const Text&) override {}
  void ClearLog() override {}
  void SetStatus(const Text&) override {}
  void SetDeviceLine(const Text&) override {}
  void SetBootVersionLine(const Text&) override {}
  void EnableDownload(bool) override {}
  void SetProgressRange(int) override {}
  void SetProgressPos(int) override {}
  void StepProgress() override {}
  void ShowMessage(const Text&, const Text&) override {}
  bool AskYesNo(const Text&, const Text&) override { return true; }
  std::optional<std::filesystem::path> ChooseFile() override { return std::nullopt; }
  void Finished(UpdateOutcome o) override { outcome = o; }
  std::optional<UpdateOutcome> outcome;
};

// The wire: each frame reaches the bootloader at once; its replies arrive one round trip later.
class Wire final : public MeterSender, public boot::BootReportWriter {
 public:
  explicit Wire(sim::SimBootloader& b) : boot_(b) {}
  bool connected() const override { return true; }
  bool writePending() const override { return false; }
  LinkResult<int> SendCommand(std::uint8_t, std::uint16_t, std::span<const std::uint8_t>, WriteDone) override { return 0; }
  LinkResult<int> SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload, WriteDone) override {
    BuiltFrame f;
    BuildBootFrame(type, payload, [] { return std::uint8_t(0); }, f);
    return WriteBootReport(f, {});
  }
  LinkResult<int> WriteBootReport(const BuiltFrame& f, WriteDone) override {
    std::vector<proto::InReport> out;
    boot_.Handle(f.report, 0, out);
    const auto due = Clock::now() + kRoundTrip;
    for (const auto& r : out) inbox.push_back({due, r});
    if (frames > 0 && f.report == last_) ++repeats;
    last_ = f.report;
    ++frames;
    return f.len + 6;
  }
  std::deque<std::pair<Clock::time_point, proto::InReport>> inbox;
  int frames = 0;
  int repeats = 0;

 private:
  sim::SimBootloader& boot_;
  proto::OutReport last_{};
};

void BM_FullUpdate100KiB(benchmark::State& state) {
  std::vector<std::uint8_t> image(100 * 1024);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 31 + (i >> 8));
  const std::vector<std::uint8_t> file =
      BuildFirmwareFile(image, "VOLTARC bench", "VOLTHOUND QX572 V1.2.6 build 180415", kKey, false).value_or({});
  const auto path = std::filesystem::temp_directory_path() / "voltarc-firmware-bench.bin";
  if (!WriteFileAtomically(path, file, false)) {
    state.SkipWithError("cannot write the firmware file");
    return;
  }

  double totalMs = 0, boundMs = 0, hostMs = 0;
  int roundTrips = 0, repeats = 0;
  bool ok = true;
  for (auto _ : state) {
    sim::SimNvStore nv;
    sim::SimBootloader boot(nv, {});
    boot.SetActive(true);
    Wire wire(boot);
    WallTimers timers;
    NullView view;
    FirmwareUpdate update(wire, wire, timers, view, kKey);
    update.SetMeter({"VOLTHOUND QX572 ", kModeBootloader});
    update.FileChosen(path);
    const auto t0 = Clock::now();
    auto timed = [&](auto&& f) {
      const auto a = Clock::now();
      f();
      hostMs += std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    };
    timed([&] { update.Download(); });
    while (!view.outcome) {
      if (!wire.inbox.empty()) {
        WaitUntil(wire.inbox.front().first);
        const auto r = wire.inbox.front().second;
        wire.inbox.pop_front();
        timed([&] { update.OnBootReport(r, proto::kInReportSize); });
      } else if (!timers.IsRunning(kTimerRetransmit)) {
        break;
      }
      timers.FireDue([&](int id) { update.OnTimer(id); });
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ok = ok && view.outcome == UpdateOutcome::Programmed;
    // Requests the procedure needs a reply to: neither repeats nor the final run-application
    // frame, which is not answered.
    roundTrips = wire.frames - wire.repeats - 1;
    repeats = wire.repeats;
    totalMs += ms;
    boundMs += 1.1 * roundTrips * std::chrono::duration<double, std::milli>(kRoundTrip).count();
  }
  std::filesystem::remove(path);
  if (!ok) state.SkipWithError("the update did not complete");
  state.counters["round_trips"] = roundTrips;
  state.counters["repeated_frames"] = repeats;
  state.counters["total_ms"] = totalMs / double(state.iterations());
  state.counters["bound_ms"] = boundMs / double(state.iterations());
  state.counters["ratio_to_bound"] = totalMs / boundMs;
  state.counters["host_ms"] = hostMs / double(state.iterations());
}

BENCHMARK(BM_FullUpdate100KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace voltarc
