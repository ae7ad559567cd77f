/*
 * Stores a page's points column by column in 8192-point chunks, reached through a two-level
 * directory, so appended data never moves. Append writes runs per chunk, Summarise fills
 * per-series min/max for each completed 64- and 4096-point bucket, and only then is the count
 * stored with release. Readers load the count once with acquire and clamp to it. RangeMinMax mixes
 * raw points with bucket summaries, and Envelope cuts a time span into pixel columns by searching
 * the time column.
 */
#include "core/record/series_store.h"

#include <algorithm>

namespace voltarc {

namespace {
constexpr int kColumns = 1 + kSeriesCount;
}

// A chunk holds 128 level-1 slots (8192 / 64) and 2 level-2 slots (8192 / 4096) per series. Both
// bucket sizes divide the chunk size, so a bucket never spans two chunks.
struct SeriesStore::Chunk {
  static constexpr std::size_t kL1 = kChunkPoints / kBucket1;
  static constexpr std::size_t kL2 = kChunkPoints / kBucket2;
  double col[kColumns][kChunkPoints];
  double l1min[kSeriesCount][kL1], l1max[kSeriesCount][kL1];
  double l2min[kSeriesCount][kL2], l2max[kSeriesCount][kL2];
};

SeriesStore::SeriesStore() = default;
SeriesStore::~SeriesStore() = default;

// Chunk c = index >> 13 sits in directory row c >> 10, slot c & 1023. For index 10,000,000 that is
// c = 1220, row 1, slot 196. The chunk must already exist, so callers pass only indices below a
// count they have seen.
SeriesStore::Chunk* SeriesStore::ChunkFor(std::size_t index) const {
  const std::size_t c = index >> kChunkShift;
  return dir_[c >> kSubShift][c & (kSubSize - 1)].get();
}

// Append reaches chunks in index order, so a chunk not yet made is the next one and chunks_
// becomes c + 1. Its row of 1024 pointers is made on first use. The byte total is relaxed because
// it only feeds MemoryBytes.
SeriesStore::Chunk* SeriesStore::EnsureChunk(std::size_t index) {
  const std::size_t c = index >> kChunkShift;
  if (c < chunks_) return ChunkFor(index);
  const std::size_t top = c >> kSubShift;  // below kTopSize: Append checked the capacity
  std::size_t bytes = 0;
  if (!dir_[top]) {
    dir_[top] = std::make_unique<std::unique_ptr<Chunk>[]>(kSubSize);
    bytes += kSubSize * sizeof(void*);
  }
  dir_[top][c & (kSubSize - 1)].reset(new Chunk);  // default-init: no zeroing of 460 KB
  bytes += sizeof(Chunk);
  chunks_ = c + 1;
  memoryBytes_.fetch_add(bytes, std::memory_order_relaxed);
  return dir_[top][c & (kSubSize - 1)].get();
}

const double* SeriesStore::Column(int col, std::size_t index) const {
  return &ChunkFor(index)->col[col][index & (kChunkPoints - 1)];
}

std::string SeriesStoreFull::Message(TextLanguage /*language*/) const {
  return "the page holds " + std::to_string(count) + " points and cannot take " + std::to_string(appended) + " more";
}
static_assert(DomainError<SeriesStoreFull>);

Result<Done, SeriesStoreFull> SeriesStore::Append(const RecordingPoint* points, std::size_t n) {
  const std::size_t old = writerCount_;
  // Written as a subtraction so old + n cannot overflow. A refusal leaves the store unchanged.
  if (n > kCapacity - old) return SeriesStoreFull{old, n};
  std::size_t i = 0;
  // Copies in runs that stop at a chunk end. With old = 8000 and n = 500, the first run fills
  // offsets 8000..8191 (192 points) and the second starts a new chunk with 308.
  while (i < n) {
    const std::size_t at = old + i;
    Chunk* ch = EnsureChunk(at);
    const std::size_t off = at & (kChunkPoints - 1);
    const std::size_t k = std::min(n - i, kChunkPoints - off);
    for (std::size_t j = 0; j < k; ++j) {
      const RecordingPoint& p = points[i + j];
      ch->col[0][off + j] = p.time;
      ch->col[1][off + j] = p.voltage;
      ch->col[2][off + j] = p.current;
      ch->col[3][off + j] = p.power;
      ch->col[4][off + j] = p.capacity;
      ch->col[5][off + j] = p.energy;
      ch->col[6][off + j] = p.temperature;
    }
    i += k;
  }
  // Data and summaries are written before the release store, so a reader that sees the new count
  // also sees them.
  writerCount_ = old + n;
  Summarise(old, writerCount_);
  count_.store(writerCount_, std::memory_order_release);
  return Done{};
}

// Summaries of buckets completed by this append; a bucket's summary is written once, before
// the count that completes it is published, and readers use only complete buckets.
void SeriesStore::Summarise(std::size_t oldCount, std::size_t newCount) {
  // Starts at the bucket that held oldCount, which may have been partial. With oldCount 100 and
  // newCount 300 it summarises buckets 1 to 3 (points 64..255) and leaves 256..299 for a later
  // append.
  for (std::size_t b = oldCount / kBucket1; (b + 1) * kBucket1 <= newCount; ++b) {
    const std::size_t start = b * kBucket1;
    Chunk* ch = ChunkFor(start);
    const std::size_t off = start & (kChunkPoints - 1);
    const std::size_t slot = off / kBucket1;
    for (int s = 0; s < kSeriesCount; ++s) {
      const double* v = &ch->col[1 + s][off];
      double lo = v[0], hi = v[0];
      for (std::size_t j = 1; j < kBucket1; ++j) {
        lo = std::min(lo, v[j]);
        hi = std::max(hi, v[j]);
      }
      ch->l1min[s][slot] = lo;
      ch->l1max[s][slot] = hi;
    }
  }
  // Level 2 is built from the 64 level-1 slots it covers, so the level-1 pass above must run
  // first.
  for (std::size_t b = oldCount / kBucket2; (b + 1) * kBucket2 <= newCount; ++b) {
    const std::size_t start = b * kBucket2;
    Chunk* ch = ChunkFor(start);
    const std::size_t off = start & (kChunkPoints - 1);
    const std::size_t slot1 = off / kBucket1;
    const std::size_t slot2 = off / kBucket2;
    for (int s = 0; s < kSeriesCount; ++s) {
      double lo = ch->l1min[s][slot1], hi = ch->l1max[s][slot1];
      for (std::size_t j = 1; j < kBucket2 / kBucket1; ++j) {
        lo = std::min(lo, ch->l1min[s][slot1 + j]);
        hi = std::max(hi, ch->l1max[s][slot1 + j]);
      }
      ch->l2min[s][slot2] = lo;
      ch->l2max[s][slot2] = hi;
    }
  }
}

void SeriesStore::Read(std::size_t first, std::size_t n, RecordingPoint* out) const {
  const std::size_t count = Count();
  if (first >= count) return;
  n = std::min(n, count - first);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t at = first + i;
    const Chunk* ch = ChunkFor(at);
    const std::size_t off = at & (kChunkPoints - 1);
    const std::size_t k = std::min(n - i, kChunkPoints - off);
    for (std::size_t j = 0; j < k; ++j) {
      RecordingPoint& p = out[i + j];
      p.time = ch->col[0][off + j];
      p.voltage = ch->col[1][off + j];
      p.current = ch->col[2][off + j];
      p.power = ch->col[3][off + j];
      p.capacity = ch->col[4][off + j];
      p.energy = ch->col[5][off + j];
      p.temperature = ch->col[6][off + j];
    }
    i += k;
  }
}

namespace {
// Splits [first, first + n) into runs inside one chunk. It calls f with the global index, the
// offset in the chunk, the offset into the output and the run length. chunkPoints must be a power
// of two for the mask.
template <class F>
void ForRuns(std::size_t first, std::size_t n, std::size_t chunkPoints, F f) {
  std::size_t i = 0;
  while (i < n) {
    const std::size_t at = first + i;
    const std::size_t off = at & (chunkPoints - 1);
    const std::size_t k = std::min(n - i, chunkPoints - off);
    f(at, off, i, k);
    i += k;
  }
}
}  // namespace

void SeriesStore::ReadTime(std::size_t first, std::size_t n, double* out) const {
  const std::size_t count = Count();
  if (first >= count) return;
  n = std::min(n, count - first);
  ForRuns(first, n, kChunkPoints, [&](std::size_t at, std::size_t off, std::size_t i, std::size_t k) {
    std::copy_n(&ChunkFor(at)->col[0][off], k, out + i);
  });
}

void SeriesStore::ReadSeries(Series s, std::size_t first, std::size_t n, double* out) const {
  const std::size_t count = Count();
  if (first >= count) return;
  n = std::min(n, count - first);
  const int col = 1 + static_cast<int>(s);
  ForRuns(first, n, kChunkPoints, [&](std::size_t at, std::size_t off, std::size_t i, std::size_t k) {
    std::copy_n(&ChunkFor(at)->col[col][off], k, out + i);
  });
}

// Indices at or past the count give 0.0 instead of reading the column.
double SeriesStore::TimeAt(std::size_t i) const {
  return i < Count() ? *Column(0, i) : 0.0;
}

double SeriesStore::ValueAt(Series s, std::size_t i) const {
  return i < Count() ? *Column(1 + static_cast<int>(s), i) : 0.0;
}

double SeriesStore::LastTime() const {
  const std::size_t n = Count();
  return n ? *Column(0, n - 1) : 0.0;
}

MinMax SeriesStore::RangeMinMax(Series s, std::size_t first, std::size_t last) const {
  MinMax r;
  last = std::min(last, Count());
  // An empty or reversed range returns with empty still true.
  if (first >= last) return r;
  const int si = static_cast<int>(s);
  double lo = *Column(1 + si, first), hi = lo;
  auto raw = [&lo, &hi](const double* v, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) {
      lo = std::min(lo, v[j]);
      hi = std::max(hi, v[j]);
    }
  };
  // A chunk at a time (bucket boundaries never cross chunks): raw points up to a level-1
  // boundary, level-1 buckets up to a level-2 boundary, level-2 buckets, then back down.
  std::size_t a = first;
  // For example, with first 100 and last 9000, chunk 0 takes raw 100..127, level-1 slots 2..63 and
  // level-2 slot 1. Chunk 1 takes level-1 slots 0..11 and raw 8960..8999. Every bucket read lies
  // below last <= Count, so its summary is already written.
  while (a < last) {
    const Chunk* ch = ChunkFor(a);
    const std::size_t base = a & ~(kChunkPoints - 1);
    const std::size_t end = std::min(last - base, kChunkPoints);
    std::size_t off = a - base;
    const double* v = ch->col[1 + si];
    const std::size_t head = std::min(end, (off + kBucket1 - 1) / kBucket1 * kBucket1);
    raw(v + off, head - off);
    off = head;
    for (; off % kBucket2 != 0 && off + kBucket1 <= end; off += kBucket1) {
      lo = std::min(lo, ch->l1min[si][off / kBucket1]);
      hi = std::max(hi, ch->l1max[si][off / kBucket1]);
    }
    for (; off + kBucket2 <= end; off += kBucket2) {
      lo = std::min(lo, ch->l2min[si][off / kBucket2]);
      hi = std::max(hi, ch->l2max[si][off / kBucket2]);
    }
    for (; off + kBucket1 <= end; off += kBucket1) {
      lo = std::min(lo, ch->l1min[si][off / kBucket1]);
      hi = std::max(hi, ch->l1max[si][off / kBucket1]);
    }
    raw(v + off, end - off);
    a = base + end;
  }
  r.min = lo;
  r.max = hi;
  r.empty = false;
  return r;
}

// Binary search over [lo, hi) on non-decreasing times. With upper, points whose time equals t
// count as before the bound. The result lies in [lo, hi].
std::size_t SeriesStore::BoundTime(double t, bool upper, std::size_t lo, std::size_t hi) const {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const double v = *Column(0, mid);
    if (upper ? !(t < v) : v < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

std::size_t SeriesStore::BoundTimeNear(double t, bool upper, std::size_t lo, std::size_t hi,
                                       std::size_t guess) const {
  // Points before the bound: time < t (lower) or time <= t (upper).
  auto before = [&](std::size_t i) {
    const double v = *Column(0, i);
    return upper ? !(t < v) : v < t;
  };
  // A guess of 0 (the first column) falls back to a plain search. If point p - 1 already lies past
  // the bound, the bound is in [lo, p - 1].
  const std::size_t p = std::min(hi, lo + guess);
  if (p == lo) return BoundTime(t, upper, lo, hi);
  if (!before(p - 1)) return BoundTime(t, upper, lo, p - 1);
  // Gallop on from the guess: evenly spaced points end it at the first probe.
  std::size_t a = p, q = p, step = 1;
  // Probes p, p + 1, p + 3, p + 7 and so on until one is not before t or hi is reached; the bound
  // then lies in [a, q]. With lo 1000, guess 50 and the bound at 1053, probes 1050, 1051 and 1053
  // leave [1052, 1053].
  while (q < hi && before(q)) {
    a = q + 1;
    q = std::min(hi, q + step);
    step *= 2;
  }
  return BoundTime(t, upper, a, q);
}

std::size_t SeriesStore::LowerBoundTime(double t) const { return BoundTime(t, false, 0, Count()); }
std::size_t SeriesStore::UpperBoundTime(double t) const { return BoundTime(t, true, 0, Count()); }

std::vector<EnvelopeColumn> SeriesStore::Envelope(Series s, double t0, double t1, int columns) const {
  std::vector<EnvelopeColumn> out;
  if (columns <= 0) return out;
  out.resize(static_cast<std::size_t>(columns));
  const std::size_t count = Count();
  const int col = 1 + static_cast<int>(s);
  // Points before t0 are left out. Each column ends at the lower bound of its right edge, so a
  // point on an edge goes to the column on its right. The last column ends at the upper bound of
  // t1, so t1 is included. With t0 0, t1 1 and 4 columns, the edges are 0.25, 0.5 and 0.75.
  std::size_t begin = BoundTime(t0, false, 0, count);
  std::size_t width = 0;  // points in the column before: the next one's likely width
  for (int c = 0; c < columns; ++c) {
    const bool lastCol = c + 1 == columns;
    // Each edge is computed from t0 directly, not by adding a step, so rounding does not build up
    // across columns.
    const double edge = t0 + (t1 - t0) * (c + 1) / columns;
    const std::size_t end = lastCol ? BoundTimeNear(t1, true, begin, count, width)
                                    : BoundTimeNear(edge, false, begin, count, width);
    width = end - begin;
    EnvelopeColumn& e = out[static_cast<std::size_t>(c)];
    e.firstIndex = begin;
    e.count = end - begin;
    if (e.count) {
      const MinMax mm = RangeMinMax(s, begin, end);
      e.min = mm.min;
      e.max = mm.max;
      e.first = *Column(col, begin);
      e.last = *Column(col, end - 1);
      e.firstTime = *Column(0, begin);
      e.lastTime = *Column(0, end - 1);
    }
    begin = end;
  }
  return out;
}

std::size_t SeriesStore::MemoryBytes() const {
  return sizeof(*this) + memoryBytes_.load(std::memory_order_relaxed);
}

}  // namespace voltarc
