#include <gtest/gtest.h>

#include "core/maint/firmware_file.h"
#include "tests/maint/fakes.h"

namespace voltarc {
namespace {

using testing::kTestKey;

// The texts are in the code page of the Windows program that reads them (GB18030): bytes that
// are GB18030 read so, also when they are valid UTF-8 as well; UTF-8 only where they are not.
TEST(HeaderText, Gb18030IsReadFirstAndUtf8WhereTheBytesAreNotGb18030) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"gb18030_also_valid_utf8", "VOLTARC \xC4\xBE", "VOLTARC 木"},  // UTF-8 would read "VOLTARC ľ"
      {"gb18030", EncodeGb18030("固件 V1.2.6"), "固件 V1.2.6"},
      {"utf8_not_gb18030", "固 V1.2.6", "固 V1.2.6"},
      {"ascii", "VOLTARC V1.2.6", "VOLTARC V1.2.6"},
      {"ends_at_the_first_zero", std::string("AB\0C", 4), "AB"},
      {"neither_gives_u_fffd", "A\xFF" "B", "A\xEF\xBF\xBD" "B"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeHeaderText({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}), c.text)
        << c.name;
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

// Whatever our pack writes reads back as it was given; what could not is refused.
TEST(Build, EveryHeaderWrittenReadsBackAsGivenOrIsRefused) {
  struct Case {
    const char* name;
    std::string title;
    bool gb18030;
    bool stored;
  };
  const Case cases[] = {
      {"gb18030_bytes_valid_utf8_too", "VOLTARC 木", true, true},
      {"gb18030_latin", "VOLTARC é", true, true},
      {"utf8_not_gb18030", "VOLTARC 木", false, true},
      {"utf8_bytes_that_are_gb18030_text", "VOLTARC ľ", false, false},  // the bytes of GB18030 "木"
      {"utf8_latin", "VOLTARC é", false, false},                       // C3 A9 is GB18030 text too
      {"zero_byte", std::string("VOLTARC\0x", 9), true, false},
      {"not_utf8", "VOLTARC \xFF", false, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> file;
    std::string error;
    const bool ok =
        BuildFirmwareFile(testing::MakeImage(100), c.title, "VOLTHOUND QX572 V1", kTestKey, c.gb18030, file, error);
    EXPECT_EQ(ok, c.stored) << c.name << ": " << error;
    if (ok) {
      EXPECT_EQ(ParseFirmwareHeader(file).text1, c.title) << c.name;
    } else {
      EXPECT_NE(error.find("text 1 would read back as"), std::string::npos) << c.name << ": " << error;
    }
  }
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
