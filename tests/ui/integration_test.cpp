// The whole program over the simulated meter, offscreen: recording from the control page,
// export and import of the recorded page, and the settings dialog's colour change.
// Every box, picker and dialog run goes through a seam, so nothing blocks.
#include <fstream>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/pd/timeline_file.h"
#include "core/config/settings.h"
#include "ui/app/languages.h"
#include "ui/app/notices.h"
#include "ui/app/main_window.h"
#include "ui/record/progress_dialog.h"
#include "ui/record/recording_control_panel.h"
#include "ui/record/recording_controller.h"
#include "ui/record/journal_offer.h"
#include "ui/record/recording_files.h"
#include "core/record/recording_journal.h"
#include "ui/view/settings_dialog.h"
#include "ui/view/curve_page_view.h"

using namespace voltarc;
using namespace voltarc::ui;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 15000;  // generous: the machine is shared
constexpr int kTenSps = 1;      // rate index

using Messages = std::vector<std::pair<QString, QString>>;

// One simulated program over a config.ini in a temporary folder.
struct Program {
  QTemporaryDir dir;
  std::unique_ptr<AppSettings> settings;
  Messages messages;
  ScopedNoticeHook notices{[this](QWidget*, const Notice& n) {
    messages.emplace_back(n.caption, n.text);
    return false;
  }};
  std::unique_ptr<MainWindow> window;

  explicit Program(const QString& folder = {}) {
    const fs::path root = (folder.isEmpty() ? dir.path() : folder).toStdString();
    settings = std::make_unique<AppSettings>(root / "config.ini", root / "data");
    Open();
  }
  void Open() {
    ShellOptions o;
    o.simulate = true;
    o.scenario.ripple = 0.3;
    window = std::make_unique<MainWindow>(*settings, o);
  }
  RecordingController& rec() { return *window->recording(); }
  RecordingControlPanel& panel() { return *rec().controlPage(); }
  RecordingFiles& files() { return *window->files(); }
  bool Said(const QString& text) const {
    for (const auto& m : messages)
      if (m.second == text) return true;
    return false;
  }
  void Connect() {
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return window->session().mode() == LinkMode::Online; }, kWaitMs));
  }
  // Starts a recording at 10 samples a second and waits until `points` were handed over.
  ui::CurvePageView* Record(std::size_t points) {
    panel().rateCombo()->setCurrentIndex(kTenSps);
    panel().runPauseButton()->click();
    if (rec().recorder().State() != RecorderState::Running) return nullptr;
    ui::CurvePageView* page = rec().newestPage();
    if (!page || !QTest::qWaitFor([&] { return page->model().store->Count() >= points; }, kWaitMs)) return nullptr;
    return page;
  }
  bool WaitForFiles() {
    return QTest::qWaitFor([&] { return !files().busy(); }, kWaitMs);
  }
};

std::vector<RecordingPoint> Points(const SeriesStore& store, std::size_t n) {
  std::vector<RecordingPoint> out(n);
  store.Read(0, n, out.data());
  return out;
}

bool SamePoints(const std::vector<RecordingPoint>& a, const std::vector<RecordingPoint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const RecordingPoint &p = a[i], &q = b[i];
    if (p.time != q.time || p.voltage != q.voltage || p.current != q.current || p.power != q.power ||
        p.capacity != q.capacity || p.energy != q.energy || p.temperature != q.temperature)
      return false;
  }
  return true;
}

QString LogText(MainWindow& w) { return w.logBox()->toPlainText(); }

}  // namespace

class IntegrationTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void controlPageSitsInTheSideTabs() {
    Program p;
    QCOMPARE(p.window->controlPage(), static_cast<QWidget*>(p.rec().controlPage()));
    QCOMPARE(p.window->chartTabs()->count(), 1);
    // Page 0 holds no curve: nothing to export.
    QVERIFY(!p.files().startExport());
    QVERIFY(p.Said("曲线未创建"));
  }

  // Run/Pause starts a recording on a new page that grows; an export taken meanwhile holds
  // exactly the points handed over when it started, and the recording loses nothing.
  void exportWhileRecordingKeepsSamplingAndWritesThePrefix() {
    Program p;
    p.Connect();
    ui::CurvePageView* page = p.Record(15);
    QVERIFY(page);
    QCOMPARE(p.window->chartTabs()->tabText(p.window->chartTabs()->currentIndex()), QString("曲线图 1"));
    QCOMPARE(p.window->chartTabs()->currentWidget(), static_cast<QWidget*>(page));
    // Recording keeps the maintenance buttons off.
    QVERIFY(!p.window->button(MainWindow::kMeterSettingsButton)->isEnabled());
    QVERIFY(!p.window->button(MainWindow::kCalibrationButton)->isEnabled());

    QVERIFY(p.files().startExport());
    // One export at a time: a second press while it runs is refused.
    QVERIFY(!p.files().startExport());
    QVERIFY(p.Said(QString::fromUtf8(kMsgExportBusy.source)));
    QVERIFY(p.WaitForFiles());
    const ExportResult& r = p.files().lastExport();
    QVERIFY2(r.result.status == FileStatus::Ok, r.result.message.Chinese().c_str());
    QVERIFY(p.Said("保存成功"));
    const std::size_t exported = r.points;
    QVERIFY(exported >= 15);

    // The recording went on during and after the export.
    QCOMPARE(p.rec().recorder().State(), RecorderState::Running);
    QVERIFY(QTest::qWaitFor([&] { return page->model().store->Count() > exported + 5; }, kWaitMs));

    p.panel().endButton()->click();
    QCOMPARE(p.rec().recorder().State(), RecorderState::Idle);
    const SeriesStore& store = *page->model().store;
    // Every sample taken reached the page, in one unbroken run of time stamps.
    QCOMPARE(std::uint64_t(store.Count()), p.rec().recorder().SamplesAppended());
    for (std::size_t i = 1; i < store.Count(); ++i)
      QVERIFY2(std::fabs((store.TimeAt(i) - store.TimeAt(i - 1)) * 86400 - 0.1) < 1e-6, qPrintable(QString::number(i)));

    // The file holds the prefix, point for point.
    const ImportedPage back = ImportOsc(r.oscPath);
    QVERIFY(back.result.status == FileStatus::Ok);
    QVERIFY(SamePoints(back.points, Points(store, exported)));
    QCOMPARE(fs::file_size(r.oscPath), std::uintmax_t(64 + 64 * exported));
  }

  // Stop ends the recording; the export writes both files into the data folder and logs the
  // summary; importing the .osc gives a new page equal to the original point for point.
  void exportThenImportGivesTheSamePage() {
    Program p;
    p.Connect();
    ui::CurvePageView* page = p.Record(12);
    QVERIFY(page);
    p.panel().endButton()->click();
    QCOMPARE(p.rec().recorder().State(), RecorderState::Idle);
    QVERIFY(p.window->button(MainWindow::kMeterSettingsButton)->isEnabled());
    const std::size_t n = page->model().store->Count();

    p.panel().exportButton()->click();
    QVERIFY(p.files().busy());
    QVERIFY(p.files().progressWindow()->isVisible());
    QVERIFY(p.WaitForFiles());
    QVERIFY(!p.files().progressWindow()->isVisible());
    const ExportResult& r = p.files().lastExport();
    QVERIFY2(r.result.ok(), r.result.message.Chinese().c_str());
    const fs::path data = fs::path(p.dir.path().toStdString()) / "data";
    QCOMPARE(r.oscPath.parent_path(), data);
    QVERIFY(fs::exists(r.oscPath));
    QVERIFY(fs::exists(r.csvPath));
    QVERIFY(QString::fromStdString(r.oscPath.filename().string()).startsWith("曲线图1_"));
    const QString log = LogText(*p.window);
    QVERIFY(log.startsWith("本次记录用时:"));
    QVERIFY(log.contains("每秒采样10个数据样本"));
    QVERIFY(log.contains(QString("共收集到%1个数据样本").arg(n)));
    QVERIFY(log.contains("文件已保存在下面位置\n" + QString::fromStdString(r.csvPath.string())));

    // Import: refused while recording.
    const QString osc = QString::fromStdString(r.oscPath.string());
    p.files().setOpenFilePicker([osc](QWidget*, const QString&) { return osc; });
    QVERIFY(p.Record(1));
    QVERIFY(!p.files().startImport());
    QVERIFY(p.Said("正在执行在线曲线录制,不能同时运行!"));
    p.panel().endButton()->click();

    QVERIFY(p.files().startImport());
    QVERIFY(p.WaitForFiles());
    QVERIFY(p.files().lastImport().status == FileStatus::Ok);
    QVERIFY(p.Said("导入完成"));
    ui::CurvePageView* imported = p.rec().newestPage();
    QVERIFY(imported && imported != page);
    QCOMPARE(p.window->chartTabs()->currentWidget(), static_cast<QWidget*>(imported));
    QVERIFY(SamePoints(Points(*imported->model().store, imported->model().store->Count()),
                       Points(*page->model().store, n)));
    QVERIFY(LogText(*p.window).contains("文件名:" + osc));
    QCOMPARE(imported->readoutBar()->Slot(2), QString("数据:%1个").arg(n, 6, 10, QChar('0')));
    // The voltage sits in the upper part of its axis.
    const QCPRange vr = imported->plot()->yAxis->range();
    QVERIFY(vr.upper > vr.lower);
  }

  // The timeline file beside a recording comes back with it; a damaged one is a log line
  // and the recording imports all the same; without one nothing is announced.
  void timelineFileComesBackWithTheImport() {
    Program p;
    const fs::path file = fs::path(p.dir.path().toStdString()) / "run.osc";
    {
      std::vector<char> bytes(64 + 3 * 64, 0);
      for (int k = 0; k < 3; ++k) {
        const double t = k * 0.01 / 86400, v = 5.0;
        std::memcpy(&bytes[64 + 64 * k], &t, sizeof t);
        std::memcpy(&bytes[64 + 64 * k + 8], &v, sizeof v);
      }
      std::FILE* f = std::fopen(file.string().c_str(), "wb");
      QVERIFY(f);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    pd::TimelineFile timeline;
    timeline.captureOffsetSeconds = 0.25;
    timeline.events.push_back({0.01, pd::TimelineKind::PsRdy, "PS_RDY", Text::Verbatim("PS RDY"), 3});
    QVERIFY(pd::WriteTimelineFile(file, timeline));
    const QString path = QString::fromStdString(file.string());
    p.files().setOpenFilePicker([path](QWidget*, const QString&) { return path; });
    int announced = 0;
    ui::CurvePageView* announcedPage = nullptr;
    QObject::connect(&p.files(), &ui::RecordingFiles::timelineImported,
                     [&](ui::CurvePageView* page, std::shared_ptr<const pd::TimelineFile> t) {
                       ++announced;
                       announcedPage = page;
                       QCOMPARE(t->events.size(), std::size_t(1));
                     });
    QVERIFY(p.files().startImport());
    QVERIFY(p.WaitForFiles());
    QVERIFY(p.files().lastImport().ok());
    QCOMPARE(announced, 1);
    QCOMPARE(announcedPage, p.rec().newestPage());
    QVERIFY(p.files().lastTimeline());
    QCOMPARE(p.files().lastTimeline()->captureOffsetSeconds, 0.25);
    QCOMPARE(p.files().lastTimeline()->events.front().label, std::string("PS_RDY"));
    // The event stands on the imported page as a marker at its time, with its row.
    const auto& markers = announcedPage->markers()->Markers();
    QCOMPARE(markers.size(), std::size_t(1));
    QCOMPARE(markers.front().time, 0.01 / 86400);
    QCOMPARE(markers.front().kind, ui::MarkerKind::PsRdy);
    QCOMPARE(markers.front().pdRow, 3);

    { std::ofstream(pd::TimelineFilePath(file), std::ios::trunc) << "{\"format\":"; }
    QVERIFY(p.files().startImport());
    QVERIFY(p.WaitForFiles());
    QVERIFY(p.files().lastImport().ok());
    QCOMPARE(announced, 1);
    QVERIFY(!p.files().lastTimeline());
    QVERIFY(LogText(*p.window).contains("时间线文件已损坏,已忽略:"));

    fs::remove(pd::TimelineFilePath(file));
    QVERIFY(p.files().startImport());
    QVERIFY(p.WaitForFiles());
    QVERIFY(p.files().lastImport().ok());
    QCOMPARE(announced, 1);
    QVERIFY(!p.files().lastTimeline());
  }

  void truncatedFileLoadsWhatIsWhole() {
    Program p;
    const fs::path file = fs::path(p.dir.path().toStdString()) / "cut.osc";
    {
      std::vector<char> bytes(64 + 3 * 64 + 10, 0);
      for (int k = 0; k < 3; ++k) {
        const double v = 5.0 + k;
        std::memcpy(&bytes[64 + 64 * k + 8], &v, sizeof v);
      }
      std::FILE* f = std::fopen(file.string().c_str(), "wb");
      QVERIFY(f);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    const QString path = QString::fromStdString(file.string());
    p.files().setOpenFilePicker([path](QWidget*, const QString&) { return path; });
    QVERIFY(p.files().startImport());
    QVERIFY(p.WaitForFiles());
    QVERIFY(p.files().lastImport().status == FileStatus::Truncated);
    QCOMPARE(p.messages.back().second, QString::fromStdString(p.files().lastImport().message.Chinese()));
    ui::CurvePageView* page = p.rec().newestPage();
    QVERIFY(page);
    QCOMPARE(page->model().store->Count(), std::size_t(3));
    // A flat current (all zero) still gets an axis of some height.
    const QCPRange cr = page->plot()->yAxis2->range();
    QVERIFY(cr.upper > cr.lower);
  }

  // The voltage colour from the settings dialog recolours the newest page's voltage curve
  // at once and is kept in config.ini for the next start.
  void voltageColourReachesTheNewestPageAndTheNextStart() {
    QTemporaryDir folder;
    const QColor red(255, 0, 0);
    {
      Program p(folder.path());
      p.Connect();
      ui::CurvePageView* page = p.Record(2);
      QVERIFY(page);
      p.panel().endButton()->click();
      p.window->SetSettingsDialogRunner([&](SettingsDialog& dlg) {
        dlg.hooks().pickColor = [&](QWidget*, const QColor&) { return red; };
        dlg.colorButton(1)->click();
      });
      p.window->button(MainWindow::kAppSettingsButton)->click();
      QCOMPARE(page->graph(Series::Voltage)->pen().color(), red);
      QCOMPARE(p.settings->Profile().ReadString("COLOR", "Voltage", ""), std::string("0000ff"));
    }
    Program again(folder.path());
    QCOMPARE(again.rec().style().voltage, red);
    QCOMPARE(SettingsDialog::ColorsFromSettings(*again.settings)[0], red);
  }

  // A language change restarts through the dialog's hook: this window closes with its link.
  void languageChangeClosesTheWindowCleanly() {
    Program p;
    p.Connect();
    bool started = false;
    p.window->SetSettingsDialogRunner([&](SettingsDialog& dlg) {
      dlg.hooks().startProgram = [&](const QString&, const QStringList&) { return started = true; };
      dlg.list(setdlg::kLanguageList)->setCurrentIndex(3);
    });
    p.window->button(MainWindow::kAppSettingsButton)->click();
    QVERIFY(started);
    QCOMPARE(p.settings->Language(), 3);
    QVERIFY(!p.window->linkRunning());
    QVERIFY(!p.window->recording());
    QVERIFY(!p.window->isVisible());
  }

  // Closing the window during a recording keeps its points in the journal; the next start
  // offers them, and taking the offer opens them as a page and keeps them as a .osc file.
  void recordingCutOffIsOfferedAtTheNextStart() {
    Program p;
    p.Connect();
    ui::CurvePageView* page = p.Record(15);
    QVERIFY(page);
    const fs::path data = p.settings->DataFolder();
    QCOMPARE(ListJournals(data).size(), std::size_t(1));
    QVERIFY(ListJournals(data)[0].inUse);
    p.window.reset();  // the program ends while recording
    const auto left = ListJournals(data);
    QCOMPARE(left.size(), std::size_t(1));
    QVERIFY(!left[0].inUse);
    QVERIFY(left[0].points >= 15);

    p.Open();
    QStringList asked;
    ScopedNoticeHook questions([&](QWidget*, const Notice& n) {
      if (!n.question) {
        p.messages.emplace_back(n.caption, n.text);
        return false;
      }
      asked << n.text;
      return true;
    });
    QVERIFY(OfferLeftJournals(p.files(), *p.settings, nullptr));
    QVERIFY(p.WaitForFiles());
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].contains(QString::number(left[0].points)));
    QVERIFY(p.files().lastImport().ok());
    ui::CurvePageView* opened = p.rec().newestPage();
    QVERIFY(opened);
    QCOMPARE(opened->model().store->Count(), std::size_t(left[0].points));
    QVERIFY(ListJournals(data).empty());
    QVERIFY(fs::exists(data / (left[0].path.stem().string() + ".osc")));
    // Nothing left to offer.
    QVERIFY(!OfferLeftJournals(p.files(), *p.settings, nullptr));
    QCOMPARE(asked.size(), 1);
  }
};

QTEST_MAIN(IntegrationTest)
#include "integration_test.moc"
