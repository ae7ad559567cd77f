// Builds the reports the meter sends: an application reply (marker, length, command, address,
// index) with its fields set through the layouts of core/link/layouts.h, and a bootloader
// reply. Every simulated peer answers through it, and so do the tests that play the meter.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/link/layouts.h"
#include "core/link/protocol.h"
#include "core/link/reply.h"

namespace voltarc {

class ReplyBuilder {
 public:
  // An application reply to command `cmd` (the byte as the meter sends it: the host reads
  // only its low six bits) for `address` and `index`.
  ReplyBuilder(std::uint8_t cmd, std::uint16_t address, std::uint8_t index);
  ReplyBuilder(proto::Cmd cmd, std::uint16_t address, std::uint8_t index)
      : ReplyBuilder(std::uint8_t(cmd), address, index) {}
  // The echo of identification step `code` (command 0x10: no address, the code at offset 3).
  static ReplyBuilder Identify(std::uint8_t code);
  // A register reply (command 0x31): operation 1 (write acknowledged) or 3 (read reply).
  static ReplyBuilder Register(std::uint16_t reg, std::uint8_t operation);
  static ReplyBuilder Register(proto::Reg reg, std::uint8_t operation) {
    return Register(std::uint16_t(reg), operation);
  }
  // A block read reply at the live address with `index`.
  static ReplyBuilder Live(proto::LiveIndex index) {
    return ReplyBuilder(proto::Cmd::BlockRead, proto::kAddrLive, std::uint8_t(index));
  }

  ReplyBuilder& Raw(const layout::Field& f, std::int64_t raw);
  ReplyBuilder& Value(const layout::Field& f, double value);
  // Bytes copied from `offset` on (clipped at the end of the report).
  ReplyBuilder& Bytes(int offset, std::span<const std::uint8_t> bytes);
  ReplyBuilder& Bytes(int offset, std::initializer_list<std::uint8_t> bytes) {
    return Bytes(offset, std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
  }

  const proto::InReport& report() const { return r_; }
  operator const proto::InReport&() const { return r_; }
  ReplyView view() const { return *ReplyView::Parse(r_); }
  // The report's bytes, for a layout's setters.
  std::span<std::uint8_t> bytes() { return {r_.data(), r_.size()}; }

 private:
  ReplyBuilder() = default;
  proto::InReport r_{};
};

// A register reply carrying one value byte (the acknowledgement of a write, a value read).
proto::InReport RegisterReply(std::uint16_t reg, std::uint8_t operation, std::uint8_t value);

// A bootloader reply: the command type answered and the status.
proto::InReport BootReplyReport(std::uint8_t type, std::uint8_t status);

}  // namespace voltarc
