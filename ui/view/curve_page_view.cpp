/*
 * Implements one chart tab, in which the plot's curves are never copied into QCustomPlot.
 * CurvePageView builds a QCustomPlot with an elapsed-time ticker, one EnvelopeGraph per series fed
 * from the page's SeriesStore, cached title and legend pictures, and a readout strip. redraw()
 * only queues a replot. Before each replot autoRangeValueAxes re-ranges the value axes, and each
 * EnvelopeGraph rebuilds its per-pixel envelope while drawing. ChartDecorations and ReadoutBar
 * draw through PixmapCache pictures that are re-rendered only when their key changes. The model's
 * time axis, the x axis and the scroll bar are kept in step; the shared syncing_ flag stops each
 * programmatic change from echoing back through the signal handlers.
 */
#include "ui/view/curve_page_view.h"
#include "ui/widgets/qt_text.h"

#include "ui/app/core_text.h"

#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace voltarc::ui {

namespace {

// One second in axis units (days); getTickStep multiplies its step in seconds by this, so 120 s
// becomes 120/86400 days.
constexpr double kSecond = 1.0 / 86400;
// Integer resolution of the scroll bar: the scrollable span of time is mapped onto
// 0..kScrollSteps.
constexpr int kScrollSteps = 10000;


// The default font of both the legend and the readout strip.
QFont LegendFont() {
  QFont f(QStringLiteral("Microsoft Sans Serif"));
  f.setPointSize(8);
  return f;
}

// ObjectMode makes 0..1 run from the top to the bottom of whatever rectangle is filled, so the
// same brush serves the widget and renderImage at any size.
QBrush BackgroundBrush(const ChartStyle& st) {
  QLinearGradient g(0, 0, 0, 1);
  g.setCoordinateMode(QGradient::ObjectMode);
  g.setColorAt(0, st.background);
  g.setColorAt(1, st.DerivedBackground());
  return QBrush(g);
}

// The line colour goes to the base, tick and sub-tick pens; the text colour goes to the tick
// labels and the axis label.
void ColourAxis(QCPAxis* a, const QColor& line, const QColor& text) {
  a->setBasePen(QPen(line));
  a->setTickPen(QPen(line));
  a->setSubTickPen(QPen(line));
  a->setTickLabelColor(text);
  a->setLabelColor(text);
}

// Draws a layerable the way its layer would: clipped, with its antialiasing hint.
struct LayerableAccess : QCPLayerable {
  // Deriving from QCPLayerable lets this take pointers to its protected members and call them on
  // any layerable, such as the title, the legend or legend items.
  static void Draw(QCPLayerable* l, QCPPainter* painter) {
    painter->save();
    // The layerable's clip rect, moved up by one pixel.
    painter->setClipRect((l->*(&LayerableAccess::clipRect))().translated(0, -1));
    (l->*(&LayerableAccess::applyDefaultAntialiasingHint))(painter);
    (l->*(&LayerableAccess::draw))(painter);
    // Restoring keeps this clip and hint from leaking into the next item drawn on the same
    // painter.
    painter->restore();
  }
};

// Colour with alpha, width and style, so any pen change yields a new cache key and a new picture.
QString PenKey(const QPen& pen) {
  return pen.color().name(QColor::HexArgb) + QLatin1Char(',') + QString::number(pen.widthF()) +
         QLatin1Char(',') + QString::number(int(pen.style()));
}

// Position and size both enter the key, so a moved or resized element is rendered again.
QString RectKey(const QRect& r) {
  return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// ---------------------------------------------------------------- PixmapCache

void PixmapCache::Draw(QCPPainter* painter, const QRect& rect, const QString& key,
                       const std::function<void(QCPPainter*)>& paint) {
  // An empty rectangle draws nothing and allocates no zero-sized pixmap.
  if (rect.isEmpty()) return;
  // A vector painter (export) or a scaled or rotated one would show the bitmap blurred or
  // misplaced, so such painters get the content painted directly and uncached.
  if (painter->modes().testFlag(QCPPainter::pmVectorized) ||
      painter->transform().type() > QTransform::TxTranslate) {
    paint(painter);
    return;
  }
  // The pixmap is allocated in device pixels. For example, a 200x30 rect at ratio 2 gives a 400x60
  // pixmap tagged with ratio 2, which draws back at 200x30 logical pixels.
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  // The caller's key is extended with the rect, the pixel ratio and the antialiasing mode, so the
  // same content at another place, on another screen or with other hints is re-rendered.
  const QString fullKey = key + QLatin1Char('|') + RectKey(rect) + QLatin1Char('|') + QString::number(ratio) +
                          (painter->antialiasing() ? QLatin1String("|a") : QLatin1String("|n"));
  // Only one picture is kept, so two keys used alternately re-render on every call.
  if (fullKey != key_ || pixmap_.isNull()) {
    pixmap_ = QPixmap(rect.size() * ratio);
    pixmap_.setDevicePixelRatio(ratio);
    // Transparent, so whatever the paint callback leaves untouched shows what lies beneath.
    pixmap_.fill(Qt::transparent);
    QCPPainter p(&pixmap_);
    p.setRenderHints(painter->renderHints());
    p.setAntialiasing(painter->antialiasing());
    // Shifts the callback's plot coordinates so the rect's top-left lands at the pixmap origin.
    p.translate(-rect.topLeft());
    paint(&p);
    // The pixmap painter must be ended before the pixmap is drawn elsewhere.
    p.end();
    key_ = fullKey;
    // Counts re-renders; exposed through Renders().
    ++renders_;
  }
  // Drawn at the rect's top-left; the pixmap's ratio scales it back to the rect size.
  painter->drawPixmap(rect.topLeft(), pixmap_);
}

// ---------------------------------------------------------------- ChartDecorations

ChartDecorations::ChartDecorations(QCustomPlot* plot, QCPTextElement* title)
    : QCPLayerable(plot), titleElement_(title) {
  // The title and the legend (whose items QCustomPlot puts on the "legend" layer) go on a
  // layer that is laid out but not drawn; the pictures are drawn in their place.
  QCPLayer* source = plot->layer(QStringLiteral("legend"));
  // Creates a "decorations" layer directly above "legend" to hold this layerable.
  plot->addLayer(QStringLiteral("decorations"), source, QCustomPlot::limAbove);
  // A hidden layer is still laid out but not drawn, so the title and legend keep their place and
  // properties while only this layerable paints them.
  source->setVisible(false);
  title->setLayer(source);
  plot->legend->setLayer(source);
  // This layerable lives on the visible layer just above, so it paints where the hidden layer
  // would have.
  setLayer(QStringLiteral("decorations"));
}

// Title and legend text are drawn antialiased under the aeOther element class.
void ChartDecorations::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  applyAntialiasingHint(painter, true, QCP::aeOther);
}

// Each element is drawn from its own PixmapCache. The cache key covers what the picture shows, and
// PixmapCache adds the element's outer rect.
void ChartDecorations::draw(QCPPainter* painter) {
  QCPTextElement* t = titleElement_;
  // A hidden title or one without text draws nothing.
  if (t->visible() && !t->text().isEmpty()) {
    const QString key = t->text() + QLatin1Char('|') + t->font().toString() + QLatin1Char('|') +
                        t->textColor().name(QColor::HexArgb);
    title_.Draw(painter, t->outerRect(), key, [t](QCPPainter* p) { LayerableAccess::Draw(t, p); });
  }
  // The legend can be null or hidden, or hold no items; any of these draws nothing.
  QCPLegend* lg = mParentPlot->legend;
  if (lg && lg->visible() && lg->itemCount() > 0) {
    // Frame pen, brush colour, font and text colour, then for each item its rect and visibility,
    // plus name and pen for plottable items, so renaming or recolouring a series redraws the
    // legend.
    QString key = PenKey(lg->borderPen()) + QLatin1Char('|') + lg->brush().color().name(QColor::HexArgb) +
                  QLatin1Char('|') + lg->font().toString() + QLatin1Char('|') + lg->textColor().name(QColor::HexArgb);
    for (int i = 0; i < lg->itemCount(); ++i) {
      QCPAbstractLegendItem* item = lg->item(i);
      key += QLatin1Char('|') + RectKey(item->rect()) + (item->visible() ? QLatin1Char('v') : QLatin1Char('h'));
      if (auto* pi = qobject_cast<QCPPlottableLegendItem*>(item))
        key += pi->plottable()->name() + QLatin1Char(',') + PenKey(pi->plottable()->pen());
    }
    // Paints the legend frame and then each visible item, in the order the hidden layer would.
    legend_.Draw(painter, lg->outerRect(), key, [lg](QCPPainter* p) {
      LayerableAccess::Draw(lg, p);
      for (int i = 0; i < lg->itemCount(); ++i)
        if (lg->item(i)->visible()) LayerableAccess::Draw(lg->item(i), p);
    });
  }
}

// ---------------------------------------------------------------- ElapsedTimeTicker

QString ElapsedTimeTicker::Label(double days, bool withMilliseconds) {
  // Time of day, as a date-time axis with a midnight reference date shows it.
  const double ms = std::round(days * 86400000.0);
  // Milliseconds within one day. Negative times wrap: days = -1/86400 gives -1000 ms, then
  // 86399000, shown as "23:59:59"; 1.5 days gives 43200000, shown as "12:00:00".
  long long t = static_cast<long long>(ms) % 86400000LL;
  if (t < 0) t += 86400000LL;
  // Hours stay below 24 because of the modulo above.
  const int h = int(t / 3600000), m = int(t / 60000 % 60), s = int(t / 1000 % 60);
  QString out = QStringLiteral("%1:%2:%3")
                    .arg(h, 2, 10, QLatin1Char('0'))
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(s, 2, 10, QLatin1Char('0'));
  // Milliseconds are always three digits, for example ".045".
  if (withMilliseconds) out += QStringLiteral(".%1").arg(int(t % 1000), 3, 10, QLatin1Char('0'));
  return out;
}

// Picks the first "nice" step, in seconds, at least as large as the range divided by the tick
// count.
double ElapsedTimeTicker::getTickStep(const QCPRange& range) {
  static constexpr double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.5,
                                      1,     2,     5,     10,   15,   30,   60,   120,  300,
                                      600,   900,   1800,  3600, 7200, 10800, 21600, 43200, 86400};
  // The range in seconds per tick. The tiny addend avoids dividing by zero when tickCount() is 0.
  // For example, 1/144 day is 600 s, and with 5 ticks that gives 120, so the chosen step is 120 s.
  const double wanted = range.size() / (tickCount() + 1e-10) * 86400;  // seconds
  // When no table entry reaches the wanted step, the largest one (one day) is the start value.
  double step = kSteps[std::size(kSteps) - 1];
  for (double s : kSteps)
    if (s >= wanted) {
      step = s;
      break;
    }
  // Beyond a day, whole days are used: wanted 200000 s gives ceil(2.31) = 3, a 3-day step.
  if (wanted > 86400) step = std::ceil(wanted / 86400) * 86400;
  // Kept for getTickLabel, which decides from it whether to show milliseconds.
  step_ = step * kSecond;
  return step_;
}

// The tolerance absorbs the rounding of days back to seconds. 15 s and 15 min steps get two
// sub-ticks (thirds: 5 s, 5 min); every other step gets four (fifths, for example 12 s under a 60
// s step).
int ElapsedTimeTicker::getSubTickCount(double tickStep) {
  const double s = tickStep * 86400;
  return (std::fabs(s - 15) < 1e-9 || std::fabs(s - 900) < 1e-9) ? 2 : 4;
}

// Milliseconds only for sub-second steps; the 0.999 factor keeps a 1 s step, slightly off after
// rounding, from showing them.
QString ElapsedTimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return Label(tick, step_ < kSecond * 0.999);
}

// ---------------------------------------------------------------- EnvelopeGraph

EnvelopeGraph::EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis,
                             std::shared_ptr<const SeriesStore> store, Series series)
    : QCPGraph(keyAxis, valueAxis), store_(std::move(store)), series_(series) {
  // The envelope is already reduced to the pixel grid; QCustomPlot's own sampling would
  // only cost time.
  setAdaptiveSampling(false);
}

// The envelope is rebuilt only when the key range, the column count or the store's point count
// changed since the last build, or after Invalidate().
void EnvelopeGraph::RefreshEnvelope(int pixelColumns) {
  QCPAxis* key = keyAxis();
  // Without a key axis, a store or a positive column count, the previous data stays in place.
  if (!key || !store_ || pixelColumns < 1) return;
  const QCPRange r = key->range();
  const std::size_t count = store_->Count();
  if (built_ && r.lower == lower_ && r.upper == upper_ && pixelColumns == columns_ &&
      count == count_)
    return;
  built_ = true;
  lower_ = r.lower;
  upper_ = r.upper;
  columns_ = pixelColumns;
  count_ = count;
  ++rebuilds_;

  QVector<QCPGraphData> pts;
  columnsData_.clear();
  dense_ = false;
  hasBefore_ = false;
  if (count > 0) {
    // lo and hi bound the stored points the store reports for the visible range; lo-1 and hi are
    // the neighbours just outside it.
    const std::size_t lo = store_->LowerBoundTime(r.lower);
    const std::size_t hi = store_->UpperBoundTime(r.upper);
    // At most four points per column plus one edge point on each side.
    pts.reserve(pixelColumns * 4 + 2);
    // One point on each side of the range, so the line runs to the edges.
    if (lo > 0) {
      pts.append({store_->TimeAt(lo - 1), store_->ValueAt(series_, lo - 1)});
      // The value before the range is also kept for DrawBars, where the first bar joins it.
      before_ = store_->ValueAt(series_, lo - 1);
      hasBefore_ = true;
    }
    if (hi > lo) {
      // One EnvelopeColumn per pixel column over the visible key range.
      columnsData_ = store_->Envelope(series_, r.lower, r.upper, pixelColumns);
      int first = -1, last = -1, filled = 0;
      for (int c = 0; c < int(columnsData_.size()); ++c) {
        const EnvelopeColumn& e = columnsData_[std::size_t(c)];
        // Empty columns add no points, and a gap between filled ones makes the build non-dense.
        if (e.count == 0) continue;
        if (first < 0) first = c;
        last = c;
        ++filled;
        // A column with 1 point adds only its first point; one with 2 points adds first and last;
        // one with more adds first, two extremes at its mid time, and last.
        pts.append({e.firstTime, e.first});
        if (e.count > 2) {
          // The vertical stroke min..max covers every point of the column; go first to
          // the extreme nearer the first point so the stroke is not drawn twice.
          const double mid = (e.firstTime + e.lastTime) / 2;
          // On a tie, the minimum is visited first.
          const bool minFirst = std::fabs(e.first - e.min) <= std::fabs(e.first - e.max);
          pts.append({mid, minFirst ? e.min : e.max});
          pts.append({mid, minFirst ? e.max : e.min});
        }
        if (e.count > 1) pts.append({e.lastTime, e.last});
      }
      // Leading and trailing empty columns are allowed. For example, columns 3..7 all filled gives
      // dense; if column 5 is empty, 4 filled against a span of 5 gives not dense.
      dense_ = filled > 0 && filled == last - first + 1;
    }
    // The first point after the range, so the line runs to the right edge.
    if (hi < count) pts.append({store_->TimeAt(hi), store_->ValueAt(series_, hi)});
  }
  // Passed as already sorted, so QCustomPlot does not sort the points again.
  data()->set(pts, true);
}

void EnvelopeGraph::draw(QCPPainter* painter) {
  // One column per pixel of the axis rect width, at least one; this is cheap when nothing changed,
  // because RefreshEnvelope returns early.
  if (QCPAxis* key = keyAxis()) RefreshEnvelope(std::max(1, key->axisRect()->width()));
  // Bars replace the line only for a dense, plain solid line on a horizontal, non-reversed key
  // axis with raster output; any other style, dashes included, goes through QCPGraph::draw on the
  // envelope points.
  const bool bars = dense_ && pen().style() == Qt::SolidLine && lineStyle() == lsLine &&
                    scatterStyle().isNone() && brush().style() == Qt::NoBrush && keyAxis() &&
                    keyAxis()->orientation() == Qt::Horizontal && !keyAxis()->rangeReversed() &&
                    !painter->modes().testFlag(QCPPainter::pmVectorized);
  if (bars)
    DrawBars(painter);
  else
    QCPGraph::draw(painter);
}

// Column c is drawn at pixel x = left + c, which holds because RefreshEnvelope built exactly one
// column per pixel of the axis rect width.
void EnvelopeGraph::DrawBars(QCPPainter* painter) {
  QCPAxis* key = keyAxis();
  QCPAxis* value = valueAxis();
  const int left = key->axisRect()->left();
  const int w = std::max(1, pen().width());
  // Centres a wide pen on the column: w = 3 gives shift 1, so the bar spans x-1..x+1.
  const int shift = (w - 1) / 2;
  // Maps a value to a pixel row.
  auto y = [value](double v) {
    // Far off-screen values are clipped; keep them within int.
    return int(std::lround(std::clamp(value->coordToPixel(v), -1e6, 1e6)));
  };
  // resize(0) keeps the allocated capacity for the next draw.
  bars_.resize(0);
  bool has = hasBefore_;
  // prev is the pixel row of the last point of the previous filled column, or of the point before
  // the range.
  int prev = has ? y(before_) : 0;
  for (std::size_t c = 0; c < columnsData_.size(); ++c) {
    const EnvelopeColumn& e = columnsData_[c];
    if (e.count == 0) continue;
    int a = y(e.min), b = y(e.max);
    // Pixel rows grow downward, so the minimum value can map to the larger row.
    if (a > b) std::swap(a, b);
    // Joined to the column before: the line from its last point to this column's first.
    const int first = y(e.first);
    if (has) {
      // Stretching the bar over prev and this column's first point covers the joining segment a
      // line would draw.
      a = std::min(a, std::min(prev, first));
      b = std::max(b, std::max(prev, first));
    }
    // The height includes the pen width: a = 10, b = 20, w = 1 gives rows 10 through 20, eleven
    // pixels.
    bars_.append(QRect(left + int(c) - shift, a - shift, w, b - a + w));
    prev = y(e.last);
    has = true;
  }
  // Whole pixels: no antialiasing (which also moves QCPPainter half a pixel).
  painter->setAntialiasing(false);
  painter->setPen(Qt::NoPen);
  // Filled with the pen colour and no outline, so each rectangle is exactly its pixels.
  painter->setBrush(pen().color());
  painter->drawRects(bars_);
}

// ---------------------------------------------------------------- ReadoutBar

ReadoutBar::ReadoutBar(QCustomPlot* plot) : QCPLayerable(plot), font_(LegendFont()) {
  // The "readout" layer is made only if the plot has none yet, and sits above "legend".
  if (!plot->layer(QStringLiteral("readout")))
    plot->addLayer(QStringLiteral("readout"), plot->layer(QStringLiteral("legend")),
                   QCustomPlot::limAbove);
  setLayer(QStringLiteral("readout"));
}

void ReadoutBar::SetSlot(int slot, const QString& text) {
  // Slots outside 0..kSlots-1 are ignored.
  if (slot >= 0 && slot < kSlots) slots_[std::size_t(slot)] = text;
}

void ReadoutBar::SetTexts(const ReadoutTexts& texts) {
  // Each text passes through Rendered before it is stored.
  for (int i = 0; i < kSlots; ++i) slots_[std::size_t(i)] = Rendered(texts[std::size_t(i)]);
}

void ReadoutBar::Draw() {
  // A queued replot, so several changes in one event-loop turn cost one repaint.
  if (mParentPlot) mParentPlot->replot(QCustomPlot::rpQueuedReplot);
}

QRect ReadoutBar::BarRect() const {
  QRect r = mParentPlot ? mParentPlot->viewport() : QRect();
  // The bottom kHeight rows of the viewport: a 600-row viewport has bottom 599, so top is 558,
  // which gives rows 558..599, 42 in all.
  r.setTop(r.bottom() + 1 - kHeight);
  return r;
}

void ReadoutBar::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  // The strip is drawn without antialiasing.
  painter->setAntialiasing(false);
}

// Measures with the bar font and, while the columns do not fit, shrinks the font by a tenth, for
// at most four passes (8 pt, 7.2, 6.48, and so on).
std::array<QRect, ReadoutBar::kSlots> ReadoutBar::SlotRects(QFont* font) const {
  // Two slots per column, text indented 10 px from the left, and a 6 px gap added after each
  // column's text.
  constexpr int kColumns = kSlots / 2, kIndent = 10, kGap = 6;
  const QRect r = BarRect();
  QFont f = font_;
  std::array<int, kColumns> need{};
  int total = 0;
  for (int smaller = 0; smaller < 4; ++smaller) {
    const QFontMetrics fm(f);
    total = 0;
    for (int k = 0; k < kColumns; ++k) {
      // A column needs the wider of its upper and lower text, plus the gap.
      need[std::size_t(k)] = std::max(fm.horizontalAdvance(slots_[std::size_t(2 * k)]),
                                      fm.horizontalAdvance(slots_[std::size_t(2 * k + 1)])) + kGap;
      total += need[std::size_t(k)];
    }
    if (total <= r.width() - kIndent) break;
    f.setPointSizeF(f.pointSizeF() * 0.9);
  }
  if (font) *font = f;
  // Five equal columns when every text fits its own; otherwise as wide as the texts need.
  const int equal = (r.width() - kIndent) / kColumns;
  const bool equalFits = std::all_of(need.begin(), need.end(), [&](int n) { return n <= equal; });
  // Unused width is shared evenly: texts totalling 600 in an 810 strip give each column
  // (800-600)/5 = 40 px more.
  const int spare = std::max(0, r.width() - kIndent - total) / kColumns;
  std::array<QRect, kSlots> rects;
  int x = r.left() + kIndent;
  const int bottom = r.bottom() + 1;
  for (int k = 0; k < kColumns; ++k) {
    const int w = equalFits ? equal : need[std::size_t(k)] + spare;
    // Upper line is 20 px high and starts 40 px above the strip's bottom edge; the lower line
    // fills the last 20 px.
    rects[std::size_t(2 * k)] = QRect(x, bottom - 40, w, 20);
    rects[std::size_t(2 * k + 1)] = QRect(x, bottom - 20, w, 20);
    x += w;
  }
  return rects;
}

// The key holds the font, colour and every slot text; PixmapCache adds the strip's rect, so a
// resize re-renders it too.
void ReadoutBar::draw(QCPPainter* painter) {
  const QRect r = BarRect();
  QString key = font_.toString() + QLatin1Char('|') + color_.name(QColor::HexArgb);
  for (const QString& s : slots_) key += QLatin1Char('|') + s;
  cache_.Draw(painter, r, key, [this, r](QCPPainter* p) { Paint(p, r); });
}

void ReadoutBar::Paint(QCPPainter* painter, const QRect& r) const {
  painter->save();
  // A fixed dark grey fill behind the texts, whatever the chart style.
  painter->fillRect(r, QColor(63, 63, 63));
  // Clipped so text wider than its column cannot spill outside the strip.
  painter->setClipRect(r);
  QFont font;
  // SlotRects also returns the possibly shrunken font the texts must be drawn in.
  const auto rects = SlotRects(&font);
  painter->setFont(font);
  painter->setPen(color_);
  for (int i = 0; i < kSlots; ++i)
    painter->drawText(rects[std::size_t(i)], Qt::AlignLeft | Qt::AlignTop, slots_[std::size_t(i)]);
  painter->restore();
}

// ---------------------------------------------------------------- CurvePageView

CurvePageView::CurvePageView(voltarc::CurvePage& model, const ChartStyle& style, QWidget* parent)
    : QWidget(parent), model_(model), style_(style) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  plot_ = new QCustomPlot(this);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  // The scroll bar is inert until syncScrollBar sets a range.
  scroll_->setRange(0, 0);
  lay->addWidget(plot_, 1);
  lay->addWidget(scroll_);
  setUpChart();
  connect(scroll_, &QScrollBar::valueChanged, this, &CurvePageView::onScrollBar);
  // User pans and zooms of the x axis are written back to the model.
  connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &CurvePageView::onTimeRangeChanged);
  // The value axes are re-ranged from the visible data just before every replot.
  connect(plot_, &QCustomPlot::beforeReplot, this, &CurvePageView::autoRangeValueAxes);
  // Markers: the summary on hover, the PD row on a click (a press and release in place, so a
  // drag still pans), the kinds on the context menu.
  plot_->setMouseTracking(true);
  connect(plot_, &QCustomPlot::mouseMove, this, &CurvePageView::onMouseMove);
  connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    // Only a left press starts a possible click; its position is kept for the release.
    pressed_ = e->button() == Qt::LeftButton;
    pressAt_ = e->position();
  });
  connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) {
    if (!pressed_ || e->button() != Qt::LeftButton) return;
    pressed_ = false;
    // A release within kHitPixels (Manhattan distance) of the press is a click; a longer move was
    // a pan.
    if ((e->position() - pressAt_).manhattanLength() <= MarkerLayer::kHitPixels) clickAt(e->position());
  });
  // The marker kind menu is offered only when the page has a store.
  if (model_.store) {
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
      QMenu* menu = makeMarkerMenu(this);
      // The menu deletes itself when closed; popup does not block.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(plot_->mapToGlobal(at));
    });
  }
}

CurvePageView::~CurvePageView() = default;

void CurvePageView::setUpChart() {
  QCustomPlot* p = plot_;
  // Antialiasing is dropped while dragging, and polylines and tick labels use QCustomPlot's faster
  // paths.
  p->setNoAntialiasingOnDrag(true);
  p->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
  // The readout strip owns the bottom 42 pixels of the chart.
  p->plotLayout()->setMargins(QMargins(0, 0, 0, ReadoutBar::kHeight));
  p->setBackground(BackgroundBrush(style_));

  title_ = new QCPTextElement(p, style_.title);
  QFont tf(QStringLiteral("黑体"));
  tf.setPointSize(15);
  title_->setFont(tf);
  title_->setTextColor(style_.label);
  // The title gets its own row 0, above the axis rect.
  p->plotLayout()->insertRow(0);
  p->plotLayout()->addElement(0, 0, title_);

  QCPAxis* x = p->xAxis;
  x->setTicker(QSharedPointer<QCPAxisTicker>(new ElapsedTimeTicker));
  // Starts showing 0 to 1/144 day, that is ten minutes.
  x->setRange(0, 1.0 / 144);
  x->setLabel(tr("时间(Time)"));
  ColourAxis(x, style_.axes, style_.label);
  x->grid()->setPen(QPen(style_.grid, 0, Qt::DotLine));
  x->grid()->setZeroLinePen(Qt::NoPen);

  QCPAxis* y = p->yAxis;
  y->setRange(0, 6);
  y->setLabel(Rendered(model_.leftAxisTitle));
  ColourAxis(y, style_.axes, style_.voltage);
  y->grid()->setPen(QPen(style_.grid, 0, Qt::DotLine));
  y->grid()->setZeroLinePen(Qt::NoPen);

  QCPAxis* y2 = p->yAxis2;
  y2->setVisible(true);
  y2->setRange(0, 1);
  y2->setLabel(tr("安培(Amp)"));
  ColourAxis(y2, style_.axes, style_.current);
  y2->grid()->setVisible(false);

  // The top axis only closes the chart border.
  QCPAxis* x2 = p->xAxis2;
  x2->setVisible(true);
  x2->setTicks(false);
  x2->setTickLabels(false);
  x2->setBasePen(QPen(style_.axes));

  p->legend->setVisible(true);
  p->legend->setFont(LegendFont());
  p->legend->setTextColor(style_.label);
  p->legend->setBrush(QColor(0, 0, 0, 90));
  p->legend->setBorderPen(QPen(style_.axes));
  // The legend has a row of its own between the title and the plot, one line across, so
  // it never covers a curve (a steady reading near the top of its axis included).
  p->axisRect()->insetLayout()->take(p->legend);
  p->legend->setFillOrder(QCPLegend::foColumnsFirst);
  p->legend->setMargins(QMargins(4, 1, 4, 1));
  p->plotLayout()->insertRow(1);
  p->plotLayout()->addElement(1, 0, p->legend);
  // A near-zero stretch lets the legend row take only its minimum height, leaving the rest to the
  // plot.
  p->plotLayout()->setRowStretchFactor(1, 0.001);
  // Must be on "legend" before ChartDecorations is built, because that constructor moves the
  // legend layer's content to the hidden layer.
  p->legend->setLayer(QStringLiteral("legend"));

  // The readout bar, decorations and marker layer are created after the title and legend are in
  // the layout.
  bar_ = new ReadoutBar(p);
  bar_->SetTextColor(style_.label);
  bar_->SetTexts(model_.readouts);
  decor_ = new ChartDecorations(p, title_);
  markers_ = new MarkerLayer(p->axisRect());

  // Zoom and pan along time only; the value axes follow the ranging rules.
  p->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  p->axisRect()->setRangeDrag(Qt::Horizontal);
  p->axisRect()->setRangeZoom(Qt::Horizontal);
  // The value axes are left out of dragging and zooming, so only time moves with the mouse.
  p->axisRect()->setRangeDragAxes(x, nullptr);
  p->axisRect()->setRangeZoomAxes(x, nullptr);

  if (model_.store) {
    // One graph per series. Current goes on the right axis, all others on the left; series 0 and 1
    // take the voltage and current colours, the rest the third colour, with widths clamped to
    // 1..4.
    for (int s = 0; s < kSeriesCount; ++s) {
      QCPAxis* valueAxis = s == int(Series::Current) ? y2 : y;
      auto* g = new EnvelopeGraph(x, valueAxis, model_.store, Series(s));
      graphs_[std::size_t(s)] = g;
      QColor c = s == 0 ? style_.voltage : s == 1 ? style_.current : style_.third;
      const int w = std::clamp(s == 0 ? style_.voltageWidth : style_.currentWidth, 1, 4);
      g->setPen(QPen(c, w));
    }
  }
  // Names, visibility and axis ranges are applied from the model once the graphs exist.
  applySeries();
  applyAxes();
}

void CurvePageView::applySeries() {
  for (int s = 0; s < kSeriesCount; ++s) {
    EnvelopeGraph* g = graphs_[std::size_t(s)];
    if (!g) continue;
    const bool vis = model_.visible[std::size_t(s)];
    g->setName(Rendered(model_.names[std::size_t(s)]));
    // Hidden series leave the legend as well, and an empty legend is hidden below.
    g->setVisible(vis);
    if (vis)
      g->addToLegend();
    else
      g->removeFromLegend();
  }
  plot_->legend->setVisible(plot_->legend->itemCount() > 0);
  plot_->yAxis->setLabel(Rendered(model_.leftAxisTitle));
  redraw();
}

void CurvePageView::applyAxes() {
  const ChartAxes& a = model_.axes;
  // An empty or inverted time range is ignored. syncing_ stops onTimeRangeChanged from writing the
  // same range back into the model.
  if (a.time.max > a.time.min) {
    syncing_ = true;
    plot_->xAxis->setRange(a.time.min, a.time.max);
    syncing_ = false;
  }
  // Value ranges are set here only when the axis is not automatic; automatic ones are handled
  // before each replot.
  if (!a.voltage.automatic && a.voltage.max > a.voltage.min)
    plot_->yAxis->setRange(a.voltage.min, a.voltage.max);
  if (!a.current.automatic && a.current.max > a.current.min)
    plot_->yAxis2->setRange(a.current.min, a.current.max);
  syncScrollBar();
  redraw();
}

// Runs before each replot over the points inside the visible time range, when the store has any.
void CurvePageView::autoRangeValueAxes() {
  const SeriesStore* st = model_.store.get();
  if (!st || st->Count() == 0) return;
  const ChartAxes& a = model_.axes;
  if (!a.voltage.automatic && !a.current.automatic) return;
  const QCPRange xr = plot_->xAxis->range();
  const std::size_t lo = st->LowerBoundTime(xr.lower), hi = st->UpperBoundTime(xr.upper);
  // Pads 5% of the span on each side. A flat span uses 5% of |max|, at least 0.001: all values at
  // 5 give 4.75..5.25, and all zeros give -0.001..0.001.
  auto apply = [](QCPAxis* axis, MinMax mm) {
    // An empty min/max leaves the axis unchanged.
    if (mm.empty) return;
    double pad = (mm.max - mm.min) * 0.05;
    if (pad <= 0) pad = std::max(std::fabs(mm.max) * 0.05, 0.001);
    axis->setRange(mm.min - pad, mm.max + pad);
  };
  if (a.voltage.automatic) {
    // Every visible series except Current shares the left axis, so their extremes are merged.
    MinMax all;
    for (int s = 0; s < kSeriesCount; ++s) {
      if (s == int(Series::Current) || !model_.visible[std::size_t(s)]) continue;
      const MinMax mm = st->RangeMinMax(Series(s), lo, hi);
      if (mm.empty) continue;
      // The first non-empty result seeds the merge.
      if (all.empty) all = mm;
      all.min = std::min(all.min, mm.min);
      all.max = std::max(all.max, mm.max);
    }
    apply(plot_->yAxis, all);
  }
  // The right axis follows the current series' range whether or not that series is shown.
  if (a.current.automatic) apply(plot_->yAxis2, st->RangeMinMax(Series::Current, lo, hi));
}

void CurvePageView::applyReadouts() {
  bar_->SetTexts(model_.readouts);
  bar_->Draw();
}

void CurvePageView::pointsAppended() {
  // Forces every graph to rebuild at its next draw, even though the visible range is the same.
  for (EnvelopeGraph* g : graphs_)
    if (g) g->Invalidate();
  syncScrollBar();
  redraw();
}

void CurvePageView::applyAxesColor(ColorRole role, const QColor& c) {
  // The style is updated first, because BackgroundBrush reads the new colour from it.
  style_.Set(role, c);
  switch (role) {
    case ColorRole::Voltage:
      plot_->yAxis->setTickLabelColor(c);
      plot_->yAxis->setLabelColor(c);
      break;
    case ColorRole::Current:
      plot_->yAxis2->setTickLabelColor(c);
      plot_->yAxis2->setLabelColor(c);
      break;
    case ColorRole::Background:
      plot_->setBackground(BackgroundBrush(style_));
      break;
    case ColorRole::Grid:
      // Only the x and left-axis grids are recoloured; the right axis grid is hidden.
      plot_->xAxis->grid()->setPen(QPen(c, 0, Qt::DotLine));
      plot_->yAxis->grid()->setPen(QPen(c, 0, Qt::DotLine));
      break;
    case ColorRole::Axes:
      for (QCPAxis* a : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) {
        a->setBasePen(QPen(c));
        a->setTickPen(QPen(c));
        a->setSubTickPen(QPen(c));
      }
      plot_->xAxis2->setBasePen(QPen(c));
      plot_->legend->setBorderPen(QPen(c));
      break;
    case ColorRole::Label:
      plot_->xAxis->setTickLabelColor(c);
      plot_->xAxis->setLabelColor(c);
      plot_->legend->setTextColor(c);
      bar_->SetTextColor(c);
      title_->setTextColor(c);
      break;
    case ColorRole::Power:
      // The Power role has no axis part; applySeriesColor recolours its series.
      break;
  }
  redraw();
}

void CurvePageView::applySeriesColor(ColorRole role, const QColor& c) {
  auto recolour = [&](Series s) {
    if (EnvelopeGraph* g = graphs_[std::size_t(s)]) {
      QPen pen = g->pen();
      pen.setColor(c);
      g->setPen(pen);
    }
  };
  if (role == ColorRole::Voltage) recolour(Series::Voltage);
  if (role == ColorRole::Current) recolour(Series::Current);
  // The Power role recolours power, capacity, energy and temperature alike.
  if (role == ColorRole::Power)
    for (Series s : {Series::Power, Series::Capacity, Series::Energy, Series::Temperature})
      recolour(s);
  redraw();
}

void CurvePageView::setSeriesPen(Series s, int width, Qt::PenStyle penStyle) {
  if (EnvelopeGraph* g = graphs_[std::size_t(s)]) {
    QPen pen = g->pen();
    // The same 1..4 width limit as in setUpChart.
    pen.setWidth(std::clamp(width, 1, 4));
    pen.setStyle(penStyle);
    g->setPen(pen);
    redraw();
  }
}

void CurvePageView::setTitleText(const QString& text) {
  title_->setText(text);
  redraw();
}

QString CurvePageView::titleText() const { return title_->text(); }

void CurvePageView::setTimeAxisTitleVisible(bool visible) {
  // An empty label hides the time axis title.
  plot_->xAxis->setLabel(visible ? tr("时间(Time)") : QString());
  redraw();
}

QImage CurvePageView::renderImage(QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QCPPainter painter(&img);
  // The background fills the whole image before the chart is translated in by 3 px.
  painter.fillRect(QRect(QPoint(0, 0), size), BackgroundBrush(style_));
  painter.translate(3, 3);
  // toPainter lays the chart out for the given size, draws, and restores the widget's layout.
  plot_->toPainter(&painter, std::max(1, size.width() - 6), std::max(1, size.height() - 6));
  painter.end();
  return img;
}

bool CurvePageView::saveSnapshot(const QString& file, QSize size) {
  // Always PNG, whatever the file name's extension.
  return renderImage(size).save(file, "PNG");
}

void CurvePageView::redraw() { plot_->replot(QCustomPlot::rpQueuedReplot); }

void CurvePageView::setMarkers(std::vector<ChartMarker> markers) {
  markers_->SetMarkers(std::move(markers));
  // Marker indices may have changed, so the hover is forgotten and the next move reshows the
  // tooltip.
  hovered_ = -1;
  redraw();
}

void CurvePageView::appendMarkers(std::span<const ChartMarker> markers) {
  if (markers.empty()) return;
  markers_->Append(markers);
  hovered_ = -1;
  redraw();
}

void CurvePageView::setMarkerKindShown(MarkerKind kind, bool shown) {
  markers_->SetKindShown(kind, shown);
  redraw();
}

bool CurvePageView::revealRow(int row) {
  // A negative index means no marker belongs to the row.
  const int m = markers_->MarkerOfRow(row);
  if (m < 0) return false;
  markers_->SetSelected(m);
  revealTime(markers_->Markers()[std::size_t(m)].time);
  redraw();
  return true;
}

void CurvePageView::revealTime(double days) {
  const QCPRange r = plot_->xAxis->range();
  // A time already in view leaves the range alone.
  if (days >= r.lower && days <= r.upper) return;
  // Centres the time and keeps the width: range 10..20 with days = 40 gives 35..45.
  const double lower = days - r.size() / 2;
  syncing_ = true;
  plot_->xAxis->setRange(lower, lower + r.size());
  syncing_ = false;
  // The new range is stored in the model's time axis, as a user pan would store it.
  model_.axes.time = {lower, lower + r.size(), false};
  syncScrollBar();
  redraw();
}

QMenu* CurvePageView::makeMarkerMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->addSection(tr("PD标记"));
  for (const MarkerKindSpec& k : kMarkerKinds) {
    QAction* a = menu->addAction(QString::fromLatin1(k.name));
    a->setCheckable(true);
    a->setChecked(markers_->KindShown(k.kind));
    // Each check toggles its kind through setMarkerKindShown, which redraws.
    connect(a, &QAction::toggled, this, [this, kind = k.kind](bool on) { setMarkerKindShown(kind, on); });
  }
  return menu;
}

bool CurvePageView::clickAt(QPointF pos) {
  // A negative index means no marker lies under the position.
  const int m = markers_->MarkerAt(pos);
  if (m < 0) return false;
  markers_->SetSelected(m);
  redraw();
  const ChartMarker& marker = markers_->Markers()[std::size_t(m)];
  // Emitted after the selection and repaint are queued.
  emit markerClicked(marker.pdRow, marker.time);
  return true;
}

void CurvePageView::onMouseMove(QMouseEvent* event) {
  // Hover tooltips only without buttons held, since a held button means a drag.
  if (event->buttons() != Qt::NoButton) return;  // a drag pans
  const int m = markers_->MarkerAt(event->position());
  // The tooltip is shown or hidden only when the hovered marker changes, not on every move.
  if (m == hovered_) return;
  hovered_ = m;
  if (m < 0)
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPosition().toPoint(), markers_->Markers()[std::size_t(m)].summary, plot_);
}

void CurvePageView::syncScrollBar() {
  const QCPRange r = plot_->xAxis->range();
  // The scrollable span runs from min(0, lower) to max(upper, last stored time). For example,
  // range 0.2..0.3 with last time 1.0 gives start 0 and free 0.9.
  const double end = std::max(r.upper, model_.store ? model_.store->LastTime() : 0.0);
  const double start = std::min(0.0, r.lower);
  const double free = (end - start) - r.size();
  syncing_ = true;
  // When almost nothing lies outside the visible range, the scroll bar gets an empty range.
  if (free <= r.size() * 1e-6) {
    scroll_->setRange(0, 0);
  } else {
    scroll_->setRange(0, kScrollSteps);
    // The thumb is proportional to the visible share: 10000 * 0.1 / 0.9 gives a page step of 1111,
    // and 0.2 / 0.9 * 10000 gives value 2222.
    scroll_->setPageStep(std::max(1, int(kScrollSteps * r.size() / free)));
    scroll_->setValue(int(std::lround((r.lower - start) / free * kScrollSteps)));
  }
  syncing_ = false;
  // Kept so onScrollBar maps values back onto the same span.
  scrollStart_ = start;
  scrollFree_ = free;
}

void CurvePageView::onScrollBar(int value) {
  // Ignores the valueChanged fired by syncScrollBar itself, and any value when nothing can scroll.
  if (syncing_ || scrollFree_ <= 0) return;
  const double width = plot_->xAxis->range().size();
  // Value 5000 with start 0 and free 0.9 gives lower 0.45; the width is kept, so 0.45..0.55.
  const double lower = scrollStart_ + scrollFree_ * value / kScrollSteps;
  syncing_ = true;
  plot_->xAxis->setRange(lower, lower + width);
  syncing_ = false;
  model_.axes.time = {lower, lower + width, false};
  redraw();
}

void CurvePageView::onTimeRangeChanged(const QCPRange& range) {
  // Programmatic range changes set syncing_ and handle the model themselves.
  if (syncing_) return;
  // Pan and zoom by the user: the page's time axis is what the user now sees, so the
  // readouts of the visible range and the next re-ranging start from it.
  model_.axes.time = {range.lower, range.upper, false};
  syncScrollBar();
}

}  // namespace voltarc::ui
