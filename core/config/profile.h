// One private-profile (INI) file read and written with the semantics of the Windows
// GetPrivateProfileInt / GetPrivateProfileString / WritePrivateProfileString calls, so
// that a config.ini written by the Windows build and one written here are interchangeable.
//
// Reading (every read opens the file again; no cache):
//  - lines end with CR LF, LF or CR; a UTF-8 byte-order mark is skipped;
//  - "[name]" starts a section (name between '[' and the last ']', blanks trimmed);
//  - "key=value" is a key (name before the first '=', value after it, blanks trimmed);
//    other lines (comments, blank lines) are ignored but kept on write;
//  - section and key names compare ignoring ASCII case; the first match wins;
//  - a value in matching single or double quotes loses them;
//  - a missing or unreadable file, section or key gives the default.
// Writing replaces one "key=value" line (or adds it at the end of its section, or adds
// the section at the end of the file) and keeps every other byte of the file; the new
// text goes to a temporary file beside the old one, which then replaces it, so a failed
// write leaves the old file whole. Values are bytes (UTF-8 here), never re-encoded.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/atomic_file.h"

namespace voltarc {

// Longest string a read returns: the 256-character buffer of the original less its
// terminator. Counted in UTF-16 code units, as the original's wide buffer counts.
inline constexpr std::size_t kProfileStringMaxUnits = 255;
// GetPrivateProfileInt reads the value into a 30-character buffer before converting it.
inline constexpr std::size_t kProfileIntMaxChars = 29;

// A colour as red, green, blue.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The system's COLORREF: 0x00BBGGRR.
constexpr std::uint32_t ToColorRef(Rgb c) {
  return std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16);
}
constexpr Rgb FromColorRef(std::uint32_t v) {
  return Rgb{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
             static_cast<std::uint8_t>((v >> 16) & 0xFF)};
}

// "%06x" of a COLORREF (lower case), the stored form of a colour key.
std::string FormatColorRef(std::uint32_t colorRef);
// "0x" + text converted as a hexadecimal integer; text that does not convert (empty,
// any non-hexadecimal character, more than 8 digits) gives 0, black.
std::uint32_t ParseColorRef(std::string_view text);
// The integer conversion of GetPrivateProfileInt applied to a value text: at most the
// first 29 characters; leading blanks; an optional sign; a "0x", "0o" or "0b" prefix
// selects base 16, 8 or 2, else base 10; digits up to the first non-digit (none: 0);
// wraps modulo 2^32 like the original's unsigned arithmetic.
int ParseProfileInt(std::string_view text);
// Cuts `text` to at most `maxUnits` UTF-16 code units without splitting a UTF-8
// sequence (bytes that are not valid UTF-8 count one unit each).
std::string CutToUtf16Units(std::string_view text, std::size_t maxUnits);

class PrivateProfile {
 public:
  explicit PrivateProfile(std::filesystem::path file);

  const std::filesystem::path& File() const { return file_; }

  // The stored text of the key (quotes stripped, cut to 255 UTF-16 units), or
  // `defaultValue` (cut the same way) when the file, section or key is missing.
  // A key present with an empty value gives "" (not the default), as on Windows.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // The key converted by ParseProfileInt; `defaultValue` when the key is missing or its
  // value is empty. A present value without leading digits gives 0, as on Windows.
  int ReadInt(std::string_view section, std::string_view key, int defaultValue) const;
  // A colour key: the stored text (or `defaultText` when missing) converted by
  // ParseColorRef; an empty or bad value gives 0 (black).
  std::uint32_t ReadColorRef(std::string_view section, std::string_view key,
                             std::string_view defaultText) const;
  Rgb ReadColor(std::string_view section, std::string_view key,
                std::string_view defaultText) const {
    return FromColorRef(ReadColorRef(section, key, defaultText));
  }
  // The raw stored value, or nullopt when the key is missing (no cut, no default).
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Sets "key=value", creating the file (and its folder), the section or the key as
  // needed and keeping every other line. False, with the file unchanged, when the names
  // or the value cannot be stored (a line break anywhere, ']' in the section, '=' in the
  // key, an empty name) or the file cannot be written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes "%d".
  bool WriteInt(std::string_view section, std::string_view key, int value);
  // Writes "%06x" of the COLORREF.
  bool WriteColorRef(std::string_view section, std::string_view key, std::uint32_t colorRef);
  bool WriteColor(std::string_view section, std::string_view key, Rgb color) {
    return WriteColorRef(section, key, ToColorRef(color));
  }

  // Called with the reason each time the file cannot be written (a read-only file or
  // folder, a full disk), so the program can say its settings were not saved.
  void SetWriteFailureHandler(std::function<void(const FileError&)> handler) { onWriteFailure_ = std::move(handler); }

 private:
  std::filesystem::path file_;
  std::function<void(const FileError&)> onWriteFailure_;
};

}  // namespace voltarc
