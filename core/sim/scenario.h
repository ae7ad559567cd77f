// The simulated meter's scenario: its load, identity and the faults it plays out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace voltarc::sim {

// Phases of the bootloader, as its faults name them.
enum class BootPhase { Start, Erase, Write, Verify, Info };
const char* BootPhaseName(BootPhase p);

// Faults of the simulated bootloader.
struct SimBootFaults {
  std::optional<int> refuseEraseAt;        // boot-refuse-erase=N: the N-th erase request (from 1) is refused
  int refuseEraseTimes = 1;                // boot-refuse-erase-times=K: ... and so are the K-1 after it
  std::optional<BootPhase> silentIn;       // boot-silent=PHASE: no reply from the first request of PHASE on
  std::optional<BootPhase> zeroReadIn;     // boot-zero-read=PHASE: one read delivers no bytes instead of
                                           // the reply to the first request of PHASE
  std::optional<BootPhase> unplugIn;       // boot-unplug=PHASE[:N]: unplugged on the N-th request of
  int unplugAfter = 1;                     // PHASE (default the first), before it is answered
  std::int64_t roundTripMs = 0;            // boot-rtt=TIME: each bootloader reply is due this long
                                           // after its request
};
// The PD partner on the simulated meter's CC line.
enum class PdPartner { None, Charger, Monitor, EMarker };
// Fast-charge protocols a simulated charger speaks (bits of Scenario::chargerProtocols).
enum ChargerProtocol : unsigned {
  kChargerQc = 1u << 0,    // QC2.0 and QC3.0
  kChargerFcp = 1u << 1,
  kChargerScp = 1u << 2,
  kChargerAfc = 1u << 3,
  kChargerSfcp = 1u << 4,
};

// One step of the simulated charger's PD script (pd-script=...): the sink asks for a fixed
// voltage or a programmable (PPS) one and holds the contract, or sends a Hard Reset.
struct PdScriptStep {
  enum class Kind { Fixed, Pps, HardReset };
  Kind kind = Kind::Fixed;
  double volts = 0;             // Fixed, Pps: the voltage asked for
  std::optional<double> amps;   // the load's current during the contract (default: the scenario's i)
  std::int64_t holdMs = 0;      // how long the step lasts before the next one starts
};
// Parses "5V:2s;9V@2A:3s;pps 6500mV:2s;hardreset" (steps separated by ';', a time as the
// other settings take it; "hardreset" may carry a time too). Nothing on a bad step.
std::optional<std::vector<PdScriptStep>> ParsePdScript(const std::string& text);

struct Scenario {
  // The load the meter measures.
  double voltage = 5.0;      // V
  double current = 1.0;      // A, negative for reverse current
  double dPlus = 0.6;        // V
  double dMinus = 0.6;       // V
  double temperature = 25.0; // °C
  double ripple = 0.0;       // V, amplitude of a slow sine on the voltage (demo curves)
  // Uncalibrated readings are this many times the truth (calibration corrects them).
  double vscale = 1.0;
  double iscale = 1.0;
  // File of the meter's non-volatile memory (stored configuration, offline groups, flash);
  // empty: a fresh meter every run.
  std::string statePath;
  // Identity.
  std::uint32_t firmwareVersion = 125;
  std::uint32_t firmwareBuild = 170101;
  std::string product = "VOLTHOUND QX572 ";
  bool bootloader = false;          // comes up in its bootloader (manufacturer "BOOT")
  std::string manufacturer;         // overrides "APP"/"BOOT" when set
  // serial=TEXT: the HID serial string (meter k's default "SIM000k"); serial=none: none,
  // as meters that report no serial.
  std::optional<std::string> serial;
  std::optional<int> forcedRate;    // reports this sample-rate index whatever the client set
  bool pdPresent = false;
  PdPartner pdPartner = PdPartner::None;  // pd=charger|monitor|emarker (implies PD present)
  int pdRevision = 2;               // 0 to 3: PD 1.0 to PD 4.0
  // pd-script=STEPS: in Sniffer mode the charger's sink follows these steps (see
  // ParsePdScript) instead of taking 5 V and staying there.
  std::vector<PdScriptStep> pdScript;
  unsigned chargerProtocols = 0;    // ChargerProtocol bits the charger on the bus answers
  // Faults and events, in milliseconds from the start of the program.
  std::optional<std::int64_t> silentAfterMs;      // no reply at all from then on
  std::optional<std::int64_t> silentLiveAfterMs;  // no live data from then on
  std::optional<std::int64_t> unplugAtMs;
  std::optional<std::int64_t> replugAtMs;
  bool replugNewPath = false;                     // re-plug under another device path
  std::optional<std::int64_t> zeroReadAtMs;       // one read delivers zero bytes
  std::optional<std::int64_t> suspendAtMs;
  std::optional<std::int64_t> resumeAtMs;
  std::int64_t lateMs = 0;                        // every reply delayed by this
  // late-jitter=TIME: each reply delayed by a further 0 to TIME, drawn from a fixed seed (the
  // same delays every run); replies keep their order, as on the meter's one USB pipe.
  std::int64_t lateJitterMs = 0;
  bool denyOpen = false;                          // the meter is there but may not be opened
  SimBootFaults boot;
  // meters=N: N simulated meters, each its own model. A setting with an "@k" suffix
  // ("unplug-at@1=5s") is meter k's alone; one without applies to every meter.
  int meters = 1;
  std::vector<std::pair<int, std::string>> meterSettings;  // (k, "key=value") of "key@k=value"
};
inline constexpr int kMaxSimMeters = 16;

// The scenario of simulated meter k: the shared settings, then meter k's own. Without a
// state=PATH of its own, meter k > 0 keeps its memory in PATH.k.
Scenario ScenarioForMeter(const Scenario& scenario, int meter);

// Parses "key=value,key=value". Keys: v, i, dp, dm, t, ripple, vscale, iscale, fw, build, product, mfr, serial, boot,
// rate, pd (0, 1, charger, monitor, emarker), pdrev, pd-script, trigger, silent-after, silent-live-after,
// unplug-at, replug-at, replug-path (same|new), zero-read-at, suspend-at, resume-at, late,
// late-jitter, deny-open, state, and the bootloader's boot-refuse-erase, boot-refuse-erase-times,
// boot-silent, boot-zero-read, boot-unplug, boot-rtt (PHASE: start, erase, write, verify or
// info). Times take "ms" or "s" ("2s", "1500ms", "2.5s"; a bare number is seconds).
// "trigger" takes a list of the fast-charge protocols the charger speaks that runs on over
// the following commas: "trigger=qc,fcp,scp,afc,sfcp" (any subset; "none" for a charger
// without any). "meters=N" (1 to 16) and "key@k=value" (see Scenario::meters). Refused on
// an unknown key or a bad value.
struct ScenarioError {
  enum class Kind { NoValue, UnknownSetting, BadValue };
  Kind kind = Kind::BadValue;
  std::string key;    // the setting (the whole item for NoValue)
  std::string value;  // BadValue: the value given
  // One line in English (the command line's), e.g. "bad value for simulator setting v: x".
  std::string Message(TextLanguage language) const;
};
Result<Done, ScenarioError> ParseScenario(const std::string& list, Scenario& out);

}  // namespace voltarc::sim
