// Frame builders for application and bootloader requests, and the CRC they carry.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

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

}  // namespace voltarc
