// Export and import of curve pages from the control page's export and import buttons.
//
// The export copies nothing and locks nothing: a page's SeriesStore gives readers a
// consistent prefix while the hand-over keeps appending, so the worker writes exactly the
// points that existed when the export started, and a recording in progress keeps sampling.
// The import reads the file on a worker too and builds the new page on the UI thread.
// One file job runs at a time; results and progress come back through queued calls.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

#include "core/config/settings.h"
#include "core/link/ports.h"
#include "core/pd/timeline_file.h"
#include "core/record/offline_csv.h"
#include "core/record/offline_readout.h"
#include "core/record/recording_file.h"
#include "ui/record/progress_dialog.h"

class QWidget;

namespace voltarc::ui {

class CurvePageView;
class RecordingController;

// Refusal of a second export while one is still being written (ours, not a system text).
inline constexpr TextSource kMsgExportBusy =
    VOLTARC_TEXT("RecordingFiles", "上一次导出尚未完成,请稍候 (an export is still running)");
inline constexpr TextSource kMsgImportBusy =
    VOLTARC_TEXT("RecordingFiles", "文件正在处理中,请稍候 (a file is still being processed)");

class RecordingFiles : public QObject {
  Q_OBJECT
 public:
  // Asks for a .osc file to open, starting in `folder`; empty when cancelled.
  using OpenFilePicker = std::function<QString(QWidget* parent, const QString& folder)>;

  // All references must outlive this object. `window` parents the boxes and the progress window.
  RecordingFiles(RecordingController& controller, AppSettings& settings, LogSink& log, QWidget* window);
  ~RecordingFiles() override;  // waits for a running worker

  void setOpenFilePicker(OpenFilePicker picker) { pickFile_ = std::move(picker); }
  void setClock(const WallClock* clock) { clock_ = clock ? clock : &systemClock_; }
  // The readout whose last header the export of an offline page uses (group, record total,
  // interval), even for an older offline page.
  void setOfflineReadout(const OfflineReadout* readout) { offline_ = readout; }

  // Export of the page in the active curve tab: an offline page in the offline CSV form, any
  // other as .osc and .csv. False when nothing was started (refused, no curve, empty page).
  bool startExport();
  // Import of a .osc file into a new page. False when nothing was started.
  bool startImport();
  // The same for a file chosen elsewhere (a recovered recording).
  bool startImportOf(const QString& file);

  bool busy() const { return worker_.joinable(); }
  ProgressDialog* progressWindow() const { return progress_; }
  // Outcome of the last finished job (for the caller's checks).
  const ExportResult& lastExport() const { return lastExport_; }
  const FileResult& lastImport() const { return lastImport_; }
  const OfflineExportResult& lastOfflineExport() const { return lastOfflineExport_; }
  // The timeline file found beside the last imported recording (nothing: none, or damaged).
  const std::shared_ptr<const pd::TimelineFile>& lastTimeline() const { return lastTimeline_; }
  // Waits for a running worker (shutdown); its result is dropped with this object.
  void waitForWorker();

 signals:
  void exportFinished(bool ok);
  void importFinished(bool ok);
  // An imported recording came with its timeline file (PD events and contracts on the
  // page's time axis, seconds from its first point); emitted before importFinished.
  void timelineImported(CurvePageView* page, std::shared_ptr<const pd::TimelineFile> timeline);

 private:
  bool startOfflineExport(std::shared_ptr<const SeriesStore> store);
  void finishExport(std::shared_ptr<ExportResult> result);
  void finishOfflineExport(std::shared_ptr<OfflineExportResult> result);
  void finishImport(std::shared_ptr<ImportedPage> imported, std::shared_ptr<pd::TimelineFileRead> timeline, QString file);
  // Every message of the export and import goes through here; nothing for an empty page.
  void showResult(const FileResult& result);
  void showMessage(const QString& caption, const QString& text);
  ProgressFn progressToUi();

  RecordingController& controller_;
  AppSettings& settings_;
  LogSink& log_;
  QWidget* window_;
  SystemWallClock systemClock_;
  const WallClock* clock_ = &systemClock_;
  OpenFilePicker pickFile_;
  QPointer<ProgressDialog> progress_;
  std::thread worker_;
  const OfflineReadout* offline_ = nullptr;
  ExportResult lastExport_;
  OfflineExportResult lastOfflineExport_;
  std::shared_ptr<const pd::TimelineFile> lastTimeline_;
  FileResult lastImport_;
};

}  // namespace voltarc::ui
