// Every text a user can see in the windows, in each language: under English no Chinese
// character is left (only the language list names its languages in their own script), the
// Traditional interface shows no Simplified-only text, and at the minimum window size no
// label is cut, in any language, also at twice the scale.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <memory>
#include <qcustomplot.h>

#include "core/config/settings.h"
#include "tests/support/simplified_only.h"
#include "tests/ui/window_fit.h"
#include "ui/app/languages.h"
#include "ui/app/notices.h"
#include "ui/app/main_window.h"
#include "ui/record/recording_control_panel.h"
#include "ui/record/recording_controller.h"
#include "ui/view/settings_dialog.h"
#include "ui/view/curve_page_view.h"
#include "ui/view/dashboard_widget.h"

using namespace voltarc;
using namespace voltarc::ui;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 15000;  // generous: the machine is shared
constexpr int kTenSps = 1;

// The language list shows each language in its own script, in every interface.
const QStringList kLanguageNames = {QStringLiteral("简体中文"), QStringLiteral("繁体中文"),
                                    QStringLiteral("繁體中文")};

bool IsCjk(QChar c) {
  const ushort u = c.unicode();
  return (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

bool HasCjk(const QString& s) {
  for (QChar c : s)
    if (IsCjk(c)) return true;
  return false;
}

// Characters OpenCC's table gives only as Simplified.
bool HasSimplifiedOnly(const QString& s) { return !voltarc::testing::SimplifiedOnlyIn(s.toStdString()).empty(); }

struct Seen {
  QString where;
  QString text;
};

void Add(QList<Seen>& out, const QString& where, const QString& text) {
  if (!text.isEmpty() && !kLanguageNames.contains(text)) out.append({where, text});
}

QString Name(const QObject* o) {
  return QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#') + o->objectName();
}

// Every text, tooltip, item, tab, legend entry, axis title and chart text under `root`.
QList<Seen> VisibleTexts(QWidget* root) {
  QList<Seen> out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  Add(out, Name(root) + "/title", root->windowTitle());
  for (QWidget* w : widgets) {
    const QString where = Name(w);
    Add(out, where + "/tooltip", w->toolTip());
    Add(out, where + "/whatsThis", w->whatsThis());
    if (auto* l = qobject_cast<QLabel*>(w)) Add(out, where, l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) Add(out, where, b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) Add(out, where, g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      Add(out, where, e->text());
      Add(out, where + "/placeholder", e->placeholderText());
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) Add(out, where, e->toPlainText());
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) Add(out, where + "/item", c->itemText(i));
    if (auto* t = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < t->count(); ++i) {
        Add(out, where + "/tab", t->tabText(i));
        Add(out, where + "/tabtip", t->tabToolTip(i));
      }
    }
    if (auto* m = qobject_cast<QMenuBar*>(w))
      for (QAction* a : m->actions()) Add(out, where + "/menu", a->text());
    if (auto* page = qobject_cast<ui::CurvePageView*>(w))
      for (int i = 0; i < ReadoutBar::kSlots; ++i) Add(out, where + "/readout", page->readoutBar()->Slot(i));
    if (auto* plot = qobject_cast<QCustomPlot*>(w)) {
      for (QCPAxisRect* rect : plot->axisRects())
        for (QCPAxis* axis : rect->axes()) Add(out, where + "/axis", axis->label());
      for (int i = 0; i < plot->plottableCount(); ++i) Add(out, where + "/series", plot->plottable(i)->name());
      for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot->item(i))) Add(out, where + "/item", text->text());
      for (QCPLayoutElement* e : plot->plotLayout()->elements(true))
        if (auto* text = qobject_cast<QCPTextElement*>(e)) Add(out, where + "/chart", text->text());
    }
  }
  return out;
}

// Labels and buttons whose text needs more room than they got (the window-fit test's check).
QStringList Clipped(QWidget* root) { return voltarc::testing::ClippedTexts(root); }

// The program over the simulated meter in one language, with a recording on a curve page.
struct Program {
  QTemporaryDir dir;
  std::unique_ptr<AppSettings> settings;
  QList<QTranslator*> translators;
  ScopedNoticeHook notices{[](QWidget*, const Notice&) { return false; }};
  std::unique_ptr<MainWindow> window;

  explicit Program(int language) {
    const fs::path root = dir.path().toStdString();
    settings = std::make_unique<AppSettings>(root / "config.ini", root / "data");
    settings->SetLanguage(language);
    translators = InstallTranslators(*qApp, LanguageSuffix(language));
    ShellOptions o;
    o.simulate = true;
    window = std::make_unique<MainWindow>(*settings, o);
  }
  ~Program() {
    window.reset();
    for (QTranslator* t : translators) {
      qApp->removeTranslator(t);
      delete t;
    }
  }
  bool ConnectAndRecord() {
    window->show();
    if (!QTest::qWaitFor([&] { return window->session().mode() == LinkMode::Online; }, kWaitMs)) return false;
    auto* panel = window->recording()->controlPage();
    panel->rateCombo()->setCurrentIndex(kTenSps);
    panel->runPauseButton()->click();
    ui::CurvePageView* page = window->recording()->newestPage();
    return page && QTest::qWaitFor([&] { return page->model().store->Count() >= 3; }, kWaitMs) &&
           QTest::qWaitFor([&] { return !page->readoutBar()->Slot(2).isEmpty(); }, kWaitMs);
  }
  QList<Seen> AllTexts() {
    QList<Seen> seen = VisibleTexts(window.get());
    // The settings dialog, as the button opens it.
    window->SetSettingsDialogRunner([&](SettingsDialog& dlg) { seen += VisibleTexts(&dlg); });
    window->OpenSettingsDialog();
    return seen;
  }
};

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void englishShowsNoChinese() {
    Program p(3);
    QVERIFY(p.ConnectAndRecord());
    QStringList chinese;
    for (const Seen& s : p.AllTexts())
      if (HasCjk(s.text)) chinese << s.where + ": " + s.text;
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
  }

  void traditionalShowsNoSimplifiedOnlyText() {
    QVERIFY2(voltarc::testing::SimplifiedOnlyCharacters().has_value(), "install the opencc package (scripts/setup)");
    Program p(2);
    QVERIFY(p.ConnectAndRecord());
    QStringList simplified;
    for (const Seen& s : p.AllTexts())
      if (HasSimplifiedOnly(s.text)) simplified << s.where + ": " + s.text;
    QVERIFY2(simplified.isEmpty(), qPrintable(simplified.join(QLatin1Char('\n'))));
  }

  void noLabelIsCutAtTheMinimumSize_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("simplified") << 1;
    QTest::newRow("traditional") << 2;
    QTest::newRow("english") << 3;
  }
  void noLabelIsCutAtTheMinimumSize() {
    QFETCH(int, language);
    Program p(language);
    QVERIFY(p.ConnectAndRecord());
    p.window->resize(p.window->minimumSize());
    QTest::qWait(100);
    QStringList cut = Clipped(p.window.get());
    // The settings dialog at the size it opens with.
    p.window->SetSettingsDialogRunner([&](SettingsDialog& dlg) {
      dlg.show();
      dlg.resize(dlg.minimumSizeHint().expandedTo(dlg.minimumSize()));
      QTest::qWait(50);
      cut += Clipped(&dlg);
      dlg.hide();
    });
    p.window->OpenSettingsDialog();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
