/*
 * Reads and edits one INI file line by line. Every read loads the whole file and splits it into
 * lines that keep their own line ends; Locate then walks them with Classify to find the first
 * matching section and key. A write holds one mutex for this process, rewrites or inserts a single
 * line, joins all lines back with their original ends and replaces the file atomically, so
 * untouched bytes survive. The value parsers mimic the integer and colour conversions of the
 * Windows profile calls.
 */
#include "core/config/profile.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/base/atomic_file.h"

namespace voltarc {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Blanks as the private-profile reader sees them (^Z included, as Windows does).
bool IsProfileSpace(char c) {
  // Tab, LF, VT, FF and CR (0x09 to 0x0d), ^Z and space.
  return (c >= 0x09 && c <= 0x0d) || c == 0x1a || c == 0x20;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsProfileSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Only A to Z are folded, so the bytes of non-ASCII names compare exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

struct Line {
  std::string text;
  std::string eol;  // "\r\n", "\n", "\r" or "" (last line without a line end)
};

// Splits at every CR, LF or CR LF and keeps each line's end, so the file can be rebuilt byte for
// byte. Example: "a\r\nb\rc" gives {a, CR LF}, {b, CR}, {c, ""}. Data ending in a line end gives
// no empty last line, and empty data gives no lines.
std::vector<Line> SplitLines(const std::string& data) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back({data.substr(pos), ""});
      break;
    }
    // A CR counts as CR LF only when the LF is in the data; a CR at the very end is a one-byte
    // line end.
    std::size_t eolLen = (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ? 2 : 1;
    lines.push_back({data.substr(pos, end - pos), data.substr(end, eolLen)});
    pos = end + eolLen;
  }
  return lines;
}

enum class LineKind { Other, Section, Key };
struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;
  std::string_view value;
};

// Blank lines, comments and text without '=' are Other. Name and value are views into `text`, so
// the line must outlive the result.
ParsedLine Classify(std::string_view text, bool firstLine) {
  if (firstLine && text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  std::string_view t = Trim(text);
  if (t.empty()) return {};
  if (t.front() == '[') {
    // The last ']' closes the name, so "[a]b]" names section "a]b". A line like "[abc=1" without
    // ']' falls through and reads as a key named "[abc".
    std::size_t close = t.rfind(']');
    if (close != std::string_view::npos && close > 0) {
      return {LineKind::Section, Trim(t.substr(1, close - 1)), {}};
    }
  }
  // The first '=' splits, so "k=a=b" gives key "k" and value "a=b".
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {};  // comment or stray text
  return {LineKind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Where a key lives in the lines of a file.
struct KeyLocation {
  std::optional<std::size_t> sectionLine;  // header of the first matching section
  std::size_t sectionEnd = 0;              // one past the section's last line
  std::optional<std::size_t> keyLine;      // first matching key inside it
  std::string keyName;                     // the key's name as stored
  std::string value;                       // the key's value as stored (trimmed)
};

// The first header whose name matches starts the search, and the next header of any name ends it;
// only the first matching key in between counts. Later sections with the same name are never
// searched, and keys before the section are ignored. When the section is the last one or no
// section matches, sectionEnd is the line count.
KeyLocation Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  KeyLocation loc;
  section = Trim(section);
  key = Trim(key);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = Classify(lines[i].text, i == 0);
    if (p.kind == LineKind::Section) {
      if (loc.sectionLine) {
        loc.sectionEnd = i;
        return loc;
      }
      if (EqualsIgnoringCase(p.name, section)) loc.sectionLine = i;
      continue;
    }
    if (loc.sectionLine && !loc.keyLine && p.kind == LineKind::Key && EqualsIgnoringCase(p.name, key)) {
      loc.keyLine = i;
      loc.keyName = std::string(p.name);
      loc.value = std::string(p.value);
    }
  }
  loc.sectionEnd = lines.size();
  return loc;
}

enum class ReadResult { Ok, Missing, Failed };

// Missing only when the open fails and the file does not exist. An existing file that will not
// open, or an error while checking, is Failed, which makes WriteString refuse to touch it.
ReadResult ReadWholeFile(const fs::path& file, std::string& out) {
  out.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    return fs::exists(file, ec) || ec ? ReadResult::Failed : ReadResult::Missing;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // Only a hard stream error counts; reaching the end of the data is expected.
  if (in.bad()) return ReadResult::Failed;
  out = std::move(buffer).str();
  return ReadResult::Ok;
}

// Removes one pair of matching quotes: "\"x\"" gives x, while "\"x'" and a lone quote stay as they
// are.
std::string StripQuotes(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Writes `data` to a temporary file beside `target`, then renames it over `target`
// (creating missing folders first), so a failed write never clobbers the old file.
Status<FileError> ReplaceFile(const fs::path& target, const std::string& data) {
  if (auto made = EnsureFolder(target.parent_path()); !made) return made;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  return WriteFileAtomically(target, std::span<const std::uint8_t>(bytes, data.size()));
}

// The forbidden check runs on the untrimmed name, so such a character among surrounding blanks
// still rejects it.
bool ValidName(std::string_view name, std::string_view forbidden) {
  return !Trim(name).empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

// Serialises read-modify-write cycles of this process.
std::mutex& WriteMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string FormatColorRef(std::uint32_t colorRef) {
  char buf[16];
  // At least six lower-case digits, zero-padded: 0xff gives "0000ff".
  std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(colorRef));
  return buf;
}

std::uint32_t ParseColorRef(std::string_view text) {
  if (text.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return 0;
    v = v * 16 + static_cast<std::uint64_t>(digit);
    // The value, not the digit count, decides: "FFFFFFFF" is kept, "100000000" gives 0, and
    // leading zeros cost nothing.
    if (v > 0xFFFFFFFFull) return 0;
  }
  return static_cast<std::uint32_t>(v);
}

int ParseProfileInt(std::string_view text) {
  // The cut counts UTF-16 units as the 29-character buffer would, so digits past that are never
  // seen.
  std::string cut = CutToUtf16Units(text, kProfileIntMaxChars);
  std::string_view s = cut;
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    minus = s[i] == '-';
    ++i;
  }
  unsigned base = 10;
  // A prefix is looked for only when two characters remain. "0x1F" gives 31 and "-0x10" gives -16,
  // while "0X1F" stops at the X and gives 0.
  if (i + 1 < s.size() && s[i] == '0') {
    if (s[i + 1] == 'x') base = 16;
    else if (s[i + 1] == 'o') base = 8;
    else if (s[i + 1] == 'b') base = 2;
    if (base != 10) i += 2;
  }
  std::uint32_t total = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'z') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z') digit = static_cast<unsigned>(c - 'A' + 10);
    else break;
    if (digit >= base) break;
    total = total * base + digit;  // wraps like the original's ULONG
  }
  // The sign is applied in unsigned arithmetic: "-1" gives -1 and "4294967297" wraps to 1.
  return static_cast<int>(minus ? 0u - total : total);
}

// Reads UTF-8 by its lead byte: 2- and 3-byte sequences cost one unit, and 4-byte ones cost two (a
// surrogate pair). A lead without its full continuation bytes costs one byte and one unit. The cut
// stops before the first sequence that would pass maxUnits, so a character is never split:
// maxUnits 1 on a 4-byte character gives "".
std::string CutToUtf16Units(std::string_view text, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    std::size_t cost = 1;
    if (lead >= 0xC2 && lead <= 0xDF) len = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) len = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) len = 4, cost = 2;
    bool valid = i + len <= text.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) len = 1, cost = 1;
    if (units + cost > maxUnits) break;
    units += cost;
    i += len;
  }
  return std::string(text.substr(0, i));
}

PrivateProfile::PrivateProfile(std::filesystem::path file) : file_(std::move(file)) {}

// The file is read afresh on every call; a missing or unreadable file acts as a missing key.
std::optional<std::string> PrivateProfile::Find(std::string_view section,
                                                std::string_view key) const {
  std::string data;
  if (ReadWholeFile(file_, data) != ReadResult::Ok) return std::nullopt;
  KeyLocation loc = Locate(SplitLines(data), section, key);
  if (!loc.keyLine) return std::nullopt;
  return std::move(loc.value);
}

std::string PrivateProfile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
  std::optional<std::string> v = Find(section, key);
  // The default is cut the same way, so it never exceeds what a stored value could return.
  if (!v) return CutToUtf16Units(defaultValue, kProfileStringMaxUnits);
  return CutToUtf16Units(StripQuotes(std::move(*v)), kProfileStringMaxUnits);
}

int PrivateProfile::ReadInt(std::string_view section, std::string_view key,
                            int defaultValue) const {
  std::optional<std::string> v = Find(section, key);
  if (!v) return defaultValue;
  std::string text = StripQuotes(std::move(*v));
  // Quotes are stripped before the empty test, so a stored "" also gives the default.
  if (text.empty()) return defaultValue;
  return ParseProfileInt(text);
}

std::uint32_t PrivateProfile::ReadColorRef(std::string_view section, std::string_view key,
                                           std::string_view defaultText) const {
  return ParseColorRef(ReadString(section, key, defaultText));
}

bool PrivateProfile::WriteString(std::string_view section, std::string_view key,
                                 std::string_view value) {
  // Checked before locking or reading the file. A line break would split the line, ']' would end
  // the section name early, '=' would move the key's split point, and a key starting with '['
  // would read back as a header.
  if (!ValidName(section, "]\r\n") || !ValidName(key, "=\r\n") ||
      Trim(key).front() == '[' || value.find_first_of("\r\n") != std::string_view::npos) {
    return false;
  }
  std::lock_guard lock(WriteMutex());

  std::error_code ec;
  fs::path target = file_;
  // For a link, the target file is read and replaced, so the link itself stays in place.
  if (fs::is_symlink(target, ec)) {
    target = fs::canonical(file_, ec);  // write through the link, keep the link
    if (ec) return false;
  }
  std::string data;
  // errno is cleared so that the handler gets the open's own code, or EIO when none was set.
  errno = 0;
  // A Missing file is fine, since it is then created; only Failed stops here.
  if (ReadWholeFile(target, data) == ReadResult::Failed) {  // never clobber
    if (onWriteFailure_) onWriteFailure_(FileError{errno ? errno : EIO, target.string()});
    return false;
  }
  std::vector<Line> lines = SplitLines(data);

  // These trimmed names are the ones written into new lines.
  section = Trim(section);
  key = Trim(key);
  KeyLocation loc = Locate(lines, section, key);
  const std::string crlf(kCrLf);
  if (loc.keyLine) {
    // The key keeps its stored spelling and its line keeps its own line end; only the value
    // changes.
    lines[*loc.keyLine].text = loc.keyName + "=" + std::string(value);
  } else if (loc.sectionLine) {
    // After the section's last non-blank line, so blank separators stay in place.
    std::size_t after = *loc.sectionLine;
    for (std::size_t i = *loc.sectionLine + 1; i < loc.sectionEnd; ++i) {
      if (!Trim(lines[i].text).empty()) after = i;
    }
    // The new key must start its own line, even when the section ended the file without a line
    // end.
    if (lines[after].eol.empty()) lines[after].eol = crlf;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                 Line{std::string(key) + "=" + std::string(value), crlf});
  } else {
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = crlf;
    // New lines always end with CR LF, whatever ends the other lines.
    lines.push_back({"[" + std::string(section) + "]", crlf});
    lines.push_back({std::string(key) + "=" + std::string(value), crlf});
  }

  std::string out;
  out.reserve(data.size() + key.size() + value.size() + section.size() + 8);
  for (const Line& l : lines) out += l.text + l.eol;
  // The handler hears every failed replace; callers see only the bool.
  const Status<FileError> written = ReplaceFile(target, out);
  if (!written && onWriteFailure_) onWriteFailure_(written.error());
  return written.ok();
}

bool PrivateProfile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool PrivateProfile::WriteColorRef(std::string_view section, std::string_view key,
                                   std::uint32_t colorRef) {
  return WriteString(section, key, FormatColorRef(colorRef));
}

}  // namespace voltarc
