// A meter played back from a wire trace (--replay). It presents one meter on the path
// "replay:<file>" with the strings the trace recorded at each opening. Each request written
// is matched as ReplayScript says; a matched request's follow-up comes at its recorded
// distance from the moment the request was written (the reports before the first request:
// at their recorded times after the first opening), and never ahead of anything the trace
// recorded before it that is still to come. A request the trace does not have is
// answered by nothing and reported once, through the mismatch sink.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/link/replay_trace.h"
#include "core/link/transport.h"

namespace voltarc {

inline constexpr char kReplayPathPrefix[] = "replay:";
// The strings of a trace that recorded no opening (written before traces recorded them).
inline constexpr char kReplayDefaultProduct[] = "VOLTHOUND";

struct ReplayOptions {
  // Recorded distances are multiplied by this (tests play traces faster with less than 1).
  double timeScale = 1.0;
};

class ReplayTransport final : public Transport {
 public:
  using MismatchSink = std::function<void(const ReplayMismatch&)>;
  explicit ReplayTransport(std::shared_ptr<const ReplayTrace> trace, ReplayOptions options = {});

  std::vector<HidInterfaceInfo> Enumerate() override;
  LinkStatus Open(const std::string& path) override;
  void Close() override;
  bool IsOpen() const override;
  LinkStatus Write(const proto::OutReport& report) override;
  LinkResult<int> Read(proto::InReport& report, int timeoutMs) override;
  std::string ProductString() override;
  std::string ManufacturerString() override;
  std::vector<HostEvent> TakeHostEvents() override;
  int HotplugPeriodMs() const override { return 50; }
  bool ReportsOwnEvents() const override { return true; }

  // Called on the writing thread, without the transport's lock, once per request the trace
  // does not have.
  void SetMismatchSink(MismatchSink sink);
  std::vector<ReplayMismatch> mismatches() const;
  const std::string& path() const { return path_; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Due {
    TimePoint at;
    const TraceEntry* entry;
    int requestLine;      // the request whose follow-up it is; 0 for the prologue
    bool gone = false;    // a removal's first part: the meter leaves the bus (see ScheduleLocked)
  };
  // By trace line (a removal's two parts: first the meter leaving, then the host noticing).
  using DueMap = std::map<std::pair<int, int>, Due>;
  void ScheduleLocked(const std::vector<const TraceEntry*>& entries, std::int64_t fromMs, TimePoint from, int line);
  // Plays the host events that are due; reports wait for a read.
  void AdvanceLocked(TimePoint now);
  void DropReportsLocked();
  void TakeDueLocked(DueMap::iterator it);
  std::string ManufacturerLocked() const;
  std::string ProductLocked() const;

  ReplayScript script_;
  ReplayOptions options_;
  std::string path_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool plugged_ = true;
  bool open_ = false;
  bool prologuePlayed_ = false;
  const TraceEntry* opening_ = nullptr;  // the strings the meter gives now
  std::string defaultManufacturer_;
  // What matched requests have still to come. It comes in the order of the trace, each item
  // when it is due and all before it have come: what the meter said keeps its recorded order
  // even when the program's timers and the recorded delays interleave differently.
  DueMap due_;
  std::map<int, int> answering_;                   // request line -> reports still to come
  std::vector<HostEvent> events_;
  std::vector<ReplayMismatch> mismatches_;
  MismatchSink sink_;
};

}  // namespace voltarc
