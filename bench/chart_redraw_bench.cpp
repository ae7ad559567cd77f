// Redraw of a curve page holding one hour at 1000 SPS (3.6 million points in each of three
// visible series) and 1 000 PD event markers, off-screen at 1600 x 900, at full range and
// in a 10-minute window.
// Baseline in the same run: a plain QCustomPlot holding every point in its QCPGraphs (its
// own adaptive sampling). Each page redraw rebuilds its envelopes, as after a hand-over.
// Each benchmark reports its ratio to the baseline at the same range (the goal: 3 or more).
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <memory>
#include <qcustomplot.h>

#include "ui/view/curve_page_view.h"

namespace {

using namespace voltarc;

constexpr std::size_t kPoints = 3'600'000;
constexpr double kMs = 0.001 / 86400;
constexpr int kWidth = 1600, kHeight = 900;
constexpr double kTenMinutes = 600.0 / 86400;
constexpr int kMarkers = 1000;

QApplication& App() {
  static int argc = 1;
  static char name[] = "chart_redraw_bench";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// A charger test: voltage steps with ripple and rare dips, a noisy current, their product.
std::vector<RecordingPoint> Recording() {
  std::vector<RecordingPoint> pts(kPoints);
  std::uint32_t rng = 12345;
  for (std::size_t i = 0; i < kPoints; ++i) {
    rng = rng * 1664525u + 1013904223u;
    const double noise = double(rng >> 8) / double(1u << 24) - 0.5;
    RecordingPoint& p = pts[i];
    p.time = double(i) * kMs;
    p.voltage = (i / 600'000 % 2 ? 9.0 : 5.0) + 0.05 * std::sin(double(i) * 0.01) + 0.02 * noise;
    if (rng % 100'000 == 0) p.voltage -= 2;
    p.current = 1.5 + 0.5 * std::sin(double(i) * 1e-4) + 0.1 * noise;
    p.power = p.voltage * p.current / 10;
  }
  return pts;
}

// A PD exchange every 3.6 s: the kinds in turn, labelled as the chart labels them.
std::vector<ui::ChartMarker> Markers() {
  static const std::array<QString, 4> kLabels{QStringLiteral("Src_Cap"), QStringLiteral("Req 9V"),
                                              QStringLiteral("Accept"), QStringLiteral("PS_RDY")};
  static const std::array<ui::MarkerKind, 4> kKinds{ui::MarkerKind::SourceCaps, ui::MarkerKind::Request,
                                                    ui::MarkerKind::Accept, ui::MarkerKind::PsRdy};
  std::vector<ui::ChartMarker> out;
  const double step = double(kPoints) * kMs / kMarkers;
  for (int i = 0; i < kMarkers; ++i)
    out.push_back({(i + 0.5) * step, kKinds[std::size_t(i % 4)], kLabels[std::size_t(i % 4)],
                   QStringLiteral("summary %1").arg(i), i});
  return out;
}

struct Fixture {
  CurvePageBook book;
  voltarc::CurvePage* model = nullptr;
  std::unique_ptr<ui::CurvePageView> page;
  std::unique_ptr<QCustomPlot> plain;

  Fixture() {
    App();
    const auto pts = Recording();
    model = book.CreatePage();
    (void)model->store->Append(pts.data(), pts.size());
    model->visible[std::size_t(Series::Power)] = true;
    page = std::make_unique<ui::CurvePageView>(*model, ui::ChartStyle{});
    page->applySeries();
    page->setMarkers(Markers());
    page->resize(kWidth, kHeight);

    plain = std::make_unique<QCustomPlot>();
    plain->resize(kWidth, kHeight);
    plain->yAxis2->setVisible(true);
    const QColor colours[] = {QColor(255, 255, 80), QColor(80, 255, 255), QColor(80, 255, 255)};
    for (int s = 0; s < 3; ++s) {
      QCPGraph* g = plain->addGraph(plain->xAxis, s == 1 ? plain->yAxis2 : plain->yAxis);
      g->setPen(QPen(colours[s], 1));
      QVector<QCPGraphData> d;
      d.resize(qsizetype(kPoints));
      for (std::size_t i = 0; i < kPoints; ++i) {
        const RecordingPoint& p = pts[i];
        d[qsizetype(i)] = {p.time, s == 0 ? p.voltage : s == 1 ? p.current : p.power};
      }
      g->data()->set(d, true);
    }
    plain->yAxis->setRange(0, 10);
    plain->yAxis2->setRange(0, 3);
  }

  void SetRange(double lower, double upper) {
    model->axes.time = {lower, upper, false};
    model->axes.voltage = {0, 10, false};
    model->axes.current = {0, 3, false};
    page->applyAxes();
    plain->xAxis->setRange(lower, upper);
  }
};

Fixture& Fix() {
  static Fixture f;
  return f;
}

// Milliseconds per baseline redraw at each range, measured when first asked for: the
// median of a series of runs, so one slow run on a shared machine does not move the ratio.
double BaselineMs(int range) {
  static std::array<double, 2> ms{0, 0};
  double& m = ms[std::size_t(range)];
  if (m == 0) {
    Fixture& f = Fix();
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
      QElapsedTimer t;
      t.start();
      QPixmap px = f.plain->toPixmap(kWidth, kHeight);
      benchmark::DoNotOptimize(px);
      runs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::nth_element(runs.begin(), runs.begin() + 7, runs.end());
    m = runs[7];
  }
  return m;
}

void Range(benchmark::State& state) {
  const double end = double(kPoints - 1) * kMs;
  if (state.range(0) == 0)
    Fix().SetRange(0, end);
  else
    Fix().SetRange(end - kTenMinutes, end);
}

void BM_CurvePageEnvelope(benchmark::State& state) {
  Fixture& f = Fix();
  Range(state);
  const double baseline = BaselineMs(int(state.range(0)));
  for (const ui::MarkerKindSpec& k : ui::kMarkerKinds) f.page->setMarkerKindShown(k.kind, state.range(1) != 0);
  QElapsedTimer t;
  t.start();
  for (auto _ : state) {
    f.page->pointsAppended();  // envelopes rebuilt, as after every hand-over
    QPixmap px = f.page->plot()->toPixmap(kWidth, kHeight);
    benchmark::DoNotOptimize(px);
  }
  const double ms = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
  state.counters["x_faster"] = baseline / ms;
  state.counters["labels"] = f.page->markers()->LabelsDrawn();
  state.SetLabel(std::string(state.range(0) == 0 ? "full hour" : "10-minute window") +
                 (state.range(1) != 0 ? ", 1000 markers" : ", markers hidden"));
}

void BM_PlainQCustomPlot(benchmark::State& state) {
  Fixture& f = Fix();
  Range(state);
  for (auto _ : state) {
    QPixmap px = f.plain->toPixmap(kWidth, kHeight);
    benchmark::DoNotOptimize(px);
  }
  state.SetLabel(state.range(0) == 0 ? "full hour (baseline)" : "10-minute window (baseline)");
}

// With --benchmark_repetitions=N the fastest repetition is reported too: on a shared
// machine it is the one least disturbed.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_CurvePageEnvelope)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PlainQCustomPlot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);

}  // namespace
