// The main window and the hub of the program. It owns the
// meter connection (MeterConnection: transport, device threads, live store, router,
// lifecycle, hot-plug, wire trace), the chart tab area, the
// page tabs on the right, the dashboard, the log box and the status line.
//
// Threads: the link's reader thread decodes into the LiveStore and queues each report in
// the connection; a queued call then drains the queue on the UI thread. No widget is ever
// touched from the reader thread.
#pragma once
#include <QMainWindow>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/config/settings.h"
#include "core/maint/http_client.h"
#include "core/link/meter_connection.h"
#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/sim/sim_meter.h"
#include "ui/app/log_box.h"
#include "ui/app/qt_timers.h"
#include "ui/app/shell_options.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace voltarc::ui {

class DashboardWidget;
class MeterSettingsDialog;
class FirmwareUpdateDialog;
class PdAnalyserWindow;
class StartupUpdateCheck;
class SettingsDialog;
class OfflineReadoutController;
class PdMarkerFeed;
class RecordingController;
class RecordingFiles;
class SleepWatcher;

// Read-only keys for the two links of the status line (section LINK); missing keys give
// these defaults. Nothing writes them.
inline constexpr char kLinkSection[] = "LINK";
inline constexpr char kBlogUrlKey[] = "Blog";
inline constexpr char kDownloadUrlKey[] = "Download";
inline constexpr char kDefaultBlogUrl[] = "https://voltarc.example.com/blog";
inline constexpr char kDefaultDownloadUrl[] = "https://voltarc.example.com/download";

inline constexpr int kMinWindowWidth = 918;
inline constexpr int kMinWindowHeight = 709;

class MainWindow : public QMainWindow, public MainView, public LinkListener {
  Q_OBJECT
 public:
  // The window's widgets, by role.
  enum Widget {
    kLogBox,
    kAppSettingsButton,
    kMeterSettingsButton,
    kCalibrationButton,
    kFirmwareUpdateButton,
    kPdButton,
    kStatusCaption,
    kStatusLabel,
    kDeviceInfoLabel,
    kBlogLink,
    kDownloadLink,
    kVersionLabel,
  };
  enum PageIndex { kControlPageIndex = 0, kTestToolsPageIndex = 1 };

  // `settings` must outlive the window. The link starts at the first showing.
  MainWindow(AppSettings& settings, const ShellOptions& options, QWidget* parent = nullptr);
  ~MainWindow() override;

  // --- MainView (driven by the session) ---
  void SetConnectedStatus(bool connected) override;
  void SetDeviceInfo(const std::string& text) override;
  void EnableAction(MainAction button, bool enabled) override;
  void SetTitle(const std::string& title) override;
  void StartUpdateCheck() override;
  // --- LinkListener ---
  void OnMeterConnected(bool bootloader) override;

  // --- The link and the lifecycle ---
  MeterConnection& connection() { return *connection_; }
  MeterSession& session() { return connection_->session(); }
  MeterLink& link() { return connection_->device(); }
  LiveStore& liveStore() { return connection_->live(); }
  Transport& transport() { return connection_->transport(); }
  ReplyRouter& router() { return connection_->router(); }
  sim::SimTransport* simTransport() { return sim_; }  // null unless --simulate
  AppSettings& settings() { return settings_; }
  const WallClock& clock() const { return clock_; }
  // Called instead of the built-in nothing when an identification asks for the update check.
  void SetUpdateCheckHandler(std::function<void()> handler) { updateCheck_ = std::move(handler); }

  // --- Log box ---
  LogSink& logSink() { return logSink_; }
  void LogMessage(const std::string& text, bool withTime = true);

  // --- Pages, charts, dashboard ---
  // The chart tab area; page 0 is "曲线图" (a placeholder chart until a curve page replaces it).
  QTabWidget* chartTabs() const { return chartTabs_; }
  // The right-hand tab control: page 0 control page, page 1 test tools.
  QTabWidget* pageTabs() const { return pageTabs_; }
  // Put `page` (ownership taken) in place of the control page or the test-tools page.
  void SetControlPage(QWidget* page);
  void SetTestToolsPage(QWidget* page);
  QWidget* controlPage() const;
  QWidget* testToolsPage() const;
  DashboardWidget* dashboard() const { return dashboard_; }

  // --- Recorder, curve pages and their files ---
  // Null once the window was closed (they go before the link shuts down).
  RecordingController* recording() const { return recording_.get(); }
  RecordingFiles* files() const { return files_.get(); }
  // Reads a group of the meter into a new curve page (the meter settings dialog's double-click).
  OfflineReadoutController* offlineReadout() const { return offline_.get(); }

  // --- Settings dialog ---
  // Runs the dialog; the default is its modal exec. Tests replace it so nothing blocks.
  using SettingsDialogRunner = std::function<void(SettingsDialog& dialog)>;
  void SetSettingsDialogRunner(SettingsDialogRunner runner) { runSettings_ = std::move(runner); }
  void OpenSettingsDialog();

  // --- Firmware update dialog ---
  using UpdateDialogRunner = std::function<void(FirmwareUpdateDialog& dialog)>;
  void SetUpdateDialogRunner(UpdateDialogRunner runner) { runUpdate_ = std::move(runner); }
  void OpenUpdateDialog();
  // --- Calibration and meter settings, modal ---
  void OpenCalibrationDialog();
  void OpenMeterSettingsDialog();
  // Runs the meter settings dialog; the default is its modal exec. Tests replace it.
  using MeterSettingsDialogRunner = std::function<void(MeterSettingsDialog& dialog)>;
  void SetMeterSettingsDialogRunner(MeterSettingsDialogRunner runner) { runMeterSettings_ = std::move(runner); }

  // --- PD analyser: modeless, made at the first press and kept ---
  void OpenPdAnalyser();
  PdAnalyserWindow* pdAnalyser() const { return pdAnalyser_; }
  // Puts the analyser's rows on the recording's page; null until the analyser is opened.
  PdMarkerFeed* markerFeed() const { return markerFeed_.get(); }
  // The settings dialog's restart: closes this window (the link shuts down), then quits.
  void EndProgram();

  // --- Controls by id (for the dialogs that other parts hang on the buttons) ---
  QPushButton* button(Widget id) const;
  QLabel* label(Widget id) const;
  QPlainTextEdit* logBox() const { return logBox_; }

  // Whether the link was started (first showing) and not yet shut down.
  bool linkRunning() const { return linkRunning_; }
  // Closing: timers stopped, session shut down, link threads joined. Idempotent.
  void ShutdownLink();

 signals:
  void aboutRequested();

 public slots:
  void showAbout();
  // Lists the meters present and connects to the one the user picks.
  void ChooseMeter();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildUi();
  void StartLink();
  void RefreshStatusColor();
  void ReplacePage(int index, QWidget* page, const QString& title);
  void SetUpRecording();
  void TearDownRecording();
  void ApplyMaintenanceButtons();

  AppSettings& settings_;
  ShellOptions options_;
  sim::SimTransport* sim_ = nullptr;
  SystemWallClock clock_;
  std::function<void()> updateCheck_;

  // Widgets (owned by the window through Qt's parent chain).
  QPlainTextEdit* logBox_ = nullptr;
  LogBoxSink logSink_{nullptr};
  QTabWidget* chartTabs_ = nullptr;
  QTabWidget* pageTabs_ = nullptr;
  DashboardWidget* dashboard_ = nullptr;
  std::map<Widget, QPushButton*> buttons_;
  std::map<Widget, QLabel*> labels_;
  bool connected_ = false;
  bool bootloader_ = false;
  // Meter settings and calibration buttons: what the connection lifecycle asks for, and whether the recorder
  // allows them (not while recording).
  std::map<Widget, bool> lifecycleEnabled_;
  bool maintenanceAllowed_ = true;
  SettingsDialogRunner runSettings_;
  UpdateDialogRunner runUpdate_;
  MeterSettingsDialogRunner runMeterSettings_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<StartupUpdateCheck> startupCheck_;
  bool autoUpdate_ = false;
  PdAnalyserWindow* pdAnalyser_ = nullptr;  // owned through Qt's parent chain

  std::unique_ptr<MeterConnection> connection_;
  ReplyRouter::Registration dashboardRoute_;
  SleepWatcher* sleep_ = nullptr;
  std::atomic<bool> drainQueued_{false};
  bool linkRunning_ = false;
  bool linkStarted_ = false;

  // Created after the session, destroyed before it shuts down (the controller unregisters
  // itself from the session and stops its sampling thread).
  std::unique_ptr<RecordingController> recording_;
  std::unique_ptr<RecordingFiles> files_;
  std::unique_ptr<OfflineReadoutController> offline_;  // fills pages of recording_
  std::unique_ptr<PdMarkerFeed> markerFeed_;          // links recording_ and pdAnalyser_
};

}  // namespace voltarc::ui
