// What a user sees cut: a label's or button's text wider than the widget, a child lying
// outside its parent's visible area, content wider than a scroll area that cannot scroll
// sideways, a table column narrower than its text without the text as a tool tip.
#pragma once
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "ui/app/main_window.h"
#include "ui/maint/meter_settings_dialog.h"
#include "ui/record/offline_readout_controller.h"
#include "ui/record/recording_control_panel.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"

namespace voltarc::testing {

inline QString WidgetName(const QObject* o) {
  return QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#') + o->objectName();
}

// Labels and buttons whose text needs more room than they got (cut at the right or bottom).
inline QStringList ClippedTexts(QWidget* root) {
  QStringList out;
  const QList<QWidget*> widgets = root->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!w->isVisibleTo(root)) continue;
    QString text;
    int room = 0;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->textFormat() == Qt::RichText || l->text().isEmpty()) continue;
      if (l->wordWrap()) {
        // Wrapped: every line must fit in the height it got.
        const int need = l->heightForWidth(l->width());
        if (need > l->height())
          out << QStringLiteral("%1 \"%2\" needs %3 px high, has %4").arg(WidgetName(w), l->text()).arg(need).arg(l->height());
        continue;
      }
      text = l->text();
      room = l->contentsRect().width() - 2 * l->margin() - 2 * std::max(0, l->indent());
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      if (b->text().isEmpty()) continue;
      text = b->text();
      text.remove(QLatin1Char('&'));
      room = b->width() - 8;
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {  // check and radio boxes
      if (b->text().isEmpty()) continue;
      if (b->hasHeightForWidth()) {
        const int need = b->heightForWidth(b->width());
        if (need > b->height())
          out << QStringLiteral("%1 \"%2\" needs %3 px high, has %4").arg(WidgetName(w), b->text()).arg(need).arg(b->height());
      } else if (b->sizeHint().width() > b->width())
        out << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(WidgetName(w), b->text()).arg(b->sizeHint().width()).arg(b->width());
      continue;
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (g->title().isEmpty()) continue;
      text = g->title();
      room = g->width() - 12;
    } else {
      continue;
    }
    const QFontMetrics fm(w->font());
    int need = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) need = std::max(need, fm.horizontalAdvance(line));
    if (need > room) out << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(WidgetName(w), text).arg(need).arg(room);
  }
  return out;
}

// Visible children that stick out of their parent, and scroll areas whose content is wider
// than they are (a side tab or dialog that would need sideways scrolling at its default size).
inline QStringList OutsideParents(QWidget* root) {
  QStringList out;
  const QList<QWidget*> widgets = root->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (w->isWindow() || !w->isVisibleTo(root)) continue;
    QWidget* parent = w->parentWidget();
    if (!parent || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        area && area->viewport() == parent) {
      if (qobject_cast<QAbstractItemView*>(area)) continue;  // editors and index widgets scroll with their cells
      // The content of a scroll area may be taller (it scrolls), not wider, nor shifted sideways.
      if (w->x() < 0 || w->geometry().right() > parent->width() - 1)
        out << QStringLiteral("%1 spans x %2..%3 in a %4 px wide %5")
                   .arg(WidgetName(w))
                   .arg(w->x())
                   .arg(w->geometry().right())
                   .arg(parent->width())
                   .arg(WidgetName(area));
      continue;
    }
    if (parent->parentWidget() && qobject_cast<QAbstractScrollArea*>(parent) &&
        static_cast<QAbstractScrollArea*>(parent)->viewport() != w)
      continue;  // scroll bars and corners of a scroll area
    if (!parent->rect().contains(w->geometry()))
      out << QStringLiteral("%1 at (%2,%3 %4x%5) lies outside %6 (%7x%8)")
                 .arg(WidgetName(w))
                 .arg(w->x())
                 .arg(w->y())
                 .arg(w->width())
                 .arg(w->height())
                 .arg(WidgetName(parent))
                 .arg(parent->width())
                 .arg(parent->height());
  }
  return out;
}

// Columns of a table or tree whose header, or a cell of the visible rows, is wider than the
// column while the cell gives no tool tip with its whole text; and columns the user cannot widen.
inline QStringList NarrowColumns(QWidget* root) {
  QStringList out;
  const QList<QAbstractItemView*> views = root->findChildren<QAbstractItemView*>();
  for (QAbstractItemView* view : views) {
    if (!view->isVisibleTo(root) || !view->model()) continue;
    QHeaderView* header = nullptr;
    if (auto* t = qobject_cast<QTableView*>(view)) header = t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(view)) header = t->header();
    if (!header || header->isHidden()) continue;
    QAbstractItemModel* model = view->model();
    const QFontMetrics fm(view->font());
    const int padding = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 4;
    for (int c = 0; c < header->count(); ++c) {
      if (header->isSectionHidden(c)) continue;
      const bool last = c == header->count() - 1;
      if (!last && header->sectionResizeMode(c) != QHeaderView::Interactive)
        out << QStringLiteral("%1 column %2 cannot be widened").arg(WidgetName(view)).arg(c);
      const QString title = model->headerData(c, Qt::Horizontal).toString();
      const int titleNeed = QFontMetrics(header->font()).horizontalAdvance(title) + 8;
      if (titleNeed > header->sectionSize(c))
        out << QStringLiteral("%1 column %2 \"%3\" needs %4 px, has %5")
                   .arg(WidgetName(view))
                   .arg(c)
                   .arg(title)
                   .arg(titleNeed)
                   .arg(header->sectionSize(c));
      const int rows = std::min(model->rowCount(), 50);
      for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model->index(r, c);
        const QString text = index.data().toString();
        if (text.isEmpty() || fm.horizontalAdvance(text) + padding <= header->sectionSize(c)) continue;
        if (index.data(Qt::ToolTipRole).toString().contains(text)) continue;
        out << QStringLiteral("%1 cell %2,%3 \"%4\" is cut and has no tool tip").arg(WidgetName(view)).arg(r).arg(c).arg(text);
        break;  // one per column
      }
    }
  }
  return out;
}

// Everything above, each line prefixed with `where`.
inline QStringList FitProblems(QWidget* root, const QString& where) {
  QStringList all = ClippedTexts(root) + OutsideParents(root) + NarrowColumns(root);
  for (QString& line : all) line.prepend(where + QStringLiteral(": "));
  return all;
}

// A short recording at 10 SPS on a new curve page, paused and ended once it has points
// and readouts, so the page shows what a user sees after one: false if it did not come.
[[nodiscard]] inline bool RecordAFewPoints(ui::MainWindow& window, int waitMs) {
  constexpr int kTenSps = 1;
  auto* panel = window.recording()->controlPage();
  panel->rateCombo()->setCurrentIndex(kTenSps);
  panel->runPauseButton()->click();
  ui::CurvePageView* page = window.recording()->newestPage();
  if (!page || !QTest::qWaitFor([&] { return page->model().store->Count() >= 3; }, waitMs) ||
      !QTest::qWaitFor([&] { return !page->readoutBar()->Slot(2).isEmpty(); }, waitMs))
    return false;
  panel->runPauseButton()->click();  // paused
  window.recording()->endRecording();
  return true;
}

// Opens the meter settings; once the meter's settings and groups are read, `look` sees the
// dialog, and group 1 is read into a new offline page. False if any of it did not come.
[[nodiscard]] inline bool ReadAGroupIntoAnOfflinePage(ui::MainWindow& window, int waitMs,
                                                       const std::function<void(ui::MeterSettingsDialog&)>& look) {
  bool read = false;
  window.SetMeterSettingsDialogRunner([&](ui::MeterSettingsDialog& dlg) {
    dlg.show();
    read = QTest::qWaitFor([&] { return dlg.logic().groupsRead(); }, waitMs);
    if (read) {
      look(dlg);
      auto* groups = dlg.findChild<QListWidget*>(QStringLiteral("groupList"));
      emit groups->itemDoubleClicked(groups->item(0));
    }
    dlg.hide();
  });
  const int pagesBefore = window.chartTabs()->count();
  window.OpenMeterSettingsDialog();
  return read && QTest::qWaitFor([&] { return window.chartTabs()->count() > pagesBefore; }, waitMs) &&
         QTest::qWaitFor([&] { return !window.offlineReadout()->active(); }, waitMs);
}

}  // namespace voltarc::testing
