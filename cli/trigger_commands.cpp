// voltarc-cli trigger: detect, set, auto and exit on the meter's fast-charge trigger.
#include <memory>

#include "cli/cli.h"
#include "cli/commands.h"
#include "core/link/queued_sender.h"
#include "core/text/catalogue.h"
#include "core/trigger/trigger_job.h"

namespace voltarc::cli {

namespace {

// How long Open waits for the meter to come online, in milliseconds.
constexpr int kReadyTimeoutMs = 5000;

// Usage errors print one line on err and exit with status 2.
int Usage(std::ostream& err, const std::string& reason) {
  err << "voltarc-cli trigger: " << reason << "\n";
  return 2;
}

// The job's request built from the command line.
Result<trigger::TriggerRequest, UsageError> ParseTriggerArgs(const std::vector<std::string>& args) {
  using trigger::TriggerAction;
  trigger::TriggerRequest r;
  CommandOptions o;
  // The first list names options read with Get below; the second names --sfcp, which is only
  // tested with Has.
  if (auto parsed = o.Parse(args, {"--pattern", "--interval", "--steps"}, {"--sfcp"}); !parsed) return parsed.error();
  const auto& pos = o.positional();
  if (pos.empty()) return UsageError{"detect, set, auto or exit expected"};
  const std::string& what = pos[0];
  // Reads pos[1] into r.protocol. It runs before the count checks, so "trigger set" alone reports
  // the missing protocol, not "set takes a protocol and a level".
  auto protocol = [&]() -> Status<UsageError> {
    if (pos.size() < 2) return UsageError{"a protocol is expected: qc2, qc3, fcp, scp, afc or sfcp"};
    const auto p = trigger::ParseProtocolName(pos[1]);
    if (!p) return UsageError{"unknown protocol " + pos[1] + " (qc2, qc3, fcp, scp, afc or sfcp)"};
    r.protocol = *p;
    return {};
  };
  if (what == "detect") {
    if (pos.size() != 1) return UsageError{"detect takes no arguments besides --sfcp"};
    r.action = TriggerAction::Detect;
    r.sfcp = o.Has("--sfcp");
  } else if (what == "set") {
    r.action = TriggerAction::Set;
    if (auto p = protocol(); !p) return p.error();
    if (pos.size() != 3) return UsageError{"set takes a protocol and a level"};
    // The level is parsed against the chosen protocol, so "9V" can pass for qc2 and fail for scp.
    const auto level = trigger::ParseLevel(r.protocol, pos[2]);
    if (!level) return UsageError{level.error().Message(TextLanguage::English)};
    r.level = level.value();
  } else if (what == "auto") {
    r.action = TriggerAction::Auto;
    if (auto p = protocol(); !p) return p.error();
    if (pos.size() != 2) return UsageError{"auto takes one protocol"};
    unsigned long n = 0;
    if (!o.Has("--pattern")) return UsageError{"--pattern is required (0 to 5)"};
    // The bound is kPatternItems.size() - 1, so n always indexes a pattern item. n is reused for
    // --steps below.
    if (!ParseNumber(o.Get("--pattern"), trigger::kPatternItems.size() - 1, n))
      return UsageError{"bad --pattern value: " + o.Get("--pattern") + " (0 to 5)"};
    r.pattern = trigger::TestPattern(n);
    if (o.Has("--interval")) {
      r.interval = o.Get("--interval");
      if (!trigger::CheckInterval(r.interval).accepted)
        return UsageError{"bad --interval value: " + r.interval + " (above 0.05 and at most 10 seconds)"};
    }
    if (o.Has("--steps")) {
      // The zero check is separate, so K runs from 1 to 1000000 and always fits the int.
      if (!ParseNumber(o.Get("--steps"), 1000000, n) || n == 0)
        return UsageError{"bad --steps value: " + o.Get("--steps")};
      r.steps = int(n);
    }
  } else if (what == "exit") {
    if (pos.size() != 1) return UsageError{"exit takes no arguments"};
    r.action = TriggerAction::Exit;
  } else {
    return UsageError{"unknown trigger command " + what + " (detect, set, auto or exit)"};
  }
  // Misplaced options are checked once the action is known. "trigger set qc2 9V --sfcp" is refused
  // here, wherever the option stood.
  if (o.Has("--sfcp") && r.action != TriggerAction::Detect) return UsageError{"--sfcp belongs to detect"};
  if ((o.Has("--pattern") || o.Has("--interval") || o.Has("--steps")) && r.action != TriggerAction::Auto)
    return UsageError{"--pattern, --interval and --steps belong to auto"};
  return r;
}

}  // namespace

// Returns 2 on a usage error, Open's status when the meter cannot be brought online, else the
// job's exit code.
int CmdTrigger(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  trigger::TriggerRequest request;
  if (auto parsed = ParseTriggerArgs(args); parsed)
    request = std::move(parsed).value();
  else
    return Usage(err, parsed.error().what);

  Runtime rt(g);
  // Identified and measuring: the bus voltage is known before anything changes it.
  if (const int status = rt.Open(MeterNeeds{MeterReady::Online, {}, kReadyTimeoutMs, {}}, err)) return status;

  // A script cannot click again: its writes wait behind the live poll instead of being refused.
  QueuedSender sender(rt.link());
  // Returns no value until a live measurement has arrived (liveSerial 0), so an empty snapshot's
  // voltage is never passed on as a reading.
  auto vbus = [&]() -> std::optional<double> {
    const auto m = rt.liveStore().Snapshot();
    if (m.liveSerial == 0) return std::nullopt;
    return m.values.voltage;
  };
  // Each line the job reports is flushed at once, so a script reading the pipe sees every level as
  // it happens.
  auto job = std::make_unique<trigger::TriggerJob>(sender, rt.TimerFactory(), rt.router(), vbus,
                                                   [&](const std::string& line) { out << line << "\n" << std::flush; });
  job->Start(request);
  // The runtime's loop drives the job's timers and replies; Stop follows only once done() holds.
  rt.RunUntil([&] { return job->done(); }, -1);
  rt.Stop();
  // The failure text goes to err only for a non-zero exit that has one, so a successful run leaves
  // err empty.
  if (job->exitCode() != 0 && !job->failure().empty()) err << "voltarc-cli trigger: " << job->failure() << "\n";
  return job->exitCode();
}

namespace {
// Adapts a table call to CmdTrigger's parameters.
int RunTrigger(const CommandCall& c) { return CmdTrigger(c.args, c.global, c.out, c.err); }
}  // namespace

const CommandSpec kTriggerCommand{
    "trigger",
    "detect and trigger the fast-charge protocols of a charger",
    "trigger detect [--sfcp]\n"
    "trigger set PROTOCOL LEVEL\n"
    "trigger auto PROTOCOL --pattern N [--interval S] [--steps K]\n"
    "trigger exit",
    "  trigger detect [--sfcp]         find the QC-class fast-charge protocols the charger\n"
    "                                  speaks (or SFCP), then leave trigger mode\n"
    "  trigger set PROTOCOL LEVEL      qc2 5V|9V|12V|20V, qc3 up|down|STEPS, fcp|afc|sfcp\n"
    "                                  5V|9V|12V, scp 50-255; the last line is the\n"
    "                                  measured \"VBUS 9.000 V\"\n"
    "  trigger auto PROTOCOL --pattern N [--interval S] [--steps K]\n"
    "                                  automatic test (patterns 0-5: rise, fall, rise-fall\n"
    "                                  single; rise, fall, rise-fall loop), one line per\n"
    "                                  level with the measured VBUS; S above 0.05 and at\n"
    "                                  most 10 (default 1); stops after K levels\n"
    "  trigger exit                    leave trigger mode (the charger returns to 5 V)",
    {},
    {},
    0,
    0,
    RunTrigger,
    true,
};

}  // namespace voltarc::cli
