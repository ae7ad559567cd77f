// libFuzzer target: .data capture files, through the import, the rows and the decoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pd/pd_data_file.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_store.h"
#include "core/pd/pd_structured.h"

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
      (void)TreeText(DecodeRecord(store.RecordAt(rec), store.ContextOf(rec)).roots);
      (void)DecodeStructured(store.RecordAt(rec), store.ContextOf(rec)).Dump();
    }
  }
  // Export after import gives the same bytes.
  const std::size_t whole = size / kRecordBytes * kRecordBytes;
  const auto* out = reinterpret_cast<const std::uint8_t*>(store.records().data());
  for (std::size_t i = 0; i < whole; ++i)
    if (out[i] != data[i]) __builtin_trap();
  return 0;
}
