/*
 * Subscribes to logind's PrepareForSleep signal and calls the suspend callback when its argument
 * is true, the resume callback when it is false.
 */
#include "ui/app/sleep_watcher.h"

#include <QDBusConnection>

namespace voltarc::ui {

SleepWatcher::SleepWatcher(std::function<void()> suspend, std::function<void()> resume, QObject* parent)
    : QObject(parent), suspend_(std::move(suspend)), resume_(std::move(resume)) {
  QDBusConnection bus = QDBusConnection::systemBus();
  // Without a connected system bus listening_ stays false and neither callback ever runs.
  if (!bus.isConnected()) return;
  listening_ = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                           this, SLOT(onPrepareForSleep(bool)));
}

void SleepWatcher::onPrepareForSleep(bool goingToSleep) {
  if (goingToSleep) {
    if (suspend_) suspend_();
  } else if (resume_) {
    resume_();
  }
}

}  // namespace voltarc::ui
