// Appends every report on the wire to a file, one line each (the format is described in
// the README under --trace-wire):
//
//   # voltarc-wire-trace 1 voltarc 1.0.0     first line of each run: format and program
//   <ms> > <hex>          a sent report          <ms> > ! <hex>   one the system refused
//   <ms> < <hex>          a received report      <ms> < ! <hex>   a read of no bytes that
//                                                                 left a bootloader marker
//   <ms> open "<manufacturer>" "<product>"       the meter was opened, with its strings
//   <ms> removal | arrival | suspend | resume    plugging and sleep as the host saw them
//
// <ms> counts from the opening of the trace; hex bytes are upper case, one blank apart.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/atomic_file.h"

namespace voltarc {

inline constexpr int kWireTraceFormat = 1;
inline constexpr char kWireTraceMagic[] = "voltarc-wire-trace";

std::string HexBytes(const std::uint8_t* bytes, int count);
// `text` in double quotes; '"', '\' and control bytes escaped ("\"", "\\", "\xNN").
std::string QuoteTraceText(std::string_view text);
// The header line of a trace written by this program (without the line end).
std::string WireTraceHeader();

class WireTrace {
 public:
  ~WireTrace();
  // Opens `path` for appending and writes the header; times count from here.
  Status<FileError> Open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  void Record(bool out, const std::uint8_t* bytes, int count, bool ok = true);
  void RecordOpen(const std::string& manufacturer, const std::string& product);
  // A host event: "removal", "arrival", "suspend" or "resume".
  void RecordEvent(std::string_view name);
  // The first failure to write the trace itself (disk full, ...); none while all is well.
  std::optional<FileError> failure() const;

 private:
  void WriteLineLocked(const std::string& text, bool stamped);

  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::optional<FileError> failure_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace voltarc
