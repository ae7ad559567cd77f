/*
 * A 40 ms timer calls Poll. Poll follows the recorder's current recording page, turns each
 * analyser row added since the last poll into a chart marker and appends it to that page. rows_
 * counts the rows already handled, so each row is placed once per page. Clicking a marker selects
 * its row in the analyser; selecting a row reveals its marker, or else its time. The analyser's
 * contracts table pulls from Contracts through a source set in the constructor and cleared in the
 * destructor.
 */
#include "ui/app/pd_marker_feed.h"

#include <algorithm>

#include "ui/app/core_text.h"
#include "ui/pd/contracts_table.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"

namespace voltarc::ui {

namespace {

constexpr double kSecondsPerDay = 86400;

static_assert(kMarkerKindCount == pd::kTimelineKindCount);

}  // namespace

ChartMarker MarkerOf(const pd::TimelineEvent& e) {
  ChartMarker m;
  // Chart time is counted in days: a row at 43200 seconds lands at 0.5.
  m.time = e.seconds / kSecondsPerDay;
  m.kind = MarkerKind(int(e.kind));  // the two lists name the kinds in the same order
  m.label = QString::fromStdString(e.label);
  m.summary = Rendered(e.summary);
  m.pdRow = int(e.row);
  return m;
}

std::optional<ChartMarker> MarkerOfRow(const pd::PdCaptureStore& store, std::size_t row, double offsetSeconds) {
  // List rows and store records are numbered separately, since a row can stand for a record at
  // another index.
  const std::size_t index = store.RecordOfRow(row);
  const pd::PdCaptureRecord& r = store.RecordAt(index);
  const std::optional<pd::TimelineKind> kind = pd::TimelineKindOf(r);
  // A record with no timeline kind is not marked.
  if (!kind) return std::nullopt;
  const pd::RowTexts texts = store.Row(row);
  pd::TimelineEvent e;
  e.seconds = pd::TimelineSeconds(r, offsetSeconds);
  e.kind = *kind;
  e.label = pd::TimelineLabel(r, store.ContextOf(index));
  // The summary reads as the row's Type column, a colon, then its Description column.
  e.summary = Text::Verbatim("%1: %2")
                  .Arg(texts.text[std::size_t(pd::Column::Type)])
                  .Arg(texts.text[std::size_t(pd::Column::Description)]);
  e.row = row;
  return MarkerOf(e);
}

PdMarkerFeed::PdMarkerFeed(RecordingController& recording, PdAnalyserWindow& analyser, QObject* parent)
    : QObject(parent), recording_(recording), analyser_(analyser) {
  timer_.setInterval(kPollPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &PdMarkerFeed::Poll);
  timer_.start();
  connect(&analyser_, &PdAnalyserWindow::rowSelected, this, &PdMarkerFeed::OnRowSelected);
  analyser_.contracts()->SetSource([this] { return Contracts(); });
}

// The source lambda captures this, so it is cleared here before the feed goes away.
PdMarkerFeed::~PdMarkerFeed() { analyser_.contracts()->SetSource({}); }

std::optional<std::vector<pd::Contract>> PdMarkerFeed::Contracts() const {
  const std::optional<double> offset = offsetSeconds();
  if (!page_ || !offset) return std::nullopt;
  return pd::WorkOutContracts(analyser_.analyser().store(), *offset, pd::SamplesOf(*page_->model().store));
}

std::optional<double> PdMarkerFeed::offsetSeconds() const {
  return pd::LiveCaptureOffset(analyser_.analyser().store(), recording_.recorder().StartSteadySeconds());
}

void PdMarkerFeed::Attach(CurvePageView* page) {
  // Drops the old page's connections to this feed; rows_ goes back to 0, so every row in the store
  // is placed again on the new page.
  if (page_) disconnect(page_, nullptr, this, nullptr);
  page_ = page;
  rows_ = 0;
  if (!page_) return;
  connect(page_, &CurvePageView::markerClicked, this, [this](int row) {
    if (row >= 0) analyser_.selectRow(row);
  });
}

void PdMarkerFeed::Reset() {
  rows_ = 0;
  if (page_) page_->setMarkers({});
}

void PdMarkerFeed::Poll() {
  Recorder& rec = recording_.recorder();
  const RecorderState state = rec.State();
  // The page is followed only while recording; once the recorder is idle, page_ keeps pointing at
  // the last recording's page.
  if (state != RecorderState::Idle) {
    voltarc::CurvePage* model = rec.RecordingPage();
    CurvePageView* page = model ? recording_.pageWidget(model->number) : nullptr;
    if (page != page_) Attach(page);
  }
  if (!page_ || state == RecorderState::Idle) return;  // after the end, new rows belong to no recording

  const pd::PdCaptureStore& store = analyser_.analyser().store();
  // Fewer rows than already placed means the store was cleared. A changed GoodCRC filter renumbers
  // the rows. Either way the markers are cleared and counting starts again at row 0.
  if (store.rowCount() < rows_ || store.hideGoodCrc() != hideGoodCrc_) {
    // Cleared (a new time base) or the rows numbered anew.
    hideGoodCrc_ = store.hideGoodCrc();
    Reset();
  }
  const std::optional<double> offset = offsetSeconds();
  // Without an offset, rows_ is left as it is, so these rows are placed on a later poll once both
  // clocks are known.
  if (!offset) return;
  std::vector<ChartMarker> added;
  // For example, with rows_ at 5 and 8 rows in the store, rows 5, 6 and 7 are examined; unmarked
  // ones are skipped but still counted.
  for (std::size_t row = rows_; row < store.rowCount(); ++row)
    if (std::optional<ChartMarker> m = MarkerOfRow(store, row, *offset)) added.push_back(std::move(*m));
  rows_ = store.rowCount();
  page_->appendMarkers(added);
}

void PdMarkerFeed::OnRowSelected(int row) {
  if (!page_ || row < 0) return;
  // revealRow reports whether the row has a marker on the page; only when it does not is the row's
  // time worked out below.
  if (page_->revealRow(row)) return;
  // A row without a marker (a GoodCRC, a Get_Source_Cap): its time all the same.
  const pd::PdCaptureStore& store = analyser_.analyser().store();
  const std::optional<double> offset = offsetSeconds();
  if (!offset || std::size_t(row) >= store.rowCount()) return;
  // The same conversion as the markers use: the record's seconds plus the offset, divided by the
  // seconds in a day.
  page_->revealTime((store.RecordAt(store.RecordOfRow(std::size_t(row))).seconds() + *offset) / kSecondsPerDay);
}

}  // namespace voltarc::ui
