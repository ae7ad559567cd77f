// PdCaptureRecord: the 64-byte record of one captured PD or VOOC message, kept in the
// capture store and written unchanged to .data files.
//
//   0     kind (RecordKind)
//   1-2   PD message header, little-endian
//   3..   n data objects, little-endian 32-bit (n = header bits 12-14), zeros up to 35
//   36-37 VBUS voltage sample, signed, 1.25 mV per unit
//   38-39 VBUS current sample, signed, 0.312 mA per unit
//   40-47 seconds since the capture time base, IEEE-754 double, little-endian
//   48-63 zero
// A VOOC record uses bytes 0-5 only: kind, command, data word (little-endian), two bytes.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/pd/pd_protocol.h"

namespace voltarc::pd {

inline constexpr int kRecordBytes = 64;
inline constexpr int kHeaderOffset = 1;
inline constexpr int kObjectsOffset = 3;
inline constexpr int kVbusVoltageOffset = 36;
inline constexpr int kVbusCurrentOffset = 38;
inline constexpr int kVbusSampleBytes = 4;
inline constexpr int kSecondsOffset = 40;
inline constexpr int kMessageAreaBytes = 36;  // kind, header and up to 7 objects, zero padded

// The PD message header of a record (or of a message to send, which has the same start:
// kind, header, objects), read little-endian; `b` holds at least kObjectsOffset bytes.
inline std::uint16_t HeaderOf(std::span<const std::uint8_t> b) {
  return std::uint16_t(b[kHeaderOffset] | b[kHeaderOffset + 1] << 8);
}

struct PdCaptureRecord {
  std::array<std::uint8_t, kRecordBytes> bytes{};

  static PdCaptureRecord FromBytes(std::span<const std::uint8_t> b) {
    PdCaptureRecord r;
    std::memcpy(r.bytes.data(), b.data(), b.size() < r.bytes.size() ? b.size() : r.bytes.size());
    return r;
  }

  std::uint8_t kind() const { return bytes[0]; }
  std::uint16_t header() const { return HeaderOf(bytes); }
  int type() const { return int(header::kType.Of(header())); }
  int objectCount() const { return int(header::kObjectCount.Of(header())); }
  bool extended() const { return header::kExtended.Flag(header()); }
  int messageId() const { return int(header::kMessageId.Of(header())); }
  // Data object i (0..6); every index lies inside the message area.
  std::uint32_t object(int i) const {
    const int o = kObjectsOffset + 4 * i;
    return std::uint32_t(bytes[o]) | std::uint32_t(bytes[o + 1]) << 8 | std::uint32_t(bytes[o + 2]) << 16 |
           std::uint32_t(bytes[o + 3]) << 24;
  }
  std::int16_t vbusVoltageRaw() const { return std::int16_t(bytes[kVbusVoltageOffset] | bytes[kVbusVoltageOffset + 1] << 8); }
  std::int16_t vbusCurrentRaw() const { return std::int16_t(bytes[kVbusCurrentOffset] | bytes[kVbusCurrentOffset + 1] << 8); }
  double vbusVolts() const { return vbusVoltageRaw() * kVbusVoltsPerUnit; }
  double vbusAmps() const { return vbusCurrentRaw() * kVbusAmpsPerUnit; }
  double seconds() const {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | bytes[kSecondsOffset + i];
    return std::bit_cast<double>(u);
  }
  void setSeconds(double s) {
    std::uint64_t u = std::bit_cast<std::uint64_t>(s);
    for (int i = 0; i < 8; ++i) bytes[kSecondsOffset + i] = std::uint8_t(u >> (8 * i));
  }
  void setVbusSample(std::span<const std::uint8_t, kVbusSampleBytes> sample) {
    std::memcpy(bytes.data() + kVbusVoltageOffset, sample.data(), kVbusSampleBytes);
  }
  void setVbusSample(std::int16_t voltageRaw, std::int16_t currentRaw) {
    bytes[36] = std::uint8_t(voltageRaw);
    bytes[37] = std::uint8_t(std::uint16_t(voltageRaw) >> 8);
    bytes[38] = std::uint8_t(currentRaw);
    bytes[39] = std::uint8_t(std::uint16_t(currentRaw) >> 8);
  }

  // VOOC fields.
  std::uint8_t voocCommand() const { return bytes[1]; }
  std::uint16_t voocWord() const { return std::uint16_t(bytes[2] | bytes[3] << 8); }

  bool isVooc() const { return kind() == std::uint8_t(RecordKind::Vooc); }
  bool isHardReset() const { return kind() == std::uint8_t(RecordKind::HardReset); }
  // A GoodCRC control message on any SOP: the message hiding folds into the row before it.
  bool isGoodCrc() const {
    return IsPdMessageKind(kind()) && objectCount() == 0 && type() == int(ControlMsg::GoodCRC);
  }

  friend bool operator==(const PdCaptureRecord&, const PdCaptureRecord&) = default;
};
static_assert(sizeof(PdCaptureRecord) == kRecordBytes);

// The bytes a record given from its kind byte on must have: a PD message or a hard reset its
// kind, its header and the data objects the header announces, a VOOC packet its six bytes;
// anything else (an empty slot) its kind byte alone.
inline std::size_t RecordBytesNeeded(std::span<const std::uint8_t> b) {
  if (b.empty()) return 1;
  if (b[0] == std::uint8_t(RecordKind::Vooc)) return kVoocRecordBytes;
  if (!IsCaptureKind(b[0])) return 1;
  if (b.size() < std::size_t(kObjectsOffset)) return kObjectsOffset;
  return std::size_t(kObjectsOffset) + 4 * header::kObjectCount.Of(HeaderOf(b));
}

// Builds a PD message record (kind, header, objects); the header's object count is the caller's.
inline PdCaptureRecord MakePdRecord(RecordKind kind, std::uint16_t header, std::span<const std::uint32_t> objects = {}) {
  PdCaptureRecord r;
  r.bytes[0] = std::uint8_t(kind);
  r.bytes[kHeaderOffset] = std::uint8_t(header);
  r.bytes[kHeaderOffset + 1] = std::uint8_t(header >> 8);
  for (std::size_t i = 0; i < objects.size() && i < std::size_t(kMaxObjects); ++i)
    for (int b = 0; b < 4; ++b) r.bytes[kObjectsOffset + 4 * i + b] = std::uint8_t(objects[i] >> (8 * b));
  return r;
}

// A message header from its fields.
inline constexpr std::uint16_t MakeHeader(int type, int objects, int messageId, bool powerRoleOrPlug, bool dfp,
                                          int revision = 2, bool extended = false) {
  return std::uint16_t(header::kType.Make(std::uint32_t(type)) | header::kDataRole.Make(dfp) |
                       header::kRevision.Make(std::uint32_t(revision)) | header::kPowerRole.Make(powerRoleOrPlug) |
                       header::kMessageId.Make(std::uint32_t(messageId)) | header::kObjectCount.Make(std::uint32_t(objects)) |
                       header::kExtended.Make(extended));
}

}  // namespace voltarc::pd
