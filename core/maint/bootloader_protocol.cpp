#include "core/maint/bootloader_protocol.h"

#include <algorithm>
#include <bit>

namespace voltarc::boot {

namespace {

void PutBe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}

template <class F>
void ForEachScrambledWord(std::span<std::uint8_t, kWriteBlockSize> payload, F f) {
  for (int w = 0; w < kScrambleWords; ++w) {
    std::uint8_t* p = payload.data() + kScrambleFirst + 4 * w;
    proto::PutU32(p, f(proto::U32(p)));
  }
}

}  // namespace

std::uint32_t StartCheckWord(std::uint32_t baseAddress, std::uint8_t seed) {
  return std::rotl(baseAddress ^ kCheckWordMix, seed & 0x1F);
}

void ScrambleBlock(std::span<std::uint8_t, kWriteBlockSize> payload) {
  ForEachScrambledWord(payload, [](std::uint32_t w) { return ((w ^ kScrambleXorIn) - kScrambleSub) ^ kScrambleXorOut; });
}

void UnscrambleBlock(std::span<std::uint8_t, kWriteBlockSize> payload) {
  ForEachScrambledWord(payload, [](std::uint32_t w) { return ((w ^ kScrambleXorOut) + kScrambleSub) ^ kScrambleXorIn; });
}

BlockPlan PlanBlocks(std::uint32_t size, std::uint32_t blockSize) {
  BlockPlan p;
  p.count = (size + blockSize - 1) / blockSize;
  p.lastSize = size % blockSize == 0 ? blockSize : size % blockSize;
  return p;
}

std::vector<std::uint8_t> StartPayload(std::uint32_t imageSize) {
  std::vector<std::uint8_t> p(kStartLen - 2, 0);
  std::copy(kStartTag.begin(), kStartTag.end(), p.begin());
  PutBe16(p.data() + 4, std::uint16_t((imageSize + kPageSize - 1) / kPageSize));
  PutBe32(p.data() + 6, imageSize);
  return p;
}

std::vector<std::uint8_t> ErasePayload(std::uint16_t page) {
  std::vector<std::uint8_t> p(kEraseLen - 2, 0);
  PutBe16(p.data(), page);
  return p;
}

std::vector<std::uint8_t> WritePayload(std::span<const std::uint8_t> image, std::uint32_t index) {
  const BlockPlan plan = PlanBlocks(std::uint32_t(image.size()), kWriteBlockSize);
  if (index >= plan.count) return {};
  const bool last = index + 1 == plan.count;
  const std::size_t from = std::size_t(index) * kWriteBlockSize;
  const std::size_t n = last ? plan.lastSize : kWriteBlockSize;
  std::vector<std::uint8_t> p(image.begin() + long(from), image.begin() + long(from + n));
  if (!last) ScrambleBlock(std::span<std::uint8_t, kWriteBlockSize>(p.data(), kWriteBlockSize));
  return p;
}

std::vector<std::uint8_t> VerifyPayload(std::span<const std::uint8_t> image, std::uint32_t index,
                                        std::uint32_t baseAddress) {
  const BlockPlan plan = PlanBlocks(std::uint32_t(image.size()), kPageSize);
  if (index >= plan.count) return {};
  const std::uint32_t n = index + 1 == plan.count ? plan.lastSize : kPageSize;
  const std::uint16_t crc = Crc16(image.data() + std::size_t(index) * kPageSize, n);
  std::vector<std::uint8_t> p(kVerifyLen - 2, 0);
  PutBe32(p.data(), baseAddress + index * kPageSize);
  PutBe16(p.data() + 4, std::uint16_t(n));
  proto::PutU16(p.data() + 6, crc);
  return p;
}

std::vector<std::uint8_t> RunPayload() { return {kRunApplicationCode}; }

std::vector<std::uint8_t> InfoPayload(std::uint8_t record, std::uint8_t randomByte) { return {record, randomByte}; }

BuiltFrame BuildStartFrame(std::uint32_t imageSize, std::uint32_t baseAddress, const RandomByte& random) {
  BuiltFrame f;
  const auto payload = StartPayload(imageSize);
  BuildBootFrame(std::uint8_t(BootCmd::Start), payload, random, f);
  // Filler after the trailer (the bytes the frame builder leaves at zero).
  for (int i = kStartLen + 6; i < proto::kOutReportSize; ++i) f.report[i] = random();
  const std::uint32_t word = StartCheckWord(baseAddress, f.report[kCheckSeedOffset]);
  for (int i = 0; i < 4; ++i) f.report[kCheckWordOffsets[i]] = std::uint8_t(word >> (8 * i));
  f.report[kCheckZeroOffset] = 0;
  return f;
}

bool StartCheckWordValid(const proto::OutReport& frame, std::uint32_t baseAddress) {
  if (frame[0] != proto::kBootRequest || frame[2] != std::uint8_t(BootCmd::Start)) return false;
  if (frame[kCheckZeroOffset] != 0) return false;
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= std::uint32_t(frame[kCheckWordOffsets[i]]) << (8 * i);
  return word == StartCheckWord(baseAddress, frame[kCheckSeedOffset]);
}

std::optional<BootloaderReply> ParseBootReport(const proto::InReport& report, int bytes) {
  BootloaderReply r;
  if (bytes <= 0) {
    r.status = std::uint8_t(BootStatus::NoBytes);
    return r;
  }
  if (report[0] != proto::kBootReply) return std::nullopt;
  r.type = report[1];
  r.status = report[2];
  r.record = report[kReplyRecordOffset];
  for (int i = 0; i < kReplyTextMax && report[kReplyTextOffset + i] != 0; ++i)
    r.text.push_back(char(report[kReplyTextOffset + i]));
  return r;
}

proto::InReport MakeBootReport(BootCmd type, BootStatus status) {
  proto::InReport r{};
  r[0] = proto::kBootReply;
  r[1] = std::uint8_t(type);
  r[2] = std::uint8_t(status);
  return r;
}

}  // namespace voltarc::boot
