// TextProgressBar: a progress bar that paints its percentage as text over the bar, whatever
// the style does with a progress bar's own text.
#pragma once
#include <QProgressBar>

namespace voltarc::ui {

class TextProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit TextProgressBar(QWidget* parent = nullptr);
  // 0 to 100, from the range and the position.
  int percent() const;
  // Moves one step (the control's step is 1).
  void stepIt();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace voltarc::ui
