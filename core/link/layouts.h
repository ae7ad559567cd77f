// Wire layouts of the meter's replies and written blocks: every field's offset, width,
// signedness, scale and unit, written once. The decoder, the simulated meter's encoder
// and the CLI all read them from here; golden reports in the tests pin each table to
// the protocol, byte by byte, so a wrong offset cannot hide on both sides at once.
#pragma once
#include <cstdint>
#include <span>

#include "core/link/protocol.h"

namespace voltarc::layout {

struct Field {
  int offset = -1;  // absolute report offset (0 = marker); -1: not in this reply
  int width = 0;    // bytes, little-endian
  bool isSigned = false;
  double scale = 1;  // value = raw * scale, in `unit`
  const char* unit = "";
  constexpr bool present() const { return offset >= 0; }
};

// Raw integer of a field (0 for an absent field or one that would run past `bytes`).
std::int64_t Raw(std::span<const std::uint8_t> bytes, const Field& f);
// Raw * scale.
double Value(std::span<const std::uint8_t> bytes, const Field& f);
// Writes a raw integer (truncated to the field's width); nothing for an absent field.
void PutRaw(std::span<std::uint8_t> bytes, const Field& f, std::int64_t raw);
// Writes value / scale rounded to the nearest integer, clamped to the field's range.
void PutValue(std::span<std::uint8_t> bytes, const Field& f, double value);

// Live-data replies: index 0 (full) and index 1 (short form, no group fields).
struct LiveLayout {
  // The offline group the meter is filling (index 0 only): the 24-byte group entry.
  Field groupCapacityMah{}, groupEnergyMwh{}, groupDuration{}, groupRecords{}, groupFurther{};
  Field groupCapacityRest{}, groupEnergyRest{};
  Field voltage{}, current{}, power{}, dPlus{}, dMinus{}, temperature{}, rateIndex{}, status{};
  Field pdPresent{}, pdFlags{}, pdRevision{};  // index 0 only
};

inline constexpr LiveLayout kLiveFull{
    .groupCapacityMah = {6, 4, false, 1, "mAh"},
    .groupEnergyMwh = {10, 4, false, 1, "mWh"},
    .groupDuration = {14, 4, false, 0.1, "s"},
    .groupRecords = {18, 2, false, 1, "records"},
    .groupFurther = {20, 2, false, 1, ""},
    .groupCapacityRest = {22, 4, true, 1, "mA·ms"},
    .groupEnergyRest = {26, 4, true, 1, "mW·ms"},
    .voltage = {30, 4, true, 1e-6, "V"},
    .current = {34, 4, true, 1e-6, "A"},
    .power = {38, 4, true, 1e-6, "W"},
    .dPlus = {42, 4, true, 1e-3, "V"},
    .dMinus = {46, 4, true, 1e-3, "V"},
    .temperature = {58, 2, true, 0.1, "°C"},
    .rateIndex = {60, 1, false, 1, ""},
    .status = {61, 1, false, 1, ""},      // bit 0: recording offline
    .pdPresent = {62, 1, false, 1, ""},   // bit 0: a PD contract is present
    .pdFlags = {63, 1, false, 1, ""},     // bit 0: kept, not shown
    .pdRevision = {64, 1, false, 1, ""},  // bits 0-1: PD 1.0 to 4.0
};

inline constexpr LiveLayout kLiveShort{
    .voltage = {6, 4, true, 1e-6, "V"},
    .current = {10, 4, true, 1e-6, "A"},
    .power = {14, 4, true, 1e-6, "W"},
    .dPlus = {18, 4, true, 1e-3, "V"},
    .dMinus = {22, 4, true, 1e-3, "V"},
    .temperature = {34, 2, true, 0.1, "°C"},
    .rateIndex = {36, 1, false, 1, ""},
    .status = {37, 1, false, 1, ""},
};

inline constexpr int kGroupEntryOffset = 6;  // the group fields as one 24-byte entry
inline constexpr int kGroupEntrySize = 24;

inline const LiveLayout* LiveLayoutFor(int index) {
  return index == int(proto::LiveIndex::Live) ? &kLiveFull
         : index == int(proto::LiveIndex::LiveShort) ? &kLiveShort
                                                     : nullptr;
}

// Fast-sample reply (index 10): two runs of 14 signed 16-bit samples.
struct FastBlockLayout {
  Field voltageSample;  // sample k at offset + 2k, raw ADC counts
  Field currentSample;
  int samples;
};
inline constexpr FastBlockLayout kFastBlock{{6, 2, true, 1, "count"}, {34, 2, true, 1, "count"}, 14};
inline constexpr Field FastSampleAt(const Field& first, int k) {
  return {first.offset + 2 * k, first.width, first.isSigned, first.scale, first.unit};
}

// Configuration block reply (0x22 / 0xF180, index 0 or 1): the fast-sample gains.
struct ConfigGainsLayout {
  Field gainV, gainI, offsetI;
};
inline constexpr ConfigGainsLayout kConfigGains{{22, 4, true, 1e-5, ""}, {26, 4, true, 1e-5, ""}, {30, 4, true, 1e-6, "A"}};

// Identification echo of step 3 (command 0x10): firmware version and build.
struct IdentifyReplyLayout {
  Field version, build;
};
inline constexpr IdentifyReplyLayout kIdentifyReply{{22, 4, false, 1, ""}, {26, 4, false, 1, ""}};

// Register reply (0x31): the operation at 5, the value byte at 6.
struct RegisterReplyLayout {
  Field operation, value, word;  // word: the 32-bit value at offset 5 (operation in its low byte)
};
inline constexpr RegisterReplyLayout kRateRegisterReply{{5, 1, false, 1, ""}, {6, 1, false, 1, ""}, {5, 4, false, 1, ""}};

// Configuration block write (0x2E / 0xF180): index at 5, 58 data bytes from 6 to 63.
inline constexpr int kBlockWriteIndexOffset = 5;
inline constexpr int kBlockDataOffset = 6;

}  // namespace voltarc::layout
