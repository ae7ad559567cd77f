/*
 * Checks the firmware file format in isolation, from header text decoding and parsing to payload
 * encryption and building. Header texts decode as GB18030 first and fall back to UTF-8. Character
 * helpers count characters, not bytes. Payload encryption must round-trip and report a distinct
 * fault for each kind of refusal. BuildFirmwareFile may only write a header whose texts read back
 * exactly as given, and refuses the rest with a message.
 */
#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/maint/firmware_file.h"
#include "core/text/text.h"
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
  // Each case passes its bytes as a span over the string, so embedded zeros are kept.
  for (const auto& c : cases)
    EXPECT_EQ(DecodeHeaderText({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}), c.text)
        << c.name;
}

TEST(HeaderText, CharactersCountAsCharactersNotBytes) {
  // Each of the two Chinese characters is several bytes in UTF-8, yet each counts as one of the
  // three.
  EXPECT_EQ(FirstChars("固件ABC", 3), "固件A");
  EXPECT_EQ(LastChars("VOLTHOUND QX572 ", 6), "QX572 ");
  // A string shorter than the count comes back whole.
  EXPECT_EQ(LastChars("QX5", 6), "QX5");
  // Only CRLF pairs become LF; a lone CR stays.
  EXPECT_EQ(WithLfLineEnds("a\nb\r\nc\rd"), "a\nb\nc\rd");
  EXPECT_TRUE(EqualsIgnoringCase("voltarc", "VOLTARC"));
}

TEST(Header, ProductNameIgnoresCaseAndDeviceNameIsTheFirst16Characters) {
  // The final true writes the texts as GB18030. The device text is 21 characters, of which only
  // the first 16 are kept.
  auto built = BuildFirmwareFile(testing::MakeImage(100), "voltarc meter\nline 2", "VOLTHOUND QX572C V1.0", kTestKey,
                                 true);
  ASSERT_TRUE(built) << built.error().Message(TextLanguage::English);
  const FirmwareHeader h = ParseFirmwareHeader(built.value());
  EXPECT_TRUE(h.productMatches());
  EXPECT_EQ(h.deviceName, "VOLTHOUND QX572C");
  EXPECT_EQ(h.text1, "voltarc meter\nline 2");
  // "voltarc meter" matched above, while "VOLTAR" does not, so a prefix of the product word is not
  // enough.
  built = BuildFirmwareFile(testing::MakeImage(100), "VOLTAR", "x", kTestKey, false);
  ASSERT_TRUE(built);
  EXPECT_FALSE(ParseFirmwareHeader(built.value()).productMatches());
}

TEST(Payload, RoundTripsAndRefusesWhatDoesNotDecrypt) {
  const auto image = testing::MakeImage(1000);
  const auto cipher = EncryptPayload(image, kTestKey);
  // A 1000-byte image pads 8 bytes to 1008, which is the next multiple of 16; a 1024-byte image
  // would still gain a whole block and become 1040.
  ASSERT_EQ(cipher.size(), 1008u);  // PKCS#7 always pads
  DecryptResult r = DecryptPayload(cipher, kTestKey);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), image);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    std::string key;
    FirmwareFileFault expected;
  };
  // Each way of failing maps to its own fault. A length that is not a multiple of 16 gives
  // BadLength, and 1007 bytes or no bytes both do so; a wrong key shows up as bad padding; a key
  // of the wrong size gives BadKey.
  const std::vector<Case> cases = {
      {"other_key", cipher, "fedcba9876543210", FirmwareFileFault::BadPadding},
      {"cut_block", {cipher.begin(), cipher.end() - 1}, kTestKey, FirmwareFileFault::BadLength},
      {"empty", {}, kTestKey, FirmwareFileFault::BadLength},
      {"short_key", cipher, "short", FirmwareFileFault::BadKey},
  };
  for (const auto& c : cases) {
    // A padding check can pass by chance under another key (1 in 256): this pair does not.
    const DecryptResult refused = DecryptPayload(c.payload, c.key);
    ASSERT_FALSE(refused.ok()) << c.name;
    EXPECT_EQ(refused.error().fault, c.expected) << c.name;
  }
  auto tampered = cipher;
  // Flipping the top bit of the last byte corrupts the block that carries the padding. Only the
  // refusal is checked here, not which fault is reported.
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
  // `gb18030` picks the encoding the build writes the title in, and `stored` says whether the
  // build must succeed.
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
    const auto built = BuildFirmwareFile(testing::MakeImage(100), c.title, "VOLTHOUND QX572 V1", kTestKey, c.gb18030);
    // The message is read only for a refusal, because a successful result has no error.
    const std::string error = built ? std::string() : built.error().Message(TextLanguage::English);
    EXPECT_EQ(built.ok(), c.stored) << c.name << ": " << error;
    if (built) {
      EXPECT_EQ(ParseFirmwareHeader(built.value()).text1, c.title) << c.name;
    } else {
      // Each refusal must say that text 1 would read back differently.
      EXPECT_NE(error.find("text 1 would read back as"), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(Build, RefusesTextsThatLeaveNoRoomForTheirEnd) {
  // A title of 63 characters leaves no room for its end, while 62 characters does.
  EXPECT_FALSE(BuildFirmwareFile(testing::MakeImage(10), std::string(63, 'V'), "x", kTestKey, false));
  const auto fits = BuildFirmwareFile(testing::MakeImage(10), std::string(62, 'V'), std::string(192, 'x'), kTestKey, false);
  ASSERT_TRUE(fits);
  // Worked size: the 10-byte image pads to one 16-byte block, placed after the 256-byte header,
  // which gives 272.
  EXPECT_EQ(fits.value().size(), 256u + 16u);
  EXPECT_FALSE(BuildFirmwareFile(testing::MakeImage(10), "VOLTARC", "x", "bad key", false));
}

}  // namespace
}  // namespace voltarc
