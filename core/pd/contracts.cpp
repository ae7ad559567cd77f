/*
 * Works out the power contracts of a captured power-delivery session and measures each one against
 * the voltage and current samples. WorkOutContracts walks the capture rows in order, opening a
 * contract at each PS_RDY that follows an accepted Request and closing it at the next one, a hard
 * reset, the end of the recording or a VBUS drop below the detach level; Measure then fills in
 * settling time, tolerance and over-current checks and trapezoid figures. Every sample search
 * assumes the samples are sorted by ascending seconds. The contracts leave as table cells, CSV or
 * JSON, and ContractFromJson reads the JSON back.
 */
#include "core/pd/contracts.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/base/number_format.h"
#include "core/pd/timeline.h"

namespace voltarc::pd {

namespace {

// Recording times are in days; SamplesOf multiplies by this to get seconds.
constexpr double kSecondsPerDay = 86400;

// The value of the samples at `t` (linear between the two around it; t inside the samples).
ContractSample At(std::span<const ContractSample> s, double t) {
  // Finds the first sample at or after t; before the first or past the last sample, the nearest
  // end sample is returned unchanged, its own seconds included.
  const auto it = std::lower_bound(s.begin(), s.end(), t, [](const ContractSample& a, double v) { return a.seconds < v; });
  if (it == s.begin()) return *it;
  if (it == s.end()) return s.back();
  const ContractSample& b = *it;
  const ContractSample& a = *(it - 1);
  const double span = b.seconds - a.seconds;
  // f is the share of the way from a to b: a at 1 s with 5 V, b at 2 s with 9 V and t = 1.25 s
  // give f = 0.25 and 6 V. Two samples at one time yield b's values.
  const double f = span > 0 ? (t - a.seconds) / span : 1.0;
  return {t, a.volts + f * (b.volts - a.volts), a.amps + f * (b.amps - a.amps)};
}

// The samples of [from, to], with interpolated values at both ends.
std::vector<ContractSample> Window(std::span<const ContractSample> s, double from, double to) {
  std::vector<ContractSample> w;
  if (s.empty()) return w;
  // Clamps the window to the samples' own time range so At never extrapolates; a window wholly
  // outside that range comes back empty.
  from = std::max(from, s.front().seconds);
  to = std::min(to, s.back().seconds);
  if (to < from) return w;
  w.push_back(At(s, from));
  // Only samples strictly between from and to are copied, since the interpolated end points
  // already stand for any sample lying exactly on them.
  const auto first = std::upper_bound(s.begin(), s.end(), from, [](double v, const ContractSample& a) { return v < a.seconds; });
  for (auto it = first; it != s.end() && it->seconds < to; ++it) w.push_back(*it);
  // A zero-width window keeps its single point rather than repeating it.
  if (to > from) w.push_back(At(s, to));
  return w;
}

double RoundTo(double v, int decimals) {
  // Rounds half away from zero at the given decimals: 4.99951 at 3 decimals scales to 4999.51,
  // rounds to 5000 and gives 5.
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

// Labels round voltages and currents to millivolts and milliamps before formatting.
std::string VoltsText(double v) { return FormatTrimmed(RoundTo(v, 3), 3) + "V"; }
std::string AmpsText(double a) { return FormatTrimmed(RoundTo(a, 3), 3) + "A"; }

// What an accepted request asked for.
struct Asked {
  SupplyKind supply = SupplyKind::Fixed;
  double volts = 0, maxAmps = 0;
  std::string pdo;
  // known stays false when the capture has no source PDO for the request; the other fields then
  // keep their defaults.
  bool known = false;
};

Asked WhatWasAsked(const PdCaptureRecord& request, const RequestContext& context) {
  Asked a;
  // Without the source PDO nothing is known; otherwise p is that PDO and r is the request's first
  // data object, which carries the chosen current and, for PPS and AVS, the chosen voltage.
  if (!context.pdo) return a;
  const std::uint32_t p = *context.pdo;
  const std::uint32_t r = request.object(0);
  a.known = true;
  // Each text begins with the kind's name and a space, which ContractPdoCell relies on to
  // translate that word.
  switch (PdoKind(kPdoKind.Of(p))) {
    case PdoKind::Fixed:
      a.supply = SupplyKind::Fixed;
      a.volts = fixed_pdo::kVoltage.Value(p);
      a.maxAmps = rdo::kFixedMax.Value(r);
      a.pdo = "fixed " + VoltsText(a.volts) + " " + AmpsText(fixed_pdo::kCurrent.Value(p));
      break;
    case PdoKind::Variable:
      a.supply = SupplyKind::Variable;
      a.volts = variable_pdo::kMaxVoltage.Value(p);
      a.maxAmps = rdo::kFixedMax.Value(r);
      a.pdo = "variable " + FormatTrimmed(variable_pdo::kMinVoltage.Value(p), 2) + "-" + VoltsText(a.volts) + " " +
              AmpsText(variable_pdo::kCurrent.Value(p));
      break;
    // A battery request sets no current limit here, so maxAmps stays 0 and Measure skips its
    // over-current check.
    case PdoKind::Battery:
      a.supply = SupplyKind::Battery;
      a.volts = battery_pdo::kMaxVoltage.Value(p);
      a.pdo = "battery " + FormatTrimmed(battery_pdo::kMinVoltage.Value(p), 2) + "-" + VoltsText(a.volts) + " " +
              FormatTrimmed(battery_pdo::kPower.Value(p), 2) + "W";
      break;
    case PdoKind::Augmented:
      // Any augmented PDO that is not SPR PPS is treated as AVS.
      if (ApdoKind(kApdoKind.Of(p)) == ApdoKind::SprPps) {
        a.supply = SupplyKind::Pps;
        a.volts = rdo::kPpsVoltage.Value(r);
        a.pdo = "pps " + FormatTrimmed(pps_apdo::kMinVoltage.Value(p), 2) + "-" +
                VoltsText(pps_apdo::kMaxVoltage.Value(p)) + " " + AmpsText(pps_apdo::kCurrent.Value(p));
      } else {
        a.supply = SupplyKind::Avs;
        a.volts = rdo::kAvsVoltage.Value(r);
        a.pdo =
            "avs " + FormatTrimmed(avs_apdo::kMinVoltage.Value(p), 2) + "-" + VoltsText(avs_apdo::kMaxVoltage.Value(p));
      }
      // Both programmable kinds read their current limit from the same request field.
      a.maxAmps = rdo::kPpsCurrent.Value(r);
      break;
  }
  return a;
}

// PPS and AVS contracts take their tolerance from kProgrammableTolerance; all other kinds take it
// from kFixedTolerance.
bool Programmable(SupplyKind k) { return k == SupplyKind::Pps || k == SupplyKind::Avs; }

// Figures of one span: extremes, time-weighted means, energy in watt-seconds and charge in
// ampere-seconds.
struct Extremes {
  double vMin = 0, vMax = 0, iMin = 0, iMax = 0;
  double vMean = 0, iMean = 0;
  double energyWs = 0, chargeAs = 0;
};

// Trapezoid figures of `s` over [from, to] (values at both ends interpolated); nothing
// when no sample lies there.
std::optional<Extremes> Figures(std::span<const ContractSample> s, double from, double to) {
  const std::vector<ContractSample> w = Window(s, from, to);
  if (w.empty()) return std::nullopt;
  Extremes e;
  // Extremes of the samples themselves, as the tolerance check sees them; the values
  // interpolated at the ends only when no sample lies inside.
  const auto begin = std::lower_bound(s.begin(), s.end(), from, [](const ContractSample& a, double t) { return a.seconds < t; });
  const auto stop = std::upper_bound(begin, s.end(), to, [](double t, const ContractSample& a) { return t < a.seconds; });
  // A window from 1.2 s to 1.4 s between samples at 1 s and 2 s holds no sample, so its extremes
  // come from the two interpolated points.
  const std::span<const ContractSample> inside = begin < stop ? std::span(begin, stop) : std::span(w);
  e.vMin = e.vMax = inside.front().volts;
  e.iMin = e.iMax = inside.front().amps;
  for (const ContractSample& x : inside) {
    e.vMin = std::min(e.vMin, x.volts);
    e.vMax = std::max(e.vMax, x.volts);
    e.iMin = std::min(e.iMin, x.amps);
    e.iMax = std::max(e.iMax, x.amps);
  }
  double v = 0, i = 0, p = 0;
  // Trapezoid rule per interval: 0 s at 5 V, 1 A and 2 s at 5 V, 3 A give a charge of 2*(1+3)/2 =
  // 4 As, an energy of 2*(5+15)/2 = 20 Ws and a mean current of 2 A.
  for (std::size_t k = 1; k < w.size(); ++k) {
    const double dt = w[k].seconds - w[k - 1].seconds;
    v += dt * (w[k].volts + w[k - 1].volts) / 2;
    i += dt * (w[k].amps + w[k - 1].amps) / 2;
    // Power is integrated from each point's own V*I, not from mean volts times mean amps.
    p += dt * (w[k].volts * w[k].amps + w[k - 1].volts * w[k - 1].amps) / 2;
  }
  const double span = w.back().seconds - w.front().seconds;
  // A zero-width window has no duration to divide by, so its one value serves as the mean.
  e.vMean = span > 0 ? v / span : w.front().volts;
  e.iMean = span > 0 ? i / span : w.front().amps;
  e.energyWs = p;
  // The current integral is the charge, so it is reused rather than summed twice.
  e.chargeAs = i;
  return e;
}

// Figures of `c` over [c.start, c.start + c.duration] of `s`.
void Measure(Contract& c, std::span<const ContractSample> s) {
  const double end = c.start + c.duration;
  // Counts every sample from start to end, with both ends inclusive.
  c.samples = std::size_t(std::count_if(s.begin(), s.end(), [&](const ContractSample& x) {
    return x.seconds >= c.start && x.seconds <= end;
  }));
  const std::optional<Extremes> whole = Figures(s, c.start, end);
  // Without any sample in range, every later figure and check keeps its default.
  if (!whole) return;
  // Dividing by 3600 turns watt-seconds and ampere-seconds into watt-hours and ampere-hours.
  c.energyWh = whole->energyWs / 3600;
  c.chargeAh = whole->chargeAs / 3600;

  c.toleranceVolts = c.volts * (Programmable(c.supply) ? kProgrammableTolerance : kFixedTolerance);
  c.toleranceRule = Programmable(c.supply) ? "requested +-5%" : "fixed +-5%";
  // The 1e-9 V slack keeps a sample lying exactly on the band edge inside, despite floating-point
  // rounding.
  const auto inside = [&](const ContractSample& x) { return std::fabs(x.volts - c.volts) <= c.toleranceVolts + 1e-9; };
  // Settled: inside the band from a sample on, for the hold time or to the end.
  const auto first = std::lower_bound(s.begin(), s.end(), c.start, [](const ContractSample& a, double t) { return a.seconds < t; });
  // Each inside sample starts a run that grows while samples stay inside the band, within the
  // contract, and less than the hold time after the run's first sample.
  for (auto it = first; it != s.end() && it->seconds <= end; ++it) {
    if (!inside(*it)) continue;
    auto run = it;
    while (run != s.end() && run->seconds <= end && inside(*run) && run->seconds - it->seconds < kSettleHoldSeconds) ++run;
    // The run counts as settled when it reached the last sample, the contract's end or the hold
    // time; otherwise an outside sample broke it.
    if (run == s.end() || run->seconds > end || run->seconds - it->seconds >= kSettleHoldSeconds) {
      c.settle = it->seconds - c.start;
      break;
    }
    // The loop's ++it then steps past the outside sample at run, which cannot start a run.
    it = run;  // the run broke at `run`: go on after it
  }
  const double settledAt = c.settle ? c.start + *c.settle : end;
  // The check stops at the next contract's Accept, since VBUS may move toward the next voltage
  // from there, but never before settling nor after the end: settled at 10.2 s, end at 15 s and
  // next Accept at 14.9 s give 14.9 s.
  const double checkedUntil = c.nextAccept ? std::max(settledAt, std::min(end, *c.nextAccept)) : end;
  // A contract that never settled counts as outside tolerance.
  c.vbusOutside = !c.settle;
  for (auto it = first; it != s.end() && it->seconds <= end; ++it) {
    if (it->seconds >= settledAt && it->seconds <= checkedUntil && !inside(*it)) c.vbusOutside = true;
    // The current limit applies across the whole contract, transitions included, and to current in
    // either direction; a limit of 0 means no check.
    if (c.maxAmps > 0 && std::fabs(it->amps) > c.maxAmps + 1e-9) c.overCurrent = true;
  }

  // The figures of the span the check looked at; a contract whose VBUS never settled has
  // no such span, so its figures are those of the whole contract.
  const std::optional<Extremes> checked = c.settle ? Figures(s, settledAt, checkedUntil) : whole;
  // Figures returns nothing only for an empty window, and the whole contract's figures are then
  // the fallback.
  const Extremes& f = checked ? *checked : *whole;
  c.vMean = f.vMean, c.vMin = f.vMin, c.vMax = f.vMax;
  c.iMean = f.iMean, c.iMin = f.iMin, c.iMax = f.iMax;
  // Transition extremes cover the spans from PS_RDY to settling and from the next Accept to the
  // end, merged into one minimum and one maximum.
  if (c.settle) {
    const auto widen = [&](double from, double to) {
      // Zero-width spans, such as a settle at the very first sample, add nothing.
      if (!(to > from)) return;
      const std::optional<Extremes> t = Figures(s, from, to);
      if (!t) return;
      c.transitionVMin = c.transitionVMin ? std::min(*c.transitionVMin, t->vMin) : t->vMin;
      c.transitionVMax = c.transitionVMax ? std::max(*c.transitionVMax, t->vMax) : t->vMax;
    };
    widen(c.start, settledAt);
    widen(checkedUntil, end);
  }
}

}  // namespace

// Each point's time in days becomes seconds: 0.5 becomes 43200.
std::vector<ContractSample> SamplesOf(std::span<const RecordingPoint> points) {
  std::vector<ContractSample> out;
  out.reserve(points.size());
  for (const RecordingPoint& p : points) out.push_back({p.time * kSecondsPerDay, p.voltage, p.current});
  return out;
}

std::vector<ContractSample> SamplesOf(const PointSource& points) {
  std::vector<ContractSample> out(points.Count());
  // Reads the source in chunks of 4096 points; 10000 points come in reads of 4096, 4096 and 1808.
  std::vector<RecordingPoint> chunk(4096);
  for (std::size_t first = 0; first < out.size(); first += chunk.size()) {
    const std::size_t n = std::min(chunk.size(), out.size() - first);
    points.Read(first, n, chunk.data());
    for (std::size_t k = 0; k < n; ++k)
      out[first + k] = {chunk[k].time * kSecondsPerDay, chunk[k].voltage, chunk[k].current};
  }
  return out;
}

const char* SupplyKindName(SupplyKind kind) {
  switch (kind) {
    case SupplyKind::Fixed: return "fixed";
    case SupplyKind::Battery: return "battery";
    case SupplyKind::Variable: return "variable";
    case SupplyKind::Pps: return "pps";
    case SupplyKind::Avs: return "avs";
  }
  // Reached only for a value that matches no case.
  return "fixed";
}

const char* ContractEndName(ContractEnd end) {
  switch (end) {
    case ContractEnd::NextContract: return "next-contract";
    case ContractEnd::HardReset: return "hard-reset";
    case ContractEnd::Detach: return "detach";
    case ContractEnd::EndOfRecording: return "end";
  }
  return "end";
}

std::vector<Contract> WorkOutContracts(const PdCaptureStore& store, double offsetSeconds,
                                       std::span<const ContractSample> samples) {
  std::vector<Contract> out;
  // open is the contract being built; only close pushes it to out, after setting its duration and
  // end reason.
  std::optional<Contract> open;
  std::optional<Asked> asked;          // the last Request, until answered
  bool accepted = false;              // ... and its Accept came
  double acceptedAt = 0;
  double lastSeen = 0;
  const auto close = [&](double at, ContractEnd why) {
    if (!open) return;
    // Durations never go below zero, even when at precedes the start.
    open->duration = std::max(0.0, at - open->start);
    open->end = why;
    out.push_back(*open);
    open.reset();
  };
  // Rows are walked in the store's row order and mapped to record indexes, not walked in record
  // order.
  for (std::size_t row = 0; row < store.rowCount(); ++row) {
    const std::size_t index = store.RecordOfRow(row);
    const PdCaptureRecord& r = store.RecordAt(index);
    const auto kind = TimelineKindOf(r);
    // Records with no timeline kind play no part in contracts.
    if (!kind) continue;
    const double t = TimelineSeconds(r, offsetSeconds);
    // lastSeen supplies the recording's end when there are no samples.
    lastSeen = std::max(lastSeen, t);
    switch (*kind) {
      // A new Request replaces any pending one and waits for its own Accept.
      case TimelineKind::Request:
        asked = WhatWasAsked(r, store.ContextOf(index));
        accepted = false;
        break;
      case TimelineKind::Accept:
        // An Accept without a pending Request is ignored.
        if (asked) accepted = true, acceptedAt = t;
        break;
      case TimelineKind::Reject:
        asked.reset();
        accepted = false;
        break;
      case TimelineKind::PsRdy:
        // Only a PS_RDY after an accepted Request starts a contract; the contract open so far ends
        // here, and its check stops at this contract's Accept.
        if (asked && accepted) {
          if (open) open->nextAccept = acceptedAt;
          close(t, ContractEnd::NextContract);
          Contract c;
          // Numbered from 1 after the previous contract was pushed, so indexes follow output order
          // without gaps.
          c.index = int(out.size()) + 1;
          c.supply = asked->supply;
          c.volts = asked->volts;
          c.maxAmps = asked->maxAmps;
          c.pdo = asked->known ? asked->pdo : "unknown";
          c.start = t;
          c.acceptToPsRdy = t - acceptedAt;
          c.psRdyRow = row;
          open = c;
        }
        // Every PS_RDY uses up the pending Request, whether or not it opened a contract.
        asked.reset();
        accepted = false;
        break;
      case TimelineKind::HardReset:
        // A hard reset ends the open contract and drops any pending Request, so the next contract
        // needs a new Request, Accept and PS_RDY.
        close(t, ContractEnd::HardReset);
        asked.reset();
        accepted = false;
        break;
      default:
        break;
    }
  }
  // The last contract ends at the last sample, or at its own start if that is later, which leaves
  // zero length; without samples it ends at the last timeline record.
  close(samples.empty() ? lastSeen : std::max(samples.back().seconds, open ? open->start : 0.0),
        ContractEnd::EndOfRecording);

  // A detach (VBUS gone) ends a contract early; the figures follow.
  for (Contract& c : out) {
    const auto first = std::lower_bound(samples.begin(), samples.end(), c.start,
                                        [](const ContractSample& a, double t) { return a.seconds < t; });
    // The first sample below kDetachVolts inside the contract cuts it short there, before Measure
    // looks at the samples.
    for (auto it = first; it != samples.end() && it->seconds <= c.start + c.duration; ++it) {
      if (it->volts < kDetachVolts) {
        c.duration = it->seconds - c.start;
        c.end = ContractEnd::Detach;
        break;
      }
    }
    Measure(c, samples);
  }
  return out;
}

namespace {

// One CSV column: its header name and the function that formats a contract's cell.
struct CsvColumn {
  const char* name;
  std::string (*text)(const Contract&);
};

// Absent optional values become empty cells.
std::string Opt(const std::optional<double>& v, int decimals) { return v ? FormatTrimmed(*v, decimals) : ""; }

// The order here sets the column order of both the header and every row.
const CsvColumn kCsvColumns[] = {
    {"index", [](const Contract& c) { return std::to_string(c.index); }},
    {"supply", [](const Contract& c) { return std::string(SupplyKindName(c.supply)); }},
    {"pdo", [](const Contract& c) { return c.pdo; }},
    {"volts", [](const Contract& c) { return FormatTrimmed(c.volts, 4); }},
    {"max_amps", [](const Contract& c) { return FormatTrimmed(c.maxAmps, 4); }},
    {"start_s", [](const Contract& c) { return FormatTrimmed(c.start, 6); }},
    {"duration_s", [](const Contract& c) { return FormatTrimmed(c.duration, 6); }},
    {"accept_to_ps_rdy_s", [](const Contract& c) { return Opt(c.acceptToPsRdy, 6); }},
    {"ps_rdy_to_settled_s", [](const Contract& c) { return Opt(c.settle, 6); }},
    {"vbus_mean_v", [](const Contract& c) { return FormatTrimmed(c.vMean, 6); }},
    {"vbus_min_v", [](const Contract& c) { return FormatTrimmed(c.vMin, 6); }},
    {"vbus_max_v", [](const Contract& c) { return FormatTrimmed(c.vMax, 6); }},
    {"ibus_mean_a", [](const Contract& c) { return FormatTrimmed(c.iMean, 6); }},
    {"ibus_min_a", [](const Contract& c) { return FormatTrimmed(c.iMin, 6); }},
    {"ibus_max_a", [](const Contract& c) { return FormatTrimmed(c.iMax, 6); }},
    {"energy_wh", [](const Contract& c) { return FormatTrimmed(c.energyWh, 9); }},
    {"charge_ah", [](const Contract& c) { return FormatTrimmed(c.chargeAh, 9); }},
    {"tolerance", [](const Contract& c) { return c.toleranceRule; }},
    {"tolerance_v", [](const Contract& c) { return FormatTrimmed(c.toleranceVolts, 4); }},
    {"vbus_outside_tolerance", [](const Contract& c) { return std::string(c.vbusOutside ? "yes" : "no"); }},
    {"over_current", [](const Contract& c) { return std::string(c.overCurrent ? "yes" : "no"); }},
    {"samples", [](const Contract& c) { return std::to_string(c.samples); }},
    {"end", [](const Contract& c) { return std::string(ContractEndName(c.end)); }},
    {"transition_vbus_min_v", [](const Contract& c) { return Opt(c.transitionVMin, 6); }},
    {"transition_vbus_max_v", [](const Contract& c) { return Opt(c.transitionVMax, 6); }},
};

}  // namespace

std::string ContractCellText(const Contract& c, ContractColumn column) {
  // Converts seconds to milliseconds with one decimal, so 0.0123 s becomes 12.3; an absent value
  // gives an empty cell.
  const auto ms = [](const std::optional<double>& s) { return s ? FormatTrimmed(*s * 1000, 1) : std::string(); };
  switch (column) {
    case ContractColumn::Index: return std::to_string(c.index);
    case ContractColumn::Pdo:
      // PPS and AVS ranges get the requested voltage appended after an @.
      return c.supply == SupplyKind::Pps || c.supply == SupplyKind::Avs ? c.pdo + " @ " + VoltsText(c.volts) : c.pdo;
    case ContractColumn::Start:
      return FormatTrimmed(c.start, 3);
    case ContractColumn::Duration:
      return FormatTrimmed(c.duration, 3);
    case ContractColumn::AcceptToPsRdy: return ms(c.acceptToPsRdy);
    case ContractColumn::Settle: return ms(c.settle);
    case ContractColumn::Transition:
      return c.transitionVMin && c.transitionVMax
                 ? FormatFixed(*c.transitionVMin, 3) + " / " + FormatFixed(*c.transitionVMax, 3)
                 : std::string();
    case ContractColumn::Vbus: return FormatFixed(c.vMean, 3) + " / " + FormatFixed(c.vMin, 3) + " / " + FormatFixed(c.vMax, 3);
    case ContractColumn::Ibus: return FormatFixed(c.iMean, 3) + " / " + FormatFixed(c.iMin, 3) + " / " + FormatFixed(c.iMax, 3);
    case ContractColumn::Energy: return FormatFixed(c.energyWh, 6);
    case ContractColumn::Charge: return FormatFixed(c.chargeAh, 6);
    // A check mark means the check passed; a cross means it failed.
    case ContractColumn::VbusCheck: return c.vbusOutside ? "×" : "✓";
    case ContractColumn::CurrentCheck: return c.overCurrent ? "×" : "✓";
  }
  return {};
}

Text ContractPdoCell(const Contract& c) {
  // The core's PDO text starts with the kind's name; the window translates that word.
  const std::string text = ContractCellText(c, ContractColumn::Pdo);
  const std::size_t space = text.find(' ');
  // Text whose first word is not the kind's name, such as "unknown", which has no space at all, is
  // shown untranslated.
  if (space == std::string::npos || text.substr(0, space) != SupplyKindName(c.supply)) return Text::Verbatim(text);
  // kSupplyKindTexts is indexed by the enum's numeric value, and the text after the first space
  // fills its template.
  return Text(kSupplyKindTexts[std::size_t(c.supply)]).Arg(text.substr(space + 1));
}

std::string ContractsCsv(const std::vector<Contract>& contracts) {
  std::string s;
  // Header row: column names joined by commas, with the CRLF line end that every row also uses.
  for (const auto& col : kCsvColumns) s += (s.empty() ? "" : ",") + std::string(col.name);
  s += "\r\n";
  for (const Contract& c : contracts) {
    bool firstCol = true;
    for (const auto& col : kCsvColumns) {
      if (!firstCol) s += ',';
      firstCol = false;
      s += col.text(c);
    }
    s += "\r\n";
  }
  return s;
}

Json ContractJson(const Contract& c) {
  // The same decimals as the CSV: the figures carry no digits the samples do not have.
  const auto n = [](double v, int decimals) { return Json(RoundTo(v, decimals) + 0.0); };
  // Absent optional values are written as JSON null.
  const auto opt = [&](const std::optional<double>& v, int decimals) { return v ? n(*v, decimals) : Json(nullptr); };
  // The transition is written only when both bounds exist, otherwise as null.
  Json transition = c.transitionVMin && c.transitionVMax
                        ? Json::MakeObject().Set("min", n(*c.transitionVMin, 6)).Set("max", n(*c.transitionVMax, 6))
                        : Json(nullptr);
  return Json::MakeObject()
      .Set("index", c.index)
      .Set("supply", SupplyKindName(c.supply))
      .Set("pdo", c.pdo)
      .Set("volts", n(c.volts, 4))
      .Set("max_amps", n(c.maxAmps, 4))
      .Set("start_s", n(c.start, 6))
      .Set("duration_s", n(c.duration, 6))
      .Set("accept_to_ps_rdy_s", opt(c.acceptToPsRdy, 6))
      .Set("ps_rdy_to_settled_s", opt(c.settle, 6))
      .Set("vbus_v", Json::MakeObject().Set("mean", n(c.vMean, 6)).Set("min", n(c.vMin, 6)).Set("max", n(c.vMax, 6)))
      .Set("ibus_a", Json::MakeObject().Set("mean", n(c.iMean, 6)).Set("min", n(c.iMin, 6)).Set("max", n(c.iMax, 6)))
      .Set("transition_vbus_v", std::move(transition))
      .Set("energy_wh", n(c.energyWh, 9))
      .Set("charge_ah", n(c.chargeAh, 9))
      .Set("tolerance", c.toleranceRule)
      .Set("tolerance_v", n(c.toleranceVolts, 4))
      .Set("vbus_outside_tolerance", c.vbusOutside)
      .Set("over_current", c.overCurrent)
      .Set("samples", c.samples)
      .Set("end", ContractEndName(c.end))
      .Set("ps_rdy_row", c.psRdyRow);
}

Json ContractsJson(const std::vector<Contract>& contracts) {
  Json list = Json::MakeArray();
  for (const Contract& c : contracts) list.Push(ContractJson(c));
  return Json::MakeObject()
      .Set("tolerance", Json::MakeObject()
                            .Set("fixed", "+-5% of the PDO voltage")
                            .Set("pps_avs", "+-5% of the requested voltage")
                            .Set("settle_hold_s", kSettleHoldSeconds))
      .Set("contracts", std::move(list));
}

std::optional<Contract> ContractFromJson(const Json& j) {
  if (!j.isObject()) return std::nullopt;
  // num reads a numeric member of any object; text and flag read string and bool members of j
  // only. Each returns nothing when the key is absent or holds another type.
  const auto num = [&](const Json& o, const char* key) -> std::optional<double> {
    const Json* v = o.Find(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return v->number();
  };
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const Json* v = j.Find(key);
    if (!v || !v->isString()) return std::nullopt;
    return v->string();
  };
  const auto flag = [&](const char* key) -> std::optional<bool> {
    const Json* v = j.Find(key);
    if (!v || !v->isBool()) return std::nullopt;
    return v->boolean();
  };
  // optNum treats null as absent, fails on a missing key or a non-number, and otherwise stores the
  // number.
  const auto optNum = [&](const char* key, std::optional<double>& out) {
    const Json* v = j.Find(key);
    if (!v) return false;
    if (v->isNull()) return true;
    if (!v->isNumber()) return false;
    out = v->number();
    return true;
  };
  Contract c;
  const Json* vb = j.Find("vbus_v");
  const Json* ib = j.Find("ibus_a");
  const auto index = num(j, "index"), volts = num(j, "volts"), amps = num(j, "max_amps"), start = num(j, "start_s"),
             duration = num(j, "duration_s"), wh = num(j, "energy_wh"), ah = num(j, "charge_ah"),
             tol = num(j, "tolerance_v"), samples = num(j, "samples"), row = num(j, "ps_rdy_row");
  const auto supply = text("supply"), pdo = text("pdo"), rule = text("tolerance"), end = text("end");
  const auto outside = flag("vbus_outside_tolerance"), over = flag("over_current");
  // Every required member must be present with the right type, and both the VBUS and IBUS groups
  // must be objects, or the contract is rejected.
  if (!index || !volts || !amps || !start || !duration || !wh || !ah || !tol || !samples || !row || !supply || !pdo ||
      !rule || !end || !outside || !over || !vb || !ib || !vb->isObject() || !ib->isObject())
    return std::nullopt;
  const auto vMean = num(*vb, "mean"), vMin = num(*vb, "min"), vMax = num(*vb, "max");
  const auto iMean = num(*ib, "mean"), iMin = num(*ib, "min"), iMax = num(*ib, "max");
  if (!vMean || !vMin || !vMax || !iMean || !iMin || !iMax) return std::nullopt;
  // Both timing members must be present, though either may be null.
  if (!optNum("accept_to_ps_rdy_s", c.acceptToPsRdy) || !optNum("ps_rdy_to_settled_s", c.settle)) return std::nullopt;
  // Written since the transitions got their own figures; older files lack it.
  if (const Json* t = j.Find("transition_vbus_v"); t && t->isObject()) {
    // A missing or non-object transition leaves both bounds unset; a missing or non-numeric bound
    // inside it leaves only that bound unset.
    c.transitionVMin = num(*t, "min");
    c.transitionVMax = num(*t, "max");
  }
  bool supplyKnown = false;
  // Names map back to enumerators through SupplyKindName and ContractEndName, so only names those
  // functions write are accepted.
  for (SupplyKind k : {SupplyKind::Fixed, SupplyKind::Battery, SupplyKind::Variable, SupplyKind::Pps, SupplyKind::Avs})
    if (*supply == SupplyKindName(k)) c.supply = k, supplyKnown = true;
  bool endKnown = false;
  for (ContractEnd e : {ContractEnd::NextContract, ContractEnd::HardReset, ContractEnd::Detach, ContractEnd::EndOfRecording})
    if (*end == ContractEndName(e)) c.end = e, endKnown = true;
  // Rejects unknown names, indexes below 1, and negative sample counts or rows before any of them
  // is cast to an integer.
  if (!supplyKnown || !endKnown || *index < 1 || *samples < 0 || *row < 0) return std::nullopt;
  c.index = int(*index);
  c.volts = *volts;
  c.maxAmps = *amps;
  c.pdo = *pdo;
  c.start = *start;
  c.duration = *duration;
  c.samples = std::size_t(*samples);
  c.vMean = *vMean, c.vMin = *vMin, c.vMax = *vMax;
  c.iMean = *iMean, c.iMin = *iMin, c.iMax = *iMax;
  c.energyWh = *wh;
  c.chargeAh = *ah;
  c.toleranceVolts = *tol;
  c.toleranceRule = *rule;
  c.vbusOutside = *outside;
  c.overCurrent = *over;
  c.psRdyRow = std::size_t(*row);
  return c;
}

}  // namespace voltarc::pd
