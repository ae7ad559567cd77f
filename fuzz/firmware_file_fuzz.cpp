// Fuzz target: the firmware file reader (header texts, product check, decryption).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/maint/firmware_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // Any byte string as a header text.
  (void)voltarc::DecodeHeaderText(bytes.first(size < 256 ? size : 256));
  if (size < voltarc::kFirmwareMinFileSize) return 0;
  const voltarc::FirmwareHeader h = voltarc::ParseFirmwareHeader(bytes);
  (void)h.productMatches();
  (void)voltarc::LastChars(h.deviceName, 6);
  (void)voltarc::WithCrLf(h.text2);
  const auto r = voltarc::DecryptPayload(bytes.subspan(voltarc::kFirmwareHeaderSize), "0123456789abcdef");
  if (r.ok() && r.image.size() > size) __builtin_trap();  // plaintext never outgrows the cipher
  return 0;
}
