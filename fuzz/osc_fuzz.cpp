// .osc import and convert: any file either imports as a recording (whose points are
// plausible, in time order) or is refused with a message; convert agrees with import on
// what it accepts, and a convert that fails leaves no file behind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/record/recording_file.h"
#include "fuzz/scratch_folder.h"

namespace {

using namespace voltarc;
namespace fs = std::filesystem;

const fs::path& Folder() { return fuzz::ScratchFolder("osc"); }

// Record k of the file, decoded.
const RecordingPoint& Decoded(const std::uint8_t* data, std::size_t k) {
  static RecordingPoint p;
  p = DecodeOscRecord(data + kOscHeaderBytes + k * kOscRecordBytes);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path in = Folder() / "in.osc", out = Folder() / "out.csv";
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::error_code ec;
  fs::remove(out, ec);
  const ImportedPage page = ImportOsc(in);
  if (page.result.ok()) {
    double last = 0;
    for (std::size_t i = 0; i < page.points.size(); ++i) {
      const RecordingPoint& p = page.points[i];
      if (!std::isfinite(p.time) || !std::isfinite(p.voltage) || p.time < last) __builtin_trap();
      if (i == 0 && p.time != 0) __builtin_trap();
      last = p.time;
    }
    if (page.points.size() * kOscRecordBytes + page.ignoredBytes + (size >= kOscHeaderBytes ? kOscHeaderBytes : 0) !=
        size)
      __builtin_trap();
    (void)FormatReadoutStrip(page.readouts);
  } else if (page.result.message.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  const FileResult conv = ConvertOscToCsv(in, out);
  if (conv.ok() != page.result.ok()) __builtin_trap();
  if (!conv.ok() && fs::exists(out, ec)) __builtin_trap();

  // Read as a journal: every whole record is either kept or counted as skipped, the kept
  // ones in strictly rising time and unchanged, in file order.
  ImportOptions journal;
  journal.skipDamaged = true;
  const ImportedPage recovered = ImportOsc(in, journal);
  if (!recovered.result.ok()) __builtin_trap();
  const std::size_t records = size >= kOscHeaderBytes ? (size - kOscHeaderBytes) / kOscRecordBytes : 0;
  if (recovered.points.size() + recovered.skippedRecords != records) __builtin_trap();
  std::uintmax_t inRuns = 0;
  for (const RecordRun& run : recovered.skippedRuns) inRuns += run.count;
  if (inRuns != recovered.skippedRecords) __builtin_trap();
  std::size_t next = 0;
  for (std::size_t i = 0; i < recovered.points.size(); ++i) {
    const RecordingPoint& p = recovered.points[i];
    if (!std::isfinite(p.time) || !std::isfinite(p.voltage)) __builtin_trap();
    if (i > 0 && !(p.time > recovered.points[i - 1].time)) __builtin_trap();
    while (next < records && std::memcmp(&p, &Decoded(data, next), sizeof p) != 0) ++next;
    if (next++ == records) __builtin_trap();  // a point the file does not hold
  }
  return 0;
}
