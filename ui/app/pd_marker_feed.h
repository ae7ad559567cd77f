// Puts what the PD analyser captures on the curve page of the running recording as markers,
// and ties the two windows together: a clicked marker selects its row in the analyser, a row
// selected there brings its time into view on the page.
//
// A row's time on the recording's axis is its own seconds (since the capture's time base)
// plus the offset between the two clocks (pd::LiveCaptureOffset).
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <vector>

#include "core/pd/contracts.h"
#include "core/pd/pd_store.h"
#include "core/pd/timeline.h"
#include "ui/view/chart_markers.h"

namespace voltarc::ui {

class CurvePageView;
class PdAnalyserWindow;
class RecordingController;

// The chart's marker of a timeline event.
ChartMarker MarkerOf(const pd::TimelineEvent& event);
// The marker of list row `row` of `store`, placed `offsetSeconds` after its own seconds;
// nothing for a row that is not marked (GoodCRC, most control messages).
std::optional<ChartMarker> MarkerOfRow(const pd::PdCaptureStore& store, std::size_t row, double offsetSeconds);

class PdMarkerFeed : public QObject {
  Q_OBJECT
 public:
  // How often new rows are looked for: the analyser's own repaint period.
  static constexpr int kPollPeriodMs = 40;

  PdMarkerFeed(RecordingController& recording, PdAnalyserWindow& analyser, QObject* parent = nullptr);
  ~PdMarkerFeed() override;

  // Places the rows captured since the last call on the recording's page (the timer calls it).
  void Poll();
  // The page the markers go to (the current or last recording's), null before a recording.
  CurvePageView* page() const { return page_; }
  // Seconds to add to a row's own seconds, once both clocks are known.
  std::optional<double> offsetSeconds() const;
  // The contracts of the capture on the page's recording; nothing before both are there.
  std::optional<std::vector<pd::Contract>> Contracts() const;

 private:
  void Attach(CurvePageView* page);
  void Reset();
  void OnRowSelected(int row);

  RecordingController& recording_;
  PdAnalyserWindow& analyser_;
  QTimer timer_;
  QPointer<CurvePageView> page_;
  std::size_t rows_ = 0;  // rows placed on page_
  bool hideGoodCrc_ = false;
};

}  // namespace voltarc::ui
