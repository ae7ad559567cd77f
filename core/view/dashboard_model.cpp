/*
 * Turns the meter's live values into dashboard texts and guesses the charging protocol. TakeValues
 * stores values only while no update is pending and sets the flag. Refresh clears it and formats
 * the texts. TakeReport keeps the PD bits of the latest full live report for the guess, which also
 * reads and sets a QC3.0 flag kept across refreshes.
 */
#include "core/view/dashboard_model.h"
#include "core/base/number_format.h"

#include "core/link/layouts.h"

#include <charconv>
#include <cmath>

namespace voltarc {

namespace {

// Both bounds are exclusive: exactly 4.5 V falls outside Between(4.5, v, 5.5).
bool Between(double low, double x, double high) { return low < x && x < high; }

constexpr const char* kNotAvailable = "[ N/A ]";
constexpr const char* kQc3ClassA = "QC3.0 mode Class A 3.6-12V";
constexpr const char* kPdRevisionTexts[4] = {"[ PD 1.0 ]", "[ PD 2.0 ]", "[ PD 3.0 ]", "[ PD 4.0 ]"};

}  // namespace

std::string FormatDashboardVoltage(double volts) { return FormatFixed(volts, 4) + "V"; }

std::string FormatDashboardCurrent(double amps) {
  // -0.5 A becomes "←0.5000A"; magnitudes at or below the threshold get a leading blank instead of
  // an arrow.
  if (amps > kCurrentArrowThresholdA) return "→" + FormatFixed(amps, 4) + "A";
  if (amps < -kCurrentArrowThresholdA) return "←" + FormatFixed(std::fabs(amps), 4) + "A";
  return " " + FormatFixed(std::fabs(amps), 4) + "A";
}

std::string FormatDashboardPower(double watts) {
  // Exactly 99 W keeps four decimals; 120 W gives "120.000W".
  return FormatFixed(watts, watts > kPowerThreeDecimalsAboveW ? 3 : 4) + "W";
}

std::string FormatDashboardTemperature(double celsius) { return FormatFixed(celsius, 1) + " ℃"; }

std::string FormatDashboardDataLines(double dPlus, double dMinus) {
  return FormatFixed(dPlus, 2) + "/" + FormatFixed(dMinus, 2) + "V";
}

std::string GuessProtocol(double v, double dp, double dm, bool pdPresent, int pdRevision, bool& qc3Seen) {
  std::string primary = kNotAvailable;
  std::string secondary;

  // Data-line and charger-signature checks run only near 5 V; a signature match overwrites the
  // data-line text.
  if (Between(4.5, v, 5.5)) {
    // Data-line state.
    if (dp < 0.25) {
      if (dm < 0.25) primary = "BC1.2 DCP | USB2.0 High speed";
    } else if (dp > 3.0) {
      if (dm < 0.25) primary = "USB2.0 Full speed";
    } else if (Between(dp - 0.05, dm, dp + 0.05)) {
      primary = "BC1.2 DCP 1.5A";
    }
    // Charger signature; the D+ ranges are tried in this order.
    if (Between(1.18, dp, 1.3)) {
      if (Between(1.18, dm, 1.3)) primary = "SAMSUNG DCP 2.0A";
    } else if (Between(1.8, dp, 2.2)) {
      if (Between(1.8, dm, 2.2)) primary = "Apple 0.5A";
      else if (Between(2.5, dm, 2.8)) primary = "Apple 1.0A";
    } else if (Between(2.5, dp, 2.8)) {
      if (Between(1.8, dm, 2.2)) {
        primary = "Apple 2.1A";
      } else if (Between(2.5, dm, 2.8)) {
        primary = "Apple 2.4A";
        qc3Seen = false;
      }
    } else if (Between(0.45, dp, 1.2)) {
      if (dm < 0.38) {
        secondary = "QC2.0 5V";
        qc3Seen = false;
      }
    } else if (primary == kNotAvailable) {
      primary = "Unknown Device";
    }
  }

  // Runs at any bus voltage. With both lines above 2.8 V at 12 V, the result depends on whether
  // QC3.0 was seen earlier: Class A if so, else the error text.
  if (dp > 2.8) {
    if (dm > 2.8) {
      if (v > 18) secondary = "QC2.0 Class B 20V";
      else if (qc3Seen) secondary = kQc3ClassA;
      else primary = "QC2.0 Class B 20V (Error)";
    } else if (Between(0.45, dm, 1.2)) {
      secondary = "QC2.0 9V";
    }
  } else if (Between(0.45, dp, 1.0)) {
    if (dm < 0.38) {
      if (v > 8) secondary = "HUAWEI FCP OR SUMSUNG AFC 9V";
    } else if (Between(0.45, dm, 1.0) && v > 10) {
      secondary = "QC2.0 12V";
    } else if (dm > 2.7) {
      // At 9 V this gives Class A; at 15 V, Class B.
      secondary = v < 12.5 ? kQc3ClassA : "QC3.0 mode Class B 3.6-20V";
      qc3Seen = true;
    }
  }

  // PD replaces any QC text; & 3 keeps the index within the four revision texts.
  if (pdPresent) secondary = std::string(" | ") + kPdRevisionTexts[pdRevision & 3];
  return primary + secondary;
}

bool DashboardModel::TakeValues(const LiveValues& values) {
  // Values arriving while an update waits are dropped, not queued.
  if (updatePending_) return false;
  values_ = values;
  updatePending_ = true;
  return true;
}

void DashboardModel::TakeReport(const proto::InReport& report) {
  // The PD bits live in the full live report only (layouts.h).
  const std::span<const std::uint8_t> b(report.data(), report.size());
  // Only bit 0 of each flag counts; the revision keeps two bits.
  pdPresent_ = (layout::Raw(b, layout::kLiveFull.pdPresent) & 1) != 0;
  pdFlags_ = std::uint8_t(layout::Raw(b, layout::kLiveFull.pdFlags) & 1);
  pdRevision_ = int(layout::Raw(b, layout::kLiveFull.pdRevision) & 3);
}

DashboardTexts DashboardModel::Refresh() {
  updatePending_ = false;
  DashboardTexts t;
  t.voltage = FormatDashboardVoltage(values_.voltage);
  t.current = FormatDashboardCurrent(values_.current);
  t.power = FormatDashboardPower(values_.power);
  t.temperature = FormatDashboardTemperature(values_.temperature);
  t.dataLines = FormatDashboardDataLines(values_.dPlus, values_.dMinus);
  t.protocol = GuessProtocol(values_.voltage, values_.dPlus, values_.dMinus, pdPresent_, pdRevision_, qc3Seen_);
  return t;
}

}  // namespace voltarc
