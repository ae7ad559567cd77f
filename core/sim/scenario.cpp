/*
 * Turns the simulator's comma-separated key=value list into a Scenario one setting at a time, with
 * each later item overriding an earlier one. A key with @k is checked on a scratch Scenario and
 * kept as text, and ScenarioForMeter replays those texts onto a copy for meter k. Bare words after
 * a trigger setting extend its protocol list. ParsePdScript turns a ';'-separated script into
 * steps, and ScenarioError::Message explains a refusal with the form ExpectedValue gives for the
 * key.
 */
#include "core/sim/scenario.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

namespace voltarc::sim {
namespace {

// The whole string must be a number. Trailing text, an empty string, infinities and NaN are
// refused.
bool ParseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// from_chars takes no sign or leading space here, and a value past 32 bits fails as out of range.
bool ParseUInt(const std::string& s, std::uint32_t& v) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

// An ms suffix means milliseconds; an s suffix or none means seconds. So "1.5s" gives 1500,
// "250ms" 250 and "2" 2000. The ms test comes first because "ms" also ends in s. Negatives are
// refused, and the result is rounded to whole milliseconds.
bool ParseTimeMs(std::string s, std::int64_t& ms) {
  double scale = 1000.0;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "ms") == 0) {
    scale = 1.0;
    s.resize(s.size() - 2);
  } else if (s.size() > 1 && s.back() == 's') {
    s.pop_back();
  }
  double v;
  if (!ParseDouble(s, v) || v < 0) return false;
  ms = std::int64_t(std::llround(v * scale));
  return true;
}

bool ParsePhase(const std::string& s, BootPhase& p) {
  for (BootPhase x : {BootPhase::Start, BootPhase::Erase, BootPhase::Write, BootPhase::Verify, BootPhase::Info})
    if (s == BootPhaseName(x)) return p = x, true;
  return false;
}

// ORs into bits, so repeated calls build up a set. "none" is accepted and adds nothing, and an
// unknown word leaves bits as they were.
bool ParseChargerProtocol(const std::string& s, unsigned& bits) {
  if (s == "qc") bits |= kChargerQc;
  else if (s == "fcp") bits |= kChargerFcp;
  else if (s == "scp") bits |= kChargerScp;
  else if (s == "afc") bits |= kChargerAfc;
  else if (s == "sfcp") bits |= kChargerSfcp;
  else if (s != "none") return false;
  return true;
}

// Only spaces and tabs are trimmed; a blank string becomes empty.
std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "9V", "6.5V", "6500mV": volts above 0.
bool ParseVolts(std::string s, double& v) {
  // The unit is required, and mV is tested before V. The range is checked on the number before
  // scaling, so "6500mV" is checked as 6500 and stored as 6.5.
  double scale = 1.0;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "mV") == 0) {
    scale = 0.001;
    s.resize(s.size() - 2);
  } else if (s.size() > 1 && s.back() == 'V') {
    s.pop_back();
  } else {
    return false;
  }
  if (!ParseDouble(s, v) || v <= 0 || v > 100000) return false;
  v *= scale;
  return true;
}

// "2A", "500mA": amperes, 0 or more.
bool ParseAmps(std::string s, double& a) {
  // As for volts, the unit is required, but there is no upper limit.
  double scale = 1.0;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "mA") == 0) {
    scale = 0.001;
    s.resize(s.size() - 2);
  } else if (s.size() > 1 && s.back() == 'A') {
    s.pop_back();
  } else {
    return false;
  }
  if (!ParseDouble(s, a) || a < 0) return false;
  a *= scale;
  return true;
}

}  // namespace

std::optional<std::vector<PdScriptStep>> ParsePdScript(const std::string& text) {
  std::vector<PdScriptStep> steps;
  // getline yields no item after a final ';', so that case is caught here.
  if (Trim(text).empty() || Trim(text).back() == ';') return std::nullopt;  // an empty last step
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ';')) {
    item = Trim(item);
    // An empty item, as from ";;", refuses the whole script.
    if (item.empty()) return std::nullopt;
    PdScriptStep step;
    // The last colon splits off the hold time, which is parsed when present. "9V@2A:3s" gives 9 V,
    // 2 A and 3000 ms, and "pps 6500mV:2s" gives a Pps step of 6.5 V held 2000 ms. A bare
    // "hardreset" has no time.
    const auto colon = item.rfind(':');
    std::string what = Trim(item.substr(0, colon));
    if (colon != std::string::npos && !ParseTimeMs(Trim(item.substr(colon + 1)), step.holdMs)) return std::nullopt;
    if (what == "hardreset") {
      step.kind = PdScriptStep::Kind::HardReset;
    } else {
      if (colon == std::string::npos) return std::nullopt;  // a contract is held for a time
      if (what.rfind("pps ", 0) == 0) {
        step.kind = PdScriptStep::Kind::Pps;
        what = Trim(what.substr(4));
      }
      // Amps are optional; the part after '@' is cut off before the volts are read.
      if (const auto at = what.find('@'); at != std::string::npos) {
        double a = 0;
        if (!ParseAmps(what.substr(at + 1), a)) return std::nullopt;
        step.amps = a;
        what.resize(at);
      }
      if (!ParseVolts(what, step.volts)) return std::nullopt;
    }
    steps.push_back(step);
  }
  if (steps.empty()) return std::nullopt;
  return steps;
}

// "?" covers a value outside the five enumerators.
const char* BootPhaseName(BootPhase p) {
  switch (p) {
    case BootPhase::Start: return "start";
    case BootPhase::Erase: return "erase";
    case BootPhase::Write: return "write";
    case BootPhase::Verify: return "verify";
    case BootPhase::Info: return "info";
  }
  return "?";
}

namespace {

// What a setting takes, for the message that refuses a value ("" : see the settings' list).
std::string ExpectedValue(std::string key) {
  // A per-meter key such as v@2 gets the same hint as v. Free-text keys (product, mfr, serial) and
  // unknown keys get "".
  key = key.substr(0, key.find('@'));
  const std::string time = "a time such as 2s or 1500ms";
  const std::string phase = "start, erase, write, verify or info";
  if (key == "v" || key == "i" || key == "dp" || key == "dm" || key == "t" || key == "ripple") return "a number";
  if (key == "vscale" || key == "iscale") return "a number above 0";
  if (key == "fw" || key == "build") return "a whole number";
  if (key == "boot" || key == "deny-open") return "0 or 1";
  if (key == "rate") return "a whole number from 0 to 255";
  if (key == "pd") return "charger, monitor, emarker, 0 or 1";
  if (key == "pd-script") return "steps split by ';', each 9V:3s, 9V@2A:3s, pps 6500mV:2s or hardreset[:T]";
  if (key == "pdrev") return "0, 1, 2 or 3";
  if (key == "state") return "a file path";
  if (key == "late-jitter") return time + ", up to 1h";
  if (key == "silent-after" || key == "silent-live-after" || key == "unplug-at" || key == "replug-at" ||
      key == "zero-read-at" || key == "suspend-at" || key == "resume-at" || key == "late" || key == "boot-rtt")
    return time;
  if (key == "boot-refuse-erase" || key == "boot-refuse-erase-times") return "a whole number from 1 to 1000000";
  if (key == "boot-silent" || key == "boot-zero-read") return phase;
  if (key == "boot-unplug") return "PHASE or PHASE:N, PHASE one of " + phase;
  if (key == "trigger") return "qc, fcp, scp, afc or sfcp, several split by commas";
  if (key == "replug-path") return "same or new";
  if (key == "meters") return "a whole number from 1 to " + std::to_string(kMaxSimMeters);
  return "";
}

}  // namespace

// Only BadValue falls through to the text built below.
std::string ScenarioError::Message(TextLanguage /*language*/) const {
  switch (kind) {
    case Kind::NoValue: return "simulator setting without a value: " + key + " (voltarc-cli help simulate lists them)";
    case Kind::UnknownSetting: return "unknown simulator setting: " + key + " (voltarc-cli help simulate lists them)";
    case Kind::BadValue: break;
  }
  // The meter-count error built at the end of ParseScenario carries its own explanation as the
  // value, so no expected form is added.
  if (value.rfind("there are ", 0) == 0) return "bad value for simulator setting " + key + ": " + value;  // @k past the last meter
  const std::string expected = ExpectedValue(key);
  return "bad value for simulator setting " + key + ": " + value +
         (expected.empty() ? " (voltarc-cli help simulate lists the settings)" : " (expected " + expected + ")");
}
static_assert(DomainError<ScenarioError>);

// Keeps the shared settings with one meter and no per-meter list. For meter 1 and above a state
// path gains the suffix .k, so "sim" becomes "sim.2" for meter 2. Meter k's own items are replayed
// in order afterwards, so they override shared values, and a state@k path is used without the
// suffix.
Scenario ScenarioForMeter(const Scenario& scenario, int meter) {
  Scenario out = scenario;
  out.meters = 1;
  out.meterSettings.clear();
  if (meter > 0 && !out.statePath.empty()) out.statePath += "." + std::to_string(meter);
  for (const auto& [k, item] : scenario.meterSettings)
    if (k == meter) (void)ParseScenario(item, out);  // checked when the list was parsed
  return out;
}

Result<Done, ScenarioError> ParseScenario(const std::string& list, Scenario& out) {
  using Kind = ScenarioError::Kind;
  // When an error is returned, settings before the failing item stay applied to out. Empty items,
  // as from ",,", are skipped.
  std::stringstream ss(list);
  std::string item;
  bool inTriggerList = false;  // bare words after "trigger=" add to its list
  std::string* meterTriggerList = nullptr;  // ... or to "trigger@k="'s
  while (std::getline(ss, item, ',')) {
    if (item.empty()) continue;
    const auto eq = item.find('=');
    // A bare word after trigger@k= is checked on a scratch mask and appended to that meter's
    // stored text. So "trigger@1=qc,fcp" is stored as "trigger=qc,fcp" and replayed whole.
    if (eq == std::string::npos && meterTriggerList) {
      unsigned scratch = 0;
      if (!ParseChargerProtocol(item, scratch)) return ScenarioError{Kind::BadValue, "trigger", item};
      *meterTriggerList += "," + item;
      continue;
    }
    // Cleared before any item that could add to meterSettings, since emplace_back may move the
    // string this points into.
    meterTriggerList = nullptr;
    if (eq == std::string::npos && inTriggerList) {
      if (!ParseChargerProtocol(item, out.chargerProtocols)) return ScenarioError{Kind::BadValue, "trigger", item};
      continue;
    }
    inTriggerList = false;
    // A bare word outside a trigger list is a setting without a value, reported under the word
    // itself.
    if (eq == std::string::npos) return ScenarioError{Kind::NoValue, item, {}};
    const std::string key = item.substr(0, eq), val = item.substr(eq + 1);
    if (const auto at = key.find('@'); at != std::string::npos) {
      // One meter's own setting: checked now on a scratch scenario, applied per meter.
      std::uint32_t k = 0;
      const std::string base = key.substr(0, at);
      // k must be a whole number below kMaxSimMeters, and meters itself cannot be set per meter.
      if (!ParseUInt(key.substr(at + 1), k) || k >= std::uint32_t(kMaxSimMeters) || base == "meters")
        return ScenarioError{Kind::UnknownSetting, key, {}};
      Scenario scratch;
      if (auto r = ParseScenario(base + "=" + val, scratch); !r) {
        ScenarioError e = r.error();
        // The error is renamed to the key as typed, such as v@2 rather than v.
        if (e.key == base) e.key = key;
        return e;
      }
      out.meterSettings.emplace_back(int(k), base + "=" + val);
      if (base == "trigger") meterTriggerList = &out.meterSettings.back().second;
      continue;
    }
    bool ok = true;
    std::int64_t ms = 0;
    std::uint32_t u = 0;
    // Sets the optional only on success, so a bad time leaves it as it was.
    auto time = [&](std::optional<std::int64_t>& dst) {
      ok = ParseTimeMs(val, ms);
      if (ok) dst = ms;
    };
    if (key == "v") ok = ParseDouble(val, out.voltage);
    else if (key == "i") ok = ParseDouble(val, out.current);
    else if (key == "dp") ok = ParseDouble(val, out.dPlus);
    else if (key == "dm") ok = ParseDouble(val, out.dMinus);
    else if (key == "t") ok = ParseDouble(val, out.temperature);
    else if (key == "ripple") ok = ParseDouble(val, out.ripple);
    else if (key == "vscale") ok = ParseDouble(val, out.vscale) && out.vscale > 0;
    else if (key == "iscale") ok = ParseDouble(val, out.iscale) && out.iscale > 0;
    else if (key == "state") { out.statePath = val; ok = !val.empty(); }
    else if (key == "fw") ok = ParseUInt(val, out.firmwareVersion);
    else if (key == "build") ok = ParseUInt(val, out.firmwareBuild);
    else if (key == "product") out.product = val;
    else if (key == "mfr") out.manufacturer = val;
    else if (key == "serial") out.serial = val == "none" ? std::string() : val;
    else if (key == "boot") { ok = ParseUInt(val, u) && u <= 1; out.bootloader = u == 1; }
    else if (key == "rate") { ok = ParseUInt(val, u) && u <= 255; if (ok) out.forcedRate = int(u); }
    else if (key == "pd") {
      // A partner word also sets presence. 0 or 1 sets presence alone and keeps the partner.
      if (val == "charger" || val == "monitor" || val == "emarker") {
        out.pdPresent = true;
        out.pdPartner = val == "charger" ? PdPartner::Charger : val == "monitor" ? PdPartner::Monitor : PdPartner::EMarker;
      } else {
        ok = ParseUInt(val, u) && u <= 1;
        out.pdPresent = u == 1;
      }
    }
    else if (key == "pd-script") {
      auto steps = ParsePdScript(val);
      ok = steps.has_value();
      if (ok) out.pdScript = std::move(*steps);
    }
    else if (key == "pdrev") { ok = ParseUInt(val, u) && u <= 3; out.pdRevision = int(u); }
    else if (key == "silent-after") time(out.silentAfterMs);
    else if (key == "silent-live-after") time(out.silentLiveAfterMs);
    else if (key == "unplug-at") time(out.unplugAtMs);
    else if (key == "replug-at") time(out.replugAtMs);
    else if (key == "zero-read-at") time(out.zeroReadAtMs);
    else if (key == "suspend-at") time(out.suspendAtMs);
    else if (key == "resume-at") time(out.resumeAtMs);
    else if (key == "late") { ok = ParseTimeMs(val, ms); out.lateMs = ms; }
    else if (key == "late-jitter") { ok = ParseTimeMs(val, ms) && ms <= 3600000; out.lateJitterMs = ms; }
    else if (key == "boot-refuse-erase") { ok = ParseUInt(val, u) && u >= 1 && u <= 1000000; out.boot.refuseEraseAt = int(u); }
    else if (key == "boot-refuse-erase-times") { ok = ParseUInt(val, u) && u >= 1 && u <= 1000000; out.boot.refuseEraseTimes = int(u); }
    else if (key == "boot-silent") { BootPhase p; ok = ParsePhase(val, p); if (ok) out.boot.silentIn = p; }
    else if (key == "boot-zero-read") { BootPhase p; ok = ParsePhase(val, p); if (ok) out.boot.zeroReadIn = p; }
    else if (key == "boot-unplug") {
      BootPhase p;
      // "write" unplugs after 1 and "write:3" after 3, with the count between 1 and 1000000.
      const auto colon = val.find(':');
      ok = ParsePhase(val.substr(0, colon), p);
      if (ok && colon != std::string::npos) ok = ParseUInt(val.substr(colon + 1), u) && u >= 1 && u <= 1000000;
      if (ok) {
        out.boot.unplugIn = p;
        out.boot.unplugAfter = colon == std::string::npos ? 1 : int(u);
      }
    }
    else if (key == "boot-rtt") { ok = ParseTimeMs(val, ms); out.boot.roundTripMs = ms; }
    else if (key == "trigger") {
      // Each trigger= starts a fresh set instead of adding to an earlier one. The bare words that
      // follow add to it only if its first word was valid.
      out.chargerProtocols = 0;
      ok = ParseChargerProtocol(val, out.chargerProtocols);
      inTriggerList = ok;
    }
    else if (key == "replug-path") { ok = val == "same" || val == "new"; out.replugNewPath = val == "new"; }
    else if (key == "deny-open") { ok = ParseUInt(val, u) && u <= 1; out.denyOpen = u == 1; }
    else if (key == "meters") { ok = ParseUInt(val, u) && u >= 1 && u <= std::uint32_t(kMaxSimMeters); out.meters = int(u); }
    else {
      return ScenarioError{Kind::UnknownSetting, key, {}};
    }
    if (!ok) return ScenarioError{Kind::BadValue, key, val};
  }
  // Checked after the whole list because meters= may come after a per-meter key. So
  // "v@2=5,meters=2" is refused as v@2 with "there are 2 meters (from 0)".
  for (const auto& [k, setting] : out.meterSettings)
    if (k >= out.meters)
      return ScenarioError{Kind::BadValue, setting.substr(0, setting.find('=')) + "@" + std::to_string(k),
                           "there are " + std::to_string(out.meters) + " meters (from 0)"};
  return Done{};
}

}  // namespace voltarc::sim
