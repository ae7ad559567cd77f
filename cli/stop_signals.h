// Ctrl-C, SIGTERM and SIGHUP asking a long command to end cleanly: while a StopSignals
// lives they only set a flag the command polls (and SIGPIPE is ignored, so a closed reader
// shows as a failed write). A second Ctrl-C means "now": the process ends at once with
// status 128 + SIGINT.
#pragma once
#include <csignal>

namespace voltarc::cli {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  bool stopped() const;
  int signal() const;  // the signal that asked for the end, 0 while none did

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction old_[3] {};
  struct sigaction oldPipe_ {};
};

}  // namespace voltarc::cli
