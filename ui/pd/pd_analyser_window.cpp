/*
 * Builds the PD analyser dialog and owns a PdSession made from the senders, a Qt timer factory,
 * this window as both of its views, a log sink over the log box, the wall clock and the monotonic
 * time hook. Widget signals are forwarded to the session's analyser or commands. The session
 * answers through the view overrides, which check radios, enable controls found by object name,
 * fill the decode tree and PDO list, and set the PPS controls. Store changes are batched:
 * RowsChanged marks the list dirty and starts a single-shot timer, and RepaintNow publishes
 * through PdMessageModel::Refresh. BuildLayout must run before anything touches the widget
 * pointers.
 */
#include "ui/pd/pd_analyser_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <ctime>

#include "core/link/session.h"
#include "core/pd/contracts.h"
#include "core/pd/pd_data_file.h"
#include "core/record/recording_file.h"
#include "ui/app/core_text.h"
#include "ui/app/log_box.h"
#include "ui/app/qt_timers.h"
#include "ui/pd/contracts_table.h"
#include "ui/pd/pd_message_model.h"
#include "ui/widgets/qt_text.h"
#include "ui/app/notices.h"

namespace voltarc::ui {

namespace {

// Added to each column title's measured width in LayoutList, so that a column is never narrower
// than its header text.
constexpr int kTitlePadding = 8;  // room beside a column title

// Looks texts up in the "PdAnalyserWindow" translation context, so translation files must use that
// context for these strings.
QString Tr(const char* text) { return QCoreApplication::translate("PdAnalyserWindow", text); }

// The object names of the controls the analyser enables.
const char* ObjectName(pd::PdControl c) {
  // The same names are given to the widgets in BuildCommands and searched for by control(), so a
  // change here must be made in both places. A value outside the cases gets an empty string.
  switch (c) {
    case pd::PdControl::VdmReq: return "vdmRequest";
    case pd::PdControl::GetSinkCap: return "getSinkCap";
    case pd::PdControl::GetSourceCap: return "getSourceCap";
    case pd::PdControl::SoftReset: return "softReset";
    case pd::PdControl::HardReset: return "hardReset";
    case pd::PdControl::EMarker: return "eMarker";
    case pd::PdControl::AppleVdm: return "appleVdm";
    case pd::PdControl::PpsSlider: return "ppsSlider";
    case pd::PdControl::PpsScroll: return "ppsScroll";
    case pd::PdControl::AutoTest: return "autoTest";
  }
  return "";
}

// A radio's position in kRadios is its index in radios_, and CheckModeRadio and CloseAnalyser rely
// on that match. Idle must stay first, because the constructor checks radios_[0].
struct RadioSpec {
  const char* name;
  pd::PdMode mode;
};
const RadioSpec kRadios[] = {
    {"modeIdle", pd::PdMode::Idle},
    {"modeSniffer", pd::PdMode::Sniffer},
    {"modeMonitor", pd::PdMode::Monitor},
    {"modeEMarker", pd::PdMode::EMarker},
};

// The fixed-message buttons (enabled by mode).
struct CommandSpec {
  // Which control the button is registered as, for enabling and for lookup by object name.
  pd::PdControl control;
  const char* text;
  // What the button asks PdCommands to send when clicked.
  pd::PdButton button;
};
// Laid out two per row in this order, and all disabled at the end of BuildCommands until
// EnableControl turns them on.
const CommandSpec kCommandButtons[] = {
    {pd::PdControl::GetSourceCap, "Get Source Cap", pd::PdButton::GetSourceCap},
    {pd::PdControl::GetSinkCap, "Get Sink Cap", pd::PdButton::GetSinkCap},
    {pd::PdControl::SoftReset, "Soft Reset", pd::PdButton::SoftReset},
    {pd::PdControl::HardReset, "Hard Reset", pd::PdButton::HardReset},
    {pd::PdControl::VdmReq, "VDM_Req", pd::PdButton::VdmReq},
    {pd::PdControl::EMarker, "E-Marker", pd::PdButton::EMarker},
};

// Builds the tree depth-first. A null parent makes a top-level item in `tree`. Each item's
// children are created before its expanded flag is set.
void AddTreeItems(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<pd::TreeItem>& items) {
  for (const auto& i : items) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, Rendered(i.text));
    AddTreeItems(item, tree, i.children);
    item->setExpanded(i.expanded);
  }
}

}  // namespace

// Holds the production hooks; tests pass their own Hooks to the constructor instead.
PdAnalyserWindow::Hooks PdAnalyserWindow::DefaultHooks() {
  Hooks h;
  h.pickImportFile = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, Tr("导入 Import"), QString(),
                                        Tr("data文件(*.data)") + QStringLiteral(";;") + Tr("所有文件(*.*)"));
  };
  // Evaluated at each export, so it follows the working directory current at that moment.
  h.saveFolder = [] { return std::filesystem::current_path() / "data"; };
  h.localNow = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r is the POSIX reentrant form, which fills the caller's tm instead of a shared
    // static one.
    localtime_r(&t, &tm);
    return tm;
  };
  // steady_clock never goes backwards when the wall clock is changed. Its epoch is arbitrary, so
  // only differences between readings mean anything.
  h.monotonicSeconds = [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
  return h;
}

// The log sink is created before the session because the session keeps a reference to *log_. The
// model can only be built once the session exists, because it wraps the analyser's store.
PdAnalyserWindow::PdAnalyserWindow(MeterSender& sender, Hooks hooks, QWidget* parent, std::unique_ptr<MeterSender> commandSender)
    : QDialog(parent), hooks_(std::move(hooks)), commandSender_(std::move(commandSender)) {
  setWindowTitle(Tr("PD 协议分析仪"));
  setWindowFlag(Qt::Window);
  setModal(false);
  logBox_ = new QPlainTextEdit(this);
  logBox_->setReadOnly(true);
  log_ = std::make_unique<LogBoxSink>(logBox_);
  // Only this hook is filled in when missing, because the session needs a time base. The file
  // hooks stay empty and are checked where they are used.
  if (!hooks_.monotonicSeconds) hooks_.monotonicSeconds = DefaultHooks().monotonicSeconds;
  // With no commandSender the commands share the analyser's sender. The static_casts pick the two
  // private view bases that this window implements.
  pd_ = std::make_unique<pd::PdSession>(pd::PdSession::Ports{
      sender, commandSender_ ? *commandSender_ : sender, QtTimerService::Factory(this),
      static_cast<pd::PdAnalyserView&>(*this), static_cast<pd::PdCommandsView&>(*this), *log_, clock_,
      hooks_.monotonicSeconds});
  model_ = new PdMessageModel(pd_->analyser().store(), this);
  // Single-shot, so the timer fires once per burst of changes; RowsChanged restarts it only when
  // it is idle.
  repaint_.setSingleShot(true);
  repaint_.setInterval(kRepaintPeriodMs);
  connect(&repaint_, &QTimer::timeout, this, [this] { RepaintNow(); });
  BuildLayout();
  // The slider starts where the commands start it (3600-5000 mV at 3600), not at Qt's 0-99.
  ShowCommandControls(pd_->commands().controls());
  resize(1200, 600);
}

PdAnalyserWindow::~PdAnalyserWindow() = default;

void PdAnalyserWindow::ConnectTo(ReplyRouter& router, MeterSession& session) { pd_->Attach(router, session); }

// raise and activateWindow bring an already open but hidden or covered window to the front.
// Capture is started only when the meter is already identified.
void PdAnalyserWindow::ShowAnalyser(bool meterIdentified) {
  show();
  raise();
  activateWindow();
  if (meterIdentified) pd_->analyser().OnMeterReady(true);
}

void PdAnalyserWindow::BuildLayout() {
  auto* root = new QHBoxLayout(this);

  // Left: modes, list actions, PDO list, PPS, commands.
  auto* side = new QVBoxLayout;
  auto* modes = new QGroupBox(Tr("USB-C CC线工作状态"), this);
  auto* modesLayout = new QVBoxLayout(modes);
  // Builds one radio per kRadios entry, in order, keeping radios_ index-aligned with kRadios.
  for (const auto& r : kRadios) {
    auto* radio = new QRadioButton(Rendered(pd::PdModeLabel(r.mode)), modes);
    modesLayout->addWidget(radio);
    radio->setObjectName(QLatin1String(r.name));
    radios_.push_back(radio);
    // Copies the mode so that each lambda captures its own value rather than the loop variable.
    const pd::PdMode mode = r.mode;
    // The result of ChooseMode is discarded; the session reports the mode it settled on through
    // CheckModeRadio.
    connect(radio, &QRadioButton::clicked, this, [this, mode] { static_cast<void>(pd_->ChooseMode(mode)); });
  }
  radios_[0]->setChecked(true);
  side->addWidget(modes);

  hideGoodCrc_ = new QCheckBox(Tr("隐藏Good CRC消息"), this);
  hideGoodCrc_->setObjectName(QStringLiteral("hideGoodCrc"));
  connect(hideGoodCrc_, &QCheckBox::toggled, this, [this](bool on) { pd_->analyser().SetHideGoodCrc(on); });
  side->addWidget(hideGoodCrc_);

  auto* fileRow = new QHBoxLayout;
  auto* clear = new QPushButton(Tr("清空 Clear"), this);
  auto* exportButton = new QPushButton(Tr("导出 Export"), this);
  auto* importButton = new QPushButton(Tr("导入 Import"), this);
  clear->setObjectName(QStringLiteral("clear"));
  exportButton->setObjectName(QStringLiteral("export"));
  importButton->setObjectName(QStringLiteral("import"));
  // Clears the analyser's capture and the decode tree together, so the tree never shows the decode
  // of a row that no longer exists.
  connect(clear, &QPushButton::clicked, this, [this] {
    pd_->analyser().Clear();
    tree_->clear();
  });
  connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
  connect(importButton, &QPushButton::clicked, this, [this] { OnImport(); });
  fileRow->addWidget(clear);
  fileRow->addWidget(exportButton);
  fileRow->addWidget(importButton);
  side->addLayout(fileRow);

  BuildCommands(side);

  auto* exit = new QPushButton(Tr("退出"), this);
  exit->setObjectName(QStringLiteral("exit"));
  connect(exit, &QPushButton::clicked, this, [this] { CloseAnalyser(); });
  side->addWidget(exit);
  root->addLayout(side, 0);

  // Right: message list above, decode tree and log box below.
  auto* split = new QSplitter(Qt::Vertical, this);
  list_ = new QTableView(split);
  list_->setModel(model_);
  // Swaps in the gradient-painted header before its resize mode and font are read by LayoutList.
  list_->setHorizontalHeader(new PdHeaderView(list_));
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);  // the user may widen a column
  list_->verticalHeader()->setVisible(false);
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setShowGrid(true);
  list_->setWordWrap(false);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette pal = list_->palette();
  pal.setColor(QPalette::Base, QColor(pd::kListBackground.r, pd::kListBackground.g, pd::kListBackground.b));
  list_->setPalette(pal);
  list_->setObjectName(QStringLiteral("messageList"));
  // The viewport is resized by the layout after the window, so LayoutList must also run on the
  // viewport's own resize (see eventFilter).
  list_->viewport()->installEventFilter(this);
  // Only a mouse click decodes the row. Keyboard movement reaches rowSelected below but does not
  // call DecodeRow.
  connect(list_, &QTableView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) pd_->analyser().DecodeRow(std::size_t(i.row()));
  });
  // selecting_ is set by selectRow, so a programmatic selection does not echo back as rowSelected.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) {
            if (!selecting_ && now.isValid()) emit rowSelected(now.row());
          });

  auto* bottom = new QSplitter(Qt::Horizontal, split);
  // The decode tree, and beside it on a second tab the contracts the capture made.
  auto* tabs = new QTabWidget(bottom);
  tabs->setObjectName(QStringLiteral("decodeTabs"));
  tree_ = new QTreeWidget(tabs);
  tree_->setHeaderHidden(true);
  tree_->setObjectName(QStringLiteral("decodeTree"));
  contracts_ = new ContractsTable(tabs);
  contracts_->setObjectName(QStringLiteral("contracts"));
  tabs->addTab(tree_, Rendered(pd::kDecodeTab));
  tabs->addTab(contracts_, Rendered(pd::kContractsTitle));
  // The contracts are worked out again only when their tab becomes current, not while it stays
  // open.
  connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
    if (tabs->widget(index) == contracts_) contracts_->Refresh();
  });
  // logBox_ was created with the window as parent so that the log sink could exist before the
  // layout; here it moves into the lower splitter.
  logBox_->setParent(bottom);
  bottom->addWidget(tabs);
  bottom->addWidget(logBox_);
  logBox_->setObjectName(QStringLiteral("log"));
  split->addWidget(list_);
  split->addWidget(bottom);
  // Gives the message list three parts of the height and the decode/log row two.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  root->addWidget(split, 1);
}

void PdAnalyserWindow::BuildCommands(QVBoxLayout* side) {
  auto* pdoBox = new QGroupBox(Tr("PDO 列表"), this);
  auto* pdoLayout = new QVBoxLayout(pdoBox);
  pdoList_ = new QListWidget(pdoBox);
  pdoList_->setObjectName(QStringLiteral("pdoList"));
  pdoLayout->addWidget(pdoList_);
  side->addWidget(pdoBox, 1);
  // ShowDecode stores the PDO word under UserRole and its position under UserRole + 1. A null
  // item, as when the list is emptied, clears the selection.
  connect(pdoList_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (!item) return pd_->commands().SetSelectedPdo(std::nullopt);
    pd_->commands().SetSelectedPdo(
        pd::RequestTarget{item->data(Qt::UserRole).value<quint32>(), item->data(Qt::UserRole + 1).toInt()});
  });
  // The request is posted: it goes out after the double-click has been handled.
  connect(pdoList_, &QListWidget::itemDoubleClicked, this,
          [this] { QTimer::singleShot(0, this, [this] { pd_->commands().RequestSelectedPdo(); }); });

  auto* ppsBox = new QGroupBox(Tr("PPS QC4+触发"), this);
  auto* ppsLayout = new QGridLayout(ppsBox);
  ppsSlider_ = new QSlider(Qt::Horizontal, ppsBox);
  ppsSlider_->setTickPosition(QSlider::TicksBelow);
  ppsSlider_->setSingleStep(pd::kPpsStepMv);
  ppsScroll_ = new QScrollBar(Qt::Horizontal, ppsBox);
  // Range -1..1 with the thumb reset to 0 after every action leaves room to move both ways, so
  // each arrow press counts as exactly one step.
  ppsScroll_->setRange(-1, 1);  // only its arrows count
  ppsScroll_->setMaximumWidth(60);
  autoTest_ = new QCheckBox(Tr("自动测试"), ppsBox);
  ppsSlider_->setObjectName(QLatin1String(ObjectName(pd::PdControl::PpsSlider)));
  ppsScroll_->setObjectName(QLatin1String(ObjectName(pd::PdControl::PpsScroll)));
  autoTest_->setObjectName(QLatin1String(ObjectName(pd::PdControl::AutoTest)));
  ppsLayout->addWidget(ppsSlider_, 0, 0);
  ppsLayout->addWidget(ppsScroll_, 0, 1);
  ppsLayout->addWidget(autoTest_, 1, 0, 1, 2);
  side->addWidget(ppsBox);
  // Dragging is reported move by move and then once on release. Every other slider action (keys,
  // page clicks, wheel) goes through actionTriggered with the position that action has already
  // produced.
  connect(ppsSlider_, &QSlider::sliderMoved, this, [this](int pos) { pd_->commands().OnSliderTrack(pos); });
  connect(ppsSlider_, &QSlider::sliderReleased, this, [this] { pd_->commands().OnSliderEndDrag(); });
  connect(ppsSlider_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderMove) pd_->commands().OnSliderStep(ppsSlider_->sliderPosition());
  });
  connect(ppsScroll_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd)
      pd_->commands().OnScrollStep(true);
    else if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub)
      pd_->commands().OnScrollStep(false);
    // Puts the thumb back in the middle so that the next press in either direction is seen again.
    ppsScroll_->setSliderPosition(0);
  });
  // Uses clicked rather than toggled, so ShowCommandControls setting the check state never looks
  // like a user choice.
  connect(autoTest_, &QCheckBox::clicked, this, [this](bool on) { pd_->commands().SetAutoTest(on); });

  auto* commands = new QGridLayout;
  int n = 0;
  // Row n / 2, column n % 2: the six buttons fill rows 0 to 2, Apple VDM (n = 6) goes to row 3
  // column 0, and the register button (n = 7) to row 3 column 1.
  for (const auto& c : kCommandButtons) {
    auto* b = new QPushButton(QString::fromLatin1(c.text), this);
    b->setObjectName(QLatin1String(ObjectName(c.control)));
    commands->addWidget(b, n / 2, n % 2);
    const pd::PdButton button = c.button;
    connect(b, &QPushButton::clicked, this, [this, button] { pd_->commands().Send(button); });
    ++n;
  }
  auto* apple = new QPushButton(QStringLiteral("Apple VDM"), this);
  apple->setObjectName(QLatin1String(ObjectName(pd::PdControl::AppleVdm)));
  commands->addWidget(apple, n / 2, n % 2);
  ++n;
  connect(apple, &QPushButton::clicked, this, [this] { pd_->commands().SendAppleVdm(); });
  auto* regs = new QPushButton(QStringLiteral("FUSB302 Regs"), this);
  regs->setObjectName(QStringLiteral("registers"));
  commands->addWidget(regs, n / 2, n % 2);
  connect(regs, &QPushButton::clicked, this, [this] {
    // Passes on the analyser's current capture state before asking for the register dump.
    pd_->commands().SetCaptureEnabled(pd_->analyser().captureEnabled());
    pd_->commands().RequestRegisters();
  });
  side->addLayout(commands);

  auto* vdmBox = new QGroupBox(Tr("Edit VDM"), this);
  auto* vdmLayout = new QHBoxLayout(vdmBox);
  vdmEdit_ = new QLineEdit(vdmBox);
  vdmEdit_->setPlaceholderText(QStringLiteral("ff008001"));
  auto* sendVdm = new QPushButton(QStringLiteral("Send VDM"), vdmBox);
  vdmEdit_->setObjectName(QStringLiteral("vdmEdit"));
  sendVdm->setObjectName(QStringLiteral("sendVdm"));
  vdmLayout->addWidget(vdmEdit_);
  vdmLayout->addWidget(sendVdm);
  side->addWidget(vdmBox);
  // editingFinished fires on Return and on focus loss, which is why OnVdmEdited guards against the
  // notice's own focus change.
  connect(vdmEdit_, &QLineEdit::editingFinished, this, [this] { OnVdmEdited(); });
  connect(sendVdm, &QPushButton::clicked, this, [this] { pd_->commands().SendVdm(); });

  // Until a mode enables them: the message buttons, the slider and its scroll bar.
  for (const auto& c : kCommandButtons) control(c.control)->setEnabled(false);
  for (auto c : {pd::PdControl::AppleVdm, pd::PdControl::PpsSlider, pd::PdControl::PpsScroll}) control(c)->setEnabled(false);
}

void PdAnalyserWindow::OnVdmEdited() {
  // Ignores the editingFinished that the notice box causes by taking focus from the edit while it
  // is shown.
  if (vdmWarning_) return;
  const pd::VdmEdit e = pd_->commands().EditVdm(vdmEdit_->text().toStdString());
  if (e.accepted) {
    // An accepted edit is replaced by the text the commands report in e.shown. A rejected one is
    // left as typed, selected and focused so that it can be retyped.
    vdmEdit_->setText(Utf8(e.shown));
    return;
  }
  vdmWarning_ = true;
  ShowNotice(this, NoticeCaption(), Rendered(e.warning));
  vdmWarning_ = false;
  vdmEdit_->setFocus();
  vdmEdit_->selectAll();
}

void PdAnalyserWindow::ShowCommandControls(const pd::PdCommandControls& c) {
  {
    // Blocks the slider's signals so that this programmatic update reaches none of its handlers.
    const QSignalBlocker block(ppsSlider_);
    // The range is set before the value because setValue clamps to the current range. With Qt's
    // default 0-99, a position of 3600 would become 99.
    ppsSlider_->setRange(c.slider.min, c.slider.max);
    ppsSlider_->setTickInterval(c.slider.tick);
    ppsSlider_->setValue(c.slider.pos);
  }
  ppsSlider_->setEnabled(c.sliderEnabled);
  ppsScroll_->setEnabled(c.sliderEnabled);
  // Blocks the checkbox's signals so that setting its state here is not taken as a user change.
  const QSignalBlocker block(autoTest_);
  autoTest_->setEnabled(c.autoTestEnabled);
  autoTest_->setChecked(c.autoTestChecked);
}

// Searches all descendants by object name. Returns null when no widget has that name.
QWidget* PdAnalyserWindow::control(pd::PdControl c) const {
  return findChild<QWidget*>(QLatin1String(ObjectName(c)));
}

// nullopt means the analyser has never asked for this control; otherwise the last state it asked
// for.
std::optional<bool> PdAnalyserWindow::requestedState(pd::PdControl c) const {
  auto it = requested_.find(c);
  if (it == requested_.end()) return std::nullopt;
  return it->second;
}

void PdAnalyserWindow::LayoutList() {
  const int w = list_->viewport()->width(), h = list_->viewport()->height();
  // Each column its share, at least as wide as its title; what that costs comes off the widest.
  std::array<int, pd::kColumnCount> widths{};
  const QFontMetrics titles(list_->horizontalHeader()->font());
  int extra = -w, widest = 0;
  for (int c = 0; c < pd::kColumnCount; ++c) {
    const auto i = std::size_t(c);
    widths[i] = std::max(w / pd::kColumns[i].widthDivisor,
                         titles.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                             kTitlePadding);
    extra += widths[i];
    // The strict comparison keeps the first of equally wide columns as the one that is shrunk.
    if (widths[i] > widths[std::size_t(widest)]) widest = c;
  }
  if (extra > 0) widths[std::size_t(widest)] = std::max(widths[std::size_t(widest)] / 2, widths[std::size_t(widest)] - extra);
  for (int c = 0; c < pd::kColumnCount; ++c) list_->setColumnWidth(c, widths[std::size_t(c)]);
  QFont f(QStringLiteral("微软雅黑"));
  // The row font and row height follow the viewport height. Example: h = 280 gives 14 px text and
  // 20 px rows; the minimums of 8 and 12 hold in very short windows.
  f.setPixelSize(std::max(8, h / 20));
  model_->SetRowFont(f);
  list_->verticalHeader()->setDefaultSectionSize(std::max(12, h / 14));
}

bool PdAnalyserWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) LayoutList();
  // The event is always passed on, so the viewport still handles its resize.
  return QDialog::eventFilter(watched, event);
}

void PdAnalyserWindow::resizeEvent(QResizeEvent* event) {
  // The base handler runs first so that the layout has sized the children before the columns are
  // measured.
  QDialog::resizeEvent(event);
  LayoutList();
}

// Example: 100 messages arriving within 10 ms start the timer once, and the list is refreshed
// once, 40 ms after the first message.
void PdAnalyserWindow::RowsChanged() {
  dirty_ = true;
  if (!repaint_.isActive()) repaint_.start();
}

void PdAnalyserWindow::RepaintNow() {
  if (!dirty_) return;
  dirty_ = false;
  // After any published change the list is scrolled to the newest row once there are more than 16
  // rows, wherever the user had scrolled to.
  if (model_->Refresh() && model_->rowCount() > 16) list_->scrollToBottom();
}

bool PdAnalyserWindow::selectRow(int row) {
  if (row < 0) return false;
  // A row the store already has but the view does not yet know of is published at once, then
  // checked again.
  if (row >= model_->rowCount()) {
    dirty_ = true;
    RepaintNow();
  }
  if (row >= model_->rowCount()) return false;
  // Cleared again after the selection change, so only this call's currentRowChanged is suppressed.
  selecting_ = true;
  const QModelIndex index = model_->index(row, 0);
  list_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  selecting_ = false;
  pd_->analyser().DecodeRow(std::size_t(row));
  return true;
}

int PdAnalyserWindow::selectedRow() const {
  const QModelIndex i = list_->selectionModel()->currentIndex();
  // -1 when nothing is current.
  return i.isValid() ? i.row() : -1;
}

void PdAnalyserWindow::CheckModeRadio(pd::PdMode mode) {
  // Relies on radios_ being built in kRadios order; exactly one radio is checked when `mode` is in
  // the table.
  for (std::size_t i = 0; i < radios_.size(); ++i) radios_[i]->setChecked(kRadios[i].mode == mode);
}

void PdAnalyserWindow::EnableControl(pd::PdControl control, bool enabled) {
  // The request is recorded even when no widget has that name, so requestedState still reports it.
  requested_[control] = enabled;
  if (QWidget* w = this->control(control)) w->setEnabled(enabled);
}

void PdAnalyserWindow::ShowDecode(const pd::DecodedRecord& d) {
  tree_->clear();
  AddTreeItems(nullptr, tree_, d.roots);
  // The PDO list is replaced only by a decode that carries capabilities; other decodes leave the
  // previous list and its selection as they were.
  if (d.capabilities) {
    pdoList_->clear();
    for (const auto& e : d.pdoList) {
      auto* item = new QListWidgetItem(Utf8(e.text), pdoList_);
      item->setData(Qt::UserRole, QVariant::fromValue<quint32>(e.pdo));
      item->setData(Qt::UserRole + 1, e.position);
    }
  }
}

void PdAnalyserWindow::ShowMessage(const Text& title, const Text& text) {
  ShowNotice(this, Rendered(title), Rendered(text));
}

void PdAnalyserWindow::OnExport() {
  // With no saveFolder hook the analyser gets an empty path.
  pd_->analyser().Export(hooks_.saveFolder ? hooks_.saveFolder() : std::filesystem::path(), hooks_.localNow());
}

void PdAnalyserWindow::OnImport() {
  pd_->analyser().BeginImport();
  tree_->clear();
  // Publishes the emptied store before the modal file dialog blocks.
  RepaintNow();  // the list shows empty while the file is chosen
  const QString file = hooks_.pickImportFile ? hooks_.pickImportFile(this) : QString();
  // A cancelled dialog returns an empty name, and nothing is imported.
  if (file.isEmpty()) return;
  // Converts through UTF-8 so that file names with non-ASCII characters survive.
  pd_->analyser().Import(PathFromUtf8(file.toStdString()));
  RepaintNow();
}

// The window is only hidden, never deleted. The Idle radio is checked directly, as the radios
// start when the window is next shown.
void PdAnalyserWindow::CloseAnalyser() {
  pd_->Close();
  for (std::size_t i = 0; i < radios_.size(); ++i) radios_[i]->setChecked(kRadios[i].mode == pd::PdMode::Idle);
  hide();
}

void PdAnalyserWindow::closeEvent(QCloseEvent* event) {
  CloseAnalyser();
  event->accept();
}

// Escape and the dialog's own reject go through the same path as the exit button, so the session
// is always closed before hiding.
void PdAnalyserWindow::reject() { CloseAnalyser(); }

}  // namespace voltarc::ui
