// A sender for actions a user or a script takes once: its writes wait behind an
// outstanding one instead of being refused, so a click made while the live poll's write
// is out still reaches the meter.
#pragma once
#include "core/link/meter_link.h"

namespace voltarc {

class QueuedSender final : public MeterSender {
 public:
  explicit QueuedSender(MeterLink& device) : device_(device) {}
  bool connected() const override { return device_.connected(); }
  bool writePending() const override { return device_.writePending(); }
  LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                          WriteDone done = {}) override {
    return device_.SendCommand(cmd, address, payload, WhenBusy::QueueBehind, std::move(done));
  }
  LinkResult<int> SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload, WriteDone done = {}) override {
    return device_.SendBootCommand(type, payload, std::move(done));
  }

 private:
  MeterLink& device_;
};

}  // namespace voltarc
