// The trigger page in the main window's test-tools tab, over the whole program and the
// simulated charger: detection, selection and a level reach the bus the dashboard reads.
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <memory>

#include "core/config/settings.h"
#include "ui/app/main_window.h"
#include "ui/app/notices.h"
#include "ui/trigger/trigger_panel_widget.h"

using namespace voltarc;
using namespace voltarc::ui;
using trigger::Protocol;

namespace {
constexpr int kWaitMs = 15000;  // generous: the machine is shared
}  // namespace

class TriggerWindowTest : public QObject {
  Q_OBJECT

  bool busNear(MainWindow& w, double volts) {
    return QTest::qWaitFor(
        [&] { return std::fabs(w.liveStore().Snapshot().values.voltage - volts) < 0.05; }, kWaitMs);
  }

 private slots:
  void levelsReachTheBus() {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    AppSettings settings(root / "config.ini", root / "data");
    ShellOptions o;
    o.simulate = true;
    o.scenario.chargerProtocols = sim::kChargerQc | sim::kChargerFcp;
    MainWindow window(settings, o);
    // The placement the main window makes of its trigger page.
    auto* page = new TriggerPanelWidget(window.link());
    page->registerReplies(window.router());
    window.SetTestToolsPage(page);
    QCOMPARE(window.testToolsPage(), static_cast<QWidget*>(page));
    ScopedNoticeHook notices([](QWidget*, const Notice&) { return false; });
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.session().mode() == LinkMode::Online; }, kWaitMs));

    page->detectButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return page->protocolRadio(Protocol::Qc2)->isEnabled(); }, kWaitMs));
    page->protocolRadio(Protocol::Qc2)->click();
    QVERIFY(QTest::qWaitFor([&] { return page->levelRadio(1)->isEnabled(); }, kWaitMs));
    page->levelRadio(1)->click();
    QVERIFY(busNear(window, 9.0));
    page->exitButton()->click();
    QVERIFY(busNear(window, 5.0));
  }

  // Detection offers only the protocols the charger answered; a protocol the charger refuses
  // is said so, not silently dropped.
  void detectEnablesOnlyWhatTheChargerAnswersAndARefusalIsShown() {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    AppSettings settings(root / "config.ini", root / "data");
    ShellOptions o;
    o.simulate = true;
    o.scenario.chargerProtocols = sim::kChargerQc | sim::kChargerFcp;
    MainWindow window(settings, o);
    auto* page = new TriggerPanelWidget(window.link());
    page->registerReplies(window.router());
    window.SetTestToolsPage(page);
    QStringList messages;
    ScopedNoticeHook notices([&](QWidget*, const Notice& n) {
      messages << n.text;
      return false;
    });
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.session().mode() == LinkMode::Online; }, kWaitMs));

    page->detectButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return page->protocolRadio(Protocol::Qc2)->isEnabled(); }, kWaitMs));
    QVERIFY(page->protocolRadio(Protocol::Qc3)->isEnabled());
    QVERIFY(page->protocolRadio(Protocol::Fcp)->isEnabled());
    QVERIFY(!page->protocolRadio(Protocol::Scp)->isEnabled());
    QVERIFY(!page->protocolRadio(Protocol::Afc)->isEnabled());
    QVERIFY(page->detectButton()->isEnabled());
    QVERIFY(messages.isEmpty());

    // Asked for AFC all the same (as its radio would), the charger refuses.
    page->panel().SelectProtocol(Protocol::Afc);
    QVERIFY(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kWaitMs));
    QVERIFY2(messages.first().contains(QStringLiteral("AFC")), qPrintable(messages.first()));
    QVERIFY(!page->protocolRadio(Protocol::Afc)->isChecked());
    QVERIFY(page->detectButton()->isEnabled());
    QVERIFY(busNear(window, 5.0));
  }
};

QTEST_MAIN(TriggerWindowTest)
#include "trigger_window_test.moc"
