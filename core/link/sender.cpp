/*
 * Builds the payload of each main-window request and passes it to MeterSender::SendCommand,
 * returning that result as it is, so a Busy or Closed refusal reaches the caller untouched. Block
 * reads and identification send one selector byte. Register access puts the register number in the
 * frame's address field and the operation byte first, which is what the register routes match on.
 */
#include "core/link/sender.h"

#include <vector>

namespace voltarc {

LinkResult<int> RequestLiveBlock(MeterSender& s, proto::LiveIndex index) {
  const std::uint8_t p[] = {std::uint8_t(index)};
  return s.SendCommand(std::uint8_t(proto::Cmd::BlockRead), proto::kAddrLive, p);
}

LinkResult<int> RequestIdentify(MeterSender& s, std::uint8_t code) {
  const std::uint8_t p[] = {code};
  // Identification frames carry address 0; only the code byte selects the step.
  return s.SendCommand(std::uint8_t(proto::Cmd::Identify), 0, p);
}

LinkResult<int> RequestConfigBlock(MeterSender& s, std::uint8_t index) {
  const std::uint8_t p[] = {index};
  return s.SendCommand(std::uint8_t(proto::Cmd::BlockRead), proto::kAddrConfig, p);
}

LinkResult<int> WriteConfigBlock(MeterSender& s, std::uint8_t index, std::span<const std::uint8_t> data58) {
  // The payload is always the index plus a full block, zero-filled. Ten bytes of data fill bytes 1
  // to 10 and leave the rest zero, and data longer than a block is cut to it.
  std::vector<std::uint8_t> p(1 + proto::kConfigBlockDataSize, 0);
  p[0] = index;
  for (std::size_t i = 0; i < data58.size() && i < std::size_t(proto::kConfigBlockDataSize); ++i) p[1 + i] = data58[i];
  return s.SendCommand(std::uint8_t(proto::Cmd::BlockWrite), proto::kAddrConfig, p);
}

LinkResult<int> WriteRegister(MeterSender& s, std::uint16_t reg, std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> p;
  p.reserve(value.size() + 1);
  p.push_back(proto::kRegWrite);
  p.insert(p.end(), value.begin(), value.end());
  return s.SendCommand(std::uint8_t(proto::Cmd::RegisterAccess), reg, p);
}

LinkResult<int> WriteRegister(MeterSender& s, proto::Reg reg, std::span<const std::uint8_t> value) {
  return WriteRegister(s, std::uint16_t(reg), value);
}

LinkResult<int> ReadRegister(MeterSender& s, std::uint16_t reg) {
  const std::uint8_t p[] = {proto::kRegRead};
  return s.SendCommand(std::uint8_t(proto::Cmd::RegisterAccess), reg, p);
}

LinkResult<int> ReadRegister(MeterSender& s, proto::Reg reg) { return ReadRegister(s, std::uint16_t(reg)); }

}  // namespace voltarc
