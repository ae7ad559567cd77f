/*
 * Shows live meter readings in a grid of read-only line edits: voltage, current and power in large
 * type across the top row, and temperature, data lines and protocol as small labelled fields
 * below. Live values and reports from the dispatcher only go into the DashboardModel. A true
 * result from TakeValues starts the refresh timer, and each tick asks the model for its texts and
 * writes them into the edits. The edits and labels are children of this widget, and edit() and
 * label() hand them out by role.
 */
#include "ui/view/dashboard_widget.h"
#include "ui/widgets/qt_text.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>

namespace voltarc::ui {

namespace {

const QColor kSmallTextColor(255, 128, 10);
const QColor kEditBackground(10, 10, 10);
constexpr int kLargePointSize = 30;
constexpr int kSmallPointSize = 10;


}  // namespace

DashboardWidget::DashboardWidget(const QColor& voltageColor, const QColor& currentColor, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dashboard"));
  voltage_ = MakeEdit(voltageColor, kLargePointSize);
  current_ = MakeEdit(currentColor, kLargePointSize);
  power_ = MakeEdit(kSmallTextColor, kLargePointSize);
  temperature_ = MakeEdit(kSmallTextColor, kSmallPointSize);
  dataLines_ = MakeEdit(kSmallTextColor, kSmallPointSize);
  protocol_ = MakeEdit(kSmallTextColor, kSmallPointSize);
  temperatureLabel_ = new QLabel(QCoreApplication::translate("DashboardWidget", "仪表核温:"), this);
  dataLinesLabel_ = new QLabel(QStringLiteral("D+/D-:"), this);
  protocolLabel_ = new QLabel(QCoreApplication::translate("DashboardWidget", "协议预测:"), this);

  // Row 0 holds the three large edits in one horizontal layout spanning all six columns with equal
  // stretch. Row 1 alternates label and edit, and the stretches 2, 2 and 7 on the edit columns
  // give the protocol field most of the spare width.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(3);
  auto* large = new QHBoxLayout;
  large->setSpacing(4);
  large->addWidget(voltage_, 1);
  large->addWidget(current_, 1);
  large->addWidget(power_, 1);
  grid->addLayout(large, 0, 0, 1, 6);
  grid->addWidget(temperatureLabel_, 1, 0);
  grid->addWidget(temperature_, 1, 1);
  grid->addWidget(dataLinesLabel_, 1, 2);
  grid->addWidget(dataLines_, 1, 3);
  grid->addWidget(protocolLabel_, 1, 4);
  grid->addWidget(protocol_, 1, 5);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 2);
  grid->setColumnStretch(5, 7);

  // Keeps running once started; each tick draws the values taken since the last one.
  refreshTimer_.setInterval(kDashboardRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &DashboardWidget::Refresh);
}

QLineEdit* DashboardWidget::MakeEdit(const QColor& color, int pointSize) {
  // Parented to this widget, so Qt deletes it with the dashboard; the colour goes into the style
  // sheet together with the fixed dark background.
  auto* e = new QLineEdit(this);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  e->setAlignment(Qt::AlignCenter);
  QFont f(QStringLiteral("微软雅黑"));
  f.setPointSize(pointSize);
  e->setFont(f);
  e->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background-color: %2; border: 1px solid #303030; }")
                       .arg(color.name(), kEditBackground.name()));
  return e;
}

void DashboardWidget::OnLiveValues(const LiveValues& values) {
  // Values always reach the model, but the timer is started only when TakeValues returns true;
  // before that no tick redraws anything.
  if (model_.TakeValues(values)) refreshTimer_.start();
}

void DashboardWidget::OnLiveReport(const proto::InReport& report) { model_.TakeReport(report); }

void DashboardWidget::Refresh() {
  const DashboardTexts t = model_.Refresh();
  // An unchanged text is not set again, so a quiet meter costs no repaint.
  auto show = [](QLineEdit* e, const std::string& text) {
    const QString s = Utf8(text);
    if (e->text() == s) return;
    e->setText(s);
    // Puts the cursor at the start so that a text wider than the edit shows its beginning rather
    // than its end.
    e->setCursorPosition(0);
  };
  show(voltage_, t.voltage);
  show(current_, t.current);
  show(power_, t.power);
  show(temperature_, t.temperature);
  show(dataLines_, t.dataLines);
  show(protocol_, t.protocol);
  // Counted on every tick, whether or not any text actually changed.
  ++refreshCount_;
}

QLineEdit* DashboardWidget::edit(Widget id) const {
  switch (id) {
    case kVoltageEdit: return voltage_;
    case kCurrentEdit: return current_;
    case kPowerEdit: return power_;
    case kTemperatureEdit: return temperature_;
    case kDataLinesEdit: return dataLines_;
    case kProtocolEdit: return protocol_;
    // Label roles get nullptr here, just as edit roles do in label().
    default: return nullptr;
  }
}

QLabel* DashboardWidget::label(Widget id) const {
  switch (id) {
    case kTemperatureLabel: return temperatureLabel_;
    case kDataLinesLabel: return dataLinesLabel_;
    case kProtocolLabel: return protocolLabel_;
    default: return nullptr;
  }
}

}  // namespace voltarc::ui
