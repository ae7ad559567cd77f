// The numbered timers of a window as QTimers on the UI thread.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

#include "core/link/ports.h"

namespace voltarc::ui {

class QtTimerService final : public TimerService {
 public:
  using Handler = std::function<void(int id)>;
  explicit QtTimerService(QObject* owner) : owner_(owner) {}
  ~QtTimerService() override;
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Timer services of `owner` for the core's state machines, one per machine.
  static TimerFactory Factory(QObject* owner);

  // Starts timer `id` (or restarts it with the new period). UI thread only.
  void Start(int id, int periodMs) override;
  void Stop(int id) override;
  bool IsRunning(int id) const override;
  // Period of a running timer, 0 when stopped.
  int PeriodOf(int id) const;
  void StopAll();

 private:
  QObject* owner_;
  Handler handler_;
  std::map<int, QTimer*> timers_;
};

}  // namespace voltarc::ui
