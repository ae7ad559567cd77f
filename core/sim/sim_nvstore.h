// The simulated meter's non-volatile memory (flash, stored configuration): named blobs
// kept in memory, and, with the scenario key state=PATH, in a file so that separate runs
// of the program meet the same meter. Every Put rewrites the file atomically.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace voltarc::sim {

class SimNvStore {
 public:
  SimNvStore() = default;                 // in memory only
  explicit SimNvStore(std::string path);  // loads `path` when it exists
  std::optional<std::vector<std::uint8_t>> Get(const std::string& name) const;
  void Put(const std::string& name, std::vector<std::uint8_t> bytes);
  const std::string& path() const { return path_; }
  // False when the file could not be read or written (the store then keeps memory only).
  bool ok() const { return ok_; }

 private:
  void Save();
  mutable std::mutex mutex_;
  std::string path_;
  std::map<std::string, std::vector<std::uint8_t>> blobs_;
  bool ok_ = true;
};

}  // namespace voltarc::sim
