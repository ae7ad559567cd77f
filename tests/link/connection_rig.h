// A meter connection on a scripted bus, drained by the test's own thread.
#pragma once
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "core/link/meter_connection.h"
#include "tests/link/fakes.h"

namespace voltarc::testing {

// A bus with one meter that delivers scripted input reports (with their byte counts).
class ScriptedTransport final : public Transport {
 public:
  // Reports a single interface whose product string reads BOOT, so a connection on this bus starts
  // in bootloader mode, as the connection test expects.
  std::vector<HidInterfaceInfo> Enumerate() override { return {{"scripted", 0x0483, 0x5750, "VOLTHOUND", "BOOT", ""}}; }
  LinkStatus Open(const std::string&) override {
    open_ = true;
    return Done{};
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  // Counts each write under the lock and always succeeds; nothing is ever sent anywhere.
  LinkStatus Write(const proto::OutReport&) override {
    std::lock_guard lk(m_);
    ++writes;
    return Done{};
  }
  // Hands out scripted reports in push order, each with the byte count pushed with it, which may
  // be zero; the lock covers only the queue.
  LinkResult<int> Read(proto::InReport& r, int timeoutMs) override {
    {
      std::lock_guard lk(m_);
      if (!script_.empty()) {
        r = script_.front().first;
        const int n = script_.front().second;
        script_.pop_front();
        return n;
      }
    }
    // With the script empty it sleeps at most 2 ms instead of the full timeout and reports 0
    // bytes, so the reader keeps polling quickly, and Push is not blocked while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
    return 0;
  }
  std::string ProductString() override { return "VOLTHOUND"; }
  std::string ManufacturerString() override { return "BOOT"; }
  // Called from the test thread while the connection's reader may be inside Read; the mutex guards
  // the shared queue.
  void Push(const proto::InReport& r, int bytes) {
    std::lock_guard lk(m_);
    script_.emplace_back(r, bytes);
  }
  int writes = 0;

 private:
  std::mutex m_;
  bool open_ = false;
  std::deque<std::pair<proto::InReport, int>> script_;
};

// Make hands out pointers to log, clock and view, so a Host must outlive any connection built from
// it; the tests declare the Host before the connection for this reason.
struct Host {
  ConnectionHost Make() {
    ConnectionHost h;
    // Each timer service the connection asks for is a ManualTimers wired to the connection's fire
    // callback.
    h.makeTimers = [](std::function<void(int)> fire) -> std::unique_ptr<TimerService> {
      auto t = std::make_unique<ManualTimers>();
      t->SetHandler(std::move(fire));
      return t;
    };
    h.log = &log;
    h.clock = &clock;
    h.view = &view;
    return h;
  }
  RecordingLog log;
  FixedClock clock;
  RecordingView view;
};

// Drains on this thread until `done` or ten seconds pass.
template <class F>
bool DrainUntil(MeterConnection& c, F done) {
  // Drain runs the connection's queued work on the calling thread, so completions and routed
  // replies are seen here; the ten-second limit turns a stuck condition into a false return
  // instead of a hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    c.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace voltarc::testing
