// SettingsDialog: the application settings. Every change is applied at once (no
// apply step): colours, line widths, snapshot size, chart title and save folder are written
// to config.ini as soon as they change; colours, pen styles, widths and the title are also
// announced by signals so the main window can redraw its charts. A language change writes
// the key, starts a new instance of the program and ends this one; during a recording it
// asks first, since the restart ends the recording (its points stay in the journal).
//
// Everything that would block or leave the process (pickers, message boxes, starting the
// new instance, ending this one) goes through the hooks, whose defaults are the real
// thing; tests replace them.
#pragma once
#include <QColor>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "core/config/settings.h"
#include "core/config/settings_rules.h"

class QComboBox;
class QLineEdit;

namespace voltarc::ui {

// A push button that shows its colour as a swatch; clicking it asks for a new colour.
class ColorSwatchButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ColorSwatchButton(const QColor& color, QWidget* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

// Ours: asked before a language change restarts the program during a recording.
inline constexpr TextSource kMsgLanguageDuringRecording = VOLTARC_TEXT("SettingsDialog",
    "正在记录曲线。切换语言需要重新启动程序,这会结束本次记录(已记录的数据保存在记录保护文件中,下次启动时可以打开)。"
    "现在切换吗?\n"
    "A recording is running. Changing the language restarts the program, which ends the "
    "recording (its points are kept in the recording journal and offered at the next start). "
    "Change it now?");

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  

  // The six colours handed in by the main window; index = colour code - 1 (voltage,
  // current, background, grid, axes, label).
  using CurveColors = std::array<QColor, 6>;
  static CurveColors ColorsFromSettings(const AppSettings& settings);

  struct Hooks {
    // A colour chosen starting from `initial`; an invalid colour when cancelled.
    std::function<QColor(QWidget* parent, const QColor& initial)> pickColor;
    // A folder chosen starting from `start`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start)> pickFolder;
    // Starts `program` with `arguments` as a process of its own; false when it did not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // The running program and its arguments (without the program itself).
    std::function<QString()> programFile;
    std::function<QStringList()> programArguments;
    // Ends this instance (after the new one started).
    std::function<void()> endProgram;
    // Whether a recording is running or paused (the restart would end it). None: no.
    std::function<bool()> recordingRunning;
  };
  static Hooks DefaultHooks();

  // `settings` must outlive the dialog. `chartTitle`: the first line of the title of the
  // chart shown in the active curve tab; nullopt when there is no such title.
  SettingsDialog(AppSettings& settings, const CurveColors& colors, std::optional<QString> chartTitle,
          QWidget* parent = nullptr);
  ~SettingsDialog() override;

  Hooks& hooks() { return hooks_; }

  // Controls by id (setdlg::SettingsControl); null for unknown ids.
  QWidget* control(int id) const;
  QLineEdit* pathEdit() const { return pathEdit_; }
  QLineEdit* titleEdit() const { return titleEdit_; }
  QComboBox* list(int id) const;
  ColorSwatchButton* colorButton(int code) const;  // code 1 to 6
  QPushButton* browseButton() const { return browse_; }

 signals:
  // A colour button changed: its role and the new colour. Sent before the key is written.
  void curveColorChanged(voltarc::ColorRole role, const QColor& color);
  // The pen style of the newest page's voltage (series 0) or current (1) series. Not stored.
  void penStyleChanged(int series, Qt::PenStyle style);
  // The line width (1 to 4) of the newest page's voltage (0) or current (1) series; stored.
  void lineWidthChanged(int series, int width);
  // The new first line of the handed-in chart title (only when one was handed in).
  void chartTitleChanged(const QString& text);
  // LANGUAGE/value was written; the restart follows.
  void languageChanged(int value);

 private:
  void BuildUi();
  void LoadValues();
  void OnColorClicked(ColorRole role);
  void OnStyleChanged(setdlg::PenSeries series, int index);
  void OnWidthChanged(setdlg::PenSeries series, int index);
  void OnImageSizeChanged(int index);
  void OnTitleFinished();
  void OnPathFinished();
  void OnBrowse();
  void OnLanguageChanged(int index);
  void Message(const QString& title, const Text& text);

  AppSettings& settings_;
  CurveColors colors_;
  std::optional<QString> chartTitle_;
  Hooks hooks_;
  bool checkingPath_ = false;

  QLineEdit* pathEdit_ = nullptr;
  QPushButton* browse_ = nullptr;
  QLineEdit* titleEdit_ = nullptr;
  std::array<ColorSwatchButton*, 6> colorButtons_{};
  std::map<int, QComboBox*> lists_;
};

}  // namespace voltarc::ui
