// A scripted power request in Sniffer mode, done the way a user does it in the analyser
// window: wait for the charger's capabilities (ask for them with Get_Source_Cap when none
// come), let the attach contract settle, request a PDO through the same commands as a
// double-click (a programmable one at a slider position), wait for PS_RDY and read the bus
// voltage the meter then measures. A sweep repeats the request along a programmable
// supply's range, one slider position per interval.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/pd/pd_commands.h"
#include "core/pd/pd_record.h"

namespace voltarc::pd {

struct PdRequestPlan {
  int position = 0;                // 1-based place of the PDO in the capabilities
  std::optional<int> millivolts{}; // programmable PDO: the slider position (default: the slider's start)
  // A sweep over a programmable PDO from `millivolts` to `sweepToMv` in `stepMv` steps.
  std::optional<int> sweepToMv{};
  int stepMv = kPpsStepMv;
  int intervalMs = kSweepStepMs;
};

// A fresh live reading: its serial number (counts every reading) and the bus voltage.
struct VbusReading {
  std::uint64_t serial = 0;
  double volts = 0;
};

// One request and what came of it.
struct PdRequestOutcome {
  int position = 0;
  std::uint32_t pdo = 0;
  bool programmable = false;
  int requestedMv = 0;   // programmable: the slider position; fixed: the PDO's voltage
  double vbus = 0;       // measured after PS_RDY
};

class PdRequestJob {
 public:
  static constexpr int kTickTimer = 0;  // of the job's own TimerService
  static constexpr int kTickMs = 10;
  static constexpr int kCapabilitiesWaitMs = 1000;  // each: on attach, then after Get_Source_Cap
  static constexpr int kContractWaitMs = 500;       // the attach contract before our request
  static constexpr int kAnswerWaitMs = 2000;        // Accept and PS_RDY
  static constexpr int kReadingWaitMs = 2000;       // the meter's readings after PS_RDY
  static constexpr int kFreshReadings = 2;          // readings requested after the bus moved

  using Reading = std::function<std::optional<VbusReading>()>;
  using StepDone = std::function<void(const PdRequestOutcome&)>;
  using Note = std::function<void(const std::string&)>;

  // `commands` is in Sniffer mode (the caller selected it on the meter).
  PdRequestJob(PdCommands& commands, TimerService& timers, Reading reading, StepDone stepDone, Note note);

  void Start(const PdRequestPlan& plan);
  // Every message the analyser captures, in order.
  void OnMessage(const PdCaptureRecord& record);
  void OnTimer(int id);

  bool done() const { return state_ == State::Done; }
  bool failed() const { return !error_.empty(); }
  // Why the request failed, one line in English.
  const std::string& failure() const { return error_; }
  // The capabilities the charger offered (raw PDOs).
  const std::vector<std::uint32_t>& offered() const { return offered_; }

 private:
  enum class State { WaitCapabilities, AskedCapabilities, WaitContract, WaitAnswer, WaitReadings, WaitInterval, Done };

  void Enter(State s);
  void Fail(const std::string& reason);
  bool CheckPlan();
  void SendRequest();
  void AfterStep();

  PdCommands& commands_;
  TimerService& timers_;
  Reading reading_;
  StepDone stepDone_;
  Note note_;
  PdRequestPlan plan_;
  State state_ = State::Done;
  int elapsedMs_ = 0;       // in the current state
  int sinceRequestMs_ = 0;  // since the current step's request
  std::vector<std::uint32_t> offered_;
  std::uint32_t pdo_ = 0;
  int currentMv_ = 0;
  std::uint64_t serialAtReady_ = 0;
  std::string error_;
};

// "3.30-21.00 V programmable, 3.00 A" / "9.00 V fixed, 3.00 A" (other kinds by name).
std::string DescribePdo(std::uint32_t pdo);

}  // namespace voltarc::pd
