// PdAnalyserWindow: the PD protocol analyser window, modeless and kept for the
// program's life. It draws what its PdAnalyser says: the four mode radios, the message list
// over the capture store (repainted on a timer, at most kRepaintPeriodMs apart), the decode
// tree, the PDO list and PPS slider the decoder fills, the log box, hiding of GoodCRCs,
// Clear, Export and Import; and what its PdCommands say: the command buttons, the PDO
// request by double-click, the PPS slider with its scroll bar and automatic sweep, the
// hand-typed VDM, the automatic replies and the register dump.
//
// File pickers and message boxes go through hooks (tests replace them).
#pragma once
#include <QDialog>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/pd/pd_analyser.h"
#include "core/pd/pd_commands.h"
#include "core/pd/pd_session.h"

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTableView;
class QTreeWidget;

namespace voltarc::ui {
class ContractsTable;
}

namespace voltarc {
class MeterSession;
}

namespace voltarc::ui {

class PdMessageModel;
class QtTimerService;

class PdAnalyserWindow : public QDialog, private pd::PdAnalyserView, private pd::PdCommandsView {
  Q_OBJECT
 public:
  
  static constexpr int kRepaintPeriodMs = 40;

  struct Hooks {
    // A .data file to import; empty when cancelled.
    std::function<QString(QWidget* parent)> pickImportFile;
    // The save folder (STRING/Path) at the moment of the export.
    std::function<std::filesystem::path()> saveFolder;
    std::function<std::tm()> localNow;
    // Seconds on a monotonic clock: the capture time base.
    std::function<double()> monotonicSeconds;
  };
  static Hooks DefaultHooks();

  // The commands send through `commandSender` when given (the window's sender otherwise).
  PdAnalyserWindow(MeterSender& sender, Hooks hooks, QWidget* parent = nullptr,
            std::unique_ptr<MeterSender> commandSender = nullptr);
  ~PdAnalyserWindow() override;

  // Takes the analyser's replies from `router` and the identification steps from `session`
  // for as long as the window lives.
  void ConnectTo(ReplyRouter& router, MeterSession& session);
  // The "PD" button: shows the window; with the meter identified, capture starts and the
  // meter's mode is asked 100 ms later.
  void ShowAnalyser(bool meterIdentified);

  pd::PdSession& session() { return *pd_; }
  pd::PdAnalyser& analyser() { return pd_->analyser(); }
  pd::PdCommands& commands() { return pd_->commands(); }
  // The widget the analyser enables or disables for `c`; others are found by object name.
  QWidget* control(pd::PdControl c) const;
  QTableView* list() const { return list_; }
  QTreeWidget* tree() const { return tree_; }
  // The contracts of the recording the capture runs beside (the main window gives it its source).
  ContractsTable* contracts() const { return contracts_; }
  PdMessageModel* model() const { return model_; }
  // Publishes store changes to the list now (the repaint timer does it otherwise).
  void RepaintNow();
  // The state the analyser last asked for a control.
  std::optional<bool> requestedState(pd::PdControl c) const;
  // Selects list row `row` (published first when it is new), scrolls to it and shows its
  // decode, as a click on it would; emits no rowSelected. False when there is no such row.
  bool selectRow(int row);
  int selectedRow() const;

 signals:
  // The user selected a row of the message list (click or keys).
  void rowSelected(int row);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The list's columns follow its viewport, which the layout sizes after the window.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  // PdAnalyserView
  void CheckModeRadio(pd::PdMode mode) override;
  void EnableControl(pd::PdControl control, bool enabled) override;
  void RowsChanged() override;
  void ShowDecode(const pd::DecodedRecord& decoded) override;
  void ShowMessage(const Text& title, const Text& text) override;
  // PdCommandsView
  void ShowCommandControls(const pd::PdCommandControls& c) override;

  void BuildLayout();
  void LayoutList();
  void OnImport();
  void OnExport();
  void CloseAnalyser();
  void BuildCommands(QVBoxLayout* side);
  void OnVdmEdited();

  Hooks hooks_;
  SystemWallClock clock_;
  QPlainTextEdit* logBox_ = nullptr;
  std::unique_ptr<LogSink> log_;
  std::unique_ptr<MeterSender> commandSender_;
  std::unique_ptr<pd::PdSession> pd_;
  PdMessageModel* model_ = nullptr;
  QTableView* list_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  ContractsTable* contracts_ = nullptr;
  QListWidget* pdoList_ = nullptr;
  QSlider* ppsSlider_ = nullptr;
  QScrollBar* ppsScroll_ = nullptr;
  QCheckBox* hideGoodCrc_ = nullptr;
  QCheckBox* autoTest_ = nullptr;
  QLineEdit* vdmEdit_ = nullptr;
  bool vdmWarning_ = false;  // the warning box is up: its focus change is not a new edit
  std::map<pd::PdControl, bool> requested_;
  std::vector<QRadioButton*> radios_;
  QTimer repaint_;
  bool dirty_ = false;
  bool selecting_ = false;  // selectRow at work: not the user's selection
};

}  // namespace voltarc::ui
