/*
 * Formats and appends wire-trace lines: hex dumps of reports, quoted strings and event names, each
 * stamped with milliseconds since Open. Every public WireTrace method takes the mutex and writes
 * through WriteLineLocked. That function flushes each line, and after the first failed write or
 * flush it keeps that error and writes nothing more. Until Open succeeds, file_ is null and
 * records are dropped.
 */
#include "core/link/wire_trace.h"

#include <cerrno>

#ifndef VOLTARC_VERSION
// Builds that do not define the version still produce a complete header line.
#define VOLTARC_VERSION "0.0.0"
#endif

namespace voltarc {

std::string HexBytes(const std::uint8_t* bytes, int count) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  // Three characters per byte is one more than needed: 2 bytes give "0A FF", which is 5
  // characters.
  s.reserve(std::size_t(count) * 3);
  for (int i = 0; i < count; ++i) {
    if (i) s.push_back(' ');
    s.push_back(digits[bytes[i] >> 4]);
    s.push_back(digits[bytes[i] & 15]);
  }
  return s;
}

std::string QuoteTraceText(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s.push_back('\\');
      s.push_back(c);
    } else if (u < 0x20 || u == 0x7F) {
      s += "\\x";
      s.push_back(digits[u >> 4]);
      s.push_back(digits[u & 15]);
    } else {
      s.push_back(c);
    }
  }
  s.push_back('"');
  return s;
}

std::string WireTraceHeader() {
  return std::string("# ") + kWireTraceMagic + " " + std::to_string(kWireTraceFormat) + " voltarc " + VOLTARC_VERSION;
}

WireTrace::~WireTrace() {
  if (file_) std::fclose(file_);
}

Status<FileError> WireTrace::Open(const std::string& path) {
  std::lock_guard lk(mutex_);
  // errno is cleared so a failed fopen that sets nothing is reported as EIO rather than as a stale
  // code.
  errno = 0;
  file_ = std::fopen(path.c_str(), "a");
  // The path is kept before the check so that any later write failure can name the file.
  path_ = path;
  if (!file_) return FileError{errno ? errno : EIO, path};
  // The clock restarts here, and the header is written without a stamp.
  start_ = std::chrono::steady_clock::now();
  WriteLineLocked(WireTraceHeader(), false);
  if (failure_) return *failure_;
  return {};
}

void WireTrace::WriteLineLocked(const std::string& text, bool stamped) {
  if (!file_ || failure_) return;
  errno = 0;
  int n;
  if (stamped) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    n = std::fprintf(file_, "%lld %s\n", static_cast<long long>(ms), text.c_str());
  } else {
    n = std::fprintf(file_, "%s\n", text.c_str());
  }
  // Flushing after every line keeps the file current. Only the first failure is kept, because the
  // early return above stops later writes.
  if (n < 0 || std::fflush(file_) != 0) failure_ = FileError{errno ? errno : EIO, path_};
}

void WireTrace::Record(bool out, const std::uint8_t* bytes, int count, bool ok) {
  std::lock_guard lk(mutex_);
  // Sent bytes {0x01, 0xAB} give "> 01 AB"; with ok false they give "> ! 01 AB".
  WriteLineLocked(std::string(out ? ">" : "<") + (ok ? " " : " ! ") + HexBytes(bytes, count), true);
}

void WireTrace::RecordOpen(const std::string& manufacturer, const std::string& product) {
  std::lock_guard lk(mutex_);
  WriteLineLocked("open " + QuoteTraceText(manufacturer) + " " + QuoteTraceText(product), true);
}

void WireTrace::RecordEvent(std::string_view name) {
  std::lock_guard lk(mutex_);
  WriteLineLocked(std::string(name), true);
}

std::optional<FileError> WireTrace::failure() const {
  std::lock_guard lk(mutex_);
  return failure_;
}

}  // namespace voltarc
