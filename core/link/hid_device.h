// CHidDevice: the one link to the meter. It finds and opens the meter through a
// Transport, writes one output report at a time on its write thread, and keeps a
// reader thread that hands every input report, by value, to a sink.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "core/link/transport.h"

namespace voltarc {

inline constexpr char kNoMeterError[] = "There is no VOLTHOUND connected to a USB port.";
inline constexpr char kCompletedProductString[] = "VOLTHOUND QX572 ";

class CHidDevice {
 public:
  // Called on the reader thread with a copy of each report and the byte count read.
  using ReportSink = std::function<void(const proto::InReport&, int bytes)>;
  // Optional tap that sees every report on the wire (`out` true for sent reports).
  using WireTap = std::function<void(bool out, const std::uint8_t* bytes, int count)>;

  explicit CHidDevice(Transport& transport);
  ~CHidDevice();
  CHidDevice(const CHidDevice&) = delete;
  CHidDevice& operator=(const CHidDevice&) = delete;

  // Enumerates HID interfaces; stores path and ids of the first meter; no open.
  bool FindDevice();
  bool Open();
  void Close();
  std::string GetProductString();
  std::string GetManufacturerString();

  // Queues a copy of `data` for the write thread: 1 issued, 0 refused.
  // Throws NoMeterError when no meter is open.
  int WriteReport(const proto::OutReport& data);

  // Claims the one write slot: false while a write is pending. A claimed slot must be
  // used by WriteReport (which releases it when the write finishes or fails).
  bool TryClaimWrite();

  void SetReportSink(ReportSink sink);
  void SetWireTap(WireTap tap);
  void StartThreads();
  void StopThreads();

  bool connected() const { return connected_.load(std::memory_order_acquire) == 1; }
  bool writePending() const { return writePending_.load(std::memory_order_acquire) == 1; }
  std::string devicePath() const;
  std::uint16_t vendorId() const { return vendorId_; }
  std::uint16_t productId() const { return productId_; }

 private:
  void ReaderLoop();
  void WriterLoop();

  Transport& transport_;
  std::atomic<int> connected_{0};
  std::atomic<int> writePending_{0};
  mutable std::mutex pathMutex_;
  std::string devicePath_;
  std::uint16_t vendorId_ = 0x0483;
  std::uint16_t productId_ = 0x5750;

  // Readers and writers of the transport hold it shared; open and close hold it alone.
  std::shared_mutex ioMutex_;

  std::mutex writeMutex_;
  std::condition_variable writeCv_;
  proto::OutReport outReport_{};
  bool outQueued_ = false;

  std::mutex sinkMutex_;
  ReportSink sink_;
  WireTap tap_;

  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::thread writer_;
};

}  // namespace voltarc
