// The analyser window absorbing sustained capture: 2000 messages a second for 60 seconds of
// capture time, fed as the meter sends them (three records a frame) and published to the
// list on the window's repaint period, with the list repainted each time. Reported per
// repaint period against the period itself (40 ms): the share of the UI thread it takes.
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include "core/link/reply_builder.h"
#include "core/link/router.h"
#include "core/pd/pd_capture.h"
#include "tests/support/recording_sender.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/pd/pd_message_model.h"

namespace {

using namespace voltarc;

QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_pd_list_bench";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

constexpr int kMessagesPerSecond = 2000;
constexpr int kSeconds = 60;
constexpr int kPeriodMs = ui::PdAnalyserWindow::kRepaintPeriodMs;
constexpr int kMessagesPerPeriod = kMessagesPerSecond * kPeriodMs / 1000;  // 80

proto::InReport Frame(int id) {
  const std::vector<pd::PdCaptureRecord> recs{
      pd::MakePdRecord(pd::RecordKind::Sop, pd::MakeHeader(3, 0, id, true, true)),
      pd::MakePdRecord(pd::RecordKind::Sop, pd::MakeHeader(1, 0, id, false, false)),
      pd::MakePdRecord(pd::RecordKind::Sop, pd::MakeHeader(2, 1, id, false, false), std::vector<std::uint32_t>{0x1304B12C})};
  proto::InReport r = ReplyBuilder::Live(proto::LiveIndex::PdCapture);
  pd::PackCaptureFrame(recs, 4000, 3205, r);
  return r;
}

void BM_ListAbsorbsSustainedCapture(benchmark::State& state) {
  App();
  testing::RecordingSender sender;
  ReplyRouter router;
  auto hooks = ui::PdAnalyserWindow::DefaultHooks();
  double now = 0;
  hooks.monotonicSeconds = [&] { return now; };
  ui::PdAnalyserWindow dlg(sender, hooks);
  auto regs = dlg.analyser().RegisterReplies(router);
  dlg.ShowAnalyser(true);
  dlg.resize(1200, 600);
  QCoreApplication::processEvents();
  std::vector<ReplyView> frames;
  for (int i = 0; i < 8; ++i) frames.push_back(*ReplyView::Parse(Frame(i)));
  int period = 0;
  std::size_t rowsAtEnd = 0;
  for (auto _ : state) {
    // One repaint period of capture, then the window's repaint.
    for (int m = 0; m < kMessagesPerPeriod; m += 3) router.Route(frames[std::size_t(m / 3 % 8)]);
    now += kPeriodMs / 1000.0;
    dlg.RepaintNow();
    dlg.list()->viewport()->repaint();
    if (++period == kSeconds * 1000 / kPeriodMs) {
      state.PauseTiming();
      rowsAtEnd = std::size_t(dlg.model()->rowCount());
      dlg.analyser().Clear();
      dlg.RepaintNow();
      period = 0;
      state.ResumeTiming();
    }
  }
  state.counters["rows"] = double(rowsAtEnd);
  state.counters["period_ms"] = kPeriodMs;
}
BENCHMARK(BM_ListAbsorbsSustainedCapture)->Iterations(kSeconds * 1000 / kPeriodMs)->Unit(benchmark::kMillisecond);

}  // namespace
