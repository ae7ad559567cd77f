/*
 * Keeps named byte blobs in a map under a mutex, loaded from and saved to one file. The
 * constructor parses the file, records a bad header, size or count in ok_, and keeps any blobs
 * read before the failure. Each Put rewrites the whole file through an atomic write, and ok_ then
 * reflects that last write.
 */
#include "core/sim/sim_nvstore.h"

#include <fstream>
#include <iterator>

#include "core/base/atomic_file.h"

namespace voltarc::sim {

// File layout: "VOLTARC-SIM-NV 1\n", then per blob: name, '\n', size in decimal, '\n',
// the bytes, '\n'.
namespace {
constexpr char kMagic[] = "VOLTARC-SIM-NV 1\n";
// This is a 64 MiB cap on a single blob's declared size.
constexpr std::size_t kMaxBlob = 64u << 20;
}  // namespace

SimNvStore::SimNvStore(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  // A missing file leaves an empty store with ok_ still true.
  if (!in) return;  // a new meter
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.rfind(kMagic, 0) != 0) {
    ok_ = false;
    return;
  }
  // sizeof counts the terminating NUL, so subtracting 1 starts just past the magic's newline.
  std::size_t pos = sizeof kMagic - 1;
  while (pos < data.size()) {
    const std::size_t nl = data.find('\n', pos);
    // A trailing name or size line with no newline ends parsing quietly, without clearing ok_.
    if (nl == std::string::npos) break;
    std::string name = data.substr(pos, nl - pos);
    const std::size_t nl2 = data.find('\n', nl + 1);
    if (nl2 == std::string::npos) break;
    std::size_t size = 0;
    try {
      size = std::stoull(data.substr(nl + 1, nl2 - nl - 1));
    } catch (...) {
      ok_ = false;
      return;
    }
    // A size beyond the cap or past the end of the data marks the file bad, leaving the blobs read
    // so far.
    if (size > kMaxBlob || nl2 + 1 + size > data.size()) {
      ok_ = false;
      return;
    }
    blobs_[name].assign(data.begin() + long(nl2 + 1), data.begin() + long(nl2 + 1 + size));
    // The extra 1 skips the newline that follows the bytes.
    pos = nl2 + 1 + size + 1;
  }
}

std::optional<std::vector<std::uint8_t>> SimNvStore::Get(const std::string& name) const {
  std::lock_guard lk(mutex_);
  auto it = blobs_.find(name);
  if (it == blobs_.end()) return std::nullopt;
  return it->second;
}

void SimNvStore::Put(const std::string& name, std::vector<std::uint8_t> bytes) {
  std::lock_guard lk(mutex_);
  blobs_[name] = std::move(bytes);
  Save();
}

void SimNvStore::Save() {
  // An empty path means the store lives in memory only.
  if (path_.empty()) return;
  std::string data = kMagic;
  for (const auto& [name, bytes] : blobs_) {
    data += name + "\n" + std::to_string(bytes.size()) + "\n";
    data.append(bytes.begin(), bytes.end());
    data += "\n";
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
  // A failed write clears ok_, but the blobs remain in memory.
  ok_ = WriteFileAtomically(path_, {p, data.size()}, false).ok();
}

}  // namespace voltarc::sim
