// The bootloader's command set and the agreement the host and the bootloader share: the
// start command's check word and the scrambling of write blocks. Host (FirmwareUpdate)
// and simulated bootloader both build and read frames only through this header.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/frame.h"
#include "core/link/layouts.h"
#include "core/link/protocol.h"
#include "core/link/sender.h"

namespace voltarc::boot {

// Command types: see protocol.h.
using proto::BootCmd;

// Reply status (byte 2 of a bootloader reply).
enum class BootStatus : std::uint8_t {
  PhaseDone = 0x04,  // the phase is finished
  Accepted = 0x06,
  Refused = 0x15,
  NoBytes = 0xFF,    // not sent by the meter: the read delivered no bytes
};

inline constexpr std::uint32_t kAppBaseAddress = 0x08002000;  // the image's first byte
// The flash the bootloader gives the application: from kAppBaseAddress to the end of the
// chip's 256 KiB. The protocol has no question for it, so host and bootloader share it; a
// larger image is refused before anything is sent.
inline constexpr std::uint32_t kAppAreaBytes = (256u << 10) - (kAppBaseAddress - 0x08000000);
inline constexpr std::uint32_t kPageSize = 1024;              // erase page and verify block
inline constexpr std::uint32_t kWriteBlockSize = 56;
inline constexpr std::uint8_t kRunApplicationCode = 0xFE;
inline constexpr std::uint8_t kInfoBootVersion = 0;  // information record 0
inline constexpr std::uint8_t kInfoLastRecord = 4;   // records above this are not known
// Start payload bytes 3-6 (layout::kBootStart.tag): fixed tag of the start command.
inline constexpr std::uint32_t kStartTag = 0x08003000;

// Frame LEN of each command (bytes from offset 1 up to the last payload byte); the fields of
// every frame and reply are those of core/link/layouts.h.
inline constexpr int kStartLen = layout::kBootStart.len;
inline constexpr int kEraseLen = layout::kBootErase.len;
inline constexpr int kWriteLen = layout::kBootWrite.len;  // lastSize + 2 for the last block
inline constexpr int kVerifyLen = layout::kBootVerify.len;
inline constexpr int kRunLen = layout::kBootRun.len;
inline constexpr int kInfoLen = layout::kBootInfo.len;
// Frame offset of the information command's random byte (after the record number).
inline constexpr int kInfoRandomOffset = layout::kBootInfo.random.offset;

// The start command's check word: the filler after the trailer carries a 32-bit word derived
// from the base address and the low five bits of the seed byte, one byte per position
// (least significant first), and one position that is always 0.
inline constexpr int kCheckSeedOffset = 21;
inline constexpr std::array<int, 4> kCheckWordOffsets{37, 44, 52, 59};
inline constexpr int kCheckZeroOffset = 30;
inline constexpr std::uint32_t kCheckWordMix = 0x5A3C96E1;
std::uint32_t StartCheckWord(std::uint32_t baseAddress, std::uint8_t seed);

// Write blocks other than the last: payload bytes 1 to 52 (frame offsets 4 to 55), as
// thirteen little-endian words w, are sent as ((w ^ kScrambleXorIn) - kScrambleSub) ^ kScrambleXorOut.
inline constexpr std::uint32_t kScrambleXorIn = 0x3A6F1C5D;
inline constexpr std::uint32_t kScrambleSub = 0x1B2C3D4E;
inline constexpr std::uint32_t kScrambleXorOut = 0xC0DE5A17;
inline constexpr int kScrambleFirst = 1;  // payload byte
inline constexpr int kScrambleWords = 13;
// In place on a 56-byte write payload.
void ScrambleBlock(std::span<std::uint8_t, kWriteBlockSize> payload);
void UnscrambleBlock(std::span<std::uint8_t, kWriteBlockSize> payload);

using RandomByte = std::function<std::uint8_t()>;

// Payloads (from frame offset 3) of each command. Multi-byte fields are big-endian except the
// verify CRC, which goes low byte first.
std::vector<std::uint8_t> StartPayload(std::uint32_t imageSize);
std::vector<std::uint8_t> ErasePayload(std::uint16_t page);
// Block `index` of `image` (56 bytes, or the rest for the last block), scrambled unless it is
// the last block.
std::vector<std::uint8_t> WritePayload(std::span<const std::uint8_t> image, std::uint32_t index);
// Verify block `index`: address, length (1024 or the rest) and CRC-16 of those image bytes.
std::vector<std::uint8_t> VerifyPayload(std::span<const std::uint8_t> image, std::uint32_t index,
                                        std::uint32_t baseAddress);
std::vector<std::uint8_t> RunPayload();
std::vector<std::uint8_t> InfoPayload(std::uint8_t record, std::uint8_t randomByte);

// The whole start frame: random filler, payload, trailer, check word and its zero byte.
BuiltFrame BuildStartFrame(std::uint32_t imageSize, std::uint32_t baseAddress, const RandomByte& random);
// True when `frame` carries the check word that matches `baseAddress`.
bool StartCheckWordValid(const proto::OutReport& frame, std::uint32_t baseAddress);

// Block counts of a phase: `count` blocks of `blockSize`, the last of `lastSize` bytes.
struct BlockPlan {
  std::uint32_t count = 0;
  std::uint32_t lastSize = 0;
};
BlockPlan PlanBlocks(std::uint32_t size, std::uint32_t blockSize);

// Writes a whole bootloader output report built here. The start frame needs it: its filler
// after the trailer carries the check word, which a payload-only frame builder cannot place.
// Refused like MeterSender::SendBootCommand (Closed, Busy); otherwise LEN + 6.
class BootReportWriter {
 public:
  virtual ~BootReportWriter() = default;
  virtual LinkResult<int> WriteBootReport(const BuiltFrame& frame, WriteDone done = {}) = 0;
};

// A bootloader reply as the host reads it.
struct BootloaderReply {
  std::uint8_t type = 0;
  std::uint8_t status = 0;
  std::uint8_t record = 0;  // information replies
  std::string text;         // information record 0: bytes 4-9 up to the first zero
};
// `bytes` = what the read delivered; 0 gives status NoBytes. Nothing for a report whose
// marker is not the bootloader's.
std::optional<BootloaderReply> ParseBootReport(const proto::InReport& report, int bytes);
// The reply report a bootloader sends.
proto::InReport MakeBootReport(BootCmd type, BootStatus status);
// An information reply: record number, and for record 0 the version text (at most six
// characters are sent).
proto::InReport MakeInfoReport(std::uint8_t record, std::string_view text);

// What a start, erase, write or verify frame carries (the bootloader's side of the payloads
// above); nothing when its LEN is not the command's.
struct StartRequest {
  std::uint32_t tag = 0, pages = 0, size = 0;
};
std::optional<StartRequest> ReadStart(const proto::OutReport& frame);
std::optional<std::uint16_t> ReadErasePage(const proto::OutReport& frame);
// The data of a write frame: LEN - 2 bytes from the payload start (none when out of range).
std::span<const std::uint8_t> ReadWriteData(const proto::OutReport& frame);
struct VerifyRequest {
  std::uint32_t address = 0;
  std::uint16_t length = 0, crc = 0;
};
std::optional<VerifyRequest> ReadVerify(const proto::OutReport& frame);
std::uint8_t ReadRunCode(const proto::OutReport& frame);
std::uint8_t ReadInfoRecord(const proto::OutReport& frame);
// The frame is whole: its LEN fits the report and its sum and CRC match.
bool BootFrameIntact(const proto::OutReport& frame);

}  // namespace voltarc::boot
