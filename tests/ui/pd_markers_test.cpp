// PD events on the recording's curve page, over the whole program and the simulated charger:
// while a recording runs and the analyser captures, each requested contract puts its
// Request, Accept and PS_RDY on the page as markers at the VBUS step; clicking the PS_RDY
// marker selects its row in the analyser, and selecting a row there brings its time into
// view; the analyser's contracts tab lists the contracts the requests made. With VOLTARC_MARKERS_SCREENSHOT=FILE the page is also saved as a PNG (docs/pd-markers.png
// comes from here).
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/config/settings.h"
#include "core/pd/contracts.h"
#include "ui/app/languages.h"
#include "ui/app/main_window.h"
#include "ui/app/pd_marker_feed.h"
#include "ui/pd/contracts_table.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/pd/pd_message_model.h"
#include "ui/record/recording_control_panel.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {

constexpr int kWaitMs = 20000;  // generous: the machine is shared
constexpr int kHundredSps = 3;  // rate index
constexpr double kSecond = 1.0 / 86400;

struct Rig {
  QTemporaryDir dir;
  std::filesystem::path root{dir.path().toStdString()};
  AppSettings settings{root / "config.ini", root / "data"};
  std::unique_ptr<MainWindow> window;
  PdAnalyserWindow* pd = nullptr;
  CurvePageView* page = nullptr;

  bool Open() {
    ShellOptions o;
    o.simulate = true;
    o.scenario.pdPartner = sim::PdPartner::Charger;
    window = std::make_unique<MainWindow>(settings, o);
    window->resize(1400, 900);
    window->show();
    if (!QTest::qWaitFor([&] { return window->session().mode() == LinkMode::Online; }, kWaitMs)) return false;
    RecordingController& rec = *window->recording();
    rec.controlPage()->rateCombo()->setCurrentIndex(kHundredSps);
    rec.controlPage()->runPauseButton()->click();
    page = rec.newestPage();
    if (!page || !QTest::qWaitFor([&] { return page->model().store->Count() >= 100; }, kWaitMs)) return false;
    window->OpenPdAnalyser();
    pd = window->pdAnalyser();
    pd->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
    if (!QTest::qWaitFor([&] { return pd->model()->rowCount() > 0; }, kWaitMs)) return false;
    pd->list()->clicked(pd->model()->index(0, 0));  // the offer, decoded into the PDO list
    return pd->findChild<QListWidget*>(QStringLiteral("pdoList"))->count() == 6;
  }

  // Double-clicks PDO `index` and waits for the PS_RDY marker that follows; its index.
  int Request(int index) {
    auto* pdos = pd->findChild<QListWidget*>(QStringLiteral("pdoList"));
    const std::size_t before = page->markers()->Markers().size();
    pdos->setCurrentRow(index);
    emit pdos->itemDoubleClicked(pdos->item(index));
    int found = -1;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          const auto& m = page->markers()->Markers();
          for (std::size_t i = before; i < m.size(); ++i)
            if (m[i].kind == MarkerKind::PsRdy) found = int(i);
          return found >= 0;
        },
        kWaitMs));
    return found;
  }

  // Time (days) of the first sample after `from` whose voltage is past the middle of `v0`..`v1`.
  double Step(double from, double v0, double v1) {
    const SeriesStore& st = *page->model().store;
    const double mid = (v0 + v1) / 2;
    for (std::size_t i = st.LowerBoundTime(from); i < st.Count(); ++i)
      if ((v1 > v0) == (st.ValueAt(Series::Voltage, i) > mid)) return st.TimeAt(i);
    return -1;
  }
};

}  // namespace

class PdMarkersTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void markersStandAtTheVbusStepsAndLinkToTheAnalyser() {
    Rig rig;
    QVERIFY(rig.Open());
    struct Step {
      int pdo;
      double volts;
    } const steps[] = {{1, 9.0}, {2, 12.0}, {0, 5.0}};
    double volts = 5.0, from = 0;
    int lastPsRdy = -1;
    for (const Step& s : steps) {
      const int m = rig.Request(s.pdo);
      QVERIFY2(m >= 0, qPrintable(QString::number(s.pdo)));
      const ChartMarker marker = rig.page->markers()->Markers()[std::size_t(m)];
      // The bus has moved once the marker is there; the step in the curve lies within a
      // few samples and the two clocks' alignment of the PS_RDY.
      QVERIFY(QTest::qWaitFor([&] { return rig.Step(from, volts, s.volts) > 0; }, kWaitMs));
      const double step = rig.Step(from, volts, s.volts);
      QVERIFY2(std::fabs(step - marker.time) < 0.25 * kSecond,
               qPrintable(QStringLiteral("PDO %1: step at %2 s, PS_RDY at %3 s")
                              .arg(s.pdo)
                              .arg(step / kSecond)
                              .arg(marker.time / kSecond)));
      volts = s.volts;
      from = step;
      lastPsRdy = m;
      QTest::qWait(1500);  // a stretch of the new level on the curve
    }
    // The Request before the last PS_RDY names what it asked for.
    const auto& markers = rig.page->markers()->Markers();
    bool sawRequest = false;
    for (int i = lastPsRdy; i >= 0 && !sawRequest; --i)
      if (markers[std::size_t(i)].kind == MarkerKind::Request) {
        QCOMPARE(markers[std::size_t(i)].label, QStringLiteral("Req 5V"));
        sawRequest = true;
      }
    QVERIFY(sawRequest);

    rig.window->recording()->controlPage()->endButton()->click();
    CurvePageView& page = *rig.page;

    // The contracts tab: one row per contract the requests made, at the voltage asked for,
    // and the same rows in the CSV it exports.
    ContractsTable& contracts = *rig.pd->contracts();
    contracts.Refresh();
    std::vector<double> contractVolts;
    for (const pd::Contract& c : contracts.contracts()) contractVolts.push_back(c.volts);
    const std::vector<double> tail(contractVolts.end() - std::min<std::ptrdiff_t>(3, std::ssize(contractVolts)),
                                   contractVolts.end());
    QCOMPARE(tail, (std::vector<double>{9.0, 12.0, 5.0}));
    QTemporaryDir out;
    const QString csvPath = out.filePath(QStringLiteral("contracts.csv"));
    QVERIFY(contracts.ExportCsv(csvPath));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll().count('\n'), qsizetype(contractVolts.size() + 1));

    const ChartMarker psRdy = markers[std::size_t(lastPsRdy)];
    QCustomPlot* p = page.plot();
    // Zoomed to the last change: its markers apart by more than a few pixels.
    page.model().axes.time = {psRdy.time - 0.4 * kSecond, psRdy.time + 0.2 * kSecond, false};
    page.applyAxes();
    p->replot();
    const QPoint at(int(std::lround(p->xAxis->coordToPixel(psRdy.time))), p->axisRect()->center().y());
    QTest::mouseClick(p, Qt::LeftButton, {}, at);
    QCOMPARE(rig.pd->selectedRow(), psRdy.pdRow);
    QVERIFY(rig.pd->model()->data(rig.pd->model()->index(psRdy.pdRow, int(pd::Column::Type)), Qt::DisplayRole)
                .toString()
                .contains(QStringLiteral("PS")));

    if (qEnvironmentVariableIsSet("VOLTARC_MARKERS_SCREENSHOT")) {
      page.model().axes.time = {markers.front().time - 1 * kSecond, psRdy.time + 1.5 * kSecond, false};
      page.applyAxes();
      page.renderImage(QSize(1280, 720)).save(qEnvironmentVariable("VOLTARC_MARKERS_SCREENSHOT"), "PNG");
    }

    // A row chosen in the analyser brings its time back into view on the page.
    page.model().axes.time = {psRdy.time + 100 * kSecond, psRdy.time + 110 * kSecond, false};
    page.applyAxes();
    const ChartMarker& first = markers.front();
    rig.pd->list()->selectionModel()->setCurrentIndex(rig.pd->model()->index(first.pdRow, 0),
                                                      QItemSelectionModel::ClearAndSelect);
    QVERIFY(p->xAxis->range().contains(first.time));
    QCOMPARE(page.markers()->Selected(), 0);
  }
};

QTEST_MAIN(PdMarkersTest)
#include "pd_markers_test.moc"
