#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/app/application.h"
#include "ui/app/shell_options.h"

namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Without a display Qt aborts with advice about reinstalling; say what is wrong instead.
bool DisplayMissing(int argc, char** argv) {
#if defined(__linux__) || defined(__FreeBSD__)
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) return false;
  return true;
#else
  (void)argc;
  (void)argv;
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version need no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(voltarc::ui::kShellUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("voltarc %s\n", VOLTARC_VERSION);
      return 0;
    }
  }
  if (DisplayMissing(argc, argv)) {
    std::fputs("voltarc: no display (DISPLAY and WAYLAND_DISPLAY are unset); the window needs one: "
               "run it under 'xvfb-run voltarc', or use voltarc-cli\n",
               stderr);
    return 1;
  }
  voltarc::ui::Application app(argc, argv);
  return app.Run();
}
