/*
 * Assembles one transport into a running link and carries its work between threads. The
 * constructor builds the device on the transport, hot-plug callbacks that trace each event and
 * pass it to the session, and two timer services from the host, one firing the session's timers
 * and one polling hot-plug. Start installs sinks so the reader thread parses each report, feeds
 * live values to the LiveStore and posts replies and write completions to a locked queue, waking
 * the host. Drain empties that queue in order on the control thread; Stop undoes Start and drains
 * once more.
 */
#include "core/link/meter_connection.h"

namespace voltarc {

namespace {
// The only timer on hotplugTimer_, whose callback ignores the id.
constexpr int kHotplugTimer = 0;
}

MeterConnection::MeterConnection(std::unique_ptr<Transport> transport, ConnectionHost host)
    : host_(std::move(host)),
      transport_(std::move(transport)),
      device_(*transport_),
      hotplug_(*transport_, HostEvents{[this](const std::string& p) {
                                         trace_.RecordEvent("arrival");
                                         session_->OnDeviceArrival(p);
                                       },
                                       [this](const std::string& p) {
                                         trace_.RecordEvent("removal");
                                         session_->OnDeviceRemoval(p);
                                       },
                                       [this] {
                                         trace_.RecordEvent("suspend");
                                         session_->OnSuspend();
                                       },
                                       [this] {
                                         trace_.RecordEvent("resume");
                                         session_->OnResume();
                                       }}) {
  sessionTimers_ = host_.makeTimers([this](int id) { session_->OnTimer(id); });
  // Built after sessionTimers_, which it takes by reference; log, clock and view are dereferenced,
  // so the host must set all three.
  session_ = std::make_unique<MeterSession>(device_, router_, *sessionTimers_, *host_.log, *host_.clock, *host_.view);
  hotplugTimer_ = host_.makeTimers([this](int) { hotplug_.Poll(); });
}

MeterConnection::~MeterConnection() { Stop(); }

Status<FileError> MeterConnection::OpenTrace(const std::string& path) {
  Status<FileError> opened = trace_.Open(path);
  if (!opened) return opened;
  // Taps are installed only after the trace opened; a failed open leaves the device untapped.
  device_.SetWireTap([this](bool out, const std::uint8_t* b, int n, bool ok) { trace_.Record(out, b, n, ok); });
  device_.SetOpenTap([this](const std::string& m, const std::string& p) { trace_.RecordOpen(m, p); });
  return opened;
}

void MeterConnection::Post(Item item) {
  {
    std::lock_guard lk(queueMutex_);
    queue_.push_back(std::move(item));
  }
  // wake runs outside the queue lock, so the host may call Drain from it without deadlock.
  if (host_.wake) host_.wake();
}

void MeterConnection::Start() {
  if (running_) return;
  running_ = true;
  device_.SetReportSink([this](const proto::InReport& r, int n) {
    const std::int64_t arrivalUs = SteadyMicrosNow();
    QueuedReport q;
    if (r[0] == proto::kBootReply) {
      // A zero-byte read has no byte 2 to trust, so 255 goes in its place.
      q.boot = BootReply{r[1], std::uint8_t(n == 0 ? 255 : r[2]), r, n, arrivalUs};
    } else if ((q.reply = ReplyView::Parse(r, arrivalUs))) {
      live_.OnReply(*q.reply);  // the sampling thread reads live values without the control thread
    }
    // Reports that are neither a bootloader reply nor a parsable reply are not queued.
    if (q.boot || q.reply) Post(std::move(q));
  });
  // Write completions reach the control thread through the same queue, in order with replies.
  device_.SetCompletionSink([this](std::function<void()> done) { Post(std::move(done)); });
  device_.StartThreads();
  hotplug_.Prime();
  session_->Start();
  hotplugTimer_->Start(kHotplugTimer, hotplug_.PeriodMs());
}

void MeterConnection::Stop() {
  if (!running_) return;
  running_ = false;
  // Order matters: StopThreads completes unsent writes as Closed through the still-installed
  // completion sink, which queues them; only then are the sinks cleared and Drain runs them.
  hotplugTimer_->Stop(kHotplugTimer);
  session_->Shutdown();
  device_.StopThreads();
  device_.SetReportSink({});
  device_.SetCompletionSink({});
  Drain();  // completions of writes that never went out
}

void MeterConnection::Route(const QueuedReport& q) {
  if (q.boot)
    router_.RouteBoot(*q.boot);
  else if (q.reply)
    router_.Route(*q.reply);
}

int MeterConnection::Drain() {
  int n = 0;
  while (true) {
    Item item;
    {
      std::lock_guard lk(queueMutex_);
      if (queue_.empty()) break;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    // An empty function is skipped but still counted in the returned number.
    if (auto* r = std::get_if<QueuedReport>(&item))
      Route(*r);
    else if (auto& f = std::get<std::function<void()>>(item))
      f();
    ++n;
  }
  return n;
}

}  // namespace voltarc
