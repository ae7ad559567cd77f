// A check box whose text wraps onto further lines when its column is narrower than the
// text (long translations in the fixed-width right column), instead of being cut.
#pragma once
#include <QCheckBox>

namespace voltarc::ui {

class WrapCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit WrapCheckBox(QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  int indicatorRoom() const;  // indicator and the gap before the text
  static constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
};

}  // namespace voltarc::ui
