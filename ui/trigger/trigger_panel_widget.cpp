/*
 * A Qt view for a trigger::TriggerSession. The constructor creates the session with this widget as
 * its view and a timer factory that remembers the last Qt timer it made. It then builds the
 * controls inside a scroll area and shows the panel's initial control states. User actions go one
 * way, each button, radio, slider and check box calling a method of panel(). The panel answers
 * through ShowControls, which sets enabled and checked states, the SCP slider and the status text
 * from a TriggerControls snapshot. The interval edit is committed when it loses focus, and a
 * refused value is replaced by the text the panel returns, with a warning that does not block.
 */
#include "ui/trigger/trigger_panel_widget.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QValidator>
#include <QVBoxLayout>
#include <iterator>

#include "core/link/queued_sender.h"
#include "ui/widgets/qt_text.h"
#include "ui/app/core_text.h"
#include "ui/app/notices.h"

namespace voltarc::ui {

namespace {

using trigger::Protocol;
using trigger::TriggerControl;

// Same order as protocols_: entry i is the protocol of radio i, used both to send a selection and
// to find a radio by protocol.
constexpr std::array<Protocol, 5> kRadioProtocols{Protocol::Qc2, Protocol::Qc3, Protocol::Fcp, Protocol::Scp,
                                                  Protocol::Afc};

// At most five characters typed; the bound the box is reset to ("10.000") is shown whole.
class TypedLengthLimit final : public QValidator {
 public:
  using QValidator::QValidator;
  // Limits length only: any input of up to kIntervalMaxChars characters passes, and a keystroke
  // that would go past it is rejected; the value itself is judged by the panel on commit.
  State validate(QString& input, int&) const override {
    return input.size() <= trigger::kIntervalMaxChars ? Acceptable : Invalid;
  }
};

// Arrow buttons for the up/down steps, not auto-raised, so they keep a frame.
QToolButton* ArrowButton(QWidget* parent, Qt::ArrowType arrow) {
  auto* b = new QToolButton(parent);
  b->setArrowType(arrow);
  b->setAutoRaise(false);
  return b;
}

}  // namespace

TriggerPanelWidget::TriggerPanelWidget(MeterSender& sender, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TriggerPanelWidget"));
  const TimerFactory qtTimers = QtTimerService::Factory(this);
  // Wraps the Qt factory so that timers_ points at the timer made last; the session still owns it
  // through the returned unique_ptr.
  auto timers = [this, qtTimers](std::function<void(int)> handler) {
    std::unique_ptr<TimerService> t = qtTimers(std::move(handler));
    timers_ = static_cast<QtTimerService*>(t.get());
    return t;
  };
  // The session exists before buildUi, and ShowControls runs last, once every widget it touches
  // exists.
  session_ = std::make_unique<trigger::TriggerSession>(trigger::TriggerSession::Ports{sender, timers, *this});
  buildUi();
  retranslateUi();
  ShowControls(panel().controls());
}

// Wraps the link in a QueuedSender that this widget then owns.
TriggerPanelWidget::TriggerPanelWidget(MeterLink& device, QWidget* parent)
    : TriggerPanelWidget(std::make_unique<QueuedSender>(device), parent) {}

// The delegated constructor keeps a reference to *owned; moving the unique_ptr into ownedSender_
// afterwards keeps the same object, so that reference stays valid.
TriggerPanelWidget::TriggerPanelWidget(std::unique_ptr<MeterSender> owned, QWidget* parent) : TriggerPanelWidget(*owned, parent) {
  ownedSender_ = std::move(owned);
}

// Reset in the body, so the session is destroyed while its widgets and ownedSender_ still exist.
TriggerPanelWidget::~TriggerPanelWidget() { session_.reset(); }

void TriggerPanelWidget::buildUi() {
  // The side tab may be shorter than the panel: it scrolls rather than squeezing controls.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content fills the width and never scrolls sideways; the needed width comes from the
  // setMinimumWidth calls in retranslateUi and ShowControls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  scroll->setWidget(content);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(scroll);
  auto* outer = new QVBoxLayout(content);
  outer->setSpacing(4);
  outer->setContentsMargins(2, 2, 2, 2);

  qcGroup_ = new QGroupBox(content);
  auto* qc = new QGridLayout(qcGroup_);
  detect_ = new QPushButton(qcGroup_);
  for (auto& r : protocols_) {
    r = new QRadioButton(qcGroup_);
    r->setAutoExclusive(false);  // the panel decides what is checked
  }
  qc3Up_ = ArrowButton(qcGroup_, Qt::UpArrow);
  qc3Down_ = ArrowButton(qcGroup_, Qt::DownArrow);
  scp_ = new QSlider(Qt::Horizontal, qcGroup_);
  scp_->setTickPosition(QSlider::TicksBelow);
  // Fixed end labels, not taken from the slider range that ShowControls sets.
  scpLow_ = new QLabel(QStringLiteral("3.5V"), qcGroup_);
  scpHigh_ = new QLabel(QStringLiteral("5.5V"), qcGroup_);
  for (auto& r : levels_) {
    r = new QRadioButton(qcGroup_);
    r->setAutoExclusive(false);
  }
  auto* updown = new QVBoxLayout;
  updown->setSpacing(0);
  updown->addWidget(qc3Up_);
  updown->addWidget(qc3Down_);
  // Four-column grid: detect across the top, then QC2 and QC3 with the QC3 step arrows, FCP and
  // SCP, the SCP slider between its end labels, AFC, and one row of four level radios.
  qc->addWidget(detect_, 0, 0, 1, 4);
  qc->addWidget(protocols_[0], 1, 0, 1, 2);  // QC2.0
  qc->addWidget(protocols_[1], 1, 2);        // QC3.0
  qc->addLayout(updown, 1, 3);
  qc->addWidget(protocols_[2], 2, 0, 1, 2);  // FCP
  qc->addWidget(protocols_[3], 2, 2, 1, 2);  // SCP
  qc->addWidget(scpLow_, 3, 0);
  qc->addWidget(scp_, 3, 1, 1, 2);
  qc->addWidget(scpHigh_, 3, 3);
  qc->addWidget(protocols_[4], 4, 0, 1, 4);  // AFC
  for (int i = 0; i < 4; ++i) qc->addWidget(levels_[std::size_t(i)], 5, i);
  outer->addWidget(qcGroup_);
  // The side tab is narrow: four level radios must fit in one row.
  qc->setContentsMargins(4, 4, 4, 4);
  qc->setHorizontalSpacing(2);

  sfcpGroup_ = new QGroupBox(content);
  auto* sfcp = new QVBoxLayout(sfcpGroup_);
  sfcp->setContentsMargins(4, 4, 4, 4);
  detectSfcp_ = new QPushButton(sfcpGroup_);
  sfcp->addWidget(detectSfcp_);
  outer->addWidget(sfcpGroup_);

  // Shown as the meter's panel has them; their protocol is not spoken here.
  mtk_ = new QGroupBox(content);
  auto* mtk = new QGridLayout(mtk_);
  pePlus_ = new QRadioButton(QStringLiteral("PE+"), mtk_);
  pePlus2_ = new QRadioButton(QStringLiteral("PE+ 2.0"), mtk_);
  peUp_ = ArrowButton(mtk_, Qt::UpArrow);
  peDown_ = ArrowButton(mtk_, Qt::DownArrow);
  peSlider_ = new QSlider(Qt::Horizontal, mtk_);
  auto* peUpdown = new QVBoxLayout;
  peUpdown->setSpacing(0);
  peUpdown->addWidget(peUp_);
  peUpdown->addWidget(peDown_);
  mtk->addWidget(pePlus_, 0, 0);
  mtk->addWidget(pePlus2_, 0, 1);
  mtk->addLayout(peUpdown, 0, 2);
  mtk->addWidget(peSlider_, 1, 0, 1, 3);
  mtk->setVerticalSpacing(2);
  mtk->setContentsMargins(4, 4, 4, 4);
  // All MTK controls stay disabled, and nothing connects them.
  for (QWidget* w : std::initializer_list<QWidget*>{pePlus_, pePlus2_, peUp_, peDown_, peSlider_}) w->setEnabled(false);
  outer->addWidget(mtk_);

  autoGroup_ = new QGroupBox(content);
  auto* at = new QGridLayout(autoGroup_);
  pattern_ = new QComboBox(autoGroup_);
  // The combo index follows kPatternItems order; the auto-trigger handler turns the index straight
  // into a TestPattern.
  for (const char* item : trigger::kPatternItems) pattern_->addItem(QString::fromUtf8(item));
  pattern_->setCurrentIndex(0);
  interval_ = new QLineEdit(QString::fromUtf8(trigger::kDefaultIntervalText), autoGroup_);
  interval_->setValidator(new TypedLengthLimit(interval_));
  QFont f(QStringLiteral("黑体"));
  f.setPointSize(12);
  interval_->setFont(f);
  QPalette pal = interval_->palette();
  pal.setColor(QPalette::Text, QColor(80, 10, 155));
  interval_->setPalette(pal);
  // eventFilter catches focus-out of the edit to commit the value.
  interval_->installEventFilter(this);
  intervalLabel_ = new QLabel(autoGroup_);
  auto_ = new QCheckBox(autoGroup_);
  at->addWidget(pattern_, 0, 0, 1, 2);
  at->addWidget(interval_, 1, 0);
  at->addWidget(intervalLabel_, 1, 1);
  at->addWidget(auto_, 2, 0, 1, 2);
  at->setContentsMargins(4, 4, 4, 4);
  outer->addWidget(autoGroup_);

  status_ = new QLabel(content);
  status_->setWordWrap(true);
  outer->addWidget(status_);
  detectAll_ = new QPushButton(content);
  exit_ = new QPushButton(content);
  outer->addWidget(detectAll_);
  outer->addWidget(exit_);
  outer->addStretch(1);

  // Fixed object names let findChild locate each control by name.
  detect_->setObjectName(QStringLiteral("detectButton"));
  static constexpr const char* kProtocolRadioNames[] = {"qc2Radio", "qc3Radio", "fcpRadio", "scpRadio", "afcRadio"};
  // Fails to compile if the name list and the radio array differ in length.
  static_assert(std::size(kProtocolRadioNames) == std::tuple_size_v<decltype(protocols_)>);
  for (std::size_t i = 0; i < protocols_.size(); ++i) protocols_[i]->setObjectName(QLatin1String(kProtocolRadioNames[i]));
  // Names levelRadio0 to levelRadio3.
  for (std::size_t i = 0; i < levels_.size(); ++i) levels_[i]->setObjectName(QStringLiteral("levelRadio%1").arg(i));
  qc3Up_->setObjectName(QStringLiteral("qc3UpButton"));
  qc3Down_->setObjectName(QStringLiteral("qc3DownButton"));
  scp_->setObjectName(QStringLiteral("scpSlider"));
  detectSfcp_->setObjectName(QStringLiteral("detectSfcpButton"));
  mtk_->setObjectName(QStringLiteral("mtkGroup"));
  pattern_->setObjectName(QStringLiteral("patternList"));
  interval_->setObjectName(QStringLiteral("intervalEdit"));
  auto_->setObjectName(QStringLiteral("autoTriggerCheck"));
  status_->setObjectName(QStringLiteral("protocolStatusLabel"));
  detectAll_->setObjectName(QStringLiteral("detectAllButton"));
  exit_->setObjectName(QStringLiteral("exitButton"));

  connect(detect_, &QPushButton::clicked, this, [this] { panel().Detect(); });
  connect(detectSfcp_, &QPushButton::clicked, this, [this] { panel().DetectSfcp(); });
  // i is captured by value, so each radio sends its own protocol.
  for (std::size_t i = 0; i < protocols_.size(); ++i)
    connect(protocols_[i], &QRadioButton::clicked, this, [this, i] { panel().SelectProtocol(kRadioProtocols[i]); });
  for (std::size_t i = 0; i < levels_.size(); ++i)
    connect(levels_[i], &QRadioButton::clicked, this, [this, i] { panel().SetLevel(int(i)); });
  connect(qc3Up_, &QToolButton::clicked, this, [this] { panel().StepQc3(true); });
  connect(qc3Down_, &QToolButton::clicked, this, [this] { panel().StepQc3(false); });
  // valueChanged also fires when ShowControls sets the range or value; updating_ keeps those from
  // reaching MoveSlider, so only user moves do.
  connect(scp_, &QSlider::valueChanged, this, [this](int v) {
    if (!updating_) panel().MoveSlider(v);
  });
  // clicked, not toggled, so setChecked from ShowControls sends nothing; a combo with no selection
  // (-1) counts as pattern 0.
  connect(auto_, &QCheckBox::clicked, this, [this](bool on) {
    panel().SetAutoTrigger(on, trigger::TestPattern(std::max(0, pattern_->currentIndex())));
  });
  connect(detectAll_, &QPushButton::clicked, this, [this] { panel().DetectAll(); });
  connect(exit_, &QPushButton::clicked, this, [this] { panel().Exit(); });
}

// Runs once after buildUi and again on each LanguageChange.
void TriggerPanelWidget::retranslateUi() {
  qcGroup_->setTitle(tr("QC2.0/3.0 FCP/SCP AFC Class"));
  detect_->setText(tr("检测"));
  protocols_[0]->setText(tr("高通 QC2.0"));
  protocols_[1]->setText(tr("QC3.0"));
  protocols_[2]->setText(tr("华为 FCP"));
  protocols_[3]->setText(tr("SCP"));
  protocols_[4]->setText(tr("三星 AFC"));
  // Level labels are plain Latin-1 and not translated.
  const char* levels[] = {"5V", "9V", "12V", "20V"};
  for (std::size_t i = 0; i < levels_.size(); ++i) levels_[i]->setText(QString::fromLatin1(levels[i]));
  sfcpGroup_->setTitle(tr("展讯SFCP"));
  detectSfcp_->setText(tr("检测"));
  mtk_->setTitle(tr("联发科MTK Class"));
  autoGroup_->setTitle(tr("自动测试"));
  intervalLabel_->setText(tr("秒变化一次"));
  auto_->setText(tr("自动触发"));
  detectAll_->setText(tr("自动检测所有协议"));
  exit_->setText(tr("退出"));
  // Rebuilt from noProtocol_, which ShowControls last set, so the status survives a language
  // change.
  status_->setText(noProtocol_ ? tr("未选择协议") : QString());
  // As wide as the content in this language, so that the side tab it sits in widens instead of
  // cutting it (the scroll area only scrolls down).
  if (auto* scroll = findChild<QScrollArea*>())
    setMinimumWidth(scroll->widget()->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() +
                    2 * scroll->frameWidth());
}

void TriggerPanelWidget::changeEvent(QEvent* event) {
  // Texts are reset before the base handler runs.
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  QWidget::changeEvent(event);
}

// Null for a protocol that has no radio here.
QRadioButton* TriggerPanelWidget::protocolRadio(Protocol p) {
  for (std::size_t i = 0; i < kRadioProtocols.size(); ++i)
    if (kRadioProtocols[i] == p) return protocols_[i];
  return nullptr;
}

QWidget* TriggerPanelWidget::widgetFor(TriggerControl c) {
  // Qc3Step maps to two buttons and Count is no control, so both give null; ShowControls handles
  // Qc3Step itself.
  switch (c) {
    case TriggerControl::DetectQcClass: return detect_;
    case TriggerControl::Qc2: return protocols_[0];
    case TriggerControl::Qc3: return protocols_[1];
    case TriggerControl::Fcp: return protocols_[2];
    case TriggerControl::Scp: return protocols_[3];
    case TriggerControl::Afc: return protocols_[4];
    case TriggerControl::Level5V: return levels_[0];
    case TriggerControl::Level9V: return levels_[1];
    case TriggerControl::Level12V: return levels_[2];
    case TriggerControl::Level20V: return levels_[3];
    case TriggerControl::Qc3Step: return nullptr;  // two buttons, below
    case TriggerControl::ScpSlider: return scp_;
    case TriggerControl::DetectSfcp: return detectSfcp_;
    case TriggerControl::AutoTrigger: return auto_;
    case TriggerControl::Count: break;
  }
  return nullptr;
}

void TriggerPanelWidget::ShowControls(const trigger::TriggerControls& c) {
  updating_ = true;
  // Walks every control index from 0 to kTriggerControlCount - 1; controls without a widget are
  // skipped.
  for (int i = 0; i < trigger::kTriggerControlCount; ++i) {
    const auto control = TriggerControl(i);
    const auto& state = c[control];
    if (control == TriggerControl::Qc3Step) {
      qc3Up_->setEnabled(state.enabled);
      qc3Down_->setEnabled(state.enabled);
      continue;
    }
    QWidget* w = widgetFor(control);
    if (!w) continue;
    w->setEnabled(state.enabled);
    // Only checkable buttons take the checked state, and plain push buttons only get enabled or
    // disabled.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) b->setChecked(state.checked);
  }
  // Range before value, since QSlider clamps a value to the current range: a position outside the
  // old range would otherwise be cut.
  scp_->setRange(c.sliderMin, c.sliderMax);
  scp_->setTickInterval(c.sliderTick);
  scp_->setValue(c.sliderPos);
  updating_ = false;
  // Kept so retranslateUi can rebuild the status text.
  noProtocol_ = c.noProtocolSelected;
  status_->setText(noProtocol_ ? tr("未选择协议") : QString());
  // As wide as the content in this language, so that the side tab it sits in widens instead of
  // cutting it (the scroll area only scrolls down).
  if (auto* scroll = findChild<QScrollArea*>())
    setMinimumWidth(scroll->widget()->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() +
                    2 * scroll->frameWidth());
}

void TriggerPanelWidget::ShowNotice(const Text& text) { showMessage(tr("提示"), Rendered(text)); }

void TriggerPanelWidget::ProtocolRefused(trigger::Protocol protocol) {
  // The protocol name is inserted as Latin-1 into the translated refusal text.
  showMessage(tr("提示"), tr("%1 被充电器拒绝").arg(QString::fromLatin1(trigger::ProtocolName(protocol))));
}

void TriggerPanelWidget::showMessage(const QString& caption, const QString& text) {
  // Not modal: the panel's timers and the meter's replies keep running behind it.
  ShowNoticeWithoutWaiting(this, caption, text);
}

// The panel gets the raw UTF-8 text and returns the text to show, whether it was accepted, and a
// warning; the edit always shows the returned text.
void TriggerPanelWidget::commitInterval() {
  const QByteArray text = interval_->text().toUtf8();
  const auto e = panel().EditInterval(std::string_view(text.constData(), std::size_t(text.size())));
  interval_->setText(Utf8(e.shown));
  if (e.accepted) return;
  // committing_ stops a focus-out caused by the warning from starting a second commit.
  committing_ = true;
  showMessage(Rendered(trigger::kIntervalErrorCaption), Rendered(e.warning));
  committing_ = false;
  // Focus and a full selection come back so the user can retype at once.
  interval_->setFocus();
  interval_->selectAll();
}

bool TriggerPanelWidget::eventFilter(QObject* watched, QEvent* event) {
  // Acts only on the interval edit, and not while a commit is showing its warning.
  if (watched == interval_ && event->type() == QEvent::FocusOut && !committing_) {
    // Let the edit finish losing focus first, so the selection made for a retry stays.
    interval_->event(event);
    commitInterval();
    // Consumed here, since the edit has already handled the event itself.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace voltarc::ui
