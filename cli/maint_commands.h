// voltarc-cli calibrate, settings and groups: the calibration, meter-settings and offline
// group logics of the core run headless over a meter link.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/runtime.h"
#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"

namespace voltarc::cli {

// What the maintenance commands need of a meter connection.
class MaintLink {
 public:
  virtual ~MaintLink() = default;
  // Finds and identifies the meter: 0, or the exit status once `err` has said why there is
  // none to talk to.
  virtual int Connect(std::ostream& err) = 0;
  virtual MeterSender& sender() = 0;
  virtual ReplyRouter& router() = 0;
  // Timers of one owner, fired on the control loop.
  virtual std::unique_ptr<TimerService> MakeTimers(std::function<void(int id)> fire) = 0;
  // Runs the control loop until `done` or `timeoutMs`; false on time-out.
  virtual bool RunUntil(const std::function<bool()>& done, int timeoutMs) = 0;
  virtual LiveValues Live() = 0;
  virtual std::uint64_t LiveSerial() = 0;  // grows with every live reading
  // The live-data poll pauses while a group is read out.
  virtual void SuspendPolling() {}
  virtual void ResumePolling() {}
  virtual LogSink& log() = 0;
  virtual const WallClock& clock() = 0;
};

// Runs `calibrate`, `settings` or `groups` over `link`. Exit status: 0 done, 1 the meter
// failed or refused, 2 bad arguments or values (nothing is sent then).
int RunMaintCommand(const std::string& command, const std::vector<std::string>& args, MaintLink& link,
                    std::ostream& out, std::ostream& err);
// The same over the CLI's meter connection.
int CmdMaint(const std::string& command, const std::vector<std::string>& args, const GlobalOptions& global,
             std::ostream& out, std::ostream& err);

}  // namespace voltarc::cli
