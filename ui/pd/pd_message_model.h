// The PD message list as a table model over the capture store, and its header painted as
// a vertical gradient. The model reads row texts from the store when a cell is drawn, so a
// list of a million rows costs nothing until it is scrolled to; changes are published by
// Refresh(), which the window calls on a timer, never once per message.
#pragma once
#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QString>
#include <array>

#include "core/pd/pd_store.h"

namespace voltarc::ui {

class PdMessageModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit PdMessageModel(pd::PdCaptureStore& store, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Publishes what changed in the store since the last call; returns true when rows were
  // added or changed.
  bool Refresh();
  void SetRowFont(const QFont& font) { rowFont_ = font; }

 private:
  pd::PdCaptureStore& store_;
  int rows_ = 0;  // rows the view knows of
  QFont rowFont_;
  // The texts of the row drawn last (a row's seven cells are asked for together).
  mutable int cachedRow_ = -1;
  mutable pd::RowTexts cached_;
  mutable std::array<QString, pd::kColumnCount> shown_;  // cached_ in the window's language
  const pd::RowTexts& Texts(int row) const;
};

// The list's header: a vertical gradient from RGB(180,180,200) getting darker by 5 a pixel
// row, centred black titles.
class PdHeaderView final : public QHeaderView {
  Q_OBJECT
 public:
  explicit PdHeaderView(QWidget* parent = nullptr);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace voltarc::ui
