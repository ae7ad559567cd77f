// The recorder's control page: end-value checks and their boxes, config.ini writes, the
// rate rules, run/pause refusals, the panel notifications and the translations.
#include <QApplication>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "ui/app/notices.h"
#include "ui/record/recording_control_panel.h"

using namespace voltarc;
using voltarc::ui::RecordingControlPanel;

namespace {
// Caption and text of one notice the panel raised, kept so a test can compare them instead of a
// box being shown.
struct Box {
  QString caption, text;
};
}  // namespace

// Each test gets a fresh panel from init: new AppSettings over the same temporary directory,
// default PanelSettings and empty collectors.
class RecordingControlPanelTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<AppSettings> settings_;
  // Handed to the panel by reference; tests read its fields to see what the panel stored
  // (rateIndex, thirdOn, endTimeHours) and write them before refreshFromSettings to set up a case.
  PanelSettings panel_;
  std::unique_ptr<RecordingControlPanel> dlg_;
  std::vector<Box> boxes_;
  // Every notice the panel raises during a test lands in boxes_, so the expected count (zero or
  // one) and its caption and text can be checked.
  ui::ScopedNoticeHook notices_{[this](QWidget*, const ui::Notice& n) {
    boxes_.push_back({n.caption, n.text});
    return false;
  }};
  std::vector<QString> commands_;  // what the panel asked its owner for
  // Each rate handed to the rate writer; rateChanges expects exactly as many writes as rateChanged
  // signals, one when the rate is accepted and none when it is refused.
  std::vector<int> rateWrites_;

  // Builds the panel over panel_ and settings_ and records its requests as strings in commands_,
  // in emission order; tests call it again after changing config.ini or installing a translator so
  // the new panel starts from them.
  void make() {
    dlg_ = std::make_unique<RecordingControlPanel>(panel_, *settings_);
    dlg_->setRateWriter([this](int r) { rateWrites_.push_back(r); });
    // Gives the argument-free signals a slot that appends a fixed label, so the click order can be
    // compared as a list.
    auto note = [this](const QString& what) { return [this, what] { commands_.push_back(what); }; };
    connect(dlg_.get(), &RecordingControlPanel::rateChanged, this,
            [this](int rate) { commands_.push_back(QStringLiteral("rate %1").arg(rate)); });
    connect(dlg_.get(), &RecordingControlPanel::displayModeChanged, this,
            [this](DisplayMode m) { commands_.push_back(QStringLiteral("mode %1").arg(int(m))); });
    connect(dlg_.get(), &RecordingControlPanel::highRefreshToggled, this,
            [this](bool on) { commands_.push_back(on ? "high refresh on" : "high refresh off"); });
    connect(dlg_.get(), &RecordingControlPanel::absoluteCurrentToggled, this,
            [this](bool on) { commands_.push_back(on ? "absolute on" : "absolute off"); });
    connect(dlg_.get(), &RecordingControlPanel::runPauseRequested, this, note("run/pause"));
    connect(dlg_.get(), &RecordingControlPanel::endRequested, this, note("end"));
    connect(dlg_.get(), &RecordingControlPanel::snapshotRequested, this, note("snapshot"));
    connect(dlg_.get(), &RecordingControlPanel::exportRequested, this, note("export"));
    connect(dlg_.get(), &RecordingControlPanel::importRequested, this, note("import"));
  }

 private slots:
  void init() {
    settings_ = std::make_unique<AppSettings>(dir_.filePath("config.ini").toStdString(),
                                              dir_.filePath("data").toStdString());
    QFile::remove(dir_.filePath("config.ini"));
    panel_ = {};
    boxes_.clear();
    commands_.clear();
    rateWrites_.clear();
    make();
  }
  // The panel is destroyed here so the next init starts from a new one.
  void cleanup() { dlg_.reset(); }

  // With an empty config.ini, 2500 milli-hours shows as "2.50", the unset end voltage as "0.100",
  // rate index 0, static mode, absolute current on and third curve off.
  void loadsEndValuesFromConfig() {
    settings_->SetEndTimeMilliHours(2500);
    settings_->SetEndCurrentMilliamps(5000);  // outside 0..2 A: becomes 0.1
    make();
    QCOMPARE(dlg_->endTimeEdit()->text(), QStringLiteral("2.50"));
    QCOMPARE(dlg_->endVoltageEdit()->text(), QStringLiteral("0.100"));
    QCOMPARE(dlg_->endCurrentEdit()->text(), QStringLiteral("0.100"));
    QCOMPARE(dlg_->rateCombo()->currentIndex(), 0);
    QCOMPARE(dlg_->modeCombo()->currentIndex(), 1);  // static
    QVERIFY(dlg_->absoluteCheck()->isChecked());
    QVERIFY(!dlg_->thirdCheck()->isChecked());
    // Five characters can be typed; the program may show more ("200.00").
    dlg_->endTimeEdit()->clear();
    // Seven characters typed, only the first five kept: "123.456" becomes "123.4".
    QTest::keyClicks(dlg_->endTimeEdit(), QStringLiteral("123.456"));
    QCOMPARE(dlg_->endTimeEdit()->text(), QStringLiteral("123.4"));
  }

  // stored is in thousandths (milli-hours, millivolts, milliamps): "2.5" h gives 2500. A refused
  // entry falls back to "1.00" h or "0.100", stored as 1000 or 100, and the message adds the bound
  // broken; "1.5x" is accepted as 1.500 and a zero current is allowed.
  void endEdits_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");  // config.ini value after the edit
    const QString t = QStringLiteral("自动结束时间输入格式错误。请重新输入。");
    const QString v = QStringLiteral("自动结束电压输入格式错误。请重新输入。");
    const QString c = QStringLiteral("自动结束电流输入格式错误。请重新输入。");
    QTest::newRow("time ok") << 0 << "2.5" << "" << "2.50" << 2500;
    QTest::newRow("time high") << 0 << "300" << t + "\n应小于200.0" << "1.00" << 1000;
    QTest::newRow("time text") << 0 << "abc" << t + "\n应大于0.01" << "1.00" << 1000;
    QTest::newRow("time empty") << 0 << "" << t + "\n应大于0.01" << "1.00" << 1000;
    QTest::newRow("voltage ok") << 1 << "5" << "" << "5.000" << 5000;
    QTest::newRow("voltage high") << 1 << "12" << v + "\n应小于9.0" << "0.100" << 100;
    QTest::newRow("voltage low") << 1 << "0.2" << v + "\n应大于0.50" << "0.100" << 100;
    QTest::newRow("current tail") << 2 << "1.5x" << "" << "1.500" << 1500;
    QTest::newRow("current zero") << 2 << "0" << "" << "0.000" << 0;
    QTest::newRow("current high") << 2 << "3" << c + "\n应小于2.0" << "0.100" << 100;
  }
  // field indexes the edits, keys and now arrays alike: 0 time, 1 voltage, 2 current.
  // endValuesChanged fires once whether the entry is accepted or replaced, and panel_ holds the
  // same value as config.ini, e.g. 2.5 h × 1000 = 2500.
  void endEdits() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    QLineEdit* edits[] = {dlg_->endTimeEdit(), dlg_->endVoltageEdit(), dlg_->endCurrentEdit()};
    QLineEdit* e = edits[field];
    QSignalSpy values(dlg_.get(), &RecordingControlPanel::endValuesChanged);
    e->setText(typed);
    // The check runs when the edit loses focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent delivers the focus-out at once, so the check and any notice have happened before
    // the next line.
    QApplication::sendEvent(e, &out);
    if (message.isEmpty()) {
      QVERIFY(boxes_.empty());
    } else {
      QCOMPARE(int(boxes_.size()), 1);
      QCOMPARE(boxes_[0].caption, QStringLiteral("输入错误提示"));
      QCOMPARE(boxes_[0].text, QString(message));
      QCOMPARE(e->selectedText(), e->text());  // all text selected for the retry
    }
    QCOMPARE(e->text(), shown);
    const int keys[] = {settings_->EndTimeMilliHours(), settings_->EndVoltageMillivolts(),
                        settings_->EndCurrentMilliamps()};
    QCOMPARE(keys[field], stored);
    QCOMPARE(values.count(), 1);
    const double now[] = {panel_.endTimeHours, panel_.endVoltage, panel_.endCurrent};
    QCOMPARE(qRound(now[field] * 1000), stored);
  }

  // rate is the combo index, 0 = 1 SPS up to 4 = 1000 SPS. A long end time is cut to the rate's
  // cap (10 h at 50/100 SPS, 1 h at 1000 SPS) with a notice and nothing is sent; 0.5 h at 1000 SPS
  // stays and is sent.
  void rateChanges_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("endTime");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shownEnd");
    QTest::addColumn<bool>("sent");
    QTest::newRow("10SPS") << 1 << 20.0 << "" << "20.00" << true;
    QTest::newRow("50SPS long") << 2 << 20.0 << "50/100SPS采样请把最大记录时间设置低于10小时" << "10.00" << false;
    QTest::newRow("100SPS long") << 3 << 12.0 << "50/100SPS采样请把最大记录时间设置低于10小时" << "10.00" << false;
    QTest::newRow("1000SPS long") << 4 << 2.0 << "1000SPS采样请把最大记录时间设置低于1小时" << "1.00" << false;
    QTest::newRow("1000SPS short") << 4 << 0.5 << "" << "0.50" << true;
  }
  // thirdOn and highRefresh start true so the test can see them unchecked and disabled at index 4
  // and left checked and enabled at every other rate.
  void rateChanges() {
    QFETCH(int, rate);
    QFETCH(double, endTime);
    QFETCH(QString, message);
    QFETCH(QString, shownEnd);
    QFETCH(bool, sent);
    panel_.endTimeHours = endTime;
    panel_.thirdOn = true;
    panel_.highRefresh = true;
    // Copies the panel_ values just set into the widgets before the rate is changed.
    dlg_->refreshFromSettings();
    dlg_->rateCombo()->setCurrentIndex(rate);
    QCOMPARE(dlg_->rateCombo()->currentIndex(), rate);  // the new rate stays selected
    QCOMPARE(panel_.rateIndex, rate);
    QCOMPARE(dlg_->endTimeEdit()->text(), shownEnd);
    if (message.isEmpty()) {
      QVERIFY(boxes_.empty());
    } else {
      QCOMPARE(int(boxes_.size()), 1);
      QCOMPARE(boxes_[0].text, QString(message));
    }
    QCOMPARE(rateWrites_.size(), std::size_t(sent ? 1 : 0));
    QCOMPARE(commands_.size(), std::size_t(sent ? 1 : 0));
    if (sent) QCOMPARE(commands_[0], QStringLiteral("rate %1").arg(rate));
    const bool fast = rate == 4;
    QCOMPARE(dlg_->thirdCheck()->isEnabled(), !fast);
    QCOMPARE(dlg_->highRefreshCheck()->isEnabled(), !fast);
    QCOMPARE(dlg_->thirdCheck()->isChecked(), !fast);
    QCOMPARE(dlg_->highRefreshCheck()->isChecked(), !fast);
  }

  // At run/pause the 1000 SPS and 100 SPS caps are checked, so 2 h and 20 h are cut to "1.00" and
  // "10.00"; the 50 SPS row with 20 h passes here and sends run/pause, and 1 SPS passes with 200
  // h.
  void runPauseChecks_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("endTime");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shownEnd");
    QTest::newRow("1000SPS 2h") << 4 << 2.0 << "1000SPS采样请把最大记录时间设置低于1小时" << "1.00";
    QTest::newRow("100SPS 20h") << 3 << 20.0 << "100SPS采样请把最大记录时间设置低于10小时" << "10.00";
    QTest::newRow("50SPS 20h") << 2 << 20.0 << "" << "20.00";
    QTest::newRow("1SPS 200h") << 0 << 200.0 << "" << "200.00";
  }
  // A refused start cuts the end time and emits no runPauseRequested, so commands_ stays empty; an
  // accepted one emits it once.
  void runPauseChecks() {
    QFETCH(int, rate);
    QFETCH(double, endTime);
    QFETCH(QString, message);
    QFETCH(QString, shownEnd);
    panel_.rateIndex = rate;
    panel_.endTimeHours = endTime;
    dlg_->refreshFromSettings();
    QTest::mouseClick(dlg_->runPauseButton(), Qt::LeftButton);
    QCOMPARE(dlg_->endTimeEdit()->text(), shownEnd);
    if (message.isEmpty()) {
      QVERIFY(boxes_.empty());
      QCOMPARE(commands_, std::vector<QString>{"run/pause"});
    } else {
      QCOMPARE(int(boxes_.size()), 1);
      QCOMPARE(boxes_[0].text, QString(message));
      QVERIFY(commands_.empty());
    }
  }

  // At index 4 checking the third curve is undone and panel_.thirdOn stays false; at index 0 it
  // sticks, and thirdKindCombo index 3 maps to ThirdCurve::Temperature. thirdCurveChanged fires
  // three times over the whole sequence.
  void thirdCurveRefusedAtFastRate() {
    panel_.rateIndex = 4;
    dlg_->refreshFromSettings();
    QSignalSpy third(dlg_.get(), &RecordingControlPanel::thirdCurveChanged);
    dlg_->thirdCheck()->setChecked(true);
    QVERIFY(!dlg_->thirdCheck()->isChecked());
    QVERIFY(!panel_.thirdOn);
    panel_.rateIndex = 0;
    dlg_->refreshFromSettings();
    dlg_->thirdCheck()->setChecked(true);
    QVERIFY(panel_.thirdOn);
    dlg_->thirdKindCombo()->setCurrentIndex(3);
    QCOMPARE(panel_.thirdKind, ThirdCurve::Temperature);
    QCOMPARE(third.count(), 3);
  }

  void controlCommands() {
    // The End button is enabled by hand, as the panel leaves it disabled while no recording is
    // active (see meterEvents).
    dlg_->endButton()->setEnabled(true);
    QTest::mouseClick(dlg_->endButton(), Qt::LeftButton);
    QTest::mouseClick(dlg_->pictureButton(), Qt::LeftButton);
    QTest::mouseClick(dlg_->exportButton(), Qt::LeftButton);
    QTest::mouseClick(dlg_->importButton(), Qt::LeftButton);
    dlg_->highRefreshCheck()->setChecked(true);
    dlg_->absoluteCheck()->setChecked(false);
    // Index 0 of the mode combo is DisplayMode::Dynamic, the last entry expected in commands_.
    dlg_->modeCombo()->setCurrentIndex(0);
    const std::vector<QString> want{"end", "snapshot", "export", "import",
                                    "high refresh on", "absolute off", "mode 0"};
    QCOMPARE(commands_, want);
    QVERIFY(panel_.highRefresh);
    QVERIFY(!panel_.absoluteCurrent);
    QCOMPARE(panel_.displayMode, DisplayMode::Dynamic);
  }

  // Steps run in order on one panel, each checked against the state it leaves: the recorder state
  // sets the caption, SetRecordingActive enables End and locks rate, mode and absolute current,
  // and SetMeterReady(false) disables only run/pause.
  void meterEvents() {
    struct Step {
      std::function<void(RecordingControlPanel&)> event;
      QString caption;
      bool runEnabled, endEnabled, settingsEnabled;
    };
    const Step steps[] = {
        {[](auto& p) { p.ShowRecorderState(RecorderState::Running); }, "状态:运行", true, false, true},
        {[](auto& p) { p.SetRecordingActive(true); }, "状态:运行", true, true, false},
        {[](auto& p) { p.ShowRecorderState(RecorderState::Paused); }, "状态:暂停", true, true, false},
        {[](auto& p) { p.SetMeterReady(false); }, "状态:暂停", false, true, false},
        {[](auto& p) { p.SetMeterReady(true); }, "状态:暂停", true, true, false},
        {[](auto& p) { p.ShowRecorderState(RecorderState::Idle); }, "运行/暂停", true, true, false},
        {[](auto& p) { p.SetRecordingActive(false); }, "运行/暂停", true, false, true},
    };
    for (const Step& s : steps) {
      s.event(*dlg_);
      QCOMPARE(dlg_->runPauseButton()->text(), s.caption);
      QCOMPARE(dlg_->runPauseButton()->isEnabled(), s.runEnabled);
      QCOMPARE(dlg_->endButton()->isEnabled(), s.endEnabled);
      QCOMPARE(dlg_->rateCombo()->isEnabled(), s.settingsEnabled);
      QCOMPARE(dlg_->modeCombo()->isEnabled(), s.settingsEnabled);
      QCOMPARE(dlg_->absoluteCheck()->isEnabled(), s.settingsEnabled);
    }
  }

  void meterReportsItsRate() {
    // Unlike a change at the combo, adopting a rate this way moves the combo without emitting
    // rateChanged or calling the rate writer.
    dlg_->SetRateIndex(3);
    QCOMPARE(dlg_->RateIndex(), 3);
    QCOMPARE(dlg_->rateCombo()->currentIndex(), 3);
    QVERIFY(commands_.empty());  // adopting the meter's rate sends nothing back
    QVERIFY(rateWrites_.empty());
  }

  // Each row loads a compiled translation from the Qt resources and names the group title and
  // run/pause caption it should produce.
  void translations_data() {
    QTest::addColumn<QString>("qm");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("run");
    QTest::newRow("en") << ":/i18n/record_en.qm" << "On-line data setting" << "Run Pause";
    QTest::newRow("zh_TW") << ":/i18n/record_zh_TW.qm" << "實時曲線參數設置" << "運行/暫停";
    QTest::newRow("zh_CN") << ":/i18n/record_zh_CN.qm" << "实时曲线参数设置" << "运行/暂停";
  }
  void translations() {
    QFETCH(QString, qm);
    QFETCH(QString, group);
    QFETCH(QString, run);
    QTranslator t;
    QVERIFY2(t.load(qm), qPrintable(qm));
    // Installed before make() so the new panel's texts come from this translator; removed at the
    // end, before t goes out of scope, so later tests see the untranslated strings.
    QCoreApplication::installTranslator(&t);
    make();
    // findChild returns the first QGroupBox under the panel, the one whose title is checked.
    auto* box = dlg_->findChild<QGroupBox*>();
    QCOMPARE(box->title(), group);
    QCOMPARE(dlg_->runPauseButton()->text(), run);
    QCoreApplication::removeTranslator(&t);
  }
};

QTEST_MAIN(RecordingControlPanelTest)
#include "recording_control_panel_test.moc"
