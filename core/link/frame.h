// Frame builders for application and bootloader requests, and the CRC they carry.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include <optional>

#include "core/link/protocol.h"

namespace voltarc {

// CRC-16/MODBUS: init 0xFFFF, reflected polynomial 0xA001, no final XOR.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count);

struct BuiltFrame {
  proto::OutReport report{};
  int len = 0;  // LEN byte: bytes from offset 1 to the last payload byte
};

// Application frame (marker 0x55). For command 0x10 the first payload byte is the
// code byte at offset 3 (1 when the payload is empty) and the address is unused.
// Returns nothing when the payload does not fit (LEN above 63).
bool BuildAppFrame(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                   BuiltFrame& out);

// Bootloader frame (marker 0x01) with two random trailer bytes from `random`.
bool BuildBootFrame(std::uint8_t type, std::span<const std::uint8_t> payload,
                    const std::function<std::uint8_t()>& random, BuiltFrame& out);

// An application request as the meter reads it (the simulated peers and the replay's
// matching read requests through it).
class AppRequest {
 public:
  // Nothing for a report that is not an application frame.
  static std::optional<AppRequest> Parse(const proto::OutReport& report);

  std::uint8_t length() const;
  std::uint8_t cmd() const;
  bool Is(proto::Cmd c) const { return cmd() == std::uint8_t(c); }
  // Identification (command 0x10): the step asked for.
  std::uint8_t code() const;
  // Every other command: the address, and the payload's first byte (block index or
  // register operation).
  std::uint16_t address() const;
  std::uint8_t index() const;
  // Payload bytes after the index (register value, record numbers, block data), from 0.
  std::uint8_t Data(int i) const;
  std::uint16_t DataU16(int i) const;
  const std::uint8_t* data() const;
  const proto::OutReport& raw() const { return r_; }

 private:
  explicit AppRequest(const proto::OutReport& r) : r_(r) {}
  const proto::OutReport& r_;
};

}  // namespace voltarc
