// The fast-charge trigger session: the trigger panel's rules on timers of its own, taking the
// trigger registers' replies while it lives. The trigger page of the main window and the
// CLI's trigger job build this one type and only show it and pass input to it.
#pragma once
#include <memory>

#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/trigger/trigger_panel.h"

namespace voltarc::trigger {

class TriggerSession {
 public:
  struct Ports {
    MeterSender& sender;
    TimerFactory timers;
    TriggerView& view;
  };

  explicit TriggerSession(Ports ports);
  ~TriggerSession();
  TriggerSession(const TriggerSession&) = delete;
  TriggerSession& operator=(const TriggerSession&) = delete;

  // Takes the trigger registers' replies until the session ends; register before the other
  // receivers of register replies.
  void Attach(ReplyRouter& router) { panel_->RegisterReplies(router); }
  // Nothing of the panel runs on: no poll, no slider hold, no automatic step.
  void Stop() { panel_->StopTimers(); }

  TriggerPanel& panel() { return *panel_; }

 private:
  std::unique_ptr<TimerService> timers_;
  std::unique_ptr<TriggerPanel> panel_;
};

}  // namespace voltarc::trigger
