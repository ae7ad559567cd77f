/*
 * Sends requests to the meter. SendCommand and SendBootCommand build an application or bootloader
 * frame and write it as one report. The Request and Register helpers wrap SendCommand with
 * one-byte or register payloads. Results are frame byte counts, with kSendRefused or 0 meaning
 * nothing was sent.
 */
#include "core/link/commands.h"

#include <random>
#include <vector>

namespace voltarc {

std::uint16_t SendCommand(CHidDevice& link, std::uint8_t cmd, std::uint16_t address,
                          std::span<const std::uint8_t> payload) {
  if (!link.connected()) return kSendRefused;
  BuiltFrame frame;
  if (!BuildAppFrame(cmd, address, payload, frame)) return kSendRefused;
  // The write slot is claimed only after the frame is built, so an oversized payload never takes
  // it.
  if (!link.TryClaimWrite()) return kSendRefused;
  try {
    if (link.WriteReport(frame.report) == 0) return kSendRefused;
  } catch (const NoMeterError&) {
    return kSendRefused;  // closed between the check and the write: same as disconnected
  }
  // LEN counts from offset 1 to the last payload byte; adding the marker, the sum and the two CRC
  // bytes gives the full frame size.
  return std::uint16_t(frame.len + 4);
}

std::uint16_t SendBootCommand(CHidDevice& link, std::uint8_t type, std::span<const std::uint8_t> payload) {
  if (!link.connected()) return 0;
  // Seeded once per thread, so concurrent boot sends do not share generator state.
  static thread_local std::minstd_rand rng{std::random_device{}()};
  BuiltFrame frame;
  if (!BuildBootFrame(type, payload, [] { return std::uint8_t(rng()); }, frame)) return 0;
  try {
    if (link.WriteReport(frame.report) == 0) return 0;
  } catch (const NoMeterError&) {
    return 0;
  }
  // Two more than the application count, for the random bytes after the CRC.
  return std::uint16_t(frame.len + 6);
}

std::uint16_t RequestLiveBlock(CHidDevice& link, proto::LiveIndex index) {
  const std::uint8_t p[] = {std::uint8_t(index)};
  return SendCommand(link, proto::Cmd::BlockRead, proto::kAddrLive, p);
}

std::uint16_t RequestIdentify(CHidDevice& link, std::uint8_t code) {
  const std::uint8_t p[] = {code};
  return SendCommand(link, proto::Cmd::Identify, 0, p);
}

std::uint16_t RequestConfigBlock(CHidDevice& link, std::uint8_t index) {
  const std::uint8_t p[] = {index};
  return SendCommand(link, proto::Cmd::BlockRead, proto::kAddrConfig, p);
}

std::uint16_t WriteRegister(CHidDevice& link, proto::Reg reg, std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> p;
  p.reserve(value.size() + 1);
  // The operation byte comes first, so the meter reads it as the index and reads the value from
  // Data(0) on.
  p.push_back(proto::kRegWrite);
  p.insert(p.end(), value.begin(), value.end());
  return SendCommand(link, proto::Cmd::RegisterAccess, std::uint16_t(reg), p);
}

std::uint16_t ReadRegister(CHidDevice& link, proto::Reg reg) {
  const std::uint8_t p[] = {proto::kRegRead};
  return SendCommand(link, proto::Cmd::RegisterAccess, std::uint16_t(reg), p);
}

}  // namespace voltarc
