// TriggerPanelWidget: the fast-charge trigger panel in the main window's "测试工具"
// tab. Every rule lives in the core's trigger session; this page shows its controls and
// hands it the user's actions.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "core/link/meter_link.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/trigger/trigger_panel.h"
#include "core/trigger/trigger_session.h"
#include "ui/app/qt_timers.h"

namespace voltarc::ui {

class TriggerPanelWidget : public QWidget, public trigger::TriggerView {
  Q_OBJECT
 public:

  // Over the meter link: the page's writes wait behind an outstanding one, so no click is lost.
  explicit TriggerPanelWidget(MeterLink& device, QWidget* parent = nullptr);
  // Over any sender (tests); `sender` must outlive the page.
  explicit TriggerPanelWidget(MeterSender& sender, QWidget* parent = nullptr);
  ~TriggerPanelWidget() override;

  // Takes the trigger registers' replies; register before the other 0x31 receivers.
  void registerReplies(ReplyRouter& router) { session_->Attach(router); }
  trigger::TriggerSession& session() { return *session_; }
  trigger::TriggerPanel& panel() { return session_->panel(); }
  // The session's timers, for tests.
  QtTimerService& timers() { return *timers_; }

  // TriggerView
  void ShowControls(const trigger::TriggerControls& c) override;
  void ShowNotice(const Text& text) override;
  void ProtocolRefused(trigger::Protocol protocol) override;

  // The widgets, for tests; each also carries its object name ("detectButton", "qc2Radio",
  // "levelRadio0", "scpSlider", "patternList", "intervalEdit", "autoTriggerCheck", ...).
  QPushButton* detectButton() { return detect_; }
  QRadioButton* protocolRadio(trigger::Protocol p);
  QRadioButton* levelRadio(int index) { return levels_[std::size_t(index)]; }
  QToolButton* qc3UpButton() { return qc3Up_; }
  QToolButton* qc3DownButton() { return qc3Down_; }
  QSlider* scpSlider() { return scp_; }
  QPushButton* detectSfcpButton() { return detectSfcp_; }
  QComboBox* patternCombo() { return pattern_; }
  QLineEdit* intervalEdit() { return interval_; }
  QCheckBox* autoTriggerCheck() { return auto_; }
  QPushButton* detectAllButton() { return detectAll_; }
  QPushButton* exitButton() { return exit_; }
  QLabel* protocolStatus() { return status_; }
  QWidget* mtkGroup() { return mtk_; }

  // The interval box lost the focus: check and show (as the focus-out does).
  void commitInterval();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TriggerPanelWidget(std::unique_ptr<MeterSender> owned, QWidget* parent);
  void buildUi();
  void retranslateUi();
  QWidget* widgetFor(trigger::TriggerControl c);
  void showMessage(const QString& caption, const QString& text);

  std::unique_ptr<MeterSender> ownedSender_;
  QtTimerService* timers_ = nullptr;  // owned by the session
  std::unique_ptr<trigger::TriggerSession> session_;
  bool updating_ = false;    // controls being set from the panel: no handlers
  bool committing_ = false;  // a warning box is up: its focus change is not an edit
  bool noProtocol_ = true;

  QGroupBox* qcGroup_ = nullptr;
  QPushButton* detect_ = nullptr;
  std::array<QRadioButton*, 5> protocols_{};  // QC2.0, QC3.0, FCP, SCP, AFC
  QToolButton* qc3Up_ = nullptr;
  QToolButton* qc3Down_ = nullptr;
  QSlider* scp_ = nullptr;
  QLabel* scpLow_ = nullptr;
  QLabel* scpHigh_ = nullptr;
  std::array<QRadioButton*, 4> levels_{};
  QGroupBox* sfcpGroup_ = nullptr;
  QPushButton* detectSfcp_ = nullptr;
  QGroupBox* mtk_ = nullptr;
  QRadioButton* pePlus_ = nullptr;
  QRadioButton* pePlus2_ = nullptr;
  QToolButton* peUp_ = nullptr;
  QToolButton* peDown_ = nullptr;
  QSlider* peSlider_ = nullptr;
  QGroupBox* autoGroup_ = nullptr;
  QComboBox* pattern_ = nullptr;
  QLineEdit* interval_ = nullptr;
  QLabel* intervalLabel_ = nullptr;
  QCheckBox* auto_ = nullptr;
  QPushButton* detectAll_ = nullptr;
  QPushButton* exit_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace voltarc::ui
