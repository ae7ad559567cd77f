// The simulated meter's scenario: its load, identity and the faults it plays out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace voltarc::sim {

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
  std::optional<int> forcedRate;    // reports this sample-rate index whatever the client set
  bool pdPresent = false;
  int pdRevision = 2;               // 0 to 3: PD 1.0 to PD 4.0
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
  bool denyOpen = false;                          // the meter is there but may not be opened
};

// Parses "key=value,key=value". Keys: v, i, dp, dm, t, ripple, vscale, iscale, state, fw,
// build, product, mfr, boot, rate, pd, pdrev, silent-after, silent-live-after, unplug-at, replug-at, replug-path
// (same|new), zero-read-at, suspend-at, resume-at, late. Times take "ms" or "s"
// ("2s", "1500ms", "2.5s"; a bare number is seconds). Returns false with `error` set
// on an unknown key or a bad value.
bool ParseScenario(const std::string& list, Scenario& out, std::string& error);

}  // namespace voltarc::sim
