// One tab of the chart area: a QCustomPlot with a date-time axis (days shown as
// hours:minutes:seconds), the voltage axis on the left, the current axis on the right, a
// title, a legend, the ReadoutBar in the bottom 42 pixels, and the PD event markers.
//
// The curves are never copied into QCustomPlot: each EnvelopeGraph asks the page's
// SeriesStore, at draw time, for a min/max envelope of the visible range at the plot's pixel
// width, so a page with millions of points draws as a few thousand segments and no spike
// narrower than a pixel is lost.
#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>
#include <qcustomplot.h>

#include "core/record/recorder.h"
#include "ui/view/chart_markers.h"
#include "ui/view/chart_style.h"

class QMenu;

namespace voltarc::ui {

// Ticks of an axis whose coordinates are days; labels are the time of day "HH:mm:ss"
// (with milliseconds when ticks are closer than a second), so elapsed times from 0 read
// as hours:minutes:seconds.
class ElapsedTimeTicker : public QCPAxisTicker {
 public:
  static QString Label(double days, bool withMilliseconds);

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

 private:
  double step_ = 1.0 / 86400;
};

// A line series drawn from a SeriesStore: before each draw its data is replaced by the
// envelope of the visible key range (per pixel column: first, min, max, last point). Where
// every pixel column holds points, a solid series is drawn as one vertical bar per column
// from its minimum to its maximum, joined to the column before: the same pixels as the line
// through them, filled as rectangles, which costs a fraction of stroking the line.
class EnvelopeGraph : public QCPGraph {
 public:
  EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, std::shared_ptr<const SeriesStore> store,
                Series series);
  Series series() const { return series_; }
  // Rebuilds the drawn points for `pixelColumns` columns over the key axis range (no-op when
  // nothing changed since the last build). Public so a snapshot or a test can force it.
  void RefreshEnvelope(int pixelColumns);
  // Forces the next draw to rebuild (new points arrived).
  void Invalidate() { built_ = false; }
  int Rebuilds() const { return rebuilds_; }
  // Whether the last build found a point in every column between the first and the last
  // one holding any (then the bars are drawn).
  bool Dense() const { return dense_; }

 protected:
  void draw(QCPPainter* painter) override;

 private:
  void DrawBars(QCPPainter* painter);

  std::shared_ptr<const SeriesStore> store_;
  std::vector<EnvelopeColumn> columnsData_;
  bool dense_ = false;
  double before_ = 0;      // the point before the range, when there is one
  bool hasBefore_ = false;
  QVector<QRect> bars_;    // reused by every draw
  Series series_;
  bool built_ = false;
  double lower_ = 0, upper_ = 0;
  int columns_ = 0;
  std::size_t count_ = 0;
  int rebuilds_ = 0;
};

// The ten-slot text strip drawn over the bottom 42 pixels of the chart (slot 2k on the
// upper and 2k+1 on the lower line of column k).
// A picture of something that changes far less often than the chart is redrawn, made again
// only when its key (everything the picture shows) changes.
class PixmapCache {
 public:
  // Draws `paint` into `rect` of `painter` through the cached picture; paints directly on
  // painters a picture would blur or could not serve (scaled, vector output).
  void Draw(QCPPainter* painter, const QRect& rect, const QString& key,
            const std::function<void(QCPPainter*)>& paint);
  int Renders() const { return renders_; }

 private:
  QPixmap pixmap_;
  QString key_;
  int renders_ = 0;
};

// Draws the chart's title and legend, which QCustomPlot would lay out and render again at
// every redraw, from pictures. The title and legend stay where they are in the layout (and
// keep their properties) on a hidden layer; this layerable paints them in their place.
class ChartDecorations : public QCPLayerable {
 public:
  ChartDecorations(QCustomPlot* plot, QCPTextElement* title);
  int Renders() const { return title_.Renders() + legend_.Renders(); }

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;

 private:
  QCPTextElement* titleElement_;
  PixmapCache title_;
  PixmapCache legend_;
};

class ReadoutBar : public QCPLayerable {
 public:
  static constexpr int kHeight = 42;
  static constexpr int kSlots = 10;
  explicit ReadoutBar(QCustomPlot* plot);

  void SetSlot(int slot, const QString& text);
  QString Slot(int slot) const { return slots_[std::size_t(slot)]; }
  void SetTexts(const ReadoutTexts& texts);
  void SetFont(const QFont& font) { font_ = font; }
  void SetTextColor(const QColor& c) { color_ = c; }
  // Repaints the chart (coalesced with other changes of the same event loop turn).
  void Draw();
  QRect BarRect() const;
  int Renders() const { return cache_.Renders(); }
  // Where each slot's text goes and in what font: each column as wide as its longer text, the
  // room left shared out; texts that do not fit the strip get a smaller font.
  std::array<QRect, kSlots> SlotRects(QFont* font) const;

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;

 private:
  void Paint(QCPPainter* painter, const QRect& r) const;

  std::array<QString, kSlots> slots_;
  QFont font_;
  QColor color_{80, 255, 255};
  PixmapCache cache_;
};

class CurvePageView : public QWidget {
  Q_OBJECT
 public:
  // `model` must outlive the widget (the CurvePageBook owns it until the tab is closed).
  CurvePageView(voltarc::CurvePage& model, const ChartStyle& style, QWidget* parent = nullptr);
  ~CurvePageView() override;

  voltarc::CurvePage& model() { return model_; }
  int number() const { return model_.number; }
  QCustomPlot* plot() { return plot_; }
  ReadoutBar* readoutBar() { return bar_; }
  ChartDecorations* decorations() { return decor_; }
  MarkerLayer* markers() { return markers_; }
  // Null on page 0, which holds no series.
  EnvelopeGraph* graph(Series s) { return graphs_[std::size_t(s)]; }

  // Model to chart: the axes ranges, the series' visibility/names/left-axis title, the
  // readout texts. Each schedules one coalesced repaint.
  void applyAxes();
  void applySeries();
  void applyReadouts();
  // New points in the store: envelopes rebuilt at the next draw; scroll bar updated.
  void pointsAppended();

  // Colour changes of the settings dialog: `AxesPart` recolours axes, grid, background,
  // title and legend (the page shown); `SeriesPart` recolours the series (the newest page).
  void applyAxesColor(ColorRole role, const QColor& c);
  void applySeriesColor(ColorRole role, const QColor& c);
  void setSeriesPen(Series s, int width, Qt::PenStyle style = Qt::SolidLine);
  void setTitleText(const QString& text);
  QString titleText() const;
  void setTimeAxisTitleVisible(bool visible);

  // The chart drawn off-screen at `size`: the background over the whole image, the content
  // into the image shrunk by 3 pixels on every side.
  QImage renderImage(QSize size);
  bool saveSnapshot(const QString& file, QSize size);

  // Schedules one repaint at the next event loop turn.
  void redraw();

  // --- PD event markers ---
  void setMarkers(std::vector<ChartMarker> markers);
  void appendMarkers(std::span<const ChartMarker> markers);
  void setMarkerKindShown(MarkerKind kind, bool shown);
  // Marks the marker of PD row `row` and scrolls its time into view (the width of the time
  // range kept). Returns false when no marker belongs to the row.
  bool revealRow(int row);
  // Scrolls `days` into view, the width of the time range kept; nothing when it is in view.
  void revealTime(double days);
  // The kind menu of the chart's context menu: one check per kind.
  QMenu* makeMarkerMenu(QWidget* parent);
  // A click at `pos` (plot pixels): selects the marker there and emits markerClicked.
  // Returns whether a marker was hit.
  bool clickAt(QPointF pos);

 signals:
  // A marker was clicked: its PD row (-1 when it has none) and its time in days.
  void markerClicked(int pdRow, double days);

 private:
  void setUpChart();
  void autoRangeValueAxes();
  void syncScrollBar();
  void onScrollBar(int value);
  void onTimeRangeChanged(const QCPRange& range);
  void onMouseMove(QMouseEvent* event);

  voltarc::CurvePage& model_;
  ChartStyle style_;
  QCustomPlot* plot_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QCPTextElement* title_ = nullptr;
  ReadoutBar* bar_ = nullptr;
  ChartDecorations* decor_ = nullptr;
  MarkerLayer* markers_ = nullptr;
  QPointF pressAt_;
  bool pressed_ = false;
  int hovered_ = -1;
  std::array<EnvelopeGraph*, kSeriesCount> graphs_{};
  bool syncing_ = false;
  double scrollStart_ = 0, scrollFree_ = 0;  // scroll bar span in days
};

}  // namespace voltarc::ui
