// The network group's fakes: a server of preset bodies, a runner that works at once, and
// the group's controls.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/maint/update_panel.h"
#include "tests/config/temp_dir.h"

namespace voltarc::testing {

// Serves preset bodies by URL; anything else is a 404.
class FakeHttp final : public HttpClient {
 public:
  // Each URL and its limits are recorded before answering, so tests can count fetches and check
  // limits even when a fetch fails.
  HttpResult Download(const std::string& url, const std::filesystem::path& target, const HttpLimits& limits,
                      const HttpProgress& progress) override {
    urls.push_back(url);
    limitsSeen.push_back(limits);
    auto it = bodies.find(url);
    // An unknown URL fails with code 22 and a 404 text. A body over maxBytes fails with code 63
    // before any progress is reported.
    if (it == bodies.end()) return HttpError{HttpFailure::HttpStatus, 22, "the server answered HTTP 404"};
    if (it->second.size() > limits.maxBytes) return HttpError{HttpFailure::TooLarge, 63, "too large"};
    // Progress is reported first at half the body size, and a false answer aborts with code 42
    // before anything is written. Otherwise a full-size report comes before the body is written to
    // the target.
    if (progress && !progress(it->second.size() / 2, it->second.size())) return HttpError{HttpFailure::Aborted, 42, "stopped"};
    if (progress) progress(it->second.size(), it->second.size());
    test::WriteBytes(target, it->second);
    return {};
  }
  std::map<std::string, std::string> bodies;
  std::vector<std::string> urls;
  std::vector<HttpLimits> limitsSeen;
};

// Work runs at once; posted results wait until the test drains them.
class InlineRunner final : public TaskRunner {
 public:
  // The work runs on the caller's thread before Start returns; with refuse set, the work is never
  // run.
  bool Start(std::function<void()> work) override {
    if (refuse) return false;
    work();
    return true;
  }
  void Post(std::function<void()> f) override { posted.push_back(std::move(f)); }
  // The loop runs until the queue is empty, so results posted by a drained function are also run,
  // in order.
  void Drain() {
    while (!posted.empty()) {
      auto f = std::move(posted.front());
      posted.pop_front();
      f();
    }
  }
  bool refuse = false;
  std::deque<std::function<void()>> posted;
};

class FakePanelView final : public UpdatePanelView {
 public:
  void SetModels(const std::vector<std::string>& l, int s) override {
    lines = l;
    selected = s;
  }
  void EnableUpgrade(bool on) override { upgrade = on; }
  void EnableOpenFile(bool on) override { openFile = on; }
  void EnableCheck(bool on) override { check = on; }
  void SetBusy(bool on) override { busy = on; }
  void SetAutoCheck(bool on) override { autoCheck = on; }
  std::vector<std::string> lines;
  // -2 stays until SetModels is first called, so a test can tell an untouched view from any
  // selection the panel sets.
  int selected = -2;
  bool upgrade = true, openFile = true, check = true, busy = false, autoCheck = true;
};

}  // namespace voltarc::testing
