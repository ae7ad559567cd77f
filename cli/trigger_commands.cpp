// voltarc-cli trigger: detect, set, auto and exit on the meter's fast-charge trigger.
#include <memory>

#include "cli/cli.h"
#include "cli/commands.h"
#include "core/trigger/queued_sender.h"
#include "core/trigger/trigger_job.h"

namespace voltarc::cli {

namespace {

constexpr int kReadyTimeoutMs = 5000;

}  // namespace

int CmdTrigger(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  trigger::TriggerRequest request;
  if (auto why = ParseTriggerArgs(args, request); !why.empty()) return Usage(err, why);

  Runtime rt(g);
  std::string error;
  if (!rt.OpenTrace(error)) {
    err << "voltarc-cli: " << error << "\n";
    return 1;
  }
  rt.Start();
  if (!rt.link().connected()) {
    err << rt.NoMeterMessage() << "\n";
    return 1;
  }
  // Identified and measuring: the bus voltage is known before anything changes it.
  if (!rt.RunUntil([&] { return rt.session().mode() == LinkMode::Online && rt.liveStore().Snapshot().liveSerial > 0; },
                   kReadyTimeoutMs)) {
    err << "the meter did not answer the identification\n";
    return 1;
  }

  // A script cannot click again: its writes wait behind the live poll instead.
  trigger::QueuedSender sender(rt.link());
  std::unique_ptr<trigger::TriggerJob> job;
  auto timers = rt.MakeTimers([&](int id) {
    if (job) job->OnTimer(id);
  });
  auto vbus = [&]() -> std::optional<double> {
    const auto m = rt.liveStore().Snapshot();
    if (m.liveSerial == 0) return std::nullopt;
    return m.values.voltage;
  };
  job = std::make_unique<trigger::TriggerJob>(sender, *timers, rt.router(), vbus,
                                              [&](const std::string& line) { out << line << "\n" << std::flush; });
  job->Start(request);
  rt.RunUntil([&] { return job->done(); }, -1);
  rt.Stop();
  if (job->exitCode() != 0 && !job->error().empty()) err << "voltarc-cli trigger: " << job->error() << "\n";
  return job->exitCode();
}

}  // namespace voltarc::cli
