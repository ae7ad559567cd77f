// The transport a front end talks to, chosen from its options: hidapi, the simulated meter
// with `--simulate` (several with `meters=N`), or a wire trace played back with `--replay`.
// Both front ends take their transport from here and nowhere else.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "core/link/replay_trace.h"
#include "core/link/replay_transport.h"
#include "core/link/transport.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_bootloader.h"
#include "core/sim/sim_fastcharger.h"
#include "core/sim/sim_meter.h"
#include "core/sim/sim_meters.h"
#include "core/sim/sim_pd_partner.h"
#include "core/sim/sim_config_memory.h"
#include "core/sim/sim_nvstore.h"

namespace voltarc {

struct MeterTransport {
  std::unique_ptr<Transport> transport;
  sim::SimTransport* sim = nullptr;  // the (first) simulated meter when simulating, else null
};

// What chooses the transport (the front ends' --simulate and --replay).
struct TransportOptions {
  bool simulate = false;
  sim::Scenario scenario;
  std::shared_ptr<const ReplayTrace> replay;  // a trace read once: it plays the meter
  ReplayOptions replayTiming;                 // tests play traces faster
  // Hears each request the trace does not have, on the link's write thread.
  ReplayTransport::MismatchSink replayMismatch;
};

// One simulated meter with its firmware parts; meter k of several with `index` k.
inline std::unique_ptr<sim::SimTransport> MakeSimulatedMeter(const sim::Scenario& scenario, int index = 0) {
  auto s = std::make_unique<sim::SimTransport>(scenario, sim::SimTransport::Clock{}, index);
  // The meter's non-volatile memory, shared by its firmware parts (state=PATH keeps it in a file).
  auto nv = sim::OpenSimNvStore(scenario);
  sim::InstallBootloader(*s, scenario, nv);
  s->AddPeer(std::make_unique<sim::SimConfigMemory>(scenario, s->World(), nv));
  if (auto pd = sim::MakePdPartner(scenario, s->World())) s->AddPeer(std::move(pd));
  s->AddPeer(std::make_unique<sim::SimFastCharger>(scenario.chargerProtocols, s->World()));
  return s;
}

inline MeterTransport MakeMeterTransport(const TransportOptions& options) {
  MeterTransport t;
  const sim::Scenario& scenario = options.scenario;
  if (options.replay) {
    auto replay = std::make_unique<ReplayTransport>(options.replay, options.replayTiming);
    if (options.replayMismatch) replay->SetMismatchSink(options.replayMismatch);
    t.transport = std::move(replay);
  } else if (options.simulate && scenario.meters > 1) {
    std::vector<std::unique_ptr<sim::SimTransport>> meters;
    for (int k = 0; k < scenario.meters; ++k) meters.push_back(MakeSimulatedMeter(sim::ScenarioForMeter(scenario, k), k));
    t.sim = meters.front().get();
    t.transport = std::make_unique<sim::SimMeters>(std::move(meters));
  } else if (options.simulate) {
    auto s = MakeSimulatedMeter(sim::ScenarioForMeter(scenario, 0));
    t.sim = s.get();
    t.transport = std::move(s);
  } else {
    t.transport = MakeHidapiTransport();
  }
  return t;
}

}  // namespace voltarc
