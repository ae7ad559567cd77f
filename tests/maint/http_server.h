// A real HTTP server on 127.0.0.1 for the tests (tests/maint/http_server.py), started on a
// free port and stopped with the fixture.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace voltarc::testing {

class LocalHttpServer {
 public:
  // Serves `root`; port() is 0 when the server did not come up.
  explicit LocalHttpServer(const std::filesystem::path& root,
                           const std::string& script = std::string(VOLTARC_TEST_DATA) + "/http_server.py") {
    portFile_ = root.parent_path() / ("port-" + std::to_string(::getpid()));
    std::string a0 = "python3", a1 = script, a2 = portFile_.string(), a3 = root.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv, environ) != 0) {
      pid_ = 0;
      return;
    }
    // The server writes its port once it listens.
    for (int i = 0; i < 500 && port_ == 0; ++i) {
      std::ifstream in(portFile_);
      if (!(in >> port_)) {
        port_ = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~LocalHttpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove(portFile_, ec);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  std::filesystem::path portFile_;
};

}  // namespace voltarc::testing
