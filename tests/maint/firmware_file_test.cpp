#include <gtest/gtest.h>

#include "core/maint/firmware_file.h"
#include "tests/maint/fakes.h"

namespace voltarc {
namespace {

using testing::kTestKey;

TEST(HeaderText, Utf8IsKeptAndGb18030IsConverted) {
  const std::string utf8 = "固件 V1.2.6";
  EXPECT_EQ(DecodeHeaderText({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()}), utf8);
  const std::string gb = EncodeGb18030(utf8);
  ASSERT_FALSE(gb.empty());
  ASSERT_NE(gb, utf8);
  EXPECT_EQ(DecodeHeaderText({reinterpret_cast<const std::uint8_t*>(gb.data()), gb.size()}), utf8);
  // The text ends at the first zero byte.
  const std::uint8_t withZero[] = {'A', 'B', 0, 'C'};
  EXPECT_EQ(DecodeHeaderText(withZero), "AB");
  // A byte that is neither becomes U+FFFD instead of breaking the text.
  const std::uint8_t broken[] = {'A', 0xFF, 'B'};
  EXPECT_EQ(DecodeHeaderText(broken), "A\xEF\xBF\xBD" "B");
}

TEST(HeaderText, CharactersCountAsCharactersNotBytes) {
  EXPECT_EQ(FirstChars("固件ABC", 3), "固件A");
  EXPECT_EQ(LastChars("VOLTHOUND QX572 ", 6), "QX572 ");
  EXPECT_EQ(LastChars("QX5", 6), "QX5");
  EXPECT_EQ(WithCrLf("a\nb\r\nc"), "a\r\nb\r\nc");
  EXPECT_TRUE(EqualsIgnoringCase("voltarc", "VOLTARC"));
}

TEST(Header, ProductNameIgnoresCaseAndDeviceNameIsTheFirst16Characters) {
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(BuildFirmwareFile(testing::MakeImage(100), "voltarc meter\nline 2", "VOLTHOUND QX572C V1.0", kTestKey,
                                true, file, error))
      << error;
  const FirmwareHeader h = ParseFirmwareHeader(file);
  EXPECT_TRUE(h.productMatches());
  EXPECT_EQ(h.deviceName, "VOLTHOUND QX572C");
  EXPECT_EQ(h.text1, "voltarc meter\nline 2");
  ASSERT_TRUE(BuildFirmwareFile(testing::MakeImage(100), "VOLTAR", "x", kTestKey, false, file, error));
  EXPECT_FALSE(ParseFirmwareHeader(file).productMatches());
}

TEST(Payload, RoundTripsAndRefusesWhatDoesNotDecrypt) {
  const auto image = testing::MakeImage(1000);
  const auto cipher = EncryptPayload(image, kTestKey);
  ASSERT_EQ(cipher.size(), 1008u);  // PKCS#7 always pads
  DecryptResult r = DecryptPayload(cipher, kTestKey);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.image, image);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    std::string key;
    DecryptError expected;
  };
  const std::vector<Case> cases = {
      {"other_key", cipher, "fedcba9876543210", DecryptError::BadPadding},
      {"cut_block", {cipher.begin(), cipher.end() - 1}, kTestKey, DecryptError::BadLength},
      {"empty", {}, kTestKey, DecryptError::BadLength},
      {"short_key", cipher, "short", DecryptError::BadKey},
  };
  for (const auto& c : cases) {
    // A padding check can pass by chance under another key (1 in 256): this pair does not.
    EXPECT_EQ(DecryptPayload(c.payload, c.key).error, c.expected) << c.name;
  }
  auto tampered = cipher;
  tampered.back() ^= 0x80;
  EXPECT_FALSE(DecryptPayload(tampered, kTestKey).ok());
}

TEST(Build, RefusesTextsThatLeaveNoRoomForTheirEnd) {
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_FALSE(BuildFirmwareFile(testing::MakeImage(10), std::string(63, 'V'), "x", kTestKey, false, out, error));
  EXPECT_TRUE(BuildFirmwareFile(testing::MakeImage(10), std::string(62, 'V'), std::string(192, 'x'), kTestKey, false,
                                out, error));
  EXPECT_EQ(out.size(), 256u + 16u);
  EXPECT_FALSE(BuildFirmwareFile(testing::MakeImage(10), "VOLTARC", "x", "bad key", false, out, error));
}

}  // namespace
}  // namespace voltarc
