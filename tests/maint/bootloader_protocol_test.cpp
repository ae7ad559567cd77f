/*
 * Checks the bootloader frame layer from both ends: block scrambling, splitting an image into
 * write and verify blocks, building start, erase, run and information frames, and parsing replies.
 * Encoding tests build frames with BuildBootFrame or BuildStartFrame and check bytes at fixed
 * report offsets. Golden tests hand-write the same bytes for the Read* decoders, so the builders
 * and the decoders are held to one layout. The last test sends an Information frame through
 * SimBootloader and requires its reply to equal a hand-written report, which MakeInfoReport must
 * also reproduce.
 */
#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "core/maint/bootloader_protocol.h"
#include "core/sim/sim_bootloader.h"
#include "tests/maint/fakes.h"

namespace voltarc::boot {
namespace {

// Byte generator passed to the frame builders. It is a static counter stepping by 37 and wrapping
// mod 256 (37, 74, 111, 148, ...), so output is deterministic but differs per call. The state is
// shared by every test in the binary, so no test may expect a particular value from it.
std::uint8_t Counter() {
  static std::uint8_t n = 0;
  return n += 37;
}

TEST(Scramble, WordsAreMixedWithTheThreeConstantsAndRoundTrip) {
  std::array<std::uint8_t, kWriteBlockSize> block{};
  // i*7+1 truncated to a byte gives 56 distinct non-zero values, because 7 is odd, so a moved or
  // untouched byte would show up in the comparisons.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(i * 7 + 1);
  const auto plain = block;
  ScrambleBlock(block);
  EXPECT_EQ(block[0], plain[0]);  // payload byte 0 and bytes 53-55 go as they are
  EXPECT_TRUE(std::equal(block.begin() + 53, block.end(), plain.begin() + 53));
  const std::uint32_t w0 = proto::U32(plain.data() + 1);
  // All operands are uint32, so the subtraction wraps mod 2^32 exactly as the scrambler's
  // arithmetic must for UnscrambleBlock to invert it.
  EXPECT_EQ(proto::U32(block.data() + 1), ((w0 ^ kScrambleXorIn) - kScrambleSub) ^ kScrambleXorOut);
  UnscrambleBlock(block);
  EXPECT_EQ(block, plain);
}

struct WriteCase {
  const char* name;
  std::size_t size;
  std::uint32_t blocks;
  std::uint32_t lastSize;
};

class WriteBlocks : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteBlocks, LastBlockIsSentPlainAndShort) {
  const auto& c = GetParam();
  const auto image = testing::MakeImage(c.size);
  // PlanBlocks rounds up and keeps the remainder as the last size, or a full block when there is
  // none: 281 bytes give 6 blocks with a last block of 1, and 280 bytes give 5 blocks with a last
  // block of 56.
  const BlockPlan plan = PlanBlocks(std::uint32_t(c.size), kWriteBlockSize);
  ASSERT_EQ(plan.count, c.blocks);
  ASSERT_EQ(plan.lastSize, c.lastSize);
  // The final block is cut from the image end and left unscrambled, so its bytes must equal the
  // image's last lastSize bytes.
  const auto last = WritePayload(image, plan.count - 1);
  ASSERT_EQ(last.size(), c.lastSize);
  EXPECT_TRUE(std::equal(last.begin(), last.end(), image.end() - long(c.lastSize)));
  BuiltFrame f;
  ASSERT_TRUE(BuildBootFrame(std::uint8_t(BootCmd::WriteBlock), last, Counter, f));
  // The frame length counts the payload plus 2, matching the LEN byte of the golden frames below,
  // where 3 data bytes give LEN 0x05.
  EXPECT_EQ(f.len, int(c.lastSize) + 2);
  // Every block before it is scrambled and unscrambles to the image.
  for (std::uint32_t i = 0; i + 1 < plan.count; ++i) {
    auto p = WritePayload(image, i);
    ASSERT_EQ(p.size(), kWriteBlockSize);
    EXPECT_FALSE(std::equal(p.begin(), p.end(), image.begin() + long(i * kWriteBlockSize)));
    UnscrambleBlock(std::span<std::uint8_t, kWriteBlockSize>(p.data(), kWriteBlockSize));
    EXPECT_TRUE(std::equal(p.begin(), p.end(), image.begin() + long(i * kWriteBlockSize)));
  }
  // An index one past the plan yields an empty payload rather than reading beyond the image.
  EXPECT_TRUE(WritePayload(image, plan.count).empty());
}

// Three cases: an exact multiple of the block size, one spare byte forcing a sixth block of 1, and
// an image shorter than one block.
INSTANTIATE_TEST_SUITE_P(Sizes, WriteBlocks,
                         ::testing::Values(WriteCase{"exact_56n", 56 * 5, 5, 56},
                                           WriteCase{"one_more_byte", 56 * 5 + 1, 6, 1},
                                           WriteCase{"single_block", 40, 1, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VerifyBlocks, OneByteMoreAddsABlockOfOneAtTheNextPage) {
  const auto image = testing::MakeImage(1024 * 3 + 1);
  const BlockPlan plan = PlanBlocks(std::uint32_t(image.size()), kPageSize);
  ASSERT_EQ(plan.count, 4u);
  ASSERT_EQ(plan.lastSize, 1u);
  // The verify payload is 9 bytes: 4 address bytes, 2 length bytes, 2 CRC bytes and a trailing
  // zero. The address is the base plus index times the page size.
  const auto p = VerifyPayload(image, 3, kAppBaseAddress);
  ASSERT_EQ(p.size(), std::size_t(kVerifyLen - 2));
  const std::vector<std::uint8_t> address{0x08, 0x00, 0x2C, 0x00};  // 0x08002000 + 3 * 1024, big-endian
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 4), address);
  EXPECT_EQ(p[4], 0);
  EXPECT_EQ(p[5], 1);
  // The CRC covers only the page bytes that exist, here 1 byte, not a padded 1024-byte page.
  const std::uint16_t crc = Crc16(image.data() + 3072, 1);
  EXPECT_EQ(p[6], std::uint8_t(crc));  // low byte first
  EXPECT_EQ(p[7], std::uint8_t(crc >> 8));
  EXPECT_EQ(p[8], 0);
  const auto exact = testing::MakeImage(1024 * 3);
  EXPECT_EQ(PlanBlocks(std::uint32_t(exact.size()), kPageSize).count, 3u);
  // With an image of exactly 3 pages, the last block's length is a full page rather than 0.
  EXPECT_EQ(VerifyPayload(exact, 2, kAppBaseAddress)[5], 0x00);  // 1024 = 0x0400
  EXPECT_EQ(VerifyPayload(exact, 2, kAppBaseAddress)[4], 0x04);
}

TEST(StartFrame, CarriesSizePagesAndACheckWordInItsRandomTail) {
  const BuiltFrame f = BuildStartFrame(100000, kAppBaseAddress, Counter);
  EXPECT_EQ(f.report[0], proto::kBootRequest);
  EXPECT_EQ(f.len, kStartLen);
  // Report bytes 3 to 12 are the 10-byte start payload; bytes 0 to 2 hold the marker, LEN and
  // type.
  const std::vector<std::uint8_t> payload(f.report.begin() + 3, f.report.begin() + 13);
  // Tag, 98 pages (100000 / 1024 rounded up), size 100000 = 0x000186A0, all big-endian.
  EXPECT_EQ(payload, (std::vector<std::uint8_t>{0x08, 0x00, 0x30, 0x00, 0x00, 0x62, 0x00, 0x01, 0x86, 0xA0}));
  // The CRC runs over the first kStartLen+1 report bytes and its low byte is stored right after
  // them.
  const std::uint16_t crc = Crc16(f.report.data(), kStartLen + 1);
  EXPECT_EQ(f.report[kStartLen + 2], std::uint8_t(crc));
  // The check word is bound to the base address it was built for, so the same report checked
  // against base+4 must fail.
  EXPECT_TRUE(StartCheckWordValid(f.report, kAppBaseAddress));
  EXPECT_FALSE(StartCheckWordValid(f.report, kAppBaseAddress + 4));
  // Flipping one bit at any check-word offset must invalidate the word, so no offset is left
  // unchecked.
  for (int at : kCheckWordOffsets) {
    auto bad = f.report;
    bad[at] ^= 0x01;
    EXPECT_FALSE(StartCheckWordValid(bad, kAppBaseAddress)) << at;
  }
  auto seeded = f.report;
  seeded[kCheckSeedOffset] ^= 0x01;  // the word depends on the seed byte
  EXPECT_FALSE(StartCheckWordValid(seeded, kAppBaseAddress));
  auto nonzero = f.report;
  nonzero[kCheckZeroOffset] = 1;
  EXPECT_FALSE(StartCheckWordValid(nonzero, kAppBaseAddress));
}

TEST(Commands, EraseRunAndInformationFrames) {
  BuiltFrame f;
  ASSERT_TRUE(BuildBootFrame(std::uint8_t(BootCmd::ErasePage), ErasePayload(0x0102), Counter, f));
  EXPECT_EQ(f.len, kEraseLen);
  EXPECT_EQ(f.report[3], 0x01);
  EXPECT_EQ(f.report[4], 0x02);
  ASSERT_TRUE(BuildBootFrame(std::uint8_t(BootCmd::RunApplication), RunPayload(), Counter, f));
  EXPECT_EQ(f.len, kRunLen);
  EXPECT_EQ(f.report[3], 0xFE);
  ASSERT_TRUE(BuildBootFrame(std::uint8_t(BootCmd::Information), InfoPayload(0, 0x99), Counter, f));
  EXPECT_EQ(f.len, kInfoLen);
  EXPECT_EQ(f.report[3], 0);
  EXPECT_EQ(f.report[4], 0x99);
}

TEST(Replies, ParsedWithVersionTextAndEmptyRead) {
  proto::InReport r = MakeBootReport(BootCmd::Information, BootStatus::Accepted);
  const char text[] = "V1.03XYZ";
  std::copy(text, text + 8, r.begin() + 4);
  auto p = ParseBootReport(r, proto::kInReportSize);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 8);
  EXPECT_EQ(p->status, 0x06);
  EXPECT_EQ(p->text, "V1.03X");  // offsets 4 to 9 only
  p = ParseBootReport(r, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->status, 0xFF);
  r[0] = proto::kAppReply;
  EXPECT_FALSE(ParseBootReport(r, proto::kInReportSize));
}

// Frames as the bootloader reads them, written out byte by byte (marker, LEN, type, payload;
// multi-byte fields big-endian except the verify CRC).
proto::OutReport Frame(std::initializer_list<std::uint8_t> bytes) {
  // Zero-initialised, so every byte after the listed ones reads as 0.
  proto::OutReport r{};
  std::copy(bytes.begin(), bytes.end(), r.begin());
  return r;
}

TEST(Commands, GoldenFramesAsTheBootloaderReadsThem) {
  const auto start = ReadStart(Frame({0x01, 0x0C, 0x00, 0x08, 0x00, 0x30, 0x00, 0x00, 0x62, 0x00, 0x01, 0x86, 0xA0}));
  ASSERT_TRUE(start);
  EXPECT_EQ(start->tag, kStartTag);
  EXPECT_EQ(start->pages, 98u);
  EXPECT_EQ(start->size, 100000u);
  // ReadErasePage accepts only LEN 4 (two page bytes plus 2) and returns the page big-endian.
  EXPECT_EQ(ReadErasePage(Frame({0x01, 0x04, 0x01, 0x01, 0x02})), std::optional<std::uint16_t>(0x0102));
  EXPECT_FALSE(ReadErasePage(Frame({0x01, 0x05, 0x01, 0x01, 0x02})));  // not the erase command's LEN
  // The address and length are big-endian, while the CRC bytes 0x34 0x12 decode little-endian to
  // 0x1234.
  const auto verify = ReadVerify(Frame({0x01, 0x0B, 0x04, 0x08, 0x00, 0x2C, 0x00, 0x04, 0x00, 0x34, 0x12, 0x00}));
  ASSERT_TRUE(verify);
  EXPECT_EQ(verify->address, 0x08002C00u);
  EXPECT_EQ(verify->length, 1024);
  EXPECT_EQ(verify->crc, 0x1234);
  const proto::OutReport write = Frame({0x01, 0x05, 0x02, 0xAA, 0xBB, 0xCC});
  // The data span is LEN-2 bytes long from offset 3, here 3 bytes.
  const auto data = ReadWriteData(write);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(ReadRunCode(Frame({0x01, 0x03, 0x05, 0xFE})), 0xFE);
  EXPECT_EQ(ReadInfoRecord(Frame({0x01, 0x04, 0x08, 0x03, 0x99})), 3);
}

// Information record 0: type 8, accepted, record 0, the version text from offset 4.
TEST(Replies, GoldenInformationReplyReadAndSentByTheSimulatedBootloader) {
  proto::InReport golden{};
  const std::uint8_t bytes[] = {0x02, 0x08, 0x06, 0x00, 'V', '1', '.', '0', '3'};
  std::copy(std::begin(bytes), std::end(bytes), golden.begin());
  const auto parsed = ParseBootReport(golden, proto::kInReportSize);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->type, 8);
  EXPECT_EQ(parsed->status, 0x06);
  EXPECT_EQ(parsed->record, 0);
  EXPECT_EQ(parsed->text, "V1.03");
  // MakeInfoReport must rebuild the parsed report byte for byte, trailing zeros included.
  EXPECT_EQ(MakeInfoReport(0, "V1.03"), golden);

  sim::SimNvStore nv;
  sim::SimBootloader bootloader(nv, sim::SimBootFaults{});
  // The simulator is switched to its active state before it handles the frame.
  bootloader.SetActive(true);
  BuiltFrame f;
  ASSERT_TRUE(BuildBootFrame(std::uint8_t(BootCmd::Information), InfoPayload(0, 0x99), Counter, f));
  std::vector<proto::InReport> out;
  ASSERT_TRUE(bootloader.Handle(f.report, 0, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], golden);
  // MakeBootReport puts the boot marker 0x02 at byte 0, the command type at byte 1 (ErasePage is
  // 0x01, as in the golden erase frame) and the status at byte 2.
  EXPECT_EQ(MakeBootReport(BootCmd::ErasePage, BootStatus::PhaseDone)[0], 0x02);
  EXPECT_EQ(MakeBootReport(BootCmd::ErasePage, BootStatus::PhaseDone)[1], 0x01);
  EXPECT_EQ(MakeBootReport(BootCmd::ErasePage, BootStatus::PhaseDone)[2], 0x04);
}

}  // namespace
}  // namespace voltarc::boot
