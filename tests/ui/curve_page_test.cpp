// Curve pages: chart set-up, min/max envelope drawing, the readout strip, and the recording
// controller's tabs (close rules, page limit), colour changes and PNG snapshots.
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "core/link/reply_builder.h"
#include "core/link/session.h"
#include "ui/app/notices.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"
#include "tests/support/stopped_clock.h"

using namespace voltarc;

namespace {

// Times are kept in days; one millisecond is 0.001 / 86400 days, so sample i of a 1000 SPS series
// sits at i * kMs.
constexpr double kMs = 0.001 / 86400;  // one millisecond in days

// A transport with no device behind it: enumeration is empty, opening fails as NotFound and reads
// and writes fail as Closed, so the session and controller run with no meter.
struct NoMeter final : Transport {
  std::vector<HidInterfaceInfo> Enumerate() override { return {}; }
  LinkStatus Open(const std::string& p) override { return MakeLinkError(LinkErrorKind::NotFound, p); }
  void Close() override {}
  bool IsOpen() const override { return false; }
  LinkStatus Write(const proto::OutReport&) override { return MakeLinkError(LinkErrorKind::Closed); }
  LinkResult<int> Read(proto::InReport&, int) override { return MakeLinkError(LinkErrorKind::Closed); }
  std::string ProductString() override { return {}; }
  std::string ManufacturerString() override { return {}; }
};

struct NullView final : MainView {
  void SetConnectedStatus(bool) override {}
  void SetDeviceInfo(const std::string&) override {}
  void EnableAction(MainAction, bool) override {}
  void SetTitle(const std::string&) override {}
};

// Stores the Chinese form of each line; the snapshot tests compare the last two entries.
struct Log final : LogSink {
  std::vector<std::string> lines;
  void Append(const Text& t) override { lines.push_back(t.Chinese()); }
  void Clear() override { lines.clear(); }
};

// Only records whether it was started, so no sampling timer ever fires on its own.
struct FakeSampling final : SamplingTimer {
  bool running = false;
  void Start(int) override { running = true; }
  void Stop() override { running = false; }
  bool IsRunning() const override { return running; }
};

// `n` points at 1000 SPS: voltage 1 V and current 0.5 A, with the given spikes.
void Fill(SeriesStore& st, std::size_t n, std::vector<std::pair<std::size_t, double>> vSpikes) {
  std::vector<RecordingPoint> pts(n);
  for (std::size_t i = 0; i < n; ++i) {
    pts[i].time = double(i) * kMs;
    pts[i].voltage = 1.0;
    pts[i].current = 0.5;
  }
  for (auto [i, v] : vSpikes) pts[i].voltage = v;
  // QVERIFY here records a failure and returns from Fill only, so the calling test goes on with an
  // unfilled store.
  QVERIFY(st.Append(pts.data(), n));
}

// Lays the page out at its size (an unshown widget keeps its children at their defaults).
void Show(QWidget& w, QSize size) {
  w.resize(size);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Antialiased lines blend into the background: near enough on every channel.
bool Near(QColor a, QColor b) {
  // Each channel within 59 of the wanted value counts as the same colour, which covers an
  // antialiased edge against the dark background.
  return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60 &&
         std::abs(a.blue() - b.blue()) < 60;
}

bool HasColourInRows(const QImage& img, QColor c, int x0, int x1, int y0, int y1) {
  // The bounds are inclusive and clamped to the image; rows run from y0 up to y1, so y0 must be
  // the smaller pixel row or nothing is searched.
  for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
      if (Near(QColor(img.pixel(x, y)), c)) return true;
  return false;
}

}  // namespace

// init builds a fresh controller rig before every private slot and cleanup tears it down after, so
// each test starts with page 0 only and a default config.
class CurvePageTest : public QObject {
  Q_OBJECT

  // Controller rig.
  QTemporaryDir dir_;
  NoMeter transport_;
  std::unique_ptr<MeterLink> link_;
  ReplyRouter router_;
  ManualTimers timers_;
  Log log_;
  // A stopped clock fixes the time, so snapshot file names are known in advance.
  voltarc::testing::StoppedClock clock_{2024, 5, 1, 13, 45, 7};
  NullView view_;
  std::unique_ptr<MeterSession> session_;
  LiveStore live_;

  // Builds a live report with volts and amps as integer micro-units (5.0 V becomes 5000000) and
  // hands it to the live store the recorder reads.
  void FeedLiveReading(double volts, double amps) {
    using namespace voltarc;
    live_.OnReport(ReplyBuilder::Live(proto::LiveIndex::Live)
                       .Raw(layout::kLiveFull.voltage, std::int32_t(volts * 1e6))
                       .Raw(layout::kLiveFull.current, std::int32_t(amps * 1e6)));
  }
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<QTabWidget> tabs_;
  std::unique_ptr<ui::RecordingController> ctl_;
  std::vector<std::pair<QString, QString>> boxes_;
  std::unique_ptr<ui::ScopedNoticeHook> notices_;

 private slots:
  void init() {
    // The config file is removed before the settings are made, so each test sees default settings
    // rather than the previous test's.
    QFile::remove(dir_.filePath("config.ini"));
    link_ = std::make_unique<MeterLink>(transport_);
    session_ = std::make_unique<MeterSession>(*link_, live_, router_, timers_, log_, clock_, view_);
    settings_ = std::make_unique<AppSettings>(dir_.filePath("config.ini").toStdString(),
                                              dir_.filePath("data").toStdString());
    tabs_ = std::make_unique<QTabWidget>();
    tabs_->resize(900, 600);
    // The controller opens page 0 in the tab widget as it is built; page0AndTitles sees that
    // single tab.
    ctl_ = std::make_unique<ui::RecordingController>(tabs_.get(), *session_, *link_, live_,
                                                     *settings_, log_,
                                                     std::make_unique<FakeSampling>());
    ctl_->setClock(&clock_);
    boxes_.clear();
    // Every notice the controller raises is collected as caption and text in boxes_ instead of
    // being shown.
    notices_ = std::make_unique<ui::ScopedNoticeHook>([this](QWidget*, const ui::Notice& n) {
      boxes_.emplace_back(n.caption, n.text);
      return false;
    });
    log_.lines.clear();
  }
  void cleanup() {
    // The controller goes first, before the notice hook, tabs, session and link it was built on.
    ctl_.reset();
    notices_.reset();
    tabs_.reset();
    session_.reset();
    link_.reset();
  }

  void tickerShowsElapsedTime() {
    // One hour, two minutes and three seconds in days: 1/24 + 2/1440 + 3/86400.
    const double t = 1.0 / 24 + 2.0 / 1440 + 3.0 / 86400;
    QCOMPARE(ui::ElapsedTimeTicker::Label(t, false), QStringLiteral("01:02:03"));
    QCOMPARE(ui::ElapsedTimeTicker::Label(t + 250 * kMs, true), QStringLiteral("01:02:03.250"));
    // Whole days are dropped: one day plus t still reads as the time of day.
    QCOMPARE(ui::ElapsedTimeTicker::Label(1 + t, false), QStringLiteral("01:02:03"));  // time of day
  }

  void newPageDefaults() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    ui::CurvePageView page(*m, ui::ChartStyle::Load(*settings_));
    QCustomPlot* p = page.plot();
    QCOMPARE(p->yAxis->range(), QCPRange(0, 6));
    QCOMPARE(p->yAxis2->range(), QCPRange(0, 1));
    // 1/144 of a day is ten minutes of time axis.
    QCOMPARE(p->xAxis->range().upper, 1.0 / 144);
    QCOMPARE(page.titleText(), QStringLiteral("VOLTARC"));
    QCOMPARE(page.graph(Series::Voltage)->pen().color(), QColor(255, 255, 80));  // yellow
    QCOMPARE(page.graph(Series::Current)->pen().color(), QColor(80, 255, 255));
    QCOMPARE(page.graph(Series::Current)->valueAxis(), p->yAxis2);
    QVERIFY(page.graph(Series::Voltage)->visible());
    QVERIFY(!page.graph(Series::Power)->visible());
    QCOMPARE(p->legend->itemCount(), 2);
    QCOMPARE(p->yAxis->label(), QStringLiteral("伏特(Volt)"));
    QCOMPARE(p->yAxis2->label(), QStringLiteral("安培(Amp)"));
    // The legend has a row of its own above the plot: it never covers a curve.
    page.resize(800, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    p->replot();
    QVERIFY(p->legend->visible());
    QVERIFY(p->legend->outerRect().bottom() <= p->axisRect()->rect().top());

    // A fresh book already holds page 0; with a default ChartStyle its view has no voltage graph
    // and hides the legend.
    voltarc::CurvePage* p0 = book.Find(0);
    ui::CurvePageView page0(*p0, ui::ChartStyle{});
    QVERIFY(!page0.graph(Series::Voltage));
    QVERIFY(!page0.plot()->legend->visible());
  }

  // A one-sample spike among a million points survives the drawing; taking every k-th
  // point (what a naive decimation to the pixel width does) would lose it.
  void envelopeKeepsSpikes() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    // Spike indices off any round number, so an evenly spaced pick of points is unlikely to land
    // on them.
    const std::size_t n = 1'000'000, up = 500'123, down = 700'001;
    Fill(*m->store, n, {{up, 5.0}, {down, -2.0}});
    ui::ChartStyle style;
    ui::CurvePageView page(*m, style);
    Show(page, QSize(800, 500));
    // The time axis spans the whole store, about 1000 seconds, so each pixel column covers more
    // than a thousand samples.
    m->axes.time = {0, m->store->LastTime(), false};
    m->axes.voltage = {-3, 6, false};
    page.applyAxes();
    // pointsAppended after applyAxes builds the envelope from the samples now in the store.
    page.pointsAppended();
    QImage img = page.plot()->toPixmap().toImage();
    if (qEnvironmentVariableIsSet("VOLTARC_TEST_SAVE")) img.save("/tmp/envelope_test.png");

    ui::EnvelopeGraph* g = page.graph(Series::Voltage);
    const int columns = page.plot()->axisRect()->width();
    const auto* data = g->data().data();
    // The envelope holds at most four points per pixel column plus two, far fewer than the million
    // samples.
    QVERIFY(data->size() <= 4 * columns + 2);
    double hi = -1e9, lo = 1e9;
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
      hi = std::max(hi, it->value);
      lo = std::min(lo, it->value);
    }
    QCOMPARE(hi, 5.0);
    QCOMPARE(lo, -2.0);

    // Samples per column, e.g. 1,000,000 / 700 columns = 1428; a spike at a multiple of this would
    // be kept by plain decimation too.
    const std::size_t stride = n / std::size_t(columns);
    QVERIFY(up % stride != 0 && down % stride != 0);  // naive decimation would miss both

    // And the pixels: voltage colour above the 4 V line and below the -1 V line.
    QCustomPlot* p = page.plot();
    const int xUp = int(p->xAxis->coordToPixel(double(up) * kMs));
    const int xDown = int(p->xAxis->coordToPixel(double(down) * kMs));
    const int y4 = int(p->yAxis->coordToPixel(4.0)), y5 = int(p->yAxis->coordToPixel(5.0));
    const int yM1 = int(p->yAxis->coordToPixel(-1.0)), yM2 = int(p->yAxis->coordToPixel(-2.0));
    // Pixel rows grow downward, so 5 V maps above 4 V (y5 < y4) and -1 V above -2 V (yM1 < yM2),
    // giving each search its rows in order.
    QVERIFY(HasColourInRows(img, style.voltage, xUp - 2, xUp + 2, y5, y4));
    QVERIFY(HasColourInRows(img, style.voltage, xDown - 2, xDown + 2, yM1, yM2));
    // Between the spikes only the flat 1 V line is drawn, well below the 4–5 V band.
    QVERIFY(!HasColourInRows(img, style.voltage, xUp + 20, xDown - 20, y5, y4));
  }

  void envelopeFollowsZoom() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    Fill(*m->store, 100'000, {});
    ui::CurvePageView page(*m, ui::ChartStyle{});
    Show(page, QSize(800, 500));
    // 40 points visible: drawn as they are, plus one neighbour on each side.
    m->axes.time = {1000 * kMs, 1039.5 * kMs, false};
    page.applyAxes();
    page.plot()->toPixmap();
    const auto* data = page.graph(Series::Voltage)->data().data();
    QCOMPARE(data->size(), 42);
    QCOMPARE(data->constBegin()->key, 999 * kMs);
    // Rebuilds counts envelope builds; a second render with the same axes and data must not raise
    // it.
    const int builds = page.graph(Series::Voltage)->Rebuilds();
    page.plot()->toPixmap();  // nothing changed: no rebuild
    QCOMPARE(page.graph(Series::Voltage)->Rebuilds(), builds);
  }

  void readoutBarDrawsBottomStrip() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    // Slot 2 holds the sample-count readout; its format takes the zero-padded count as %1.
    m->readouts[2] = Text(VOLTARC_TEXT("Recording", "数据:%1个")).Arg("000042");
    ui::CurvePageView page(*m, ui::ChartStyle{});
    Show(page, QSize(800, 500));
    page.applyReadouts();
    QCOMPARE(page.readoutBar()->Slot(2), QStringLiteral("数据:000042个"));
    QImage img = page.plot()->toPixmap().toImage();
    const QRect bar = page.readoutBar()->BarRect();
    QCOMPARE(bar.height(), ui::ReadoutBar::kHeight);
    QCOMPARE(bar.bottom(), img.height() - 1);
    // Thirty rows up from the image bottom lies inside the strip, painted in the bar's grey.
    QCOMPARE(QColor(img.pixel(4, img.height() - 30)), QColor(63, 63, 63));
    QVERIFY(page.plot()->axisRect()->bottom() < bar.top());  // the plot leaves room for it
  }

  void page0AndTitles() {
    // After init only page 0 is open: it has no close button and closeTab refuses it.
    QCOMPARE(tabs_->count(), 1);
    QCOMPARE(tabs_->tabText(0), QStringLiteral("曲线图"));
    QVERIFY(!tabs_->tabBar()->tabButton(0, QTabBar::RightSide));
    QVERIFY(!ctl_->closeTab(0));
  }

  void recordingPageAndCloseRules() {
    Recorder& rec = ctl_->recorder();
    // From Idle, runPause starts recording, opens page 1 and makes it the current tab.
    ctl_->runPause();
    QCOMPARE(rec.State(), RecorderState::Running);
    QCOMPARE(tabs_->count(), 2);
    QCOMPARE(tabs_->currentIndex(), 1);
    QCOMPARE(tabs_->tabText(1), QStringLiteral("曲线图 1"));
    QCOMPARE(ctl_->controlPage()->runPauseButton()->text(), QStringLiteral("状态:运行"));
    QVERIFY(ctl_->controlPage()->endButton()->isEnabled());
    // Each live reading followed by a Tick records one point; OnRefreshTimer then pushes the five
    // points to the page, which shows the count 000005.
    for (int i = 0; i < 5; ++i) {
      FeedLiveReading(5.0, 1.0);  // the recorder records what the meter answers
      rec.Tick();
    }
    rec.OnRefreshTimer();
    ui::CurvePageView* page = ctl_->pageWidget(1);
    QVERIFY(page);
    QCOMPARE(page->readoutBar()->Slot(2), QStringLiteral("数据:000005个"));
    QVERIFY(page->plot()->xAxis->label().isEmpty());  // time title hidden on a recording

    // A recording page can be closed only once its recorder is Idle: closeTab refuses while
    // running and while paused, and page 0 never.
    QVERIFY(!ctl_->closeTab(1));  // running
    ctl_->runPause();
    QCOMPARE(rec.State(), RecorderState::Paused);
    QVERIFY(!ctl_->closeTab(1));  // paused
    QVERIFY(!ctl_->closeTab(0));
    ctl_->endRecording();
    QCOMPARE(rec.State(), RecorderState::Idle);
    QVERIFY(ctl_->closeTab(1));
    QCOMPARE(tabs_->count(), 1);
    // Closing removes the page from the book and drops its widget.
    QVERIFY(!ctl_->pages().Find(1));
    QVERIFY(!ctl_->pageWidget(1));
    ctl_->endRecording();  // end again with the page gone: nothing to do
    QCOMPARE(rec.State(), RecorderState::Idle);
  }

  void pageLimit() {
    // Each cycle starts a page, ends it and closes it, so only page 0 stays open; closed pages
    // still count, and the next start is refused.
    for (int i = 0; i < CurvePageBook::kMaxPages; ++i) {
      ctl_->runPause();
      ctl_->endRecording();
      QVERIFY(ctl_->closeTab(1));
    }
    QVERIFY(boxes_.empty());
    ctl_->runPause();
    // The refused start leaves the recorder Idle, raises one notice with the page-limit text and
    // adds no tab.
    QCOMPARE(ctl_->recorder().State(), RecorderState::Idle);
    QCOMPARE(int(boxes_.size()), 1);
    QCOMPARE(boxes_[0].second, QString::fromUtf8(kPageLimitMessage.source));
    QCOMPARE(tabs_->count(), 1);
  }

  void colourChanges() {
    ctl_->runPause();
    ctl_->endRecording();
    // A colour change reaches the axes of the page shown (page 0) and the series of the newest
    // page (page 1), but not page 1's axes.
    tabs_->setCurrentIndex(0);  // an older page shown: its axes, the newest page's series
    const QColor red(255, 0, 0);
    ctl_->applyColor(ColorRole::Voltage, red);
    QCOMPARE(ctl_->pageWidget(0)->plot()->yAxis->labelColor(), red);
    QCOMPARE(ctl_->pageWidget(1)->graph(Series::Voltage)->pen().color(), red);
    QVERIFY(ctl_->pageWidget(1)->plot()->yAxis->labelColor() != red);
    ctl_->applyColor(ColorRole::Label, red);
    QCOMPARE(ctl_->pageWidget(0)->plot()->legend->textColor(), red);
    QVERIFY(ctl_->pageWidget(0)->plot()->xAxis->tickLabelColor() == red);
    // Power has no effect here; the call only has to return.
    ctl_->applyColor(ColorRole::Power, red);  // not chosen in the dialog: ignored
  }

  // Stored image-size index to the snapshot size; index 7 falls outside the listed sizes and gets
  // 1280x720.
  void snapshotSizes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    QTest::newRow("800X480") << 0 << QSize(800, 480);
    QTest::newRow("720P") << 1 << QSize(1280, 720);
    QTest::newRow("4K") << 4 << QSize(3840, 2160);
    QTest::newRow("stored 7") << 7 << QSize(1280, 720);
  }
  void snapshotSizes() {
    QFETCH(int, index);
    QFETCH(QSize, size);
    settings_->SetImageSize(index);
    // A save path that does not exist; it is not created, and the snapshot goes to the data folder
    // instead.
    settings_->SetSavePath(dir_.filePath("missing/folder").toStdString());
    ctl_->runPause();
    // Fifty ticks with no live reading fed; the snapshot still draws the page.
    for (int i = 0; i < 50; ++i) ctl_->recorder().Tick();
    ctl_->recorder().OnRefreshTimer();
    ctl_->takeSnapshot();
    // A save path that does not exist: the default data folder instead.
    const QString file = dir_.filePath("data/24-05-01-13-45-07.png");
    QImage img(file);
    QCOMPARE(img.size(), size);
    QVERIFY(!QDir(dir_.filePath("missing")).exists());
    const std::vector<std::string> want{"图片已保存在下面位置", file.toStdString() + ""};
    // The last two log lines are the saved notice and the full path of the file.
    QCOMPARE(std::vector<std::string>(log_.lines.end() - 2, log_.lines.end()), want);
    QVERIFY(QFile::remove(file));
  }

  // Markers stand at their times as one-pixel lines of their kind's colour, follow the time
  // axis, leave out a hidden kind, and are in the PNG snapshot.
  void markersFollowTheTimeAxisAndTheirKinds() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    Fill(*m->store, 60'000, {});
    ui::CurvePageView page(*m, ui::ChartStyle{});
    Show(page, QSize(900, 500));
    m->axes.time = {0, 60'000 * kMs, false};
    m->axes.voltage = {0, 6, false};
    page.applyAxes();
    const struct {
      double seconds;
      ui::MarkerKind kind;
      int row;
    } table[] = {{10, ui::MarkerKind::Request, 4}, {20, ui::MarkerKind::PsRdy, 7}, {40, ui::MarkerKind::HardReset, 9}};
    std::vector<ui::ChartMarker> markers;
    for (const auto& e : table)
      markers.push_back({e.seconds / 86400, e.kind, QStringLiteral("m%1").arg(e.row), QStringLiteral("row %1").arg(e.row),
                         e.row});
    page.setMarkers(markers);
    QCustomPlot* p = page.plot();
    // Below the label rows, above the curves at 1 V.
    const int y = int(p->yAxis->coordToPixel(3.0));
    auto colourAt = [&](const QImage& img, double seconds) {
      return QColor(img.pixel(int(std::lround(p->xAxis->coordToPixel(seconds / 86400))), y));
    };
    auto shows = [&](const QImage& img, double seconds, ui::MarkerKind k) {
      return colourAt(img, seconds) == QColor::fromRgb(ui::SpecOf(k).colour);
    };

    QImage img = p->toPixmap().toImage();
    for (const auto& e : table) QVERIFY2(shows(img, e.seconds, e.kind), qPrintable(QString::number(e.seconds)));
    // No marker stands at 30 s, so its pixel is not PS_RDY's colour.
    QVERIFY(!shows(img, 30, ui::MarkerKind::PsRdy));
    QCOMPARE(page.markers()->LabelsDrawn(), 3);

    // Zoomed to 15..45 s: the lines move with the axis.
    m->axes.time = {15'000 * kMs, 45'000 * kMs, false};
    page.applyAxes();
    img = p->toPixmap().toImage();
    QVERIFY(shows(img, 20, ui::MarkerKind::PsRdy));
    QVERIFY(shows(img, 40, ui::MarkerKind::HardReset));
    QCOMPARE(page.markers()->LabelsDrawn(), 2);

    page.setMarkerKindShown(ui::MarkerKind::PsRdy, false);
    img = p->toPixmap().toImage();
    QVERIFY(!shows(img, 20, ui::MarkerKind::PsRdy));
    QVERIFY(shows(img, 40, ui::MarkerKind::HardReset));
    // A hidden kind is not hit either: MarkerAt at its line returns -1.
    QCOMPARE(page.markers()->MarkerAt({p->xAxis->coordToPixel(20.0 / 86400), double(y)}), -1);

    // The kind menu switches the kind back on.
    std::unique_ptr<QMenu> menu(page.makeMarkerMenu(nullptr));
    // The menu lists kinds by name; PS_RDY is unchecked because it was hidden, and triggering it
    // shows the kind again.
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("PS_RDY")) {
        QVERIFY(!a->isChecked());
        a->trigger();
      }
    QVERIFY(page.markers()->KindShown(ui::MarkerKind::PsRdy));

    // The snapshot draws them too (its own layout: 3 pixels in, at its own size).
    const QImage shot = page.renderImage(QSize(1280, 720));
    int found = 0;
    for (int x = 0; x < shot.width(); ++x)
      if (QColor(shot.pixel(x, shot.height() / 2)) == QColor::fromRgb(ui::SpecOf(ui::MarkerKind::HardReset).colour)) ++found;
    QCOMPARE(found, 1);
  }

  // Dense markers: one label per place, the rest left out; the lines all drawn.
  void denseMarkersDrawOnlyTheLabelsThatFit() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    Fill(*m->store, 100'000, {});
    ui::CurvePageView page(*m, ui::ChartStyle{});
    Show(page, QSize(800, 500));
    m->axes.time = {0, 100'000 * kMs, false};
    page.applyAxes();
    std::vector<ui::ChartMarker> markers;
    // 1000 markers, one every 100 ms over the 100 s of data; after setMarkers the first is row 0
    // and row 500 is at index 500.
    for (int i = 999; i >= 0; --i)  // out of order: sorted by time on the way in
      markers.push_back({(i + 0.5) * 100 * kMs, ui::MarkerKind::Request, QStringLiteral("Req 9V"), {}, i});
    page.setMarkers(markers);
    page.plot()->toPixmap();
    const int labels = page.markers()->LabelsDrawn();
    // Far fewer labels than markers fit, yet more than ten.
    QVERIFY2(labels > 10 && labels < 100, qPrintable(QString::number(labels)));
    QCOMPARE(page.markers()->Markers().front().pdRow, 0);
    QCOMPARE(page.markers()->MarkerOfRow(500), 500);
  }

  // A click on a marker line says its PD row; a click beside it says nothing; revealing a
  // row outside the time range scrolls to it and keeps the range's width.
  void clickingAMarkerSaysItsRowAndRevealingARowScrollsToIt() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    Fill(*m->store, 600'000, {});
    ui::CurvePageView page(*m, ui::ChartStyle{});
    Show(page, QSize(900, 500));
    m->axes.time = {0, 60'000 * kMs, false};
    page.applyAxes();
    // Row 12 at 30 s is inside the 0–60 s view; row 13 at 300 s is outside it.
    page.setMarkers({{30.0 / 86400, ui::MarkerKind::Accept, QStringLiteral("Accept"), QStringLiteral("Accept, id 3"), 12},
                     {300.0 / 86400, ui::MarkerKind::PsRdy, QStringLiteral("PS_RDY"), {}, 13}});
    QCustomPlot* p = page.plot();
    p->replot();
    QSignalSpy clicked(&page, &ui::CurvePageView::markerClicked);
    const int y = p->axisRect()->center().y();
    const int x = int(std::lround(p->xAxis->coordToPixel(30.0 / 86400)));
    // Eight pixels right of the line misses and two pixels hits; a hit emits the marker's PD row
    // and selects index 0.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(x + 8, y));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(x + 2, y));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 12);
    QCOMPARE(page.markers()->Selected(), 0);
    QCOMPARE(p->xAxis->range(), QCPRange(0, 60'000 * kMs));  // a click does not pan

    // Revealing row 13 moves the range to contain 300 s with its 60 s width kept and the page's
    // axes following; row 14 has no marker, so it returns false.
    QVERIFY(page.revealRow(13));
    const QCPRange r = p->xAxis->range();
    QVERIFY(r.contains(300.0 / 86400));
    QVERIFY(std::fabs(r.size() - 60'000 * kMs) < 1e-12);
    QCOMPARE(m->axes.time.min, r.lower);  // the page's model follows
    QCOMPARE(page.markers()->Selected(), 1);
    QVERIFY(!page.revealRow(14));
  }

  // The title, legend and readout strip are drawn from pictures made again only when what
  // they show changes; a changed text or colour is never drawn stale.
  void decorationsAreRedrawnOnlyWhenTheyChange() {
    CurvePageBook book;
    voltarc::CurvePage* m = book.CreatePage();
    Fill(*m->store, 10'000, {});
    ui::CurvePageView page(*m, ui::ChartStyle{});
    Show(page, QSize(800, 500));
    QCustomPlot* p = page.plot();
    p->replot();
    // Counts after the first render: at least two decoration pictures and one readout strip.
    const int decor = page.decorations()->Renders(), bar = page.readoutBar()->Renders();
    QVERIFY(decor >= 2 && bar >= 1);
    // A new time range and two replots leave both counts unchanged: these pictures do not depend
    // on the axes.
    m->axes.time = {0, 5'000 * kMs, false};
    page.applyAxes();
    p->replot();
    p->replot();
    QCOMPARE(page.decorations()->Renders(), decor);
    QCOMPARE(page.readoutBar()->Renders(), bar);

    auto titleImage = [&] {
      // Layout cell (0, 0) is the title row above the plot.
      return p->toPixmap().toImage().copy(p->plotLayout()->element(0, 0)->outerRect());
    };
    const QImage before = titleImage();
    page.setTitleText(QStringLiteral("Charger 65 W"));
    QVERIFY(titleImage() != before);

    const QRect barRect = page.readoutBar()->BarRect();
    const QImage barBefore = p->toPixmap().toImage().copy(barRect);
    // Setting slot 0 changes the strip's pixels.
    page.readoutBar()->SetSlot(0, QStringLiteral("最大值:5.000V"));
    QVERIFY(p->toPixmap().toImage().copy(barRect) != barBefore);

    // A new label colour reaches the legend text.
    page.applyAxesColor(ColorRole::Label, QColor(255, 0, 0));
    const QImage legend = p->toPixmap().toImage().copy(p->legend->outerRect());
    bool red = false;
    for (int yy = 0; yy < legend.height() && !red; ++yy)
      for (int xx = 0; xx < legend.width() && !red; ++xx) {
        const QColor c(legend.pixel(xx, yy));
        // Legend text counts as red when red is above 200 and green and blue below 80, allowing
        // for antialiasing.
        red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
      }
    QVERIFY(red);
  }

  void snapshotIntoConfiguredFolder() {
    // Index 0 with an existing folder: the file goes there at 800x480, and takeSnapshot returns
    // its path.
    settings_->SetImageSize(0);
    QDir(dir_.path()).mkpath("shots");
    settings_->SetSavePath(dir_.filePath("shots").toStdString());
    const QString file = ctl_->takeSnapshot();
    QCOMPARE(file, dir_.filePath("shots/24-05-01-13-45-07.png"));
    QCOMPARE(QImage(file).size(), QSize(800, 480));
  }
};

QTEST_MAIN(CurvePageTest)
#include "curve_page_test.moc"
