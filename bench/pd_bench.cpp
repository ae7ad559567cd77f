// PD analyser: importing a .data file of 10 000 records until every row's texts are ready,
// against a plain read of the same file; decoding one record; capture frames into rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/link/reply_builder.h"
#include "core/pd/pd_capture.h"
#include "core/pd/pd_data_file.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_store.h"
#include "core/pd/pd_structured.h"

namespace {

using namespace voltarc::pd;

// Number of records in the shared test file. BM_PlainRead sizes its buffer as this many records of
// kRecordBytes each.
constexpr int kRecords = 10000;

// A negotiation-like mix: capabilities, requests, control messages, GoodCRCs, VDMs.
std::vector<PdCaptureRecord> Mix(int n) {
  const std::vector<std::uint32_t> caps{0x0C01912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x0006412C, 0xC1A4213C};
  const std::vector<std::uint32_t> req{0x1304B12C};
  const std::vector<std::uint32_t> id{0xFF00A041, 0x18002095, 0x517, 0x320100, 0x10002042};
  std::vector<PdCaptureRecord> v;
  v.reserve(std::size_t(n));
  // The loop runs until v holds n records. i%8 cycles through the cases: even i take one of cases
  // 0, 2, 4 or 6, and odd i fall to the default, so Mix(8) yields one record of each case.
  for (int i = 0; v.size() < std::size_t(n); ++i) {
    PdCaptureRecord r;
    switch (i % 8) {
      case 0: r = MakePdRecord(RecordKind::Sop, MakeHeader(1, 6, i, true, true), caps); break;
      case 2: r = MakePdRecord(RecordKind::Sop, MakeHeader(2, 1, i, false, false), req); break;
      case 4: r = MakePdRecord(RecordKind::Sop, MakeHeader(3, 0, i, true, true)); break;
      case 6: r = MakePdRecord(RecordKind::SopPrime, MakeHeader(15, 5, i, true, false), id); break;
      default: r = MakePdRecord(RecordKind::Sop, MakeHeader(1, 0, i, i % 2 == 0, false)); break;
    }
    // Every record gets the same VBUS sample. Records are spaced 0.5 ms apart, so record 9999 sits
    // at 4.9995 s.
    r.setVbusSample(4000, 3205);
    r.setSeconds(i * 0.0005);
    v.push_back(r);
  }
  return v;
}

std::filesystem::path TestFile() {
  // The static lambda writes the file once, on the first call in the process. Every later call,
  // from either benchmark, returns the same path without writing it again.
  static const std::filesystem::path p = [] {
    auto path = std::filesystem::temp_directory_path() / "voltarc-pd-bench.data";
    const auto recs = Mix(kRecords);
    WriteDataFile(path, recs, false);
    return path;
  }();
  return p;
}

void BM_PlainRead(benchmark::State& state) {
  const auto path = TestFile();
  // fread stops at exactly kRecords * kRecordBytes bytes, however long the file is.
  std::vector<std::uint8_t> buf(std::size_t(kRecords) * kRecordBytes);
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_ImportUntilRowsReady(benchmark::State& state) {
  const auto path = TestFile();
  for (auto _ : state) {
    const ImportedData d = ImportData(path);
    PdCaptureStore store;
    // Arg(0) and Arg(1) time the same import with GoodCRC rows shown and with them hidden.
    store.SetHideGoodCrc(state.range(0) != 0);
    store.Load(d.records);
    std::size_t chars = 0;
    // Reading every row's texts forces them all to be produced, so the time covers building the
    // texts and not just Load.
    for (std::size_t i = 0; i < store.rowCount(); ++i) {
      const RowTexts t = store.Row(i);
      for (const auto& s : t.text) chars += s.source().size();
    }
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_ImportUntilRowsReady)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeRecord(benchmark::State& state) {
  const auto recs = Mix(8);
  // state.range(0) indexes the eight records of Mix(8), so it must stay below 8.
  const PdCaptureRecord& r = recs[std::size_t(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(DecodeRecord(r, RequestContext{0x0001912C}));
}
// 0: Source Capabilities with six PDOs; 6: Discover Identity of a cable.
BENCHMARK(BM_DecodeRecord)->Arg(0)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_DecodeStructuredJson(benchmark::State& state) {
  const auto recs = Mix(8);
  // Dump runs inside the timed loop, so the time covers the JSON text as well as the decode.
  for (auto _ : state) benchmark::DoNotOptimize(DecodeStructured(recs[0]).Dump());
}
BENCHMARK(BM_DecodeStructuredJson)->Unit(benchmark::kMicrosecond);

// Two seconds of capture at 2000 messages a second, frames of three records, into the store.
void BM_CaptureFramesIntoStore(benchmark::State& state) {
  // One frame is packed once outside the loop, and every iteration parses that same frame again.
  const auto recs = Mix(3);
  voltarc::proto::InReport frame = voltarc::ReplyBuilder::Live(voltarc::proto::LiveIndex::PdCapture);
  PackCaptureFrame(recs, 4000, 3205, frame);
  for (auto _ : state) {
    PdCaptureStore store;
    // 4000 / 3 gives 1333 frames, or 3999 records. The three records of a frame share one
    // timestamp, and frames are 1.5 ms apart, which makes 2000 records per second; the last frame
    // sits at 1.998 s.
    for (int i = 0; i < 4000 / 3; ++i) {
      const CaptureFrame f = ParseCaptureFrame(frame);
      for (const auto& r : f.records) store.AddCaptured(r, i * 0.0015);
    }
    benchmark::DoNotOptimize(store.TakeChanges());
  }
}
BENCHMARK(BM_CaptureFramesIntoStore)->Unit(benchmark::kMicrosecond);

}  // namespace
