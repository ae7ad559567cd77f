// The reply path: every input report the meter (or a broken cable) could send goes through
// the reply parser, the live decoder and the router with the lifecycle's handlers (as
// MeterConnection routes it), which must never read outside the report or fall over
// whatever the bytes say.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/link/meter_link.h"
#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/reply.h"
#include "core/link/router.h"
#include "core/link/session.h"
#include "core/sim/sim_meter.h"

namespace {

using namespace voltarc;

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
struct ZeroClock final : WallClock {
  std::tm LocalNow() const override { return std::tm{}; }
};

struct Rig {
  sim::SimTransport sim{sim::Scenario{}};
  MeterLink link{sim};
  ReplyRouter router;
  ManualTimers timers;
  NullLog log;
  ZeroClock clock;
  NullView view;
  LiveStore live;
  MeterSession session{link, live, router, timers, log, clock, view};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig rig;  // a fresh session per input, so every crash reproduces from its input alone
  // Open but without device threads: what the dispatcher sends stays in the write slot.
  if (rig.link.FindDevice()) (void)rig.link.Open();
  rig.timers.SetHandler([&](int id) { rig.session.OnTimer(id); });
  // One report per 65 bytes; the last one padded with zeros, as a short read leaves it.
  for (std::size_t at = 0; at < size; at += proto::kInReportSize) {
    proto::InReport report{};
    const std::size_t n = std::min<std::size_t>(proto::kInReportSize, size - at);
    std::memcpy(report.data(), data + at, n);
    if (auto reply = ReplyView::Parse(report)) {
      volatile std::uint32_t sink = reply->cmd() + reply->address() + reply->selector() + reply->len();
      for (int off = -2; off < proto::kInReportSize + 2; off += 3) sink = sink + reply->U32(off) + reply->U16(off);
      sink = sink + static_cast<std::uint32_t>(reply->Bytes(reply->U8(2), reply->U8(1)).size());
      (void)sink;
    }
    if (report[0] == proto::kBootReply) {
      rig.router.RouteBoot(BootReply{report[1], report[2]});
    } else if (auto reply = ReplyView::Parse(report)) {
      // As the link does it: the live store on the reader thread, then the router.
      rig.live.OnReply(*reply);
      rig.router.Route(*reply);
    }
    rig.timers.Advance(5);
  }
  volatile double v = rig.live.Snapshot().values.voltage + rig.session.live().values.current;
  (void)v;
  return 0;
}
