#include "ui/app/pd_marker_feed.h"

#include <algorithm>

#include "core/pd/pd_protocol.h"
#include "ui/app/core_text.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"

namespace voltarc::ui {

namespace {

constexpr double kSecondsPerDay = 86400;

QString Volts(double v) { return QString::number(v, 'g', 4) + QLatin1Char('V'); }

// "Req 9V" from the offer the Request points at (or its own output voltage for a programmable
// supply), "Req #n" when the offer is not known.
QString RequestLabel(const pd::PdCaptureRecord& r, const pd::RequestContext& context) {
  const std::uint32_t rdo = r.object(0);
  if (context.pdo) {
    const std::uint32_t pdo = *context.pdo;
    switch (pd::PdoKind(pd::kPdoKind.Of(pdo))) {
      case pd::PdoKind::Fixed:
        return QStringLiteral("Req ") + Volts(pd::fixed_pdo::kVoltage.Value(pdo));
      case pd::PdoKind::Augmented:
        if (pd::ApdoKind(pd::kApdoKind.Of(pdo)) == pd::ApdoKind::SprPps)
          return QStringLiteral("Req ") + Volts(pd::rdo::kPpsVoltage.Value(rdo));
        return QStringLiteral("Req ") + Volts(pd::rdo::kAvsVoltage.Value(rdo));
      default:
        break;
    }
  }
  return QStringLiteral("Req #%1").arg(pd::rdo::kPosition.Of(rdo));
}

}  // namespace

std::optional<ChartMarker> MarkerOfRow(const pd::PdCaptureStore& store, std::size_t row, double offsetSeconds) {
  const std::size_t index = store.RecordOfRow(row);
  const pd::PdCaptureRecord& r = store.RecordAt(index);
  ChartMarker m;
  if (r.isHardReset()) {
    m.kind = MarkerKind::HardReset;
    m.label = QStringLiteral("HRST");
  } else if (!pd::IsPdMessageKind(r.kind()) || r.extended()) {
    return std::nullopt;
  } else if (r.objectCount() == 0) {
    switch (pd::ControlMsg(r.type())) {
      case pd::ControlMsg::Accept: m.kind = MarkerKind::Accept; m.label = QStringLiteral("Accept"); break;
      case pd::ControlMsg::Reject: m.kind = MarkerKind::Reject; m.label = QStringLiteral("Reject"); break;
      case pd::ControlMsg::PS_RDY: m.kind = MarkerKind::PsRdy; m.label = QStringLiteral("PS_RDY"); break;
      case pd::ControlMsg::Soft_Reset: m.kind = MarkerKind::SoftReset; m.label = QStringLiteral("SRST"); break;
      default: return std::nullopt;
    }
  } else {
    switch (pd::DataMsg(r.type())) {
      case pd::DataMsg::Source_Capabilities: m.kind = MarkerKind::SourceCaps; m.label = QStringLiteral("Caps"); break;
      case pd::DataMsg::Request: m.kind = MarkerKind::Request; m.label = RequestLabel(r, store.ContextOf(index)); break;
      case pd::DataMsg::Vendor_Defined: m.kind = MarkerKind::Vdm; m.label = QStringLiteral("VDM"); break;
      default: return std::nullopt;
    }
  }
  const pd::RowTexts texts = store.Row(row);
  m.summary = Rendered(texts.text[std::size_t(pd::Column::Type)]) + QLatin1Char(' ') +
              Rendered(texts.text[std::size_t(pd::Column::Description)]);
  m.time = (r.seconds() + offsetSeconds) / kSecondsPerDay;
  m.pdRow = int(row);
  return m;
}

PdMarkerFeed::PdMarkerFeed(RecordingController& recording, PdAnalyserWindow& analyser,
                           std::function<double()> steadySeconds, QObject* parent)
    : QObject(parent), recording_(recording), analyser_(analyser), steady_(std::move(steadySeconds)) {
  timer_.setInterval(kPollPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &PdMarkerFeed::Poll);
  timer_.start();
  connect(&analyser_, &PdAnalyserWindow::rowSelected, this, &PdMarkerFeed::OnRowSelected);
}

std::optional<double> PdMarkerFeed::offsetSeconds() const {
  if (!recordingStart_ || !captureBase_) return std::nullopt;
  return *captureBase_ - *recordingStart_;
}

void PdMarkerFeed::Attach(CurvePageView* page) {
  if (page_) disconnect(page_, nullptr, this, nullptr);
  page_ = page;
  rows_ = 0;
  recordingStart_.reset();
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
  const double now = steady_();
  Recorder& rec = recording_.recorder();
  const RecorderState state = rec.State();
  if (state != RecorderState::Idle) {
    voltarc::CurvePage* model = rec.RecordingPage();
    CurvePageView* page = model ? recording_.pageWidget(model->number) : nullptr;
    if (page != page_) Attach(page);
  }
  if (!page_ || state == RecorderState::Idle) return;  // after the end, new rows belong to no recording

  // A sample handed over now was taken no later than now.
  const SeriesStore* samples = page_->model().store.get();
  if (state == RecorderState::Running && samples && samples->Count() > 0) {
    const double start = now - samples->LastTime() * kSecondsPerDay;
    recordingStart_ = recordingStart_ ? std::min(*recordingStart_, start) : start;
  }

  const pd::PdCaptureStore& store = analyser_.analyser().store();
  if (store.rowCount() < rows_ || store.hideGoodCrc() != hideGoodCrc_) {
    // Cleared (a new time base) or the rows numbered anew.
    if (store.rowCount() < rows_) captureBase_.reset();
    hideGoodCrc_ = store.hideGoodCrc();
    Reset();
  }
  if (store.recordCount() > 0 && store.rowCount() > rows_) {
    const double base = now - store.records().back().seconds();
    captureBase_ = captureBase_ ? std::min(*captureBase_, base) : base;
  }
  const std::optional<double> offset = offsetSeconds();
  if (!offset) return;
  std::vector<ChartMarker> added;
  for (std::size_t row = rows_; row < store.rowCount(); ++row)
    if (std::optional<ChartMarker> m = MarkerOfRow(store, row, *offset)) added.push_back(std::move(*m));
  rows_ = store.rowCount();
  page_->appendMarkers(added);
}

void PdMarkerFeed::OnRowSelected(int row) {
  if (!page_ || row < 0) return;
  if (page_->revealRow(row)) return;
  // A row without a marker (a GoodCRC, a Get_Source_Cap): its time all the same.
  const pd::PdCaptureStore& store = analyser_.analyser().store();
  const std::optional<double> offset = offsetSeconds();
  if (!offset || std::size_t(row) >= store.rowCount()) return;
  page_->revealTime((store.RecordAt(store.RecordOfRow(std::size_t(row))).seconds() + *offset) / kSecondsPerDay);
}

}  // namespace voltarc::ui
