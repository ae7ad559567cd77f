// Fuzz target: the version list reader and what is built from its texts (list lines, offers,
// download file names).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/maint/firmware_file.h"
#include "core/maint/update_check.h"

namespace {

// What a sanitised name from server text may never be or hold.
void CheckSafeName(const std::string& name, std::string_view from) {
  if (name.empty() || name.size() > voltarc::kMaxDownloadNameBytes) __builtin_trap();
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') __builtin_trap();
  }
  if (name.find("..") != std::string::npos || name.front() == '.' || name.back() == '.') __builtin_trap();
  // The cut never splits a character.
  if (voltarc::IsValidUtf8(from) && !voltarc::IsValidUtf8(name)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckSafeName(voltarc::SafeFileName({reinterpret_cast<const char*>(data), size}),
                {reinterpret_cast<const char*>(data), size});
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("voltarc-fuzz-version-" + std::to_string(::getpid()) + ".ini");
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const auto list = voltarc::ReadVersionList(file);
  if (list.size() > std::size_t(voltarc::kMaxVersionEntries)) __builtin_trap();
  const std::filesystem::path folder = "/cache/voltarc/update";
  for (const auto& e : list) {
    // Every text of the list comes out as UTF-8, whatever the file's encoding.
    if (!voltarc::IsValidUtf8(e.name) || !voltarc::IsValidUtf8(e.url) || !voltarc::IsValidUtf8(e.log))
      __builtin_trap();
    (void)voltarc::ListLine(e);
    const std::string name = voltarc::FirmwareDownloadName(e);
    // No name from the server may leave the download folder.
    if ((folder / name).parent_path() != folder || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos || !name.ends_with(".bin"))
      __builtin_trap();
    CheckSafeName(name.substr(0, name.size() - 4), e.name);
  }
  (void)voltarc::UpdateOffers(list, "QX572", voltarc::ClampMeterFirmware(125, 180101));
  return 0;
}
