// The transport port: the only way the program reaches a meter.
//
// Report layout seen by the rest of the program:
//  - an output report is 64 bytes whose byte 0 is the frame marker (0x55 or 0x01);
//  - an input report is 65 bytes whose byte 0 is the first byte the device delivered
//    (0xAA or 0x02); unused tail bytes are zero.
// Each implementation maps this onto its own API (see hidapi_transport.cpp). Failures
// become one LinkError at this boundary.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/link/link_error.h"
#include "core/link/protocol.h"

namespace voltarc {

struct HidInterfaceInfo {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string product;
  std::string manufacturer;
  std::string serial;  // the HID serial string; empty when the device has none
};

// Plugging and system sleep, as far as a transport knows of them itself (the simulated
// meter does; a real bus is watched by enumeration).
enum class HostEventKind { Arrival, Removal, Suspend, Resume };
struct HostEvent {
  HostEventKind kind;
  std::string path;
};

inline constexpr int kHotplugPollPeriodMs = 1000;

class Transport {
 public:
  virtual ~Transport() = default;
  // Every HID interface present, in enumeration order.
  virtual std::vector<HidInterfaceInfo> Enumerate() = 0;
  // NotFound, PermissionDenied (with the path) or another kind with the system's reason.
  virtual LinkStatus Open(const std::string& path) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes one 64-byte output report.
  virtual LinkStatus Write(const proto::OutReport& report) = 0;
  // Reads one input report into `report`: the number of bytes delivered, 0 when nothing
  // arrived within `timeoutMs`; Closed when no meter is open, ReadFailed when the system
  // failed the read (the meter is gone).
  virtual LinkResult<int> Read(proto::InReport& report, int timeoutMs) = 0;
  virtual std::string ProductString() = 0;
  virtual std::string ManufacturerString() = 0;

  // Events the transport knows of itself, each delivered once; empty for a real bus.
  virtual std::vector<HostEvent> TakeHostEvents() { return {}; }
  // How often the hot-plug watcher should look.
  virtual int HotplugPeriodMs() const { return kHotplugPollPeriodMs; }
  // True when TakeHostEvents tells every plug event (no enumeration needed).
  virtual bool ReportsOwnEvents() const { return false; }
};

// hidapi (hidraw backend on Linux).
std::unique_ptr<Transport> MakeHidapiTransport();

}  // namespace voltarc
