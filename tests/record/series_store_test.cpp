/*
 * Checks SeriesStore by appending RecordingPoint batches made from a seeded generator, then
 * comparing full reads, single-series reads, range minima and maxima, and per-column envelopes
 * against brute-force loops over the same points. It also checks that an append too large for the
 * store is refused whole, with the error reporting the count held and the size asked for. Another
 * test checks that a reader thread only ever sees a consistent prefix while a writer appends. The
 * last drives the recorder from a real SamplingThread and checks that its hand-over delivers every
 * sample once and in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "core/record/sampling_thread.h"
#include "core/record/series_store.h"
#include "fakes.h"

namespace voltarc {
namespace {

// Time advances by 0, 1 or 2 microseconds per point (rng() % 3), so equal stamps occur and can
// fall on column edges; the six values are uniform in [-5, 5). The same seed gives the same
// points, so a failure reproduces.
std::vector<RecordingPoint> MakePoints(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-5, 5);
  std::vector<RecordingPoint> v(n);
  double t = 0;
  for (std::size_t i = 0; i < n; ++i) {
    t += (rng() % 3) * 1e-6;  // non-decreasing, with repeated time stamps
    v[i] = {t, u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
  }
  return v;
}

// The brute-force checks only agree with the store if Series numbers its members from 0 in this
// field order, because the enum value indexes this array directly.
double Y(const RecordingPoint& p, Series s) {
  const double ys[] = {p.voltage, p.current, p.power, p.capacity, p.energy, p.temperature};
  return ys[int(s)];
}

TEST(SeriesStore, ReadBackInOddBatches) {
  const auto pts = MakePoints(100000, 1);
  SeriesStore st;
  // Batch sizes follow k = k * 7 % 9973 + 1, giving 1, 8, 57, 400, 2801, 9635, ..., so batches
  // have uneven sizes; std::min clips the last batch to the points left.
  for (std::size_t at = 0, k = 1; at < pts.size(); k = k * 7 % 9973 + 1) {
    const std::size_t n = std::min(k, pts.size() - at);
    ASSERT_TRUE(st.Append(pts.data() + at, n));
    at += n;
  }
  ASSERT_EQ(st.Count(), pts.size());
  std::vector<RecordingPoint> back(pts.size());
  st.Read(0, pts.size(), back.data());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    ASSERT_EQ(back[i].time, pts[i].time) << i;
    ASSERT_EQ(back[i].voltage, pts[i].voltage);
    ASSERT_EQ(back[i].temperature, pts[i].temperature);
  }
  std::vector<double> cur(5000);
  // Reads 5000 values of one series starting at index 8000; they must match that field alone, not
  // whole points.
  st.ReadSeries(Series::Current, 8000, 5000, cur.data());
  for (std::size_t i = 0; i < 5000; ++i) ASSERT_EQ(cur[i], pts[8000 + i].current);
  EXPECT_EQ(st.LastTime(), pts.back().time);
}

// A page that cannot take every point appended takes none (the check comes before any
// point is read, so no buffer of that size is needed).
TEST(SeriesStore, RefusesWhatItCannotHoldAndKeepsItsPoints) {
  const auto pts = MakePoints(10, 1);
  SeriesStore st;
  ASSERT_TRUE(st.Append(pts.data(), pts.size()));
  const auto refused = st.Append(pts.data(), SeriesStore::kCapacity);
  ASSERT_FALSE(refused);
  // Ten points are already held and kCapacity more are asked for, so count is 10 and appended is
  // kCapacity; the next two lines show the ten points stay and a small append still succeeds.
  EXPECT_EQ(refused.error().count, pts.size());
  EXPECT_EQ(refused.error().appended, SeriesStore::kCapacity);
  EXPECT_EQ(st.Count(), pts.size());
  ASSERT_TRUE(st.Append(pts.data(), 1));
  EXPECT_EQ(st.Count(), pts.size() + 1);
}

TEST(SeriesStore, RangeMinMaxAgainstBruteForce) {
  const auto pts = MakePoints(50000, 2);
  SeriesStore st;
  ASSERT_TRUE(st.Append(pts.data(), pts.size()));
  std::mt19937 rng(3);
  for (int q = 0; q < 300; ++q) {
    // a lies in [0, n) and b in [0, n], and after the swap a <= b; b is an exclusive end, so a ==
    // b must give an empty MinMax, and the series cycles with q.
    std::size_t a = rng() % pts.size(), b = rng() % (pts.size() + 1);
    if (a > b) std::swap(a, b);
    const Series s = static_cast<Series>(q % kSeriesCount);
    const MinMax mm = st.RangeMinMax(s, a, b);
    if (a == b) {
      EXPECT_TRUE(mm.empty);
      continue;
    }
    // Seeding lo and hi from pts[a] is valid here because a < b.
    double lo = Y(pts[a], s), hi = lo;
    for (std::size_t i = a; i < b; ++i) lo = std::min(lo, Y(pts[i], s)), hi = std::max(hi, Y(pts[i], s));
    ASSERT_EQ(mm.min, lo) << a << " " << b;
    ASSERT_EQ(mm.max, hi) << a << " " << b;
  }
}

TEST(SeriesStore, EnvelopeAgainstBruteForce) {
  const auto pts = MakePoints(30000, 4);
  SeriesStore st;
  ASSERT_TRUE(st.Append(pts.data(), pts.size()));
  const double T = pts.back().time;
  struct Q { double t0, t1; int cols; };
  // Queries: the whole span in 1500 columns, a narrow slice, a range wider than the data on both
  // sides, a zero-width range at T/2 where only the last column takes points stamped exactly T/2,
  // and a range running past the end.
  const Q qs[] = {{0, T, 1500}, {T * 0.3, T * 0.31, 800}, {-1, T + 1, 7}, {T * 0.5, T * 0.5, 3},
                  {T * 0.9, T * 1.2, 2000}};
  for (const Q& q : qs) {
    for (int si = 0; si < kSeriesCount; ++si) {
      const Series s = static_cast<Series>(si);
      const auto env = st.Envelope(s, q.t0, q.t1, q.cols);
      ASSERT_EQ(env.size(), std::size_t(q.cols));
      std::size_t total = 0;
      for (int c = 0; c < q.cols; ++c) {
        const double b0 = q.t0 + (q.t1 - q.t0) * c / q.cols;
        const double b1 = q.t0 + (q.t1 - q.t0) * (c + 1) / q.cols;
        const bool last = c + 1 == q.cols;
        std::size_t n = 0;
        double lo = 0, hi = 0, first = 0, lst = 0;
        for (const auto& p : pts) {
          // Each column takes [b0, b1), except the last, which also takes points at t1, so a point
          // on an inner edge is counted once, in the later column.
          const bool in = p.time >= b0 && (last ? p.time <= q.t1 : p.time < b1);
          if (!in) continue;
          const double y = Y(p, s);
          if (n == 0) lo = hi = first = y;
          lo = std::min(lo, y);
          hi = std::max(hi, y);
          lst = y;
          ++n;
        }
        const EnvelopeColumn& e = env[std::size_t(c)];
        ASSERT_EQ(e.count, n) << c;
        total += n;
        if (n) {
          ASSERT_EQ(e.min, lo);
          ASSERT_EQ(e.max, hi);
          ASSERT_EQ(e.first, first);
          ASSERT_EQ(e.last, lst);
        }
      }
      // Only the full-span query must place every point in some column, so the totals must sum to
      // the point count; it is checked once, for the first series.
      if (si == 0 && q.cols == 1500) {
        EXPECT_EQ(total, pts.size());
      }
    }
  }
}

// A reader thread reads while the writer appends: it must always see a consistent prefix.
TEST(SeriesStore, ConcurrentReaderSeesPrefix) {
  SeriesStore st;
  constexpr std::size_t kTotal = 300000;
  std::atomic<bool> done{false};
  // Every field of point i equals i, so the reader can check any window by index alone, and the
  // voltage maximum over [0, n) must be n - 1 for whatever count n it saw.
  std::thread reader([&] {
    std::vector<RecordingPoint> buf(512);
    while (!done.load()) {
      const std::size_t n = st.Count();
      if (n == 0) continue;
      // Reads at most the last 512 points of the count it saw: for n = 1000, first = 488 and 512
      // points are read.
      const std::size_t first = n > buf.size() ? n - buf.size() : 0;
      st.Read(first, n - first, buf.data());
      for (std::size_t i = 0; i < n - first; ++i)
        ASSERT_EQ(buf[i].voltage, double(first + i));
      const MinMax mm = st.RangeMinMax(Series::Voltage, 0, n);
      ASSERT_EQ(mm.max, double(n - 1));
    }
  });
  std::vector<RecordingPoint> batch(1000);
  for (std::size_t at = 0; at < kTotal; at += batch.size()) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const double v = double(at + i);
      batch[i] = {v, v, v, v, v, v, v};
    }
    EXPECT_TRUE(st.Append(batch.data(), batch.size()));
  }
  // done is set only after the last append, and join waits for the reader's current pass to end
  // before the final count is checked.
  done = true;
  reader.join();
  EXPECT_EQ(st.Count(), kTotal);
}

// A real sampling thread appends while the UI side hands over: every sample arrives exactly
// once and in order. Bounded by sample count, no timing assertions.
TEST(HandOver, LosesNothingWithRealSamplingThread) {
  // The rig gets live values, rate index 3 and RunPause, so the recorder is Running before the
  // first Tick from the sampling thread.
  test::Rig r;
  r.live.Set(5, 1);
  r.rec.Panel().rateIndex = 3;
  r.rec.RunPause();
  ASSERT_EQ(r.rec.State(), RecorderState::Running);
  constexpr std::uint64_t kTarget = 1500;
  std::atomic<std::uint64_t> ticks{0};
  SamplingThread thread([&](SamplingThread::Clock::time_point) {
    r.rec.Tick();
    ticks.fetch_add(1);
  });
  thread.Start(1);  // as fast as the clock allows
  std::uint64_t handed = 0;
  while (r.rec.SamplesAppended() < kTarget) {
    handed += r.rec.HandOver();
    std::this_thread::yield();
  }
  thread.Stop();
  // A last HandOver after Stop collects samples ticked between the loop's last hand-over and the
  // thread's end, so handed can equal appended.
  handed += r.rec.HandOver();
  const std::uint64_t appended = r.rec.SamplesAppended();
  EXPECT_EQ(appended, ticks.load());
  EXPECT_EQ(handed, appended);
  const SeriesStore& st = *r.rec.RecordingPage()->store;
  ASSERT_EQ(st.Count(), appended);
  std::vector<RecordingPoint> all(appended);
  st.Read(0, all.size(), all.data());
  for (std::size_t k = 0; k < all.size(); ++k)  // in order: capacity grows by one step each
    ASSERT_NEAR(all[k].capacity, (k + 1) * 0.01 / 3.6 / 1000, 1e-12) << k;
  for (std::size_t k = 1; k < all.size(); ++k) ASSERT_GT(all[k].time, all[k - 1].time);
}

}  // namespace
}  // namespace voltarc
