// The calibration and meter-settings dialogs offscreen, against the simulated meter's
// configuration memory: the timers are driven by hand (the logic's OnTimer), replies are
// routed when the test pumps, message boxes go to a hook. With VOLTARC_SCREENSHOT_DIR set,
// the filled dialogs are saved there as PNG.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include "core/record/offline_readout.h"
#include "tests/maint/maint_fakes.h"
#include "ui/view/curve_page_view.h"
#include "ui/maint/meter_settings_dialog.h"
#include "ui/maint/calibration_dialog.h"
#include "ui/app/notices.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {

// Holds the true bus voltage and current, the simulated configuration memory and the loop the
// dialogs talk through; the lambdas capture this, so the simulation reads vbus and amps as they
// stand each time it samples. Members are declared so that mem is built before loop, which takes
// it by reference, and loop is destroyed first.
struct Bench {
  double vbus = 10.0, amps = 2.0;
  sim::SimNvStore nv;
  sim::Scenario sc;
  std::unique_ptr<sim::SimConfigMemory> mem;
  std::unique_ptr<maint::test::SimLoop> loop;
  QStringList messages;
  explicit Bench(double vscale = 1.0) {
    // Set before mem is built, since the memory takes the scenario at construction; 1.01 gives a
    // meter that reads 1% high.
    sc.vscale = vscale;
    sim::SimWorld w;
    w.vbus = [this] { return vbus; };
    w.current = [this] { return amps; };
    mem = std::make_unique<sim::SimConfigMemory>(sc, w, nv);
    loop = std::make_unique<maint::test::SimLoop>(*mem);
  }
  // The values as the meter would report them: the true voltage, current and a 25 degree
  // temperature passed through the memory's measurement functions, with the third, fifth and sixth
  // fields left at zero.
  LiveValues Live() const {
    return {mem->MeasuredVoltage(vbus), mem->MeasuredCurrent(amps), 0, mem->MeasuredTemperature(25), 0, 0};
  }
};

// Does nothing unless VOLTARC_SCREENSHOT_DIR is set and non-empty; the widget is shown and events
// are processed first so that it is laid out before the grab, and the file goes to dir/name.
void Shot(QWidget& w, const char* name) {
  const QByteArray dir = qgetenv("VOLTARC_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  w.show();
  QCoreApplication::processEvents();
  w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

// Each slot builds its own Bench, so memory written by one test never reaches another.
class MaintDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void calibrationReadsEditsAndCalibrates() {
    Bench b(1.01);
    // With false as the last argument the backup check starts disabled and the temperature
    // reference hidden, as checked below; calibrationBackupOptionShowsTemperatures passes true.
    CalibrationDialog dlg(*b.loop, b.loop->router, [&b] { return b.Live(); }, false);
    ScopedNoticeHook notices([&b](QWidget*, const Notice& n) {
      b.messages << n.caption + QLatin1Char('|') + n.text;
      return false;
    });
    auto* referenceVoltage = dlg.findChild<QLineEdit*>(CalibrationDialog::ObjectName(maint::CalField::ReferenceVoltage));
    QCOMPARE(referenceVoltage->text(), QStringLiteral("10.0000"));
    // Before the first read has been answered, calibrating is refused.
    QVERIFY(!dlg.findChild<QPushButton*>(QStringLiteral("calibrateVoltageButton"))->isEnabled());
    QVERIFY(!dlg.findChild<QCheckBox*>(QStringLiteral("backupCheck"))->isEnabled());
    QVERIFY(dlg.findChild<QLineEdit*>(CalibrationDialog::ObjectName(maint::CalField::TempReference))->isHidden());
    // Typing is limited to 7 characters.
    referenceVoltage->clear();
    // Eight keys go in but only the first seven characters are kept: "12.3456".
    QTest::keyClicks(referenceVoltage, QStringLiteral("12.345678"));
    QCOMPARE(referenceVoltage->text(), QStringLiteral("12.3456"));
    referenceVoltage->setText(QStringLiteral("10.0000"));

    // The timers are driven by hand: firing the read timer only queues the request, and Pump
    // delivers the reply, after which the button enables and the gain shows five decimals.
    dlg.logic().OnTimer(maint::kCalTimerRead);
    b.loop->Pump();
    QVERIFY(dlg.findChild<QPushButton*>(QStringLiteral("calibrateVoltageButton"))->isEnabled());
    QCOMPARE(dlg.findChild<QLineEdit*>(CalibrationDialog::ObjectName(maint::CalField::VoltageGain))->text(), QStringLiteral("1.00000"));

    // A reference above its range.
    referenceVoltage->setText(QStringLiteral("25"));
    // setText does not emit editingFinished, so the signal is invoked directly to run the range
    // check.
    QMetaObject::invokeMethod(referenceVoltage, "editingFinished");
    // 25 is over the 20.0 limit: one notice is raised and the field is clamped to 20.0000.
    QCOMPARE(b.messages.size(), 1);
    QCOMPARE(b.messages[0], QStringLiteral("输入错误提示|基准电压输入格式错误。请重新输入。\n应小于20.0"));
    QCOMPARE(referenceVoltage->text(), QStringLiteral("20.0000"));

    // The current-gain spin stops at 10.
    auto* gainI = dlg.findChild<QLineEdit*>(CalibrationDialog::ObjectName(maint::CalField::CurrentGain));
    gainI->setText(QStringLiteral("9.99999"));
    // SpinButtonName with true picks the button that counts up; the result keeps five decimals.
    dlg.findChild<QToolButton*>(CalibrationDialog::SpinButtonName(maint::CalField::CurrentGain, true))->click();
    QCOMPARE(gainI->text(), QStringLiteral("10.00000"));

    // One-key voltage against a meter that reads 1% high.
    referenceVoltage->setText(QStringLiteral("10"));
    QMetaObject::invokeMethod(referenceVoltage, "editingFinished");
    // Clicking only prepares the write; the write timer sends it and Pump applies it, after which
    // the reading from the 1% high meter lands within 2e-4 of the 10 V reference.
    dlg.findChild<QPushButton*>(QStringLiteral("calibrateVoltageButton"))->click();
    dlg.logic().OnTimer(maint::kCalTimerWrite);
    b.loop->Pump();
    QVERIFY(std::abs(b.Live().voltage - 10.0) < 2e-4);
    // The new gain is not yet stored, so Apply is offered.
    QVERIFY(dlg.findChild<QPushButton*>(QStringLiteral("applyButton"))->isEnabled());

    dlg.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    // After the store is answered the status turns green and Apply disables again until the next
    // change.
    b.loop->Pump();
    auto* status = dlg.findChild<QLabel*>(QStringLiteral("statusLabel"));
    QCOMPARE(status->text(), QStringLiteral("已保存"));
    QVERIFY(status->styleSheet().contains(QStringLiteral("rgb(0,200,0)")));
    QVERIFY(!dlg.findChild<QPushButton*>(QStringLiteral("applyButton"))->isEnabled());
    Shot(dlg, "calibration_dialog.png");

    // A disconnect disables calibration; Cancel then closes the dialog as rejected.
    dlg.OnMeterDisconnected();
    QVERIFY(!dlg.findChild<QPushButton*>(QStringLiteral("calibrateCurrentButton"))->isEnabled());
    dlg.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
  }

  void calibrationBackupOptionShowsTemperatures() {
    Bench b;
    CalibrationDialog dlg(*b.loop, b.loop->router, [&b] { return b.Live(); }, true);
    auto* box = dlg.findChild<QCheckBox*>(QStringLiteral("backupCheck"));
    QVERIFY(box->isEnabled());
    QVERIFY(box->isChecked());
    QVERIFY(!dlg.findChild<QLineEdit*>(CalibrationDialog::ObjectName(maint::CalField::TempReference))->isHidden());
    // With backup on, the temperature reference is shown with one decimal.
    QCOMPARE(dlg.findChild<QLineEdit*>(CalibrationDialog::ObjectName(maint::CalField::TempReference))->text(), QStringLiteral("25.0"));
  }

  void settingsReadShowAndReadOutAGroup() {
    Bench b;
    MeterSettingsDialog dlg(*b.loop, b.loop->router);
    std::vector<maint::ReadoutRequest> readouts;
    // The readout request is captured here instead of being handed to the main window.
    dlg.hooks().startReadout = [&](const maint::ReadoutRequest& r) { readouts.push_back(r); };
    ScopedNoticeHook notices([&b](QWidget*, const Notice& n) {
      b.messages << n.caption + QLatin1Char('|') + n.text;
      return false;
    });
    // Up to six read ticks, each followed by a pump, stopping as soon as every group is read, so a
    // read that never completes fails below instead of looping forever.
    for (int k = 0; k < 6 && !dlg.logic().groupsRead(); ++k) {
      dlg.logic().OnTimer(maint::kSetTimerRead);
      b.loop->Pump();
    }
    QVERIFY(dlg.logic().groupsRead());
    auto* list = dlg.findChild<QListWidget*>(QStringLiteral("groupList"));
    QCOMPARE(list->count(), 5);
    // Item 0 carries "/2560" and item 2 the check-mark prefix; the interval slider at position 1
    // reads 3.6Sec and the brightness label is padded to four characters.
    QVERIFY(list->item(0)->text().contains(QStringLiteral("/2560")));
    QVERIFY(list->item(2)->text().startsWith(QStringLiteral("√ ")));
    QCOMPARE(dlg.findChild<QSlider*>(MeterSettingsDialog::ObjectName(maint::SettingsSlider::Interval))->value(), 1);
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("intervalLabel"))->text(), QStringLiteral("3.6Sec"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("brightnessLabel"))->text(), QStringLiteral(" 80%"));
    QVERIFY(!dlg.findChild<QSlider*>(MeterSettingsDialog::ObjectName(maint::SettingsSlider::StartCurrent))->isEnabled());  // auto-start off

    // A keyboard change of the brightness writes at once.
    dlg.findChild<QSlider*>(MeterSettingsDialog::ObjectName(maint::SettingsSlider::Brightness))->setValue(40);
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("brightnessLabel"))->text(), QStringLiteral(" 40%"));
    dlg.logic().OnTimer(maint::kSetTimerWrite);
    b.loop->Pump();
    QCOMPARE(b.mem->settings().brightness(), 40);

    // Merging relabels the list and the maximum time.
    dlg.findChild<QCheckBox*>(MeterSettingsDialog::ObjectName(maint::SettingsCheck::Merge))->setChecked(true);
    QVERIFY(list->item(0)->text().contains(QStringLiteral("-----/-----")));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("maxRecordLabel"))->text(), QStringLiteral("最大可记录13.0小时"));
    // Unchecked again so that the later steps see the unmerged list.
    dlg.findChild<QCheckBox*>(MeterSettingsDialog::ObjectName(maint::SettingsCheck::Merge))->setChecked(false);

    // Double-click on group 0 hands its readout to the main window.
    emit list->itemDoubleClicked(list->item(0));
    QCOMPARE(int(readouts.size()), 1);
    QCOMPARE(int(readouts[0].group), 0);
    QCOMPARE(int(readouts[0].records), int(b.mem->group(0).records.size()));
    auto* progress = dlg.findChild<QProgressBar*>(QStringLiteral("readoutProgress"));
    QCOMPARE(progress->maximum(), int(readouts[0].packets));
    // An empty group is refused.
    emit list->itemDoubleClicked(list->item(3));
    QCOMPARE(b.messages.last(), QStringLiteral("提示|数据为空,数据请换一个通道试试."));

    // Factory reset.
    dlg.findChild<QPushButton*>(QStringLiteral("resetButton"))->click();
    b.loop->Pump();
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("resetStatusLabel"))->text(), QStringLiteral("VOLTHOUND已经恢复到出厂状态!"));

    auto* bar = dlg.scrollArea()->verticalScrollBar();
    dlg.resize(660, 520);
    dlg.show();
    QCoreApplication::processEvents();
    // Once shown at 660x520, the dialog's scroll bar steps by 3 per line and 15 per page.
    QCOMPARE(bar->singleStep(), 3);
    QCOMPARE(bar->pageStep(), 15);
    Shot(dlg, "meter_settings_dialog.png");

    // The reset dropped the pending write, so Save stores at once and closes.
    dlg.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    b.loop->Pump();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(b.mem->settings().brightness(), 80);  // the reset came after the brightness
  }

  // Texts are taken when the dialogs are built, so the translator is needed only during
  // construction and is removed before the checks; the translation must be compiled into the
  // resources under :/i18n.
  void englishTexts() {
    QTranslator en;
    QVERIFY(en.load(QStringLiteral(":/i18n/maint_en.qm")));
    QCoreApplication::installTranslator(&en);
    Bench b;
    CalibrationDialog cal(*b.loop, b.loop->router, [&b] { return b.Live(); }, false);
    MeterSettingsDialog set(*b.loop, b.loop->router);
    QCoreApplication::removeTranslator(&en);
    QCOMPARE(cal.windowTitle(), QStringLiteral("Meter Calibration"));
    QCOMPARE(cal.findChild<QPushButton*>(QStringLiteral("calibrateVoltageButton"))->text(), QStringLiteral("Calibrate voltage"));
    QCOMPARE(set.windowTitle(), QStringLiteral("Meter Settings"));
    QCOMPARE(set.findChild<QPushButton*>(QStringLiteral("recordButton"))->text(), QStringLiteral("Start recording"));
    QCOMPARE(set.findChild<QCheckBox*>(MeterSettingsDialog::ObjectName(maint::SettingsCheck::Saver))->text(), QStringLiteral("Screen saver"));
  }

  void groupReadIntoAnOfflinePage() {
    Bench b;
    // Minimal collaborators: an idle recorder whose polling calls do nothing, a view that only
    // notes completion, and a log that drops every line.
    struct Host final : OfflineReadoutHost {
      RecorderState RecorderStateNow() const override { return RecorderState::Idle; }
      void SuspendPolling() override {}
      void ResumePolling() override {}
      bool AbsoluteCurrent() const override { return false; }
    } host;
    struct View final : OfflineReadoutView {
      bool done = false;
      void ShowMessage(const Text&, const Text&) override {}
      void Finished(voltarc::CurvePage*, bool) override { done = true; }
    } view;
    struct NoLog final : LogSink {
      void Append(const Text&) override {}
      void Clear() override {}
    } log;
    SystemWallClock clock;
    CurvePageBook pages;
    ManualTimers timers;
    OfflineReadout readout({*b.loop, timers, pages, view, host, log, clock});
    // The reply handlers stay registered while reg lives, which is until the end of the test.
    auto reg = readout.RegisterReplies(b.loop->router);
    const auto n = std::uint16_t(b.mem->group(0).records.size());
    // Group 0, its record count and the packet count for that many records; Start returns false
    // when it refuses.
    QVERIFY(readout.Start({0, n, std::uint16_t(maint::PacketsFor(n)), 36}));
    // At most 100 pumps, stopping once the view reports completion.
    for (int k = 0; k < 100 && !view.done; ++k) b.loop->Pump();
    QVERIFY(view.done);
    voltarc::CurvePage* model = readout.page();
    QVERIFY(model && model->offline);
    ui::CurvePageView page(*model, ui::ChartStyle{});
    page.setTitleText(QStringLiteral("Brevant VOLTARC"));
    // Group index 0 is shown as "Group 1".
    page.setTitleText(QString::fromStdString(OfflineChartTitle(page.titleText().toStdString(), 0)));
    // Axes, series, points and readouts are applied in this order before the readout slot is read.
    page.applyAxes();
    page.applySeries();
    page.pointsAppended();
    page.applyReadouts();
    QVERIFY(page.titleText().startsWith(QStringLiteral("Off-line Data: Group 1")));
    // The record count is zero-padded to six digits, so 37 records would show as 000037.
    QCOMPARE(page.readoutBar()->Slot(2), QStringLiteral("数据:%1个").arg(int(n), 6, 10, QLatin1Char('0')));
    page.resize(900, 480);
    Shot(page, "offline_chart.png");
  }
};

QTEST_MAIN(MaintDialogsTest)
#include "maint_dialogs_test.moc"
