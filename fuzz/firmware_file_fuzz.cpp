// Fuzz target: the firmware file reader (header texts, product check, decryption), and the
// header round trip: texts written by BuildFirmwareFile in either encoding read back exactly
// as given, or are refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/maint/firmware_file.h"
#include "core/text/text.h"

namespace {

constexpr char kKey[] = "0123456789abcdef";

// Input: a flag byte (bit 0: GB18030), the length of text 1, then text 1 and text 2.
void HeaderRoundTrip(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return;
  const bool gb18030 = bytes[0] & 1;
  const std::size_t n1 = std::min<std::size_t>(bytes[1] % 64, bytes.size() - 2);
  const auto text = [](std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); };
  const std::string t1 = text(bytes.subspan(2, n1));
  const std::string t2 = text(bytes.subspan(2 + n1).first(std::min<std::size_t>(bytes.size() - 2 - n1, 200)));
  static const std::vector<std::uint8_t> image(16, 0xA5);
  const auto built = voltarc::BuildFirmwareFile(image, t1, t2, kKey, gb18030);
  if (!built) {
    if (built.error().Message(voltarc::TextLanguage::English).empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  const voltarc::FirmwareHeader h = voltarc::ParseFirmwareHeader(built.value());
  if (h.text1 != t1 || h.text2 != t2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // Any byte string as a header text: always UTF-8 text when read.
  const std::string text = voltarc::DecodeHeaderText(bytes.first(size < 256 ? size : 256));
  if (!voltarc::IsValidUtf8(text)) __builtin_trap();
  HeaderRoundTrip(bytes);
  if (size < voltarc::kFirmwareMinFileSize) return 0;
  const voltarc::FirmwareHeader h = voltarc::ParseFirmwareHeader(bytes);
  (void)h.productMatches();
  (void)voltarc::LastChars(h.deviceName, 6);
  (void)voltarc::WithLfLineEnds(h.text2);
  const auto r = voltarc::DecryptPayload(bytes.subspan(voltarc::kFirmwareHeaderSize), kKey);
  if (r.ok() && r.value().size() > size) __builtin_trap();  // plaintext never outgrows the cipher
  return 0;
}
