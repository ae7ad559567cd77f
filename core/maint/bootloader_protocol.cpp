/*
 * Builds and reads bootloader frames for both ends of a firmware update. Payload builders write
 * layout fields into a vector that begins at frame offset 3. BuildStartFrame wraps a payload with
 * BuildBootFrame and then places the check word. The Read functions and BootFrameIntact apply the
 * same layouts from the bootloader's side. UnscrambleBlock undoes ScrambleBlock step by step in
 * reverse order, and PlanBlocks splits an image into 56-byte write blocks or 1024-byte verify
 * blocks.
 */
#include "core/maint/bootloader_protocol.h"

#include <algorithm>
#include <bit>

#include "core/link/reply_builder.h"

namespace voltarc::boot {

namespace {

// A payload starts at frame offset 3: a frame field sits that much earlier in it.
void Put(std::vector<std::uint8_t>& payload, const layout::Field& f, std::int64_t raw) {
  // Shifting each frame field back by the payload offset lets it be written into a vector that
  // begins at the payload.
  layout::PutRaw(payload, layout::Shifted(f, -layout::kBootPayloadOffset), raw);
}

std::span<const std::uint8_t> Bytes(const proto::OutReport& r) { return {r.data(), r.size()}; }

template <class F>
void ForEachScrambledWord(std::span<std::uint8_t, kWriteBlockSize> payload, F f) {
  for (int w = 0; w < kScrambleWords; ++w) {
    // Word w covers payload bytes 1+4w to 4+4w, so 13 words end at byte 52, inside the 56-byte
    // block.
    std::uint8_t* p = payload.data() + kScrambleFirst + 4 * w;
    proto::PutU32(p, f(proto::U32(p)));
  }
}

}  // namespace

std::uint32_t StartCheckWord(std::uint32_t baseAddress, std::uint8_t seed) {
  // Only the low five bits of the seed set the rotation, giving 0 to 31; seed 0x25, for example,
  // rotates by 5.
  return std::rotl(baseAddress ^ kCheckWordMix, seed & 0x1F);
}

void ScrambleBlock(std::span<std::uint8_t, kWriteBlockSize> payload) {
  ForEachScrambledWord(payload, [](std::uint32_t w) { return ((w ^ kScrambleXorIn) - kScrambleSub) ^ kScrambleXorOut; });
}

void UnscrambleBlock(std::span<std::uint8_t, kWriteBlockSize> payload) {
  // XOR is its own inverse, and adding kScrambleSub modulo 2^32 cancels the subtraction, so
  // running the steps in reverse restores each word.
  ForEachScrambledWord(payload, [](std::uint32_t w) { return ((w ^ kScrambleXorOut) + kScrambleSub) ^ kScrambleXorIn; });
}

BlockPlan PlanBlocks(std::uint32_t size, std::uint32_t blockSize) {
  BlockPlan p;
  // Ceiling division: size 120 with block 56 gives 3 blocks, the last of 8 bytes; size 112 gives 2
  // blocks, the last a full 56. Size 0 gives 0 blocks.
  p.count = (size + blockSize - 1) / blockSize;
  p.lastSize = size % blockSize == 0 ? blockSize : size % blockSize;
  return p;
}

std::vector<std::uint8_t> StartPayload(std::uint32_t imageSize) {
  // LEN counts from offset 1, and the payload starts at offset 3, so the payload holds LEN - 2
  // bytes.
  std::vector<std::uint8_t> p(kStartLen - 2, 0);
  Put(p, layout::kBootStart.tag, kStartTag);
  // Pages are rounded up: a 1500-byte image needs 2 pages.
  Put(p, layout::kBootStart.pages, (imageSize + kPageSize - 1) / kPageSize);
  Put(p, layout::kBootStart.size, imageSize);
  return p;
}

std::vector<std::uint8_t> ErasePayload(std::uint16_t page) {
  std::vector<std::uint8_t> p(kEraseLen - 2, 0);
  Put(p, layout::kBootErase.page, page);
  return p;
}

std::vector<std::uint8_t> WritePayload(std::span<const std::uint8_t> image, std::uint32_t index) {
  const BlockPlan plan = PlanBlocks(std::uint32_t(image.size()), kWriteBlockSize);
  // An index past the last block gives an empty payload.
  if (index >= plan.count) return {};
  const bool last = index + 1 == plan.count;
  const std::size_t from = std::size_t(index) * kWriteBlockSize;
  const std::size_t n = last ? plan.lastSize : kWriteBlockSize;
  std::vector<std::uint8_t> p(image.begin() + long(from), image.begin() + long(from + n));
  // Only full blocks are scrambled; the last may be shorter than the fixed 56-byte span.
  if (!last) ScrambleBlock(std::span<std::uint8_t, kWriteBlockSize>(p.data(), kWriteBlockSize));
  return p;
}

std::vector<std::uint8_t> VerifyPayload(std::span<const std::uint8_t> image, std::uint32_t index,
                                        std::uint32_t baseAddress) {
  // Image 2500 bytes: 3 pages, the last 452 bytes. Index 2 then gives address base + 2048 and
  // length 452.
  const BlockPlan plan = PlanBlocks(std::uint32_t(image.size()), kPageSize);
  if (index >= plan.count) return {};
  const std::uint32_t n = index + 1 == plan.count ? plan.lastSize : kPageSize;
  const std::uint16_t crc = Crc16(image.data() + std::size_t(index) * kPageSize, n);
  std::vector<std::uint8_t> p(kVerifyLen - 2, 0);
  Put(p, layout::kBootVerify.address, baseAddress + index * kPageSize);
  Put(p, layout::kBootVerify.length, n);
  Put(p, layout::kBootVerify.crc, crc);
  return p;
}

std::vector<std::uint8_t> RunPayload() {
  std::vector<std::uint8_t> p(kRunLen - 2, 0);
  Put(p, layout::kBootRun.code, kRunApplicationCode);
  return p;
}

std::vector<std::uint8_t> InfoPayload(std::uint8_t record, std::uint8_t randomByte) {
  std::vector<std::uint8_t> p(kInfoLen - 2, 0);
  Put(p, layout::kBootInfo.record, record);
  Put(p, layout::kBootInfo.random, randomByte);
  return p;
}

BuiltFrame BuildStartFrame(std::uint32_t imageSize, std::uint32_t baseAddress, const RandomByte& random) {
  BuiltFrame f;
  const auto payload = StartPayload(imageSize);
  BuildBootFrame(std::uint8_t(BootCmd::Start), payload, random, f);
  // Filler after the trailer (the bytes the frame builder leaves at zero).
  for (int i = kStartLen + 6; i < proto::kOutReportSize; ++i) f.report[i] = random();
  // The seed is whatever byte sits at kCheckSeedOffset after filling, which is the same byte the
  // bootloader reads.
  const std::uint32_t word = StartCheckWord(baseAddress, f.report[kCheckSeedOffset]);
  for (int i = 0; i < 4; ++i) f.report[kCheckWordOffsets[i]] = std::uint8_t(word >> (8 * i));
  // The zero byte is set last, overriding any filler at that position.
  f.report[kCheckZeroOffset] = 0;
  return f;
}

bool StartCheckWordValid(const proto::OutReport& frame, std::uint32_t baseAddress) {
  if (frame[0] != proto::kBootRequest || frame[2] != std::uint8_t(BootCmd::Start)) return false;
  if (frame[kCheckZeroOffset] != 0) return false;
  std::uint32_t word = 0;
  // The bytes are reassembled low byte first, mirroring BuildStartFrame.
  for (int i = 0; i < 4; ++i) word |= std::uint32_t(frame[kCheckWordOffsets[i]]) << (8 * i);
  return word == StartCheckWord(baseAddress, frame[kCheckSeedOffset]);
}

std::optional<BootloaderReply> ParseBootReport(const proto::InReport& report, int bytes) {
  BootloaderReply r;
  // An empty read becomes a NoBytes reply rather than nothing, so callers can tell it apart from a
  // foreign report.
  if (bytes <= 0) {
    r.status = std::uint8_t(BootStatus::NoBytes);
    return r;
  }
  const std::span<const std::uint8_t> b(report.data(), report.size());
  const auto& L = layout::kBootReply;
  if (layout::Raw(b, L.marker) != proto::kBootReply) return std::nullopt;
  r.type = std::uint8_t(layout::Raw(b, L.type));
  r.status = std::uint8_t(layout::Raw(b, L.status));
  r.record = std::uint8_t(layout::Raw(b, L.record));
  // Text stops at the first zero byte or after textMax bytes.
  for (int i = 0; i < L.textMax && report[std::size_t(L.textOffset + i)] != 0; ++i)
    r.text.push_back(char(report[std::size_t(L.textOffset + i)]));
  return r;
}

proto::InReport MakeBootReport(BootCmd type, BootStatus status) {
  return BootReplyReport(std::uint8_t(type), std::uint8_t(status));
}

proto::InReport MakeInfoReport(std::uint8_t record, std::string_view text) {
  proto::InReport r = MakeBootReport(BootCmd::Information, BootStatus::Accepted);
  const auto& L = layout::kBootReply;
  layout::PutRaw(std::span<std::uint8_t>(r.data(), r.size()), L.record, record);
  // Text longer than textMax is cut. Shorter text fills only its own bytes.
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), std::size_t(L.textMax)), r.begin() + L.textOffset);
  return r;
}

std::optional<StartRequest> ReadStart(const proto::OutReport& frame) {
  // Byte 1 is LEN, and it must match the command's length exactly.
  if (frame[1] != kStartLen) return std::nullopt;
  const auto& L = layout::kBootStart;
  return StartRequest{std::uint32_t(layout::Raw(Bytes(frame), L.tag)), std::uint32_t(layout::Raw(Bytes(frame), L.pages)),
                      std::uint32_t(layout::Raw(Bytes(frame), L.size))};
}

std::optional<std::uint16_t> ReadErasePage(const proto::OutReport& frame) {
  if (frame[1] != kEraseLen) return std::nullopt;
  return std::uint16_t(layout::Raw(Bytes(frame), layout::kBootErase.page));
}

std::span<const std::uint8_t> ReadWriteData(const proto::OutReport& frame) {
  // LEN 58 gives 56 data bytes. A LEN of 2 or less, or data longer than dataMax, gives an empty
  // span.
  const int n = frame[1] - 2;
  if (n <= 0 || n > layout::kBootWrite.dataMax) return {};
  return Bytes(frame).subspan(std::size_t(layout::kBootWrite.dataOffset), std::size_t(n));
}

std::optional<VerifyRequest> ReadVerify(const proto::OutReport& frame) {
  if (frame[1] != kVerifyLen) return std::nullopt;
  const auto& L = layout::kBootVerify;
  return VerifyRequest{std::uint32_t(layout::Raw(Bytes(frame), L.address)),
                       std::uint16_t(layout::Raw(Bytes(frame), L.length)), std::uint16_t(layout::Raw(Bytes(frame), L.crc))};
}

std::uint8_t ReadRunCode(const proto::OutReport& frame) {
  return std::uint8_t(layout::Raw(Bytes(frame), layout::kBootRun.code));
}

std::uint8_t ReadInfoRecord(const proto::OutReport& frame) {
  return std::uint8_t(layout::Raw(Bytes(frame), layout::kBootInfo.record));
}

bool BootFrameIntact(const proto::OutReport& r) {
  const int len = r[1];
  // Offset len + 3 holds the CRC's high byte, so it must fall inside the report.
  if (len < 2 || len + 3 >= proto::kOutReportSize) return false;
  unsigned sum = 0;
  // With len 4, the sum of offsets 0 to 4 sits at offset 5, and the CRC of those same bytes sits
  // at offsets 6 (low byte) and 7 (high byte).
  for (int i = 0; i <= len; ++i) sum += r[i];
  if (r[len + 1] != std::uint8_t(sum)) return false;
  const std::uint16_t crc = Crc16(r.data(), std::size_t(len) + 1);
  return r[len + 2] == std::uint8_t(crc) && r[len + 3] == std::uint8_t(crc >> 8);
}

}  // namespace voltarc::boot
