/*
 * Hosts a FirmwareSession and serves it as three interfaces: FirmwareUpdateView and
 * UpdatePanelView, through which the session draws, and TaskRunner, which runs its work on threads
 * and posts results back to the UI thread. Clicks go to update() for the local file and to panel()
 * for the network group. Teardown cancels the panel, joins every worker and only then drops the
 * session.
 */
#include "ui/maint/firmware_update_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/app/core_text.h"
#include "ui/app/qt_timers.h"
#include "ui/widgets/text_progress_bar.h"
#include "ui/widgets/qt_text.h"
#include "ui/app/notices.h"

namespace voltarc::ui {

namespace {


// Translation context "FirmwareUpdateDialog" for the dialog's visible texts.
QString Tr(const char* text) { return QCoreApplication::translate("FirmwareUpdateDialog", text); }

}  // namespace

FirmwareUpdateDialog::Hooks FirmwareUpdateDialog::DefaultHooks() {
  Hooks h;
  h.chooseFile = [](QWidget* parent) {
    // Offers only .bin files; cancelling returns an empty string.
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("BIN文件(*.bin)"));
  };
  return h;
}

// BuildControls runs first so the widget pointers are set before the session is given this dialog
// as view and runner.
FirmwareUpdateDialog::FirmwareUpdateDialog(const UpdateDialogDeps& deps, QWidget* parent) : QDialog(parent) {
  BuildControls();
  FirmwareSession::Network network;
  network.view = this;
  network.http = deps.http;
  network.runner = this;
  network.settings = deps.settings;
  network.serverUrl = deps.serverUrl;
  network.folders = deps.folders;
  session_ = std::make_unique<FirmwareSession>(FirmwareSession::Ports{*deps.sender, *deps.writer,
                                                                      QtTimerService::Factory(this), *this,
                                                                      deps.firmwareKey, deps.meter, network});
  // The download button starts disabled, before the panel's Init sets up the network group.
  EnableDownload(false);
  panel().Init();

  connect(openFile_, &QPushButton::clicked, this, [this] { update().OpenFile(); });
  connect(download_, &QPushButton::clicked, this, [this] { update().Download(); });
  connect(check_, &QPushButton::clicked, this, [this] { panel().Check(); });
  // currentIndex is -1 when the list is empty; the panel receives it as it is.
  connect(upgrade_, &QPushButton::clicked, this, [this] { panel().Upgrade(models_->currentIndex()); });
  connect(autoCheck_, &QCheckBox::clicked, this, [this](bool on) { panel().OnAutoCheckClicked(on); });
}

FirmwareUpdateDialog::~FirmwareUpdateDialog() {
  // Restores the cursor if a busy state is still on, so the application is not left with the wait
  // cursor.
  SetBusy(false);
  panel().Cancel();
  // Joined after Cancel and before the session is reset, so no worker thread still runs while the
  // session it was started for is destroyed.
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  session_.reset();
}

void FirmwareUpdateDialog::BuildControls() {
  setWindowTitle(Tr("固件升级"));
  deviceLine_ = new QLabel(Tr("设备名称:"), this);
  bootLine_ = new QLabel(Tr("BOOT版本:"), this);
  log_ = new QPlainTextEdit(this);
  log_->setReadOnly(true);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_->setMinimumSize(460, 220);
  progress_ = new TextProgressBar(this);
  status_ = new QLabel(Tr("状态:"), this);
  openFile_ = new QPushButton(Tr("打开文件"), this);
  download_ = new QPushButton(Tr("升级固件"), this);
  check_ = new QPushButton(Tr("检测最新固件"), this);
  models_ = new QComboBox(this);
  models_->setMinimumContentsLength(24);
  upgrade_ = new QPushButton(Tr("升级到最新"), this);
  autoCheck_ = new QCheckBox(Tr("程序启动时提示自动升级"), this);
  deviceLine_->setObjectName(QStringLiteral("deviceNameLabel"));
  bootLine_->setObjectName(QStringLiteral("bootVersionLabel"));
  log_->setObjectName(QStringLiteral("log"));
  progress_->setObjectName(QStringLiteral("progress"));
  status_->setObjectName(QStringLiteral("statusLabel"));
  openFile_->setObjectName(QStringLiteral("openFileButton"));
  download_->setObjectName(QStringLiteral("flashFileButton"));
  check_->setObjectName(QStringLiteral("checkButton"));
  models_->setObjectName(QStringLiteral("modelList"));
  upgrade_->setObjectName(QStringLiteral("upgradeButton"));
  autoCheck_->setObjectName(QStringLiteral("autoCheck"));

  auto* local = new QGroupBox(Tr("本地升级"), this);
  auto* localRow = new QHBoxLayout(local);
  localRow->addWidget(openFile_);
  localRow->addWidget(download_);
  auto* network = new QGroupBox(Tr("联网升级"), this);
  auto* netGrid = new QGridLayout(network);
  netGrid->addWidget(check_, 0, 0);
  netGrid->addWidget(models_, 0, 1);
  netGrid->addWidget(upgrade_, 0, 2);
  netGrid->addWidget(autoCheck_, 1, 0, 1, 3);

  auto* top = new QVBoxLayout(this);
  top->addWidget(deviceLine_);
  top->addWidget(bootLine_);
  top->addWidget(log_, 1);
  top->addWidget(progress_);
  top->addWidget(status_);
  auto* groups = new QHBoxLayout;
  groups->addWidget(local);
  groups->addWidget(network, 1);
  top->addLayout(groups);
}

void FirmwareUpdateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shown_ makes Shown run on the first show only, not each time the dialog is shown again.
  if (shown_) return;
  shown_ = true;
  update().Shown();
}

void FirmwareUpdateDialog::done(int result) {
  // accept and reject also end here, so the session is closed whichever way the dialog ends,
  // before it hides.
  session_->Close();
  QDialog::done(result);
}

// ---- FirmwareUpdateView ----

void FirmwareUpdateDialog::AppendLog(const Text& line) {
  // Moves the cursor to the end first, so a line is appended even after the user clicked inside
  // the log.
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(Rendered(line) + QLatin1Char('\n'));
  // Scrolls to the bottom so the newest line stays in view.
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void FirmwareUpdateDialog::ClearLog() { log_->clear(); }
void FirmwareUpdateDialog::SetStatus(const Text& line) { status_->setText(Rendered(line)); }
void FirmwareUpdateDialog::SetDeviceLine(const Text& line) { deviceLine_->setText(Rendered(line)); }
void FirmwareUpdateDialog::SetBootVersionLine(const Text& line) { bootLine_->setText(Rendered(line)); }
void FirmwareUpdateDialog::EnableDownload(bool on) { download_->setEnabled(on); }
// A negative max becomes the empty range 0..0.
void FirmwareUpdateDialog::SetProgressRange(int max) { progress_->setRange(0, std::max(0, max)); }
// Keeps pos within 0..maximum: with a maximum of 100, 130 shows as 100 and -5 as 0.
void FirmwareUpdateDialog::SetProgressPos(int pos) { progress_->setValue(std::clamp(pos, 0, progress_->maximum())); }
void FirmwareUpdateDialog::StepProgress() { progress_->stepIt(); }

void FirmwareUpdateDialog::ShowMessage(const Text& text, const Text& caption) {
  ShowNotice(this, Rendered(caption), Rendered(text));
}

bool FirmwareUpdateDialog::AskYesNo(const Text& text, const Text& caption) {
  return ui::AskYesNo(this, Rendered(caption), Rendered(text), NoticeIcon::Warning);
}

std::optional<std::filesystem::path> FirmwareUpdateDialog::ChooseFile() {
  const QString file = hooks_.chooseFile(this);
  // An empty name means the chooser was cancelled.
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

void FirmwareUpdateDialog::ResetNetworkGroup() {
  upgrade_->setEnabled(false);
  models_->clear();
}

// ---- UpdatePanelView ----

void FirmwareUpdateDialog::SetModels(const std::vector<std::string>& lines, int selected) {
  // The list is rebuilt on each call; selected goes straight to setCurrentIndex, where -1 leaves
  // nothing selected.
  models_->clear();
  for (const auto& l : lines) models_->addItem(Utf8(l));
  models_->setCurrentIndex(selected);
}

void FirmwareUpdateDialog::EnableUpgrade(bool on) { upgrade_->setEnabled(on); }
void FirmwareUpdateDialog::EnableOpenFile(bool on) { openFile_->setEnabled(on); }
void FirmwareUpdateDialog::EnableCheck(bool on) { check_->setEnabled(on); }

void FirmwareUpdateDialog::SetBusy(bool on) {
  // busy_ keeps the calls balanced: Qt stacks override cursors, so a repeated SetBusy(true) would
  // otherwise need two restores.
  if (on == busy_) return;
  busy_ = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void FirmwareUpdateDialog::SetAutoCheck(bool on) { autoCheck_->setChecked(on); }

// ---- TaskRunner ----

bool FirmwareUpdateDialog::Start(std::function<void()> work) {
  try {
    // The thread starts at once; std::thread throws std::system_error when it cannot start one,
    // which becomes false.
    workers_.emplace_back(std::move(work));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Queued, so f runs on the dialog's thread at a later turn of its event loop, whichever thread
// posts it.
void FirmwareUpdateDialog::Post(std::function<void()> f) {
  // Dropped with the dialog when it is already gone.
  QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

}  // namespace voltarc::ui
