// The UI side of the real-time curve recorder: owns the core's RecordingSession (recorder,
// sampling thread, refresh timer, journal, pages), the control page RecordingControlPanel
// and one chart widget per curve page, in the chart tab widget the main window hands in.
//
// The control page is registered with the lifecycle as its control-page receiver and
// unregistered on destruction.
// The main window still routes: colour changes of the settings dialog -> applyColor;
// maintenanceButtonsEnabled -> its meter settings and calibration buttons; exportRequested /
// importRequested -> the file workers. A recording sets the lifecycle's poll to 200 ms
// through the session.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "core/config/settings.h"
#include "core/link/meter_link.h"
#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/session.h"
#include "core/record/recorder.h"
#include "core/record/recording_session.h"
#include "ui/record/recording_control_panel.h"
#include "ui/view/chart_style.h"
#include "ui/view/curve_page_view.h"

namespace voltarc::ui {

// The log box's line before the path of a saved chart picture.
inline constexpr TextSource kPictureSavedAt = VOLTARC_TEXT("RecordingFiles", "图片已保存在下面位置");

class RecordingController : public QObject, public RecorderView {
  Q_OBJECT
 public:
  // All references must outlive the controller. `chartTabs` may already hold page 0 at
  // index 0 (kept as it is); when empty, page 0 "曲线图" is created here.
  // `sampling`: the sampling clock; null = a SamplingThread calling recorder().Tick()
  // (tests pass a fake and call Tick themselves).
  RecordingController(QTabWidget* chartTabs, MeterSession& session, MeterSender& link,
                      LiveStore& live, AppSettings& settings, LogSink& log,
                      std::unique_ptr<SamplingTimer> sampling = nullptr,
                      QObject* parent = nullptr);
  ~RecordingController() override;

  RecordingControlPanel* controlPage() { return panel_; }
  Recorder& recorder() { return recording_->recorder(); }
  CurvePageBook& pages() { return recording_->pages(); }
  ChartStyle& style() { return style_; }
  MeterSession& session() { return session_; }

  // Clock of the snapshot file names (tests); the system clock by default.
  void setClock(const WallClock* clock) { clock_ = clock ? clock : &systemClock_; }
  // The crash-safe journal of the recordings (in the data folder).
  RecordingJournal& journal() { return recording_->journal(); }

  // Chart widget of a page (null when closed / not a chart of this controller).
  CurvePageView* pageWidget(int number);
  CurvePageView* activePage();
  CurvePageView* newestPage();
  // Adds a chart tab for a page created elsewhere (imported or offline pages) and makes it
  // the active tab.
  CurvePageView* addPage(voltarc::CurvePage& model);
  // The tab close button: page 0 never; the recording page not while recording.
  bool closeTab(int tabIndex);

  // Snapshot of the active tab's chart: PNG of the configured size in STRING/Path
  // (or the default data folder when that does not exist). Returns the file, empty on failure.
  QString takeSnapshot();

 public slots:
  // A colour chosen in the settings dialog.
  void applyColor(voltarc::ColorRole role, const QColor& colour);
  // Run/Pause and End of the control page.
  void runPause();
  void endRecording();

 signals:
  void maintenanceButtonsEnabled(bool enabled);
  void exportRequested();
  void importRequested();
  void snapshotSaved(const QString& file);

 public:
  // ---- RecorderView ----
  void ShowMessage(const Text& text, const Text& caption) override;
  void ShowRecorderState(RecorderState state) override;
  void SetRecordingActive(bool active) override;
  void EnableMaintenanceButtons(bool enabled) override;
  void PanelChanged(const PanelSettings&) override;
  void PageCreated(voltarc::CurvePage& page) override;
  void PointsAppended(voltarc::CurvePage& page, std::size_t first, std::size_t count) override;
  void AxesChanged(voltarc::CurvePage& page) override;
  void ReadoutsChanged(voltarc::CurvePage& page) override;
  void SeriesChanged(voltarc::CurvePage& page) override;

 private:
  // A modal box over the window of the chart tabs.
  void showMessage(const QString& caption, const QString& text);
  QTabWidget* tabs_;
  MeterSession& session_;
  AppSettings& settings_;
  LogSink& log_;
  ChartStyle style_;
  SystemWallClock systemClock_;
  const WallClock* clock_ = &systemClock_;

  std::unique_ptr<RecordingSession> recording_;
  // Placed by the main window in its side tabs; deleted with the controller (it edits the
  // recorder's settings, so it must not outlive it).
  QPointer<RecordingControlPanel> panel_;
  std::map<int, QPointer<CurvePageView>> widgets_;
  bool recordingPageClosed_ = false;  // the recorder's last page is gone
};

}  // namespace voltarc::ui
