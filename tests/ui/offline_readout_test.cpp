// Reading an offline group of the simulated meter into a curve page of the main window,
// offscreen: the double-click in the meter settings dialog, the page it fills, its export in
// the offline CSV form, the refusal while recording and an unplug in the middle.
// With VOLTARC_SCREENSHOT_DIR set, the main window with the filled page is saved there.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/config/settings.h"
#include "core/maint/meter_settings_record.h"
#include "core/record/offline_csv.h"
#include "core/record/offline_readout.h"
#include "core/sim/sim_config_memory.h"
#include "ui/app/languages.h"
#include "ui/app/main_window.h"
#include "ui/maint/meter_settings_dialog.h"
#include "ui/record/recording_control_panel.h"
#include "ui/record/offline_readout_controller.h"
#include "ui/record/recording_controller.h"
#include "ui/record/recording_files.h"
#include "ui/view/curve_page_view.h"
#include "ui/app/notices.h"
#include "tests/support/stopped_clock.h"

using namespace voltarc;
using namespace voltarc::ui;
namespace fs = std::filesystem;

namespace {

// Every wait in these tests is bounded by this many milliseconds; QTest::qWaitFor returns false
// once it runs out, so a stalled readout fails the test instead of hanging it.
constexpr int kWaitMs = 15000;  // generous: the machine is shared

struct Program {
  // Each Program gets a fresh temporary folder for the settings file and the data folder, so no
  // test sees files left by another.
  QTemporaryDir dir;
  std::unique_ptr<AppSettings> settings;
  QStringList messages;
  // Each notice box the window raises is recorded as "caption|text" in messages, so a test can
  // check that none appeared and print them if one did.
  ScopedNoticeHook notices{[this](QWidget*, const Notice& n) {
    messages << n.caption + "|" + n.text;
    return false;
  }};
  std::unique_ptr<MainWindow> window;
  // The export file name is built from this frozen time: 2024-05-01 13:45:07 gives the suffix
  // 24-05-01-13-45-07 checked in the export test.
  voltarc::testing::StoppedClock clock{2024, 5, 1, 13, 45, 7};
  bool finished = false, complete = false;

  // `lateMs`: every reply of the meter comes this late (a readout then outlasts a few poll periods).
  explicit Program(std::int64_t lateMs = 0) {
    const fs::path root = dir.path().toStdString();
    settings = std::make_unique<AppSettings>(root / "config.ini", root / "data");
    ShellOptions o;
    o.simulate = true;
    o.scenario.lateMs = lateMs;
    window = std::make_unique<MainWindow>(*settings, o);
    window->files()->setClock(&clock);
    // The test waits on finished and then checks complete: it is true only when the whole group
    // arrived and false after the unplug.
    QObject::connect(window->offlineReadout(), &OfflineReadoutController::finished, [this](bool c) {
      finished = true;
      complete = c;
    });
  }
  bool Connect() {
    window->resize(1180, 760);
    window->show();
    // Showing the window starts the simulated link; the result is false if the session has not
    // reached Online within kWaitMs.
    return QTest::qWaitFor([&] { return window->session().mode() == LinkMode::Online; }, kWaitMs);
  }
  // The group as the simulated meter keeps it in its flash.
  const sim::SimGroup& Group(int g) {
    // The configuration memory is found by trying each peer of the simulated meter, so tests
    // compare the page with the records the meter actually holds.
    for (const auto& peer : window->simTransport()->meter().peers())
      if (auto* mem = dynamic_cast<sim::SimConfigMemory*>(peer.get())) return mem->group(g);
    // qFatal aborts the run, so the function never falls off its end without a group.
    qFatal("no configuration memory in the simulated meter");
  }
  maint::ReadoutRequest RequestFor(int g) {
    const auto n = std::uint16_t(Group(g).records.size());
    // The request holds the group number, its record count, the packet count maint::PacketsFor
    // gives for that many records, and a fixed 36 as its last field.
    return {std::uint16_t(g), n, std::uint16_t(maint::PacketsFor(int(n))), 36};
  }
  ui::CurvePageView* Active() { return window->recording()->activePage(); }
  std::vector<RecordingPoint> Points(ui::CurvePageView& page) {
    const SeriesStore& s = *page.model().store;
    // The whole series store is copied out at once, from index 0 to its current count.
    std::vector<RecordingPoint> out(s.Count());
    s.Read(0, out.size(), out.data());
    return out;
  }
  bool Logged(const QString& text) const { return window->logBox()->toPlainText().contains(text); }
};

void Shot(QWidget& w, const char* name) {
  const QByteArray dir = qgetenv("VOLTARC_SCREENSHOT_DIR");
  // Without VOLTARC_SCREENSHOT_DIR nothing is saved. processEvents first lets pending paints land,
  // so the grab shows the filled page.
  if (dir.isEmpty()) return;
  QCoreApplication::processEvents();
  w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

class OfflineReadoutTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void doubleClickReadsTheGroupIntoANewPageAndExportsIt() {
    // Each reply is 20 ms late, so the readout runs over several live poll periods and a poll
    // during it would show up in the count.
    Program p(20);
    QVERIFY(p.Connect());
    const sim::SimGroup& group = p.Group(0);
    QVERIFY(group.records.size() > 13);
    const int tabsBefore = p.window->chartTabs()->count();
    int live = 0, liveDuringReadout = -1;
    auto counter = p.window->session().OnLiveData("test.live", [&](const LiveMeasurement&, const ReplyView& r) {
      if (r.index() == std::uint8_t(proto::LiveIndex::Live)) ++live;
    });
    QObject::connect(p.window->offlineReadout(), &OfflineReadoutController::progress, [&](int packets, int) {
      // The live count restarts at the first readout packet, so only replies that arrive during
      // the readout are counted.
      if (packets == 1) live = 0;
    });
    QObject::connect(p.window->offlineReadout(), &OfflineReadoutController::finished, [&](bool) {
      liveDuringReadout = live;
    });

    // The runner drives the dialog inside the button click below. A failing QVERIFY here only
    // returns from this lambda, and the checks after the click still run.
    p.window->SetMeterSettingsDialogRunner([&](MeterSettingsDialog& dlg) {
      ScopedNoticeHook notices([&](QWidget*, const Notice& n) {
        p.messages << n.caption + "|" + n.text;
        return false;
      });
      dlg.show();
      QVERIFY(QTest::qWaitFor([&] { return dlg.logic().groupsRead(); }, kWaitMs));
      auto* list = dlg.findChild<QListWidget*>(QStringLiteral("groupList"));
      QVERIFY(list && list->count() == 5);
      list->scrollToItem(list->item(0));
      const QPoint at = list->visualItemRect(list->item(0)).center();
      // A single click selects the first group before the double-click that starts its readout.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      QVERIFY(QTest::qWaitFor([&] { return p.finished; }, kWaitMs));
      auto* bar = dlg.findChild<QProgressBar*>(QStringLiteral("readoutProgress"));
      // The progress bar counts packets, not records, and must end full.
      QCOMPARE(bar->maximum(), maint::PacketsFor(int(group.records.size())));
      QCOMPARE(bar->value(), bar->maximum());
      dlg.reject();
    });
    p.window->button(MainWindow::kMeterSettingsButton)->click();

    QVERIFY(p.complete);
    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join('\n')));
    QCOMPARE(p.window->chartTabs()->count(), tabsBefore + 1);
    ui::CurvePageView* page = p.Active();
    QVERIFY(page && page->model().offline);
    // Only the title's first line is compared; the group at index 0 is shown as "Group 1".
    QCOMPARE(page->titleText().section('\n', 0, 0), QStringLiteral("Off-line Data: Group 1"));
    // Every record of the group, in order, one interval apart from the first interval on.
    const std::vector<RecordingPoint> pts = p.Points(*page);
    QCOMPARE(pts.size(), group.records.size());
    const maint::ReadoutRequest& header = p.window->offlineReadout()->readout().lastRequest();
    QCOMPARE(int(header.records), int(group.records.size()));
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const maint::OfflineRecord r = maint::DecodeOfflineRecord(group.records[k]);
      QCOMPARE(pts[k].voltage, r.millivolts / 1000.0);
      QCOMPARE(pts[k].current, r.milliamps / 1000.0);
      // Times are in days: point k sits k+1 intervals after the start, with the interval in tenths
      // of a second. With interval 36, the first point is at 3.6 s, that is 3.6/86400 day.
      QVERIFY(qFuzzyCompare(pts[k].time, double(k + 1) * header.interval / 10.0 / 86400.0));
    }
    // The third slot of the readout bar shows the point count padded to six digits, so 20 points
    // read "数据:000020个".
    QCOMPARE(page->readoutBar()->Slot(2), QStringLiteral("数据:%1个").arg(int(pts.size()), 6, 10, QLatin1Char('0')));
    // No live polling while the readout ran (one reply in flight at its start at most); back after it.
    QVERIFY2(liveDuringReadout <= 1, qPrintable(QString::number(liveDuringReadout)));
    // Polling must come back: three new live replies within the wait show that it has resumed.
    live = 0;
    QVERIFY(QTest::qWaitFor([&] { return live >= 3; }, kWaitMs));
    // The log text before the export is kept, so the test can check that the export only appends
    // to it.
    const QString before = p.window->logBox()->toPlainText();
    Shot(*p.window, "offline_page.png");

    // Its export takes the offline form and name.
    QSignalSpy exported(p.window->files(), &RecordingFiles::exportFinished);
    QVERIFY(p.window->files()->startExport());
    QVERIFY(exported.wait(kWaitMs));
    QCOMPARE(exported.at(0).at(0).toBool(), true);
    // The offline name is "Group" plus the group number plus the frozen clock time, placed in the
    // settings' save path.
    const fs::path csv = fs::path(p.settings->SavePath()) / "Group1-24-05-01-13-45-07.csv";
    QCOMPARE(p.window->files()->lastOfflineExport().path, csv);
    std::ifstream in(csv, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    QVERIFY(body.starts_with(kOfflineCsvBanner));
    // The file holds one line per point plus one more line for the banner.
    QCOMPARE(std::size_t(std::count(body.begin(), body.end(), '\n')), pts.size() + 1);
    QVERIFY(body.ends_with(OfflineCsvLine(pts.back().time, pts.back().voltage, pts.back().current)));
    QVERIFY(p.Logged(QStringLiteral("文件已保存在下面位置")));
    QVERIFY(p.Logged(QString::fromStdString(csv.string())));
    QVERIFY(p.window->logBox()->toPlainText().startsWith(before));  // the log is not cleared
  }

  void refusedWhileRecording() {
    Program p;
    QVERIFY(p.Connect());
    // Pressing run/pause starts recording, which is what must block an offline readout.
    p.window->recording()->controlPage()->runPauseButton()->click();
    QCOMPARE(p.window->recording()->recorder().State(), RecorderState::Running);
    // The meter settings button is off while recording, and a request arriving anyway starts nothing.
    QVERIFY(!p.window->button(MainWindow::kMeterSettingsButton)->isEnabled());
    const int tabs = p.window->chartTabs()->count();
    // A request sent straight to the controller, bypassing the disabled button, is refused and
    // opens no page.
    QVERIFY(!p.window->offlineReadout()->start(p.RequestFor(0)));
    QVERIFY(!p.window->offlineReadout()->active());
    QCOMPARE(p.window->chartTabs()->count(), tabs);
    // The active page stays the newest recording page, not an offline one.
    QCOMPARE(p.Active(), p.window->recording()->newestPage());
    QVERIFY(!p.Active()->model().offline);
    QVERIFY(p.messages.isEmpty());
  }

  void unplugInTheMiddleKeepsThePointsRead() {
    Program p;
    QVERIFY(p.Connect());
    const maint::ReadoutRequest rq = p.RequestFor(1);
    // More than three packets are needed so that an unplug after the second leaves part of the
    // group unread.
    QVERIFY(rq.packets > 3);
    QObject::connect(p.window->offlineReadout(), &OfflineReadoutController::progress, [&](int packets, int) {
      // The unplug happens from inside the progress handler, at the moment the second packet is
      // counted.
      if (packets == 2) p.window->simTransport()->Unplug();
    });
    QVERIFY(p.window->offlineReadout()->start(rq));
    QVERIFY(QTest::qWaitFor([&] { return p.finished; }, kWaitMs));
    QVERIFY(!p.complete);
    QCOMPARE(p.window->session().mode(), LinkMode::Disconnected);
    QVERIFY(p.Logged(QString::fromUtf8(kLogReadoutStalled.source)));
    QVERIFY(p.Logged(QStringLiteral("设备已断开")));
    ui::CurvePageView* page = p.Active();
    QVERIFY(page && page->model().offline);
    const std::vector<RecordingPoint> pts = p.Points(*page);
    // Whole packets up to the unplug and any already on their way; never the whole group.
    QVERIFY(pts.size() >= 2u * maint::kRecordsPerPacket);
    QVERIFY(pts.size() < rq.records);
    QCOMPARE(pts.size() % maint::kRecordsPerPacket, 0u);
    QCOMPARE(pts.size(), p.window->offlineReadout()->readout().recordsReceived());
    const sim::SimGroup& group = p.Group(1);
    // The last point kept matches the record at the same index in the meter, so the order is
    // preserved up to the cut.
    QCOMPARE(pts.back().voltage, maint::DecodeOfflineRecord(group.records[pts.size() - 1]).millivolts / 1000.0);
  }
};

QTEST_MAIN(OfflineReadoutTest)
#include "offline_readout_test.moc"
