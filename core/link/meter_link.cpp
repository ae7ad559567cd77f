#include "core/link/meter_link.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

#include "core/base/text.h"
#include "core/link/device_choice.h"
#include "core/link/frame.h"

namespace voltarc {
namespace {

constexpr int kReadPollMs = 20;  // read time-out, so the reader notices stop and close
constexpr int kIdleWaitMs = 20;  // reader's nap while no meter is open

}  // namespace

MeterLink::MeterLink(Transport& transport) : transport_(transport) {}

MeterLink::~MeterLink() {
  StopThreads();
  Close();
}

bool MeterLink::FindDevice() {
  const std::vector<HidInterfaceInfo> meters = ListMeters(transport_);
  std::lock_guard lk(pathMutex_);
  std::optional<std::size_t> k;
  if (bound_) {
    for (std::size_t j = 0; j < meters.size() && !k; ++j)
      if (!boundSerial_.empty() && meters[j].serial == boundSerial_) k = j;
    // A meter without a serial, or one whose bootloader reports another, keeps its path.
    for (std::size_t j = 0; j < meters.size() && !k; ++j)
      if (meters[j].path == devicePath_) k = j;
    if (k) {
      seenWithBound_.clear();
      for (const auto& m : meters) seenWithBound_.push_back(m.path);
    } else if (boundSerial_.empty()) {
      // Gone from its path: a meter of the same kind that has appeared since, on a path no
      // other process is bound to, is the same meter plugged in again.
      for (std::size_t j = 0; j < meters.size() && !k; ++j) {
        const HidInterfaceInfo& m = meters[j];
        const bool seenBefore =
            std::find(seenWithBound_.begin(), seenWithBound_.end(), m.path) != seenWithBound_.end();
        if (!seenBefore && m.serial.empty() && m.vendorId == deviceInfo_.vendorId &&
            m.productId == deviceInfo_.productId && m.product == deviceInfo_.product &&
            m.manufacturer == deviceInfo_.manufacturer && !claim_.HeldElsewhere(m.path))
          k = j;
      }
    }
  } else if (!choice_.empty()) {
    k = MatchDevice(meters, choice_);
  } else if (!meters.empty()) {
    k = 0;  // the first match wins, unless the meter found before is still there
    for (std::size_t j = 0; j < meters.size(); ++j)
      if (!devicePath_.empty() && meters[j].path == devicePath_) k = j;
  }
  if (!k) return false;
  const HidInterfaceInfo& itf = meters[*k];
  if (!bound_ && (!choice_.empty() || meters.size() > 1)) {
    bound_ = true;
    boundSerial_ = itf.serial;
    seenWithBound_.clear();
    for (const auto& m : meters) seenWithBound_.push_back(m.path);
  }
  if (bound_) claim_.Take(itf.path);  // what other processes see; opening does not depend on it
  devicePath_ = itf.path;
  deviceInfo_ = itf;
  vendorId_ = itf.vendorId;
  productId_ = itf.productId;
  return true;
}

void MeterLink::SetDeviceChoice(std::string choice) {
  std::lock_guard lk(pathMutex_);
  choice_ = std::move(choice);
  bound_ = false;
  boundSerial_.clear();
  seenWithBound_.clear();
  claim_.Release();
}

void MeterLink::SetClaimFolder(std::string folder) {
  std::lock_guard lk(pathMutex_);
  claim_.SetFolder(std::move(folder));
}

std::string MeterLink::deviceChoice() const {
  std::lock_guard lk(pathMutex_);
  return choice_;
}

bool MeterLink::bound() const {
  std::lock_guard lk(pathMutex_);
  return bound_;
}

HidInterfaceInfo MeterLink::deviceInfo() const {
  std::lock_guard lk(pathMutex_);
  return deviceInfo_;
}

LinkStatus MeterLink::Open() {
  std::string manufacturer, product;
  {
    std::unique_lock io(ioMutex_);
    LinkStatus opened = transport_.Open(devicePath());
    if (!opened) return opened;  // connected keeps its value
    outstanding_.store(0, std::memory_order_release);
    connected_.store(1, std::memory_order_release);
    if (!openTapSet_.load()) return Done{};
    manufacturer = transport_.ManufacturerString();
    product = transport_.ProductString();
  }
  // The writer takes the tap's lock before the transport's: never the other way round.
  std::lock_guard lk(sinkMutex_);
  if (openTap_) openTap_(manufacturer, product);
  return Done{};
}

void MeterLink::Close() {
  connected_.store(0, std::memory_order_release);  // keeps the reader from starting another read
  std::unique_lock io(ioMutex_);
  if (transport_.IsOpen()) transport_.Close();
  connected_.store(0, std::memory_order_release);
}

std::string MeterLink::GetProductString() {
  std::shared_lock io(ioMutex_);
  if (!transport_.IsOpen()) return {};
  std::string s = transport_.ProductString();
  if (EqualsIgnoreCase(s, "VOLTHOUND")) return kCompletedProductString;
  return s;
}

std::string MeterLink::GetManufacturerString() {
  std::shared_lock io(ioMutex_);
  if (!transport_.IsOpen()) return {};
  return transport_.ManufacturerString();
}

LinkStatus MeterLink::Submit(const proto::OutReport& report, WriteDone done, WhenBusy whenBusy) {
  {
    std::shared_lock io(ioMutex_);
    if (!transport_.IsOpen() || !connected()) return MakeLinkError(LinkErrorKind::Closed, devicePath());
  }
  if (whenBusy == WhenBusy::Refuse) {
    int expected = 0;
    if (!outstanding_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
      return MakeLinkError(LinkErrorKind::Busy, devicePath());
  } else if (outstanding_.fetch_add(1, std::memory_order_acq_rel) >= kMaxQueuedWrites) {
    outstanding_.fetch_sub(1, std::memory_order_acq_rel);  // a link that hangs: do not pile up
    return MakeLinkError(LinkErrorKind::Busy, devicePath());
  }
  {
    std::lock_guard lk(writeMutex_);
    writes_.push_back({report, std::move(done)});  // the caller's buffer is free at once
  }
  writeCv_.notify_one();
  return Done{};
}

LinkResult<int> MeterLink::SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                                    WhenBusy whenBusy, WriteDone done) {
  BuiltFrame frame;
  if (!BuildAppFrame(cmd, address, payload, frame))
    return MakeLinkError(LinkErrorKind::Protocol, {}, "payload too long for one frame");
  LinkStatus queued = Submit(frame.report, std::move(done), whenBusy);
  if (!queued) return queued.error();
  return frame.len + 4;
}

LinkResult<int> MeterLink::SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                                    WriteDone done) {
  return SendCommand(cmd, address, payload, WhenBusy::Refuse, std::move(done));
}

LinkResult<int> MeterLink::SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload, WriteDone done) {
  static thread_local std::minstd_rand rng{std::random_device{}()};
  BuiltFrame frame;
  if (!BuildBootFrame(type, payload, [] { return std::uint8_t(rng()); }, frame))
    return MakeLinkError(LinkErrorKind::Protocol, {}, "payload too long for one frame");
  LinkStatus queued = Submit(frame.report, std::move(done), WhenBusy::Refuse);
  if (!queued) return queued.error();
  return frame.len + 6;
}

void MeterLink::Complete(WriteDone done, const LinkStatus& result) {
  if (!done) return;
  CompletionSink sink;
  {
    std::lock_guard lk(sinkMutex_);
    sink = completions_;
  }
  if (sink)
    sink([done = std::move(done), result] { done(result); });
  else
    done(result);
}

bool MeterLink::WriteOne() {
  QueuedWrite w;
  {
    std::lock_guard lk(writeMutex_);
    if (writes_.empty()) return false;
    w = std::move(writes_.front());
    writes_.pop_front();
  }
  LinkStatus result = MakeLinkError(LinkErrorKind::Closed, devicePath());
  {
    // The tap's lock is held across the write so a reply traced by the reader can never
    // come before the request that caused it.
    std::lock_guard tapLock(sinkMutex_);
    {
      std::shared_lock io(ioMutex_);
      if (transport_.IsOpen()) result = transport_.Write(w.report);
    }
    if (tap_) tap_(true, w.report.data(), int(w.report.size()), result.ok());
  }
  outstanding_.fetch_sub(1, std::memory_order_acq_rel);
  Complete(std::move(w.done), result);
  return true;
}

int MeterLink::ServiceWrites() {
  int n = 0;
  while (WriteOne()) ++n;
  return n;
}

void MeterLink::WriterLoop() {
  while (true) {
    {
      std::unique_lock lk(writeMutex_);
      writeCv_.wait(lk, [&] { return !writes_.empty() || stop_.load(); });
      if (stop_.load()) return;
    }
    WriteOne();
  }
}

void MeterLink::ReaderLoop() {
  proto::InReport report{};
  while (!stop_.load()) {
    std::optional<int> n;  // none: not connected, or the read failed
    {
      std::shared_lock io(ioMutex_);
      if (connected_.load() == 1 && transport_.IsOpen()) {
        report.fill(0);
        if (LinkResult<int> got = transport_.Read(report, kReadPollMs)) n = got.value();
      }
    }
    if (!n) {
      // Not connected, or the device is gone: wait for the next connection.
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
      continue;
    }
    // A zero-byte read passes on only when it carries a bootloader marker (a time-out
    // leaves byte 0 at 0).
    if (*n == 0 && report[0] != proto::kBootReply) continue;
    std::lock_guard lk(sinkMutex_);
    if (tap_) tap_(false, report.data(), int(report.size()), *n != 0);
    if (sink_) sink_(report, *n);
  }
}

void MeterLink::SetReportSink(ReportSink sink) {
  std::lock_guard lk(sinkMutex_);
  sink_ = std::move(sink);
}

void MeterLink::SetWireTap(WireTap tap) {
  std::lock_guard lk(sinkMutex_);
  tap_ = std::move(tap);
}

void MeterLink::SetOpenTap(OpenTap tap) {
  std::lock_guard lk(sinkMutex_);
  openTapSet_.store(bool(tap));
  openTap_ = std::move(tap);
}

void MeterLink::SetCompletionSink(CompletionSink sink) {
  std::lock_guard lk(sinkMutex_);
  completions_ = std::move(sink);
}

void MeterLink::StartThreads() {
  if (reader_.joinable()) return;
  stop_.store(false);
  writer_ = std::thread([this] { WriterLoop(); });
  reader_ = std::thread([this] { ReaderLoop(); });
}

void MeterLink::StopThreads() {
  {
    // Under the writer's lock: set between its check and its wait, the stop would be missed.
    std::lock_guard lk(writeMutex_);
    stop_.store(true);
  }
  writeCv_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
  // Writes never performed still owe their senders an answer.
  std::deque<QueuedWrite> left;
  {
    std::lock_guard lk(writeMutex_);
    left.swap(writes_);
  }
  outstanding_.store(0);
  for (auto& w : left) Complete(std::move(w.done), MakeLinkError(LinkErrorKind::Closed, devicePath()));
}

std::string MeterLink::devicePath() const {
  std::lock_guard lk(pathMutex_);
  return devicePath_;
}

}  // namespace voltarc
