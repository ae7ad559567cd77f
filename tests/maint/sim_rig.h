// The update procedure against the simulated bootloader on a manual clock: frames go to the
// bootloader, its replies and the link events it causes come back in order, never from
// inside a send.
#pragma once
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include "core/link/ports.h"
#include "core/sim/sim_bootloader.h"
#include "core/sim/sim_nvstore.h"
#include "tests/maint/fakes.h"

namespace voltarc::testing {

class SimRig {
 public:
  explicit SimRig(sim::SimBootFaults faults = {}, std::string nvPath = {})
      : nv(nvPath.empty() ? std::make_unique<sim::SimNvStore>() : std::make_unique<sim::SimNvStore>(nvPath)),
        boot(std::make_unique<sim::SimBootloader>(*nv, faults)),
        update(sender, sender, timers, view, kTestKey, [] { return std::uint8_t(0x33); },
               [this] { return double(timers.NowMs()); }) {
    timers.SetHandler([this](int id) { update.OnTimer(id); });
    sender.onSend = [this](const proto::OutReport& r) { OnFrame(r); };
    sender.isConnected = true;
    update.SetMeter(Identity());
  }

  MeterIdentity Identity() const { return {product, boot->active() ? kModeBootloader : kModeApplication}; }

  // Runs until nothing is left to do or `limitMs` of meter time has passed.
  void Run(std::int64_t limitMs = 600000) {
    const std::int64_t end = timers.NowMs() + limitMs;
    while (timers.NowMs() < end) {
      if (!events.empty()) {
        auto e = std::move(events.front());
        events.pop_front();
        e();
        continue;
      }
      std::vector<proto::InReport> out;
      boot->Poll(timers.NowMs(), out);
      Queue(out);
      if (!events.empty()) continue;
      while (!delayed_.empty() && delayed_.front().first <= timers.NowMs()) {
        const auto r = delayed_.front().second;
        delayed_.pop_front();
        events.push_back([this, r] { update.OnBootReport(r, proto::kInReportSize); });
      }
      if (!events.empty()) continue;
      if (!timers.IsRunning(kTimerRetransmit) && !timers.IsRunning(kTimerOpenFileBootWait) &&
          !boot->hasPendingReplies() && delayed_.empty())
        return;
      timers.Advance(1);
    }
  }

  void Unplug() {
    sender.isConnected = false;
    boot->OnPowerLoss();
    update.OnDeviceRemoved();
  }
  void Plug() {
    sender.isConnected = true;
    update.OnDeviceArrived(Identity());
  }

  std::unique_ptr<sim::SimNvStore> nv;
  std::unique_ptr<sim::SimBootloader> boot;
  BootSender sender;
  ManualTimers timers;
  FakeUpdateView view;
  FirmwareUpdate update;
  std::string product = "VOLTHOUND QX572 ";
  std::deque<std::function<void()>> events;
  // Extra delay of each reply in ms (a slow link); replies keep their order.
  std::function<std::int64_t()> replyDelay;
  // Changes a reply before it is delivered (a bootloader that answers otherwise).
  std::function<void(proto::InReport&)> alterReply;

 private:
  void Queue(const std::vector<proto::InReport>& out) {
    for (auto r : out) {
      if (alterReply) alterReply(r);
      if (replyDelay) {
        std::int64_t due = timers.NowMs() + replyDelay();
        if (!delayed_.empty()) due = std::max(due, delayed_.back().first);
        delayed_.emplace_back(due, r);
        continue;
      }
      events.push_back([this, r] { update.OnBootReport(r, proto::kInReportSize); });
    }
  }
  std::deque<std::pair<std::int64_t, proto::InReport>> delayed_;
  void OnFrame(const proto::OutReport& r) {
    std::vector<proto::InReport> out;
    boot->Handle(r, timers.NowMs(), out);
    if (boot->TakeZeroRead()) events.push_back([this] { update.OnBootReport({}, 0); });
    if (boot->TakeUnplug()) {
      events.push_back([this] { Unplug(); });
      return;
    }
    Queue(out);
    switch (boot->TakeRestart()) {
      case sim::SimBootloader::Restart::None: break;
      case sim::SimBootloader::Restart::ToBootloader:
      case sim::SimBootloader::Restart::ToApplication:
        events.push_back([this] {
          update.OnDeviceRemoved();
          update.OnDeviceArrived(Identity());
        });
        break;
    }
  }
};

}  // namespace voltarc::testing
