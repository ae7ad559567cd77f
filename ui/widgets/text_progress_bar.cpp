/*
 * Draws the progress bar through the style with its own text off, then paints the percentage
 * centred over it; percent() maps the value within the range to 0–100 using 64-bit arithmetic, so
 * wide ranges cannot overflow.
 */
#include "ui/widgets/text_progress_bar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>

namespace voltarc::ui {

TextProgressBar::TextProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);  // the text is painted here, the same on every style
  setRange(0, 100);
  setValue(0);
}

int TextProgressBar::percent() const {
  const qint64 span = qint64(maximum()) - minimum();
  if (span <= 0) return 0;
  // For example, a range of 0..200 with value 50 gives 50*100/200 = 25.
  const qint64 p = (qint64(value()) - minimum()) * 100 / span;
  return int(std::clamp<qint64>(p, 0, 100));
}

void TextProgressBar::stepIt() { setValue(std::min(maximum(), value() + 1)); }

void TextProgressBar::paintEvent(QPaintEvent* event) {
  // The bar is painted first so the text lands on top of it.
  QProgressBar::paintEvent(event);
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(rect(), Qt::AlignCenter, QString::number(percent()) + QLatin1Char('%'));
}

}  // namespace voltarc::ui
