// The fast-charge trigger panel (TriggerPanelWidget) without its widgets: detection of the QC
// class and of SFCP, protocol selection, levels, the SCP slider, detect-all, exit, the step
// interval and the automatic stepping test. It writes and polls the meter's trigger
// registers and tells its view which controls are usable.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/ports.h"
#include "core/link/reply.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/trigger/trigger_protocol.h"

#include "core/base/number_format.h"

namespace voltarc::trigger {

// The panel's controls that change state.
enum class TriggerControl : int {
  DetectQcClass,
  Qc2,
  Qc3,
  Fcp,
  Scp,
  Afc,
  Level5V,
  Level9V,
  Level12V,
  Level20V,
  Qc3Step,
  ScpSlider,
  DetectSfcp,
  AutoTrigger,
  Count
};
inline constexpr int kTriggerControlCount = int(TriggerControl::Count);

struct ControlState {
  bool enabled = false;
  bool checked = false;
  bool operator==(const ControlState&) const = default;
};

// Everything the view shows of the panel's state.
struct TriggerControls {
  std::array<ControlState, kTriggerControlCount> control{};
  int sliderMin = kScpMin, sliderMax = kScpMax, sliderTick = kScpTickFrequency, sliderPos = kScpStartPosition;
  // A protocol whose levels cannot be set (none selected, or every protocol left to the meter).
  bool noProtocolSelected = true;
  ControlState& operator[](TriggerControl c) { return control[std::size_t(c)]; }
  const ControlState& operator[](TriggerControl c) const { return control[std::size_t(c)]; }
};

// Automatic test patterns, in the order of the drop-down list; 6 is the falling half of 5.
enum class TestPattern : std::uint8_t {
  RiseSingle = 0,     // "↗(Single)"
  FallSingle = 1,     // "↘(Single)"
  RiseFallSingle = 2, // "↗↘(Single)"
  RiseLoop = 3,       // "↗↗(Loop)"
  FallLoop = 4,       // "↘↘(Loop)"
  RiseFallLoop = 5,   // "↗↘↗↘(Loop)"
  FallingHalf = 6,
};
inline constexpr std::array<const char*, 6> kPatternItems{"↗(Single)", "↘(Single)", "↗↘(Single)",
                                                          "↗↗(Loop)", "↘↘(Loop)", "↗↘↗↘(Loop)"};

inline constexpr TextSource kSingleTestDone = VOLTARC_TEXT("voltarc::ui::TriggerPanelWidget", "单次测试完成");
inline constexpr TextSource kQc3LoopImpossible = VOLTARC_TEXT("voltarc::ui::TriggerPanelWidget", "QC3.0无法实现,测试完成");
inline constexpr TextSource kIntervalErrorCaption = VOLTARC_TEXT("voltarc::ui::TriggerPanelWidget", "输入错误提示");
// The recorder's end-current text, reused for the step interval (translated for the interval).
inline constexpr TextSource kIntervalErrorText = VOLTARC_TEXT("voltarc::ui::TriggerPanelWidget", "自动结束电流输入格式错误。请重新输入。");
inline constexpr char kDefaultIntervalText[] = "1.000";
inline constexpr int kIntervalMaxChars = 5;

// Timers of the panel.
enum TriggerTimer : int {
  kDetectPollTimer = 1,  // polls 0xB150 while detecting
  kSelectPollTimer = 2,  // polls 0xB153 while a protocol is being selected
  kSliderHoldTimer = 3,  // ends the SCP slider's hold
  kAutoStepTimer = 4,    // the automatic test's step
};
inline constexpr int kDetectPollMs = 1000;
inline constexpr int kSelectPollMs = 100;
inline constexpr int kSliderHoldMs = 35;
inline constexpr int kDetectPollLimit = 3;   // busy replies before detection gives up
inline constexpr int kSelectPollLimit = 12;  // busy replies before selection gives up

// The result of editing the step interval.
struct IntervalEdit {
  bool accepted = false;
  std::string shown;    // the box's new text
  Text warning;         // when refused: body of the box captioned kIntervalErrorCaption
  bool tooLarge = false;  // else too small
  std::string bound;      // "10.0" or "0.05"
};
inline constexpr TextSource kIntervalTooLarge = VOLTARC_TEXT("voltarc::ui::TriggerPanelWidget", "应小于%1");
inline constexpr TextSource kIntervalTooSmall = VOLTARC_TEXT("voltarc::ui::TriggerPanelWidget", "应大于%1");

// The step interval's check alone: bounds, the text shown and the warning; nothing stored.
IntervalEdit CheckInterval(std::string_view text);

class TriggerView {
 public:
  virtual ~TriggerView() = default;
  virtual void ShowControls(const TriggerControls& controls) = 0;
  // A notice box ("单次测试完成", "QC3.0无法实现,测试完成").
  virtual void ShowNotice(const Text& text) = 0;
  // Every level value the panel writes (for logs and the command line).
  virtual void LevelWritten(TriggerReg /*reg*/, std::uint8_t /*value*/) {}
  // After a QC-class charger was found, each protocol is tried in turn: whether it answered.
  virtual void ProtocolTried(Protocol /*protocol*/, bool /*answered*/) {}
  // A protocol the user chose was refused by the charger (or never reported active).
  virtual void ProtocolRefused(Protocol /*protocol*/) {}
};

class TriggerPanel {
 public:
  TriggerPanel(MeterSender& sender, TimerService& timers, TriggerView& view);

  // Takes the replies of the trigger registers; the registrations end with the panel.
  void RegisterReplies(ReplyRouter& router);
  void OnTimer(int id);

  // User actions.
  void Detect();
  void DetectSfcp();
  void SelectProtocol(Protocol p);  // the protocol radios (QC2.0 to AFC)
  void SetLevel(int index);         // the level radios: 5 V, 9 V, 12 V, 20 V
  void StepQc3(bool up);            // the QC3 up-down control
  void MoveSlider(int position);    // the SCP slider
  void DetectAll();
  void Exit();
  IntervalEdit EditInterval(std::string_view text);  // the interval edit lost the focus
  void SetAutoTrigger(bool checked, TestPattern pattern);
  // Stops the polls, the slider's hold and the automatic test's steps; the controls stay.
  void StopTimers();

  Protocol protocol() const { return protocol_; }
  // The protocols of a QC-class charger are being tried, one after another.
  bool trying() const { return trying_ != Protocol::None; }
  // What the charger answered when its protocols were last tried.
  const std::vector<Protocol>& answered() const { return answered_; }
  const TriggerControls& controls() const { return controls_; }
  double intervalSeconds() const { return intervalS_; }
  int level() const { return level_; }
  TestPattern pattern() const { return pattern_; }
  int pollCounter() const { return pollCounter_; }

 private:
  void OnDetectReply(const ReplyView& r);
  void OnSelectReply(const ReplyView& r);
  void OnDetectAllReply(const ReplyView& r);
  void OnExitReply(const ReplyView& r);
  void ResetControls(bool ready);
  void ProtocolActive();
  void AutoStep();
  void WriteLevel(int value);
  void Write(TriggerReg reg, std::uint8_t value);
  void Read(TriggerReg reg, std::uint8_t argument);
  void SetProtocol(Protocol p);
  void Show();
  void TryNext();
  void Tried(bool answered);
  void StopTrying();
  void Refused();

  MeterSender& sender_;
  TimerService& timers_;
  TriggerView& view_;
  std::vector<ReplyRouter::Registration> registrations_;
  TriggerControls controls_;
  Protocol protocol_ = Protocol::None;
  int pollCounter_ = 0;
  bool sliderHold_ = false;
  int sliderSent_ = -1;  // the SCP level last written by the slider
  int level_ = 0;        // L: one byte, wraps
  TestPattern pattern_ = TestPattern::RiseSingle;
  double intervalS_ = 1.0;
  // Trying the QC-class protocols after detection.
  std::vector<Protocol> toTry_;
  std::vector<Protocol> answered_;
  Protocol trying_ = Protocol::None;
  int tryPolls_ = 0;
};

// Parses the step interval's text as the box reads it: the leading decimal number, 0 when
// there is none.
double ParseLeadingNumber(std::string_view text);

}  // namespace voltarc::trigger
