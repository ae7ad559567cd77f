// Wire layouts of the meter's replies and written blocks, and of the bootloader's frames:
// every field's offset, width, signedness, scale and unit, written once. The decoders, the
// simulated meter's encoders (through ReplyBuilder, core/link/reply_builder.h) and the CLI
// all read them from here; golden reports in the tests pin each table to the protocol, byte
// by byte, so a wrong offset cannot hide on both sides at once.
#pragma once
#include <cstdint>
#include <span>

#include "core/link/protocol.h"

namespace voltarc::layout {

struct Field {
  int offset = -1;  // absolute report offset (0 = marker); -1: not in this reply
  int width = 0;    // bytes, little-endian unless bigEndian
  bool isSigned = false;
  double scale = 1;  // value = raw * scale, in `unit`
  const char* unit = "";
  bool bigEndian = false;  // the bootloader's payload fields
  constexpr bool present() const { return offset >= 0; }
};

// The same field `by` bytes further on (a field of an entry that lies at `by`).
inline constexpr Field Shifted(const Field& f, int by) {
  return {f.offset + by, f.width, f.isSigned, f.scale, f.unit, f.bigEndian};
}

// Raw integer of a field (0 for an absent field or one that would run past `bytes`).
std::int64_t Raw(std::span<const std::uint8_t> bytes, const Field& f);
// Raw * scale.
double Value(std::span<const std::uint8_t> bytes, const Field& f);
// Writes a raw integer (truncated to the field's width); nothing for an absent field.
void PutRaw(std::span<std::uint8_t> bytes, const Field& f, std::int64_t raw);
// Writes value / scale rounded to the nearest integer, clamped to the field's range.
void PutValue(std::span<std::uint8_t> bytes, const Field& f, double value);
// raw * scale, a decimal fraction applied as a division by its whole inverse (so that
// 5100000 * 1e-6 gives exactly 5.1, as 5100000 / 1e6 does).
double Scale(double raw, double scale);

// ---- application request header, as the meter reads it ----

// Marker 0x55, LEN (the bytes from the command to the last payload byte less one), the
// command, then either the identification step (command 0x10) or the address; what follows
// the address is the payload: block index or register operation first, then data.
struct RequestHeaderLayout {
  Field marker, length, command, code, address, index;
  int payload;  // offset of the payload after the address
};
inline constexpr RequestHeaderLayout kRequestHeader{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {5, 1}, 5};

// ---- application reply header (offsets of protocol.h) ----

struct ReplyHeaderLayout {
  Field marker, length, command, address, index;
  Field code;  // identification replies: the echoed step, where others carry the address
};
inline constexpr ReplyHeaderLayout kReplyHeader{
    {0, 1}, {1, 1}, {proto::kReplyCmdOffset, 1}, {proto::kReplyAddrOffset, 2}, {proto::kReplyIndexOffset, 1},
    {proto::kReplyAddrOffset, 1}};
// What the meter puts in the length byte of every application reply (the host ignores it).
inline constexpr std::uint8_t kReplyLength = 0x3F;

// ---- offline recording group entry (24 bytes), offsets within the entry ----

struct GroupEntryLayout {
  Field capacityMah, energyMwh, duration, records, further, capacityRest, energyRest;
  int size;
};
inline constexpr GroupEntryLayout kGroupEntry{
    .capacityMah = {0, 4, false, 1, "mAh"},
    .energyMwh = {4, 4, false, 1, "mWh"},
    .duration = {8, 4, false, 0.1, "s"},
    .records = {12, 2, false, 1, "records"},
    .further = {14, 2, false, 1, ""},  // carried along unchanged
    .capacityRest = {16, 4, true, 1, "mA·ms"},
    .energyRest = {20, 4, true, 1, "mW·ms"},
    .size = 24,
};
// Remainder units per whole unit: mA·ms per mAh, mW·ms per mWh.
inline constexpr double kRemainderPerWhole = 3600000.0;

// Live-data replies: index 0 (full) and index 1 (short form, no group fields).
struct LiveLayout {
  // The offline group the meter is filling (index 0 only): the 24-byte group entry.
  Field groupCapacityMah{}, groupEnergyMwh{}, groupDuration{}, groupRecords{}, groupFurther{};
  Field groupCapacityRest{}, groupEnergyRest{};
  Field voltage{}, current{}, power{}, dPlus{}, dMinus{}, temperature{}, rateIndex{}, status{};
  Field pdPresent{}, pdFlags{}, pdRevision{};  // index 0 only
};

inline constexpr int kGroupEntryOffset = 6;  // the group fields as one 24-byte entry
inline constexpr int kGroupEntrySize = kGroupEntry.size;

inline constexpr LiveLayout kLiveFull{
    .groupCapacityMah = Shifted(kGroupEntry.capacityMah, kGroupEntryOffset),
    .groupEnergyMwh = Shifted(kGroupEntry.energyMwh, kGroupEntryOffset),
    .groupDuration = Shifted(kGroupEntry.duration, kGroupEntryOffset),
    .groupRecords = Shifted(kGroupEntry.records, kGroupEntryOffset),
    .groupFurther = Shifted(kGroupEntry.further, kGroupEntryOffset),
    .groupCapacityRest = Shifted(kGroupEntry.capacityRest, kGroupEntryOffset),
    .groupEnergyRest = Shifted(kGroupEntry.energyRest, kGroupEntryOffset),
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

// Bit of the status byte (offset 61 in the full form, 37 in the short one).
inline constexpr std::uint8_t kRecordingBit = 0x01;  // the meter is recording offline
inline constexpr std::uint8_t kPdPresentBit = 0x01;
inline constexpr std::uint8_t kPdFlagBit = 0x01;
inline constexpr std::uint8_t kPdRevisionMask = 0x03;

inline const LiveLayout* LiveLayoutFor(int index) {
  return index == int(proto::LiveIndex::Live) ? &kLiveFull
         : index == int(proto::LiveIndex::LiveShort) ? &kLiveShort
                                                     : nullptr;
}

// Fast-sample reply (index 10): two runs of 14 signed 16-bit samples. A sample's value is
// before the gain of the configuration block: V = count x 1.25 mV x gain (kConfigBlock.gainV),
// A = count x 0.25 mA x gain (gainI) - current zero (zeroI).
struct FastBlockLayout {
  Field voltageSample;  // sample k at offset + 2k
  Field currentSample;
  int samples;
};
inline constexpr FastBlockLayout kFastBlock{{6, 2, true, 1.25e-3, "V"}, {34, 2, true, 0.25e-3, "A"}, 14};
inline constexpr Field FastSampleAt(const Field& first, int k) { return Shifted(first, 2 * k); }

// Configuration block reply (0x22 / 0xF180), index 0 (main area) or 1 (backup area): the
// calibration constants, which are also the fast-sample gains.
struct ConfigBlockLayout {
  Field gainV, gainI, zeroI;                   // both areas
  Field tempOffset, tempReference, tempDrift;  // backup area only
};
inline constexpr ConfigBlockLayout kConfigBlock{
    .gainV = {22, 4, true, 1e-5, "factor"},
    .gainI = {26, 4, true, 1e-5, "factor"},
    .zeroI = {30, 4, true, 1e-6, "A"},
    .tempOffset = {40, 1, true, 1, "°C"},
    .tempReference = {41, 1, true, 1, "°C"},
    .tempDrift = {42, 1, true, 1, ""},
};

// A gain of 1.0 as the meter keeps it.
inline constexpr std::int32_t kUnityGainRaw = std::int32_t(1.0 / kConfigBlock.gainV.scale + 0.5);  // 100000

// Calibration write (0x2E / 0xF180, LEN 63): the same constants four bytes later than read,
// written as trunc(value x multiplier); the multipliers are a hair above the scale so that
// 0.50001 keeps its last digit in the truncation.
struct CalibrationWriteLayout {
  Field index;
  Field gainV, gainI, zeroI, tempOffset, tempReference, tempDrift;
  std::uint8_t indexValue;  // in every write, whichever area was read
  double gainMultiplier, zeroMultiplier;
};
inline constexpr CalibrationWriteLayout kCalibrationWrite{
    .index = {5, 1},
    .gainV = {26, 4, true, 1e-5, "factor"},
    .gainI = {30, 4, true, 1e-5, "factor"},
    .zeroI = {34, 4, true, 1e-6, "A"},
    .tempOffset = {44, 1, true, 1, "°C"},
    .tempReference = {45, 1, true, 1, "°C"},
    .tempDrift = {46, 1, true, 1, ""},
    .indexValue = 1,
    .gainMultiplier = 100000.0001,
    .zeroMultiplier = 1000000.0001,
};

// Settings record: configuration block index 0, report offsets 10 to 39 (22 to 33 are the
// calibration constants of kConfigBlock).
struct SettingsBlockLayout {
  Field currentGroup, kept11, startCurrent, stopCurrent, stopTime, interval, kept20, flags;
  Field calibration;  // the 12 bytes of gains and zero, kept as read
  Field refresh, curveRefresh, wave, sleep, brightness, saver;
  int first, size;
};
inline constexpr SettingsBlockLayout kSettingsBlock{
    .currentGroup = {10, 1},  // group 0 to 4 the meter records into
    .kept11 = {11, 1},
    .startCurrent = {12, 2, false, 1, "mA"},
    .stopCurrent = {14, 2, false, 1, "mA"},
    .stopTime = {16, 2, false, 10, "min"},  // 0 to 60
    .interval = {18, 2, false, 0.1, "s"},  // 36 to 720 in steps of 36
    .kept20 = {20, 1},
    .flags = {21, 1},
    .calibration = {22, 12},
    .refresh = {34, 1},
    .curveRefresh = {35, 1},
    .wave = {36, 1},
    .sleep = {37, 1},
    .brightness = {38, 1, false, 1, "%"},
    .saver = {39, 1},
    .first = 10,
    .size = 30,
};
// Settings write (0x2E / 0xF180, LEN 63): runs of the record at their write offsets.
struct SettingsWriteSpan {
  int recordOffset, length, writeOffset;
  bool readBack;  // the meter takes the record's bytes from this run
};
inline constexpr SettingsWriteSpan kSettingsWriteSpans[] = {
    {10, 12, 10, true},   // offsets 10 to 21 as read
    {34, 3, 22, false},   // 34, 35, 36 (and a zero byte)
    {22, 12, 26, true},   // gains and zero, four bytes later
    {34, 6, 38, true},    // 34 to 39, four bytes later
};
// Group blocks (index 4: groups 0 and 1, 5: groups 2 and 3, 6: group 4): entry offsets.
inline constexpr int kGroupBlockEntryOffsets[2] = {6, 30};

// Identification echo of step 3 (command 0x10): firmware version and build.
struct IdentifyReplyLayout {
  Field version, build;
};
inline constexpr IdentifyReplyLayout kIdentifyReply{{22, 4, false, 1, ""}, {26, 4, false, 1, ""}};

// Register reply (0x31): the operation at 5 (1 write acknowledged, 3 read reply), the value
// byte at 6 (the acknowledgement of a write, the value read, a trigger result).
struct RegisterReplyLayout {
  Field operation, value, word;  // word: the 32-bit value at offset 5 (operation in its low byte)
};
inline constexpr RegisterReplyLayout kRegisterReply{{5, 1}, {6, 1}, {5, 4}};

// PD mode report (0x31 / 0xB130, operation 3): status at 6, mode 0 to 3 at 7.
struct ModeReportLayout {
  Field operation, status, mode;
};
inline constexpr ModeReportLayout kModeReport{{5, 1}, {6, 1}, {7, 1}};

// Offline record packet (0x22 / 0x0B05, index 2): 13 records of 32 bits from offset 6; each
// holds the voltage in its low half and the current in its high half.
struct RecordPacketLayout {
  Field firstRecord;  // record k at offset + 4k
  int records;
  Field voltage, current;  // within a record
};
inline constexpr RecordPacketLayout kRecordPacket{{6, 4}, 13, {0, 2, true, 1e-3, "V"}, {2, 2, true, 1e-3, "A"}};
inline constexpr Field PacketRecordAt(int k) { return Shifted(kRecordPacket.firstRecord, 4 * k); }

// PD controller register dump (0x22 / 0x0B05, index 3): registers 0x01 to 0x10, then eight
// from 0x3C on; the status report (index 4): three registers from offset 6.
struct RegisterDumpLayout {
  int lowOffset, lowCount, highOffset, highCount;
};
inline constexpr RegisterDumpLayout kRegisterDump{6, 16, 22, 8};
inline constexpr RegisterDumpLayout kStatusReport{6, 3, 0, 0};

// PD capture frame (0x22 / 0x0B05, index 5): records from 6 up to 59, then the VBUS sample
// that applies to all of them (voltage 1.25 mV, current 0.312 mA per unit).
struct CaptureFrameLayout {
  int recordsOffset, recordsEnd;
  Field vbusVoltage, vbusCurrent;
  int bytes;  // of the reply the parser reads
};
inline constexpr CaptureFrameLayout kCaptureFrame{6, 60, {60, 2, true, 1.25e-3, "V"}, {62, 2, true, 0.312e-3, "A"}, 64};

// ---- bootloader frames (marker 0x01 out, 0x02 in); payload fields big-endian unless noted ----

// Reply: type answered, status, and for information replies the record and its text.
struct BootReplyLayout {
  Field marker, type, status, record;
  int textOffset, textMax;
};
inline constexpr BootReplyLayout kBootReply{{0, 1}, {1, 1}, {2, 1}, {3, 1}, 4, 6};

// Commands, at frame offsets (the payload starts at 3); len is the frame's LEN.
inline constexpr int kBootPayloadOffset = 3;
struct BootStartLayout {
  Field tag, pages, size;
  int len;
};
inline constexpr BootStartLayout kBootStart{{3, 4, false, 1, "", true}, {7, 2, false, 1, "pages", true},
                                            {9, 4, false, 1, "bytes", true}, 12};
struct BootEraseLayout {
  Field page;
  int len;
};
inline constexpr BootEraseLayout kBootErase{{3, 2, false, 1, "", true}, 4};
struct BootWriteLayout {
  int dataOffset, dataMax;
  int len;  // of a full block; the last block: its length + 2
};
inline constexpr BootWriteLayout kBootWrite{3, 56, 58};
struct BootVerifyLayout {
  Field address, length, crc, zero;  // crc: low byte first
  int len;
};
inline constexpr BootVerifyLayout kBootVerify{{3, 4, false, 1, "", true}, {7, 2, false, 1, "bytes", true},
                                              {9, 2, false, 1, ""}, {11, 1}, 11};
struct BootRunLayout {
  Field code;
  int len;
};
inline constexpr BootRunLayout kBootRun{{3, 1}, 3};
struct BootInfoLayout {
  Field record, random;
  int len;
};
inline constexpr BootInfoLayout kBootInfo{{3, 1}, {4, 1}, 4};

// Configuration block write (0x2E / 0xF180): index at 5, 58 data bytes from 6 to 63.
inline constexpr int kBlockWriteIndexOffset = 5;
inline constexpr int kBlockDataOffset = proto::kReplyDataOffset;

}  // namespace voltarc::layout
