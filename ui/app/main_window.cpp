/*
 * Builds the meter program's main window and ties it to the meter link. The constructor builds the
 * widgets and makes a MeterConnection whose reader thread wakes the UI thread to drain queued
 * reports. It then sets up the recording, files and offline-readout controllers and the trigger
 * panel. The connection reports back through the MainView methods, which set the status band,
 * title and buttons. The link starts at the first showing and stops in ShutdownLink, which first
 * tears down the recording controllers. Where set, runSettings_, runUpdate_ and runMeterSettings_
 * run a dialog instead of exec.
 */
#include "ui/app/main_window.h"
#include "ui/widgets/qt_text.h"

#include "platform/meter_transport.h"

#include <cstdio>

#include <algorithm>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QUrl>
#include <qcustomplot.h>

#include "core/maint/bootloader_link.h"
#include "core/maint/update_check.h"
#include "core/maint/update_settings.h"
#include "ui/app/about_dialog.h"
#include "ui/app/meter_chooser.h"
#include "ui/app/pd_marker_feed.h"
#include "ui/maint/meter_settings_dialog.h"
#include "ui/maint/calibration_dialog.h"
#include "ui/maint/firmware_update_dialog.h"
#include "core/link/queued_sender.h"
#include "core/link/replay_transport.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/trigger/trigger_panel_widget.h"
#include "core/config/settings_rules.h"
#include "ui/maint/startup_update_check.h"
#include "ui/app/program_version.h"
#include "ui/app/sleep_watcher.h"
#include "ui/record/offline_readout_controller.h"
#include "ui/record/recording_controller.h"
#include "ui/record/recording_files.h"
#include "ui/view/settings_dialog.h"
#include "ui/view/curve_page_view.h"
#include "ui/view/dashboard_widget.h"

namespace voltarc::ui {

namespace {

// Texts the lifecycle puts into the status label.
const char kStatusConnected[] = QT_TRANSLATE_NOOP("MainWindow", "已连接");
const char kStatusDisconnected[] = QT_TRANSLATE_NOOP("MainWindow", "未连接");
const char kControlPageTitle[] = QT_TRANSLATE_NOOP("MainWindow", "控制板");
const char kTestToolsTitle[] = QT_TRANSLATE_NOOP("MainWindow", "测试工具");

// Text colours of the status label, chosen by RefreshStatusColor from connected_ and bootloader_.
// kStatusTextBackground is the label's fixed background.
const QColor kColorDisconnected(200, 128, 0);
const QColor kColorApplication(0, 200, 45);
const QColor kColorBootloader(0, 200, 250);
const QColor kStatusTextBackground(20, 20, 20);

// Widths and heights of the fixed parts, from the 514 x 355 dialog-unit resource at
// 1.75 x 1.875 pixels per unit.
constexpr int kRightColumnWidth = 233;
constexpr int kBottomRowHeight = 109;


// The English resource breaks "Meter \rSeting" over two lines; a one-line button shows
// it without the carriage return.
QString ButtonText(QString text) { return text.remove(QLatin1Char('\r')); }

// Builds a rich-text label whose anchor shows text and points at url. Both are HTML-escaped, so a
// quote or angle bracket in either cannot break the markup.
QLabel* MakeLink(const QString& text, const QString& url, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::RichText);
  l->setText(QStringLiteral("<a href=\"%1\" style=\"text-decoration: underline;\">%2</a>")
                 .arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
  // The label does not open links itself; the linkActivated handler below passes the address to
  // QDesktopServices::openUrl.
  l->setOpenExternalLinks(false);
  l->setToolTip(url);
  QObject::connect(l, &QLabel::linkActivated, l, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return l;
}

}  // namespace

// Order matters. BuildUi creates the tab widgets and log box that the sink and recording
// controller use. The connection follows it, then the recording controllers, which take the
// session and link from the connection.
MainWindow::MainWindow(AppSettings& settings, const ShellOptions& options, QWidget* parent)
    : QMainWindow(parent), settings_(settings), options_(options) {
  TransportOptions choice;
  choice.simulate = options_.simulate;
  choice.scenario = options_.scenario;
  choice.replay = options_.replayTrace;
  // Called on the link's write thread: stderr only, and a strict replay ends the program.
  choice.replayMismatch = [this, strict = options_.replayStrict](const ReplayMismatch& m) {
    std::fprintf(stderr, "voltarc: %s\n", m.Message().c_str());
    // This runs on the write thread, so the exit with code 1 is posted to the UI thread's event
    // loop.
    if (strict) QMetaObject::invokeMethod(this, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  };
  MeterTransport meter = MakeMeterTransport(choice);
  // sim_ keeps the transport's simulator pointer; meter.transport itself is moved into the
  // connection below.
  sim_ = meter.sim;

  BuildUi();

  ConnectionHost host;
  // Each timer the connection asks for is a QtTimerService parented to this window that calls the
  // connection's fire callback.
  host.makeTimers = [this](std::function<void(int)> fire) -> std::unique_ptr<TimerService> {
    auto t = std::make_unique<QtTimerService>(this);
    t->SetHandler(std::move(fire));
    return t;
  };
  host.log = &logSink_;
  host.clock = &clock_;
  host.view = this;
  // Reader thread: wake the UI thread once per batch of queued reports.
  host.wake = [this] {
    // exchange sets the flag and returns its old value, so only the first report after a drain
    // posts a call. For example, five reports in a row post one Drain.
    if (drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The flag is cleared before Drain, so a report queued during the drain posts a fresh
          // call rather than waiting unseen.
          drainQueued_.store(false);
          if (connection_) connection_->Drain();
        },
        Qt::QueuedConnection);
  };
  connection_ = std::make_unique<MeterConnection>(std::move(meter.transport), std::move(host));
  // An empty choice from the command line leaves the pick to StartLink.
  connection_->device().SetDeviceChoice(options_.device);
  // A trace file that cannot be opened is only logged, and the program runs on without it.
  if (!options_.traceWire.empty()) {
    if (auto opened = connection_->OpenTrace(options_.traceWire); !opened)
      LogMessage(QCoreApplication::translate("MainWindow", "无法打开通讯记录文件: %1")
                     .arg(Utf8(opened.error().Message()))
                     .toStdString());
  }
  MeterSession& session = connection_->session();
  // Each live measurement goes to the dashboard both as values and as the raw report. The returned
  // route is kept in dashboardRoute_.
  dashboardRoute_ = session.OnLiveData("dashboard", [this](const LiveMeasurement& m, const ReplyView& r) {
    dashboard_->OnLiveValues(m.values);
    dashboard_->OnLiveReport(r.raw());
  });
  session.SetAutoUpdate(settings_.AutoUpdateAtStartup());
  session.AddListener(this);

  // SetUpRecording needs the session and link, so it comes after the connection. It also fills the
  // control page.
  SetUpRecording();
  // The test-tools page: the fast-charge trigger panel.
  auto* trigger = new TriggerPanelWidget(link(), this);
  // The panel registers its reply handlers with the router before it becomes the test-tools page.
  trigger->registerReplies(router());
  SetTestToolsPage(trigger);
  // App settings is the only one of these buttons enabled from the start. BuildUi disables the
  // other four until EnableAction turns them on.
  connect(buttons_[kAppSettingsButton], &QPushButton::clicked, this, &MainWindow::OpenSettingsDialog);
  connect(buttons_[kFirmwareUpdateButton], &QPushButton::clicked, this, &MainWindow::OpenUpdateDialog);
  connect(buttons_[kPdButton], &QPushButton::clicked, this, &MainWindow::OpenPdAnalyser);
  connect(buttons_[kCalibrationButton], &QPushButton::clicked, this, &MainWindow::OpenCalibrationDialog);
  connect(buttons_[kMeterSettingsButton], &QPushButton::clicked, this, &MainWindow::OpenMeterSettingsDialog);
}

// The link and the recording controllers stop before any member is destroyed, because the
// controllers' threads and the analyser use the connection.
MainWindow::~MainWindow() {
  ShutdownLink();
  TearDownRecording();
  // Windows that listen to the connection go before it does.
  delete pdAnalyser_;
  pdAnalyser_ = nullptr;
}

// files_ and offline_ take *recording_ by reference, so they are made after it; TearDownRecording
// resets them before it.
void MainWindow::SetUpRecording() {
  // The controller keeps tab 0 as it is and adds the curve pages after it.
  recording_ = std::make_unique<RecordingController>(chartTabs_, session(), link(), liveStore(), settings_,
                                                     logSink_);
  SetControlPage(recording_->controlPage());
  // A recording switches the meter-settings and calibration buttons off through
  // maintenanceAllowed_, while lifecycleEnabled_ keeps what the link asked for.
  connect(recording_.get(), &RecordingController::maintenanceButtonsEnabled, this, [this](bool enabled) {
    maintenanceAllowed_ = enabled;
    ApplyMaintenanceButtons();
  });
  files_ = std::make_unique<RecordingFiles>(*recording_, settings_, logSink_, this);
  // Export and import requests from the control page are carried out by RecordingFiles.
  connect(recording_.get(), &RecordingController::exportRequested, files_.get(), &RecordingFiles::startExport);
  connect(recording_.get(), &RecordingController::importRequested, files_.get(), &RecordingFiles::startImport);
  // An imported recording's PD events (from its timeline file) stand on its page as markers.
  connect(files_.get(), &RecordingFiles::timelineImported, this,
          [](CurvePageView* page, std::shared_ptr<const pd::TimelineFile> timeline) {
            // A null page or timeline adds no markers; otherwise each timeline event becomes one
            // marker.
            if (!page || !timeline) return;
            std::vector<ChartMarker> markers;
            markers.reserve(timeline->events.size());
            for (const pd::TimelineEvent& e : timeline->events) markers.push_back(MarkerOf(e));
            page->setMarkers(std::move(markers));
          });
  offline_ = std::make_unique<OfflineReadoutController>(*recording_, session(), connection_->sender(), router(),
                                                        logSink_, clock_);
  // files_ gets a raw pointer to the readout owned by offline_, and TearDownRecording resets
  // files_ before offline_.
  files_->setOfflineReadout(&offline_->readout());
}

// After a first call every member is null, so later calls do nothing, such as the one from the
// destructor after ShutdownLink.
void MainWindow::TearDownRecording() {
  markerFeed_.reset();  // reads the recording's pages and the analyser
  if (files_) files_->waitForWorker();  // a running export still reads a page
  files_.reset();
  offline_.reset();
  recording_.reset();
}

// A button is on only when the link allows it and no recording forbids it. For example, the link
// allowing it while a recording runs gives off. An id without a button is skipped.
void MainWindow::ApplyMaintenanceButtons() {
  for (Widget id : {kMeterSettingsButton, kCalibrationButton})
    if (QPushButton* b = button(id)) b->setEnabled(lifecycleEnabled_[id] && maintenanceAllowed_);
}

// Lays out a grid. Row 0 holds the buttons across both columns, row 1 the charts and right-hand
// tabs, row 2 the dashboard and log box, and row 3 the status band. Only column 0 and row 1
// stretch.
void MainWindow::BuildUi() {
  setWindowTitle(QString::fromLatin1(kMainTitle));
  setMinimumSize(kMinWindowWidth, kMinWindowHeight);
  resize(kMinWindowWidth, kMinWindowHeight);

  const QString about = QCoreApplication::translate("MainWindow", "关于 VOLTARC(&A)...");
  // A translation that renders this text empty leaves the About entry out of the menu.
  if (!about.isEmpty()) menuBar()->addAction(about, this, &MainWindow::showAbout);
  QAction* chooseMeter =
      menuBar()->addAction(QCoreApplication::translate("MainWindow", "选择仪表(&M)..."), this, &MainWindow::ChooseMeter);
  chooseMeter->setObjectName("chooseMeterAction");

  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* grid = new QGridLayout(central);
  grid->setContentsMargins(7, 5, 7, 5);
  grid->setSpacing(5);

  // Buttons along the top.
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(5);
  struct ButtonSpec {
    Widget id;
    const char* name;
    QString text;
  };
  const ButtonSpec buttons[] = {
      {kAppSettingsButton, "appSettings", QCoreApplication::translate("MainWindow", "软件设置")},
      {kMeterSettingsButton, "meterSettings", QCoreApplication::translate("MainWindow", "仪表设置")},
      {kCalibrationButton, "calibration", QCoreApplication::translate("MainWindow", "仪表校准")},
      {kFirmwareUpdateButton, "firmwareUpdate", QCoreApplication::translate("MainWindow", "固件升级")},
      {kPdButton, "pdAnalyser", QCoreApplication::translate("MainWindow", "PD")},
  };
  // Each button is stored in buttons_ under its Widget id, where button() and the constructor's
  // connects find it.
  for (const auto& [id, name, text] : buttons) {
    auto* b = new QPushButton(ButtonText(text), central);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(96);
    buttons_[id] = b;
    buttonRow->addWidget(b);
  }
  buttonRow->addStretch(1);
  for (Widget id : {kMeterSettingsButton, kCalibrationButton, kFirmwareUpdateButton, kPdButton})
    buttons_[id]->setEnabled(false);  // until a meter is connected
  grid->addLayout(buttonRow, 0, 0, 1, 2);

  // Chart area: page 0 is the chart of the first curve page.
  chartTabs_ = new QTabWidget(central);
  chartTabs_->setObjectName(QStringLiteral("chartTabs"));
  chartTabs_->setUsesScrollButtons(true);
  chartTabs_->setDocumentMode(false);
  // Axis, tick, label and grid colours come from the settings. The grid is a dotted line with a
  // cosmetic width-0 pen.
  auto* plot = new QCustomPlot(chartTabs_);
  plot->setBackground(ToQColor(settings_.BackgroundColor()));
  for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
    const QColor axes = ToQColor(settings_.AxesColor());
    axis->setBasePen(QPen(axes));
    axis->setTickPen(QPen(axes));
    axis->setSubTickPen(QPen(axes));
    axis->setTickLabelColor(ToQColor(settings_.LabelColor()));
    axis->grid()->setPen(QPen(ToQColor(settings_.GridColor()), 0, Qt::DotLine));
  }
  chartTabs_->addTab(plot, QCoreApplication::translate("MainWindow", "曲线图"));
  grid->addWidget(chartTabs_, 1, 0);

  // Right column: control page and test tools.
  pageTabs_ = new QTabWidget(central);
  pageTabs_->setObjectName(QStringLiteral("pageTabs"));
  pageTabs_->setUsesScrollButtons(true);
  pageTabs_->setFixedWidth(kRightColumnWidth);
  // Empty placeholders until SetControlPage and SetTestToolsPage swap the real pages in through
  // ReplacePage.
  pageTabs_->addTab(new QWidget(pageTabs_), QCoreApplication::translate("MainWindow", kControlPageTitle));
  pageTabs_->addTab(new QWidget(pageTabs_), QCoreApplication::translate("MainWindow", kTestToolsTitle));
  grid->addWidget(pageTabs_, 1, 1);

  // Dashboard left of the log box, both at the same height.
  dashboard_ = new DashboardWidget(ToQColor(settings_.VoltageColor()), ToQColor(settings_.CurrentColor()), central);
  dashboard_->setFixedHeight(kBottomRowHeight);
  grid->addWidget(dashboard_, 2, 0);
  logBox_ = new QPlainTextEdit(central);
  logBox_->setObjectName(QStringLiteral("logBox"));
  logBox_->setReadOnly(true);
  // The log box takes the right column's width and the dashboard's height, and ReplacePage later
  // widens it together with the tabs.
  logBox_->setFixedSize(kRightColumnWidth, kBottomRowHeight);
  logBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // logSink_ now writes into this box; the connection and controllers made later are handed this
  // sink.
  logSink_ = LogBoxSink(logBox_);
  grid->addWidget(logBox_, 2, 1);

  // Status band along the bottom.
  auto* band = new QFrame(central);
  band->setObjectName(QStringLiteral("statusBand"));
  band->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(5);
  auto* caption = new QLabel(QCoreApplication::translate("MainWindow", "设备连接状态:"), band);
  auto* status = new QLabel(QCoreApplication::translate("MainWindow", "状态:"), band);
  // The status font names the Windows family, which InstallFontSubstitutes maps to a CJK font that
  // is present.
  QFont statusFont(QStringLiteral("黑体"));
  statusFont.setPointSize(12);
  status->setFont(statusFont);
  status->setMinimumWidth(80);
  status->setAlignment(Qt::AlignCenter);
  auto* device = new QLabel(QStringLiteral("Device:"), band);
  device->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The link addresses are read from the profile, with built-in defaults when a key is absent.
  const QString blogUrl = Utf8(settings_.Profile().ReadString(kLinkSection, kBlogUrlKey, kDefaultBlogUrl));
  const QString downloadUrl = Utf8(settings_.Profile().ReadString(kLinkSection, kDownloadUrlKey, kDefaultDownloadUrl));
  auto* blog = MakeLink(QCoreApplication::translate("MainWindow", "博客 blog"), blogUrl, band);
  auto* download =
      MakeLink(QCoreApplication::translate("MainWindow", "点击下载最新固件及应用软件"), downloadUrl, band);
  auto* version = new QLabel(ProgramVersionText(), band);
  row->addWidget(caption);
  row->addWidget(status);
  row->addSpacing(10);
  row->addWidget(device, 1);
  row->addWidget(blog);
  row->addWidget(download);
  row->addWidget(version);
  grid->addWidget(band, 3, 0, 1, 2);
  // labels_ maps each Widget id to its label for label() and the status setters.
  labels_ = {{kStatusCaption, caption}, {kStatusLabel, status}, {kDeviceInfoLabel, device},
             {kBlogLink, blog},         {kDownloadLink, download}, {kVersionLabel, version}};

  grid->setColumnStretch(0, 1);
  grid->setRowStretch(1, 1);

  // The window starts disconnected, so the status label shows the disconnected colour before any
  // meter reports.
  connected_ = false;
  RefreshStatusColor();
}

// --- MainView ---

void MainWindow::SetConnectedStatus(bool connected) {
  // A disconnect clears bootloader_, so the next connection shows the application colour until
  // OnMeterConnected says otherwise.
  connected_ = connected;
  if (!connected) bootloader_ = false;
  labels_[kStatusLabel]->setText(QCoreApplication::translate("MainWindow", connected ? kStatusConnected : kStatusDisconnected));
  RefreshStatusColor();
}

void MainWindow::RefreshStatusColor() {
  // Disconnected wins over bootloader. For example, connected_ true with bootloader_ true gives
  // kColorBootloader, while connected_ false gives kColorDisconnected whatever bootloader_ holds.
  const QColor c = !connected_ ? kColorDisconnected
                   : bootloader_ ? kColorBootloader
                                                              : kColorApplication;
  // The colour is set through a style sheet; the dark background, black border and padding stay
  // fixed.
  labels_[kStatusLabel]->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; "
                                                      "border: 3px solid black; padding: 0 6px; }")
                                           .arg(c.name(), kStatusTextBackground.name()));
}

void MainWindow::SetDeviceInfo(const std::string& text) { labels_[kDeviceInfoLabel]->setText(Utf8(text)); }

void MainWindow::EnableAction(MainAction action, bool enabled) {
  // Any action other than the three named here maps to the meter-settings button.
  const Widget id = action == MainAction::FirmwareUpdate ? kFirmwareUpdateButton
                 : action == MainAction::Calibration  ? kCalibrationButton
                 : action == MainAction::PdAnalyser   ? kPdButton
                                                      : kMeterSettingsButton;
  if (id == kMeterSettingsButton || id == kCalibrationButton) {
    // A recording keeps them off whatever the link says; its end gives them back only
    // when the link still allows them.
    lifecycleEnabled_[id] = enabled;
    ApplyMaintenanceButtons();
    return;
  }
  // The update and PD buttons follow the link directly, with no recording rule.
  if (QPushButton* b = this->button(id)) b->setEnabled(enabled);
}

void MainWindow::SetTitle(const std::string& title) { setWindowTitle(Utf8(title)); }

// Sets the colour for the mode the meter was found in; SetConnectedStatus sets the label's text.
void MainWindow::OnMeterConnected(bool bootloader) {
  bootloader_ = bootloader;
  RefreshStatusColor();
}

void MainWindow::StartUpdateCheck() {
  // When updateCheck_ is set, it replaces the whole startup check.
  if (updateCheck_) {
    updateCheck_();
    return;
  }
  // The automatic check at identification: a background download of the version list that
  // offers the update dialog when a newer build is listed.
  if (!http_) http_ = MakeCurlHttpClient();
  // The check and the auto-update setting it uses are made once, at the first identification, and
  // later calls reuse them.
  if (!startupCheck_) {
    autoUpdate_ = settings_.AutoUpdateAtStartup();
    startupCheck_ = std::make_unique<StartupUpdateCheck>(*http_, UpdateServerSetting(settings_),
                                                         ResolveUpdateFolders(PathEnvironment::System()),
                                                         autoUpdate_, this);
    // When the check finds a newer build, it opens the same dialog as the firmware-update button.
    startupCheck_->hooks().openUpdateDialog = [this] { OpenUpdateDialog(); };
  }
  MeterSession& s = session();
  // The identified meter's product string, firmware version and build go to the check.
  startupCheck_->Run(link().GetProductString(), s.firmwareVersion(), s.firmwareBuild());
}

void MainWindow::OpenCalibrationDialog() {
  // Modal: it blocks until closed, and the calibration backup from the settings goes with it.
  CalibrationDialog dlg(*connection_, settings_.CalibrationBackup(), this);
  dlg.exec();
}

void MainWindow::OpenMeterSettingsDialog() {
  MeterSettingsDialog dlg(*connection_, this);
  // A readout the dialog starts runs in the offline readout controller; with none, the request is
  // dropped.
  dlg.hooks().startReadout = [this](const maint::ReadoutRequest& request) {
    if (offline_) offline_->start(request);
  };
  if (runMeterSettings_)
    runMeterSettings_(dlg);
  else
    dlg.exec();
}

void MainWindow::OpenPdAnalyser() {
  // The analyser is made only at the first click and kept, parented to this window; later clicks
  // just show it again.
  if (!pdAnalyser_) {
    PdAnalyserWindow::Hooks hooks = PdAnalyserWindow::DefaultHooks();
    hooks.saveFolder = [this] { return PathFromUtf8(settings_.SavePath()); };
    // A click waits behind the live poll's write instead of being dropped.
    pdAnalyser_ = new PdAnalyserWindow(connection_->sender(), std::move(hooks), this,
                                std::make_unique<QueuedSender>(connection_->device()));
    pdAnalyser_->ConnectTo(router(), session());
    // The analyser's rows go on the recording's page as markers while both run.
    if (recording_)
      markerFeed_ = std::make_unique<PdMarkerFeed>(*recording_, *pdAnalyser_);
  }
  // The flag tells the analyser whether a meter has been identified.
  pdAnalyser_->ShowAnalyser(session().meterIdentified() != 0);
}

void MainWindow::OpenUpdateDialog() {
  // http_ is shared with the startup check, and whichever runs first creates it.
  if (!http_) http_ = MakeCurlHttpClient();
  // The boot writer lives on the stack and lasts only while the dialog runs.
  DeviceBootWriter writer(link());
  UpdateDialogDeps deps;
  deps.sender = &connection_->sender();
  deps.writer = &writer;
  deps.settings = &settings_;
  deps.http = http_.get();
  deps.firmwareKey = FirmwareKeySetting(settings_);
  deps.serverUrl = UpdateServerSetting(settings_);
  deps.folders = ResolveUpdateFolders(PathEnvironment::System());
  // The product and manufacturer strings are filled only while a meter is connected; otherwise
  // deps.meter keeps its default.
  if (link().connected()) deps.meter = {link().GetProductString(), link().GetManufacturerString()};
  FirmwareUpdateDialog dlg(deps, this);
  // While the dialog runs its session hears the bootloader's replies and the link's events.
  dlg.session().Attach(link(), session(), router());
  if (runUpdate_)
    runUpdate_(dlg);
  else
    dlg.exec();
}

// --- Link ---

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The link starts once, at the first showing; later showings (restore from minimised)
  // must not open it again.
  StartLink();
}

// linkStarted_ guards the whole start. linkRunning_ is set only at the end, so ChooseMeter does
// nothing until the link is up.
void MainWindow::StartLink() {
  if (linkStarted_) return;
  linkStarted_ = true;
  // Several meters and none named on the command line: the user says which.
  MeterLink& link = connection_->device();
  if (link.deviceChoice().empty()) {
    const std::vector<HidInterfaceInfo> meters = link.PresentMeters();
    // With zero or one meter present no chooser is shown. A cancelled chooser or an empty path
    // leaves the choice empty.
    if (meters.size() > 1) {
      MeterChooser chooser(meters, {}, this);
      if (chooser.exec() == QDialog::Accepted && !chooser.chosenPath().empty())
        link.SetDeviceChoice(chooser.chosenPath());
    }
  }
  connection_->Start();
  // No meter at the start: say what to do, as the command line does.
  if (const auto& e = session().openError(); e && e->kind == LinkErrorKind::NotFound)
    LogMessage(QCoreApplication::translate("MainWindow",
                                           "未找到仪表: 请插上仪表, 插上后会自动连接; 没有仪表时可用 voltarc --simulate "
                                           "启动模拟仪表")
                   .toStdString());
  // Colours the status label for whatever state Start left the link in.
  RefreshStatusColor();
  // The system's suspend and resume go to the session, and ShutdownLink deletes sleep_.
  sleep_ = new SleepWatcher([this] { session().OnSuspend(); }, [this] { session().OnResume(); }, this);
  linkRunning_ = true;
}

void MainWindow::ChooseMeter() {
  // Ignored before StartLink finishes and after ShutdownLink.
  if (!linkRunning_) return;
  MeterLink& link = connection_->device();
  // With no meter connected, current is empty, so any chosen path counts as a change.
  const std::string current = link.connected() ? link.devicePath() : std::string();
  MeterChooser chooser(link.PresentMeters(), current, this);
  if (chooser.exec() != QDialog::Accepted || chooser.chosenPath().empty()) return;
  if (chooser.chosenPath() == current) return;
  // Choosing the meter already in use does nothing; any other path is passed to the session to
  // switch.
  session().ChooseMeter(chooser.chosenPath());
  RefreshStatusColor();
}

void MainWindow::ShutdownLink() {
  // The recorder goes first: its sampling thread sends over the link.
  TearDownRecording();
  // TearDownRecording runs on every call, but linkRunning_ lets the link part run only once.
  if (!linkRunning_) return;
  linkRunning_ = false;
  delete sleep_;
  sleep_ = nullptr;
  connection_->Stop();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The link stops before Qt closes the window, and EndProgram depends on this.
  ShutdownLink();
  QMainWindow::closeEvent(event);
}

// withTime and the window's clock go through to the core LogMessage.
void MainWindow::LogMessage(const std::string& text, bool withTime) {
  voltarc::LogMessage(logSink_, clock_, Text::Verbatim(text), withTime);  // translated by the caller
}

// --- Pages ---

void MainWindow::ReplacePage(int index, QWidget* page, const QString& title) {
  // Swaps the tab at index for page under the given title, and keeps that tab current if it was
  // current.
  QWidget* old = pageTabs_->widget(index);
  // The session must not keep calling a control page that is about to go.
  if (connection_ && old && session().controlPage() == dynamic_cast<ControlPageReceiver*>(old))
    session().SetControlPage(nullptr);
  const bool wasCurrent = pageTabs_->currentIndex() == index;
  pageTabs_->removeTab(index);
  // The old page is deleted at once, after the session no longer points at it.
  delete old;
  pageTabs_->insertTab(index, page, title);
  if (wasCurrent) pageTabs_->setCurrentIndex(index);
  // The right column as wide as its widest page needs in this language, never narrower than
  // its usual width; the log box below keeps to the same width.
  pageTabs_->setMinimumWidth(0);
  pageTabs_->setMaximumWidth(QWIDGETSIZE_MAX);
  // Min and max are cleared first so the earlier fixed width does not bound the hint. For example,
  // a hint of 260 sets 260 on both the tabs and the log box, and a hint of 200 gives
  // kRightColumnWidth.
  const int width = std::max(kRightColumnWidth, pageTabs_->minimumSizeHint().width());
  pageTabs_->setFixedWidth(width);
  logBox_->setFixedWidth(width);
}

void MainWindow::SetControlPage(QWidget* page) {
  ReplacePage(kControlPageIndex, page, QCoreApplication::translate("MainWindow", kControlPageTitle));
}

void MainWindow::SetTestToolsPage(QWidget* page) {
  ReplacePage(kTestToolsPageIndex, page, QCoreApplication::translate("MainWindow", kTestToolsTitle));
}

QWidget* MainWindow::controlPage() const { return pageTabs_->widget(kControlPageIndex); }
QWidget* MainWindow::testToolsPage() const { return pageTabs_->widget(kTestToolsPageIndex); }

// Returns null for an id without a button, so a lookup never adds to the map.
QPushButton* MainWindow::button(Widget id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

QLabel* MainWindow::label(Widget id) const {
  auto it = labels_.find(id);
  return it == labels_.end() ? nullptr : it->second;
}

// --- Settings dialog ---

void MainWindow::OpenSettingsDialog() {
  // Without a recording controller, the dialog does not open.
  if (!recording_) return;
  const ChartStyle& st = recording_->style();
  const SettingsDialog::CurveColors colors{st.voltage, st.current, st.background, st.grid, st.axes, st.label};
  // A QPointer, so the title handler sees null if the page is deleted while the dialog is open.
  // With no page shown, there is no title.
  QPointer<CurvePageView> shown = recording_->activePage();
  std::optional<QString> title;
  if (shown) title = shown->titleText();

  SettingsDialog dlg(settings_, colors, title, this);
  // A language change restarts the program: during a recording it asks first.
  dlg.hooks().recordingRunning = [this] {
    // Any recorder state other than Idle counts as a running recording.
    return recording_ && recording_->recorder().State() != RecorderState::Idle;
  };
  dlg.hooks().endProgram = [this] { EndProgram(); };
  connect(&dlg, &SettingsDialog::curveColorChanged, this, [this](ColorRole role, const QColor& colour) {
    if (recording_) recording_->applyColor(role, colour);
  });
  // Pen style and width go to the newest page's voltage (0) or current (1) series; each keeps
  // what the other set.
  auto newestGraph = [this](int series) -> std::pair<CurvePageView*, Series> {
    const Series s = series == 0 ? Series::Voltage : Series::Current;
    CurvePageView* page = recording_ ? recording_->newestPage() : nullptr;
    // The page is null when there is no recording or no newest page, or when that page has no
    // graph for the series.
    return {page && page->graph(s) ? page : nullptr, s};
  };
  connect(&dlg, &SettingsDialog::penStyleChanged, this, [newestGraph](int series, Qt::PenStyle style) {
    auto [page, s] = newestGraph(series);
    // Only the style changes; the width is read back from the graph's current pen.
    if (page) page->setSeriesPen(s, page->graph(s)->pen().width(), style);
  });
  connect(&dlg, &SettingsDialog::lineWidthChanged, this, [newestGraph](int series, int width) {
    auto [page, s] = newestGraph(series);
    // Only the width changes; the style is read back from the graph's current pen.
    if (page) page->setSeriesPen(s, width, page->graph(s)->pen().style());
  });
  connect(&dlg, &SettingsDialog::chartTitleChanged, this, [shown](const QString& text) {
    if (shown) shown->setTitleText(text);
  });
  if (runSettings_)
    runSettings_(dlg);
  else
    dlg.exec();
}

void MainWindow::EndProgram() {
  close();  // timers, recorder and link shut down in closeEvent
  // Exit code 0 ends the event loop that Application::Run waits in.
  QCoreApplication::exit(0);
}

void MainWindow::showAbout() {
  // The signal goes out before the modal dialog, which blocks until OK.
  emit aboutRequested();
  AboutDialog dlg(this);
  dlg.exec();
}

}  // namespace voltarc::ui
