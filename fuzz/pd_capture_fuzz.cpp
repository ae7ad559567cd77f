// libFuzzer target: capture frames from the meter, through the parser, the store's rows and
// the decoder, as the analyser takes them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/pd/pd_capture.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_store.h"
#include "core/pd/pd_structured.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace voltarc::pd;
  PdCaptureStore store;
  store.SetHideGoodCrc(size > 0 && (data[0] & 1));
  // The input is a run of 65-byte reports; a short tail is one report padded with zeros.
  double now = 0;
  for (std::size_t off = 0; off < size; off += 65) {
    std::uint8_t report[65] = {};
    std::memcpy(report, data + off, size - off < 65 ? size - off : 65);
    const CaptureFrame f = ParseCaptureFrame(report);
    for (const auto& r : f.records) store.AddCaptured(r, now += 0.001);
    (void)FrameEndMessage(f);
  }
  store.SetHideGoodCrc(!store.hideGoodCrc());
  for (std::size_t i = 0; i < store.rowCount(); ++i) {
    const RowTexts t = store.Row(i);
    const std::size_t rec = store.RecordOfRow(i);
    const DecodedRecord d = DecodeRecord(store.RecordAt(rec), store.ContextOf(rec));
    (void)TreeText(d.roots, voltarc::TextLanguage::English);
    (void)DecodeStructured(store.RecordAt(rec), store.ContextOf(rec)).Dump();
    (void)t;
  }
  return 0;
}
