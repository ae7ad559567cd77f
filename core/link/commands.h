// Senders of application and bootloader frames over the one link.
#pragma once
#include <cstdint>
#include <span>

#include "core/link/frame.h"
#include "core/link/hid_device.h"

namespace voltarc {

inline constexpr std::uint16_t kSendRefused = 0xFFFF;

// Builds an application frame and writes it. Refuses (returns 0xFFFF) unless the link
// is connected and no write is pending; otherwise returns LEN + 4. Safe to call from
// any thread: the write slot is claimed atomically.
std::uint16_t SendCommand(CHidDevice& link, std::uint8_t cmd, std::uint16_t address,
                          std::span<const std::uint8_t> payload = {});
inline std::uint16_t SendCommand(CHidDevice& link, proto::Cmd cmd, std::uint16_t address,
                                 std::span<const std::uint8_t> payload = {}) {
  return SendCommand(link, std::uint8_t(cmd), address, payload);
}

// Builds a bootloader frame and writes it; refuses (returns 0) while not connected.
// Returns LEN + 6.
std::uint16_t SendBootCommand(CHidDevice& link, std::uint8_t type, std::span<const std::uint8_t> payload);

// The main window's meter requests (what other windows ask it to send).
std::uint16_t RequestLiveBlock(CHidDevice& link, proto::LiveIndex index);
std::uint16_t RequestIdentify(CHidDevice& link, std::uint8_t code);
std::uint16_t RequestConfigBlock(CHidDevice& link, std::uint8_t index);
std::uint16_t WriteRegister(CHidDevice& link, proto::Reg reg, std::span<const std::uint8_t> value);
std::uint16_t ReadRegister(CHidDevice& link, proto::Reg reg);

}  // namespace voltarc
