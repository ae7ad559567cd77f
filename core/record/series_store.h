// Column store of one curve page: a shared time column (days) and six Y series, in
// chunks that are never moved once allocated, with a min/max level-of-detail summary
// maintained as points arrive, so a chart draws millions of points as ~2 segments a pixel.
//
// Threading: ONE writer thread calls Append (the hand-over on the UI thread, or an
// importer before the page is shown). Any number of reader threads may call the const
// methods at the same time; each const call takes one acquire-snapshot of Count() and
// sees exactly the prefix of points published before it (never a half-written point).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/record/recording_point.h"

namespace voltarc {

// The six Y series of a page, in RecordingPoint order.
enum class Series : int { Voltage = 0, Current, Power, Capacity, Energy, Temperature };
inline constexpr int kSeriesCount = 6;

struct MinMax {
  double min = 0, max = 0;
  bool empty = true;
};

// One pixel column of an envelope: points [firstIndex, firstIndex + count) fall in it.
struct EnvelopeColumn {
  std::size_t firstIndex = 0;
  std::size_t count = 0;  // 0: no point in this column (min..last meaningless)
  double min = 0, max = 0;
  double first = 0, last = 0;          // Y of the first and last point of the column
  double firstTime = 0, lastTime = 0;  // their time stamps (days)
};

// A page that cannot take the points appended: it holds kCapacity points at most, more than
// the longest recording (200 h at 1000 SPS) or any recording file.
struct SeriesStoreFull {
  std::size_t count = 0;     // points held
  std::size_t appended = 0;  // points refused
  std::string Message(TextLanguage language) const;
};

class SeriesStore final : public PointSource {
 public:
  static constexpr std::size_t kChunkShift = 13;
  static constexpr std::size_t kChunkPoints = std::size_t{1} << kChunkShift;  // 8192
  static constexpr std::size_t kBucket1 = 64;    // level-1 summary bucket
  static constexpr std::size_t kBucket2 = 4096;  // level-2 summary bucket

  SeriesStore();
  ~SeriesStore() override;
  SeriesStore(const SeriesStore&) = delete;
  SeriesStore& operator=(const SeriesStore&) = delete;

  static constexpr std::size_t kCapacity = std::size_t{1} << (10 + 10 + kChunkShift);

  // Writer only. Appends n points and publishes them (release) when done; a store that
  // cannot take all n takes none.
  Result<Done, SeriesStoreFull> Append(const RecordingPoint* points, std::size_t n);

  // PointSource: any thread.
  std::size_t Count() const override { return count_.load(std::memory_order_acquire); }
  void Read(std::size_t first, std::size_t n, RecordingPoint* out) const override;

  // Any thread. Index ranges are clamped to the published count.
  void ReadTime(std::size_t first, std::size_t n, double* out) const;
  void ReadSeries(Series s, std::size_t first, std::size_t n, double* out) const;
  double TimeAt(std::size_t i) const;
  double ValueAt(Series s, std::size_t i) const;
  double LastTime() const;  // time of the newest point (0 when empty)
  // Min/max of series s over points [first, last) using the summaries (O(n/4096 + 128)).
  MinMax RangeMinMax(Series s, std::size_t first, std::size_t last) const;
  MinMax AllMinMax(Series s) const { return RangeMinMax(s, 0, Count()); }
  // First index whose time is >= t (time must be non-decreasing, as recordings are).
  std::size_t LowerBoundTime(double t) const;
  // First index whose time is > t.
  std::size_t UpperBoundTime(double t) const;
  // Points of series s with time in [t0, t1], split in `columns` equal time columns:
  // column c holds times in [b(c), b(c+1)) with b(c) = t0 + (t1 - t0) * c / columns;
  // the last column also includes t1.
  std::vector<EnvelopeColumn> Envelope(Series s, double t0, double t1, int columns) const;

  // Bytes held by the store (chunks and directory), for memory accounting.
  std::size_t MemoryBytes() const;

 private:
  struct Chunk;
  static constexpr std::size_t kSubShift = 10;
  static constexpr std::size_t kSubSize = std::size_t{1} << kSubShift;
  static constexpr std::size_t kTopSize = 1024;
  static_assert(kTopSize * kSubSize * kChunkPoints == kCapacity);

  Chunk* ChunkFor(std::size_t index) const;
  Chunk* EnsureChunk(std::size_t index);
  const double* Column(int col, std::size_t index) const;  // col 0 = time, 1..6 = series
  void Summarise(std::size_t oldCount, std::size_t newCount);
  std::size_t BoundTime(double t, bool upper, std::size_t lo, std::size_t hi) const;
  // The same bound, searched first around lo + guess (a column as wide as the one before).
  std::size_t BoundTimeNear(double t, bool upper, std::size_t lo, std::size_t hi, std::size_t guess) const;

  std::array<std::unique_ptr<std::unique_ptr<Chunk>[]>, kTopSize> dir_;
  std::size_t chunks_ = 0;        // writer-side
  std::size_t writerCount_ = 0;   // writer-side copy of count_
  std::atomic<std::size_t> count_{0};
  std::atomic<std::size_t> memoryBytes_{0};
};

}  // namespace voltarc
