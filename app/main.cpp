#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/app/application.h"
#include "ui/app/shell_options.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The platform plugins Qt will try, in order: -platform, else QT_QPA_PLATFORM ("a;b" is a
// list, "xcb:option" names options); empty for Qt's own choice.
std::vector<std::string> PlatformChoice(int argc, char** argv) {
  std::string choice = Env("QT_QPA_PLATFORM");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc) choice = argv[i + 1];
    else if (std::strncmp(argv[i], "-platform=", 10) == 0) choice = argv[i] + 10;
  }
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= choice.size()) {
    const std::size_t semi = std::min(choice.find(';', from), choice.size());
    std::string name = choice.substr(from, semi - from);
    name = name.substr(0, name.find(':'));
    if (!name.empty()) out.push_back(name);
    from = semi + 1;
  }
  return out;
}

bool ConnectsTo(const std::string& socketPath) {
  sockaddr_un address{};
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Why the X server of DISPLAY cannot be used, or "" when it answers (or is remote: Qt tries).
std::string X11Problem() {
  const std::string display = Env("DISPLAY");
  if (display.empty()) return "DISPLAY is unset";
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return "DISPLAY=" + display + " names no display";
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return "";  // over the network: only Qt can tell
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (ConnectsTo("/tmp/.X11-unix/X" + number)) return "";
  return "no X server answers on DISPLAY=" + display;
}

// Why the Wayland compositor cannot be used, or "" when its socket answers.
std::string WaylandProblem() {
  const std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) return "WAYLAND_DISPLAY is unset";
  const std::string path = name.front() == '/' ? name : Env("XDG_RUNTIME_DIR") + "/" + name;
  return ConnectsTo(path) ? "" : "no Wayland compositor answers on " + path;
}

// Without a usable display Qt aborts (with advice about reinstalling); say what is wrong
// instead. Platforms that need no display (offscreen, minimal, vnc, ...) are trusted.
std::string DisplayProblem(int argc, char** argv) {
#if defined(__linux__) || defined(__FreeBSD__)
  std::vector<std::string> platforms = PlatformChoice(argc, argv);
  if (platforms.empty()) platforms = {"xcb", "wayland"};
  std::string problems;
  for (const std::string& p : platforms) {
    std::string problem;
    if (p == "xcb") problem = X11Problem();
    else if (p.rfind("wayland", 0) == 0) problem = WaylandProblem();
    if (problem.empty()) return "";
    problems += (problems.empty() ? "" : ", ") + problem;
  }
  return problems;
#else
  (void)argc;
  (void)argv;
  return "";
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
  if (const std::string problem = DisplayProblem(argc, argv); !problem.empty()) {
    std::fprintf(stderr,
                 "voltarc: no usable display (%s); the window needs one: run it under 'xvfb-run -a voltarc', "
                 "or use voltarc-cli\n",
                 problem.c_str());
    return 1;
  }
  voltarc::ui::Application app(argc, argv);
  return app.Run();
}
