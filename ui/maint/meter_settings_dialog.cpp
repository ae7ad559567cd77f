/*
 * Builds a scrolling page of sliders, check boxes, combo boxes and buttons, and serves as the view
 * of a MeterSettingsSession. The user's edits go to logic(), and the session calls back through
 * the MeterSettingsView overrides to show values, group lines, progress and notices. The
 * constructor builds every widget before it creates the session, attaches it to the router and
 * opens the logic. ShowSettings raises showing_ while it pushes values, so the controls' change
 * signals are not sent back as edits. Cancelling only asks the logic to cancel, and the dialog
 * finishes when the logic calls Close.
 */
#include "ui/maint/meter_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include "core/link/meter_connection.h"
#include "ui/app/qt_timers.h"
#include "ui/widgets/qt_text.h"
#include "ui/app/core_text.h"
#include "ui/app/notices.h"

namespace voltarc::ui {
namespace {

using maint::SettingsCheck;
using maint::SettingsList;
using maint::SettingsSlider;

// The context "MeterSettingsDialog" must match the one in kTranslatable and in the translate calls
// below, or the lookups miss the translations.
QString Tr(const char* s) { return QCoreApplication::translate("MeterSettingsDialog", s); }

// Object names of the widgets that are not one of the meter's settings.
constexpr char kGroupList[] = "groupList";
// BuildUi sets these names through reg and control() finds the widgets again by them, so each name
// must match and stay unique among the dialog's children.
constexpr char kRecordButton[] = "recordButton";
constexpr char kDeleteButton[] = "deleteButton";
constexpr char kDeleteAllButton[] = "deleteAllButton";
constexpr char kProgress[] = "readoutProgress";
constexpr char kResetButton[] = "resetButton";
constexpr char kResetStatus[] = "resetStatusLabel";
constexpr char kSaveButton[] = "saveButton";
constexpr char kCancelButton[] = "cancelButton";
constexpr char kIntervalLabel[] = "intervalLabel";
constexpr char kStartLabel[] = "startCurrentLabel";
constexpr char kStopLabel[] = "stopCurrentLabel";
constexpr char kStopTimeLabel[] = "stopTimeLabel";
constexpr char kBrightnessLabel[] = "brightnessLabel";
constexpr char kMaxRecordLabel[] = "maxRecordLabel";
// Pixel distances for one wheel or arrow step and for one page step of the vertical bar;
// SteppedScrollArea applies them again after anything that could reset them.
constexpr int kLineStepPx = 3;
constexpr int kPageStepPx = 15;

// A scroll area that keeps its own line and page steps whatever size it gets.
class SteppedScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // The base class lays out the bars again while it handles events, which resets their steps, so
  // the steps are set afterwards and the base result is passed through unchanged.
  bool event(QEvent* e) override {
    const bool r = QScrollArea::event(e);
    Steps();
    return r;
  }
  // The scroll area filters events of the page widget, such as its resize, and those too can lay
  // out the bars again before the steps are reapplied.
  bool eventFilter(QObject* o, QEvent* e) override {
    const bool r = QScrollArea::eventFilter(o, e);
    Steps();
    return r;
  }

 protected:
  // A resize recomputes the page step from the viewport height, so the fixed steps are restored
  // straight after.
  void resizeEvent(QResizeEvent* e) override {
    QScrollArea::resizeEvent(e);
    Steps();
  }

 private:
  // Cheap and idempotent, so it can run after every event without harm.
  void Steps() {
    verticalScrollBar()->setSingleStep(kLineStepPx);
    verticalScrollBar()->setPageStep(kPageStepPx);
  }
};

// Widens `dialog` (never narrows it) to what the page of `scroll` needs, so that no text of
// the page is cut at the right whatever the language and the values shown.
void FitPageWidth(QDialog* dialog, QScrollArea* scroll) {
  // need = page minimum width + frame on both sides + vertical bar width + dialog left and right
  // margins; e.g. 600 + 2×1 + 15 + 9 + 9 = 635, so a 620-wide dialog grows to 635, a 660-wide one
  // stays, and the height is kept.
  const QMargins m = dialog->layout()->contentsMargins();
  const int need = scroll->widget()->minimumSizeHint().width() + 2 * scroll->frameWidth() +
                   scroll->verticalScrollBar()->sizeHint().width() + m.left() + m.right();
  if (dialog->width() < need) dialog->resize(need, dialog->height());
}

// Texts that reach the widgets through variables (from the core), listed for the translation tools.
[[maybe_unused]] constexpr const char* kTranslatable[] = {
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "删除数据"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "删除全部"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "提示:双击选项可在电脑上绘制曲线"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "将5组存储合并为1组变为超长时间记录通道"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "提示:每组最大记录为2560个测量点,当合并通道后,可以变为一个12800测量点的独立通道,即5 X 2560"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "电流大于设置值自动开始或继续记录"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "电流小于设置值自动停止记录"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "自动停止记录时间限制"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "屏幕保护 Saver"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "开启后可以免5A线触发大于3A的PD充电器,但开启后会影响带E-Marker IC的数据线,部分充电器有效"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "恢复所有默认值"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "提示:恢复后校准数据不会丢失,反而当误操作后仪表参数可以通过此键回到最初状态"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "保存 Save"),
    QT_TRANSLATE_NOOP("MeterSettingsDialog", "取消 Cancel"),
};

}  // namespace

// Leaves startReadout empty, so StartReadout does nothing until the owner fills hooks().
MeterSettingsDialog::Hooks MeterSettingsDialog::DefaultHooks() {
  Hooks h;
  return h;
}

// BuildUi runs first so that the widget maps and object names exist before the session and its
// Open can reach the view callbacks; the timers are created with this dialog as their owner.
MeterSettingsDialog::MeterSettingsDialog(MeterSender& sender, ReplyRouter& router, QWidget* parent)
    : QDialog(parent), hooks_(DefaultHooks()) {
  BuildUi();
  session_ = std::make_unique<maint::MeterSettingsSession>(maint::MeterSettingsSession::Ports{
      sender, QtTimerService::Factory(this), static_cast<maint::MeterSettingsView&>(*this)});
  session_->Attach(router);
  logic().Open();
}

// Delegates to the sender and router of the connection.
MeterSettingsDialog::MeterSettingsDialog(MeterConnection& connection, QWidget* parent)
    : MeterSettingsDialog(connection.sender(), connection.router(), parent) {}

// Ends the session in the destructor's body, while every member map and child widget it may reach
// through the view still exists.
MeterSettingsDialog::~MeterSettingsDialog() { session_.reset(); }

// Each enumerator has its own name; a value outside the enum gets an empty name.
QString MeterSettingsDialog::ObjectName(SettingsSlider s) {
  switch (s) {
    case SettingsSlider::Interval: return QStringLiteral("intervalSlider");
    case SettingsSlider::StartCurrent: return QStringLiteral("startCurrentSlider");
    case SettingsSlider::StopCurrent: return QStringLiteral("stopCurrentSlider");
    case SettingsSlider::StopTime: return QStringLiteral("stopTimeSlider");
    case SettingsSlider::Brightness: return QStringLiteral("brightnessSlider");
  }
  return {};
}

QString MeterSettingsDialog::ObjectName(SettingsCheck c) {
  switch (c) {
    case SettingsCheck::AutoStart: return QStringLiteral("autoStartCheck");
    case SettingsCheck::AutoStop: return QStringLiteral("autoStopCheck");
    case SettingsCheck::TimedStop: return QStringLiteral("timedStopCheck");
    case SettingsCheck::Merge: return QStringLiteral("mergeGroupsCheck");
    case SettingsCheck::EMarker: return QStringLiteral("eMarkerCheck");
    case SettingsCheck::Saver: return QStringLiteral("screenSaverCheck");
  }
  return {};
}

QString MeterSettingsDialog::ObjectName(SettingsList l) {
  switch (l) {
    case SettingsList::Refresh: return QStringLiteral("refreshRateList");
    case SettingsList::CurveRefresh: return QStringLiteral("curveRefreshList");
    case SettingsList::Wave: return QStringLiteral("waveformList");
    case SettingsList::Sleep: return QStringLiteral("sleepList");
  }
  return {};
}

// findChild searches all descendants, including those inside the scroll area's page, and yields
// null when no child has the name.
QWidget* MeterSettingsDialog::control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

// Gives -1 when nothing is selected, otherwise the row of the first selected item.
int MeterSettingsDialog::SelectedGroup() const {
  const auto items = groups_->selectedItems();
  return items.isEmpty() ? -1 : groups_->row(items.first());
}

void MeterSettingsDialog::BuildUi() {
  setWindowTitle(Rendered(maint::kSettingsTitle));
  auto* outer = new QVBoxLayout(this);
  scroll_ = new SteppedScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);  // only on a screen too narrow for the page
  auto* page = new QWidget(scroll_);
  auto* root = new QVBoxLayout(page);
  // Sets the object name and hands the widget back, so a widget can be named where it is created.
  auto reg = [](const QString& name, QWidget* w) {
    w->setObjectName(name);
    return w;
  };
  // Without setAutoDefault(false), QDialog makes push buttons auto-default, and Enter could press
  // one of them, such as a delete button.
  auto button = [&](const char* name, const char* text, QWidget* parent) {
    auto* b = static_cast<QPushButton*>(reg(QLatin1String(name), new QPushButton(Tr(text), parent)));
    b->setAutoDefault(false);
    return b;
  };
  auto note = [](const char* text, QWidget* parent) {
    auto* l = new QLabel(Tr(text), parent);
    l->setWordWrap(true);
    return l;
  };
  // Range and ticks come from the core's rule for the slider. The map entry is what ShowSettings
  // uses, and isSliderDown lets the logic tell a drag from a final value, which sliderReleased
  // then closes.
  auto slider = [&](SettingsSlider s, QWidget* parent) {
    auto* w = static_cast<QSlider*>(reg(ObjectName(s), new QSlider(Qt::Horizontal, parent)));
    const auto& rule = maint::RuleOf(s);
    w->setRange(rule.min, rule.max);
    w->setTickInterval(rule.tick);
    w->setTickPosition(QSlider::TicksBelow);
    w->setMinimumWidth(220);
    sliders_[s] = w;
    connect(w, &QSlider::valueChanged, this, [this, s, w](int v) {
      if (!showing_) logic().MoveSlider(s, v, w->isSliderDown());
    });
    connect(w, &QSlider::sliderReleased, this, [this, s] { logic().ReleaseSlider(s); });
    return w;
  };
  auto label = [&](const char* name, QWidget* parent) {
    auto* l = static_cast<QLabel*>(reg(QLatin1String(name), new QLabel(parent)));
    l->setMinimumWidth(70);
    return l;
  };
  // Toggles are forwarded only when the user makes them; those caused by ShowSettings are dropped
  // through showing_.
  auto check = [&](SettingsCheck c, const char* text, QWidget* parent) {
    auto* b = static_cast<QCheckBox*>(reg(ObjectName(c), new QCheckBox(Tr(text), parent)));
    checks_[c] = b;
    connect(b, &QCheckBox::toggled, this, [this, c](bool on) {
      if (!showing_) logic().SetCheck(c, on);
    });
    return b;
  };
  // The combo's items come from the core list in order, so the index sent to SelectList is also
  // the index in ListItems; an index of -1, from an emptied combo, is never sent.
  auto list = [&](SettingsList l, QWidget* parent) {
    auto* combo = static_cast<QComboBox*>(reg(ObjectName(l), new QComboBox(parent)));
    for (const TextSource& item : maint::ListItems(l)) combo->addItem(Rendered(item));
    lists_[l] = combo;
    connect(combo, &QComboBox::currentIndexChanged, this, [this, l](int i) {
      if (!showing_ && i >= 0) logic().SelectList(l, i);
    });
    return combo;
  };

  // Capacity record management.
  auto* gauge = new QGroupBox(QCoreApplication::translate("MeterSettingsDialog", "容量记录管理 (Gauge)"), page);
  auto* gv = new QVBoxLayout(gauge);
  // A monospace font lines up the characters of the group lines in columns.
  groups_ = static_cast<QListWidget*>(reg(QLatin1String(kGroupList), new QListWidget(gauge)));
  groups_->setFont(QFont(QStringLiteral("monospace")));
  groups_->setMinimumHeight(110);
  gv->addWidget(groups_);
  auto* gb = new QHBoxLayout;
  // Created with an empty text, then given the core's text, which is rendered rather than passed
  // through Tr.
  auto* record = button(kRecordButton, "", gauge);
  record->setText(Rendered(maint::kTextStartRecording));
  auto* del = button(kDeleteButton, "删除数据", gauge);
  auto* delAll = button(kDeleteAllButton, "删除全部", gauge);
  gb->addWidget(record);
  gb->addWidget(del);
  gb->addWidget(delAll);
  gv->addLayout(gb);
  progress_ = static_cast<QProgressBar*>(reg(QLatin1String(kProgress), new QProgressBar(gauge)));
  // Range 0..1 at value 0 shows an empty bar until SetProgressRange sets the packet count.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  gv->addWidget(progress_);
  gv->addWidget(note("提示:双击选项可在电脑上绘制曲线", gauge));
  root->addWidget(gauge);

  // Offline record management.
  auto* rec = new QGroupBox(QCoreApplication::translate("MeterSettingsDialog", "离线记录管理 (Record)"), page);
  auto* rg = new QGridLayout(rec);
  rg->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "离线数据保存间隔时间"), rec), 0, 0);
  rg->addWidget(slider(SettingsSlider::Interval, rec), 0, 1);
  rg->addWidget(label(kIntervalLabel, rec), 0, 2);
  // The check spans columns 0 and 1, so the maximum record label sits in column 2 beside it, in
  // line with the value labels of the sliders.
  rg->addWidget(check(SettingsCheck::Merge, "将5组存储合并为1组变为超长时间记录通道", rec), 1, 0, 1, 2);
  rg->addWidget(label(kMaxRecordLabel, rec), 1, 2);
  rg->addWidget(note("提示:每组最大记录为2560个测量点,当合并通道后,可以变为一个12800测量点的独立通道,即5 X 2560", rec),
                2, 0, 1, 3);
  root->addWidget(rec);

  // Run rules.
  auto* rules = new QGroupBox(QCoreApplication::translate("MeterSettingsDialog", "离线记录运行规则 (Run rules)"), page);
  auto* rl = new QGridLayout(rules);
  rl->addWidget(check(SettingsCheck::AutoStart, "电流大于设置值自动开始或继续记录", rules), 0, 0, 1, 3);
  rl->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "启动电流 Atuo Run (mA)"), rules), 1, 0);
  rl->addWidget(slider(SettingsSlider::StartCurrent, rules), 1, 1);
  rl->addWidget(label(kStartLabel, rules), 1, 2);
  rl->addWidget(check(SettingsCheck::AutoStop, "电流小于设置值自动停止记录", rules), 2, 0, 1, 3);
  rl->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "停止电流 Auto Stop (mA)"), rules), 3, 0);
  rl->addWidget(slider(SettingsSlider::StopCurrent, rules), 3, 1);
  rl->addWidget(label(kStopLabel, rules), 3, 2);
  rl->addWidget(check(SettingsCheck::TimedStop, "自动停止记录时间限制", rules), 4, 0, 1, 3);
  rl->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "结束时间 Stop time (H)"), rules), 5, 0);
  rl->addWidget(slider(SettingsSlider::StopTime, rules), 5, 1);
  rl->addWidget(label(kStopTimeLabel, rules), 5, 2);
  root->addWidget(rules);

  // Screen.
  auto* screen = new QGroupBox(QCoreApplication::translate("MeterSettingsDialog", "屏幕 (Screen)"), page);
  auto* sg = new QGridLayout(screen);
  sg->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "屏幕亮度 \nBrightness level"), screen),
                0, 0);
  sg->addWidget(slider(SettingsSlider::Brightness, screen), 0, 1);
  sg->addWidget(label(kBrightnessLabel, screen), 0, 2);
  sg->addWidget(check(SettingsCheck::Saver, "屏幕保护 Saver", screen), 1, 0, 1, 3);
  sg->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "进入待机时间 Sleep"), screen), 2, 0);
  sg->addWidget(list(SettingsList::Sleep, screen), 2, 1);
  sg->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "主界面刷新速度 Refresh rate"), screen), 3, 0);
  sg->addWidget(list(SettingsList::Refresh, screen), 3, 1);
  sg->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "曲线刷新速度"), screen), 4, 0);
  sg->addWidget(list(SettingsList::CurveRefresh, screen), 4, 1);
  sg->addWidget(new QLabel(QCoreApplication::translate("MeterSettingsDialog", "波形显示类型"), screen), 5, 0);
  sg->addWidget(list(SettingsList::Wave, screen), 5, 1);
  root->addWidget(screen);

  // E-Marker emulation.
  auto* em = new QGroupBox(QCoreApplication::translate("MeterSettingsDialog", "模拟E-Marker 5A插头(Bate)"), page);
  auto* ev = new QVBoxLayout(em);
  auto* emBox = check(SettingsCheck::EMarker,
                      "开启后可以免5A线触发大于3A的PD充电器,但开启后会影响带E-Marker IC的数据线,部分充电器有效", em);
  ev->addWidget(emBox);
  root->addWidget(em);

  // Factory reset.
  auto* fr = new QGroupBox(QCoreApplication::translate("MeterSettingsDialog", "恢复出厂设置 (Factory Reset)"), page);
  auto* fv = new QGridLayout(fr);
  auto* reset = button(kResetButton, "恢复所有默认值", fr);
  fv->addWidget(reset, 0, 0);
  fv->addWidget(label(kResetStatus, fr), 0, 1);
  fv->addWidget(note("提示:恢复后校准数据不会丢失,反而当误操作后仪表参数可以通过此键回到最初状态", fr), 1, 0, 1, 2);
  root->addWidget(fr);

  // Set after all group boxes are added; since the area is resizable, the page stretches to the
  // viewport width.
  scroll_->setWidget(page);
  outer->addWidget(scroll_, 1);
  auto* buttons = new QHBoxLayout;
  auto* save = button(kSaveButton, "保存 Save", this);
  auto* cancel = button(kCancelButton, "取消 Cancel", this);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  // Starts at 660×640, and FitPageWidth only widens that when the page's minimum width needs more.
  resize(660, 640);
  FitPageWidth(this, scroll_);

  // With no group selected the click does nothing; otherwise the selected row is the group number.
  connect(record, &QPushButton::clicked, this, [this] {
    if (SelectedGroup() >= 0) logic().ToggleRecording(SelectedGroup());
  });
  connect(del, &QPushButton::clicked, this, [this] {
    if (SelectedGroup() >= 0) logic().DeleteGroup(SelectedGroup());
  });
  // Delete all and factory reset need no selection and go straight to the logic.
  connect(delAll, &QPushButton::clicked, this, [this] { logic().DeleteAll(); });
  connect(reset, &QPushButton::clicked, this, [this] { logic().FactoryReset(); });
  // The double-clicked item's row is passed as the group to read.
  connect(groups_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { logic().ReadGroup(groups_->row(item)); });
  connect(save, &QPushButton::clicked, this, [this] { logic().Save(); });
  // Goes through reject() like Esc and the window's close box, so every way of cancelling reaches
  // logic().Cancel().
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// showing_ stays true until every control is set, so none of their signals reach the logic as an
// edit.
void MeterSettingsDialog::ShowSettings(const maint::SettingsDisplay& d) {
  showing_ = true;
  // Index i of d.checks belongs to kCheckOrder[i], so this order must match the one the display
  // uses, and d.checks may hold at most six values.
  static constexpr SettingsCheck kCheckOrder[] = {SettingsCheck::AutoStart, SettingsCheck::AutoStop,
                                                  SettingsCheck::TimedStop, SettingsCheck::Merge,
                                                  SettingsCheck::EMarker,   SettingsCheck::Saver};
  for (std::size_t i = 0; i < d.checks.size(); ++i) checks_[kCheckOrder[i]]->setChecked(d.checks[i]);
  for (std::size_t i = 0; i < maint::kSettingsSliders.size(); ++i) {
    QSlider* s = sliders_[maint::kSettingsSliders[i]];
    // A slider the user is holding keeps its position so a drag is not pulled back, but its
    // enabled state is still updated.
    if (!s->isSliderDown()) s->setValue(d.positions[i]);
    s->setEnabled(d.sliderEnabled[i]);
  }
  // These label texts are used as translation source strings, while the maximum record label is
  // rendered from a core Text.
  auto setLabel = [this](const char* name, const std::string& text) { static_cast<QLabel*>(control(name))->setText(Tr(text.c_str())); };
  setLabel(kIntervalLabel, d.intervalLabel);
  static_cast<QLabel*>(control(kMaxRecordLabel))->setText(Rendered(d.maxRecordLabel));
  setLabel(kStartLabel, d.startLabel);
  setLabel(kStopLabel, d.stopLabel);
  setLabel(kStopTimeLabel, d.stopTimeLabel);
  setLabel(kBrightnessLabel, d.brightnessLabel);
  // Index i of d.lists belongs to kListOrder[i], so d.lists may hold at most four values.
  static constexpr SettingsList kListOrder[] = {SettingsList::Refresh, SettingsList::CurveRefresh, SettingsList::Wave,
                                                SettingsList::Sleep};
  for (std::size_t i = 0; i < d.lists.size(); ++i) lists_[kListOrder[i]]->setCurrentIndex(d.lists[i]);
  showing_ = false;
  // New label texts may make the page wider, so the dialog is widened again if needed.
  FitPageWidth(this, scroll_);
}

// Remembers the selected row, rebuilds all kGroupCount lines and selects that row again, so a
// refresh keeps the user's choice.
void MeterSettingsDialog::SetGroupLines(const std::array<std::string, maint::kGroupCount>& lines) {
  const int selected = SelectedGroup();
  groups_->clear();
  for (const std::string& l : lines) groups_->addItem(Utf8(l));
  if (selected >= 0) groups_->setCurrentRow(selected);
}

// A group at or beyond the current row count is ignored, e.g. before SetGroupLines has filled the
// list; an updated line also becomes the selected row.
void MeterSettingsDialog::SetGroupLine(int group, const std::string& line) {
  if (groups_->count() <= group) return;
  groups_->item(group)->setText(Utf8(line));
  groups_->setCurrentRow(group);
}

// A longer text can widen the gauge box, hence the refit.
void MeterSettingsDialog::SetRecordButtonText(const Text& text) {
  static_cast<QPushButton*>(control(kRecordButton))->setText(Rendered(text));
  FitPageWidth(this, scroll_);
}

// The colour becomes a style sheet, e.g. {255,0,0} gives "color: rgb(255,0,0);"; the refit covers
// a longer status text.
void MeterSettingsDialog::SetResetStatus(const Text& text, maint::Rgb c) {
  auto* l = static_cast<QLabel*>(control(kResetStatus));
  l->setText(Rendered(text));
  l->setStyleSheet(QStringLiteral("color: rgb(%1,%2,%3);").arg(c.r).arg(c.g).arg(c.b));
  FitPageWidth(this, scroll_);
}

void MeterSettingsDialog::EnableReset(bool enabled) { control(kResetButton)->setEnabled(enabled); }

// The caption is the notice's title and the text its body.
void MeterSettingsDialog::ShowBox(const Text& text, const Text& caption) {
  ShowNotice(this, Rendered(caption), Rendered(text));
}

// Restarts at 0 for each readout; a count of 0 gives range 0..0, which QProgressBar draws as a
// busy indicator.
void MeterSettingsDialog::SetProgressRange(int packets) {
  progress_->setRange(0, packets);
  progress_->setValue(0);
}

// Stops at the maximum, so with range 0..3 a fourth or later packet leaves the bar at 3.
void MeterSettingsDialog::StepProgress() {
  if (progress_->value() < progress_->maximum()) progress_->setValue(progress_->value() + 1);
}

// Does nothing while the hook is unset.
void MeterSettingsDialog::StartReadout(const maint::ReadoutRequest& request) {
  if (hooks_.startReadout) hooks_.startReadout(request);
}

// closing_ makes any later reject() return at once, the session stops before the dialog ends, and
// the result is Rejected only after a cancel was asked for.
void MeterSettingsDialog::Close() {
  closing_ = true;
  session_->Stop();
  QDialog::done(cancelled_ ? QDialog::Rejected : QDialog::Accepted);
}

// The dialog stays open here; it ends when the logic calls Close, which then gives Rejected
// through cancelled_.
void MeterSettingsDialog::reject() {
  if (closing_) return;
  cancelled_ = true;
  logic().Cancel();
}

}  // namespace voltarc::ui
