#include "ui/app/application.h"

#include <QIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "core/config/paths.h"
#include "ui/app/languages.h"
#include "ui/app/main_window.h"
#include "ui/app/notices.h"
#include "ui/record/journal_offer.h"

#include <QTimer>

namespace voltarc::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("voltarc"));
  setApplicationVersion(QStringLiteral(VOLTARC_VERSION));
  // The installed menu entry and icon (lets Wayland compositors match the window to them).
  setDesktopFileName(QStringLiteral("com.example.voltarc"));
  setWindowIcon(QIcon::fromTheme(QStringLiteral("voltarc")));
}

Application::~Application() = default;

int Application::Run() {
  std::vector<std::string> args;
  const QStringList all = arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
  auto parsed = ParseShellArguments(args);
  if (!parsed) {
    std::fprintf(stderr, "voltarc: %s\n", parsed.error().what.c_str());
    return 2;
  }
  ShellOptions options = std::move(parsed).value();
  if (options.help) {
    std::fputs(kShellUsage, stdout);
    return 0;
  }
  if (!options.replay.empty()) {
    auto trace = LoadReplayTrace(options.replay);
    if (!trace) {
      std::fprintf(stderr, "voltarc: cannot replay %s\n", trace.error().Message().c_str());
      return 1;
    }
    options.replayTrace = std::make_shared<const ReplayTrace>(std::move(trace).value());
  }

  if (options.configFile) {
    if (const auto checked = CheckConfigFile(*options.configFile); !checked) {
      std::fprintf(stderr, "voltarc: --config: %s\n", checked.error().what.c_str());
      return 2;
    }
  }

  const std::filesystem::path programDir = applicationDirPath().toStdString();
  const PathEnvironment env = PathEnvironment::System();
  settings_ = std::make_unique<AppSettings>(ResolveConfigPath(programDir, options.configFile, env),
                                            ResolveDataDir(programDir, env));
  // Settings that cannot be saved are said once, not lost without a word.
  settings_->Profile().SetWriteFailureHandler([this](const FileError& e) {
    if (settingsFailureShown_) return;
    settingsFailureShown_ = true;
    const QString text = QCoreApplication::translate("Application", "设置无法保存到 %1: %2")
                             .arg(QString::fromStdString(e.path), QString::fromStdString(e.Reason()));
    QTimer::singleShot(0, this, [this, text] { ShowNoticeWithoutWaiting(mainWindow_, ErrorCaption(), text, NoticeIcon::Warning); });
  });

  // The language is fixed for the whole run: a change in the settings restarts the program.
  InstallTranslators(*this, LanguageSuffix(settings_->Language()));
  InstallFontSubstitutes();

  MainWindow window(*settings_, options);
  mainWindow_ = &window;
  window.show();
  // A recording that a crash cut off is offered back as soon as the window is up.
  QTimer::singleShot(0, &window, [&window, this] {
    if (window.files()) OfferLeftJournals(*window.files(), *settings_, &window);
  });
  const int rc = exec();
  window.ShutdownLink();
  mainWindow_ = nullptr;
  return rc;
}

}  // namespace voltarc::ui
