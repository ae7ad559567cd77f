/*
 * Draws the PD markers kept by MarkerLayer, with markers_ always sorted by time so that hit tests
 * and draws can binary-search the visible time range. SetMarkers sorts the whole list, while
 * Append merges only a new batch and moves the selection index to follow its marker. A raster draw
 * writes one pixel per line into a short strip that is tiled down the plot, then draws the
 * selected marker as a wider bar. Labels are packed into up to three rows from cached pixmaps and
 * copied into a single band image. A vectorized painter gets real lines and text instead.
 */
#include "ui/view/chart_markers.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>

namespace voltarc::ui {

namespace {

constexpr int kLabelRows = 3;     // labels that do not fit on the first row try the next
constexpr int kLabelGap = 4;      // pixels between two labels of a row
constexpr int kLabelPadding = 2;  // pixels around a label's text
// When the label cache reaches this many images it is emptied whole, not trimmed.
constexpr int kMaxCachedLabels = 512;
constexpr int kStripRows = 16;  // rows of the line strip tiled down the plot

// Strict less-than, so the stable sorts keep markers with equal times in their given order.
bool ByTime(const ChartMarker& a, const ChartMarker& b) { return a.time < b.time; }

}  // namespace

// The "markers" layer is created above "main" only once per plot; later layers on the same plot
// reuse it.
MarkerLayer::MarkerLayer(QCPAxisRect* rect) : QCPLayerable(rect->parentPlot()), rect_(rect) {
  shown_.fill(true);
  font_.setPointSize(7);
  QCustomPlot* plot = rect->parentPlot();
  if (!plot->layer(QStringLiteral("markers")))
    plot->addLayer(QStringLiteral("markers"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
  setLayer(QStringLiteral("markers"));
}

void MarkerLayer::SetMarkers(std::vector<ChartMarker> markers) {
  markers_ = std::move(markers);
  // Any old selection index would now point at an unrelated marker, so it is reset.
  std::stable_sort(markers_.begin(), markers_.end(), ByTime);
  selected_ = -1;
}

void MarkerLayer::Append(std::span<const ChartMarker> markers) {
  if (markers.empty()) return;
  // Appending keeps the vector sorted only if the batch is sorted and starts no earlier than the
  // current last time. For example, with a last time of 5, a batch [5, 6] is in order, but [4, 6]
  // needs the merge.
  const bool inOrder = std::is_sorted(markers.begin(), markers.end(), ByTime) &&
                       (markers_.empty() || markers_.back().time <= markers.front().time);
  const std::size_t before = markers_.size();
  markers_.insert(markers_.end(), markers.begin(), markers.end());
  if (inOrder) return;
  // Keep the selection on the same marker through the sort.
  const ChartMarker* sel = selected_ >= 0 ? &markers_[std::size_t(selected_)] : nullptr;
  // The time and row are copied because the sort and merge move the elements under the pointer.
  const double selTime = sel ? sel->time : 0;
  const int selRow = sel ? sel->pdRow : -1;
  // Only the new tail is sorted; the old prefix is already sorted, so a linear merge finishes the
  // job.
  std::stable_sort(markers_.begin() + std::ptrdiff_t(before), markers_.end(), ByTime);
  std::inplace_merge(markers_.begin(), markers_.begin() + std::ptrdiff_t(before), markers_.end(), ByTime);
  // The first marker with the same time and row wins, so markers that share both of these can
  // shift the selection to the earlier one.
  if (selected_ >= 0) {
    selected_ = -1;
    for (std::size_t i = 0; i < markers_.size(); ++i)
      if (markers_[i].time == selTime && markers_[i].pdRow == selRow) {
        selected_ = int(i);
        break;
      }
  }
}

void MarkerLayer::Clear() {
  markers_.clear();
  selected_ = -1;
}

// The enum values 0 to 7 index shown_ in the same order as kMarkerKinds.
void MarkerLayer::SetKindShown(MarkerKind kind, bool shown) { shown_[std::size_t(kind)] = shown; }

double MarkerLayer::PixelOf(int index) const {
  return rect_->axis(QCPAxis::atBottom)->coordToPixel(markers_.at(std::size_t(index)).time);
}

// A point above or below the rect, or more than kHitPixels beside it, misses. Otherwise
// ±kHitPixels become a time window, the first marker at or after t0 is found by binary search, and
// the shown markers up to t1 are scanned for the nearest line.
int MarkerLayer::MarkerAt(QPointF pixel) const {
  const QRect r = rect_->rect();
  if (markers_.empty() || pixel.y() < r.top() || pixel.y() > r.bottom() || pixel.x() < r.left() - kHitPixels ||
      pixel.x() > r.right() + kHitPixels)
    return -1;
  QCPAxis* x = rect_->axis(QCPAxis::atBottom);
  double t0 = x->pixelToCoord(pixel.x() - kHitPixels), t1 = x->pixelToCoord(pixel.x() + kHitPixels);
  // A reversed axis maps the left pixel to the later time.
  if (t0 > t1) std::swap(t0, t1);
  auto it = std::lower_bound(markers_.begin(), markers_.end(), t0,
                             [](const ChartMarker& m, double t) { return m.time < t; });
  int best = -1;
  // The extra half pixel accepts a line exactly kHitPixels away: a pointer at x=100 with a line at
  // 104 gives d=4 < 4.5. Ties keep the earlier marker.
  double bestDistance = kHitPixels + 0.5;
  for (; it != markers_.end() && it->time <= t1; ++it) {
    if (!shown_[std::size_t(it->kind)]) continue;
    const double d = std::fabs(x->coordToPixel(it->time) - pixel.x());
    if (d < bestDistance) {
      bestDistance = d;
      best = int(it - markers_.begin());
    }
  }
  return best;
}

// This is a linear scan, so it returns the earliest marker in time order that carries the row.
int MarkerLayer::MarkerOfRow(int row) const {
  if (row < 0) return -1;
  for (std::size_t i = 0; i < markers_.size(); ++i)
    if (markers_[i].pdRow == row) return int(i);
  return -1;
}

// Without antialiasing, the one-pixel lines and the selection bar cover whole pixels.
void MarkerLayer::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(false); }

// Clipping to the axis rect keeps lines and labels off the axes.
QRect MarkerLayer::clipRect() const { return rect_->rect(); }

// The key includes the kind (the text colour) and the ratio, so the same text gets a separate
// image per kind and per screen scale. The returned reference lasts only until a later call
// inserts or clears.
const QImage& MarkerLayer::LabelImage(const ChartMarker& m, qreal ratio) {
  const QString key = QString::number(int(m.kind)) + QLatin1Char('|') + QString::number(ratio) +
                      QLatin1Char('|') + m.label;
  auto it = labels_.constFind(key);
  if (it != labels_.constEnd()) return *it;
  if (labels_.size() >= kMaxCachedLabels) labels_.clear();
  const QFontMetrics fm(font_);
  // The size is in logical pixels; the image is ratio times larger and tagged with the ratio, so
  // it paints at the logical size.
  const QSize size(fm.horizontalAdvance(m.label) + 2 * kLabelPadding, fm.height() + 2 * kLabelPadding);
  QImage px(size * ratio, QImage::Format_ARGB32_Premultiplied);
  px.setDevicePixelRatio(ratio);
  px.fill(QColor(0, 0, 0, 140));
  QPainter p(&px);
  p.setFont(font_);
  p.setPen(QColor::fromRgb(SpecOf(m.kind).colour));
  p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, m.label);
  p.end();
  return *labels_.insert(key, px);
}

void MarkerLayer::draw(QCPPainter* painter) {
  // This is reset before the early returns, so LabelsDrawn reports 0 when nothing is visible.
  labelsDrawn_ = 0;
  if (markers_.empty()) return;
  QCPAxis* x = rect_->axis(QCPAxis::atBottom);
  const QRect r = rect_->rect();
  QCPRange range = x->range();
  // Lines one pixel outside still touch the rect's edge.
  const double slack = range.size() / std::max(1, r.width());
  auto lo = std::lower_bound(markers_.begin(), markers_.end(), range.lower - slack,
                             [](const ChartMarker& m, double t) { return m.time < t; });
  auto hi = std::upper_bound(lo, markers_.end(), range.upper + slack,
                             [](double t, const ChartMarker& m) { return t < m.time; });
  if (lo == hi) return;

  // Lines: the raster engine fills a one-pixel-wide rectangle row by row, a call per row,
  // so a thousand full-height lines cost milliseconds. Instead one short strip as wide as
  // the plot gets a pixel of each line, and is tiled down the plot in a single call: the
  // cost is the plot's area once, however many lines.
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  // A vectorized painter gets real lines and text instead of raster images.
  const bool vector = painter->modes().testFlag(QCPPainter::pmVectorized);
  std::array<QColor, kMarkerKindCount> colours;
  for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = QColor::fromRgb(kMarkerKinds[k].colour);
  const int top = r.top(), height = r.height();
  // The width is in device pixels: 400 logical pixels at ratio 1.5 give 600.
  const int stripWidth = int(std::ceil(r.width() * ratio));
  // The strip is reallocated only when the plot's width or the ratio changes, and is reused
  // otherwise.
  if (strip_.width() != stripWidth || strip_.height() != kStripRows)
    strip_ = QImage(stripWidth, kStripRows, QImage::Format_ARGB32_Premultiplied);
  strip_.fill(Qt::transparent);
  bool any = false;
  for (auto it = lo; it != hi; ++it) {
    const std::size_t k = std::size_t(it->kind);
    if (!shown_[k]) continue;
    const double px = x->coordToPixel(it->time);
    if (vector) {
      painter->setPen(QPen(colours[k], 0));
      painter->drawLine(QLineF(std::round(px), top, std::round(px), r.bottom()));
      continue;
    }
    // Several markers on one column overwrite each other, so the last in time order shows its
    // colour.
    const int column = int(std::lround((px - r.left()) * ratio));
    if (column < 0 || column >= stripWidth) continue;
    for (int row = 0; row < kStripRows; ++row)
      reinterpret_cast<QRgb*>(strip_.scanLine(row))[column] = kMarkerKinds[k].colour;
    any = true;
  }
  if (any) {
    strip_.setDevicePixelRatio(ratio);
    painter->drawTiledPixmap(QRectF(r.left(), top, stripWidth / ratio, height), QPixmap::fromImage(strip_));
  }
  // Because lo - begin is never negative, a selection of -1 fails the first test and markers_ is
  // not indexed with it.
  const bool selectedInView = selected_ >= int(lo - markers_.begin()) && selected_ < int(hi - markers_.begin()) &&
                              shown_[std::size_t(markers_[std::size_t(selected_)].kind)];
  if (selectedInView) {
    const ChartMarker& m = markers_[std::size_t(selected_)];
    const int column = int(std::lround(x->coordToPixel(m.time)));
    // This is a 3-pixel bar centred on the line in its kind's colour, drawn over the tiled strip.
    painter->fillRect(QRect(column - 1, top, 3, height), colours[std::size_t(m.kind)]);
  }

  // Labels: left to right, each on the first row where it does not touch the one before.
  // Labels never overlap, so each is copied row by row into a clear band over the plot's
  // top, and the band is drawn once (a draw call per label costs far more than its pixels).
  std::array<double, kLabelRows> rowFree;
  // A very low start makes every row free for the first label.
  rowFree.fill(-1e9);
  // The height is the text height, the padding on both sides, and one pixel between rows.
  const int rowHeight = QFontMetrics(font_).height() + 2 * kLabelPadding + 1;
  if (vector) painter->setFont(font_);
  const int bandHeight = int(std::ceil((2 + kLabelRows * rowHeight) * ratio));
  if (!vector) {
    if (band_.width() != stripWidth || band_.height() != bandHeight)
      band_ = QImage(stripWidth, bandHeight, QImage::Format_ARGB32_Premultiplied);
    band_.fill(Qt::transparent);
  }
  for (auto it = lo; it != hi; ++it) {
    if (!shown_[std::size_t(it->kind)] || it->label.isEmpty()) continue;
    const double column = std::round(x->coordToPixel(it->time));
    const double left = column + 2;
    // Markers are sorted, so once a label would start past the right edge every later one would
    // too.
    if (left >= r.right()) break;
    int row = 0;
    while (row < kLabelRows && left < rowFree[std::size_t(row)]) ++row;
    // With all rows busy, the label is dropped and not counted.
    if (row == kLabelRows) continue;
    const QPointF at(left, top + 2 + row * rowHeight);
    double width;
    if (vector) {
      const QFontMetrics fm(font_);
      width = fm.horizontalAdvance(it->label) + 2 * kLabelPadding;
      painter->setPen(QColor::fromRgb(SpecOf(it->kind).colour));
      painter->drawText(QRectF(at, QSizeF(width, rowHeight - 1)), Qt::AlignCenter, it->label);
    } else {
      const QImage& px = LabelImage(*it, ratio);
      width = px.width() / ratio;
      const int x0 = int(std::lround((left - r.left()) * ratio));
      const int y0 = int(std::lround((at.y() - top) * ratio));
      // The copy is clipped at the band's right edge, and a negative x0 skips the label's pixels
      // entirely.
      const int w = std::min(px.width(), stripWidth - x0);
      for (int j = 0; w > 0 && x0 >= 0 && j < px.height() && y0 + j < bandHeight; ++j)
        std::memcpy(band_.scanLine(y0 + j) + 4 * x0, px.constScanLine(j), std::size_t(4 * w));
    }
    rowFree[std::size_t(row)] = left + width + kLabelGap;
    ++labelsDrawn_;
  }
  if (!vector && labelsDrawn_ > 0) {
    band_.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(r.left(), top), band_);
  }
}

}  // namespace voltarc::ui
