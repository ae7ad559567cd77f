// A reply from the meter, parsed once from its input report: marker, LEN, command,
// address, index (or identification code) and payload, with bounds-checked accessors.
// Offsets are absolute report offsets (0 = marker), as the protocol tables give them.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "core/link/protocol.h"

namespace voltarc {

// Microseconds on the steady clock: the time base of report arrivals (the reader thread
// stamps each report as it reads it).
std::int64_t SteadyMicrosNow();

// A bootloader reply (marker 0x02): reply code and status; status 255 when the read
// delivered no bytes.
struct BootReply {
  std::uint8_t code = 0;
  std::uint8_t status = 0;
  proto::InReport raw{};  // the whole report (the bootloader's texts follow the status)
  int bytes = 0;          // as read; 0 for a read that delivered nothing
  std::int64_t arrivalUs = 0;  // when it was read (SteadyMicrosNow); 0 if unknown
};

class ReplyView {
 public:
  // An application reply (marker 0xAA); nothing for any other report. `arrivalUs` is when
  // the reader read it (SteadyMicrosNow), 0 when not known.
  static std::optional<ReplyView> Parse(const proto::InReport& report, std::int64_t arrivalUs = 0);

  std::uint8_t len() const { return r_[1]; }
  std::uint8_t cmd() const { return std::uint8_t(r_[proto::kReplyCmdOffset] & proto::kReplyCmdMask); }
  bool Is(proto::Cmd c) const { return cmd() == std::uint8_t(c); }
  // Address (bytes 3-4); meaningless for identification replies.
  std::uint16_t address() const { return proto::U16(r_.data() + proto::kReplyAddrOffset); }
  // Byte 5: block index, or register operation.
  std::uint8_t index() const { return r_[proto::kReplyIndexOffset]; }
  // Byte 3 of an identification echo: the step that was sent.
  std::uint8_t code() const { return r_[3]; }
  // The byte that selects a handler: the code for identification, else the index.
  std::uint8_t selector() const { return Is(proto::Cmd::Identify) ? code() : index(); }

  // Field access at absolute offsets; a field that would run past the report reads 0.
  static constexpr bool Fits(int offset, int width) {
    return offset >= 0 && width >= 0 && offset + width <= proto::kInReportSize;
  }
  std::uint8_t U8(int offset) const { return Fits(offset, 1) ? r_[offset] : 0; }
  std::uint16_t U16(int offset) const { return Fits(offset, 2) ? proto::U16(r_.data() + offset) : 0; }
  std::int16_t I16(int offset) const { return std::int16_t(U16(offset)); }
  std::uint32_t U32(int offset) const { return Fits(offset, 4) ? proto::U32(r_.data() + offset) : 0; }
  std::int32_t I32(int offset) const { return std::int32_t(U32(offset)); }
  // Up to `count` bytes from `offset`, clipped at the end of the report.
  std::span<const std::uint8_t> Bytes(int offset, int count) const;

  const proto::InReport& raw() const { return r_; }
  // When the reader read it (SteadyMicrosNow); 0 when not known.
  std::int64_t arrivalUs() const { return arrivalUs_; }
  // The same, in seconds on the steady clock; nothing when not known.
  std::optional<double> arrivalSeconds() const {
    if (arrivalUs_ == 0) return std::nullopt;
    return double(arrivalUs_) / 1e6;
  }

 private:
  ReplyView(const proto::InReport& r, std::int64_t arrivalUs) : r_(r), arrivalUs_(arrivalUs) {}
  proto::InReport r_;  // a copy: a view outlives the reader's buffer
  std::int64_t arrivalUs_ = 0;
};

}  // namespace voltarc
