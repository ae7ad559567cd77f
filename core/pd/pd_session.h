// The PD analysis session: the analyser (capture, list, decode, files) and the commands
// (messages, PDO requests, PPS slider, automatic test) kept in step, each on timers of its
// own. The window and the CLI build this one type and only show it and pass input to it.
#pragma once
#include <memory>
#include <vector>

#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/link/session.h"
#include "core/pd/pd_analyser.h"
#include "core/pd/pd_commands.h"

namespace voltarc::pd {

class PdSession final : private PdAnalyserView {
 public:
  struct Ports {
    MeterSender& sender;          // the analyser's mode writes and queries
    MeterSender& commandSender;   // the commands' messages (the CLI queues them behind the poll)
    TimerFactory timers;
    PdAnalyserView& view;         // what the front end shows of the analyser
    PdCommandsView& commandsView;
    LogSink& log;
    const WallClock& clock;
    MonotonicSeconds monotonic;
  };

  explicit PdSession(Ports ports);
  ~PdSession() override;
  PdSession(const PdSession&) = delete;
  PdSession& operator=(const PdSession&) = delete;

  // Takes the analyser's and the commands' replies and follows the meter's identification,
  // until the session ends.
  void Attach(ReplyRouter& router, MeterSession& session);

  // The user picks a mode: the commands follow at once, the meter is told once (a refused
  // send is dropped, as a click would be).
  LinkResult<int> ChooseMode(PdMode mode);
  // Closing the analyser: Idle, written to the meter, and nothing of the commands runs on.
  void Close();

  PdAnalyser& analyser() { return *analyser_; }
  PdCommands& commands() { return *commands_; }

 private:
  // PdAnalyserView: passes everything on, and keeps the commands in step with what the
  // analyser saw (the meter's mode, captured messages, a decoded offer).
  void CheckModeRadio(PdMode mode) override;
  void EnableControl(PdControl control, bool enabled) override { view_.EnableControl(control, enabled); }
  void RowsChanged() override { view_.RowsChanged(); }
  void RecordsCaptured(std::size_t first, std::size_t count) override;
  void ShowDecode(const DecodedRecord& decoded) override;
  void ShowMessage(const Text& title, const Text& text) override { view_.ShowMessage(title, text); }

  PdAnalyserView& view_;
  std::unique_ptr<TimerService> analyserTimers_;
  std::unique_ptr<TimerService> commandTimers_;
  std::unique_ptr<PdAnalyser> analyser_;
  std::unique_ptr<PdCommands> commands_;
  std::vector<ReplyRouter::Registration> registrations_;
  MeterSession* session_ = nullptr;
};

}  // namespace voltarc::pd
