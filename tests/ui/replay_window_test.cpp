// The window on a replayed meter: a trace the window recorded from the simulated meter,
// played back, identifies the meter and brings the link online as the live run did.
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/config/settings.h"
#include "core/link/replay_trace.h"
#include "ui/app/main_window.h"
#include "ui/pd/pd_analyser_window.h"
#include "core/pd/pd_store.h"
#include "ui/pd/pd_message_model.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {
constexpr int kWaitMs = 15000;  // generous: the machine is shared
constexpr int kMessageTypeColumn = int(voltarc::pd::Column::Type);
}  // namespace

class ReplayWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void replayedMeterComesOnlineAsRecorded() {
    QTemporaryDir dir;
    const std::filesystem::path root{dir.path().toStdString()};
    AppSettings settings{root / "config.ini", root / "data"};
    const std::string trace = (root / "t.trace").string();
    std::string liveInfo;
    {
      ShellOptions o;
      o.simulate = true;
      o.traceWire = trace;
      MainWindow live(settings, o);
      live.show();
      QVERIFY(QTest::qWaitFor([&] { return live.session().mode() == LinkMode::Online; }, kWaitMs));
      QTest::qWait(500);  // a few polls recorded, for the replay to answer
      liveInfo = live.link().GetProductString();
      live.ShutdownLink();
    }
    auto loaded = LoadReplayTrace(trace);
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : loaded.error().Message().c_str());

    ShellOptions o;
    o.replay = trace;
    o.replayTrace = std::make_shared<const ReplayTrace>(std::move(loaded).value());
    MainWindow replayed(settings, o);
    replayed.show();
    QVERIFY(QTest::qWaitFor([&] { return replayed.session().mode() == LinkMode::Online; }, kWaitMs));
    QCOMPARE(replayed.link().devicePath(), "replay:" + trace);
    QCOMPARE(replayed.link().GetProductString(), liveInfo);
    replayed.ShutdownLink();
  }

  // The CLI's `pd request 3` (its trace kept with the CLI's replay tests), played back to a
  // window that only opens the analyser: the window never sends the CLI's request, yet the
  // messages the meter captured on its own still come, so the whole negotiation shows.
  void cliNegotiationShowsInTheAnalyser() {
    QTemporaryDir dir;
    const std::filesystem::path root{dir.path().toStdString()};
    AppSettings settings{root / "config.ini", root / "data"};
    const auto trace = std::filesystem::path(VOLTARC_TEST_DATA).parent_path() / "data" / "replay" / "pd_request.trace";
    auto loaded = LoadReplayTrace(trace.string());
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : loaded.error().Message().c_str());

    ShellOptions o;
    o.replay = trace.string();
    o.replayTrace = std::make_shared<const ReplayTrace>(std::move(loaded).value());
    MainWindow replayed(settings, o);
    replayed.show();
    QVERIFY(QTest::qWaitFor([&] { return replayed.session().mode() == LinkMode::Online; }, kWaitMs));
    replayed.OpenPdAnalyser();
    PdAnalyserWindow* analyser = replayed.pdAnalyser();
    QVERIFY(analyser);
    auto typesShown = [&] {
      QStringList types;
      PdMessageModel* model = analyser->model();
      model->Refresh();
      for (int row = 0; row < model->rowCount(); ++row)
        types << model->data(model->index(row, kMessageTypeColumn), Qt::DisplayRole).toString();
      return types.join(' ');
    };
    // The contract at 5 V the charger offers first, then the CLI's request for PDO 3.
    const QStringList negotiation{"Source Cap", "Request", "Accept", "PS RDY", "Request", "Accept", "PS RDY"};
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   const QString shown = typesShown();
                   qsizetype at = 0;
                   for (const QString& type : negotiation)
                     if ((at = shown.indexOf(type, at)) < 0) return false;
                   return true;
                 },
                 kWaitMs),
             qPrintable(typesShown()));
    PdMessageModel* model = analyser->model();
    QString lastRequest;
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->data(model->index(row, kMessageTypeColumn), Qt::DisplayRole).toString() == "Request")
        lastRequest = model->data(model->index(row, int(pd::Column::Description)), Qt::DisplayRole).toString();
    QVERIFY2(lastRequest.contains("12.000V/3.000A"), qPrintable(lastRequest));
    replayed.ShutdownLink();
  }
};

QTEST_MAIN(ReplayWindowTest)
#include "replay_window_test.moc"
