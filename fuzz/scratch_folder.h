// A scratch folder for a fuzzer that needs files: one per process, memory-backed when
// /dev/shm is there (the writes sync to disk, which would make every run slow), removed
// when the fuzzer exits (a crash leaves it for the post-mortem).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace voltarc::fuzz {

// `name` tells the fuzzers' folders apart: voltarc-NAME-fuzz-PID.
inline const std::filesystem::path& ScratchFolder(const char* name) {
  namespace fs = std::filesystem;
  static const fs::path dir = [name] {
    std::error_code ec;
    const fs::path root = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = root / ("voltarc-" + std::string(name) + "-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    // A copy made before the handler is registered outlives it: `dir` itself is destroyed
    // before the handler runs.
    static const fs::path scratch = d;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratch, ignored);
    });
    return d;
  }();
  return dir;
}

}  // namespace voltarc::fuzz
