/*
 * Backs the core's TimerService with one QTimer per numbered id, made on its first Start as a
 * child of the owner and reused after that. Each timeout calls the one handler with its id;
 * Factory hands out such services, each with the handler its caller gives.
 */
#include "ui/app/qt_timers.h"

#include <memory>

namespace voltarc::ui {

// Deletes the timers here rather than leaving them to the owner, so no timeout reaches a lambda
// holding this destroyed service.
QtTimerService::~QtTimerService() {
  for (auto& [id, t] : timers_) delete t;
}

void QtTimerService::Start(int id, int periodMs) {
  // operator[] adds a null entry for a new id, so only the first Start of an id creates its timer.
  QTimer*& t = timers_[id];
  if (!t) {
    t = new QTimer(owner_);
    // The identification timer runs at 5 ms: a coarse timer would stretch it.
    t->setTimerType(Qt::PreciseTimer);
    QObject::connect(t, &QTimer::timeout, owner_, [this, id] {
      if (handler_ && IsRunning(id)) handler_(id);
    });
  }
  t->start(periodMs);
}

void QtTimerService::Stop(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end() && it->second) it->second->stop();
}

bool QtTimerService::IsRunning(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second && it->second->isActive();
}

int QtTimerService::PeriodOf(int id) const {
  return IsRunning(id) ? timers_.at(id)->interval() : 0;
}

void QtTimerService::StopAll() {
  for (auto& [id, t] : timers_)
    if (t) t->stop();
}

TimerFactory QtTimerService::Factory(QObject* owner) {
  return [owner](std::function<void(int)> handler) -> std::unique_ptr<TimerService> {
    auto timers = std::make_unique<QtTimerService>(owner);
    timers->SetHandler(std::move(handler));
    return timers;
  };
}

}  // namespace voltarc::ui
