#include "core/link/wire_trace.h"

#include <cerrno>

namespace voltarc {

std::string HexBytes(const std::uint8_t* bytes, int count) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  s.reserve(std::size_t(count) * 3);
  for (int i = 0; i < count; ++i) {
    if (i) s.push_back(' ');
    s.push_back(digits[bytes[i] >> 4]);
    s.push_back(digits[bytes[i] & 15]);
  }
  return s;
}

WireTrace::~WireTrace() {
  if (file_) std::fclose(file_);
}

Status<FileError> WireTrace::Open(const std::string& path) {
  std::lock_guard lk(mutex_);
  errno = 0;
  file_ = std::fopen(path.c_str(), "a");
  path_ = path;
  if (!file_) return FileError{errno ? errno : EIO, path};
  return {};
}

void WireTrace::Record(bool out, const std::uint8_t* bytes, int count, bool ok) {
  std::lock_guard lk(mutex_);
  if (!file_ || failure_) return;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  errno = 0;
  const int n = std::fprintf(file_, "%lld %s %s\n", static_cast<long long>(ms), out ? (ok ? ">" : "> !") : "<",
                             HexBytes(bytes, count).c_str());
  if (n < 0 || std::fflush(file_) != 0) failure_ = FileError{errno ? errno : EIO, path_};
}

std::optional<FileError> WireTrace::failure() const {
  std::lock_guard lk(mutex_);
  return failure_;
}

}  // namespace voltarc
