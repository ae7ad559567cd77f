// One fast-charge task from start to end, for the command line: detect what a charger
// speaks, set a protocol's level, run an automatic test, or leave trigger mode. It drives
// the same trigger session as the GUI, waits for the meter between the steps, and reports
// the bus voltage the meter measures. The job's timers and the session's are separate.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/trigger/trigger_panel.h"
#include "core/trigger/trigger_session.h"

namespace voltarc::trigger {

enum class TriggerAction { Detect, Set, Auto, Exit };

struct TriggerRequest {
  TriggerAction action = TriggerAction::Detect;
  bool sfcp = false;                   // detect: SFCP instead of the QC class
  Protocol protocol = Protocol::None;  // set, auto
  // set: level index (QC2.0, FCP, AFC, SFCP), SCP value 50-255, or QC3.0 steps (negative: down)
  int level = 0;
  TestPattern pattern = TestPattern::RiseSingle;  // auto
  std::string interval = "1";                     // auto: seconds, as typed
  int steps = 0;                                  // auto: stop after this many levels (0: when the pattern ends)
};

// "qc2", "qc3", "fcp", "scp", "afc", "sfcp".
std::optional<Protocol> ParseProtocolName(std::string_view name);
// A LEVEL the protocol does not take; the message lists what it takes.
struct TriggerLevelError {
  Protocol protocol = Protocol::None;
  // One line in English (the command line's), e.g. "scp takes a level from 50 to 255".
  std::string Message(TextLanguage language) const;
};
// The LEVEL argument of "set" for `p`: "5V", "9V", "12V", "20V" (QC2.0 only); QC3.0 "up",
// "down" or a signed number of steps; SCP 50-255.
Result<int, TriggerLevelError> ParseLevel(Protocol p, std::string_view text);

// The job's timers, on a service of its own.
enum TriggerJobTimer : int {
  kJobDeadlineTimer = 10,  // the step in progress took too long
  kJobSettleTimer = 11,    // the bus had time to follow a level
  kJobPaceTimer = 12,      // the next write, once the link is free
};
inline constexpr int kDetectDeadlineMs = 12000;
inline constexpr int kSelectDeadlineMs = 4000;
inline constexpr int kTryDeadlineMs = 10000;  // the panel tries the five QC-class protocols
inline constexpr int kExitDeadlineMs = 3000;
inline constexpr int kSettleMs = 700;
inline constexpr int kPaceMs = 50;

class TriggerJob final : public TriggerView {
 public:
  using VbusProbe = std::function<std::optional<double>()>;  // last measured bus voltage
  using LineSink = std::function<void(const std::string&)>;

  // `timers` makes the job's timers and its trigger session's; the job is the session's view.
  TriggerJob(MeterSender& sender, const TimerFactory& timers, ReplyRouter& router, VbusProbe vbus, LineSink out);

  void Start(const TriggerRequest& request);
  void OnTimer(int id);

  bool done() const { return phase_ == Phase::Done; }
  int exitCode() const { return exitCode_; }
  // Why the job failed, one line in English; empty when it did not.
  const std::string& failure() const { return error_; }
  TriggerPanel& panel() { return panel_; }
  TriggerSession& session() { return session_; }

  // TriggerView
  void ShowControls(const TriggerControls& c) override;
  void ShowNotice(const Text& text) override;
  void LevelWritten(TriggerReg reg, std::uint8_t value) override;
  void ProtocolTried(Protocol protocol, bool answered) override;

 private:
#define VOLTARC_TRIGGER_JOB_PHASES(X) \
  X(Idle, "idle")                     \
  X(Detecting, "detecting")           \
  X(Trying, "trying each protocol")   \
  X(Selecting, "selecting")           \
  X(Stepping, "stepping")             \
  X(Settling, "waiting for the bus")  \
  X(Auto, "automatic test")           \
  X(Exiting, "leaving trigger mode")  \
  X(Done, "done")
  enum class Phase {
#define X(name, text) name,
    VOLTARC_TRIGGER_JOB_PHASES(X)
#undef X
  };
  static const char* PhaseName(Phase p);
  void Detect(bool sfcp);
  void OnDetected(bool found);
  void OnTried();
  void OnSelected(bool active);
  void ApplyLevel();
  void StartAuto();
  // Leaves trigger mode, then ends with `code` and `error`.
  void ExitThenFinish(int code, std::string error = {});
  void Finish(int code, std::string error = {});
  // Runs `action` now, or once the link has no write outstanding.
  void WhenFree(std::function<void()> action);
  void Deadline(int ms);
  std::string VbusText() const;

  MeterSender& sender_;
  std::unique_ptr<TimerService> ownTimers_;
  TimerService& timers_;
  VbusProbe vbus_;
  LineSink out_;
  TriggerSession session_;
  TriggerPanel& panel_;
  ReplyRouter::Registration exitReply_;
  ReplyRouter::Registration selectReply_;
  TriggerRequest req_;
  Phase phase_ = Phase::Idle;
  bool sawBusy_ = false;
  Protocol selecting_ = Protocol::None;
  int stepsLeft_ = 0;               // QC3.0 steps of "set"
  std::optional<int> pendingLevel_; // auto: written, not yet measured
  int levelsDone_ = 0;
  std::optional<Text> endNotice_;
  std::function<void()> whenFree_;
  bool issued_ = false;             // the current phase's request went out
  int pendingCode_ = 0;             // the end after leaving trigger mode
  std::string pendingError_;
  int exitCode_ = 0;
  std::string error_;
};

}  // namespace voltarc::trigger
