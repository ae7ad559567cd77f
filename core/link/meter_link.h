// MeterLink: the one link to the meter. It finds and opens the meter through a
// Transport, writes output reports from one queue on its write thread, and keeps a
// reader thread that hands every input report, by value, to a sink.
//
// Writes: at most one application write is outstanding (a sender that finds one pending
// is refused with Busy and sends again on its next tick). Every write reports its
// completion; the connection hands completions to the control thread. Without threads
// (tests), ServiceWrites() runs the write thread's own step on the caller's thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/link/device_choice.h"
#include "core/link/device_claim.h"
#include "core/link/sender.h"
#include "core/link/transport.h"

namespace voltarc {

inline constexpr char kNoMeterError[] = "There is no VOLTHOUND connected to a USB port.";
inline constexpr char kCompletedProductString[] = "VOLTHOUND QX572 ";

// How a write meets an outstanding one.
enum class WhenBusy {
  Refuse,       // the protocol's rule for every periodic request
  QueueBehind,  // waits its turn (requests that must not be lost)
};

class MeterLink final : public MeterSender {
 public:
  // Called on the reader thread with a copy of each report and the byte count read.
  using ReportSink = std::function<void(const proto::InReport&, int bytes)>;
  // Optional tap that sees every report on the wire (`out` true for sent reports); `ok`
  // is false for a sent report the system refused, and for a read that completed with no
  // bytes but left a bootloader marker in place.
  using WireTap = std::function<void(bool out, const std::uint8_t* bytes, int count, bool ok)>;
  // Optional tap told of every successful open, with the strings the meter gives then.
  using OpenTap = std::function<void(const std::string& manufacturer, const std::string& product)>;
  // Receives each completion to run; the connection runs them on the control thread.
  using CompletionSink = std::function<void(std::function<void()>)>;

  explicit MeterLink(Transport& transport);
  ~MeterLink() override;
  MeterLink(const MeterLink&) = delete;
  MeterLink& operator=(const MeterLink&) = delete;

  // Enumerates HID interfaces; stores path and ids of the meter to use; no open. Without
  // a choice that is the first meter; with one (or when several meters were present at the
  // first find) the meter found first stays bound: by its serial where it has one, so a
  // re-plug on another path is followed, else by its path; a bound meter without a serial
  // that leaves its path is followed to the first meter of the same vendor, product and
  // strings that appears on a new path no other process has claimed (see device_claim.h).
  bool FindDevice();
  // `--device PATH|SERIAL|N` (see device_choice.h); set before the first FindDevice.
  void SetDeviceChoice(std::string choice);
  std::string deviceChoice() const;
  // The meters present now (what `devices` lists).
  std::vector<HidInterfaceInfo> PresentMeters() { return ListMeters(transport_); }
  // Where the claims of bound meters are kept (tests); empty: the default (device_claim.h).
  void SetClaimFolder(std::string folder);
  // The interface FindDevice last took (path, ids, strings, serial).
  HidInterfaceInfo deviceInfo() const;
  // True once FindDevice has bound a meter to follow (see FindDevice).
  bool bound() const;
  LinkStatus Open();
  void Close();
  std::string GetProductString();
  std::string GetManufacturerString();

  // ---- MeterSender ----
  bool connected() const override { return connected_.load(std::memory_order_acquire) == 1; }
  bool writePending() const override { return outstanding_.load(std::memory_order_acquire) > 0; }
  LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                          WriteDone done = {}) override;
  LinkResult<int> SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload,
                              WriteDone done = {}) override;
  LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                          WhenBusy whenBusy, WriteDone done = {});
  LinkResult<int> SendCommandQueued(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                                WriteDone done = {}) override {
    return SendCommand(cmd, address, payload, WhenBusy::QueueBehind, std::move(done));
  }
  static constexpr int kMaxQueuedWrites = 16;

  // Queues one output report (any thread). Closed when no meter is open; Busy while a
  // write is outstanding unless `whenBusy` says to queue behind it.
  LinkStatus Submit(const proto::OutReport& report, WriteDone done = {}, WhenBusy whenBusy = WhenBusy::Refuse);
  // Performs every queued write on the calling thread; returns how many.
  int ServiceWrites();

  void SetReportSink(ReportSink sink);
  void SetWireTap(WireTap tap);
  void SetOpenTap(OpenTap tap);
  void SetCompletionSink(CompletionSink sink);
  void StartThreads();
  void StopThreads();
  bool threadsRunning() const { return reader_.joinable(); }

  std::string devicePath() const;
  std::uint16_t vendorId() const { return vendorId_; }
  std::uint16_t productId() const { return productId_; }

 private:
  struct QueuedWrite {
    proto::OutReport report;
    WriteDone done;
  };
  bool WriteOne();  // the write thread's step: false when the queue was empty
  void ReaderLoop();
  void WriterLoop();
  void Complete(WriteDone done, const LinkStatus& result);

  Transport& transport_;
  std::atomic<int> connected_{0};
  std::atomic<int> outstanding_{0};
  mutable std::mutex pathMutex_;
  std::string devicePath_;
  HidInterfaceInfo deviceInfo_;
  std::string choice_;       // --device as given
  bool bound_ = false;       // the meter first found is the one to follow
  std::string boundSerial_;  // its serial, when it has one
  std::vector<std::string> seenWithBound_;  // paths present when the bound meter was last seen
  DeviceClaim claim_;
  std::uint16_t vendorId_ = 0x0483;
  std::uint16_t productId_ = 0x5750;

  // Readers and writers of the transport hold it shared; open and close hold it alone.
  std::shared_mutex ioMutex_;

  std::mutex writeMutex_;
  std::condition_variable writeCv_;
  std::deque<QueuedWrite> writes_;

  std::mutex sinkMutex_;
  ReportSink sink_;
  WireTap tap_;
  OpenTap openTap_;
  std::atomic<bool> openTapSet_{false};  // read under the transport's lock, where the tap's may not be taken
  CompletionSink completions_;

  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::thread writer_;
};

}  // namespace voltarc
