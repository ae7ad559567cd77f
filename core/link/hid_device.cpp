/*
 * Links the program to one meter through a Transport. FindDevice picks the first matching
 * interface. Open and Close take ioMutex_ exclusively, while every read, write and string query
 * holds it shared. WriteReport either writes at once or hands the report to the writer thread;
 * writePending_ is the one write slot that TryClaimWrite claims and each finished or failed write
 * releases. ReaderLoop polls the transport with a short time-out and passes each non-empty report
 * to the tap and the sink under sinkMutex_. The destructor joins both threads before closing,
 * since they run on `this`.
 */
#include "core/link/hid_device.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace voltarc {
namespace {

constexpr int kReadPollMs = 20;  // read time-out, so the reader notices stop and close
constexpr int kIdleWaitMs = 20;  // reader's nap while no meter is open

// Sizes are compared first so std::equal never reads past b; the casts to unsigned char keep
// tolower defined for bytes above 0x7F.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

CHidDevice::CHidDevice(Transport& transport) : transport_(transport) {}

CHidDevice::~CHidDevice() {
  StopThreads();
  Close();
}

bool CHidDevice::FindDevice() {
  for (const auto& itf : transport_.Enumerate()) {
    if (proto::IsMeterIdentity(itf.vendorId, itf.productId)) {
      std::lock_guard lk(pathMutex_);
      devicePath_ = itf.path;
      vendorId_ = itf.vendorId;
      productId_ = itf.productId;
      return true;  // the first match wins
    }
  }
  return false;
}

bool CHidDevice::Open() {
  std::unique_lock io(ioMutex_);
  // The exclusive lock waits for any read or write in flight to finish before the transport is
  // reopened.
  if (!transport_.Open(devicePath())) return false;
  // Clears a slot left busy by an earlier connection, so TryClaimWrite can succeed again.
  writePending_.store(0, std::memory_order_release);
  connected_.store(1, std::memory_order_release);
  return true;
}

void CHidDevice::Close() {
  connected_.store(0, std::memory_order_release);  // keeps the reader from starting another read
  std::unique_lock io(ioMutex_);
  if (transport_.IsOpen()) transport_.Close();
  connected_.store(0, std::memory_order_release);
}

std::string CHidDevice::GetProductString() {
  std::shared_lock io(ioMutex_);
  if (!transport_.IsOpen()) return {};
  std::string s = transport_.ProductString();
  // A product string equal to this name, ignoring case, is swapped for kCompletedProductString;
  // any other string is returned as read.
  if (EqualsIgnoreCase(s, "VOLTHOUND")) return kCompletedProductString;
  return s;
}

std::string CHidDevice::GetManufacturerString() {
  std::shared_lock io(ioMutex_);
  if (!transport_.IsOpen()) return {};
  return transport_.ManufacturerString();
}

bool CHidDevice::TryClaimWrite() {
  int expected = 0;
  // Only the caller that sees 0 gets true; a second caller finds 1 in `expected` and gets false
  // until the slot is released.
  return writePending_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

int CHidDevice::WriteReport(const proto::OutReport& data) {
  {
    std::shared_lock io(ioMutex_);
    if (!transport_.IsOpen()) {
      // Releases the slot before throwing, so a claimed slot is not left busy with no write
      // coming.
      writePending_.store(0, std::memory_order_release);
      throw NoMeterError(kNoMeterError);
    }
  }
  writePending_.store(1, std::memory_order_release);
  // The writer is joinable only between StartThreads and StopThreads.
  if (!writer_.joinable()) {
    // No write thread (single-threaded use): write at once.
    std::shared_lock io(ioMutex_);
    {
      std::lock_guard lk(sinkMutex_);
      if (tap_) tap_(true, data.data(), int(data.size()));
    }
    const bool ok = transport_.Write(data);
    writePending_.store(0, std::memory_order_release);
    return ok ? 1 : 0;
  }
  {
    std::lock_guard lk(writeMutex_);
    // There is one queued report: a second call before the writer takes the first overwrites it.
    outReport_ = data;  // the caller's buffer is free as soon as this returns
    outQueued_ = true;
  }
  writeCv_.notify_one();
  return 1;
}

void CHidDevice::WriterLoop() {
  while (true) {
    proto::OutReport report;
    {
      std::unique_lock lk(writeMutex_);
      // The predicate covers spurious wake-ups and a notify that arrived before the wait began.
      writeCv_.wait(lk, [&] { return outQueued_ || stop_.load(); });
      // Stop wins over a queued report, which is then dropped.
      if (stop_.load()) return;
      report = outReport_;
      outQueued_ = false;
    }
    {
      std::lock_guard lk(sinkMutex_);
      if (tap_) tap_(true, report.data(), int(report.size()));
    }
    {
      std::shared_lock io(ioMutex_);
      // If the meter was closed meanwhile, the report is dropped, but the slot is still released
      // below.
      if (transport_.IsOpen()) transport_.Write(report);
    }
    writePending_.store(0, std::memory_order_release);
  }
}

void CHidDevice::ReaderLoop() {
  proto::InReport report{};
  while (!stop_.load()) {
    int n;
    {
      std::shared_lock io(ioMutex_);
      // The state is checked under the shared lock, so Close cannot close the transport between
      // this check and Read.
      if (connected_.load() != 1 || !transport_.IsOpen()) {
        n = -2;
      } else {
        // Zeroing leaves the bytes past the `n` read at 0.
        report.fill(0);
        n = transport_.Read(report, kReadPollMs);
      }
    }
    if (n == -2 || n < 0) {
      // Not connected, or the device is gone: wait for the next connection.
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
      continue;
    }
    // Zero bytes means the time-out passed, so stop_ is checked again about every kReadPollMs.
    if (n == 0) continue;
    // The callbacks run with sinkMutex_ held, so SetReportSink and SetWireTap wait for them, and a
    // callback that calls either setter would block forever.
    std::lock_guard lk(sinkMutex_);
    if (tap_) tap_(false, report.data(), int(report.size()));
    if (sink_) sink_(report, n);
  }
}

void CHidDevice::SetReportSink(ReportSink sink) {
  std::lock_guard lk(sinkMutex_);
  sink_ = std::move(sink);
}

void CHidDevice::SetWireTap(WireTap tap) {
  std::lock_guard lk(sinkMutex_);
  tap_ = std::move(tap);
}

void CHidDevice::StartThreads() {
  // A second call while the threads run does nothing.
  if (reader_.joinable()) return;
  stop_.store(false);
  writer_ = std::thread([this] { WriterLoop(); });
  reader_ = std::thread([this] { ReaderLoop(); });
}

void CHidDevice::StopThreads() {
  stop_.store(true);
  // This wakes the writer from its wait; the reader sees stop_ within one poll or nap.
  writeCv_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
  // The writer may have stopped with a report still queued, so the slot is freed here.
  writePending_.store(0);
}

std::string CHidDevice::devicePath() const {
  std::lock_guard lk(pathMutex_);
  return devicePath_;
}

}  // namespace voltarc
