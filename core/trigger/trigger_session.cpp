#include "core/trigger/trigger_session.h"

namespace voltarc::trigger {

TriggerSession::TriggerSession(Ports ports) {
  timers_ = ports.timers([this](int id) { panel_->OnTimer(id); });
  panel_ = std::make_unique<TriggerPanel>(ports.sender, *timers_, ports.view);
}

TriggerSession::~TriggerSession() {
  // Timers stop before the panel they call goes.
  timers_.reset();
}

}  // namespace voltarc::trigger
