// The PD analyser over the whole program and the simulated charger: in Sniffer mode a
// double-click on a PDO makes the charger move the bus, and the dashboard shows it; closing
// the analyser while its automatic test sweeps sends no further request (as the wire trace
// shows).
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/config/settings.h"
#include "ui/app/main_window.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/pd/pd_message_model.h"
#include "ui/view/dashboard_widget.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {
constexpr int kWaitMs = 15000;  // generous: the machine is shared
// A Request sent through the data-message register: frame 0x55, length 0x25, register
// write 0x31 to 0xB131, then kind 0xE0 and the Request header 0x1082.
const QByteArray kRequestFrame = QByteArrayLiteral("> 55 25 31 31 B1 01 E0 82 10");

int RequestsIn(const QString& trace) {
  QFile f(trace);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return int(f.readAll().count(kRequestFrame));
}

// The whole program on the simulated charger (with a wire trace when one is named), the
// analyser in Sniffer mode and the charger's offer, its first row, decoded into the PDO list.
struct ChargerRig {
  QTemporaryDir dir;
  std::filesystem::path root{dir.path().toStdString()};
  AppSettings settings{root / "config.ini", root / "data"};
  std::unique_ptr<MainWindow> window;
  PdAnalyserWindow* pd = nullptr;
  QListWidget* pdos = nullptr;

  bool Open(const QString& trace = {}) {
    ShellOptions o;
    o.simulate = true;
    o.scenario.pdPartner = sim::PdPartner::Charger;
    o.traceWire = trace.toStdString();
    window = std::make_unique<MainWindow>(settings, o);
    window->show();
    if (!QTest::qWaitFor([&] { return window->session().mode() == LinkMode::Online; }, kWaitMs)) return false;
    window->OpenPdAnalyser();
    pd = window->pdAnalyser();
    pd->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
    if (!QTest::qWaitFor([&] { return pd->model()->rowCount() > 0; }, kWaitMs)) return false;
    pd->list()->clicked(pd->model()->index(0, 0));
    pdos = pd->findChild<QListWidget*>(QStringLiteral("pdoList"));
    return pdos->count() == 6;
  }
};
}  // namespace

class PdWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void doubleClickedPdoReachesTheDashboard() {
    ChargerRig rig;
    QVERIFY(rig.Open());
    QListWidget* pdos = rig.pdos;
    pdos->setCurrentRow(2);
    emit pdos->itemDoubleClicked(pdos->item(2));
    QLineEdit* volts = rig.window->dashboard()->edit(DashboardWidget::kVoltageEdit);
    QVERIFY2(QTest::qWaitFor([&] { return volts->text().startsWith(QStringLiteral("12.0")); }, kWaitMs),
             qPrintable(volts->text()));
  }

  void closingDuringTheAutomaticTestSendsNoFurtherRequest() {
    ChargerRig rig;
    const QString trace = rig.dir.filePath(QStringLiteral("wire.trace"));
    // The programmable supply is the charger's sixth PDO; requesting it enables the sweep.
    QVERIFY(rig.Open(trace));
    PdAnalyserWindow& pd = *rig.pd;
    QListWidget* pdos = rig.pdos;
    pdos->setCurrentRow(5);
    emit pdos->itemDoubleClicked(pdos->item(5));
    auto* autoTest = pd.findChild<QCheckBox*>(QStringLiteral("autoTest"));
    QVERIFY(QTest::qWaitFor([&] { return RequestsIn(trace) >= 1 && autoTest->isEnabled(); }, kWaitMs));
    const int beforeSweep = RequestsIn(trace);
    autoTest->click();
    QVERIFY(autoTest->isChecked());
    // The sweep requests one step a second.
    QVERIFY(QTest::qWaitFor([&] { return RequestsIn(trace) >= beforeSweep + 2; }, kWaitMs));

    pd.close();
    QVERIFY(!pd.isVisible());
    QTest::qWait(300);  // a request queued just before the close is on the wire by now
    const int atClose = RequestsIn(trace);
    QTest::qWait(3000);  // three steps of the sweep, had it kept running
    QCOMPARE(RequestsIn(trace), atClose);
    QVERIFY(!pd.commands().controls().autoTestChecked);
  }
};

QTEST_MAIN(PdWindowTest)
#include "pd_window_test.moc"
