/*
 * Converts header text between GB18030 and UTF-8 with iconv, slices UTF-8 by characters, and reads
 * and builds firmware files with OpenSSL AES-128 ECB. Utf8SequenceLength underlies UTF-8
 * validation, U+FFFD repair and character slicing. Convert underlies every GB18030 routine and
 * reports through `clean` whether any byte was replaced. ParseFirmwareHeader decodes the two
 * zero-terminated texts. BuildFirmwareFile encodes them, checks that each decodes back to the
 * given text through the same DecodeHeaderText, and then appends the encrypted image.
 */
#include "core/maint/firmware_file.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <memory>

namespace voltarc {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at `p` (shortest form, no surrogates), 0 when invalid.
std::size_t Utf8SequenceLength(const std::uint8_t* p, std::size_t avail) {
  const std::uint8_t c = p[0];
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  // A sequence cut off by the end of the input counts as invalid. Callers always pass avail of at
  // least 1.
  if (avail < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

// Character boundaries of UTF-8 text (an invalid byte counts as one character).
std::vector<std::size_t> CharStarts(std::string_view s) {
  std::vector<std::size_t> starts;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    starts.push_back(i);
    const std::size_t n = Utf8SequenceLength(p + i, s.size() - i);
    i += n ? n : 1;
  }
  return starts;
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts with iconv; an unconvertible input byte is replaced by `replacement` and skipped.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement, bool& clean) {
  clean = true;
  // When iconv_open fails, the result is empty and clean is false. Empty input never reaches iconv
  // and comes back empty with clean true.
  iconv_t raw = iconv_open(to, from);
  if (raw == iconv_t(-1)) {
    clean = false;
    return {};
  }
  std::unique_ptr<void, IconvCloser> cd(raw);
  std::string out;
  char buf[256];
  // iconv's signature takes a char**, but the input is only read.
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    const std::size_t r = iconv(raw, &src, &left, &dst, &room);
    // Output is appended after every call, including calls that stopped partway.
    out.append(buf, std::size_t(dst - buf));
    if (r == std::size_t(-1)) {
      // E2BIG only means the buffer is full: the loop goes on with an emptied buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a truncated sequence at the end): skip one byte.
      clean = false;
      out += replacement;
      ++src;
      --left;
      // The null call resets iconv's shift state before the conversion continues after the skipped
      // byte.
      iconv(raw, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

// Empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8SequenceLength(p + i, bytes.size() - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8SequenceLength(p + i, bytes.size() - i);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool IsValidGb18030(std::string_view bytes) {
  bool clean;
  (void)Convert("UTF-8", "GB18030", bytes, kReplacement, clean);
  return clean;
}

std::string Gb18030ToUtf8(std::string_view bytes) {
  bool clean;
  return Convert("UTF-8", "GB18030", bytes, kReplacement, clean);
}

// GB18030 wins whenever every byte converts. Only when some byte fails and the whole input is
// valid UTF-8 are the bytes kept as they are.
std::string DecodeCodePageText(std::string_view bytes) {
  bool clean;
  std::string gb = Convert("UTF-8", "GB18030", bytes, kReplacement, clean);
  if (!clean && IsValidUtf8(bytes)) return std::string(bytes);
  return gb;
}

// Stops at the first zero byte, or at the span's end when there is none.
std::string DecodeHeaderText(std::span<const std::uint8_t> bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  return DecodeCodePageText({reinterpret_cast<const char*>(bytes.data()), n});
}

// The empty replacement and the clean check turn any unconvertible character into an empty result.
// Callers tell failure from empty input by checking the input, as BuildFirmwareFile does.
std::string EncodeGb18030(std::string_view utf8) {
  bool clean;
  std::string out = Convert("GB18030", "UTF-8", utf8, "", clean);
  return clean ? out : std::string();
}

// starts[n] is the byte offset of character n. Example: for "aéb" the starts are {0,1,3}, and n =
// 2 gives bytes 0 to 2, "aé".
std::string FirstChars(std::string_view utf8, std::size_t n) {
  const auto starts = CharStarts(utf8);
  if (starts.size() <= n) return std::string(utf8);
  return std::string(utf8.substr(0, starts[n]));
}

std::string LastChars(std::string_view utf8, std::size_t n) {
  const auto starts = CharStarts(utf8);
  if (starts.size() <= n) return std::string(utf8);
  return std::string(utf8.substr(starts[starts.size() - n]));
}

// Only A to Z are folded; every other byte, including each byte of a multi-byte character, must
// match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Text 1 shorter than the name comes back whole, so the sizes differ and the comparison fails.
bool FirmwareHeader::productMatches() const {
  return EqualsIgnoringCase(FirstChars(text1, kFirmwareProductName.size()), kFirmwareProductName);
}

FirmwareHeader ParseFirmwareHeader(std::span<const std::uint8_t> header) {
  FirmwareHeader h;
  // A short header gives empty texts and an empty device name.
  if (header.size() < kFirmwareHeaderSize) return h;
  h.text1 = DecodeHeaderText(header.first(kFirmwareText1Size));
  h.text2 = DecodeHeaderText(header.subspan(kFirmwareText1Size, kFirmwareText2Size));
  h.deviceName = FirstChars(h.text2, kDeviceNameChars);
  return h;
}

std::string FirmwareFileError::Message(TextLanguage /*language*/) const {
  switch (fault) {
    case FirmwareFileFault::BadKey: return "the firmware key is not 16 ASCII characters";
    case FirmwareFileFault::BadLength: return "the encrypted part is not a whole number of 16-byte blocks";
    case FirmwareFileFault::BadPadding: return "the padding is wrong (damaged file or another firmware key)";
    case FirmwareFileFault::Crypto: return "the cipher library failed";
    case FirmwareFileFault::NotGb18030: return "a header text has characters GB18030 cannot hold";
    case FirmwareFileFault::Text1TooLong: return "text 1 is longer than 62 bytes";
    case FirmwareFileFault::Text2TooLong: return "text 2 is longer than 192 bytes";
    case FirmwareFileFault::EncryptionFailed: return "encryption failed";
    // This fault falls through to the message built from text, readBack and cause. The cause Other
    // adds nothing to it.
    case FirmwareFileFault::ReadsBackOtherwise: break;
  }
  std::string m = "text " + std::to_string(text) + " would read back as \"" + readBack + "\"";
  switch (cause) {
    case ReadBackCause::ZeroByte: return m + ": it holds a zero byte";
    case ReadBackCause::NotUtf8: return m + ": it is not UTF-8 text";
    case ReadBackCause::AlsoGb18030:
      return m + ": its UTF-8 bytes are GB18030 text as well, which readers take first; store it as GB18030";
    case ReadBackCause::Other: break;
  }
  return m;
}
static_assert(DomainError<FirmwareFileError>);

namespace {
// Every fault starts with no text number, no read-back text and the cause Other.
FirmwareFileError Fault(FirmwareFileFault fault) { return FirmwareFileError{fault, 0, {}, ReadBackCause::Other}; }
}  // namespace

bool ValidFirmwareKey(std::string_view key) {
  if (key.size() != kFirmwareKeySize) return false;
  for (char c : key)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

DecryptResult DecryptPayload(std::span<const std::uint8_t> payload, std::string_view key) {
  if (!ValidFirmwareKey(key)) return Fault(FirmwareFileFault::BadKey);
  if (payload.empty() || payload.size() % kAesBlockSize != 0) return Fault(FirmwareFileFault::BadLength);
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1)
    return Fault(FirmwareFileFault::Crypto);
  // One extra block of room covers what the update and final calls may write together.
  std::vector<std::uint8_t> image(payload.size() + kAesBlockSize);
  int n1 = 0, n2 = 0;
  if (EVP_DecryptUpdate(ctx.get(), image.data(), &n1, payload.data(), int(payload.size())) != 1)
    return Fault(FirmwareFileFault::Crypto);
  // A final failure here is a padding mismatch, which is what damaged data or another key usually
  // produces.
  if (EVP_DecryptFinal_ex(ctx.get(), image.data() + n1, &n2) != 1) return Fault(FirmwareFileFault::BadPadding);
  // The buffer is trimmed to the unpadded length.
  image.resize(std::size_t(n1 + n2));
  return image;
}

// Returns empty on any failure. Padding makes even an empty image encrypt to one full block, so an
// empty result always means failure.
std::vector<std::uint8_t> EncryptPayload(std::span<const std::uint8_t> image, std::string_view key) {
  if (!ValidFirmwareKey(key)) return {};
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1)
    return {};
  std::vector<std::uint8_t> out(image.size() + kAesBlockSize);
  int n1 = 0, n2 = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &n1, image.data(), int(image.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
    return {};
  out.resize(std::size_t(n1 + n2));
  return out;
}

Result<std::vector<std::uint8_t>, FirmwareFileError> BuildFirmwareFile(std::span<const std::uint8_t> image,
                                                                       std::string_view text1, std::string_view text2,
                                                                       std::string_view key, bool gb18030) {
  if (!ValidFirmwareKey(key)) return Fault(FirmwareFileFault::BadKey);
  std::string t1(text1), t2(text2);
  if (gb18030) {
    t1 = EncodeGb18030(text1);
    t2 = EncodeGb18030(text2);
    // An empty encoding of a non-empty text means EncodeGb18030 met a character it could not
    // convert.
    if ((t1.empty() && !text1.empty()) || (t2.empty() && !text2.empty()))
      return Fault(FirmwareFileFault::NotGb18030);
  }
  // One zero byte must remain so readers find the end of each text.
  if (t1.size() >= kFirmwareText1Size) return Fault(FirmwareFileFault::Text1TooLong);
  if (t2.size() >= kFirmwareText2Size) return Fault(FirmwareFileFault::Text2TooLong);
  // Each stored text is decoded as a reader would decode it and compared with the given UTF-8
  // text.
  const std::string_view given[] = {text1, text2};
  const std::string* stored[] = {&t1, &t2};
  for (int i = 0; i < 2; ++i) {
    const auto& bytes = *stored[i];
    const std::string back = DecodeHeaderText({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (back == given[i]) continue;
    FirmwareFileError e = Fault(FirmwareFileFault::ReadsBackOtherwise);
    e.text = i + 1;
    e.readBack = back;
    // A zero byte is checked first because decoding stops there. Next comes a given text that is
    // not UTF-8. Finally, UTF-8 storage that decoded differently can only have converted whole as
    // GB18030.
    if (bytes.find('\0') != std::string::npos)
      e.cause = ReadBackCause::ZeroByte;
    else if (!IsValidUtf8(given[i]))
      e.cause = ReadBackCause::NotUtf8;
    else if (!gb18030)
      e.cause = ReadBackCause::AlsoGb18030;
    return e;
  }
  const auto cipher = EncryptPayload(image, key);
  if (cipher.empty()) return Fault(FirmwareFileFault::EncryptionFailed);
  // The header is zero-filled, so each text keeps the terminating zero that the size checks leave
  // room for. Text 2 starts at offset 63.
  std::vector<std::uint8_t> out(kFirmwareHeaderSize, 0);
  std::copy(t1.begin(), t1.end(), out.begin());
  std::copy(t2.begin(), t2.end(), out.begin() + kFirmwareText1Size);
  out.insert(out.end(), cipher.begin(), cipher.end());
  return out;
}

}  // namespace voltarc
