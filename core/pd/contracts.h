// Explicit PD contracts and what each delivered.
//
// A contract runs from the PS_RDY that follows an accepted Request until the next such
// PS_RDY, a Hard Reset, a detach (VBUS below vSafe0V) or the end of the recording. Its
// figures come from the recording's samples over that span, on the recording's axis (see
// timeline.h): energy and charge are the trapezoid integrals of V x I and I, with the
// values at the span's ends interpolated between the samples around them.
//
// Tolerances: a fixed (or variable, battery) supply +-5 % of its voltage; a programmable
// supply (PPS, AVS) +-5 % of the voltage the Request asked for. VBUS counts as settled at
// the first sample from the contract's start on after which it stays inside the tolerance
// for kSettleHoldSeconds (or until the contract ends); the tolerance check looks at the
// samples from then on, up to the Accept of the next contract (the supply may start moving
// to the next voltage from there, before that contract's PS_RDY). The VBUS and IBUS figures
// cover the same span as the check; the transitions outside it (settling after the PS_RDY,
// the ramp towards the next contract) have their own VBUS extremes. Energy and charge cover
// the whole contract.
#pragma once
#include <cstddef>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/pd/pd_json.h"
#include "core/pd/pd_store.h"
#include "core/record/recording_point.h"
#include "core/text/text.h"

namespace voltarc::pd {

inline constexpr double kFixedTolerance = 0.05;         // of the PDO's voltage
inline constexpr double kProgrammableTolerance = 0.05;  // of the requested voltage (PPS, AVS)
inline constexpr double kSettleHoldSeconds = 0.020;
inline constexpr double kDetachVolts = 0.8;             // vSafe0V: below this the partner is gone

// One curve sample on the recording's axis.
struct ContractSample {
  double seconds = 0;
  double volts = 0;
  double amps = 0;
};
// The samples of a recording page (its time in days becomes seconds).
std::vector<ContractSample> SamplesOf(const PointSource& points);
std::vector<ContractSample> SamplesOf(std::span<const RecordingPoint> points);

enum class SupplyKind { Fixed, Battery, Variable, Pps, Avs };
const char* SupplyKindName(SupplyKind kind);  // "fixed", "battery", "variable", "pps", "avs"

enum class ContractEnd { NextContract, HardReset, Detach, EndOfRecording };
const char* ContractEndName(ContractEnd end);  // "next-contract", "hard-reset", "detach", "end"

struct Contract {
  int index = 0;            // from 1
  SupplyKind supply = SupplyKind::Fixed;
  double volts = 0;         // fixed: the PDO's voltage; PPS/AVS: the requested voltage; else its maximum
  double maxAmps = 0;       // the requested maximum (fixed, variable) or operating (PPS, AVS) current; 0 if none
  std::string pdo;          // "fixed 9V 3A", "pps 3.3-21V 3A"
  double start = 0;         // s on the recording's axis (the PS_RDY)
  double duration = 0;      // s
  std::optional<double> acceptToPsRdy;  // s
  std::optional<double> settle;         // s from PS_RDY; nothing if VBUS never settled
  std::size_t samples = 0;  // recorded samples inside the span
  double vMean = 0, vMin = 0, vMax = 0;  // over the checked span (the whole one if VBUS never settled)
  double iMean = 0, iMin = 0, iMax = 0;
  // VBUS outside the checked span: settling after the PS_RDY and the ramp after the next
  // Accept; nothing when the contract has no such time.
  std::optional<double> transitionVMin, transitionVMax;
  double energyWh = 0, chargeAh = 0;
  double toleranceVolts = 0;  // half width of the band around `volts`
  std::string toleranceRule;  // "fixed +-5%" or "requested +-5%"
  bool vbusOutside = false;   // a sample after settling (or none settled) lay outside the band
  bool overCurrent = false;   // a sample's current exceeded maxAmps
  ContractEnd end = ContractEnd::EndOfRecording;
  std::size_t psRdyRow = 0;   // the message list's row of the PS_RDY
  // The tolerance is checked up to here: the Accept of the contract that follows, after
  // which the supply may start its transition (else the contract's end).
  std::optional<double> nextAccept;
};

// The contracts of a capture, placed on a recording with `offsetSeconds` (timeline.h), with
// figures from `samples` (in time order). The recording ends at its last sample.
std::vector<Contract> WorkOutContracts(const PdCaptureStore& store, double offsetSeconds,
                                       std::span<const ContractSample> samples);

// The "Contracts" table as a window shows it: its title, its columns and each cell's text
// ('.' decimals; empty where a figure is unknown).
inline constexpr TextSource kContractsTitle = VOLTARC_TEXT("Contracts", "PD合约");
inline constexpr TextSource kContractsWorkOut = VOLTARC_TEXT("Contracts", "计算合约");
inline constexpr TextSource kContractsExportCsv = VOLTARC_TEXT("Contracts", "导出CSV...");
inline constexpr TextSource kContractsExportJson = VOLTARC_TEXT("Contracts", "导出JSON...");
inline constexpr TextSource kContractsNeedRecording = VOLTARC_TEXT("Contracts", "需要同时进行的记录和PD抓包");
inline constexpr TextSource kContractsCount = VOLTARC_TEXT("Contracts", "%1个合约");
// The analyser's tab of the decode tree, beside the contracts.
inline constexpr TextSource kDecodeTab = VOLTARC_TEXT("Contracts", "报文解析");
enum class ContractColumn {
  Index, Pdo, Start, Duration, AcceptToPsRdy, Settle, Transition, Vbus, Ibus, Energy, Charge, VbusCheck, CurrentCheck
};
inline constexpr int kContractColumnCount = 13;
inline constexpr std::array<TextSource, kContractColumnCount> kContractColumnTitles{{
    VOLTARC_TEXT("Contracts", "序号"),
    VOLTARC_TEXT("Contracts", "PDO"),
    VOLTARC_TEXT("Contracts", "开始(s)"),
    VOLTARC_TEXT("Contracts", "时长(s)"),
    VOLTARC_TEXT("Contracts", "Accept→PS_RDY(ms)"),
    VOLTARC_TEXT("Contracts", "稳定用时(ms)"),
    VOLTARC_TEXT("Contracts", "过渡 VBUS 最小/最大(V)"),
    VOLTARC_TEXT("Contracts", "VBUS 均值/最小/最大(V)"),
    VOLTARC_TEXT("Contracts", "IBUS 均值/最小/最大(A)"),
    VOLTARC_TEXT("Contracts", "能量(Wh)"),
    VOLTARC_TEXT("Contracts", "电量(Ah)"),
    VOLTARC_TEXT("Contracts", "电压超差"),
    VOLTARC_TEXT("Contracts", "电流超限"),
}};
// The PDO cell reads "fixed 9V 3A" or "pps 3.3-21V 3A @ 6.5V"; a failed check "×", a
// passed one "✓".
std::string ContractCellText(const Contract& contract, ContractColumn column);
// The PDO cell in the user's language: the supply's kind translated, its figures as they are.
inline constexpr std::array<TextSource, 5> kSupplyKindTexts{{
    VOLTARC_TEXT("Contracts", "固定 %1"),
    VOLTARC_TEXT("Contracts", "电池 %1"),
    VOLTARC_TEXT("Contracts", "可变 %1"),
    VOLTARC_TEXT("Contracts", "PPS %1"),
    VOLTARC_TEXT("Contracts", "AVS %1"),
}};
Text ContractPdoCell(const Contract& contract);

// CSV: a header line, then one line per contract; '.' decimals whatever the locale, CR LF.
std::string ContractsCsv(const std::vector<Contract>& contracts);
// JSON: {"tolerance": {...}, "contracts": [{...}, ...]}; numbers rounded as the CSV writes them.
Json ContractsJson(const std::vector<Contract>& contracts);
Json ContractJson(const Contract& contract);
// Reads back what ContractJson wrote; nothing when a field is missing or of the wrong kind.
std::optional<Contract> ContractFromJson(const Json& json);

}  // namespace voltarc::pd
