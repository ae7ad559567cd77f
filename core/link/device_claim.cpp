#include "core/link/device_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace voltarc {
namespace {

std::string DefaultFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::string(runtime) + "/voltarc-claims";
  return "/tmp/voltarc-claims-" + std::to_string(::getuid());
}

// Opens (creating) the claim file and tries the lock without waiting: the descriptor when
// locked, -1 when another holder has it, -2 when the file cannot be made.
int Lock(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -2;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

DeviceClaim::DeviceClaim(std::string folder) : folder_(folder.empty() ? DefaultFolder() : std::move(folder)) {}

DeviceClaim::~DeviceClaim() { Release(); }

void DeviceClaim::SetFolder(std::string folder) {
  Release();
  folder_ = folder.empty() ? DefaultFolder() : std::move(folder);
}

std::string DeviceClaim::FileFor(const std::string& path) const {
  // Paths differ in more than their safe characters (sim:meter-2, /dev/hidraw2): the hex of
  // every other byte keeps two paths from sharing one file.
  std::string name;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-') {
      name += char(c);
    } else {
      static const char* digits = "0123456789abcdef";
      name += '_';
      name += digits[c >> 4];
      name += digits[c & 15];
    }
  }
  return folder_ + "/" + name + ".lock";
}

bool DeviceClaim::Take(const std::string& path) {
  if (fd_ >= 0 && path == path_) return true;
  Release();
  ::mkdir(folder_.c_str(), 0700);  // may exist already
  const int fd = Lock(FileFor(path));
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  return true;
}

void DeviceClaim::Release() {
  if (fd_ < 0) return;
  // The file stays: removing it could let two holders lock two different files of one name.
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool DeviceClaim::HeldElsewhere(const std::string& path) const {
  if (fd_ >= 0 && path == path_) return false;
  const int fd = Lock(FileFor(path));
  if (fd == -1) return true;
  if (fd >= 0) ::close(fd);
  return false;
}

}  // namespace voltarc
