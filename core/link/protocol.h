// Wire protocol of the meter: markers, command codes, addresses, indices and registers.
// Every constant the link speaks is declared here once, by name.
#pragma once
#include <array>
#include <cstdint>

namespace voltarc::proto {

inline constexpr int kOutReportSize = 64;  // output report, byte 0 = frame marker
inline constexpr int kInReportSize = 65;   // input report as read, byte 0 = first byte delivered

using OutReport = std::array<std::uint8_t, kOutReportSize>;
using InReport = std::array<std::uint8_t, kInReportSize>;

// Frame markers (byte 0).
inline constexpr std::uint8_t kAppRequest = 0x55;
inline constexpr std::uint8_t kAppReply = 0xAA;
inline constexpr std::uint8_t kBootRequest = 0x01;
inline constexpr std::uint8_t kBootReply = 0x02;

// Bootloader command types (byte 2 of a bootloader frame, byte 1 of its reply).
enum class BootCmd : std::uint8_t {
  Start = 0x00,           // announces the image: pages and size
  ErasePage = 0x01,       // page number
  WriteBlock = 0x02,      // 56 image bytes (fewer in the last block)
  VerifyBlock = 0x04,     // address, length and CRC of up to 1 KiB
  RunApplication = 0x05,  // leave the bootloader (never answered)
  Information = 0x08,     // record number; record 0 = bootloader version
};

// Reply command byte: only the low six bits carry the command.
inline constexpr std::uint8_t kReplyCmdMask = 0x3F;

enum class Cmd : std::uint8_t {
  Identify = 0x10,        // offset 3 = code byte, no address
  BlockRead = 0x22,       // address + index (+ request bytes)
  BlockWrite = 0x2E,      // address + index + block data
  RegisterAccess = 0x31,  // address 0xB1xx + operation + value
};

// Code byte of command 0x10: the restart, then the three identification steps in order.
enum class IdentifyCode : std::uint8_t {
  EnterBootloader = 1,  // the meter restarts in its bootloader
  Hello = 2,            // first step: the meter echoes it
  FirmwareVersion = 3,  // reply carries firmware version and build
  Ready = 4,            // last step: the meter is identified
};

// Block addresses.
inline constexpr std::uint16_t kAddrLive = 0x0B05;    // live data, offline records, PD blocks
inline constexpr std::uint16_t kAddrConfig = 0xF180;  // configuration memory blocks

// Indices of block reads at kAddrLive.
enum class LiveIndex : std::uint8_t {
  Live = 0,          // full live data
  LiveShort = 1,     // short form, no group fields
  RecordPacket = 2,  // offline record packet
  PdRegisters = 3,   // PD controller register dump
  PdStatus = 4,
  PdCapture = 5,     // captured PD messages
  FastBlock = 10,    // 14 voltage + 14 current fast samples
};

// Register access operations (offset 5).
inline constexpr std::uint8_t kRegWrite = 1;
inline constexpr std::uint8_t kRegRead = 3;

// Registers reached through command 0x31.
enum class Reg : std::uint16_t {
  FactoryReset = 0xB116,
  ApplyCalibrationBackup = 0xB117,
  SampleRate = 0xB11A,       // sample-rate index 0 to 4
  ApplyCalibration = 0xB11B,
  StoreSettings = 0xB11D,    // write 1: keep the settings through a power cycle
  AnalyserMode = 0xB130,     // PD analyser mode 0 to 3
  PdSendData = 0xB131,       // 31 bytes of the PD send buffer + one zero byte
  PdSendControl = 0xB132,    // 3 bytes of the PD send buffer + one zero byte
  RecordGroup = 0xB140,      // start or stop the meter's recording into group N
  DeleteGroup = 0xB141,      // delete group N
  DeleteAllGroups = 0xB142,  // write 1: delete every group
  TriggerFirst = 0xB150,     // 0xB150 to 0xB159: fast-charge trigger
  TriggerLast = 0xB159,
};

inline constexpr int kRateIndexCount = 5;  // sample-rate indices 0 to 4

// Offsets inside an application reply.
inline constexpr int kReplyCmdOffset = 2;
inline constexpr int kReplyAddrOffset = 3;
inline constexpr int kReplyIndexOffset = 5;
inline constexpr int kReplyDataOffset = 6;

// Block write: offsets 6 to 63 carry the block. Reply field layouts: core/link/layouts.h.
inline constexpr int kConfigBlockDataSize = 58;

// Accepted device identities: any of these vendors with any of these products.
inline constexpr std::array<std::uint16_t, 2> kVendorIds{0x0483, 0x0416};
inline constexpr std::array<std::uint16_t, 2> kProductIds{0x5750, 0x5F50};

inline constexpr bool IsMeterIdentity(std::uint16_t vid, std::uint16_t pid) {
  bool v = false, p = false;
  for (auto x : kVendorIds) v = v || x == vid;
  for (auto x : kProductIds) p = p || x == pid;
  return v && p;
}

// Little-endian field access.
inline std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::int32_t I32(const std::uint8_t* p) { return std::int32_t(U32(p)); }
inline std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::int16_t I16(const std::uint8_t* p) { return std::int16_t(U16(p)); }
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace voltarc::proto
