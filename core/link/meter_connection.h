// MeterConnection: the one assembly of the link that both front ends use. It owns the
// transport, the device with its reader and write threads, the live store, the reply
// router, the lifecycle, hot-plug and the optional wire trace. A front end supplies only
// its timers, its log sink, its main view and a wake-up for its control thread.
//
// The data path of one live report: the reader thread reads it (MeterLink), stamps its
// arrival and parses it once into a ReplyView carrying that stamp; the LiveStore takes the
// view through its rows of the routing table (live data, fast block, gains: for the sampling
// thread and everyone who reads live values), and the view is queued here; the front end's
// wake-up makes the control thread call Drain(), which routes it: the lifecycle resets the
// watchdog, then the control page, the dashboard and every other registered feature take it
// in turn.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "core/link/meter_link.h"
#include "core/link/hotplug.h"
#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/session.h"
#include "core/link/transport.h"
#include "core/link/wire_trace.h"

namespace voltarc {

struct ConnectionHost {
  // Makes a timer service of one owner whose timers call `fire(id)` on the control thread.
  std::function<std::unique_ptr<TimerService>(std::function<void(int id)> fire)> makeTimers;
  LogSink* log = nullptr;
  const WallClock* clock = nullptr;
  MainView* view = nullptr;
  // Called from the link's threads when Drain() has work; must be cheap and thread-safe.
  std::function<void()> wake;
};

class MeterConnection {
 public:
  MeterConnection(std::unique_ptr<Transport> transport, ConnectionHost host);
  ~MeterConnection();
  MeterConnection(const MeterConnection&) = delete;
  MeterConnection& operator=(const MeterConnection&) = delete;

  // Appends every report to `path` (before Start).
  Status<FileError> OpenTrace(const std::string& path);
  const WireTrace& trace() const { return trace_; }

  // Starts the threads and hot-plug, then finds and opens the meter.
  void Start();
  // Stops timers and threads and closes the meter. Safe to call twice.
  void Stop();
  bool running() const { return running_; }

  // Control thread: routes every queued report and runs every write completion, in order.
  int Drain();

  Transport& transport() { return *transport_; }
  MeterLink& device() { return device_; }
  MeterSender& sender() { return device_; }
  LiveStore& live() { return live_; }
  ReplyRouter& router() { return router_; }
  MeterSession& session() { return *session_; }
  HotplugWatcher& hotplug() { return hotplug_; }

 private:
  // A report as the reader thread parsed it: an application reply or a bootloader one.
  struct QueuedReport {
    std::optional<ReplyView> reply;
    std::optional<BootReply> boot;
  };
  using Item = std::variant<QueuedReport, std::function<void()>>;
  void Post(Item item);
  void Route(const QueuedReport& r);

  ConnectionHost host_;
  std::unique_ptr<Transport> transport_;
  MeterLink device_;
  LiveStore live_;
  ReplyRouter router_;
  std::unique_ptr<TimerService> sessionTimers_;
  std::unique_ptr<MeterSession> session_;
  HotplugWatcher hotplug_;
  std::unique_ptr<TimerService> hotplugTimer_;
  WireTrace trace_;

  std::mutex queueMutex_;
  std::deque<Item> queue_;
  bool running_ = false;
};

}  // namespace voltarc
