// PD events on a curve page: a thin vertical line per event at its time on the page's time
// axis, with a short label ("Req 9V", "PS_RDY", "HRST") along the top of the plot.
//
// A page holds up to thousands of markers, so they are one layerable, not one QCPItem
// each: a draw culls them to the visible time range, draws one line per pixel column and
// kind in a single call per kind, and draws only the labels that fit beside each other,
// from small pixmaps made once per text.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>
#include <qcustomplot.h>

namespace voltarc::ui {

enum class MarkerKind : std::uint8_t { SourceCaps, Request, Accept, Reject, PsRdy, HardReset, SoftReset, Vdm };
inline constexpr int kMarkerKindCount = 8;

struct MarkerKindSpec {
  MarkerKind kind;
  const char* name;  // the USB PD name, as in the kind menu
  QRgb colour;
};
inline constexpr std::array<MarkerKindSpec, kMarkerKindCount> kMarkerKinds{{
    {MarkerKind::SourceCaps, "Source_Capabilities", 0xff78dc78},
    {MarkerKind::Request, "Request", 0xffffaa3c},
    {MarkerKind::Accept, "Accept", 0xff78c8ff},
    {MarkerKind::Reject, "Reject", 0xffff5a5a},
    {MarkerKind::PsRdy, "PS_RDY", 0xfff0f0f0},
    {MarkerKind::HardReset, "Hard Reset", 0xffff3ca0},
    {MarkerKind::SoftReset, "Soft Reset", 0xffff96d2},
    {MarkerKind::Vdm, "VDM", 0xffb496ff},
}};
inline const MarkerKindSpec& SpecOf(MarkerKind k) { return kMarkerKinds[std::size_t(k)]; }

// One PD event as the chart shows it.
struct ChartMarker {
  double time = 0;  // days on the page's time axis
  MarkerKind kind = MarkerKind::PsRdy;
  QString label;    // short: "Req 9V", "PS_RDY"
  QString summary;  // the decoded one-line summary, shown on hover
  int pdRow = -1;   // the PD analyser's row; -1 when none
};

class MarkerLayer : public QCPLayerable {
 public:
  // Hit distance of the pointer from a marker line.
  static constexpr int kHitPixels = 4;

  // Draws in `rect` against the rect's bottom axis, on a layer of its own above the curves.
  explicit MarkerLayer(QCPAxisRect* rect);

  // Replaces all markers (sorted by time here).
  void SetMarkers(std::vector<ChartMarker> markers);
  // Adds markers; a batch that starts after the last marker costs no sort.
  void Append(std::span<const ChartMarker> markers);
  void Clear();
  const std::vector<ChartMarker>& Markers() const { return markers_; }

  void SetKindShown(MarkerKind kind, bool shown);
  bool KindShown(MarkerKind kind) const { return shown_[std::size_t(kind)]; }

  // The shown marker whose line is nearest to `pixel` within kHitPixels (inside the axis
  // rect), or -1.
  int MarkerAt(QPointF pixel) const;
  // Index of the first marker of PD row `row`, or -1.
  int MarkerOfRow(int row) const;
  double PixelOf(int index) const;
  // The marker drawn wider (a clicked marker, or the analyser's selected row); -1 none.
  void SetSelected(int index) { selected_ = index; }
  int Selected() const { return selected_; }
  // Labels the last draw showed (those that did not fit beside another were left out).
  int LabelsDrawn() const { return labelsDrawn_; }

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;
  QRect clipRect() const override;

 private:
  const QImage& LabelImage(const ChartMarker& m, qreal ratio);

  QCPAxisRect* rect_;
  std::vector<ChartMarker> markers_;
  std::array<bool, kMarkerKindCount> shown_;
  int selected_ = -1;
  int labelsDrawn_ = 0;
  QFont font_;
  QHash<QString, QImage> labels_;
  QImage band_;   // the labels of a draw, copied in and drawn at once
  QImage strip_;  // a few rows of the lines, tiled down the plot; reused by every draw
};

}  // namespace voltarc::ui
