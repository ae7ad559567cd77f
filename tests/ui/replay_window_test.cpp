// The window on a replayed meter: a trace the window recorded from the simulated meter,
// played back, identifies the meter and brings the link online as the live run did.
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/config/settings.h"
#include "core/link/replay_trace.h"
#include "ui/app/main_window.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {
constexpr int kWaitMs = 15000;  // generous: the machine is shared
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
};

QTEST_MAIN(ReplayWindowTest)
#include "replay_window_test.moc"
