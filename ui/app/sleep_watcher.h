// System sleep and resume from logind's PrepareForSleep signal on the system bus.
// Without a system bus (containers, other platforms) it stays silent.
#pragma once
#include <QObject>
#include <functional>

namespace voltarc::ui {

class SleepWatcher : public QObject {
  Q_OBJECT
 public:
  SleepWatcher(std::function<void()> suspend, std::function<void()> resume, QObject* parent = nullptr);
  bool listening() const { return listening_; }

 private slots:
  void onPrepareForSleep(bool goingToSleep);

 private:
  std::function<void()> suspend_;
  std::function<void()> resume_;
  bool listening_ = false;
};

}  // namespace voltarc::ui
