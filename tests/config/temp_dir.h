// A scratch folder per test, removed afterwards.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace voltarc::test {

// Owns a uniquely named folder under the system temp directory for its lifetime; copying is
// deleted, so only one object ever removes the folder.
class TempDir {
 public:
  // Two random_device draws are joined into the name, so tests running side by side are unlikely
  // to share a folder; create_directories throws if the folder cannot be made.
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("voltarc-config-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // Owner permissions are added back first, so a test that made the folder unreadable or
    // unwritable does not stop remove_all; both calls report through ec instead of throwing,
    // because an exception escaping a destructor would end the program.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Truncates any existing file and writes the bytes unchanged in binary mode; a failed open writes
// nothing and reports nothing.
inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Returns the whole file as raw bytes, or an empty string when nothing can be read.
inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace voltarc::test
