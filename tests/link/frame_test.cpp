/*
 * Pins the byte layout of outgoing frames against hand-written expectations. The CRC is checked
 * against the usual check string. Application frames are compared as golden leading bytes followed
 * by zero padding, and the edge case of a 59-byte payload and the refusal of 60 bytes are covered.
 * The boot frame test passes a counting trailer source so that its random bytes become
 * predictable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/link/frame.h"

namespace voltarc {
namespace {

// Copies the first n bytes; n must not exceed the report size.
std::vector<std::uint8_t> Head(const proto::OutReport& r, std::size_t n) { return {r.begin(), r.begin() + n}; }

// True when every byte from `from` to the end is zero; from equal to the size gives true.
bool ZeroFrom(const proto::OutReport& r, std::size_t from) {
  for (std::size_t i = from; i < r.size(); ++i)
    if (r[i] != 0) return false;
  return true;
}

// "123456789" is the standard CRC check input and 0x4B37 its CRC-16/MODBUS value, so a wrong
// polynomial, seed or bit order fails here.
TEST(Crc16, CheckValueOfModbus) {
  const std::string s = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 0x4B37);
}

struct FrameCase {
  const char* name;
  std::uint8_t cmd;
  std::uint16_t addr;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> expected;  // then zeros up to byte 63
  // The expected len, which in these examples is also byte 1: the command, address and payload
  // bytes plus one, so 0x22, 0x05, 0x0B, 0x00 give 5.
  int len;
};

class AppFrameGolden : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AppFrameGolden, BytesMatch) {
  const auto& c = GetParam();
  BuiltFrame f;
  ASSERT_TRUE(BuildAppFrame(c.cmd, c.addr, c.payload, f));
  EXPECT_EQ(Head(f.report, c.expected.size()), c.expected);
  EXPECT_TRUE(ZeroFrom(f.report, c.expected.size()));
  EXPECT_EQ(f.len, c.len);
}

// The address goes out low byte first (0x0B05 as 0x05, 0x0B); the identify command leaves it out,
// so 0xBEEF and 0 give identical bytes.
INSTANTIATE_TEST_SUITE_P(
    Examples, AppFrameGolden,
    ::testing::Values(
        FrameCase{"identify_default_code", 0x10, 0, {}, {0x55, 0x03, 0x10, 0x01, 0x69, 0x2D, 0xE8}, 3},
        FrameCase{"identify_ignores_address", 0x10, 0xBEEF, {}, {0x55, 0x03, 0x10, 0x01, 0x69, 0x2D, 0xE8}, 3},
        FrameCase{"live_read", 0x22, 0x0B05, {0x00}, {0x55, 0x05, 0x22, 0x05, 0x0B, 0x00, 0x8C, 0xDD, 0x57}, 5},
        FrameCase{"rate_register_write", 0x31, 0xB11A, {0x01, 0x02},
                  {0x55, 0x06, 0x31, 0x1A, 0xB1, 0x01, 0x02, 0x5A, 0xB4, 0xC9}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Fifty-nine payload bytes from byte 5 end on byte 63, leaving no room for the trailer that
// shorter frames carry; len 63 is the largest accepted, and 60 bytes are refused below.
TEST(AppFrame, Len63FillsReportWithoutTrailer) {
  std::vector<std::uint8_t> payload(59);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = std::uint8_t(0xA0 + i);
  BuiltFrame f;
  ASSERT_TRUE(BuildAppFrame(0x2E, 0xF180, payload, f));
  EXPECT_EQ(f.len, 63);
  EXPECT_EQ(f.report[1], 63);
  for (std::size_t i = 0; i < payload.size(); ++i) EXPECT_EQ(f.report[5 + i], payload[i]) << i;
  EXPECT_EQ(f.report[63], payload.back());  // the last payload byte, not a sum or CRC
}

TEST(AppFrame, RejectsPayloadThatCannotFit) {
  BuiltFrame f;
  std::vector<std::uint8_t> payload(60);
  EXPECT_FALSE(BuildAppFrame(0x2E, 0xF180, payload, f));
}

// The boot frame is 0x01, len (command and payload plus one, here 4), command, payload, the low
// byte of the sum, the CRC low byte first, then two trailer bytes from the callback; the sum here
// is 407, so 0x97 is stored.
TEST(BootFrame, LayoutWithRandomTrailer) {
  BuiltFrame f;
  std::uint8_t next = 0x11;
  const std::vector<std::uint8_t> payload{0xDE, 0xAD};
  ASSERT_TRUE(BuildBootFrame(0x07, payload, [&] { return next++; }, f));
  EXPECT_EQ(f.len, 4);
  const std::uint8_t head[] = {0x01, 0x04, 0x07, 0xDE, 0xAD};
  unsigned sum = 0;
  for (auto b : head) sum += b;
  const std::uint16_t crc = Crc16(head, 5);
  const std::vector<std::uint8_t> expected{0x01, 0x04, 0x07, 0xDE, 0xAD, std::uint8_t(sum), std::uint8_t(crc),
                                           std::uint8_t(crc >> 8), 0x11, 0x12};
  EXPECT_EQ(Head(f.report, expected.size()), expected);
  EXPECT_TRUE(ZeroFrom(f.report, expected.size()));
}

}  // namespace
}  // namespace voltarc
