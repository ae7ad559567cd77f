#include "ui/widgets/wrap_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <climits>

namespace voltarc::ui {

WrapCheckBox::WrapCheckBox(QWidget* parent) : QCheckBox(parent) {
  // A check box keeps the height of one line; this one grows with its lines.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int WrapCheckBox::indicatorRoom() const {
  return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

int WrapCheckBox::heightForWidth(int width) const {
  const int textWidth = std::max(1, width - indicatorRoom());
  const QRect text = fontMetrics().boundingRect(QRect(0, 0, textWidth, INT_MAX), kTextFlags, this->text());
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  return std::max(QCheckBox::sizeHint().height(), std::max(indicator, text.height()) + 2);
}

QSize WrapCheckBox::sizeHint() const { return QCheckBox::sizeHint(); }

QSize WrapCheckBox::minimumSizeHint() const {
  int longestWord = 0;
  for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, fontMetrics().horizontalAdvance(word));
  // As a wrapping label: the height comes from heightForWidth once the width is known.
  return {indicatorRoom() + longestWord + 2, QCheckBox::sizeHint().height()};
}

void WrapCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text.clear();
  p.drawControl(QStyle::CE_CheckBox, opt);  // indicator and focus
  const QRect textRect = rect().adjusted(indicatorRoom(), 0, 0, 0);
  style()->drawItemText(&p, textRect, kTextFlags, palette(), isEnabled(), text(), QPalette::WindowText);
}

}  // namespace voltarc::ui
