/*
 * Bridges the core recording session to Qt. The constructor builds the RecordingSession with this
 * object as its RecorderView and wires the control panel's signals to recorder calls. One
 * CurvePageView per page number is kept in widgets_, and each is also a tab when a tab widget is
 * given. The core reports back through the RecorderView overrides at the end, which look a page up
 * by number and forward to its widget or to the panel. recordingPageClosed_ is set when the
 * recorder's page tab closes, cleared by PageCreated, and checked by endRecording.
 */
#include "ui/record/recording_controller.h"
#include "ui/widgets/qt_text.h"

#include "ui/app/core_text.h"

#include <QTabBar>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/record/recording_file.h"
#include "core/record/recording_session.h"
#include "ui/app/qt_timers.h"
#include "ui/app/notices.h"

namespace voltarc::ui {

namespace {
// Goes through u8string so the UTF-8 bytes come out unchanged whatever the platform's native path
// encoding is; the char8_t bytes are copied one by one into a plain std::string.
std::string PathText(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}
}  // namespace

RecordingController::RecordingController(QTabWidget* chartTabs, MeterSession& session,
                                         MeterSender& link, LiveStore& live,
                                         AppSettings& settings, LogSink& log,
                                         std::unique_ptr<SamplingTimer> sampling,
                                         QObject* parent)
    : QObject(parent),
      tabs_(chartTabs),
      session_(session),
      settings_(settings),
      log_(log),
      style_(ChartStyle::Load(settings)) {
  // The session is built first because the panel below is constructed from the recorder's
  // PanelSettings, and every lambda connected below reaches the recorder through recording_.
  recording_ = std::make_unique<RecordingSession>(RecordingSession::Ports{
      link, live, session_, *this, log_, systemClock_, QtTimerService::Factory(this),
      RecordingJournal::Options{settings_.WritableDataFolder()}, kGraphTitle, std::move(sampling), {}});

  // The panel gets no Qt parent: the destructor deletes it, and the QPointer turns null if
  // something else deletes it first.
  panel_ = new RecordingControlPanel(recording_->recorder().Panel(), settings_);
  // A rate change goes to the requester as a rate index, not to the recorder.
  panel_->setRateWriter([this](int rateIndex) { recording_->requester().WriteRateIndex(rateIndex); });
  connect(panel_, &RecordingControlPanel::highRefreshToggled, this, [this](bool on) { recording_->recorder().SetHighRefresh(on); });
  connect(panel_, &RecordingControlPanel::absoluteCurrentToggled, this,
          [this](bool on) { recording_->recorder().SetAbsoluteCurrent(on); });
  // Run/Pause goes through runPause so that an idle start first points the journal at the current
  // data folder.
  connect(panel_, &RecordingControlPanel::runPauseRequested, this, &RecordingController::runPause);
  connect(panel_, &RecordingControlPanel::endRequested, this, &RecordingController::endRecording);
  connect(panel_, &RecordingControlPanel::snapshotRequested, this, &RecordingController::takeSnapshot);
  // Export and import are only re-emitted as this object's signals; the controller does no file
  // work itself.
  connect(panel_, &RecordingControlPanel::exportRequested, this, &RecordingController::exportRequested);
  connect(panel_, &RecordingControlPanel::importRequested, this, &RecordingController::importRequested);
  connect(panel_, &RecordingControlPanel::thirdCurveChanged, this, [this] { recording_->recorder().UpdateThirdCurve(); });
  connect(panel_, &RecordingControlPanel::endValuesChanged, this,
          [this](double h, double v, double a) { recording_->recorder().SetEndValues(h, v, a); });
  // The recorder takes its end values from the panel at each start; the panel loaded them.
  const PanelSettings& p = recording_->recorder().Panel();
  recording_->recorder().SetEndValues(p.endTimeHours, p.endVoltage, p.endCurrent);

  // Without a tab widget, page 0 gets no widget here; later pages still get widgets through
  // PageCreated, only not shown in tabs.
  if (tabs_) {
    tabs_->setTabsClosable(true);
    // A tab widget that already has tabs is taken to hold page 0 at index 0. That widget then has
    // no entry in widgets_, so closeTab refuses it and RecorderView callbacks for page 0 reach no
    // widget.
    if (tabs_->count() == 0) {
      if (voltarc::CurvePage* p0 = recording_->pages().Find(0)) addPage(*p0);
    }
    // Page 0 has no close button.
    tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    // The left side is cleared as well, since some styles place the close button there.
    tabs_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    // Every close request goes through closeTab, which may refuse and leave the tab in place.
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int i) { closeTab(i); });
  }

  // Registered last, once the panel is fully wired.
  session_.SetControlPage(panel_);
}

// The session is reset before the panel and the chart widgets are deleted, so no RecorderView call
// reaches them during its shutdown; the control page is unregistered only if it is still this
// panel.
RecordingController::~RecordingController() {
  recording_.reset();  // a recording still running keeps its journal for the next start
  if (session_.controlPage() == panel_.data()) session_.SetControlPage(nullptr);
  delete panel_.data();
  // Entries whose widget was already destroyed hold a null QPointer, and deleting null does
  // nothing.
  for (auto& [n, w] : widgets_) delete w.data();
}

void RecordingController::showMessage(const QString& caption, const QString& text) {
  // Without a tab widget the notice has no parent window.
  ShowNotice(tabs_ ? tabs_->window() : nullptr, caption, text);
}

CurvePageView* RecordingController::pageWidget(int number) {
  auto it = widgets_.find(number);
  // An entry whose widget was destroyed elsewhere yields null through its QPointer.
  return it == widgets_.end() ? nullptr : it->second.data();
}

CurvePageView* RecordingController::activePage() {
  // Null when there are no tabs or the current tab is no CurvePageView.
  return tabs_ ? qobject_cast<CurvePageView*>(tabs_->currentWidget()) : nullptr;
}

CurvePageView* RecordingController::newestPage() {
  // Walks page numbers from highest down, skipping destroyed widgets: with pages 0, 2 and 5 where
  // page 5's widget is gone, page 2's widget is returned.
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
    if (it->second) return it->second.data();
  return nullptr;
}

// style_ is refreshed from the settings before each new widget, so a title or width changed in the
// settings is used for pages created from now on; colours change only through applyColor.
CurvePageView* RecordingController::addPage(voltarc::CurvePage& model) {
  // Title and widths as config.ini holds them now; colours as the main window holds them.
  style_.title = Utf8(settings_.Title());
  style_.voltageWidth = settings_.VoltageWidth();
  style_.currentWidth = settings_.CurrentWidth();
  auto* w = new CurvePageView(model, style_);
  // A page number already present has its entry replaced by the new widget.
  widgets_[model.number] = w;
  if (tabs_) {
    const int i = tabs_->addTab(w, Rendered(model.title));
    // A new tab becomes current, so activePage returns it until the user switches.
    tabs_->setCurrentIndex(i);
  }
  return w;
}

// Returns false without tabs, for a tab that is not one of this controller's charts, or when the
// page book's CanClose refuses for the recorder's current state.
bool RecordingController::closeTab(int tabIndex) {
  if (!tabs_) return false;
  auto* w = qobject_cast<CurvePageView*>(tabs_->widget(tabIndex));
  // The second test rejects a chart that is not the registered widget for its page number.
  if (!w || pageWidget(w->number()) != w) return false;
  const int n = w->number();
  if (!recording_->pages().CanClose(n, recording_->recorder().State())) return false;
  // Compared before Close, while Find can still return the page; the flag then keeps endRecording
  // from acting on a closed page.
  if (recording_->pages().Find(n) == recording_->recorder().RecordingPage()) recordingPageClosed_ = true;
  tabs_->removeTab(tabIndex);
  // Removed from widgets_ before deletion so no RecorderView callback finds a dangling entry.
  widgets_.erase(n);
  delete w;  // before its model
  // Close gets the same recorder state that CanClose accepted.
  recording_->pages().Close(n, recording_->recorder().State());
  return true;
}

// Returns an empty string without an active chart, or after showing the write error.
QString RecordingController::takeSnapshot() {
  namespace fs = std::filesystem;
  CurvePageView* page = activePage();
  if (!page) return {};
  const fs::path dir = settings_.WritableDataFolder();
  // The default data folder, every missing level; a folder that cannot be made shows as
  // the failed write of the snapshot.
  (void)EnsureFolder(dir);
  // Uses clock_, so setClock controls the file name and the log lines' time.
  const std::tm t = clock_->LocalNow();
  char name[40];
  // Two-digit year, month, day, hour, minute and second joined by dashes: 21 characters plus the
  // terminator fit the 40-byte buffer; two snapshots within one second get the same name.
  std::strftime(name, sizeof name, "%y-%m-%d-%H-%M-%S.png", &t);
  const fs::path file = dir / name;
  const QString qfile = Utf8(PathText(file));
  const PixelSize size = SnapshotPixelSize(settings_.ImageSize());
  // errno is cleared so a value left by earlier calls is not reported; a failure that sets nothing
  // is reported as EIO.
  errno = 0;
  if (!page->saveSnapshot(qfile, QSize(size.width, size.height))) {
    const int cause = errno != 0 ? errno : EIO;
    showMessage(ErrorCaption(), Rendered(MakeFileResult(FileStatus::WriteFailed, cause, file).message));
    return {};
  }
  // On success the log gets two lines: the saved-at text, then the path verbatim.
  LogMessage(log_, *clock_, kPictureSavedAt, false);
  LogMessage(log_, *clock_, Text::Verbatim(PathText(file)), false);
  emit snapshotSaved(qfile);
  return qfile;
}

void RecordingController::applyColor(ColorRole role, const QColor& colour) {
  // The role's int value is tried as a curve colour code; a role for which that yields nothing is
  // ignored entirely, style_ included.
  if (!ColorRoleFromCurveColorCode(int(role))) return;  // the power colour is not chosen in the dialog
  style_.Set(role, colour);
  // Axes colour goes only to the visible chart and series colour only to the newest chart; other
  // charts keep theirs, while style_ keeps the new colour.
  if (CurvePageView* shown = activePage()) shown->applyAxesColor(role, colour);
  if (CurvePageView* newest = newestPage()) newest->applySeriesColor(role, colour);
}

// Only an idle recorder gets the folder, so a running or paused recording keeps its journal
// folder.
void RecordingController::runPause() {
  // A new recording's journal goes to the data folder as it is set now.
  // (The configured one when it exists, else the default data folder, as for snapshots.)
  if (recording_->recorder().State() == RecorderState::Idle) recording_->journal().SetFolder(settings_.WritableDataFolder());
  recording_->recorder().RunPause();
}

void RecordingController::endRecording() {
  // With the last recording's page closed there is nothing left to end (and its
  // final ranging must not touch the closed page).
  if (recording_->recorder().State() == RecorderState::Idle && recordingPageClosed_) return;
  recording_->recorder().EndRecording();
}

// ---------------------------------------------------------------- RecorderView

void RecordingController::ShowMessage(const Text& text, const Text& caption) {
  // An empty caption gets the generic notice caption.
  showMessage(caption.empty() ? NoticeCaption() : Rendered(caption), Rendered(text));
}

void RecordingController::ShowRecorderState(RecorderState state) {
  // panel_ is a QPointer: these calls are skipped once the panel is gone.
  if (panel_) panel_->ShowRecorderState(state);
}

void RecordingController::SetRecordingActive(bool active) {
  if (panel_) panel_->SetRecordingActive(active);
}

void RecordingController::EnableMaintenanceButtons(bool enabled) {
  // Only forwarded as a signal; the controller owns no such buttons.
  emit maintenanceButtonsEnabled(enabled);
}

void RecordingController::PanelChanged(const PanelSettings&) {
  // The settings argument is not used: the panel refreshes from its own settings.
  if (panel_) panel_->refreshFromSettings();
}

void RecordingController::PageCreated(voltarc::CurvePage& page) {
  // A new recorder page clears the closed flag, so End acts again.
  recordingPageClosed_ = false;
  CurvePageView* w = addPage(page);
  w->setTimeAxisTitleVisible(false);  // a recording page
}

void RecordingController::PointsAppended(voltarc::CurvePage& page, std::size_t, std::size_t) {
  // Callbacks for a page without a widget are dropped; the first and count arguments are not used.
  if (CurvePageView* w = pageWidget(page.number)) w->pointsAppended();
}

void RecordingController::AxesChanged(voltarc::CurvePage& page) {
  if (CurvePageView* w = pageWidget(page.number)) w->applyAxes();
}

void RecordingController::ReadoutsChanged(voltarc::CurvePage& page) {
  if (CurvePageView* w = pageWidget(page.number)) w->applyReadouts();
}

void RecordingController::SeriesChanged(voltarc::CurvePage& page) {
  if (CurvePageView* w = pageWidget(page.number)) w->applySeries();
}

}  // namespace voltarc::ui
