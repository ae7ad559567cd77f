// Every window and dialog fits at the size it opens with, in each language (Simplified and
// Traditional Chinese, English), and again at twice the scale (ctest runs this test a second
// time with QT_SCALE_FACTOR=2): no label's or button's text is wider than the widget, no visible
// child lies outside its parent, no scroll area hides content sideways, every table column
// can be widened and a cut cell shows its text as a tool tip, and no window is larger than
// a 3840x2160 screen at twice the scale.
//
// The walk: the main window with each chart page (a live recording, an offline group) and
// each side tab, the trigger panel before and after Detect, the settings, meter settings,
// calibration, firmware update and about dialogs, the PD analyser with decoded messages, and
// the meter chooser.
//
// With VOLTARC_SCREENSHOT_DIR set, each window is saved there as NAME-LANGUAGE.png, and at
// twice the scale the English main window as main-window-en-2x.png: the pictures of docs/.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/config/settings.h"
#include "core/sim/scenario.h"
#include "tests/ui/window_fit.h"
#include "ui/app/languages.h"
#include "ui/app/main_window.h"
#include "ui/app/meter_chooser.h"
#include "ui/app/notices.h"
#include "ui/maint/firmware_update_dialog.h"
#include "ui/maint/meter_settings_dialog.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/pd/pd_message_model.h"
#include "ui/record/offline_readout_controller.h"
#include "ui/record/recording_control_panel.h"
#include "ui/record/recording_controller.h"
#include "ui/trigger/trigger_panel_widget.h"
#include "ui/view/curve_page_view.h"
#include "ui/view/settings_dialog.h"

using namespace voltarc;
using namespace voltarc::ui;
using voltarc::testing::FitProblems;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 15000;  // generous: the machine is shared
constexpr int kEnglish = 3;
// A 3840x2160 screen at twice the scale holds this much of the windows' own size.
constexpr QSize kLargestWindow{1920, 1080};

// Checks each window it is shown and keeps what does not fit; saves screenshots when asked.
class Walk {
 public:
  explicit Walk(int language) : language_(language) {
    shots_ = qEnvironmentVariable("VOLTARC_SCREENSHOT_DIR");
    doubled_ = qEnvironmentVariableIntValue("QT_SCALE_FACTOR") >= 2;
  }

  // `picture`: whether the window is one of the screenshots.
  void Check(QWidget* window, const QString& name, bool picture = true) {
    QTest::qWait(50);  // layouts settle
    problems_ += FitProblems(window, name);
    // The readout strips under the charts.
    for (CurvePageView* page : window->findChildren<CurvePageView*>()) {
      if (!page->isVisibleTo(window)) continue;
      const ReadoutBar* bar = page->readoutBar();
      QFont font;
      const auto rects = bar->SlotRects(&font);
      const QFontMetrics fm(font);
      for (int i = 0; i < ReadoutBar::kSlots; ++i) {
        const QRect& r = rects[std::size_t(i)];
        if (fm.horizontalAdvance(bar->Slot(i)) > r.width() || !bar->BarRect().contains(r))
          problems_ << QStringLiteral("%1: readout \"%2\" needs %3 px, has %4 (x %5..%6 of %7)")
                           .arg(name, bar->Slot(i))
                           .arg(fm.horizontalAdvance(bar->Slot(i)))
                           .arg(r.width())
                           .arg(r.left())
                           .arg(r.right())
                           .arg(bar->BarRect().right());
      }
    }
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    if (size.width() > kLargestWindow.width() || size.height() > kLargestWindow.height())
      problems_ << QStringLiteral("%1: %2x%3 is larger than the screen").arg(name).arg(size.width()).arg(size.height());
    const bool shot = picture && (!doubled_ || (name == QLatin1String("main-window") && language_ == kEnglish));
    if (!shots_.isEmpty() && shot) {
      const QString file = QStringLiteral("%1/%2-%3%4.png")
                               .arg(shots_, name, LanguageSuffix(language_), doubled_ ? QStringLiteral("-2x") : QString());
      if (!window->grab().save(file, "PNG", 0)) problems_ << QStringLiteral("%1: could not save %2").arg(name, file);
    }
  }

  const QStringList& problems() const { return problems_; }

 private:
  int language_;
  QString shots_;
  bool doubled_ = false;
  QStringList problems_;
};

// Runs `check` on the modal dialog that `open` runs once it shows, then closes it.
bool WithModal(const std::function<void(QWidget*)>& check, const std::function<void()>& open) {
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || seen) return;
    seen = true;
    QTest::qWait(300);  // the dialog's first replies from the meter
    check(modal);
    modal->close();
  });
  poll.start(20);
  open();
  return seen;
}

}  // namespace

class WindowFitTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void everyWindowFits_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("zh_CN") << 1;
    QTest::newRow("zh_TW") << 2;
    QTest::newRow("en") << 3;
  }

  void everyWindowFits() {
    QFETCH(int, language);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    AppSettings settings(root / "config.ini", root / "data");
    settings.SetLanguage(language);
    const QList<QTranslator*> translators = InstallTranslators(*qApp, LanguageSuffix(language));
    ScopedNoticeHook notices([](QWidget*, const Notice&) { return false; });
    Walk walk(language);
    {
      ShellOptions o;
      o.simulate = true;
      o.scenario.pdPartner = sim::PdPartner::Charger;
      o.scenario.chargerProtocols = sim::kChargerQc | sim::kChargerFcp | sim::kChargerScp | sim::kChargerAfc;
      MainWindow window(settings, o);
      window.show();
      QVERIFY(QTest::qWaitFor([&] { return window.session().mode() == LinkMode::Online; }, kWaitMs));

      // A live recording on a curve page, with the control page beside it.
      QVERIFY(voltarc::testing::RecordAFewPoints(window, kWaitMs));
      window.pageTabs()->setCurrentIndex(MainWindow::kControlPageIndex);
      walk.Check(&window, QStringLiteral("main-window"));

      // The trigger panel, before and after Detect.
      window.pageTabs()->setCurrentIndex(MainWindow::kTestToolsPageIndex);
      auto* trigger = qobject_cast<TriggerPanelWidget*>(window.testToolsPage());
      QVERIFY(trigger);
      walk.Check(&window, QStringLiteral("trigger-panel"), false);
      trigger->detectButton()->click();
      QVERIFY(QTest::qWaitFor([&] { return trigger->protocolRadio(trigger::Protocol::Qc2)->isEnabled(); }, kWaitMs));
      QVERIFY(QTest::qWaitFor([&] { return trigger->detectButton()->isEnabled(); }, kWaitMs));
      walk.Check(&window, QStringLiteral("trigger-panel-detected"));
      trigger->exitButton()->click();
      window.pageTabs()->setCurrentIndex(MainWindow::kControlPageIndex);

      window.SetSettingsDialogRunner([&](SettingsDialog& dlg) {
        dlg.show();
        walk.Check(&dlg, QStringLiteral("settings-dialog"));
        dlg.hide();
      });
      window.OpenSettingsDialog();

      // The meter settings once the meter's settings and groups are read; then a group read
      // into an offline page.
      QVERIFY(voltarc::testing::ReadAGroupIntoAnOfflinePage(
          window, kWaitMs, [&](MeterSettingsDialog& dlg) { walk.Check(&dlg, QStringLiteral("meter-settings-dialog")); }));
      window.chartTabs()->setCurrentIndex(window.chartTabs()->count() - 1);
      walk.Check(&window, QStringLiteral("offline-page"));

      QVERIFY(WithModal([&](QWidget* dlg) { walk.Check(dlg, QStringLiteral("calibration-dialog")); },
                        [&] { window.OpenCalibrationDialog(); }));
      window.SetUpdateDialogRunner([&](FirmwareUpdateDialog& dlg) {
        dlg.show();
        QTest::qWait(300);
        walk.Check(&dlg, QStringLiteral("firmware-update-dialog"));
      });
      window.OpenUpdateDialog();
      QVERIFY(WithModal([&](QWidget* dlg) { walk.Check(dlg, QStringLiteral("about-dialog")); },
                        [&] { window.showAbout(); }));

      // The PD analyser in Sniffer mode with the charger's offer decoded, then in Monitor mode.
      window.OpenPdAnalyser();
      PdAnalyserWindow* pd = window.pdAnalyser();
      pd->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
      QVERIFY(QTest::qWaitFor([&] { return pd->model()->rowCount() > 0; }, kWaitMs));
      emit pd->list()->clicked(pd->model()->index(0, 0));
      QVERIFY(pd->tree()->topLevelItemCount() > 0);
      walk.Check(pd, QStringLiteral("pd-analyser-sniffer"), false);
      pd->findChild<QRadioButton*>(QStringLiteral("modeMonitor"))->click();
      walk.Check(pd, QStringLiteral("pd-analyser"));
      pd->close();

      // The meter chooser with two meters, one with long strings.
      MeterChooser chooser({{"sim:meter-1", 0x0483, 0x5750, "VOLTARC QX572", "VOLTARC", "SIM0001"},
                            {"/dev/hidraw12", 0x0416, 0x5F50, "VOLTARC QX572C USB-C Power Meter", "VOLTARC Instruments",
                             "SIM0002"}},
                           "sim:meter-1", &window);
      chooser.show();
      walk.Check(&chooser, QStringLiteral("meter-chooser"));
      chooser.hide();
    }
    for (QTranslator* t : translators) {
      qApp->removeTranslator(t);
      delete t;
    }
    QVERIFY2(walk.problems().isEmpty(), qPrintable(walk.problems().join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
