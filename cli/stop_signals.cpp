/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that records the signal number in a shared
 * flag, which stopped() and signal() read. The destructor puts back the saved actions, SIGPIPE's
 * included.
 */
#include "cli/stop_signals.h"

#include <unistd.h>

namespace voltarc::cli {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int sig) {
  // After any recorded stop signal, a further SIGINT ends the process at once. _exit is used
  // because it may be called from a handler and runs no cleanup.
  if (g_stopSignal != 0 && sig == SIGINT) _exit(128 + SIGINT);
  g_stopSignal = sig;
}

}  // namespace

StopSignals::StopSignals() {
  // Cleared so a new StopSignals does not report a stop left over from an earlier one.
  g_stopSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  // Restarted: a write to a stuck stdout stays stuck until a second Ctrl-C.
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &old_[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &oldPipe_);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &old_[i], nullptr);
  sigaction(SIGPIPE, &oldPipe_, nullptr);
}

bool StopSignals::stopped() const { return g_stopSignal != 0; }

int StopSignals::signal() const { return g_stopSignal; }

}  // namespace voltarc::cli
