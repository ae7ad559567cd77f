// The firmware update dialog offscreen against the simulated bootloader: the local update
// from Open file to the started application, the progress bar's text, the network group with
// a served list, and the start of a meter left in its bootloader when the dialog closes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>
#include <fstream>
#include <map>

#include "core/link/frame.h"
#include "core/maint/firmware_file.h"
#include "core/sim/sim_bootloader.h"
#include "ui/maint/firmware_update_dialog.h"
#include "ui/maint/startup_update_check.h"
#include "ui/widgets/text_progress_bar.h"
#include "ui/app/notices.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {

// The same key builds the test firmware files and is given to the dialog as its firmware key, so
// files written by FirmwareFile are ones the dialog can load.
constexpr char kKey[] = "0123456789abcdef";

// Frames go to the simulated bootloader; its replies come back through the event loop, as
// the connection delivers them on the UI thread.
class SimLink final : public MeterSender, public boot::BootReportWriter {
 public:
  // nv is declared before boot, so it is constructed first and is ready when the bootloader is
  // built over it; the bootloader is active from the start.
  SimLink() : boot(nv, {}) { boot.SetActive(true); }
  bool connected() const override { return true; }
  bool writePending() const override { return false; }
  // Application-mode commands are accepted and dropped; only boot traffic reaches the simulator.
  LinkResult<int> SendCommand(std::uint8_t, std::uint16_t, std::span<const std::uint8_t>, WriteDone) override { return 0; }
  // Boot commands are framed here and then take the same path as reports the dialog writes itself.
  LinkResult<int> SendBootCommand(std::uint8_t type, std::span<const std::uint8_t> payload, WriteDone) override {
    BuiltFrame f;
    BuildBootFrame(type, payload, [] { return std::uint8_t(1); }, f);
    return WriteBootReport(f, {});
  }
  // Each report is kept in sent, where the close test counts it, and is handled at once by the
  // simulator, which collects its replies in out.
  LinkResult<int> WriteBootReport(const BuiltFrame& f, WriteDone) override {
    sent.push_back(f.report);
    std::vector<proto::InReport> out;
    boot.Handle(f.report, 0, out);
    // Queued on the dialog, so replies die with it.
    for (const auto& r : out)
      QMetaObject::invokeMethod(dialog, [d = dialog, r] { d->update().OnBootReport(r, proto::kInReportSize); },
                                Qt::QueuedConnection);
    return f.len + 6;
  }
  sim::SimNvStore nv;
  sim::SimBootloader boot;
  std::vector<proto::OutReport> sent;
  // Set by Fixture right after the dialog is built; it must be set before any report is written,
  // because each reply is posted to this pointer.
  FirmwareUpdateDialog* dialog = nullptr;
};

class ServedHttp final : public HttpClient {
 public:
  // Unknown URLs fail like an HTTP 404; a known one reports its full size once and writes its body
  // to the target, ignoring the limits.
  HttpResult Download(const std::string& url, const std::filesystem::path& target, const HttpLimits&,
                      const HttpProgress& progress) override {
    auto it = bodies.find(url);
    if (it == bodies.end()) return HttpError{HttpFailure::HttpStatus, 22, "the server answered HTTP 404"};
    if (progress) progress(it->second.size(), it->second.size());
    std::ofstream(target, std::ios::binary) << it->second;
    return {};
  }
  std::map<std::string, std::string> bodies;
};

// The bytes follow i*7+3 modulo 256 (0→3, 1→10, 37→6), so they are not uniform and a block flashed
// to the wrong place changes the read-back.
std::vector<std::uint8_t> Image(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 7 + 3);
  return v;
}

// If the build fails the result is empty, so a test sees an unreadable file later rather than
// failing here.
std::string FirmwareFile(const std::vector<std::uint8_t>& image) {
  const auto out =
      BuildFirmwareFile(image, "VOLTARC QX572 firmware", "VOLTHOUND QX572 V1.2.7 build 190101", kKey, true).value_or({});
  return std::string(out.begin(), out.end());
}

struct Fixture {
  QTemporaryDir dir;
  // dir is declared first, so the temporary folder exists before root, and then settings, are
  // built from it.
  std::filesystem::path root{dir.path().toStdString()};
  AppSettings settings{root / "config.ini", root / "data"};
  SimLink link;
  ServedHttp http;
  QStringList messages;
  std::unique_ptr<ScopedNoticeHook> notices;  // every box, as "caption|text" in messages
  std::unique_ptr<FirmwareUpdateDialog> dlg;

  Fixture() {
    UpdateDialogDeps deps;
    deps.sender = &link;
    deps.writer = &link;
    deps.settings = &settings;
    deps.http = &http;
    deps.firmwareKey = kKey;
    deps.serverUrl = "http://updates.test";
    deps.folders = {root / "tmp", root / "update"};
    // The meter starts in its bootloader, so showing the dialog queries the boot version and
    // closing it has to start the application.
    deps.meter = {"VOLTHOUND QX572 ", kModeBootloader};
    dlg = std::make_unique<FirmwareUpdateDialog>(deps);
    link.dialog = dlg.get();
    if (!notices)
      notices = std::make_unique<ScopedNoticeHook>([this](QWidget*, const Notice& n) {
        if (n.question) return true;  // every question is answered Yes
        messages << n.caption + "|" + n.text;
        return false;
      });
  }
  // findChild returns nullptr when no child has that object name, so a renamed control leaves the
  // test dereferencing null.
  template <class T>
  T* Control(const char* name) {
    return dlg->findChild<T*>(QLatin1String(name));
  }
  QString Status() { return Control<QLabel>("statusLabel")->text(); }
};

}  // namespace

class UpdateDlgTest : public QObject {
  Q_OBJECT
 private slots:
  // 2 of 0..8 is 25%; stepIt gives 3, which is 37.5 shown as 37; an empty range 0..0 gives 0
  // rather than a division by zero; 4 of 0..4 gives 100 and still renders.
  void progressBarPaintsItsPercentage() {
    TextProgressBar bar;
    bar.resize(200, 20);
    bar.setRange(0, 8);
    bar.setValue(2);
    QCOMPARE(bar.percent(), 25);
    bar.stepIt();
    QCOMPARE(bar.percent(), 37);
    bar.setRange(0, 0);
    QCOMPARE(bar.percent(), 0);
    bar.setRange(0, 4);
    bar.setValue(4);
    QImage shot(bar.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    bar.render(&shot);
    QVERIFY(!shot.isNull());
    QCOMPARE(bar.percent(), 100);
  }

  // The log shows 19.797 KB, more than the 20000-byte image, because the size is that of the whole
  // built file.
  void localUpdateFromOpenFileToTheStartedApplication() {
    Fixture f;
    const auto image = Image(20000);
    const auto path = f.root / "fw.bin";
    std::ofstream(path, std::ios::binary) << FirmwareFile(image);
    // The hook stands in for the file picker, so the click never blocks.
    f.dlg->hooks().chooseFile = [&](QWidget*) { return QString::fromStdString(path.string()); };
    f.dlg->show();
    // QTRY is needed because the boot version arrives through a queued reply after show.
    QTRY_COMPARE(f.Control<QLabel>("bootVersionLabel")->text(), QStringLiteral("BOOT版本:V1.03"));
    QCOMPARE(f.Control<QLabel>("deviceNameLabel")->text(), QStringLiteral("设备名称:VOLTHOUND QX572 "));
    // Flashing stays off until a file has been opened.
    QVERIFY(!f.Control<QPushButton>("flashFileButton")->isEnabled());
    f.Control<QPushButton>("openFileButton")->click();
    QVERIFY(f.Control<QPushButton>("flashFileButton")->isEnabled());
    const QString log = f.Control<QPlainTextEdit>("log")->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("文件名:fw.bin\n大  小:19.797 KB\nVOLTARC QX572 firmware\n")), qPrintable(log));
    f.Control<QPushButton>("flashFileButton")->click();
    // Every frame round-trips through the event loop, so 20000 bytes get a 10-second limit.
    QTRY_VERIFY_WITH_TIMEOUT(f.Status().startsWith(QStringLiteral("状态: 应用程序校验成功. 耗时：")), 10000);
    QCOMPARE(f.link.boot.Flash(0, 20000), image);
    auto* bar = f.Control<TextProgressBar>("progress");
    QCOMPARE(bar->percent(), 100);
    QVERIFY(f.Control<QPushButton>("flashFileButton")->isEnabled());
    // A successful run shows no notice box at all.
    QVERIFY(f.messages.isEmpty());
    // A screenshot is saved only when the environment variable names a folder.
    if (const QByteArray out = qgetenv("VOLTARC_SCREENSHOT_DIR"); !out.isEmpty())
      f.dlg->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/firmware-dialog.png"));
  }

  void closingInBootModeStartsTheApplication() {
    Fixture f;
    f.dlg->show();
    // Clearing drops the queries sent on show, so only the reports written on closing are counted.
    f.link.sent.clear();
    f.dlg->reject();
    // Exactly one report must be written on closing, and its third byte must be the 0x05 command
    // this test expects.
    QCOMPARE(int(f.link.sent.size()), 1);
    QCOMPARE(int(f.link.sent[0][2]), 0x05);
  }

  // version.ini lists two product names; the first entry's FW_VER 127 and BUILD_DATE 190101 make
  // the item text "QX572 V1.2.7 build 190101".
  void networkGroupListsTheServedModels() {
    Fixture f;
    const auto image = Image(3000);
    f.http.bodies["http://updates.test/version.ini"] =
        "[PRODUCT]\nPRODUCT=2\nNAME0=QX572\nNAME1=QX572C\n[QX572]\nFW_VER=127\nBUILD_DATE=190101\n"
        "URL=http://cdn.test/qx572.bin\nLOG=faster erase\n";
    f.http.bodies["http://cdn.test/qx572.bin"] = FirmwareFile(image);
    f.dlg->show();
    QVERIFY(!f.Control<QCheckBox>("autoCheck")->isChecked());  // missing key: unchecked
    QVERIFY(!f.Control<QPushButton>("upgradeButton")->isEnabled());
    f.Control<QPushButton>("checkButton")->click();
    QTRY_COMPARE(f.Control<QComboBox>("modelList")->count(), 2);
    auto* models = f.Control<QComboBox>("modelList");
    QCOMPARE(models->itemText(0), QStringLiteral("QX572 V1.2.7 build 190101"));
    QCOMPARE(models->currentIndex(), 0);
    QCOMPARE(f.Status(), QStringLiteral("状态:检测到最新固件."));
    QCOMPARE(f.Control<QPlainTextEdit>("log")->toPlainText(), QStringLiteral("faster erase\n"));
    QVERIFY(f.Control<QPushButton>("upgradeButton")->isEnabled());
    f.Control<QPushButton>("upgradeButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.Status().startsWith(QStringLiteral("状态: 应用程序校验成功.")), 10000);
    QCOMPARE(f.link.boot.Flash(0, 3000), image);
    // The downloaded file is not left in the update folder after flashing.
    QVERIFY(std::filesystem::is_empty(f.root / "update"));
    f.Control<QCheckBox>("autoCheck")->click();
    // Ticking the box writes the setting at once.
    QCOMPARE(f.settings.AutoUpdateCheckBox(), true);
  }

  void textsInEveryLanguage_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("device");
    QTest::newRow("en") << "en" << "Firmware update" << "Downlod to the chip" << "Device name:VOLTHOUND QX572 ";
    QTest::newRow("zh_CN") << "zh_CN" << "固件升级" << "升级固件" << "设备名称:VOLTHOUND QX572 ";
    QTest::newRow("zh_TW") << "zh_TW" << "韌體升級" << "升級韌體" << "設備名稱:VOLTHOUND QX572 ";
  }
  void textsInEveryLanguage() {
    QFETCH(QString, suffix);
    QFETCH(QString, title);
    QFETCH(QString, download);
    QFETCH(QString, device);
    // Both translators are installed before the Fixture, so the dialog is built with them, and
    // they are removed in reverse order before they are destroyed, so later tests see the
    // untranslated texts.
    QTranslator t, core;  // the dialog's own texts and the core's (the device name line)
    QVERIFY(t.load(QStringLiteral(":/i18n/update_%1.qm").arg(suffix)));
    QVERIFY(core.load(QStringLiteral(":/i18n/core_%1.qm").arg(suffix)));
    QCoreApplication::installTranslator(&t);
    QCoreApplication::installTranslator(&core);
    Fixture f;
    f.dlg->show();
    QCOMPARE(f.dlg->windowTitle(), title);
    QCOMPARE(f.Control<QPushButton>("flashFileButton")->text(), download);
    QCOMPARE(f.Control<QLabel>("deviceNameLabel")->text(), device);
    QCoreApplication::removeTranslator(&core);
    QCoreApplication::removeTranslator(&t);
  }

  // The running firmware 125 from 180101 is older than the served 127 from 190101, so one question
  // is asked; answering No leaves the dialog closed and clears autoUpdate through its reference.
  void startupCheckOffersANewerBuildOnce() {
    QTemporaryDir dir;
    const std::filesystem::path root(dir.path().toStdString());
    ServedHttp http;
    http.bodies["http://updates.test/version.ini"] =
        "[PRODUCT]\nPRODUCT=1\nNAME0=QX572\n[QX572]\nFW_VER=127\nBUILD_DATE=190101\n";
    QWidget window;
    bool autoUpdate = true;
    StartupUpdateCheck check(http, "http://updates.test", {root / "tmp", root / "update"}, autoUpdate, &window);
    QStringList asked;
    int opened = 0;
    bool answer = false;
    ScopedNoticeHook questions([&](QWidget*, const Notice& n) {
      asked << n.caption + "|" + n.text;
      return answer;
    });
    check.hooks().openUpdateDialog = [&] { ++opened; };
    QSignalSpy done(&check, &StartupUpdateCheck::finished);
    check.Run("VOLTHOUND QX572 ", 125, 180101);
    // finished is awaited for up to 5 seconds because the fetch runs through the event loop.
    QVERIFY(done.wait(5000));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].startsWith(QStringLiteral("Firmware upgrade message|发现新固件 是否更新?")));
    QVERIFY(asked[0].contains(QStringLiteral("FW:V1.2.5 build 180101 -> V1.2.7 build 190101")));
    QCOMPARE(opened, 0);
    QVERIFY(!autoUpdate);  // No: not asked again until the program restarts
    // With autoUpdate cleared, a second Run neither fetches nor asks.
    check.Run("VOLTHOUND QX572 ", 125, 180101);
    QVERIFY(!check.running());  // nothing fetched
    QCOMPARE(asked.size(), 1);
  }
};

// QTEST_MAIN creates the application and runs each private slot of the test class in declaration
// order.
QTEST_MAIN(UpdateDlgTest)
#include "firmware_update_dialog_test.moc"
