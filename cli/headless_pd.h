// The PD analyser and its commands without a window, as `pd` and `record --pd` run them:
// the analyser's message boxes go to stderr, its mode report is remembered, the commands
// have no controls to show, and their messages wait behind the live poll.
#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/link/queued_sender.h"
#include "core/pd/pd_session.h"

namespace voltarc::cli {

class Runtime;

class HeadlessPd final : private pd::PdAnalyserView, private pd::PdCommandsView {
 public:
  // `prefix` goes before each message box ("voltarc-cli pd: ").
  HeadlessPd(Runtime& rt, std::ostream& err, std::string prefix);
  HeadlessPd(const HeadlessPd&) = delete;
  HeadlessPd& operator=(const HeadlessPd&) = delete;

  pd::PdSession& session() { return session_; }
  pd::PdAnalyser& analyser() { return session_.analyser(); }
  pd::PdCommands& commands() { return session_.commands(); }
  // The mode the meter last reported, or nothing since ForgetReportedMode.
  const std::optional<pd::PdMode>& reportedMode() const { return reported_; }
  void ForgetReportedMode() { reported_.reset(); }

  // What became of a request sent until the link took it.
  struct Sent {
    bool taken = false;                // the link took it (or refused it for good while the meter stayed)
    std::optional<LinkError> refused;  // the last refusal, if any
  };
  // Sends until the link takes it: the live poll may hold the one write slot for a moment.
  // Gives up after a while, when the link refuses for another reason or when `stopped`.
  Sent SendUntilTaken(const std::function<LinkResult<int>()>& send, const std::function<bool()>& stopped = {});
  Sent ChooseMode(pd::PdMode mode, const std::function<bool()>& stopped = {}) {
    return SendUntilTaken([this, mode] { return session_.ChooseMode(mode); }, stopped);
  }

 private:
  // PdAnalyserView
  void CheckModeRadio(pd::PdMode mode) override { reported_ = mode; }
  void EnableControl(pd::PdControl, bool) override {}
  void RowsChanged() override {}
  void ShowDecode(const pd::DecodedRecord&) override {}
  void ShowMessage(const Text& title, const Text& text) override;
  // PdCommandsView
  void ShowCommandControls(const pd::PdCommandControls&) override {}

  Runtime& rt_;
  std::ostream& err_;
  std::string prefix_;
  std::optional<pd::PdMode> reported_;
  QueuedSender queued_;
  pd::PdSession session_;
};

}  // namespace voltarc::cli
