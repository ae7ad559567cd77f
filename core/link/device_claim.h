// Which meter a process is bound to, as other processes on the same computer can see it:
// an advisory lock on a small file named after the meter's path. A process that follows a
// meter without a serial string to a new path after a re-plug takes only a meter no other
// process has claimed. Nothing else looks at the claims: a meter is opened whether or not
// its claim could be taken, and a process that ends (or is killed) drops its claim with it.
#pragma once
#include <string>

namespace voltarc {

class DeviceClaim {
 public:
  // Claims are kept in `folder`; empty: $XDG_RUNTIME_DIR/voltarc-claims, else
  // /tmp/voltarc-claims-UID.
  explicit DeviceClaim(std::string folder = {});
  ~DeviceClaim();
  DeviceClaim(const DeviceClaim&) = delete;
  DeviceClaim& operator=(const DeviceClaim&) = delete;

  // Keeps claims in `folder` from now on (empty: the default), dropping the one held.
  void SetFolder(std::string folder);
  // Claims `path` for this process, dropping the claim held before; false when another
  // holder has it (or the claim file cannot be made: then nobody's claim is known).
  bool Take(const std::string& path);
  void Release();
  const std::string& path() const { return path_; }
  // True when another holder (another process, or another claim in this one) has `path`.
  bool HeldElsewhere(const std::string& path) const;

 private:
  std::string FileFor(const std::string& path) const;

  std::string folder_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace voltarc
