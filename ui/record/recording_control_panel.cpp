/*
 * Builds the recorder's control page and keeps it in step with a PanelSettings. User changes pass
 * through the core rule functions OnRateChanged, OnThirdCurveChecked, CheckRunPause and OnEndEdit,
 * which may change other fields or refuse; the page then re-shows the affected controls and emits
 * a signal. updating_ silences the handlers while controls are set from the settings, and
 * committing_ keeps the focus change caused by a warning box from counting as an edit. The three
 * end-value edits commit on focus-out through eventFilter, and each commit also stores the value
 * in AppSettings.
 */
#include "ui/record/recording_control_panel.h"
#include "ui/widgets/qt_text.h"

#include "ui/app/core_text.h"
#include "ui/widgets/wrap_check_box.h"
#include "ui/app/notices.h"

#include <QEvent>
#include <QGridLayout>
#include <QValidator>
#include <optional>
#include <QVBoxLayout>

namespace voltarc::ui {

namespace {



// At most five characters typed; a longer value set by the program (e.g. "200.00") is
// shown whole, as the dialog's edit limit applies to typing only.
class TypedLengthLimit final : public QValidator {
 public:
  using QValidator::QValidator;
  // Only length is checked, so any characters, and the empty string, pass; the number itself is
  // judged by OnEndEdit on commit.
  State validate(QString& input, int&) const override {
    return input.size() <= kMaxTyped ? Acceptable : Invalid;
  }
  static constexpr int kMaxTyped = 5;
};

QLineEdit* MakeEndEdit(QWidget* parent, QColor colour) {
  auto* e = new QLineEdit(parent);
  // The validator is parented to the edit and goes with it.
  e->setValidator(new TypedLengthLimit(e));
  QFont f(QStringLiteral("黑体"));
  f.setPointSize(12);
  e->setFont(f);
  QPalette pal = e->palette();
  pal.setColor(QPalette::Text, colour);
  e->setPalette(pal);
  return e;
}

}  // namespace

RecordingControlPanel::RecordingControlPanel(PanelSettings& panel, AppSettings& settings, QWidget* parent)
    : QWidget(parent), panel_(panel), settings_(settings) {
  setObjectName(QStringLiteral("RecordingControlPanel"));
  // End values are loaded into panel_ before the controls exist, so the first refreshFromSettings
  // shows them.
  LoadEndValues(settings_.EndTimeMilliHours(), settings_.EndVoltageMillivolts(),
                settings_.EndCurrentMilliamps(), panel_);
  buildUi();
  retranslateUi();
  refreshFromSettings();
}

void RecordingControlPanel::buildUi() {
  auto* outer = new QVBoxLayout(this);
  // The column is narrow and, in English, texts wrap onto more lines: no room is spared
  // around the group, so everything fits at the window's minimum size.
  outer->setContentsMargins(2, 2, 2, 2);
  group_ = new QGroupBox(this);
  outer->addWidget(group_);
  outer->addStretch(1);
  auto* g = new QGridLayout(group_);
  g->setVerticalSpacing(4);

  third_ = new WrapCheckBox(group_);
  thirdKind_ = new QComboBox(group_);
  // Blank items whose texts come from retranslateUi; their order must match ThirdCurve, since the
  // index is cast straight to it in the handler.
  thirdKind_->addItems({QString(), QString(), QString(), QString()});
  rateLabel_ = new QLabel(group_);
  rate_ = new QComboBox(group_);
  // Item position equals the rate index used by panel_.rateIndex and the rate writer.
  for (const SampleRate& r : kSampleRates) rate_->addItem(QString::fromLatin1(r.label));
  modeLabel_ = new QLabel(group_);
  mode_ = new QComboBox(group_);
  // Two blank items, in DisplayMode order for the same reason.
  mode_->addItems({QString(), QString()});
  endTimeLabel_ = new QLabel(group_);
  endTime_ = MakeEndEdit(group_, QColor(80, 10, 155));
  endVoltageLabel_ = new QLabel(group_);
  endVoltage_ = MakeEndEdit(group_, QColor(200, 128, 45));
  endCurrentLabel_ = new QLabel(group_);
  endCurrent_ = MakeEndEdit(group_, QColor(0, 200, 45));
  high_ = new WrapCheckBox(group_);
  absolute_ = new WrapCheckBox(group_);
  runPause_ = new QPushButton(group_);
  end_ = new QPushButton(group_);
  export_ = new QPushButton(group_);
  import_ = new QPushButton(group_);
  picture_ = new QPushButton(group_);

  int row = 0;
  g->addWidget(third_, row, 0);
  g->addWidget(thirdKind_, row++, 1);
  g->addWidget(rateLabel_, row, 0);
  g->addWidget(rate_, row++, 1);
  g->addWidget(modeLabel_, row, 0);
  g->addWidget(mode_, row++, 1);
  g->addWidget(endTimeLabel_, row, 0);
  g->addWidget(endTime_, row++, 1);
  g->addWidget(endVoltageLabel_, row, 0);
  g->addWidget(endVoltage_, row++, 1);
  g->addWidget(endCurrentLabel_, row, 0);
  g->addWidget(endCurrent_, row++, 1);
  g->addWidget(high_, row++, 0, 1, 2);
  g->addWidget(absolute_, row++, 0, 1, 2);
  g->addWidget(runPause_, row, 0);
  g->addWidget(end_, row++, 1);
  g->addWidget(export_, row++, 0, 1, 2);
  g->addWidget(import_, row++, 0, 1, 2);
  g->addWidget(picture_, row++, 0, 1, 2);

  // End is enabled only through SetRecordingActive(true).
  end_->setEnabled(false);  // no recording yet

  // Focus-outs of the three edits reach eventFilter, which commits them.
  for (QLineEdit* e : {endTime_, endVoltage_, endCurrent_}) e->installEventFilter(this);

  connect(rate_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &RecordingControlPanel::onRateChanged);
  connect(mode_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    // Index -1 comes from an emptied combo and is ignored.
    if (updating_ || i < 0) return;
    panel_.displayMode = DisplayMode(i);
    emit displayModeChanged(DisplayMode(i));
  });
  connect(thirdKind_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (updating_ || i < 0) return;
    panel_.thirdKind = ThirdCurve(i);
    emit thirdCurveChanged();
  });
  // The check box goes through onThirdToggled because the panel rule can refuse it.
  connect(third_, &QCheckBox::toggled, this, &RecordingControlPanel::onThirdToggled);
  connect(high_, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    panel_.highRefresh = on;
    emit highRefreshToggled(on);
  });
  connect(absolute_, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    panel_.absoluteCurrent = on;
    emit absoluteCurrentToggled(on);
  });
  connect(runPause_, &QPushButton::clicked, this, &RecordingControlPanel::onRunPause);
  connect(end_, &QPushButton::clicked, this, &RecordingControlPanel::endRequested);
  connect(picture_, &QPushButton::clicked, this, &RecordingControlPanel::snapshotRequested);
  connect(export_, &QPushButton::clicked, this, &RecordingControlPanel::exportRequested);
  connect(import_, &QPushButton::clicked, this, &RecordingControlPanel::importRequested);
}

void RecordingControlPanel::retranslateUi() {
  group_->setTitle(tr("实时曲线参数设置"));
  third_->setText(tr("第三条曲线"));
  const QString kinds[] = {tr("功率"), tr("容量"), tr("能量"), tr("温度")};
  // Item texts change in place, so the selection and panel_ stay as they are.
  for (int i = 0; i < 4; ++i) thirdKind_->setItemText(i, kinds[i]);
  rateLabel_->setText(tr("每秒采样次数"));
  modeLabel_->setText(tr("波形显示类型"));
  mode_->setItemText(0, tr("动态"));
  mode_->setItemText(1, tr("静态"));
  endTimeLabel_->setText(tr("终止时间 H"));
  endVoltageLabel_->setText(tr("终止电压 <9V"));
  endCurrentLabel_->setText(tr("终止电流 <2A"));
  high_->setText(tr("开启高刷新率"));
  absolute_->setText(tr("电流绝对值(反向电流正常绘制)"));
  // The caption follows shownState_, so a language change keeps the shown state.
  runPause_->setText(runPauseCaption());
  end_->setText(tr("结束记录"));
  export_->setText(tr("导出数据 *.csv *.osc"));
  import_->setText(tr("导入数据 *.osc"));
  picture_->setText(tr("保存图片 *.png"));
  // The column is as narrow as the original dialog: longer texts wrap, and every text is
  // also a tooltip, so nothing is ever lost to the width.
  for (QLabel* l : {rateLabel_, modeLabel_, endTimeLabel_, endVoltageLabel_, endCurrentLabel_}) {
    l->setWordWrap(true);
    // The tooltip copies the text of this moment and is renewed on each retranslate.
    l->setToolTip(l->text());
  }
  for (QCheckBox* c : {third_, high_, absolute_}) c->setToolTip(c->text());
}

void RecordingControlPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  QWidget::changeEvent(event);
}

void RecordingControlPanel::refreshFromSettings() {
  updating_ = true;
  // An invalid index shows item 0 without changing panel_.rateIndex; e.g. rateIndex 99 shows the
  // first rate.
  rate_->setCurrentIndex(ValidRateIndex(panel_.rateIndex) ? panel_.rateIndex : 0);
  mode_->setCurrentIndex(int(panel_.displayMode));
  thirdKind_->setCurrentIndex(int(panel_.thirdKind));
  third_->setChecked(panel_.thirdOn);
  high_->setChecked(panel_.highRefresh);
  absolute_->setChecked(panel_.absoluteCurrent);
  // The third curve and high refresh can be used only at rates other than kFastRateIndex.
  const bool slowRate = panel_.rateIndex != kFastRateIndex;
  third_->setEnabled(slowRate);
  high_->setEnabled(slowRate);
  updating_ = false;
  showEndValues();
}

void RecordingControlPanel::showEndValues() {
  endTime_->setText(Utf8(FormatEndValue(EndField::Time, panel_.endTimeHours)));
  endVoltage_->setText(Utf8(FormatEndValue(EndField::Voltage, panel_.endVoltage)));
  endCurrent_->setText(Utf8(FormatEndValue(EndField::Current, panel_.endCurrent)));
}

// A modal box over the window that holds the page.
void RecordingControlPanel::showMessage(const QString& caption, const QString& text) {
  ShowNotice(window(), caption, text);
}

QLineEdit* RecordingControlPanel::editFor(EndField field) {
  switch (field) {
    case EndField::Time: return endTime_;
    case EndField::Voltage: return endVoltage_;
    case EndField::Current: return endCurrent_;
  }
  // Reached only by a value outside the three enumerators.
  return endTime_;
}

void RecordingControlPanel::SetRateIndex(int rateIndex) {
  // Invalid or unchanged indexes are ignored. The refresh sets the combo under updating_, so
  // onRateChanged returns early: neither the rate writer nor rateChanged fires from here.
  if (!ValidRateIndex(rateIndex) || rateIndex == panel_.rateIndex) return;
  panel_.rateIndex = rateIndex;
  refreshFromSettings();
}

QString RecordingControlPanel::runPauseCaption() const {
  switch (shownState_) {
    case RecorderState::Running: return tr("状态:运行");
    case RecorderState::Paused: return tr("状态:暂停");
    // Idle falls through to the neutral caption.
    case RecorderState::Idle: break;
  }
  return tr("运行/暂停");
}

void RecordingControlPanel::ShowRecorderState(RecorderState state) {
  shownState_ = state;
  runPause_->setText(runPauseCaption());
}

void RecordingControlPanel::SetMeterReady(bool ready) { runPause_->setEnabled(ready); }

// While recording, End is usable and rate, mode and absolute current are locked.
void RecordingControlPanel::SetRecordingActive(bool active) {
  end_->setEnabled(active);
  rate_->setEnabled(!active);
  mode_->setEnabled(!active);
  absolute_->setEnabled(!active);
}

void RecordingControlPanel::onRateChanged(int index) {
  if (updating_ || index < 0) return;
  panel_.rateIndex = index;
  // The rule may change thirdOn or highRefresh and tells whether the two boxes stay usable,
  // whether to write the rate and whether to warn.
  const RateChange rc = OnRateChanged(panel_);
  updating_ = true;
  third_->setChecked(panel_.thirdOn);
  high_->setChecked(panel_.highRefresh);
  third_->setEnabled(rc.thirdAndHighRefreshEnabled);
  high_->setEnabled(rc.thirdAndHighRefreshEnabled);
  updating_ = false;
  // A warning ends the change here: the new index stays in panel_, but the meter is not written
  // and rateChanged is not emitted.
  if (rc.message) {
    showEndValues();
    showMessage(NoticeCaption(), Rendered(*rc.message));
    return;
  }
  if (rc.writeRate) {
    // Without a rate writer rateChanged is still emitted.
    if (writeRate_) writeRate_(index);
    emit rateChanged(index);
  }
}

void RecordingControlPanel::onThirdToggled(bool checked) {
  if (updating_) return;
  // A refused check is undone silently to panel_.thirdOn; thirdCurveChanged goes out either way.
  if (!OnThirdCurveChecked(panel_, checked)) {
    updating_ = true;
    third_->setChecked(panel_.thirdOn);
    updating_ = false;
  }
  emit thirdCurveChanged();
}

void RecordingControlPanel::onRunPause() {
  // Any message from CheckRunPause blocks the request; the end values are re-shown before the box.
  if (auto msg = CheckRunPause(panel_)) {
    showEndValues();
    showMessage(NoticeCaption(), Rendered(*msg));
    return;
  }
  emit runPauseRequested();
}

void RecordingControlPanel::commitEndEdit(EndField field) {
  QLineEdit* edit = editFor(field);
  // The byte array lives until OnEndEdit returns, so the string_view stays valid.
  const QByteArray text = edit->text().toUtf8();
  const EndEdit r = OnEndEdit(field, std::string_view(text.constData(), std::size_t(text.size())), panel_);
  showEndValues();
  if (!r.accepted) {
    // committing_ covers the modal box, whose focus change would otherwise commit again; then
    // focus and a full selection return to the edit for a retry.
    committing_ = true;
    showMessage(Rendered(kInputErrorCaption), Rendered(r.warning));
    committing_ = false;
    edit->setFocus();
    edit->selectAll();
  }
  // The config value and endValuesChanged go out whether or not the text was accepted, carrying
  // what OnEndEdit left in r.configValue and panel_.
  switch (field) {
    case EndField::Time: settings_.SetEndTimeMilliHours(r.configValue); break;
    case EndField::Voltage: settings_.SetEndVoltageMillivolts(r.configValue); break;
    case EndField::Current: settings_.SetEndCurrentMilliamps(r.configValue); break;
  }
  emit endValuesChanged(panel_.endTimeHours, panel_.endVoltage, panel_.endCurrent);
}

bool RecordingControlPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !committing_) {
    std::optional<EndField> field;
    if (watched == endTime_) field = EndField::Time;
    else if (watched == endVoltage_) field = EndField::Voltage;
    else if (watched == endCurrent_) field = EndField::Current;
    if (field) {
      // Let the edit finish losing focus first, so the selection made for a retry stays.
      static_cast<QLineEdit*>(watched)->event(event);
      commitEndEdit(*field);
      // Returning true keeps the already delivered focus-out from reaching the edit a second time.
      return true;
    }
  }
  // Other events and watched objects take the base path.
  return QWidget::eventFilter(watched, event);
}

}  // namespace voltarc::ui
