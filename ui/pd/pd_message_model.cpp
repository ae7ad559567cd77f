/*
 * Shows the capture store as a flat table whose row count is only what the last Refresh published
 * (rows_). Cells are read from the store when drawn, and the texts of the last row read are cached
 * and rendered once. Refresh consumes the store's change record and turns it into a model reset, a
 * dataChanged range and row inserts. PdHeaderView paints each header section as a gradient with a
 * centred title.
 */
#include "ui/pd/pd_message_model.h"

#include <QBrush>
#include <QCoreApplication>
#include <QPainter>
#include <algorithm>

#include "ui/app/core_text.h"

namespace voltarc::ui {

namespace {
QColor ToQColor(const pd::Rgb& c) { return QColor(c.r, c.g, c.b); }
}  // namespace

PdMessageModel::PdMessageModel(pd::PdCaptureStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {}

// A flat table: no index has child rows or columns.
int PdMessageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int PdMessageModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : pd::kColumnCount; }

// Reads the store only when a different row is asked for, so the seven cells of one row cost one
// store read and one rendering.
const pd::RowTexts& PdMessageModel::Texts(int row) const {
  if (row != cachedRow_) {
    cached_ = store_.Row(std::size_t(row));
    for (std::size_t c = 0; c < shown_.size(); ++c) shown_[c] = Rendered(cached_.text[c]);
    cachedRow_ = row;
  }
  return cached_;
}

QVariant PdMessageModel::data(const QModelIndex& index, int role) const {
  // Checks both counts, because the store may hold fewer rows than were last published until the
  // next Refresh.
  if (!index.isValid() || index.row() >= rows_ || std::size_t(index.row()) >= store_.rowCount()) return {};
  const auto c = std::size_t(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {  // the full text of a cell too narrow for it
      // Called only to fill shown_, which holds the rendered texts.
      Texts(index.row());
      return shown_[c];
    }
    case Qt::BackgroundRole: {
      const auto& colour = Texts(index.row()).colour[c];
      // Cells without their own colour use the list background.
      return QBrush(colour ? ToQColor(*colour) : ToQColor(pd::kListBackground));
    }
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    case Qt::FontRole:
      return rowFont_;
    default:
      return {};
  }
}

QVariant PdMessageModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= pd::kColumnCount) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Rendered(pd::kColumns[std::size_t(section)].header);
  return {};
}

bool PdMessageModel::Refresh() {
  // The store's change record is read here only, on the UI thread.
  const auto changes = store_.TakeChanges();
  // Drops the cached row, because its texts may have changed in the store.
  cachedRow_ = -1;
  // Qt counts rows in int, so a larger store is capped at INT32_MAX rows.
  const int now = int(std::min<std::size_t>(changes.rowsNow, std::size_t(INT32_MAX)));
  // Removed rows cannot be published as inserts or changes, so a reset or a shrink resets the
  // whole model.
  if (changes.reset || now < rows_) {
    beginResetModel();
    rows_ = now;
    endResetModel();
    return true;
  }
  bool any = false;
  // Example: rows_ = 10, firstChanged = 8 and rowsNow = 12 mark rows 8-9 as changed, insert rows
  // 10-11 and return true.
  if (changes.firstChanged < changes.rowsBefore && rows_ > 0) {
    emit dataChanged(index(int(changes.firstChanged), 0), index(rows_ - 1, pd::kColumnCount - 1));
    any = true;
  }
  if (now > rows_) {
    beginInsertRows({}, rows_, now - 1);
    rows_ = now;
    endInsertRows();
    any = true;
  }
  return any;
}

PdHeaderView::PdHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  QFont f(QStringLiteral("黑体"));
  f.setPixelSize(15);
  setFont(f);
  setDefaultAlignment(Qt::AlignCenter);
  setSectionsClickable(false);
  setHighlightSections(false);
}

void PdHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  // One pixel row at a time, each darker by 5 in every component, never below 0.
  for (int y = 0; y < rect.height(); ++y) {
    const int d = pd::kHeaderStepDarker * y;
    painter->setPen(QColor(std::max(0, pd::kHeaderTop.r - d), std::max(0, pd::kHeaderTop.g - d),
                           std::max(0, pd::kHeaderTop.b - d)));
    painter->drawLine(rect.left(), rect.top() + y, rect.right(), rect.top() + y);
  }
  // A grey line on each section's right edge separates the titles.
  painter->setPen(QColor(128, 128, 128));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->setPen(Qt::black);
  painter->setFont(font());
  // Draws an empty title when no model is set.
  painter->drawText(rect, Qt::AlignCenter, model() ? model()->headerData(logicalIndex, orientation()).toString() : QString());
  painter->restore();
}

}  // namespace voltarc::ui
