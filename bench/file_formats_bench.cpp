// Recording files against the cost of moving the same bytes with plain stdio, measured in
// the same run: .osc export and import should reach at least half the raw throughput, the
// CSV writer should beat a snprintf-per-line writer by 2.4x or more.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/record/record_text_format.h"
#include "core/record/recording_file.h"

#include <unistd.h>

namespace {

using namespace voltarc;
namespace fs = std::filesystem;

constexpr std::size_t kPoints = 3'600'000;  // one hour at 1000 samples per second
// Each exporter Append gets a slice of this many points: 3,600,000 points make 54 full slices
// (3,538,944 points) and a last slice of 61,056.
constexpr std::size_t kChunk = 65536;
// 4 MiB blocks for the raw fwrite and fread baselines and for the snprintf writer's buffer.
constexpr std::size_t kBlockBytes = 4u << 20;

const std::vector<RecordingPoint>& Points() {
    // Built once on first call and shared by every benchmark, so generating 3.6 million points is
    // paid only once per run.
    static const std::vector<RecordingPoint> pts = [] {
        std::vector<RecordingPoint> v(kPoints);
        double capacity = 0, energy = 0;
        for (std::size_t i = 0; i < kPoints; ++i) {
            const double volts = 5.0 + 0.05 * std::sin(static_cast<double>(i) * 1e-3);
            const double amps = 2.0 + 0.3 * std::cos(static_cast<double>(i) * 7e-4);
            // Each sample spans 1 ms, which is 0.001 / 3600 hours, so capacity and energy add amps
            // and watts times that per point; time is in days (i * 0.001 / 86400).
            capacity += amps * 0.001 / 3.6 / 1000;
            energy += volts * amps * 0.001 / 3.6 / 1000;
            // Power is stored divided by 10, and the snprintf writer multiplies it back by 10.
            v[i] = {static_cast<double>(i) * 0.001 / 86400, volts, amps, volts * amps / 10, capacity, energy,
                    3.12 + static_cast<double>(i % 10) * 0.01};
        }
        return v;
    }();
    return pts;
}

// Files go to memory (/dev/shm) unless VOLTARC_BENCH_DIR says otherwise: on a disk the
// kernel's write-back throttling, not the format, decides the figures.
const fs::path& Dir() {
    // The pid in the folder name keeps simultaneous runs apart, and VOLTARC_BENCH_DIR overrides
    // the base even when /dev/shm exists.
    static const fs::path dir = [] {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        if (const char* env = std::getenv("VOLTARC_BENCH_DIR")) base = env;
        fs::path d = base / ("voltarc_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

const ExportFileOptions kNoSync{false};  // the raw baselines do not sync either

void RunExporter(PointExporter& e) {
    const auto& pts = Points();
    // Any non-ok status aborts the run, so a failed export can never be reported as a fast one.
    if (!e.Begin().ok()) std::abort();
    for (std::size_t i = 0; i < pts.size(); i += kChunk)
        if (!e.Append({pts.data() + i, std::min(kChunk, pts.size() - i)}).ok()) std::abort();
    if (!e.Finish().ok()) std::abort();
}

void RawWrite(const fs::path& p, std::size_t bytes) {
    static const std::vector<char> block(kBlockBytes, 'x');
    std::FILE* f = std::fopen(p.c_str(), "wb");
    // Unbuffered, so each fwrite of up to 4 MiB reaches the file without an extra copy through
    // stdio's buffer; the last block holds only the remainder.
    std::setvbuf(f, nullptr, _IONBF, 0);
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t k = std::min(kBlockBytes, bytes - done);
        std::fwrite(block.data(), 1, k, f);
        done += k;
    }
    std::fclose(f);
}

// The header plus one fixed-size record per point; the raw baselines move exactly these bytes, so
// their throughput compares directly with the .osc figures.
std::size_t OscBytes() { return kOscHeaderBytes + kOscRecordBytes * kPoints; }

void BM_RawFwrite_OscSize(benchmark::State& state) {
    for (auto _ : state) RawWrite(Dir() / "raw.bin", OscBytes());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OscBytes()));
}

void BM_OscExport(benchmark::State& state) {
    // Built before the timed loop so the first iteration does not pay for the points.
    Points();
    for (auto _ : state) {
        auto e = MakeOscExporter(Dir() / "export.osc", kNoSync);
        RunExporter(*e);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OscBytes()));
}

void BM_RawFread_OscSize(benchmark::State& state) {
    // The file is exported once, outside the timed loop, so that only reading is measured.
    auto e = MakeOscExporter(Dir() / "import.osc", kNoSync);
    RunExporter(*e);
    std::vector<char> block(kBlockBytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen((Dir() / "import.osc").c_str(), "rb");
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::size_t total = 0, got;
        while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OscBytes()));
}

// A loader must also keep what it read: the same bytes into a fresh buffer of the file's size.
void BM_RawFread_OscSizeIntoFreshBuffer(benchmark::State& state) {
    auto e = MakeOscExporter(Dir() / "import.osc", kNoSync);
    RunExporter(*e);
    for (auto _ : state) {
        std::vector<char> all;
        all.reserve(OscBytes());
        std::FILE* f = std::fopen((Dir() / "import.osc").c_str(), "rb");
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::size_t total = 0, got;
        char* out = all.data();
        while ((got = std::fread(out + total, 1, std::min(kBlockBytes, OscBytes() - total), f)) > 0) total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OscBytes()));
}

void BM_OscImport(benchmark::State& state) {
    auto e = MakeOscExporter(Dir() / "import.osc", kNoSync);
    RunExporter(*e);
    for (auto _ : state) {
        ImportedPage page = ImportOsc(Dir() / "import.osc");
        // A short import aborts the run rather than reporting the speed of a partial read.
        if (page.points.size() != kPoints) std::abort();
        benchmark::DoNotOptimize(page.points.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OscBytes()));
}

std::size_t CsvBytes() {
    // CSV line lengths depend on the formatted numbers, so the size is measured once by a real
    // export and cached; both CSV benchmarks report throughput against this byte count.
    static const std::size_t bytes = [] {
        CsvExporter e(Dir() / "size.csv", kNoSync);
        RunExporter(e);
        return static_cast<std::size_t>(fs::file_size(Dir() / "size.csv"));
    }();
    return bytes;
}

void BM_CsvExport(benchmark::State& state) {
    const std::size_t bytes = CsvBytes();
    for (auto _ : state) {
        CsvExporter e(Dir() / "export.csv", kNoSync);
        RunExporter(e);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The same lines with the two printf formats, into the same 4 MiB blocks.
void BM_CsvSnprintfWriter(benchmark::State& state) {
    const std::size_t bytes = CsvBytes();
    const auto& pts = Points();
    std::vector<char> block(kBlockBytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen((Dir() / "snprintf.csv").c_str(), "wb");
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::size_t used = 0;
        auto put = [&](const char* s) {
            const std::size_t n = std::strlen(s);
            std::memcpy(block.data() + used, s, n);
            used += n;
        };
        put(kCsvBanner);
        put(kCsvHeader);
        for (const RecordingPoint& p : pts) {
            // The block is flushed while at least 1024 bytes remain; the two snprintf calls are
            // each capped at 512, so a line never runs past the end.
            if (used + 1024 > block.size()) {
                std::fwrite(block.data(), 1, used, f);
                used = 0;
            }
            // The time in days is split into hours, minutes, seconds and milliseconds for the
            // first field.
            const ClockFields c = SplitDays(p.time);
            char* out = block.data() + used;
            int n = std::snprintf(out, 512, "%02d:%02d:%02d.%03d,%0.4f,%0.4f,", c.hours, c.minutes, c.seconds,
                                  c.millis, p.voltage, p.current);
            // For example, 5 V at 2 A is stored as power 1.0 and written as 10.0000.
            n += std::snprintf(out + n, 512, "%0.4f,%0.4f,%0.4f,%0.4f\r\n", p.power * 10, p.capacity, p.energy,
                               p.temperature * 10);
            used += static_cast<std::size_t>(n);
        }
        // This writes the last, partly filled block.
        std::fwrite(block.data(), 1, used, f);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Leaves no 700 MB behind in memory.
struct CleanUp {
    CleanUp() { Dir(); }  // outlives the folder's name
    ~CleanUp() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing while the program exits.
        fs::remove_all(Dir(), ec);
    }
} cleanUp;

// Real time is used because the work is file I/O, which CPU time would not count.
BENCHMARK(BM_RawFwrite_OscSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OscExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFread_OscSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFread_OscSizeIntoFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OscImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvSnprintfWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
