// The transport a front end talks to: hidapi, or the simulated meter with `--simulate`.
#pragma once
#include <memory>

#include "core/link/transport.h"
#include "core/sim/scenario.h"
#include "core/sim/sim_bootloader.h"
#include "core/sim/sim_fastcharger.h"
#include "core/sim/sim_meter.h"
#include "core/sim/sim_pd_partner.h"

namespace voltarc {

struct MeterTransport {
  std::unique_ptr<Transport> transport;
  sim::SimTransport* sim = nullptr;  // the same object when simulating, else null
};

inline MeterTransport MakeMeterTransport(bool simulate, const sim::Scenario& scenario) {
  MeterTransport t;
  if (simulate) {
    auto s = std::make_unique<sim::SimTransport>(scenario);
    sim::InstallBootloader(*s, scenario, sim::OpenSimNvStore(scenario));
    if (auto pd = sim::MakePdPartner(scenario, s->World())) s->AddPeer(std::move(pd));
    s->AddPeer(std::make_unique<sim::SimFastCharger>(scenario.chargerProtocols, s->World()));
    t.sim = s.get();
    t.transport = std::move(s);
  } else {
    t.transport = MakeHidapiTransport();
  }
  return t;
}

}  // namespace voltarc
