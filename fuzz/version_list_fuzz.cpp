// Fuzz target: the version list reader and what is built from its texts (list lines, offers,
// download file names).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/maint/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    (void)voltarc::ListLine(e);
    const std::string name = voltarc::FirmwareDownloadName(e);
    // No name from the server may leave the download folder.
    if ((folder / name).parent_path() != folder || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos)
      __builtin_trap();
  }
  (void)voltarc::UpdateOffers(list, "QX572", voltarc::ClampMeterFirmware(125, 180101));
  return 0;
}
