// The main window over the simulated meter, offscreen: language, status line, button
// enabling, dashboard and size rules.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <memory>
#include <optional>

#include "core/config/settings.h"
#include "ui/app/languages.h"
#include "ui/app/main_window.h"
#include "ui/app/program_version.h"
#include "ui/app/shell_options.h"
#include "ui/view/dashboard_widget.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {

// A generous ten-second limit on each wait.
constexpr int kWaitMs = 10000;  // generous: the machine is shared

// Each fixture has its own temporary directory holding config.ini and the data folder; settings is
// declared after dir, so it is destroyed before the directory is removed.
struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<AppSettings> settings;
  Fixture() {
    settings = std::make_unique<AppSettings>(std::filesystem::path(dir.path().toStdString()) / "config.ini",
                                             std::filesystem::path(dir.path().toStdString()) / "data");
  }
};

// Window options that run over the simulated meter with the given scenario, or the default one.
ShellOptions Simulated(sim::Scenario scenario = {}) {
  ShellOptions o;
  o.simulate = true;
  o.scenario = scenario;
  return o;
}

// Reads the status label's text; StatusStyle reads the same label's style sheet, whose colour
// tells the states apart.
QString StatusText(MainWindow& w) { return w.label(MainWindow::kStatusLabel)->text(); }
QString StatusStyle(MainWindow& w) { return w.label(MainWindow::kStatusLabel)->styleSheet(); }
bool Enabled(MainWindow& w, MainWindow::Widget id) { return w.button(id)->isEnabled(); }

// While it lives, answers each meter chooser the window opens: picks `row` and accepts, or
// cancels for -1; counts the choosers answered.
struct MeterChooserAnswer {
  // The chooser is modal and opened by the window itself, so the test cannot answer it after the
  // call that opens it; this timer fires inside the dialog's own event loop every 5 ms and acts
  // only on a modal dialog named meterChooser.
  explicit MeterChooserAnswer(int row) {
    QObject::connect(&poll, &QTimer::timeout, [this, row] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != "meterChooser") return;
      ++asked;
      if (row < 0) {
        dialog->reject();
      } else {
        // The row is picked in the list named meterList before accepting.
        dialog->findChild<QListWidget*>("meterList")->setCurrentRow(row);
        dialog->accept();
      }
    });
    poll.start(5);
  }
  QTimer poll;
  int asked = 0;
};

}  // namespace

// Every test builds its own window over the simulated meter in its own temporary configuration.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  // Setting values 1, 2 and 3 map to the translation suffixes zh_CN, zh_TW and en.
  void languageSuffixFollowsTheSetting_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("simplified") << 1 << "zh_CN";
    QTest::newRow("traditional") << 2 << "zh_TW";
    QTest::newRow("english") << 3 << "en";
  }
  void languageSuffixFollowsTheSetting() {
    QFETCH(int, value);
    QFETCH(QString, suffix);
    QCOMPARE(LanguageSuffix(value), suffix);
  }

  // Language 3 must install at least one translator; the window is built in an inner scope so that
  // it is destroyed before the translators are removed and deleted.
  void languageThreeShowsEnglishTexts() {
    Fixture f;
    QVERIFY(f.settings->SetLanguage(3));
    const QList<QTranslator*> translators = InstallTranslators(*qApp, LanguageSuffix(f.settings->Language()));
    QVERIFY(!translators.isEmpty());
    {
      MainWindow w(*f.settings, Simulated());
      QCOMPARE(w.button(MainWindow::kAppSettingsButton)->text(), QString("App Seting"));
      QCOMPARE(w.button(MainWindow::kMeterSettingsButton)->text(), QString("Meter Seting"));
      QCOMPARE(w.button(MainWindow::kCalibrationButton)->text(), QString("Meter Calibration"));
      QCOMPARE(w.button(MainWindow::kFirmwareUpdateButton)->text(), QString("Firmware Update"));
      QCOMPARE(w.button(MainWindow::kPdButton)->text(), QString("Power Delivery"));
      QCOMPARE(w.label(MainWindow::kStatusCaption)->text(), QString("Device status:"));
      QCOMPARE(w.chartTabs()->tabText(0), QString("Graph"));
      QCOMPARE(w.dashboard()->label(DashboardWidget::kTemperatureLabel)->text(), QString("core temp"));
      QCOMPARE(w.dashboard()->label(DashboardWidget::kProtocolLabel)->text(), QString("Protocol:"));
      // The catalogue entry for this source text holds a carriage return, unlike the button text
      // checked above.
      QCOMPARE(QCoreApplication::translate("MainWindow", "仪表设置"), QString("Meter \rSeting"));
    }
    for (QTranslator* t : translators) {
      qApp->removeTranslator(t);
      delete t;
    }
    // Without translators the Simplified Chinese texts show.
    MainWindow w(*f.settings, Simulated());
    QCOMPARE(w.button(MainWindow::kAppSettingsButton)->text(), QString("软件设置"));
    QCOMPARE(w.chartTabs()->tabText(0), QString("曲线图"));
  }

  void meterThatMayNotBeOpenedStaysNotConnectedAndSaysWhy() {
    Fixture f;
    sim::Scenario sc;
    sc.denyOpen = true;
    MainWindow w(*f.settings, Simulated(sc));
    w.show();
    // When the meter may not be opened, the log names the rules file and the device path, and the
    // window stays disconnected with the PD button off.
    QVERIFY(QTest::qWaitFor([&] { return w.logBox()->toPlainText().contains("99-voltarc.rules"); }, kWaitMs));
    QCOMPARE(StatusText(w), QString("未连接"));
    QVERIFY(w.logBox()->toPlainText().contains("sim:meter-0"));
    QVERIFY(!Enabled(w, MainWindow::kPdButton));
    QVERIFY(!w.link().connected());
  }

  void statusFollowsPluggingOfTheSimulatedMeter() {
    Fixture f;
    MainWindow w(*f.settings, Simulated());
    // Nothing connects before the window is shown.
    QCOMPARE(Enabled(w, MainWindow::kPdButton), false);
    w.show();
    // Once connected, the status turns green (#00c82d) and the device label shows model and
    // firmware.
    QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "已连接"; }, kWaitMs));
    QVERIFY(StatusStyle(w).contains("#00c82d"));
    QVERIFY(QTest::qWaitFor(
        [&] { return w.label(MainWindow::kDeviceInfoLabel)->text() == "Device:QX572  | FW:V1.2.5 build 170101"; },
        kWaitMs));
    QVERIFY(Enabled(w, MainWindow::kPdButton));
    QVERIFY(Enabled(w, MainWindow::kMeterSettingsButton));
    QVERIFY(Enabled(w, MainWindow::kCalibrationButton));
    QVERIFY(Enabled(w, MainWindow::kFirmwareUpdateButton));

    // After an unplug the status turns amber (#c88000), the device label empties, the four meter
    // buttons disable and only the app settings button stays enabled.
    w.simTransport()->Unplug();
    QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "未连接"; }, kWaitMs));
    QVERIFY(StatusStyle(w).contains("#c88000"));
    QCOMPARE(w.label(MainWindow::kDeviceInfoLabel)->text(), QString());
    for (MainWindow::Widget id : {MainWindow::kPdButton, MainWindow::kMeterSettingsButton, MainWindow::kCalibrationButton,
                   MainWindow::kFirmwareUpdateButton})
      QVERIFY2(!Enabled(w, id), qPrintable(QString::number(id)));
    QVERIFY(Enabled(w, MainWindow::kAppSettingsButton));
    QVERIFY(w.logBox()->toPlainText().contains("设备已断开"));

    w.simTransport()->Replug(false);
    QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "已连接" && Enabled(w, MainWindow::kPdButton); }, kWaitMs));
    QVERIFY(w.logBox()->toPlainText().contains("设备已连接"));
    // The status text changes before the session reaches online mode, so that state is waited for
    // separately.
    QVERIFY(QTest::qWaitFor([&] { return w.session().mode() == LinkMode::Online; }, kWaitMs));

    // Closing the window stops the link and leaves it disconnected.
    w.close();
    QVERIFY(!w.linkRunning());
    QVERIFY(!w.link().connected());
  }

  void bootloaderOffersOnlyTheFirmwareUpdate() {
    Fixture f;
    sim::Scenario sc;
    // In the bootloader the status still reads connected but with the colour #00c8fa, and of the
    // four meter buttons only the firmware update enables.
    sc.bootloader = true;
    MainWindow w(*f.settings, Simulated(sc));
    w.show();
    QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "已连接"; }, kWaitMs));
    // The status band says the meter is in its bootloader and what to do.
    QVERIFY(w.label(w.kDeviceInfoLabel)->text().contains("BOOT mode (bootloader), no readings"));
    QVERIFY(StatusStyle(w).contains("#00c8fa"));
    QVERIFY(Enabled(w, MainWindow::kFirmwareUpdateButton));
    QVERIFY(!Enabled(w, MainWindow::kPdButton));
    QVERIFY(!Enabled(w, MainWindow::kMeterSettingsButton));
    QVERIFY(!Enabled(w, MainWindow::kCalibrationButton));
  }

  void noMeterLeavesTheWindowDisconnected() {
    Fixture f;
    sim::Scenario sc;
    sc.unplugAtMs = 0;  // gone before the window looks for it
    MainWindow w(*f.settings, Simulated(sc));
    w.show();
    // Without a meter the title carries no serial, and the log hints at the --simulate option.
    QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "未连接"; }, kWaitMs));
    QVERIFY(!Enabled(w, MainWindow::kFirmwareUpdateButton));
    QCOMPARE(w.windowTitle(), QString("Brevant VOLTARC"));
    // The log says what to do, as the command line does.
    QVERIFY(w.logBox()->toPlainText().contains("未找到仪表"));
    QVERIFY(w.logBox()->toPlainText().contains("--simulate"));
  }

  void severalMetersTheWindowAsksAndTheTitleNamesTheOneTaken() {
    Fixture f;
    sim::Scenario sc;
    sc.meters = 2;
    // (--device, the row picked when the window asks (-1: cancelled; none: not asked), title)
    struct Case {
      std::string device;
      std::optional<int> pick;
      QString title;
    };
    // Two meters: picking row 1 takes SIM0001, cancelling falls back to SIM0000, and --device 1
    // takes SIM0001 without asking.
    for (const Case& c : {Case{"", 1, "Brevant VOLTARC - SIM0001"}, Case{"", -1, "Brevant VOLTARC - SIM0000"},
                          Case{"1", std::nullopt, "Brevant VOLTARC - SIM0001"}}) {
      ShellOptions o = Simulated(sc);
      o.device = c.device;
      MainWindow w(*f.settings, o);
      // Created after the window is built but before it is shown, so the window only asks once
      // shown; answer is destroyed before the window at the end of each pass.
      MeterChooserAnswer answer(c.pick.value_or(-1));
      w.show();
      QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "已连接"; }, kWaitMs));
      QCOMPARE(w.windowTitle(), c.title);
      QCOMPARE(answer.asked, c.pick ? 1 : 0);
    }
  }

  void meterMenuSwitchesToTheMeterPicked() {
    Fixture f;
    sim::Scenario sc;
    sc.meters = 2;
    ShellOptions o = Simulated(sc);
    o.device = "0";
    MainWindow w(*f.settings, o);
    w.show();
    QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "已连接"; }, kWaitMs));
    QCOMPARE(w.windowTitle(), QString("Brevant VOLTARC - SIM0000"));
    MeterChooserAnswer answer(1);
    auto* action = w.findChild<QAction*>("chooseMeterAction");
    QVERIFY(action);
    // trigger returns only after the modal chooser has been answered, which is why the count is
    // already 1 on the next line.
    action->trigger();
    QCOMPARE(answer.asked, 1);
    QVERIFY(QTest::qWaitFor([&] { return StatusText(w) == "已连接"; }, kWaitMs));
    QCOMPARE(w.windowTitle(), QString("Brevant VOLTARC - SIM0001"));
    QCOMPARE(w.session().link().devicePath(), std::string("sim:meter-2"));
  }

  // 9 V at -0.5 A: the current shows as ←0.5000A, the power as -4.5000W, the data lines with two
  // decimals and the temperature with one.
  void dashboardShowsTheSimulatedLoad() {
    Fixture f;
    sim::Scenario sc;
    sc.voltage = 9.0;
    sc.current = -0.5;
    sc.dPlus = 3.3;
    sc.dMinus = 0.6;
    sc.temperature = 31.5;
    MainWindow w(*f.settings, Simulated(sc));
    w.show();
    DashboardWidget* d = w.dashboard();
    QVERIFY(QTest::qWaitFor([&] { return d->edit(DashboardWidget::kVoltageEdit)->text() == "9.0000V"; }, kWaitMs));
    QCOMPARE(d->edit(DashboardWidget::kCurrentEdit)->text(), QString("←0.5000A"));
    QCOMPARE(d->edit(DashboardWidget::kPowerEdit)->text(), QString("-4.5000W"));  // as the meter reports it
    QCOMPARE(d->edit(DashboardWidget::kTemperatureEdit)->text(), QString("31.5 ℃"));
    QCOMPARE(d->edit(DashboardWidget::kDataLinesEdit)->text(), QString("3.30/0.60V"));
    QCOMPARE(d->edit(DashboardWidget::kProtocolEdit)->text(), QString("[ N/A ]QC2.0 9V"));
  }

  void dashboardCoalescesBurstsOfReplies() {
    DashboardWidget d(QColor(255, 255, 80), QColor(80, 255, 255));
    LiveValues first{5.0, 1.0, 5.0, 25.0, 0.6, 0.6};
    d.OnLiveValues(first);
    // A burst of 100 further values arrives while the first update is pending.
    for (int i = 0; i < 100; ++i) {
      LiveValues later = first;
      later.voltage = 6.0 + i;
      d.OnLiveValues(later);
    }
    // No refresh is drawn during the burst; the one refresh drawn later shows the first values,
    // 5.0000V.
    QCOMPARE(d.refreshCount(), 0);  // nothing drawn per reply
    QVERIFY(QTest::qWaitFor([&] { return d.refreshCount() >= 1; }, kWaitMs));
    // The values taken first are shown; the rest of the burst was dropped while pending.
    QCOMPARE(d.edit(DashboardWidget::kVoltageEdit)->text(), QString("5.0000V"));
    QVERIFY(!d.model().updatePending());
  }

  void dashboardTakesColoursFromTheSettings() {
    Fixture f;
    // The setting is stored as blue-green-red, so 0000ff becomes #ff0000; the current edit keeps
    // its default #50ffff, 80 being 0x50.
    QVERIFY(f.settings->WriteString(cfg::kVoltageColor, "0000ff"));  // red, in blue-green-red order
    MainWindow w(*f.settings, Simulated());
    QVERIFY(w.dashboard()->edit(DashboardWidget::kVoltageEdit)->styleSheet().contains("#ff0000"));
    QVERIFY(w.dashboard()->edit(DashboardWidget::kCurrentEdit)->styleSheet().contains("#50ffff"));
  }

  void minimumSizeHolds() {
    Fixture f;
    MainWindow w(*f.settings, Simulated());
    // A 900x600 request is clamped to the 918x709 minimum.
    QCOMPARE(w.minimumSize(), QSize(918, 709));
    w.show();
    w.resize(900, 600);
    QVERIFY(w.width() >= 918);
    QVERIFY(w.height() >= 709);
  }

  void pageSlotsAreReplaceable() {
    Fixture f;
    MainWindow w(*f.settings, Simulated());
    // Tab 0 is the control page and tab 1 the tools page; replacing the page keeps the tab text
    // and tab count.
    QCOMPARE(w.pageTabs()->count(), 2);
    QCOMPARE(w.pageTabs()->tabText(0), QString("控制板"));
    QCOMPARE(w.pageTabs()->tabText(1), QString("测试工具"));
    QPointer<QWidget> old = w.controlPage();
    auto* page = new QWidget;
    w.SetControlPage(page);
    QCOMPARE(w.controlPage(), page);
    QCOMPARE(w.pageTabs()->tabText(0), QString("控制板"));
    // The old page is already destroyed when SetControlPage returns, since a QPointer nulls only
    // on destruction; the window takes the new page, which the test never deletes.
    QVERIFY(old.isNull());
    QCOMPARE(w.pageTabs()->count(), 2);
  }

  void logMessageStampsLines() {
    Fixture f;
    MainWindow w(*f.settings, Simulated());
    // By default a line is prefixed with hh:mm:ss and a space; false appends it as is, and the
    // anchored pattern needs a window whose log holds nothing else.
    w.LogMessage("通讯超时");
    w.LogMessage("raw", false);
    const QString text = w.logBox()->toPlainText();
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d 通讯超时\nraw$").match(text).hasMatch());
  }

  // A fourth part is dropped, and only the low byte of the first part is kept: 257 & 0xFF is 1,
  // giving Ver: 1.2.3.
  void versionLabel_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("label");
    QTest::newRow("four parts") << "1.2.4.0" << "Ver: 1.2.4";
    QTest::newRow("three parts") << "1.0.0" << "Ver: 1.0.0";
    QTest::newRow("low byte only") << "257.2.3" << "Ver: 1.2.3";
  }
  void versionLabel() {
    QFETCH(QString, version);
    QFETCH(QString, label);
    QCOMPARE(FormatVersionLabel(version), label);
  }

  // Each row gives the arguments, whether parsing succeeds, and the expected simulate flag and
  // configuration file; --config and --device fail without a value, and unknown options fail.
  void shellArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("config");
    QTest::newRow("none") << QStringList{} << true << false << "";
    QTest::newRow("simulate") << QStringList{"--simulate"} << true << true << "";
    QTest::newRow("simulate list") << QStringList{"--simulate=v=9,i=2"} << true << true << "";
    QTest::newRow("bad list") << QStringList{"--simulate=bogus=1"} << false << true << "";
    QTest::newRow("config") << QStringList{"--config", "/tmp/x.ini"} << true << false << "/tmp/x.ini";
    QTest::newRow("config=") << QStringList{"--config=/tmp/y.ini"} << true << false << "/tmp/y.ini";
    QTest::newRow("config without file") << QStringList{"--config"} << false << false << "";
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << false << false << "";
    QTest::newRow("device") << QStringList{"--simulate=meters=2", "--device", "SIM0001"} << true << true << "";
    QTest::newRow("device=") << QStringList{"--device=/dev/hidraw3"} << true << false << "";
    QTest::newRow("device without value") << QStringList{"--device"} << false << false << "";
  }
  void shellArguments() {
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(bool, simulate);
    QFETCH(QString, config);
    std::vector<std::string> a;
    for (const QString& s : args) a.push_back(s.toStdString());
    const auto parsed = ParseShellArguments(a);
    QCOMPARE(parsed.ok(), ok);
    // A failure must carry a message; its options are not checked.
    if (!ok) {
      QVERIFY(!parsed.error().what.empty());
      return;
    }
    const ShellOptions& o = parsed.value();
    QCOMPARE(o.simulate, simulate);
    QCOMPARE(QString::fromStdString(o.configFile ? o.configFile->string() : std::string()), config);
    // The option values are checked only for the rows that set them.
    if (args.size() > 1 && args.value(1) == "--device") QCOMPARE(o.device, std::string("SIM0001"));
    if (args.value(0) == "--device=/dev/hidraw3") QCOMPARE(o.device, std::string("/dev/hidraw3"));
    if (args.value(0) == "--simulate=v=9,i=2") {
      QCOMPARE(o.scenario.voltage, 9.0);
      QCOMPARE(o.scenario.current, 2.0);
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
