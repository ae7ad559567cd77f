// The dashboard's rules: the texts of the six live values and the guess of the charging
// protocol from the data-line voltages, the bus voltage and the meter's PD status. The
// panel only draws what this model says.
#pragma once
#include <string>

#include "core/link/live.h"
#include "core/link/protocol.h"

namespace voltarc {

inline constexpr int kDashboardRefreshMs = 50;

// Currents closer to zero than this are shown without a direction arrow.
inline constexpr double kCurrentArrowThresholdA = 0.00005;
// Powers above this are shown with three decimals instead of four.
inline constexpr double kPowerThreeDecimalsAboveW = 99.0;


std::string FormatDashboardVoltage(double volts);        // "%0.4fV"
std::string FormatDashboardCurrent(double amps);         // "→%0.4fA", "←%0.4fA" or " %0.4fA"
std::string FormatDashboardPower(double watts);          // "%0.3fW" above 99 W, else "%0.4fW"
std::string FormatDashboardTemperature(double celsius);  // "%0.1f ℃"
std::string FormatDashboardDataLines(double dPlus, double dMinus);  // "%0.2f/%0.2fV"

// The protocol guess. `qc3Seen` lives for the whole program run: the guess both reads and
// sets it. `pdRevision` is 0 to 3 (PD 1.0 to PD 4.0).
std::string GuessProtocol(double voltage, double dPlus, double dMinus, bool pdPresent, int pdRevision,
                          bool& qc3Seen);

struct DashboardTexts {
  std::string voltage;
  std::string current;
  std::string power;
  std::string temperature;
  std::string dataLines;
  std::string protocol;
};

// The panel's state: values taken at most once per refresh, the PD bits of the last
// live-data reply, and the QC3.0 flag of the run.
class DashboardModel {
 public:
  // Takes the values unless an update is pending. True when taken: the view then
  // (re)starts its refresh timer.
  bool TakeValues(const LiveValues& values);
  // Reads the PD bits of a live-data reply.
  void TakeReport(const proto::InReport& report);
  // The refresh timer fired: clears the pending update and gives the texts to show.
  DashboardTexts Refresh();

  bool updatePending() const { return updatePending_; }
  bool qc3Seen() const { return qc3Seen_; }
  bool pdPresent() const { return pdPresent_; }
  int pdRevision() const { return pdRevision_; }
  const LiveValues& values() const { return values_; }

 private:
  LiveValues values_;
  bool pdPresent_ = false;
  int pdRevision_ = 0;
  std::uint8_t pdFlags_ = 0;
  bool updatePending_ = false;
  bool qc3Seen_ = false;
};

}  // namespace voltarc
