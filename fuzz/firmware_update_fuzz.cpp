// Fuzz target: the firmware update procedure under arbitrary bootloader replies, link events
// and passing time. Invariant: the update procedure always ends (once), and an application
// it erased is started only after a complete, verified write.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "fuzz/scratch_folder.h"
#include "tests/maint/update_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path firmware = [] {
    const auto p = voltarc::fuzz::ScratchFolder("firmware-update") / "script.bin";
    if (!voltarc::testing::WriteScriptFirmware(p)) __builtin_trap();
    return p;
  }();
  voltarc::testing::ScriptPlayer player(firmware);
  const std::string fault = player.Play(std::span<const std::uint8_t>(data, size));
  if (!fault.empty()) {
    std::fprintf(stderr, "update procedure: %s\n", fault.c_str());
    __builtin_trap();
  }
  return 0;
}
