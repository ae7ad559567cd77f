// The firmware file (.bin): two header texts and the image encrypted with AES-128 ECB and
// PKCS#7 padding under the firmware key.
//
//   offset 0,   63 bytes: text 1, zero-padded; begins with the product name
//   offset 63, 193 bytes: text 2, zero-padded; its first 16 characters are the device name
//   offset 256: the encrypted image, a multiple of 16 bytes
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/read_file.h"  // firmware files are read with ReadWholeFile
#include "core/base/result.h"

namespace voltarc {

inline constexpr std::size_t kFirmwareText1Size = 63;
inline constexpr std::size_t kFirmwareText2Size = 193;
inline constexpr std::size_t kFirmwareHeaderSize = 256;
inline constexpr std::size_t kFirmwareMinFileSize = 272;  // header and one cipher block
inline constexpr std::size_t kFirmwareKeySize = 16;
inline constexpr std::size_t kDeviceNameChars = 16;
inline constexpr std::string_view kFirmwareProductName = "VOLTARC";
inline constexpr std::size_t kAesBlockSize = 16;

// Header text bytes up to the first zero, as UTF-8. The texts are in the code page of the
// Windows program that reads them, GB18030: bytes that are valid GB18030 are read so, also
// when they happen to be valid UTF-8 as well ("木" is C4 BE, which UTF-8 would read as "ľ").
// Only bytes that are not GB18030 at all are taken as UTF-8 when they are valid UTF-8 (files
// of tools that write UTF-8); anything else is converted from GB18030 with U+FFFD for bytes
// that do not convert.
std::string DecodeHeaderText(std::span<const std::uint8_t> bytes);
// The same rule for any text in that code page (the version list too), whole text at once.
std::string DecodeCodePageText(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// The text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);
bool IsValidGb18030(std::string_view bytes);
// GB18030 to UTF-8; bytes that do not convert become U+FFFD.
std::string Gb18030ToUtf8(std::string_view bytes);
// UTF-8 text to GB18030 (for writing headers in the code page readers expect); empty on failure.
std::string EncodeGb18030(std::string_view utf8);
// The first `n` characters of UTF-8 text (all of it when shorter).
std::string FirstChars(std::string_view utf8, std::size_t n);
// The last `n` characters of UTF-8 text (all of it when shorter).
std::string LastChars(std::string_view utf8, std::size_t n);
// ASCII case-insensitive comparison of UTF-8 texts.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

struct FirmwareHeader {
  std::string text1;       // UTF-8, line ends as stored
  std::string text2;
  std::string deviceName;  // the first 16 characters of text 2
  // Text 1 begins with the product name, ignoring case.
  bool productMatches() const;
};
// `header` must hold kFirmwareHeaderSize bytes.
FirmwareHeader ParseFirmwareHeader(std::span<const std::uint8_t> header);

enum class FirmwareFileFault {
  BadKey,              // the key is not 16 ASCII characters
  BadLength,           // the encrypted part is not a whole number of blocks
  BadPadding,          // damaged file or another key
  Crypto,              // the cipher library failed
  NotGb18030,          // building: a header text has characters GB18030 cannot hold
  Text1TooLong,        // building: text 1 does not fit
  Text2TooLong,        // building: text 2 does not fit
  ReadsBackOtherwise,  // building: a text would not read back as given
  EncryptionFailed,    // building: the cipher library failed
};

// Why a header text would read back otherwise.
enum class ReadBackCause { ZeroByte, NotUtf8, AlsoGb18030, Other };

// The firmware file's error: decrypting or building one.
struct FirmwareFileError {
  FirmwareFileFault fault = FirmwareFileFault::Crypto;
  int text = 0;          // ReadsBackOtherwise: text 1 or 2
  std::string readBack;  // ReadsBackOtherwise: what it would read back as
  ReadBackCause cause = ReadBackCause::Other;
  // One line in English (these texts are the command line's), e.g. "the padding is wrong
  // (damaged file or another firmware key)".
  std::string Message(TextLanguage language) const;
};

// The decrypted image.
using DecryptResult = Result<std::vector<std::uint8_t>, FirmwareFileError>;
// AES-128 ECB, PKCS#7 padding. The key must be 16 bytes.
DecryptResult DecryptPayload(std::span<const std::uint8_t> payload, std::string_view key);
std::vector<std::uint8_t> EncryptPayload(std::span<const std::uint8_t> image, std::string_view key);

// A key as the settings hold it: exactly 16 ASCII characters.
bool ValidFirmwareKey(std::string_view key);

// A complete firmware file. Texts are UTF-8; they are stored as GB18030 when `gb18030` is
// set, else as UTF-8. Every text stored reads back exactly as given (DecodeHeaderText): a
// UTF-8 text whose bytes would read as other GB18030 text is refused, as is a zero byte.
// Refused when a text does not fit or does not read back, or the key is bad.
Result<std::vector<std::uint8_t>, FirmwareFileError> BuildFirmwareFile(std::span<const std::uint8_t> image,
                                                                       std::string_view text1, std::string_view text2,
                                                                       std::string_view key, bool gb18030);

}  // namespace voltarc
