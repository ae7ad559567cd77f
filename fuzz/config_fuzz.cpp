// config.ini round trip: whatever a config file holds, reading any key never fails, and a
// write changes exactly that key: it reads back as written and every other key as before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/profile.h"
#include "core/config/settings.h"
#include "fuzz/scratch_folder.h"

namespace {

using namespace voltarc;
namespace fs = std::filesystem;

fs::path ConfigFile() { return fuzz::ScratchFolder("config") / "config.ini"; }

// Bytes a value may hold and still read back unchanged: no line break, no blank at either
// end (trimmed), not wrapped in quotes (stripped), short enough not to be cut.
bool RoundTrips(const std::string& v) {
  if (v.size() > 200 || v.find_first_of("\r\n") != std::string::npos) return false;
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7F || c >= 0x80) return false;
  if (!v.empty() && (v.front() == ' ' || v.back() == ' ')) return false;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: "<file bytes>\0<key index><value bytes>".
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find('\0');
  const std::string file = all.substr(0, split);
  const std::string rest = split == std::string::npos ? std::string() : all.substr(split + 1);
  {
    std::ofstream out(ConfigFile(), std::ios::binary | std::ios::trunc);
    out << file;
  }
  AppSettings settings(ConfigFile(), "/nonexistent-data");
  std::string before[cfg::kAllKeys.size()];
  for (std::size_t k = 0; k < cfg::kAllKeys.size(); ++k)
    before[k] = settings.Profile().Find(cfg::kAllKeys[k].section, cfg::kAllKeys[k].key).value_or("<none>");
  // Each typed read opens the file again; one key of each form per input is enough.
  const ConfigKey& probe = cfg::kAllKeys[size % cfg::kAllKeys.size()];
  (void)settings.ReadInt(probe);
  (void)settings.ReadColor(probe);
  (void)settings.ReadString(probe);
  (void)ParseProfileInt(file);
  (void)ParseColorRef(file);
  if (rest.empty()) return 0;
  const std::size_t which = static_cast<unsigned char>(rest[0]) % cfg::kAllKeys.size();
  const ConfigKey& key = cfg::kAllKeys[which];
  const std::string value = rest.substr(1);
  if (!settings.WriteString(key, value)) return 0;
  if (RoundTrips(value) && settings.ReadString(key) != value) __builtin_trap();
  for (std::size_t k = 0; k < cfg::kAllKeys.size(); ++k) {
    const ConfigKey& other = cfg::kAllKeys[k];
    if (other.section == key.section && other.key == key.key) continue;
    // Keys that compare equal ignoring case share a line; skip those.
    if (settings.Profile().Find(other.section, other.key).value_or("<none>") != before[k]) __builtin_trap();
  }
  return 0;
}
