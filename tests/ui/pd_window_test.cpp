// The PD analyser over the whole program and the simulated charger: in Sniffer mode a
// double-click on a PDO makes the charger move the bus, and the dashboard shows it.
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "core/config/settings.h"
#include "ui/app/main_window.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/pd/pd_message_model.h"
#include "ui/view/dashboard_widget.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {
constexpr int kWaitMs = 15000;  // generous: the machine is shared
}  // namespace

class PdWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void doubleClickedPdoReachesTheDashboard() {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    AppSettings settings(root / "config.ini", root / "data");
    ShellOptions o;
    o.simulate = true;
    o.scenario.pdPartner = sim::PdPartner::Charger;
    MainWindow window(settings, o);
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.session().mode() == LinkMode::Online; }, kWaitMs));
    window.OpenPdAnalyser();
    PdAnalyserWindow& pd = *window.pdAnalyser();
    qobject_cast<QRadioButton*>(pd.control(1049))->click();
    // The charger's offer on attach is the first row; a click decodes it into the PDO list.
    QVERIFY(QTest::qWaitFor([&] { return pd.model()->rowCount() > 0; }, kWaitMs));
    pd.list()->clicked(pd.model()->index(0, 0));
    auto* pdos = qobject_cast<QListWidget*>(pd.control(1052));
    QCOMPARE(pdos->count(), 6);
    pdos->setCurrentRow(2);
    emit pdos->itemDoubleClicked(pdos->item(2));
    QLineEdit* volts = window.dashboard()->edit(DashboardWidget::kVoltageEdit);
    QVERIFY2(QTest::qWaitFor([&] { return volts->text().startsWith(QStringLiteral("12.0")); }, kWaitMs),
             qPrintable(volts->text()));
  }
};

QTEST_MAIN(PdWindowTest)
#include "pd_window_test.moc"
