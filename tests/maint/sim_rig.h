// The update procedure against the simulated bootloader on a manual clock: frames go to the
// bootloader, its replies and the link events it causes come back in order, never from
// inside a send.
#pragma once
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
      if (!timers.IsRunning(kTimerRetransmit) && !timers.IsRunning(kTimerOpenFileBootWait) &&
          !boot->hasPendingReplies())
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

 private:
  void Queue(const std::vector<proto::InReport>& out) {
    for (const auto& r : out) events.push_back([this, r] { update.OnBootReport(r, proto::kInReportSize); });
  }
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
