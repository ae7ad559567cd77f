// The port through which features talk to the meter. One write is outstanding at a
// time: a sender that finds the slot busy is refused (Busy) and its periodic timer sends
// again, as the protocol expects. A completion, when given, is called on the control
// thread once the write has finished or failed.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "core/link/link_error.h"
#include "core/link/protocol.h"

namespace voltarc {

using WriteDone = std::function<void(const LinkStatus&)>;

class MeterSender {
 public:
  virtual ~MeterSender() = default;
  virtual bool connected() const = 0;
  virtual bool writePending() const = 0;
  // Application frame (marker 0x55). Refused with Closed while no meter is open and with
  // Busy while a write is outstanding; otherwise LEN + 4.
  virtual LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                                  WriteDone done = {}) = 0;
  // An application frame that must not be lost to a busy link: it waits behind the write
  // in progress instead of being refused (a bounded queue; Busy only when that is full).
  virtual LinkResult<int> SendCommandQueued(std::uint8_t cmd, std::uint16_t address,
                                        std::span<const std::uint8_t> payload, WriteDone done = {}) {
    return SendCommand(cmd, address, payload, std::move(done));
  }
  // Bootloader frame (marker 0x01), through the same write slot; otherwise LEN + 6.
  virtual LinkResult<int> SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload,
                                      WriteDone done = {}) = 0;
};

// The main window's meter requests, over any sender.
LinkResult<int> RequestLiveBlock(MeterSender& s, proto::LiveIndex index);
LinkResult<int> RequestIdentify(MeterSender& s, std::uint8_t code);
LinkResult<int> RequestConfigBlock(MeterSender& s, std::uint8_t index);
// Block write 0x2E / 0xF180: index, then the 58 bytes of block data (LEN 63).
LinkResult<int> WriteConfigBlock(MeterSender& s, std::uint8_t index, std::span<const std::uint8_t> data58);
LinkResult<int> WriteRegister(MeterSender& s, proto::Reg reg, std::span<const std::uint8_t> value);
LinkResult<int> WriteRegister(MeterSender& s, std::uint16_t reg, std::span<const std::uint8_t> value);
LinkResult<int> ReadRegister(MeterSender& s, proto::Reg reg);
LinkResult<int> ReadRegister(MeterSender& s, std::uint16_t reg);

}  // namespace voltarc
