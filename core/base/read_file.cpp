/*
 * Reads a whole regular file into memory. The file is opened, non-blocking on POSIX, its type and
 * size are checked on the open handle, and a buffer sized once is filled by one fread. Every
 * failure goes through Failed, which empties the bytes and sets error and problem from the same
 * code.
 */
#include "core/base/read_file.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace voltarc {

namespace fs = std::filesystem;

namespace {

FileBytes Failed(FileBytes r, int code, const fs::path& path, std::string detail = {}) {
  r.bytes.clear();
  // Releases the memory of a partly filled buffer, not just its length.
  r.bytes.shrink_to_fit();
  r.error = code;
  r.problem = {code, path.string(), std::move(detail)};
  return r;
}

#ifndef _WIN32
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}
#endif

std::string TooLarge(std::uintmax_t size, std::uintmax_t maxBytes) {
  return std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
         " a file of this kind may have";
}

}  // namespace

FileBytes ReadWholeFile(const fs::path& path, std::uintmax_t maxBytes) {
  FileBytes r;
#ifdef _WIN32
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec) return Failed(r, ec.value(), path);
  if (!fs::is_regular_file(st)) return Failed(r, EINVAL, path, "not a regular file");
  std::FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return Failed(r, errno != 0 ? errno : EIO, path);
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    std::fclose(f);
    return Failed(r, ec.value(), path);
  }
#else
  // Non-blocking: opening a FIFO without a writer would otherwise wait forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed(r, errno != 0 ? errno : EIO, path);
  // opened stays true even when the checks below fail, since the file did open.
  r.opened = true;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno != 0 ? errno : EIO;
    ::close(fd);
    return Failed(r, e, path);
  }
  // The type is checked on the open descriptor, so a path swapped after opening cannot slip a FIFO
  // or device through.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failed(r, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path,
                  std::string(KindOf(st.st_mode)) + ", not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int e = errno != 0 ? errno : EIO;
    ::close(fd);
    return Failed(r, e, path);
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
#endif
  r.opened = true;
  // Closes f on every return from here on, Failed ones included.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  // Checked before allocating: a 5000000-byte file with a cap of 1000000 fails with EFBIG and
  // "5000000 bytes, more than the 1000000 a file of this kind may have".
  if (size > maxBytes) return Failed(r, EFBIG, path, TooLarge(size, maxBytes));
  try {
    r.bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return Failed(r, ENOMEM, path);
  } catch (const std::length_error&) {
    return Failed(r, ENOMEM, path);
  }
  errno = 0;
  const std::size_t got = std::fread(r.bytes.data(), 1, r.bytes.size(), f);
  if (std::ferror(f)) return Failed(r, errno != 0 ? errno : EIO, path);
  // A file that shrank while read gives what it had; one that grew, what it had at the check.
  r.bytes.resize(got);
  return r;
}

}  // namespace voltarc
