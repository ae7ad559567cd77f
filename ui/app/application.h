// Application: reads the language from config.ini before any text is loaded, installs
// the translators and font substitutes, then runs the main window until it closes.
#pragma once
#include <QApplication>
#include <memory>

#include "core/config/settings.h"
#include "ui/app/shell_options.h"

namespace voltarc::ui {

class MainWindow;

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // Parses the command line, sets up settings and language, shows the main window and
  // runs the event loop. Returns the exit code (2 on a bad command line).
  int Run();

  MainWindow* mainWindow() const { return mainWindow_; }

 private:
  std::unique_ptr<AppSettings> settings_;
  MainWindow* mainWindow_ = nullptr;
  bool settingsFailureShown_ = false;
};

}  // namespace voltarc::ui
