/*
 * Runs export and import of curve pages on a single std::thread worker and brings each outcome
 * back to the UI thread through a queued call to a finish method. Each finish method joins the
 * worker, stores the outcome in a last* field and shows messages through showResult. An offline
 * page is exported through startOfflineExport, using the last readout's header. Any other page is
 * written through an ExportRequest whose PrefixSource is fixed at the page's point count when the
 * export starts. Import reads the .osc file and its timeline file on the worker, then finishImport
 * builds the page and hands it to the controller. busy() is just whether the worker is joinable,
 * so a job counts as running until its finish method has joined it.
 */
#include "ui/record/recording_files.h"

#include "core/link/device_choice.h"
#include "ui/widgets/qt_text.h"

#include "ui/app/core_text.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/record/control_panel.h"
#include "ui/record/progress_dialog.h"
#include "ui/record/recording_controller.h"
#include "ui/view/curve_page_view.h"
#include "ui/app/notices.h"

namespace voltarc::ui {

namespace {


// The points of a page as far as they existed when the export started: the store keeps
// growing while a recording runs, the export does not.
class PrefixSource final : public PointSource {
 public:
  // Shares ownership of the store, so the points stay readable even if the page is closed during
  // the export.
  PrefixSource(std::shared_ptr<const SeriesStore> store, std::size_t count)
      : store_(std::move(store)), count_(count) {}
  std::size_t Count() const override { return count_; }
  // No bounds check here: Count() is what limits a reader to the prefix.
  void Read(std::size_t first, std::size_t n, RecordingPoint* out) const override {
    store_->Read(first, n, out);
  }

 private:
  std::shared_ptr<const SeriesStore> store_;
  std::size_t count_;
};

// An invalid index falls back to index 0. Example: an interval of 0.1 s gives lround(10.0) = 10;
// 0.3 s gives 3.33, rounded to 3.
int SamplesPerSecond(int rateIndex) {
  if (!ValidRateIndex(rateIndex)) rateIndex = 0;
  return int(std::lround(1.0 / kSampleRates[std::size_t(rateIndex)].intervalS));
}

// An axis range the chart can show: a flat series (all values equal) gets a small band
// around its value instead of a zero-height axis.
AxisRange Visible(ValueRange r) {
  AxisRange a;
  a.min = r.lower;
  a.max = r.upper;
  // The negated test also catches inverted ranges and NaN bounds. Example: a flat 5.0 series gets
  // a pad of 0.25, so 4.75 to 5.25; a flat 0 gets the 0.01 floor, so -0.01 to 0.01.
  if (!(a.max > a.min)) {
    const double pad = std::max(std::fabs(a.min) * 0.05, 0.01);
    a.min -= pad;
    a.max += pad;
  }
  return a;
}

// Record count for the progress bar from the file size alone: a missing file, a size error or a
// file shorter than its header gives 0, and integer division drops a trailing partial record.
std::uintmax_t RecordsInFile(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec || bytes < kOscHeaderBytes) return 0;
  return (bytes - kOscHeaderBytes) / kOscRecordBytes;
}

}  // namespace

RecordingFiles::RecordingFiles(RecordingController& controller, AppSettings& settings, LogSink& log,
                               QWidget* window)
    : controller_(controller), settings_(settings), log_(log), window_(window) {
  // Parented to window_ but deleted explicitly in the destructor; the QPointer turns null if the
  // window took it down first.
  progress_ = new ProgressDialog(window_);
  // The default picker; setOpenFilePicker replaces it, and a null picker makes startImport return
  // without doing anything.
  pickFile_ = [](QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, QString(), folder,
                                        tr("osc文件(*.osc);;所有文件(*.*)"));
  };
}

RecordingFiles::~RecordingFiles() {
  // The join comes first so no worker touches members during destruction; a finish call already
  // queued is dropped along with this object.
  waitForWorker();
  delete progress_.data();
}

void RecordingFiles::waitForWorker() {
  if (worker_.joinable()) worker_.join();
}

void RecordingFiles::showMessage(const QString& caption, const QString& text) {
  ShowNotice(window_, caption, text, NoticeIcon::None);
}

void RecordingFiles::showResult(const FileResult& r) {
  // EmptyPage is the only silent status. CannotOpen is shown without a caption, write and read
  // failures under the error caption, and every other listed status, Ok included, under the notice
  // caption.
  switch (r.status) {
    case FileStatus::EmptyPage: return;
    case FileStatus::Ok:
    case FileStatus::Truncated:
    case FileStatus::NoCurve:
    case FileStatus::CannotCreate:
    case FileStatus::ImportWhileRecording:
    case FileStatus::NoPageLeft:
    case FileStatus::NotARecording: showMessage(NoticeCaption(), Rendered(r.message)); return;
    case FileStatus::CannotOpen: showMessage(QString(), Rendered(r.message)); return;
    case FileStatus::WriteFailed:
    case FileStatus::ReadFailed: showMessage(ErrorCaption(), Rendered(r.message)); return;
  }
}

// Progress of the worker, delivered to the progress window on the UI thread.
ProgressFn RecordingFiles::progressToUi() {
  // Runs on the worker thread and ignores the total, which Start already has; the queued call
  // carries only `done`, and progress_ is checked again because the window may be gone by then.
  return [this](std::size_t done, std::size_t) {
    QMetaObject::invokeMethod(
        this, [this, done] {
          if (progress_) progress_->SetProgress(done);
        },
        Qt::QueuedConnection);
  };
}

bool RecordingFiles::startExport() {
  if (busy()) {
    showMessage(NoticeCaption(), Rendered(kMsgExportBusy));
    return false;
  }
  CurvePageView* page = controller_.activePage();
  // No active chart, or a chart whose model has no store, counts as no curve.
  std::shared_ptr<const SeriesStore> store = page ? page->model().store : nullptr;
  if (!store) {
    lastExport_ = {};
    lastExport_.result = MakeFileResult(FileStatus::NoCurve);
    showResult(lastExport_.result);
    return false;
  }
  // Offline pages take their own path, which has no progress window.
  if (page->model().offline) return startOfflineExport(std::move(store));

  auto request = std::make_shared<ExportRequest>();
  const std::size_t count = store->Count();  // taken once: the export's prefix
  // request holds only a raw pointer; the worker lambda's copy of `source` is what keeps the
  // prefix alive while ExportPage runs.
  auto source = std::make_shared<PrefixSource>(store, count);
  request->source = source.get();
  request->folder = PathFromUtf8(settings_.SavePath());
  request->stem = Rendered(kGraphTitle).toStdString();
  request->pageNumber = page->number();
  request->localTime = clock_->LocalNow();
  // The meter name is filled only while the link is bound; otherwise it stays at the request's
  // default.
  if (MeterLink& link = controller_.session().link(); link.bound()) request->meter = MeterName(link.deviceInfo());
  request->samplesPerSecond = SamplesPerSecond(controller_.recorder().RateIndex());
  const RecordingTotals totals = controller_.recorder().Totals();
  request->capacityMah = totals.capacity;
  request->energyMwh = totals.energy;

  if (count == 0) {
    // Only the folder is made; an empty page writes nothing and says nothing.
    lastExport_ = ExportPage(*request);
    showResult(lastExport_.result);
    return false;
  }

  request->progress = progressToUi();
  // Started before the thread, so no progress update can arrive ahead of Start.
  progress_->Start(QString(), count);
  // worker_ is not joinable here, since busy() was checked above; moving a thread into a joinable
  // std::thread would call std::terminate.
  worker_ = std::thread([this, request, source] {
    auto result = std::make_shared<ExportResult>(ExportPage(*request));
    // finishExport runs on the UI thread; the worker still counts as busy until that call joins
    // it.
    QMetaObject::invokeMethod(this, [this, result] { finishExport(result); }, Qt::QueuedConnection);
  });
  return true;
}

void RecordingFiles::finishExport(std::shared_ptr<ExportResult> result) {
  // The worker has queued this call and is returning, so the join is short and busy() turns false.
  waitForWorker();
  if (progress_) progress_->Finish();
  lastExport_ = *result;
  // On success the log box is cleared and refilled with the export's lines; on failure it is left
  // untouched.
  if (result->result.ok()) {
    log_.Clear();
    for (const Text& line : result->logLines) LogMessage(log_, *clock_, line, false);
  }
  showResult(result->result);
  emit exportFinished(result->result.ok());
}

bool RecordingFiles::startOfflineExport(std::shared_ptr<const SeriesStore> store) {
  if (store->Count() == 0) {
    // A readout that got nothing: no file, no message.
    lastOfflineExport_ = {};
    // Recorded without a call to showResult, which would show nothing for EmptyPage anyway.
    lastOfflineExport_.result = MakeFileResult(FileStatus::EmptyPage);
    return false;
  }
  // With no readout set, a default header is used.
  const maint::ReadoutRequest header = offline_ ? offline_->lastRequest() : maint::ReadoutRequest{};
  auto request = std::make_shared<OfflineExportRequest>();
  // Raw pointer only; the lambda's copy of `store` keeps the data alive for the worker.
  request->page = store.get();
  request->folder = PathFromUtf8(settings_.SavePath());
  request->group = header.group;
  request->recordTotal = header.records;
  request->interval = header.interval;
  request->localTime = clock_->LocalNow();
  if (MeterLink& link = controller_.session().link(); link.bound()) request->meter = MeterName(link.deviceInfo());
  // The store reads as a consistent prefix while a readout still appends to it.
  worker_ = std::thread([this, request, store] {
    // No progress window for this export.
    auto result = std::make_shared<OfflineExportResult>(ExportOfflineGroup(*request));
    QMetaObject::invokeMethod(this, [this, result] { finishOfflineExport(result); }, Qt::QueuedConnection);
  });
  return true;
}

void RecordingFiles::finishOfflineExport(std::shared_ptr<OfflineExportResult> result) {
  waitForWorker();
  lastOfflineExport_ = *result;
  // The summary and the file, or why nothing was written (more points than the group holds).
  for (const Text& line : result->logLines) LogMessage(log_, *clock_, line, false);
  // Success shows no box, only the log lines above; a failure shows its message as well.
  if (!result->result.ok()) showResult(result->result);
  emit exportFinished(result->result.ok());
}

bool RecordingFiles::startImport() {
  if (busy()) {
    showMessage(NoticeCaption(), Rendered(kMsgImportBusy));
    return false;
  }
  // Refused in any state but Idle, paused included.
  if (controller_.recorder().State() != RecorderState::Idle) {
    lastImport_ = MakeFileResult(FileStatus::ImportWhileRecording);
    showResult(lastImport_);
    return false;
  }
  // The dialog opens in the save path; an empty result means cancelled.
  const QString file = pickFile_ ? pickFile_(window_, Utf8(settings_.SavePath())) : QString();
  if (file.isEmpty()) return false;
  return startImportOf(file);
}

// Repeats both checks because it is also called directly with a file chosen elsewhere.
bool RecordingFiles::startImportOf(const QString& file) {
  if (busy()) {
    showMessage(NoticeCaption(), Rendered(kMsgImportBusy));
    return false;
  }
  if (controller_.recorder().State() != RecorderState::Idle) {
    lastImport_ = MakeFileResult(FileStatus::ImportWhileRecording);
    showResult(lastImport_);
    return false;
  }
  const std::filesystem::path path = PathFromUtf8(file.toStdString());
  // The progress total is the record count estimated from the file size, 0 for a file that cannot
  // be sized.
  progress_->Start(QString(), std::size_t(RecordsInFile(path)));
  ImportOptions options;
  // Set true because the state was checked just above; finishImport checks it again when the
  // worker is done.
  options.recorderIdle = true;
  options.progress = progressToUi();
  worker_ = std::thread([this, path, options, file] {
    auto imported = std::make_shared<ImportedPage>(ImportOsc(path, options));
    // The timeline is read after the .osc import on the same worker, whether or not the import
    // succeeded.
    auto timeline = std::make_shared<pd::TimelineFileRead>(pd::ReadTimelineFile(path));
    QMetaObject::invokeMethod(this, [this, imported, timeline, file] { finishImport(imported, timeline, file); },
                              Qt::QueuedConnection);
  });
  return true;
}

void RecordingFiles::finishImport(std::shared_ptr<ImportedPage> imported, std::shared_ptr<pd::TimelineFileRead> timeline,
                                  QString) {
  waitForWorker();
  // Cleared first, so a failed import keeps no timeline from an earlier one.
  lastTimeline_.reset();
  if (progress_) progress_->Finish();
  FileResult result = imported->result;
  // Every outcome ends in done, which records the result, shows it and emits importFinished, in
  // that order.
  auto done = [&](const FileResult& r) {
    lastImport_ = r;
    showResult(r);
    emit importFinished(r.ok());
  };
  // The import's log text is written even when the import failed.
  if (!imported->logText.empty()) LogMessage(log_, *clock_, imported->logText, false);
  if (!result.ok()) return done(result);
  // A damaged timeline file costs only its markers and contracts: the recording imports.
  if (!timeline->warning.empty()) LogMessage(log_, *clock_, timeline->warning);
  // A recording may have started while the file was read: the new page must not become
  // the recorder's newest page under a running recording.
  if (controller_.recorder().State() != RecorderState::Idle)
    return done(MakeFileResult(FileStatus::ImportWhileRecording));

  // CreatePage returns null when no page can be created, and that ends the import as NoPageLeft.
  voltarc::CurvePage* page = controller_.pages().CreatePage();
  if (!page) return done(MakeFileResult(FileStatus::NoPageLeft));
  // Marked not offline, so a later export writes it as .osc and .csv.
  page->offline = false;
  // A page holds more points than any recording file.
  if (!imported->points.empty()) (void)page->store->Append(imported->points.data(), imported->points.size());
  page->readouts = imported->readouts.texts;
  if (imported->readouts.hasRanges) {
    // The time axis spans the first point's time to the last's; voltage and current take the
    // file's readout ranges, each widened by Visible when flat.
    const RecordingPoint& first = imported->points.front();
    const RecordingPoint& last = imported->points.back();
    page->axes.time = Visible({first.time, last.time});
    page->axes.voltage = Visible(imported->readouts.voltageAxis);
    page->axes.current = Visible(imported->readouts.currentAxis);
  }
  // addPage makes the new tab current; the widget is then refreshed in full: points, axes and
  // readouts.
  CurvePageView* w = controller_.addPage(*page);
  w->setTimeAxisTitleVisible(false);
  w->pointsAppended();
  w->applyAxes();
  w->applyReadouts();
  // Emitted before done, so timelineImported always precedes importFinished.
  if (timeline->file) {
    lastTimeline_ = std::make_shared<const pd::TimelineFile>(std::move(*timeline->file));
    emit timelineImported(w, lastTimeline_);
  }
  done(result);
}

}  // namespace voltarc::ui
