// libFuzzer target: .data capture files, through the import, the rows and the decoder;
// and the file round trip: any whole number of records from one, written as a capture,
// reads back as the same records (a torn last record is left out and said).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "core/pd/pd_data_file.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_store.h"
#include "core/pd/pd_structured.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace voltarc::pd;
  const ImportedData d = ParseDataBytes(std::span<const std::uint8_t>(data, size));
  PdCaptureStore store;
  store.Load(d.records);
  for (bool hide : {false, true}) {
    store.SetHideGoodCrc(hide);
    for (std::size_t i = 0; i < store.rowCount(); ++i) {
      (void)store.Row(i);
      const std::size_t rec = store.RecordOfRow(i);
      (void)TreeText(DecodeRecord(store.RecordAt(rec), store.ContextOf(rec)).roots, voltarc::TextLanguage::English);
      (void)DecodeStructured(store.RecordAt(rec), store.ContextOf(rec)).Dump();
    }
  }
  // Export after import gives the same bytes.
  const std::size_t whole = size / kRecordBytes * kRecordBytes;
  const auto* out = reinterpret_cast<const std::uint8_t*>(store.records().data());
  for (std::size_t i = 0; i < whole; ++i)
    if (out[i] != data[i]) __builtin_trap();

  const std::filesystem::path file = voltarc::fuzz::ScratchFolder("pd-data") / "capture.data";
  if (!WriteDataFile(file, d.records, /*durable=*/false).ok()) __builtin_trap();
  const ImportedData back = ImportData(file);
  if (back.result.ok() != !d.records.empty()) __builtin_trap();
  if (back.records.size() != d.records.size()) __builtin_trap();
  if (!d.records.empty() && std::memcmp(back.records.data(), d.records.data(), whole) != 0) __builtin_trap();
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const ImportedData asGiven = ImportData(file);
  if (asGiven.result.ok() != (whole > 0)) __builtin_trap();
  if (asGiven.records.size() != d.records.size()) __builtin_trap();
  if (asGiven.result.ok() && asGiven.tailMessage.empty() != (whole == size)) __builtin_trap();
  return 0;
}
