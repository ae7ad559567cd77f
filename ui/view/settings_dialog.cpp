/*
 * Builds the settings dialog and applies every change as soon as it is made. BuildUi creates the
 * controls and records them in pathEdit_, titleEdit_, colorButtons_ and lists_. LoadValues then
 * fills them from AppSettings and the handed-in chart title, and only after that are the change
 * signals connected, so loading writes nothing back. Each handler either writes to settings_,
 * emits a signal, or does both. Pickers, starting a new instance and ending this one go through
 * Hooks, whose defaults call the Qt dialogs, QProcess and QCoreApplication, so tests can replace
 * them.
 */
#include "ui/view/settings_dialog.h"
#include "ui/widgets/qt_text.h"

#include "ui/app/core_text.h"
#include "ui/app/notices.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string>
#include <vector>

namespace voltarc::ui {
namespace {

// Gives each control a fixed object name, so it can be found with findChild; an id outside the
// switch gets an empty name.
QString ObjectName(setdlg::SettingsControl c) {
  switch (c) {
    case setdlg::kPathEdit: return QStringLiteral("savePath");
    case setdlg::kBrowseButton: return QStringLiteral("browse");
    case setdlg::kTitleEdit: return QStringLiteral("chartTitle");
    case setdlg::kVoltageColorButton: return QStringLiteral("voltageColor");
    case setdlg::kCurrentColorButton: return QStringLiteral("currentColor");
    case setdlg::kBackgroundColorButton: return QStringLiteral("backgroundColor");
    case setdlg::kGridColorButton: return QStringLiteral("gridColor");
    case setdlg::kAxesColorButton: return QStringLiteral("axesColor");
    case setdlg::kLabelColorButton: return QStringLiteral("labelColor");
    case setdlg::kVoltageStyleList: return QStringLiteral("voltageStyle");
    case setdlg::kCurrentStyleList: return QStringLiteral("currentStyle");
    case setdlg::kVoltageWidthList: return QStringLiteral("voltageWidth");
    case setdlg::kCurrentWidthList: return QStringLiteral("currentWidth");
    case setdlg::kImageSizeList: return QStringLiteral("imageSize");
    case setdlg::kLanguageList: return QStringLiteral("language");
  }
  return {};
}

QColor ToQ(Rgb c) { return QColor(c.r, c.g, c.b); }
// Alpha is dropped: only red, green and blue reach the settings.
Rgb FromQ(const QColor& c) {
  return Rgb{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())};
}

Qt::PenStyle ToPenStyle(setdlg::LineStyle s) {
  switch (s) {
    case setdlg::LineStyle::Solid:
      return Qt::SolidLine;
    case setdlg::LineStyle::Dash:
      return Qt::DashLine;
    case setdlg::LineStyle::Dot:
      return Qt::DotLine;
    case setdlg::LineStyle::DashDot:
      return Qt::DashDotLine;
    case setdlg::LineStyle::DashDotDot:
      return Qt::DashDotDotLine;
  }
  // Reached only for a value outside the enum, which then draws as a solid line.
  return Qt::SolidLine;
}

// Message titles of the system: notice and error notice.

}  // namespace

// --- ColorSwatchButton ---

ColorSwatchButton::ColorSwatchButton(const QColor& color, QWidget* parent)
    : QPushButton(parent), color_(color) {}

void ColorSwatchButton::setColor(const QColor& c) {
  color_ = c;
  // update() only schedules a repaint, and paintEvent then draws the new colour.
  update();
}

QSize ColorSwatchButton::sizeHint() const { return QSize(64, 24); }

void ColorSwatchButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter p(this);
  // For the 64 by 24 size hint, rect() spans 0 to 63 by 0 to 23, so the swatch runs from (5,5) to
  // (57,17), leaving the button frame visible around it.
  const QRect swatch = rect().adjusted(5, 5, -6, -6);
  p.fillRect(swatch, color_);
  // The outline uses the ButtonText colour of the disabled palette group when the button is
  // disabled, so the swatch border dims with the button.
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawRect(swatch);
}

// --- SettingsDialog ---

SettingsDialog::CurveColors SettingsDialog::ColorsFromSettings(const AppSettings& settings) {
  CurveColors c;
  // Colour codes start at 1, so the role with code 1 lands at index 0 and code 6 at index 5.
  for (const auto& b : setdlg::kColorButtons) c[std::size_t(int(b.role) - 1)] = ToQ(settings.Color(b.role));
  return c;
}

SettingsDialog::Hooks SettingsDialog::DefaultHooks() {
  // recordingRunning is left empty here, which OnLanguageChanged reads as no recording running.
  Hooks h;
  h.pickColor = [](QWidget* parent, const QColor& initial) {
    // The standard palette with its custom colours; no "automatic" entry.
    return QColorDialog::getColor(initial, parent);
  };
  h.pickFolder = [](QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
  };
  h.startProgram = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
  };
  h.programFile = [] { return QCoreApplication::applicationFilePath(); };
  h.programArguments = [] {
    std::vector<std::string> all;
    for (const QString& a : QCoreApplication::arguments()) all.push_back(a.toStdString());
    QStringList out;
    // The arguments pass through RestartArguments as std::string and are turned back into a
    // QStringList for startProgram.
    for (const std::string& a : setdlg::RestartArguments(all)) out << QString::fromStdString(a);
    return out;
  };
  h.endProgram = [] { QCoreApplication::exit(0); };
  return h;
}

SettingsDialog::SettingsDialog(AppSettings& settings, const CurveColors& colors, std::optional<QString> chartTitle,
                 QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      colors_(colors),
      chartTitle_(std::move(chartTitle)),
      hooks_(DefaultHooks()) {
  // BuildUi must run first, because LoadValues and the connections below look the controls up
  // through list(), colorButton() and the member pointers.
  BuildUi();
  LoadValues();

  // Connected after loading, so only the user's changes are applied.
  for (const auto& b : setdlg::kColorButtons) {
    const ColorRole role = b.role;
    // Each lambda captures its own role by value, so every button reports its own colour code.
    connect(colorButton(int(role)), &QPushButton::clicked, this, [this, role] { OnColorClicked(role); });
  }
  connect(list(setdlg::kVoltageStyleList), &QComboBox::currentIndexChanged, this,
          [this](int i) { OnStyleChanged(setdlg::PenSeries::Voltage, i); });
  connect(list(setdlg::kCurrentStyleList), &QComboBox::currentIndexChanged, this,
          [this](int i) { OnStyleChanged(setdlg::PenSeries::Current, i); });
  connect(list(setdlg::kVoltageWidthList), &QComboBox::currentIndexChanged, this,
          [this](int i) { OnWidthChanged(setdlg::PenSeries::Voltage, i); });
  connect(list(setdlg::kCurrentWidthList), &QComboBox::currentIndexChanged, this,
          [this](int i) { OnWidthChanged(setdlg::PenSeries::Current, i); });
  connect(list(setdlg::kImageSizeList), &QComboBox::currentIndexChanged, this, &SettingsDialog::OnImageSizeChanged);
  connect(list(setdlg::kLanguageList), &QComboBox::currentIndexChanged, this, &SettingsDialog::OnLanguageChanged);
  connect(titleEdit_, &QLineEdit::editingFinished, this, &SettingsDialog::OnTitleFinished);
  connect(pathEdit_, &QLineEdit::editingFinished, this, &SettingsDialog::OnPathFinished);
  connect(browse_, &QPushButton::clicked, this, &SettingsDialog::OnBrowse);
}

SettingsDialog::~SettingsDialog() {
  // The edits outlive this part of the dialog: destroying a focused edit sends one last
  // editingFinished, which must not reach a half-destroyed SettingsDialog.
  disconnect(titleEdit_, nullptr, this, nullptr);
  disconnect(pathEdit_, nullptr, this, nullptr);
}

void SettingsDialog::BuildUi() {
  setWindowTitle(QCoreApplication::translate("SettingsDialog", "软件设置"));
  auto* root = new QVBoxLayout(this);

  // Save folder and chart title.
  auto* top = new QGridLayout;
  pathEdit_ = new QLineEdit(this);
  pathEdit_->setObjectName(ObjectName(setdlg::kPathEdit));
  pathEdit_->setMinimumWidth(300);
  browse_ = new QPushButton(QCoreApplication::translate("SettingsDialog", "浏览..."), this);
  browse_->setObjectName(ObjectName(setdlg::kBrowseButton));
  browse_->setAutoDefault(false);
  titleEdit_ = new QLineEdit(this);
  titleEdit_->setObjectName(ObjectName(setdlg::kTitleEdit));
  top->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "文件保存路径"), this), 0, 0);
  top->addWidget(pathEdit_, 0, 1);
  top->addWidget(browse_, 0, 2);
  top->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "曲 线 标 题"), this), 1, 0);
  top->addWidget(titleEdit_, 1, 1, 1, 2);
  top->setColumnStretch(1, 1);
  root->addLayout(top);

  // Colours: two rows of three label + button pairs, in button order.
  auto* colorBox = new QGroupBox(QCoreApplication::translate("SettingsDialog", "颜色"), this);
  auto* colorGrid = new QGridLayout(colorBox);
  // QT_TRANSLATE_NOOP only marks these texts for extraction; they are translated at run time
  // below. Their order must follow kColorButtons, because index i picks the label, the colour in
  // colors_ and the slot in colorButtons_, all of which hold six entries.
  static const char* const colorLabels[6] = {
      QT_TRANSLATE_NOOP("SettingsDialog", "电压"), QT_TRANSLATE_NOOP("SettingsDialog", "电流"),
      QT_TRANSLATE_NOOP("SettingsDialog", "背景"), QT_TRANSLATE_NOOP("SettingsDialog", "网格"),
      QT_TRANSLATE_NOOP("SettingsDialog", "边框"), QT_TRANSLATE_NOOP("SettingsDialog", "时间")};
  for (std::size_t i = 0; i < setdlg::kColorButtons.size(); ++i) {
    const auto& b = setdlg::kColorButtons[i];
    auto* button = new ColorSwatchButton(colors_[i], colorBox);
    button->setObjectName(ObjectName(b.control));
    button->setAutoDefault(false);
    button->setAccessibleName(QCoreApplication::translate("SettingsDialog", colorLabels[i]));
    colorButtons_[i] = button;
    // Three pairs per row, two columns per pair: for example, i = 4 gives row 1, with the label in
    // column 2 and the button in column 3.
    const int row = int(i) / 3, col = (int(i) % 3) * 2;
    colorGrid->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", colorLabels[i]), colorBox), row,
                         col, Qt::AlignRight);
    colorGrid->addWidget(button, row, col + 1);
  }
  root->addWidget(colorBox);

  // Registers the combo in lists_ under its control id, which is how list() and control() find it
  // later; items can be any range of string views.
  auto makeList = [this](int id, QWidget* parent, auto items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(ObjectName(setdlg::SettingsControl(id)));
    for (std::string_view item : items) combo->addItem(Utf8(item));
    lists_[id] = combo;
    return combo;
  };

  // Line styles and widths.
  auto* penBox = new QGroupBox(QCoreApplication::translate("SettingsDialog", "绘线样式"), this);
  auto* penGrid = new QGridLayout(penBox);
  penGrid->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "样式(V)"), penBox), 0, 0,
                     Qt::AlignRight);
  penGrid->addWidget(makeList(setdlg::kVoltageStyleList, penBox, setdlg::kStyleItems), 0, 1);
  penGrid->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "样式(A)"), penBox), 0, 2,
                     Qt::AlignRight);
  penGrid->addWidget(makeList(setdlg::kCurrentStyleList, penBox, setdlg::kStyleItems), 0, 3);
  penGrid->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "线宽(V)"), penBox), 1, 0,
                     Qt::AlignRight);
  penGrid->addWidget(makeList(setdlg::kVoltageWidthList, penBox, setdlg::kWidthItems), 1, 1);
  penGrid->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "线宽(A)"), penBox), 1, 2,
                     Qt::AlignRight);
  penGrid->addWidget(makeList(setdlg::kCurrentWidthList, penBox, setdlg::kWidthItems), 1, 3);
  auto* hint =
      new QLabel(QCoreApplication::translate("SettingsDialog", "绘图时请使用默认样式,会影响绘图性能"), penBox);
  hint->setWordWrap(true);
  penGrid->addWidget(hint, 2, 0, 1, 4);
  root->addWidget(penBox);

  // Snapshot size and language side by side.
  auto* bottom = new QHBoxLayout;
  auto* shotBox = new QGroupBox(QCoreApplication::translate("SettingsDialog", "截图"), this);
  auto* shotRow = new QHBoxLayout(shotBox);
  shotRow->addWidget(new QLabel(QCoreApplication::translate("SettingsDialog", "分辨率"), shotBox));
  shotRow->addWidget(makeList(setdlg::kImageSizeList, shotBox, setdlg::kImageSizeItems), 1);
  bottom->addWidget(shotBox, 1);
  auto* langBox = new QGroupBox(QStringLiteral("Language"), this);
  auto* langRow = new QHBoxLayout(langBox);
  // Built by hand rather than through makeList, because the first item is translated while the
  // language names are fixed literals; it is still registered in lists_.
  auto* language = new QComboBox(langBox);
  language->setObjectName(ObjectName(setdlg::kLanguageList));
  // The language names stay as they are in every language, so each can be found.
  language->addItems({QCoreApplication::translate("SettingsDialog", "自动"), QStringLiteral("简体中文"),
                      QStringLiteral("繁体中文"), QStringLiteral("English")});
  lists_[setdlg::kLanguageList] = language;
  langRow->addWidget(language, 1);
  bottom->addWidget(langBox, 1);
  root->addLayout(bottom);

  // Everything is already applied, so OK and Cancel both just close.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Neither button reads the controls, since every change was written when it happened.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);
}

void SettingsDialog::LoadValues() {
  pathEdit_->setText(QString::fromStdString(settings_.SavePath()));
  titleEdit_->setText(chartTitle_.value_or(QString()));
  // Pen styles are not stored, so both style lists always open on their first item.
  list(setdlg::kVoltageStyleList)->setCurrentIndex(0);
  list(setdlg::kCurrentStyleList)->setCurrentIndex(0);
  // Because no handler is connected yet, these index changes neither write settings nor emit
  // signals.
  list(setdlg::kVoltageWidthList)->setCurrentIndex(setdlg::WidthListIndex(settings_.VoltageWidth()));
  list(setdlg::kCurrentWidthList)->setCurrentIndex(setdlg::WidthListIndex(settings_.CurrentWidth()));
  list(setdlg::kImageSizeList)->setCurrentIndex(setdlg::ImageSizeListIndex(settings_.ImageSize()));
  list(setdlg::kLanguageList)->setCurrentIndex(setdlg::LanguageListIndex(settings_.Language()));
}

QWidget* SettingsDialog::control(int id) const {
  if (id == setdlg::kPathEdit) return pathEdit_;
  if (id == setdlg::kBrowseButton) return browse_;
  if (id == setdlg::kTitleEdit) return titleEdit_;
  // Colour buttons are found through their role code; every other id falls through to list(),
  // which returns nullptr for ids it does not hold.
  if (auto role = setdlg::ColorRoleOfButton(id)) return colorButton(int(*role));
  return list(id);
}

QComboBox* SettingsDialog::list(int id) const {
  auto it = lists_.find(id);
  return it == lists_.end() ? nullptr : it->second;
}

ColorSwatchButton* SettingsDialog::colorButton(int code) const {
  // Only codes 1 to 6 map to a button: for example, code 0 or code 7 gives nullptr.
  if (code < 1 || code > int(colorButtons_.size())) return nullptr;
  return colorButtons_[std::size_t(code - 1)];
}

void SettingsDialog::Message(const QString& title, const Text& text) {
  ShowNotice(this, title, Rendered(text));
}

void SettingsDialog::OnColorClicked(ColorRole role) {
  ColorSwatchButton* button = colorButton(int(role));
  // With no pickColor hook the result is an invalid colour, which is treated the same as a
  // cancelled pick.
  const QColor chosen = hooks_.pickColor ? hooks_.pickColor(this, button->color()) : QColor();
  if (!chosen.isValid()) return;  // cancelled
  // Any alpha from the picker is dropped, so the button, colors_, the signal and the stored key
  // all get a fully opaque colour.
  const QColor opaque(chosen.red(), chosen.green(), chosen.blue());
  button->setColor(opaque);
  colors_[std::size_t(int(role) - 1)] = opaque;
  // The signal goes out before the key is written, and the button and colors_ are already updated
  // by then.
  emit curveColorChanged(role, opaque);
  settings_.SetColor(role, FromQ(opaque));
}

void SettingsDialog::OnStyleChanged(setdlg::PenSeries series, int index) {
  // An index that maps to no style is ignored; a valid style is only announced by the signal and
  // never written to settings.
  if (auto style = setdlg::LineStyleFromListIndex(index))
    emit penStyleChanged(int(series), ToPenStyle(*style));
}

void SettingsDialog::OnWidthChanged(setdlg::PenSeries series, int index) {
  const bool voltage = series == setdlg::PenSeries::Voltage;
  const std::optional<int> width = setdlg::WidthFromListIndex(index);
  if (!width) {
    // The blank item is no width: show the stored one again.
    QComboBox* combo = list(voltage ? setdlg::kVoltageWidthList : setdlg::kCurrentWidthList);
    // Blocks the combo's signals while the stored width is selected again, so this handler is not
    // called a second time by its own index change.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(
        setdlg::WidthListIndex(voltage ? settings_.VoltageWidth() : settings_.CurrentWidth()));
    return;
  }
  if (voltage) {
    // The width is stored first and then announced by the signal.
    settings_.SetVoltageWidth(*width);
  } else {
    settings_.SetCurrentWidth(*width);
  }
  emit lineWidthChanged(int(series), *width);
}

void SettingsDialog::OnImageSizeChanged(int index) {
  // Only an index that maps to a size is written; any other index changes nothing.
  if (auto size = setdlg::ImageSizeFromListIndex(index)) settings_.SetImageSize(*size);
}

void SettingsDialog::OnTitleFinished() {
  const QString text = titleEdit_->text();
  // The title text is always stored, but chartTitle_ and the signal change only when a chart title
  // was handed in at creation.
  if (chartTitle_) {
    chartTitle_ = text;
    emit chartTitleChanged(text);
  }
  settings_.SetTitle(text.toStdString());
}

void SettingsDialog::OnPathFinished() {
  // A message box takes the focus from the edit; that must not run the check again.
  if (checkingPath_) return;
  // The guard is set before the check runs and cleared after it, so a message box that takes the
  // focus cannot start a second check on the same text.
  checkingPath_ = true;
  const std::string text = pathEdit_->text().toStdString();
  // The check gets the typed text, the system folder operations and the default data folder, and
  // WritesPath decides whether the result may be stored.
  const setdlg::SavePathCheck result = setdlg::CheckSavePath(text, setdlg::FolderOps::System(), settings_.DefaultDataDir());
  if (setdlg::WritesPath(result)) {
    settings_.SetSavePath(text);
  } else {
    // An empty path is reported with the notice caption, and every other rejection with the error
    // caption; in both cases nothing is stored.
    Message(result == setdlg::SavePathCheck::Empty ? NoticeCaption() : ErrorCaption(),
            setdlg::SavePathMessage(result));
  }
  checkingPath_ = false;
}

void SettingsDialog::OnBrowse() {
  // Without a pickFolder hook the button does nothing.
  if (!hooks_.pickFolder) return;
  const QString folder = hooks_.pickFolder(this, QStringLiteral("Select folder"), pathEdit_->text());
  if (folder.isEmpty()) return;  // cancelled
  // The picked folder is shown and stored with native separators; on Windows, for example, C:/data
  // becomes C:\data. It is stored without going through CheckSavePath.
  const QString shown = QDir::toNativeSeparators(folder);
  pathEdit_->setText(shown);
  settings_.SetSavePath(shown.toStdString());
}

void SettingsDialog::OnLanguageChanged(int index) {
  const std::optional<int> value = setdlg::LanguageFromListIndex(index);
  // An index that maps to no language value is ignored.
  if (!value) return;
  // A missing recordingRunning hook counts as no recording, so the question is not asked.
  if (hooks_.recordingRunning && hooks_.recordingRunning()) {
    const bool restart = AskYesNo(this, NoticeCaption(), Rendered(kMsgLanguageDuringRecording));
    if (!restart) {
      QComboBox* combo = list(setdlg::kLanguageList);
      // Signals stay blocked while the stored language is selected again, so this handler does not
      // run a second time.
      const QSignalBlocker block(combo);
      combo->setCurrentIndex(setdlg::LanguageListIndex(settings_.Language()));
      return;
    }
  }
  // The new language is stored and announced before the restart is tried, so it stays stored even
  // if the new instance fails to start.
  settings_.SetLanguage(*value);
  emit languageChanged(*value);
  const QString program = hooks_.programFile ? hooks_.programFile() : QString();
  const QStringList arguments = hooks_.programArguments ? hooks_.programArguments() : QStringList();
  // Only end this instance once the new one runs; otherwise the user would be left with
  // no program at all. The language then takes effect at the next start.
  if (!hooks_.startProgram || !hooks_.startProgram(program, arguments)) return;
  // The dialog is closed first, and only then does endProgram end this instance.
  reject();
  if (hooks_.endProgram) hooks_.endProgram();
}

}  // namespace voltarc::ui
