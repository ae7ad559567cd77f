/*
 * Builds the calibration window and serves a maint::CalibrationSession as its CalibrationView.
 * Widgets are built first; then the session is made with this dialog's timers and view, attached
 * to the reply router, and opened. Spins, finished edits and button clicks go out through logic()
 * with the edits' text as it stands, and the session answers through the view methods below, which
 * find their widgets by field in edits_ or by object name. The window ends through Close, which
 * the logic calls; reject only asks the logic to cancel.
 */
#include "ui/maint/calibration_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "core/link/meter_connection.h"
#include "ui/app/qt_timers.h"
#include "ui/widgets/qt_text.h"
#include "ui/app/core_text.h"
#include "ui/app/notices.h"

namespace voltarc::ui {
namespace {

using maint::CalField;

// Translation context "CalibrationDialog", the same one the QT_TRANSLATE_NOOP labels in the row
// tables are marked with.
QString Tr(const char* s) { return QCoreApplication::translate("CalibrationDialog", s); }

// Object names of the buttons, the check box and the status label.
constexpr char kReadButton[] = "readButton";
constexpr char kCalVoltageButton[] = "calibrateVoltageButton";
constexpr char kZeroButton[] = "zeroCurrentButton";
constexpr char kCalCurrentButton[] = "calibrateCurrentButton";
constexpr char kApplyButton[] = "applyButton";
constexpr char kOkButton[] = "okButton";
constexpr char kCancelButton[] = "cancelButton";
constexpr char kBackupBox[] = "backupCheck";
constexpr char kStatusLabel[] = "statusLabel";

// Edit, its up-down buttons, and the label before it.
struct EditRow {
  CalField field;
  bool spins;  // with up and down buttons
  // Untranslated source text; BuildUi passes it through Tr.
  const char* label;
};
// Rows of the reference group in grid order, voltage at row 0 and current at row 1, which the two
// calibrate buttons in column 4 line up with.
constexpr EditRow kReferenceRows[] = {
    {CalField::ReferenceVoltage, true, QT_TRANSLATE_NOOP("CalibrationDialog", "电压(V)")},
    {CalField::ReferenceCurrent, true, QT_TRANSLATE_NOOP("CalibrationDialog", "电流(A)")},
};
// Rows of the meter group; CurrentZero is row 2, where the zero button goes, and the two
// temperature rows have no spin buttons and are the ones ShowBackupOption hides.
constexpr EditRow kMeterRows[] = {
    {CalField::VoltageGain, true, QT_TRANSLATE_NOOP("CalibrationDialog", "电压增益")},
    {CalField::CurrentGain, true, QT_TRANSLATE_NOOP("CalibrationDialog", "电流增益")},
    {CalField::CurrentZero, true, QT_TRANSLATE_NOOP("CalibrationDialog", "电流零点(A)")},
    {CalField::TempReference, false, QT_TRANSLATE_NOOP("CalibrationDialog", "温度基准")},
    {CalField::TempDrift, false, QT_TRANSLATE_NOOP("CalibrationDialog", "温漂")},
};

// Refuses typed text longer than `max` characters.
class MaxLengthValidator final : public QValidator {
 public:
  MaxLengthValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}
  // Checks only the length: any characters pass, and too long an input is refused outright rather
  // than marked Intermediate.
  State validate(QString& input, int&) const override { return input.size() <= max_ ? Acceptable : Invalid; }

 private:
  int max_;
};

}  // namespace

// BuildUi runs first so that edits_ and the named widgets exist before the session, and then Open,
// can reach them through the view.
CalibrationDialog::CalibrationDialog(MeterSender& sender, ReplyRouter& router, std::function<LiveValues()> live,
                                 bool backupOption, QWidget* parent)
    : QDialog(parent) {
  BuildUi();
  // The timer factory parents every timer to this dialog, and the session gets the dialog itself
  // as its CalibrationView.
  session_ = std::make_unique<maint::CalibrationSession>(maint::CalibrationSession::Ports{
      sender, QtTimerService::Factory(this), *this, std::move(live), backupOption});
  session_->Attach(router);
  logic().Open();
}

// The live-value lambda keeps a reference to connection, so the connection must outlive the
// dialog.
CalibrationDialog::CalibrationDialog(MeterConnection& connection, int calbk, QWidget* parent)
    : CalibrationDialog(connection.sender(), connection.router(),
                      [&connection] { return connection.live().Snapshot().values; }, calbk != 0, parent) {
  // Runs after the delegated constructor, so the session already exists and has been opened when
  // it starts following the link.
  session_->Follow(connection.session());
}

// Drops the session at the start of the destructor, while edits_ and the widgets it was given as a
// view still exist; by member order it would otherwise be destroyed after edits_.
CalibrationDialog::~CalibrationDialog() { session_.reset(); }

namespace {
// The field's part of the object names of its edit and spin buttons.
QString FieldName(CalField field) {
  // Every CalField has a name here; the empty result below only covers a value outside the enum.
  switch (field) {
    case CalField::ReferenceVoltage: return QStringLiteral("referenceVoltage");
    case CalField::ReferenceCurrent: return QStringLiteral("referenceCurrent");
    case CalField::VoltageGain: return QStringLiteral("voltageGain");
    case CalField::CurrentGain: return QStringLiteral("currentGain");
    case CalField::CurrentZero: return QStringLiteral("currentZero");
    case CalField::TempReference: return QStringLiteral("temperatureReference");
    case CalField::TempDrift: return QStringLiteral("temperatureDrift");
  }
  return {};
}
}  // namespace

// For example CalField::VoltageGain gives "voltageGainEdit".
QString CalibrationDialog::ObjectName(CalField field) { return FieldName(field) + QStringLiteral("Edit"); }

// For example CurrentZero with up false gives "currentZeroDown".
QString CalibrationDialog::SpinButtonName(CalField field, bool up) {
  return FieldName(field) + (up ? QStringLiteral("Up") : QStringLiteral("Down"));
}

// findChild returns null when no widget has that name, so callers rely on BuildUi having named
// every widget they ask for.
QWidget* CalibrationDialog::control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

// at() throws for a field without an edit; BuildUi makes one for each field in kReferenceRows and
// kMeterRows.
QLineEdit* CalibrationDialog::Edit(CalField field) const { return edits_.at(field); }

// The text as it stands in the edit, converted to UTF-8 for the core.
std::string CalibrationDialog::EditText(CalField field) const { return Edit(field)->text().toStdString(); }

void CalibrationDialog::BuildUi() {
  setWindowTitle(Rendered(maint::kCalTitle));
  auto* root = new QVBoxLayout(this);
  auto reg = [](const char* name, QWidget* w) {
    w->setObjectName(QLatin1String(name));
    return w;
  };

  // Generic so it takes both row tables; each row fills one grid row with the label in column 0,
  // the edit in 1, spin buttons in 2 and the range label in 3, leaving column 4 for the group's
  // buttons.
  auto addRows = [&](QGroupBox* box, QGridLayout* grid, const auto& rows) {
    int r = 0;
    for (const EditRow& row : rows) {
      const maint::CalFieldRule& rule = maint::RuleOf(row.field);
      auto* label = new QLabel(Tr(row.label), box);
      auto* edit = new QLineEdit(box);
      edit->setObjectName(ObjectName(row.field));
      // edits_ is the field-to-edit map that Edit, and through it every view method, uses.
      edits_[row.field] = edit;
      // The limit holds for typing only: values shown by the dialog may be longer (10.00000).
      edit->setValidator(new MaxLengthValidator(maint::kCalEditMaxChars, edit));
      edit->setFont(QFont(QStringLiteral("黑体"), 16));
      edit->setMinimumWidth(130);
      if (row.field == CalField::ReferenceVoltage) edit->setStyleSheet(QStringLiteral("color: rgb(200,128,45);"));
      if (row.field == CalField::ReferenceCurrent) edit->setStyleSheet(QStringLiteral("color: rgb(0,200,45);"));
      grid->addWidget(label, r, 0);
      grid->addWidget(edit, r, 1);
      if (row.spins) {
        auto* holder = new QWidget(box);
        auto* v = new QVBoxLayout(holder);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* up = new QToolButton(holder);
        auto* down = new QToolButton(holder);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setObjectName(SpinButtonName(row.field, true));
        down->setObjectName(SpinButtonName(row.field, false));
        v->addWidget(up);
        v->addWidget(down);
        const CalField f = row.field;
        // A spin hands the logic the edit's current text and the direction; the dialog does not
        // change the edit itself, a new value comes back through ShowValue.
        connect(up, &QToolButton::clicked, this, [this, f] { logic().Spin(f, EditText(f), true); });
        connect(down, &QToolButton::clicked, this, [this, f] { logic().Spin(f, EditText(f), false); });
        grid->addWidget(holder, r, 2);
      }
      // A rule with an empty rangeLabel gets no range label in column 3.
      if (*rule.rangeLabel) grid->addWidget(new QLabel(Utf8(rule.rangeLabel), box), r, 3);
      const CalField f = row.field;
      // editingFinished also fires when the edit loses focus as the dialog closes; closing_ keeps
      // that from committing a value after Close has begun.
      connect(edit, &QLineEdit::editingFinished, this, [this, f] {
        if (!closing_) logic().CommitEdit(f, EditText(f));
      });
      ++r;
    }
  };

  auto* refBox = new QGroupBox(QCoreApplication::translate("CalibrationDialog", "外部参考基准"), this);
  auto* refGrid = new QGridLayout(refBox);
  addRows(refBox, refGrid, kReferenceRows);
  // Column 4 of rows 0 and 1 puts the calibrate buttons beside the reference voltage and current
  // rows.
  auto* calV = static_cast<QPushButton*>(reg(kCalVoltageButton, new QPushButton(QCoreApplication::translate("CalibrationDialog", "校准电压"), refBox)));
  auto* calI = static_cast<QPushButton*>(reg(kCalCurrentButton, new QPushButton(QCoreApplication::translate("CalibrationDialog", "校准电流"), refBox)));
  refGrid->addWidget(calV, 0, 4);
  refGrid->addWidget(calI, 1, 4);
  root->addWidget(refBox);

  auto* meterBox = new QGroupBox(QCoreApplication::translate("CalibrationDialog", "仪表内部数据"), this);
  auto* meterGrid = new QGridLayout(meterBox);
  addRows(meterBox, meterGrid, kMeterRows);
  auto* zero = static_cast<QPushButton*>(reg(kZeroButton, new QPushButton(QCoreApplication::translate("CalibrationDialog", "电流置零"), meterBox)));
  // Row 2 is the CurrentZero row, the third entry of kMeterRows.
  meterGrid->addWidget(zero, 2, 4);
  root->addWidget(meterBox);

  auto* row = new QHBoxLayout;
  auto* read = static_cast<QPushButton*>(reg(kReadButton, new QPushButton(QCoreApplication::translate("CalibrationDialog", "读取参数"), this)));
  auto* backup = static_cast<QCheckBox*>(reg(kBackupBox, new QCheckBox(QCoreApplication::translate("CalibrationDialog", "读写备份区"), this)));
  auto* status = static_cast<QLabel*>(reg(kStatusLabel, new QLabel(this)));
  status->setMinimumWidth(80);
  row->addWidget(read);
  row->addWidget(backup);
  row->addWidget(status, 1);
  root->addLayout(row);

  auto* note = new QLabel(QCoreApplication::translate("CalibrationDialog", "非专业人士勿乱点,准备好6位\n台表和超高精度电压源,电流源"), this);
  note->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
  root->addWidget(note);

  auto* buttons = new QHBoxLayout;
  auto* apply = static_cast<QPushButton*>(reg(kApplyButton, new QPushButton(QCoreApplication::translate("CalibrationDialog", "应用"), this)));
  auto* ok = static_cast<QPushButton*>(reg(kOkButton, new QPushButton(QCoreApplication::translate("CalibrationDialog", "确定"), this)));
  auto* cancel = static_cast<QPushButton*>(reg(kCancelButton, new QPushButton(QCoreApplication::translate("CalibrationDialog", "取消"), this)));
  buttons->addStretch(1);
  // With autoDefault off no button acts as the default, so Return in an edit does not press one.
  for (QPushButton* b : {apply, ok, cancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  for (QPushButton* b : {calV, calI, zero, read}) b->setAutoDefault(false);
  root->addLayout(buttons);

  connect(read, &QPushButton::clicked, this, [this] { logic().Read(); });
  connect(calV, &QPushButton::clicked, this, [this] {
    // Both calibrations send the two temperature edits' text, even while ShowBackupOption has
    // hidden those edits.
    logic().CalibrateVoltage(EditText(CalField::TempReference), EditText(CalField::TempDrift));
  });
  connect(calI, &QPushButton::clicked, this, [this] {
    logic().CalibrateCurrent(EditText(CalField::TempReference), EditText(CalField::TempDrift));
  });
  connect(zero, &QPushButton::clicked, this, [this] { logic().ZeroCurrent(); });
  connect(backup, &QCheckBox::toggled, this, [this](bool on) { logic().SetBackupChecked(on); });
  connect(apply, &QPushButton::clicked, this, [this] { logic().Apply(); });
  connect(ok, &QPushButton::clicked, this, [this] { logic().Ok(); });
  // Cancel goes through the overridden reject, as Esc and the close box do.
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CalibrationDialog::ShowValue(CalField field, const std::string& text) {
  QLineEdit* e = Edit(field);
  e->setText(Utf8(text));
  // Marks the text as not typed by the user, so a value the logic shows counts as unedited.
  e->setModified(false);
}

void CalibrationDialog::ShowBox(const Text& text, const Text& caption) {
  ShowNotice(this, Rendered(caption), Rendered(text), NoticeIcon::Warning);
}

void CalibrationDialog::FocusEdit(CalField field) {
  QLineEdit* e = Edit(field);
  e->setFocus();
  // Selects the whole text so that typing replaces it.
  e->selectAll();
}

void CalibrationDialog::EnableCalibrationButtons(bool enabled) {
  // Only these three buttons; read, apply and the edits keep their state.
  for (const char* name : {kCalVoltageButton, kZeroButton, kCalCurrentButton}) control(name)->setEnabled(enabled);
}

void CalibrationDialog::EnableApply(bool enabled) { control(kApplyButton)->setEnabled(enabled); }

void CalibrationDialog::SetStatus(const Text& text, maint::Rgb c) {
  auto* label = static_cast<QLabel*>(control(kStatusLabel));
  label->setText(Rendered(text));
  // The colour goes in as a style sheet, which replaces any earlier one on the label.
  label->setStyleSheet(QStringLiteral("color: rgb(%1,%2,%3);").arg(c.r).arg(c.g).arg(c.b));
}

void CalibrationDialog::ShowBackupOption(bool available) {
  auto* box = static_cast<QCheckBox*>(control(kBackupBox));
  box->setEnabled(available);
  // The box is checked exactly when it is available, overriding any earlier choice; when this
  // changes its state, toggled fires and reaches the logic through SetBackupChecked.
  box->setChecked(available);
  for (CalField f : {CalField::TempReference, CalField::TempDrift}) {
    Edit(f)->setVisible(available);
    // The label before the edit goes with it.
    if (auto* grid = qobject_cast<QGridLayout*>(Edit(f)->parentWidget()->layout())) {
      // Finds the edit's grid row and shows or hides the widget in column 0 of that row, its
      // label.
      const int index = grid->indexOf(Edit(f));
      int row = 0, col = 0, rs = 0, cs = 0;
      grid->getItemPosition(index, &row, &col, &rs, &cs);
      if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->widget()) item->widget()->setVisible(available);
    }
  }
}

void CalibrationDialog::Close() {
  // Set before Stop and done, so focus-loss edits and any reject arriving during the close are
  // ignored.
  closing_ = true;
  session_->Stop();
  // Rejected when the close began with reject, Accepted otherwise.
  QDialog::done(cancelled_ ? QDialog::Rejected : QDialog::Accepted);
}

void CalibrationDialog::reject() {
  if (closing_) return;
  cancelled_ = true;
  // Does not close the window: it only asks the logic to cancel, and the window closes when the
  // logic calls Close.
  logic().Cancel();
}

}  // namespace voltarc::ui
