// The transport port: the only way the program reaches a meter.
//
// Report layout seen by the rest of the program:
//  - an output report is 64 bytes whose byte 0 is the frame marker (0x55 or 0x01);
//  - an input report is 65 bytes whose byte 0 is the first byte the device delivered
//    (0xAA or 0x02); unused tail bytes are zero.
// Each implementation maps this onto its own API (see hidapi_transport.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/link/protocol.h"

namespace voltarc {

struct HidInterfaceInfo {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string product;
  std::string manufacturer;
};

// Raised by a write with no meter open (callers of the frame builders never see it).
class NoMeterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Every HID interface present, in enumeration order.
  virtual std::vector<HidInterfaceInfo> Enumerate() = 0;
  virtual bool Open(const std::string& path) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes one 64-byte output report; false when the system refused it.
  virtual bool Write(const proto::OutReport& report) = 0;
  // Reads one input report into `report`. Returns the number of bytes delivered,
  // 0 when nothing arrived within `timeoutMs`, -1 on an error (device gone).
  virtual int Read(proto::InReport& report, int timeoutMs) = 0;
  virtual std::string ProductString() = 0;
  virtual std::string ManufacturerString() = 0;
};

// hidapi (hidraw backend on Linux).
std::unique_ptr<Transport> MakeHidapiTransport();

}  // namespace voltarc
