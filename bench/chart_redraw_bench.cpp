// Redraw of a curve page holding one hour at 1000 SPS (3.6 million points in each of three
// visible series), off-screen at 1600 x 900, at full range and in a 10-minute window.
// Baseline in the same run: a plain QCustomPlot holding every point in its QCPGraphs (its
// own adaptive sampling). Each page redraw rebuilds its envelopes, as after a hand-over.
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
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
  for (auto _ : state) {
    f.page->pointsAppended();  // envelopes rebuilt, as after every hand-over
    QPixmap px = f.page->plot()->toPixmap(kWidth, kHeight);
    benchmark::DoNotOptimize(px);
  }
  state.SetLabel(state.range(0) == 0 ? "full hour" : "10-minute window");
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

BENCHMARK(BM_CurvePageEnvelope)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainQCustomPlot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
