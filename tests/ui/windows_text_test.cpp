// Every window speaks its language throughout: under English no window shows a Chinese
// character, and under Traditional Chinese no text holds a Simplified-only character (OpenCC's
// table decides). The main window with a recording, an
// offline page and the trigger panel, and every dialog and window it opens on the simulated
// meter (settings, meter settings, calibration, firmware update, PD analyser with a decoded
// message and its contracts, about) are read: labels, buttons, list and combo items, group
// titles, tabs, table headers and cells, tree lines, chart texts, tool tips, window titles and
// the notices they raise; an offender is named by its object name and its text.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <qcustomplot.h>

#include "core/config/settings.h"
#include "core/sim/scenario.h"
#include "tests/support/has_cjk.h"
#include "tests/support/simplified_only.h"
#include "tests/ui/window_fit.h"
#include "ui/app/languages.h"
#include "ui/app/main_window.h"
#include "ui/app/notices.h"
#include "ui/maint/firmware_update_dialog.h"
#include "ui/maint/meter_settings_dialog.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/pd/pd_message_model.h"
#include "ui/record/offline_readout_controller.h"
#include "ui/record/recording_control_panel.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"
#include "ui/view/settings_dialog.h"

using namespace voltarc;
using namespace voltarc::ui;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 15000;  // generous: the machine is shared
constexpr int kTraditional = 2;
constexpr int kEnglish = 3;

// The language list names each language in its own script, in every interface.
const QStringList kLanguageNames = {QStringLiteral("简体中文"), QStringLiteral("繁体中文"),
                                    QStringLiteral("繁體中文")};

// What a window of `language` must not show.
QString Offence(int language, const QString& text) {
  if (language == kEnglish) return voltarc::testing::HasCjk(text.toStdString()) ? QStringLiteral("Chinese") : QString();
  if (language == kTraditional) {
    const std::u32string simplified = voltarc::testing::SimplifiedOnlyIn(text.toStdString());
    if (!simplified.empty()) return QStringLiteral("Simplified-only ") + QString::fromStdU32String(simplified);
  }
  return {};
}

// "where: text" of every text under the windows read so far that its language should not show.
class TextFinder {
 public:
  explicit TextFinder(int language = kEnglish) : language_(language) {}
  void Check(const QString& where, const QString& text) {
    if (text.isEmpty() || kLanguageNames.contains(text)) return;
    const QString offence = Offence(language_, text);
    if (!offence.isEmpty()) found_ << where + ": " + text + "  [" + offence + "]";
  }

  void Walk(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
      const QString where = Name(w);
      Check(where + "/title", w->windowTitle());
      Check(where + "/tooltip", w->toolTip());
      Check(where + "/whatsThis", w->whatsThis());
      if (auto* l = qobject_cast<QLabel*>(w)) Check(where, l->text());
      if (auto* b = qobject_cast<QAbstractButton*>(w)) Check(where, b->text());
      if (auto* g = qobject_cast<QGroupBox*>(w)) Check(where, g->title());
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        Check(where, e->text());
        Check(where + "/placeholder", e->placeholderText());
      }
      if (auto* e = qobject_cast<QPlainTextEdit*>(w)) Check(where, e->toPlainText());
      if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) Check(where + "/item", c->itemText(i));
      if (auto* t = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < t->count(); ++i) {
          Check(where + "/tab", t->tabText(i));
          Check(where + "/tabtip", t->tabToolTip(i));
        }
      if (auto* list = qobject_cast<QListWidget*>(w))
        for (int i = 0; i < list->count(); ++i) Check(where + "/item", list->item(i)->text());
      if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        for (int c = 0; c < tree->columnCount(); ++c) Check(where + "/header", tree->headerItem()->text(c));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) WalkTree(where, tree->topLevelItem(i));
      } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        WalkModel(where, view->model());
      }
      if (auto* m = qobject_cast<QMenuBar*>(w))
        for (QAction* a : m->actions()) Check(where + "/menu", a->text());
      if (auto* page = qobject_cast<CurvePageView*>(w))
        for (int i = 0; i < ReadoutBar::kSlots; ++i) Check(where + "/readout", page->readoutBar()->Slot(i));
      if (auto* plot = qobject_cast<QCustomPlot*>(w)) {
        for (QCPAxisRect* rect : plot->axisRects())
          for (QCPAxis* axis : rect->axes()) Check(where + "/axis", axis->label());
        for (int i = 0; i < plot->plottableCount(); ++i) Check(where + "/series", plot->plottable(i)->name());
        for (QCPLayoutElement* e : plot->plotLayout()->elements(true))
          if (auto* text = qobject_cast<QCPTextElement*>(e)) Check(where + "/chart", text->text());
      }
    }
  }

  const QStringList& found() const { return found_; }

 private:
  static QString Name(const QObject* o) {
    return QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#') + o->objectName();
  }
  void WalkTree(const QString& where, QTreeWidgetItem* item) {
    Check(where + "/line", item->text(0));
    for (int i = 0; i < item->childCount(); ++i) WalkTree(where, item->child(i));
  }
  void WalkModel(const QString& where, QAbstractItemModel* model) {
    if (!model) return;
    for (int c = 0; c < model->columnCount(); ++c)
      Check(where + "/header", model->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < model->rowCount(); ++r)
      for (int c = 0; c < model->columnCount(); ++c)
        Check(where + "/cell", model->data(model->index(r, c)).toString());
  }

  QStringList found_;
  int language_ = kEnglish;
};

// Reads the modal dialog that `open` runs once it shows, then closes it.
void ReadModal(TextFinder& finder, const std::function<void()>& open) {
  bool read = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || read) return;
    read = true;
    QTest::qWait(300);  // the dialog's first replies from the meter
    finder.Walk(modal);
    modal->close();
  });
  poll.start(20);
  open();
  QVERIFY(read);
}

}  // namespace

class WindowsTextTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void everyWindowSpeaksItsLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("english") << kEnglish;
    QTest::newRow("traditional") << kTraditional;
  }
  void everyWindowSpeaksItsLanguage() {
    QFETCH(int, language);
    if (language == kTraditional && !voltarc::testing::SimplifiedOnlyCharacters())
      QFAIL("OpenCC's character table is missing: install the opencc package (scripts/setup)");
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    AppSettings settings(root / "config.ini", root / "data");
    settings.SetLanguage(language);
    const QList<QTranslator*> translators = InstallTranslators(*qApp, LanguageSuffix(language));
    TextFinder finder(language);
    // Every notice a window raises, answered at once.
    ScopedNoticeHook notices([&finder](QWidget*, const Notice& n) {
      finder.Check(QStringLiteral("notice/caption"), n.caption);
      finder.Check(QStringLiteral("notice"), n.text);
      return false;
    });
    {
      ShellOptions o;
      o.simulate = true;
      o.scenario.pdPartner = sim::PdPartner::Charger;
      o.scenario.chargerProtocols = sim::kChargerQc;
      MainWindow window(settings, o);
      window.show();
      QVERIFY(QTest::qWaitFor([&] { return window.session().mode() == LinkMode::Online; }, kWaitMs));

      // A recording on a curve page: readout strip, series, axes, log lines.
      QVERIFY(voltarc::testing::RecordAFewPoints(window, kWaitMs));

      window.SetSettingsDialogRunner([&](SettingsDialog& dlg) { finder.Walk(&dlg); });
      window.OpenSettingsDialog();

      // The meter settings once the meter's settings and groups are read, then a group read
      // into an offline page.
      bool maxRecordShown = false;
      QVERIFY(voltarc::testing::ReadAGroupIntoAnOfflinePage(window, kWaitMs, [&](MeterSettingsDialog& dlg) {
        maxRecordShown = !dlg.findChild<QLabel*>(QStringLiteral("maxRecordLabel"))->text().isEmpty();
        finder.Walk(&dlg);
      }));
      QVERIFY(maxRecordShown);

      ReadModal(finder, [&] { window.OpenCalibrationDialog(); });
      window.SetUpdateDialogRunner([&](FirmwareUpdateDialog& dlg) {
        dlg.show();
        QTest::qWait(300);
        finder.Walk(&dlg);
      });
      window.OpenUpdateDialog();
      ReadModal(finder, [&] { window.showAbout(); });

      // The PD analyser in Sniffer mode with the charger's offer decoded.
      window.OpenPdAnalyser();
      PdAnalyserWindow* pd = window.pdAnalyser();
      pd->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
      QVERIFY(QTest::qWaitFor([&] { return pd->model()->rowCount() > 0; }, kWaitMs));
      emit pd->list()->clicked(pd->model()->index(0, 0));
      QVERIFY(pd->tree()->topLevelItemCount() > 0);
      finder.Walk(pd);

      // The main window last: the pages, the trigger panel and the log of all the above.
      finder.Walk(&window);
      pd->close();
    }
    for (QTranslator* t : translators) {
      qApp->removeTranslator(t);
      delete t;
    }
    for (const QString& f : finder.found()) qInfo("%s", qPrintable(f));  // each in full, however many
    QVERIFY2(finder.found().isEmpty(), qPrintable(QString::number(finder.found().size()) + " texts, listed above"));
  }
};

QTEST_MAIN(WindowsTextTest)
#include "windows_text_test.moc"
