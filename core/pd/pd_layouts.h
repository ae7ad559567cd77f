// The field layouts of USB Power Delivery, Revision 3.1 (with the codes Revision 3.2 added):
// power data objects, request data objects, VDM headers and identity VDOs, the other data
// objects, and the data blocks of extended messages. Keys are those of the structured decode;
// labels are the tree's, and where the analyser's tree names a field its label is kept.
#pragma once
#include <array>
#include <string>

#include <optional>
#include <vector>

#include "core/pd/pd_fields.h"
#include "core/pd/pd_record.h"

namespace voltarc::pd::layout {

// ---- code names shared by several layouts ----

inline constexpr std::array<CodeName, 5> kUsbSpeeds{{
    {"USB 2.0", "USB 2.0 only"},
    {"USB 3.2 Gen1", "USB 3.2 Gen1 (5Gbps)"},
    {"USB 3.2/USB4 Gen2", "USB 3.2/USB4 Gen2 (10Gbps)"},
    {"USB4 Gen3", "USB4 Gen3 (40Gbps)"},
    {"USB4 Gen4", "USB4 Gen4 (80Gbps)"},
}};
// The analyser's texts of the same codes on its cable line.
inline constexpr std::array<const char*, 5> kCableSpeedTexts{
    "[ USB 2.0 only ]", "[ USB 3.1 Gen1 ] [ 5Gbps ]", "[ USB 3.1 Gen2 ] [ 10Gbps ]", "[ USB4 Gen3 ] [ 40Gbps ]",
    "[ USB4 Gen4 ] [ 80Gbps ]"};

// Tables are indexed by the raw code. The first member is the structured decode's value and the
// second the tree's label. Here codes 0 and 1 carry null names.
inline constexpr std::array<CodeName, 4> kConnectorTypes{{
    {nullptr, nullptr}, {nullptr, nullptr}, {"receptacle", "USB Type-C Receptacle"}, {"plug", "USB Type-C Plug"}}};
// Only the plug type codes 2 and 3 have names.
inline constexpr std::array<CodeName, 4> kCablePlugs{{
    {nullptr, nullptr}, {nullptr, nullptr}, {"type_c", "USB Type-C"}, {"captive", "Captive"}}};
// The third member carries the number behind each code, in volts, for the NumberField that reads
// these codes.
inline constexpr std::array<CodeName, 4> kCableVoltages{{
    {"20V", "[ 20V ]", 20}, {"30V", "[ 30V ]", 30}, {"40V", "[ 40V ]", 40}, {"50V", "[ 50V ]", 50}}};
// Reserved current codes read "[ N/A ]", as the analyser shows them, and null.
inline constexpr std::array<CodeName, 4> kCableCurrents{{
    {"none", "[ N/A ]"}, {"3A", "[ 3A ]", 3}, {"5A", "[ 5A ]", 5}, {"none", "[ N/A ]"}}};
// The array holds four codes but names only two, so codes 2 and 3 are left value-initialised.
inline constexpr std::array<CodeName, 4> kPassiveTerminations{{
    {"vconn_not_required", "VCONN Not Required"}, {"vconn_required", "VCONN Required"}}};
// Only codes 2 and 3 are named. CableNeedsVconn counts exactly these two codes as needing VCONN on
// an active cable.
inline constexpr std::array<CodeName, 4> kActiveTerminations{{
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"one_end_active", "One End Active, VCONN Required"},
    {"both_ends_active", "Both Ends Active, VCONN Required"}}};
// Two-bit codes with all four named. Shared by the temperature fields of Status and PPS_Status.
inline constexpr std::array<CodeName, 4> kTemperatureStates{{
    {"not_supported", "Not Supported"}, {"normal", "Normal"}, {"warning", "Warning"},
    {"over_temperature", "Over Temperature"}}};
// Three named codes, so code 3 and up lie past the table. Used by the Touch Temp byte of both
// extended capabilities blocks.
inline constexpr std::array<CodeName, 3> kTouchTemps{{
    {"IEC 60950-1", "IEC 60950-1"}, {"IEC 62368-1 TS1", "IEC 62368-1 TS1"}, {"IEC 62368-1 TS2", "IEC 62368-1 TS2"}}};
// Codes 2 and 3 of the two-bit load step field lie past the table.
inline constexpr std::array<CodeName, 2> kLoadSteps{{{"150mA/us", "150mA/us"}, {"500mA/us", "500mA/us"}}};

// ---- power data objects (bits 31-30: 00 fixed, 01 battery, 10 variable, 11 augmented) ----

inline constexpr std::array<CodeName, 4> kFastRoleSwap{{
    {"not_supported", "Not Supported"}, {"default_usb_power", "Default USB Power"}, {"1.5A", "1.5A @ 5V"},
    {"3A", "3.0A @ 5V"}}};

// A source's fixed PDO, in tree order: voltage and current, then its flags, then the two-bit peak
// current code.
inline constexpr FieldDesc kFixedSourceFields[] = {
    ScaledField("voltage_v", "Voltage", fixed_pdo::kVoltage, 3),
    ScaledField("max_current_a", "Maximum Current", fixed_pdo::kCurrent, 3),
    FlagField("dual_role_power", "Dual-Role Power(DRP)", fixed_pdo::kDualRolePower),
    FlagField("usb_suspend_supported", "Suspend", fixed_pdo::kSuspend),
    FlagField("unconstrained_power", "Un Power", fixed_pdo::kUnconstrained),
    FlagField("usb_communications_capable", "USB Comm", fixed_pdo::kUsbComm),
    FlagField("dual_role_data", "Dual-Role Data(DRD)", fixed_pdo::kDualRoleData),
    FlagField("unchunked_extended_messages", "Unchunked", fixed_pdo::kUnchunked),
    FlagField("epr_capable", "EPR Mode Capable", fixed_pdo::kEprCapable),
    CountField("peak_current", "Peak Current", fixed_pdo::kPeakCurrent).Width(2),
};
// A sink's fixed PDO shares voltage, current and the DRP, unconstrained, USB comm and DRD flags
// with the source's. It adds Higher Capability at bit 28 and the fast role swap code instead of
// the source-only fields.
inline constexpr FieldDesc kFixedSinkFields[] = {
    ScaledField("voltage_v", "Voltage", fixed_pdo::kVoltage, 3),
    ScaledField("operational_current_a", "Operational Current", fixed_pdo::kCurrent, 3),
    FlagField("dual_role_power", "Dual-Role Power(DRP)", fixed_pdo::kDualRolePower),
    FlagField("higher_capability", "Higher Capability", 28),
    FlagField("unconstrained_power", "Un Power", fixed_pdo::kUnconstrained),
    FlagField("usb_communications_capable", "USB Comm", fixed_pdo::kUsbComm),
    FlagField("dual_role_data", "Dual-Role Data(DRD)", fixed_pdo::kDualRoleData),
    CodeField("fast_role_swap_current", "Fast Role Swap", fixed_pdo::kFastRoleSwap, kFastRoleSwap),
};
// A source's battery PDO: a voltage range and a power limit.
inline constexpr FieldDesc kBatterySourceFields[] = {
    ScaledField("min_voltage_v", "Minimum Voltage", battery_pdo::kMinVoltage, 2),
    ScaledField("max_voltage_v", "Maximum Voltage", battery_pdo::kMaxVoltage, 2),
    ScaledField("max_power_w", "Maximum Power", battery_pdo::kPower, 2),
};
// Reuses the source's voltage entries as they are. Only the power field's key and label change; it
// still reads battery_pdo::kPower.
inline constexpr FieldDesc kBatterySinkFields[] = {
    kBatterySourceFields[0], kBatterySourceFields[1],
    ScaledField("operational_power_w", "Operational Power", battery_pdo::kPower, 2),
};
// A source's variable PDO: a voltage range and a current limit.
inline constexpr FieldDesc kVariableSourceFields[] = {
    ScaledField("min_voltage_v", "Minimum Voltage", variable_pdo::kMinVoltage, 2),
    ScaledField("max_voltage_v", "Maximum Voltage", variable_pdo::kMaxVoltage, 2),
    ScaledField("max_current_a", "Maximum Current", variable_pdo::kCurrent, 3),
};
// Like kBatterySinkFields, it keeps the voltage entries and relabels the current read from
// variable_pdo::kCurrent.
inline constexpr FieldDesc kVariableSinkFields[] = {
    kVariableSourceFields[0], kVariableSourceFields[1],
    ScaledField("operational_current_a", "Operational Current", variable_pdo::kCurrent, 3),
};
// A source's PPS APDO: voltage range, current limit and the power-limited flag.
inline constexpr FieldDesc kPpsSourceFields[] = {
    ScaledField("min_voltage_v", "Minimum Voltage", pps_apdo::kMinVoltage, 2),
    ScaledField("max_voltage_v", "Maximum Voltage", pps_apdo::kMaxVoltage, 2),
    ScaledField("max_current_a", "Maximum Current", pps_apdo::kCurrent, 3),
    FlagField("power_limited", "PPS Power Limited", pps_apdo::kPowerLimited),
};
// A sink's PPS APDO is the source's without the power-limited flag.
inline constexpr FieldDesc kPpsSinkFields[] = {kPpsSourceFields[0], kPpsSourceFields[1], kPpsSourceFields[2]};
// A source's EPR AVS APDO: voltage range, PDP in the unit avs_apdo::kPdp carries, and the peak
// current code.
inline constexpr FieldDesc kEprAvsSourceFields[] = {
    ScaledField("min_voltage_v", "Minimum Voltage", avs_apdo::kMinVoltage, 2),
    ScaledField("max_voltage_v", "Maximum Voltage", avs_apdo::kMaxVoltage, 2),
    CountField("pdp_w", "PDP", avs_apdo::kPdp, avs_apdo::kPdp.unit),
    CountField("peak_current", "Peak Current", avs_apdo::kPeakCurrent).Width(2),
};
// A sink's EPR AVS APDO drops the peak current code.
inline constexpr FieldDesc kEprAvsSinkFields[] = {kEprAvsSourceFields[0], kEprAvsSourceFields[1],
                                                  kEprAvsSourceFields[2]};
// An SPR AVS APDO has no voltage range, only one current limit for each of its two voltage bands
// and a peak current code.
inline constexpr FieldDesc kSprAvsSourceFields[] = {
    ScaledField("max_current_15v_a", "Maximum Current 9-15V", spr_avs_apdo::kMaxCurrent15V, 3),
    ScaledField("max_current_20v_a", "Maximum Current 15-20V", spr_avs_apdo::kMaxCurrent20V, 3),
    CountField("peak_current", "Peak Current", spr_avs_apdo::kPeakCurrent).Width(2),
};
// A sink's SPR AVS APDO keeps the two band currents and drops peak current.
inline constexpr FieldDesc kSprAvsSinkFields[] = {kSprAvsSourceFields[0], kSprAvsSourceFields[1]};

// What a PDO is: its supply in the structured decode, its kind in the tree, its fields.
struct PdoLayout {
  // The supply value of the structured decode, such as "fixed", "pps" or "reserved_apdo".
  const char* supply;
  // The tree's heading for the object, such as "[ Fixed supply ]".
  const char* title;
  // Empty for a reserved APDO.
  std::span<const FieldDesc> fields;
};
// Chooses first on bits 31-30 and, for an augmented PDO, on the APDO kind. `sink` picks the sink's
// field list.
PdoLayout PdoLayoutOf(std::uint32_t pdo, bool sink);

// ---- request data objects ----

inline constexpr FieldDesc kRdoCommonFields[] = {
    CountField("position", "Index", rdo::kPosition),
    FlagField("give_back", "Give Back Flag", rdo::kGiveBack),
    FlagField("capability_mismatch", "Capability Mismatch", rdo::kCapabilityMismatch),
    FlagField("usb_communications_capable", "USB Communications Capable", rdo::kUsbComm),
    FlagField("no_usb_suspend", "No USB Suspend", rdo::kNoUsbSuspend),
    FlagField("unchunked_extended_messages", "UEMS", rdo::kUnchunked),
    FlagField("epr_capable", "EPR Mode Capable", rdo::kEprCapable),
};
// Used for requests against fixed and variable PDOs, and also when the PDO is unknown or a
// reserved APDO.
inline constexpr FieldDesc kRdoCurrentFields[] = {
    ScaledField("operating_current_a", "Operating Current", rdo::kFixedOperating, 3),
    ScaledField("max_current_a", "Maximum Operating Current", rdo::kFixedMax, 3),
};
// Requests against battery PDOs ask for power, not current.
inline constexpr FieldDesc kRdoPowerFields[] = {
    ScaledField("operating_power_w", "Operating Power", rdo::kBatteryOperating, 2),
    ScaledField("max_power_w", "Maximum Operating Power", rdo::kBatteryMax, 2),
};
// PPS requests give an output voltage and a current.
inline constexpr FieldDesc kRdoPpsFields[] = {
    ScaledField("output_voltage_v", "Output Voltage", rdo::kPpsVoltage, 3),
    ScaledField("operating_current_a", "Operating Current", rdo::kPpsCurrent, 3),
};
// AVS requests read their voltage from rdo::kAvsVoltage but reuse the PPS current bits.
inline constexpr FieldDesc kRdoAvsFields[] = {
    ScaledField("output_voltage_v", "Output Voltage", rdo::kAvsVoltage, 3),
    ScaledField("operating_current_a", "Operating Current", rdo::kPpsCurrent, 3),
};

// How a request object reads: by the kind of the PDO it names ("unknown" when none is known,
// read as a fixed supply's request).
struct RdoLayout {
  const char* supply;
  const char* title;
  std::span<const FieldDesc> fields;
};
// Takes the PDO the request names, or nothing when it is not known.
RdoLayout RdoLayoutOf(const std::optional<std::uint32_t>& pdo);

// ---- VDM header ----

inline constexpr std::array<CodeName, 4> kCommandTypes{{
    {"REQ", "[ REQ ]"}, {"ACK", "[ ACK ]"}, {"NAK", "[ NAK ]"}, {"BUSY", "[ BUSY ]"}}};
// Bits 14-11, major and minor: 1.0 left bits 12-11 reserved.
inline constexpr std::array<CodeName, 6> kSvdmVersions{{
    {"1.0", "1.0"}, {"1.0", "1.0"}, {"1.0", "1.0"}, {"1.0", "1.0"}, {"2.0", "2.0"}, {"2.1", "2.1"}}};
// Field{11, 4} spans bits 14-11. Code 4 reads 2.0 and code 5 reads 2.1. Codes 0-3 all read 1.0,
// since 1.0 left the low bits reserved. Codes above 5 lie past kSvdmVersions.
inline constexpr FieldDesc kStructuredVdmFields[] = {
    HexField("svid", "VID", vdm::kSvid),
    FlagField("structured", "Structured", vdm::kStructured),
    CodeField("version", "Structured VDM Version", Field{11, 4}, kSvdmVersions),
    CountField("object_position", "Object Position", vdm::kObjectPosition),
    CodeField("command_type", "Command Type", vdm::kCommandType, kCommandTypes),
    CountField("command_code", "Command Code", vdm::kCommand),
};
// Besides the VID and the structured bit, an unstructured VDM header holds only vendor data, shown
// in hex.
inline constexpr FieldDesc kUnstructuredVdmFields[] = {
    HexField("svid", "VID", vdm::kSvid),
    FlagField("structured", "Structured", vdm::kStructured),
    HexField("vendor_use", "Available for Vendor Use", vdm::kVendorUse),
};

// A structured VDM command in the structured decode ("Discover Identity", "Reserved (8)",
// "SVID Specific (16)").
std::string VdmCommandJson(std::uint32_t command);

// ---- Discover Identity VDOs ----

inline constexpr FieldDesc kIdHeaderFields[] = {
    FlagField("usb_host", "USB Host", id_header::kUsbHost),
    FlagField("usb_device", "USB Device", id_header::kUsbDevice),
    FlagField("modal_operation", "Modal Operation Supported", id_header::kModalOperation),
    CodeField("connector_type", "Connector Type", id_header::kConnectorType, kConnectorTypes),
    HexField("vendor_id", "USB Vendor ID", id_header::kVendorId),
};
// The Cert Stat VDO is one 32-bit XID, shown in hex.
inline constexpr FieldDesc kCertStatFields[] = {HexField("xid", "XID", Field{0, 32})};
// The Product VDO: product ID and bcdDevice, both in hex.
inline constexpr FieldDesc kProductFields[] = {
    HexField("product_id", "USB Product ID", product_vdo::kProductId),
    HexField("bcd_device", "USB bcd Device", product_vdo::kBcdDevice),
};

// The passive cable VDO. The EPR flag is given by its bit number, 17.
inline constexpr FieldDesc kPassiveCableFields[] = {
    CountField("hardware_version", "Hardware Version", cable_vdo::kHardwareVersion),
    CountField("firmware_version", "Firmware Version", cable_vdo::kFirmwareVersion),
    CountField("vdo_version", "VDO Version", cable_vdo::kVdoVersion),
    CodeField("connector_type", "Plug Type", cable_vdo::kConnectorType, kCablePlugs),
    FlagField("epr_capable", "EPR Mode Capable", 17),
    CountField("latency_code", "Cable Latency", cable_vdo::kLatency),
    CodeField("cable_termination", "Cable Termination", cable_vdo::kTermination, kPassiveTerminations),
    NumberField("max_voltage_v", "Maximum VBUS Voltage", cable_vdo::kMaxVoltage, kCableVoltages),
    NumberField("max_current_a", "VBUS Current", cable_vdo::kCurrent, kCableCurrents),
    CodeField("usb_speed", "USB Highest Speed", cable_vdo::kSpeed, kUsbSpeeds),
};
// The SBU type is the single bit 7, passive or active.
inline constexpr std::array<CodeName, 2> kSbuTypes{{{"passive", "Passive"}, {"active", "Active"}}};
// Active cable VDO 1. It shares the version, plug, EPR, latency and voltage fields with the
// passive table. It reads termination with the active codes and adds the SBU, VBUS-through and
// SOP'' controller fields.
inline constexpr FieldDesc kActiveCableFields[] = {
    CountField("hardware_version", "Hardware Version", cable_vdo::kHardwareVersion),
    CountField("firmware_version", "Firmware Version", cable_vdo::kFirmwareVersion),
    CountField("vdo_version", "VDO Version", cable_vdo::kVdoVersion),
    CodeField("connector_type", "Plug Type", cable_vdo::kConnectorType, kCablePlugs),
    FlagField("epr_capable", "EPR Mode Capable", 17),
    CountField("latency_code", "Cable Latency", cable_vdo::kLatency),
    CodeField("cable_termination", "Cable Termination", cable_vdo::kTermination, kActiveTerminations),
    NumberField("max_voltage_v", "Maximum VBUS Voltage", cable_vdo::kMaxVoltage, kCableVoltages),
    ClearFlagField("sbu_supported", "SBU Supported", cable_vdo::kSbuSupported),
    CodeField("sbu_type", "SBU Type", Field{7, 1}, kSbuTypes),
    NumberField("max_current_a", "VBUS Current", cable_vdo::kCurrent, kCableCurrents),
    FlagField("vbus_through_cable", "VBUS Through Cable", cable_vdo::kVbusThrough),
    FlagField("sop_double_prime_controller", "SOP'' Controller Present", cable_vdo::kSopDoublePrime),
    CodeField("usb_speed", "USB Highest Speed", cable_vdo::kSpeed, kUsbSpeeds),
};
// A 3-bit power code: code 7 lies past the table.
inline constexpr std::array<CodeName, 7> kU3CldPowers{{
    {">10mW", ">10mW"}, {"5-10mW", "5-10mW"}, {"1-5mW", "1-5mW"}, {"0.5-1mW", "0.5-1mW"}, {"0.2-0.5mW", "0.2-0.5mW"},
    {"50-200uW", "50-200uW"}, {"<50uW", "<50uW"}}};
// The one-bit codes of Active Cable VDO 2 are bits 11, 10, 9, 3 and 0.
inline constexpr std::array<CodeName, 2> kU3Transitions{{{"direct", "U3 to U0 Direct"}, {"through_u3s", "U3 to U0 through U3S"}}};
inline constexpr std::array<CodeName, 2> kPhysicalConnections{{{"copper", "Copper"}, {"optical", "Optical"}}};
inline constexpr std::array<CodeName, 2> kActiveElements{{{"redriver", "Active Redriver"}, {"retimer", "Active Retimer"}}};
inline constexpr std::array<CodeName, 2> kUsbLanes{{{"one", "One Lane"}, {"two", "Two Lanes"}}};
inline constexpr std::array<CodeName, 2> kUsbGens{{{"gen1", "Gen1"}, {"gen2_or_higher", "Gen2 or higher"}}};
// Active Cable VDO 2. The two temperatures are whole bytes (bits 31-24 and 23-16) read as counts
// in °C; the rest are single bits or short codes down to bit 0.
inline constexpr FieldDesc kActiveCable2Fields[] = {
    CountField("max_operating_temperature_c", "Maximum Operating Temperature", Field{24, 8}, "°C"),
    CountField("shutdown_temperature_c", "Shutdown Temperature", Field{16, 8}, "°C"),
    CodeField("u3_cld_power", "U3/CLd Power", Field{12, 3}, kU3CldPowers),
    CodeField("u3_to_u0_transition", "U3 to U0 Transition", Field{11, 1}, kU3Transitions),
    CodeField("physical_connection", "Physical Connection", Field{10, 1}, kPhysicalConnections),
    CodeField("active_element", "Active Element", Field{9, 1}, kActiveElements),
    ClearFlagField("usb4_supported", "USB4 Supported", 8),
    CountField("usb2_hub_hops", "USB 2.0 Hub Hops Consumed", Field{6, 2}),
    ClearFlagField("usb2_supported", "USB 2.0 Supported", 5),
    ClearFlagField("usb32_supported", "USB 3.2 Supported", 4),
    CodeField("usb_lanes", "USB Lanes Supported", Field{3, 1}, kUsbLanes),
    FlagField("optically_isolated", "Optically Isolated", 2),
    FlagField("usb4_asymmetric_mode", "USB4 Asymmetric Mode", 1),
    CodeField("usb_gen", "USB Gen", Field{0, 1}, kUsbGens),
};
// A 3-bit UFP VDO version: codes 4-7 lie past the table.
inline constexpr std::array<CodeName, 4> kUfpVdoVersions{{{"1.0", "1.0"}, {"1.1", "1.1"}, {"1.2", "1.2"}, {"1.3", "1.3"}}};
// A 3-bit VCONN power code: code 7 lies past the table.
inline constexpr std::array<CodeName, 7> kVconnPowers{{
    {"1W", "1W"}, {"1.5W", "1.5W"}, {"2W", "2W"}, {"3W", "3W"}, {"4W", "4W"}, {"5W", "5W"}, {"6W", "6W"}}};
// The UFP VDO. Connector type in bits 23-22 uses kConnectorTypes, where only codes 2 and 3 are
// named.
inline constexpr FieldDesc kUfpVdoFields[] = {
    CodeField("ufp_vdo_version", "UFP VDO Version", Field{29, 3}, kUfpVdoVersions),
    FlagField("usb4_device", "USB4 Device", 27),
    FlagField("usb32_device", "USB 3.2 Device", 26),
    FlagField("usb2_billboard_only", "USB 2.0 Billboard Only", 25),
    FlagField("usb2_device", "USB 2.0 Device", 24),
    CodeField("connector_type", "Connector Type", Field{22, 2}, kConnectorTypes),
    CodeField("vconn_power", "VCONN Power", Field{8, 3}, kVconnPowers),
    FlagField("vconn_required", "VCONN Required", 7),
    FlagField("vbus_required", "VBUS Required", 6),
    FlagField("non_reconfigurable_alternate_modes", "Alternate Modes without Reconfiguration", 5),
    FlagField("reconfigurable_alternate_modes", "Alternate Modes with Reconfiguration", 4),
    FlagField("tbt3_alternate_mode", "TBT3 Alternate Mode", 3),
    CodeField("usb_speed", "USB Highest Speed", Field{0, 3}, kUsbSpeeds),
};
// A 3-bit DFP VDO version: codes 3-7 lie past the table.
inline constexpr std::array<CodeName, 3> kDfpVdoVersions{{{"1.0", "1.0"}, {"1.1", "1.1"}, {"1.2", "1.2"}}};
// The DFP VDO. The port number is the low five bits, so it runs 0-31.
inline constexpr FieldDesc kDfpVdoFields[] = {
    CodeField("dfp_vdo_version", "DFP VDO Version", Field{29, 3}, kDfpVdoVersions),
    FlagField("usb4_host", "USB4 Host", 26),
    FlagField("usb32_host", "USB 3.2 Host", 25),
    FlagField("usb2_host", "USB 2.0 Host", 24),
    CodeField("connector_type", "Connector Type", Field{22, 2}, kConnectorTypes),
    CountField("port_number", "Port Number", Field{0, 5}),
};
// The one-bit charge-through current, with its amps as the third member.
inline constexpr std::array<CodeName, 2> kChargeThroughCurrents{{{"3A", "3A", 3}, {"5A", "5A", 5}}};
// The VPD's two-bit maximum VBUS voltage code, with the number in volts.
inline constexpr std::array<CodeName, 4> kVpdVoltages{{{"20V", "20V", 20}, {"30V", "30V", 30}, {"40V", "40V", 40}, {"50V", "50V", 50}}};
// The VPD VDO. Field{15, 2} spans bits 16-15 and Field{14, 1} is bit 14. The two impedances are
// 6-bit fields at bits 12-7 and 6-1.
inline constexpr FieldDesc kVpdFields[] = {
    CountField("hardware_version", "Hardware Version", Field{28, 4}),
    CountField("firmware_version", "Firmware Version", Field{24, 4}),
    CountField("vdo_version", "VDO Version", Field{21, 3}),
    NumberField("max_voltage_v", "Maximum VBUS Voltage", Field{15, 2}, kVpdVoltages),
    NumberField("charge_through_current_a", "Charge Through Current", Field{14, 1}, kChargeThroughCurrents),
    ScaledField("vbus_impedance_ohm", "VBUS Impedance", Field{7, 6}, 2, 3, "Ω"),
    ScaledField("ground_impedance_ohm", "Ground Impedance", Field{1, 6}, 1, 3, "Ω"),
    FlagField("charge_through_supported", "Charge Through Supported", 0),
};

// Product types of the ID header. Revisions 1.0 and 2.0 have one field (bits 29-27) for every
// SOP; from 3.0 it names a UFP on SOP and a cable plug or VPD on SOP'/SOP'', and bits 25-23 name
// a DFP on SOP. Revision 3.1 retired the alternate mode adapter (UFP 101b) and the AMC (DFP
// 100b): a header of revision 3.x reads them as reserved.
enum class ProductVdo : std::uint8_t { None, Ufp, Dfp, PassiveCable, ActiveCable, Vpd };
struct ProductType {
  const char* json = nullptr;  // null: reserved
  const char* tree = nullptr;
  // Which product-type VDO this type brings; IdentityObject orders objects 4 and on by it.
  ProductVdo vdo = ProductVdo::None;
  TextSource shown{};  // the tree line when it says more than `tree` (translated)
};
// The revision 1.0 and 2.0 table, indexed by bits 29-27 on every SOP. Only codes 3 and 4, the
// cables, bring a VDO. Codes 6 and 7 lie past the end and read as reserved.
inline constexpr std::array<ProductType, 6> kProductTypesRev2{{
    {"not_ufp", "Product Type (UFP)[ N/A ]"},
    {"hub", "Product Type (UFP)[ PDUSB Hub ]"},
    {"peripheral", "Product Type (UFP)[ PDUSB Peripheral ]"},
    {"passive_cable", "Product Type (Cable Plug)[ Passive Cable ]", ProductVdo::PassiveCable,
     VOLTARC_TEXT("PdDecode", "Product Type (Cable Plug)[ Passive Cable ] 被动线缆")},
    {"active_cable", "Product Type (Cable Plug)[ Active Cable ]", ProductVdo::ActiveCable,
     VOLTARC_TEXT("PdDecode", "Product Type (Cable Plug)[ Active Cable ] 主动线缆")},
    {"alternate_mode_adapter", "Product Type (UFP)[ Alternate Mode Adapter ]"},
}};
// The revision 3 UFP types on SOP. Only hub (1) and peripheral (2) bring a UFP VDO, and codes 4-7
// are reserved.
inline constexpr std::array<ProductType, 4> kUfpTypes{{
    {"not_ufp", "Product Type (UFP)[ N/A ]"},
    {"hub", "Product Type (UFP)[ PDUSB Hub ]", ProductVdo::Ufp},
    {"peripheral", "Product Type (UFP)[ PDUSB Peripheral ]", ProductVdo::Ufp},
    {"psd", "Product Type (UFP)[ PSD ]"},
}};
// The revision 3 cable plug types. Codes 1, 2 and 5 are empty entries with null json, so
// ProductTypeField::Of reads them as reserved, just like code 7 past the end.
inline constexpr std::array<ProductType, 7> kCablePlugTypes{{
    {"not_cable_plug", "Product Type (Cable Plug)[ N/A ]"},
    {},
    {},
    {"passive_cable", "Product Type (Cable Plug)[ Passive Cable ]", ProductVdo::PassiveCable,
     VOLTARC_TEXT("PdDecode", "Product Type (Cable Plug)[ Passive Cable ] 被动线缆")},
    {"active_cable", "Product Type (Cable Plug)[ Active Cable ]", ProductVdo::ActiveCable,
     VOLTARC_TEXT("PdDecode", "Product Type (Cable Plug)[ Active Cable ] 主动线缆")},
    {},
    {"vpd", "Product Type (Cable Plug)[ VPD ]", ProductVdo::Vpd},
}};
// The revision 3 DFP types on SOP. Codes 1-3 each bring a DFP VDO, and codes 4-7 lie past the end
// and are reserved.
inline constexpr std::array<ProductType, 4> kDfpTypes{{
    {"not_dfp", "Product Type (DFP)[ N/A ]"},
    {"hub", "Product Type (DFP)[ PDUSB Hub ]", ProductVdo::Dfp},
    {"host", "Product Type (DFP)[ PDUSB Host ]", ProductVdo::Dfp},
    {"power_brick", "Product Type (DFP)[ Power Brick ]", ProductVdo::Dfp},
}};
// Where no DFP product type is defined (revision 2.0, or a cable plug).
inline constexpr std::array<ProductType, 1> kNoDfpTypes{{{"not_dfp", "Product Type (DFP)[ N/A ]"}}};

// A product type field as a header of `revision` on SOP (`sop`) or a cable plug defines it.
struct ProductTypeField {
  // The structured decode's key for this field.
  const char* key;
  const char* reservedPrefix;  // tree text of a reserved code: prefix + "[ Reserved (n) ]"
  // The bits of the ID header that hold the code.
  Field bits;
  // Indexed by the code read from `bits`.
  std::span<const ProductType> types;
  // Code past the table and entry with null json both give nullptr; with kDfpTypes, code 4 is past
  // the end.
  const ProductType* Of(std::uint32_t idHeader) const {
    const std::uint32_t c = bits.Of(idHeader);
    return c < types.size() && types[c].json ? &types[c] : nullptr;
  }
  std::string JsonName(std::uint32_t idHeader) const;
  Text TreeText(std::uint32_t idHeader) const;
};
// `sop` picks SOP over a cable plug, and `revision` is the header's revision code as Rev3 reads
// it.
ProductTypeField UpperProductType(bool sop, int revision);
ProductTypeField DfpProductType(bool sop, int revision);

// The three fixed Discover Identity objects: ID header, Cert Stat and Product. Each table has a
// key, a title and its fields.
inline constexpr FieldTable kIdHeader{"id_header", "ID Header VDO", kIdHeaderFields};
inline constexpr FieldTable kCertStat{"cert_stat", "Cert Stat VDO", kCertStatFields};
inline constexpr FieldTable kProduct{"product", "Product VDO", kProductFields};
// Both cable tables share the title "Product Type", so callers tell them apart by address, as
// CableNeedsVconn does.
inline constexpr FieldTable kPassiveCable{"passive_cable", "Product Type", kPassiveCableFields};
inline constexpr FieldTable kActiveCable{"active_cable", "Product Type", kActiveCableFields};
inline constexpr FieldTable kActiveCable2{"active_cable_2", "Active Cable VDO 2", kActiveCable2Fields};
inline constexpr FieldTable kUfpVdo{"ufp", "UFP VDO", kUfpVdoFields};
inline constexpr FieldTable kDfpVdo{"dfp", "DFP VDO", kDfpVdoFields};
inline constexpr FieldTable kVpdVdo{"vpd", "VPD VDO", kVpdFields};
// Pad and the fallback product type VDO carry no fields.
inline constexpr FieldTable kPad{"pad", "Pad", {}};
inline constexpr FieldTable kOtherVdo{"product_type", "Product Type VDO", {}};

// The layout of object k (1-6) of a Discover Identity response, after the ID header `id` in
// a message of `revision` on SOP (`sop`) or to or from a cable plug.
const FieldTable& IdentityObject(bool sop, int revision, std::uint32_t id, int k);
// Whether a cable VDO of that layout says the cable needs VCONN.
bool CableNeedsVconn(const FieldTable& cable, std::uint32_t vdo);

// ---- other data objects ----

inline constexpr std::array<CodeName, 11> kBistModes{{
    {}, {}, {}, {}, {}, {"BIST Carrier Mode", "BIST Carrier Mode"}, {}, {},
    {"BIST Test Data", "BIST Test Data"}, {"BIST Shared Test Mode Entry", "BIST Shared Test Mode Entry"},
    {"BIST Shared Test Mode Exit", "BIST Shared Test Mode Exit"}}};
// The BIST mode is bits 31-28. Only codes 5, 8, 9 and 10 are named.
inline constexpr FieldDesc kBistFields[] = {CodeField("mode", "Mode", Field{28, 4}, kBistModes)};
// The same code that names "BIST Test Data" in kBistModes; DataObjectLayout compares object 0's
// mode with it.
inline constexpr std::uint32_t kBistTestData = 8;

// The two-bit charging status: code 3 lies past the table.
inline constexpr std::array<CodeName, 3> kChargingStates{{{"charging", "Charging"}, {"discharging", "Discharging"}, {"idle", "Idle"}}};
// Listed in tree order, not bit order. Present capacity is bits 31-16, and 0xFFFF there is passed
// to NoneAt. Then come bits 8 and 9, and the charging code in bits 11-10.
inline constexpr FieldDesc kBatteryStatusFields[] = {
    ScaledField("present_capacity_wh", "Battery Present Capacity", Field{16, 16}, 100, 1, "Wh").NoneAt(0xFFFF),
    FlagField("invalid_battery_reference", "Invalid Battery Reference", 8),
    FlagField("battery_present", "Battery Present", 9),
    CodeField("charging_status", "Charging Status", Field{10, 2}, kChargingStates),
};
// Type of alert, bits 24-31 (bit 24 reserved).
inline constexpr std::array<const char*, 8> kAlertTypes{
    "Reserved", "Battery Status Change", "OCP", "OTP", "Operating Condition Change", "Source Input Change", "OVP",
    "Extended Alert Event"};
// The battery counts are the nibbles at bits 23-20 and 19-16. The extended alert event type is
// bits 3-0.
inline constexpr FieldDesc kAlertFields[] = {
    CountField("fixed_batteries", "Fixed Batteries", Field{20, 4}),
    CountField("hot_swappable_batteries", "Hot Swappable Batteries", Field{16, 4}),
    CountField("extended_alert_event_type", "Extended Alert Event Type", Field{0, 4}),
};
// The 3-bit USB mode: codes 3-7 lie past the table.
inline constexpr std::array<CodeName, 3> kUsbModes{{{"USB 2.0", "USB 2.0"}, {"USB 3.2", "USB 3.2"}, {"USB4", "USB4"}}};
// The two-bit cable type, with all four codes named.
inline constexpr std::array<CodeName, 4> kCableTypes{{
    {"passive", "Passive"}, {"active_retimer", "Active Re-timer"}, {"active_redriver", "Active Re-driver"},
    {"optically_isolated", "Optically Isolated"}}};
// In the two-bit cable current code, code 1 has no name.
inline constexpr std::array<CodeName, 4> kCableCurrentCodes{{
    {"vbus_not_supported", "VBUS Not Supported"}, {nullptr, nullptr}, {"3A", "3A"}, {"5A", "5A"}}};
// The Enter_USB data object. Its cable speed in bits 23-21 reuses kUsbSpeeds.
inline constexpr FieldDesc kEnterUsbFields[] = {
    CodeField("usb_mode", "USB Mode", Field{28, 3}, kUsbModes),
    FlagField("usb4_drd", "USB4 DRD", 26),
    FlagField("usb3_drd", "USB3 DRD", 25),
    CodeField("cable_speed", "Cable Speed", Field{21, 3}, kUsbSpeeds),
    CodeField("cable_type", "Cable Type", Field{19, 2}, kCableTypes),
    CodeField("cable_current", "Cable Current", Field{17, 2}, kCableCurrentCodes),
    FlagField("pcie_supported", "PCIe Supported", 16),
    FlagField("dp_supported", "DP Supported", 15),
    FlagField("tbt_supported", "TBT Supported", 14),
    FlagField("host_present", "Host Present", 13),
};
// The EPR mode action byte. Code 0 has no name, and codes 6 and up lie past the table.
inline constexpr std::array<CodeName, 6> kEprModeActions{{
    {}, {"Enter", "Enter"}, {"Enter Acknowledged", "Enter Acknowledged"}, {"Enter Succeeded", "Enter Succeeded"},
    {"Enter Failed", "Enter Failed"}, {"Exit", "Exit"}}};
// The action is bits 31-24 and the data byte is bits 23-16.
inline constexpr FieldDesc kEprModeFields[] = {
    CodeField("action", "Action", Field{24, 8}, kEprModeActions),
    CountField("data", "Data", Field{16, 8}),
};
// The port type is the single bit 31.
inline constexpr std::array<CodeName, 2> kPortTypes{{{"managed", "Managed Capability"}, {"guaranteed", "Guaranteed Capability"}}};
// The Source Info object: three PDP bytes counted in watts, plus the port type.
inline constexpr FieldDesc kSourceInfoFields[] = {
    CodeField("port_type", "Port Type", Field{31, 1}, kPortTypes),
    CountField("max_pdp_w", "Port Maximum PDP", Field{16, 8}, "W"),
    CountField("present_pdp_w", "Port Present PDP", Field{8, 8}, "W"),
    CountField("reported_pdp_w", "Port Reported PDP", Field{0, 8}, "W"),
};
// The Revision message's four version counts.
inline constexpr FieldDesc kRevisionFields[] = {
    CountField("revision_major", "Revision Major", revision_do::kRevisionMajor),
    CountField("revision_minor", "Revision Minor", revision_do::kRevisionMinor),
    CountField("version_major", "Version Major", revision_do::kVersionMajor),
    CountField("version_minor", "Version Minor", revision_do::kVersionMinor),
};

// The single-object layouts DataObjectLayout returns. kTestData and kCountryCode carry no bit
// fields.
inline constexpr FieldTable kBist{"bist", "BIST Data Object", kBistFields};
inline constexpr FieldTable kTestData{"test_data", "Test Data", {}};
inline constexpr FieldTable kBatteryStatus{"battery_status", "Battery Status Data Object", kBatteryStatusFields};
inline constexpr FieldTable kAlert{"alert", "Alert Data Object", kAlertFields};
inline constexpr FieldTable kCountryCode{"country_code", "Country Code", {}};
inline constexpr FieldTable kEnterUsb{"enter_usb", "Enter_USB Data Object", kEnterUsbFields};
inline constexpr FieldTable kEprMode{"epr_mode", "EPR Mode Data Object", kEprModeFields};
inline constexpr FieldTable kSourceInfo{"source_info", "Source Information Data Object", kSourceInfoFields};
inline constexpr FieldTable kRevision{"revision", "Revision Message Data Object", kRevisionFields};
// Used for message types with no layout here.
inline constexpr FieldTable kUnknownObject{"unknown", "Data Object", {}};
// Used for objects past the one a message type expects; it differs from kUnknownObject only by
// key.
inline constexpr FieldTable kUnexpectedObject{"unexpected", "Data Object", {}};

// The layout of data object k of a data message other than capabilities, requests and VDMs.
const FieldTable& DataObjectLayout(const PdCaptureRecord& record, int k);
// The two letters of a country code object.
std::string CountryText(std::uint32_t object);

// ---- extended messages: the extended header and the data blocks ----

// The payload of an extended message as far as the record holds it.
struct ExtendedBlock {
  bool present = false;  // at least the extended header
  // The extended header as one 16-bit value, built low byte first from headerBytes.
  std::uint16_t header = 0;
  std::array<std::uint8_t, 2> headerBytes{};
  std::vector<std::uint8_t> data;  // the data of this chunk
  bool firstChunk = false;         // chunk 0 carrying data: the fields start here
};
ExtendedBlock ExtendedBlockOf(const PdCaptureRecord& record);

// The extended header's 16 bits: chunked is bit 15, chunk number bits 14-11, request chunk bit 10
// and data size bits 8-0.
inline constexpr FieldDesc kExtendedHeaderFields[] = {
    FlagField("chunked", "Chunked", 15).At(0, 2),
    CountField("chunk_number", "Chunk Number", Field{11, 4}).At(0, 2),
    FlagField("request_chunk", "Request Chunk", 10).At(0, 2),
    CountField("data_size", "Data Size", Field{0, 9}).At(0, 2),
};

// A one-byte form of At: `at` is the byte's offset in the data block, as in the layouts below.
constexpr FieldDesc Byte(FieldDesc f, int at) { return f.At(at, 1); }

// Peak current of a source: overload percentage, overload period, duty cycle, droop.
#define VOLTARC_PD_PEAK_CURRENT(n, at)                                                                      \
  ScaledField("peak_current_" #n "_overload_percent", "Peak Current " #n " Overload", Field{0, 5}, 10000, 0, \
              "%")                                                                                          \
      .At(at, 2),                                                                                           \
      ScaledField("peak_current_" #n "_overload_period_ms", "Peak Current " #n " Overload Period",          \
                  Field{5, 6}, 20000, 0, "ms")                                                              \
          .At(at, 2),                                                                                       \
      ScaledField("peak_current_" #n "_duty_cycle_percent", "Peak Current " #n " Duty Cycle", Field{11, 4}, \
                  5000, 0, "%")                                                                             \
          .At(at, 2),                                                                                       \
      FlagField("peak_current_" #n "_vbus_droop", "Peak Current " #n " VBUS Droop", 15).At(at, 2)

// The one-bit IoC code at bit 2 of byte 10.
inline constexpr std::array<CodeName, 2> kIocs{{{"25%", "25% IoC"}, {"90%", "90% IoC"}}};
// The Source_Capabilities_Extended data block by byte offset: VID 0-1, PID 2-3, XID 4-7, then
// single bytes 8-13. Three 16-bit peak current words follow at 14, 16 and 18, each split by the
// macro into four fields. Bytes 20-24 come last. Bytes 10, 12, 13, 21 and 22 each hold several
// fields.
inline constexpr FieldDesc kSourceCapsExtendedFields[] = {
    HexField("vid", "VID", Field{0, 16}).At(0, 2),
    HexField("pid", "PID", Field{0, 16}).At(2, 2),
    HexField("xid", "XID", Field{0, 32}).At(4, 4),
    Byte(CountField("fw_version", "Firmware Version", Field{0, 8}), 8),
    Byte(CountField("hw_version", "Hardware Version", Field{0, 8}), 9),
    Byte(CodeField("load_step", "Voltage Regulation Load Step", Field{0, 2}, kLoadSteps), 10),
    Byte(CodeField("load_step_ioc", "Voltage Regulation IoC", Field{2, 1}, kIocs), 10),
    Byte(CountField("holdup_time_ms", "Holdup Time", Field{0, 8}, "ms"), 11),
    Byte(FlagField("lps_compliant", "LPS Compliant", 0), 12),
    Byte(FlagField("ps1_compliant", "PS1 Compliant", 1), 12),
    Byte(FlagField("ps2_compliant", "PS2 Compliant", 2), 12),
    Byte(FlagField("low_touch_current_eps", "Low Touch Current EPS", 0), 13),
    Byte(FlagField("ground_pin_supported", "Ground Pin Supported", 1), 13),
    Byte(FlagField("ground_pin_protective_earth", "Ground Pin for Protective Earth", 2), 13),
    VOLTARC_PD_PEAK_CURRENT(1, 14),
    VOLTARC_PD_PEAK_CURRENT(2, 16),
    VOLTARC_PD_PEAK_CURRENT(3, 18),
    Byte(CodeField("touch_temp", "Touch Temp", Field{0, 8}, kTouchTemps), 20),
    Byte(FlagField("external_supply", "External Supply Present", 0), 21),
    Byte(FlagField("external_supply_unconstrained", "External Supply Unconstrained", 1), 21),
    Byte(FlagField("internal_battery", "Internal Battery Present", 2), 21),
    Byte(CountField("hot_swappable_battery_slots", "Hot Swappable Battery Slots", Field{4, 4}), 22),
    Byte(CountField("fixed_batteries", "Fixed Batteries", Field{0, 4}), 22),
    Byte(CountField("spr_source_pdp_w", "SPR Source PDP Rating", Field{0, 8}, "W"), 23),
    Byte(CountField("epr_source_pdp_w", "EPR Source PDP Rating", Field{0, 8}, "W"), 24),
};
// The 3-bit new power state: code 7 lies past the table.
inline constexpr std::array<CodeName, 7> kPowerStates{{
    {"not_supported", "Not Supported"}, {"S0", "S0"}, {"modern_standby", "Modern Standby"}, {"S3", "S3"},
    {"S4", "S4"}, {"S5", "S5"}, {"G3", "G3"}}};
// The 3-bit indicator code at bits 5-3 of byte 6: codes 4-7 lie past the table.
inline constexpr std::array<CodeName, 4> kPowerIndicators{{
    {"off", "Off"}, {"on", "On"}, {"blinking", "Blinking"}, {"breathing", "Breathing"}}};
// One bit, DC or AC.
inline constexpr std::array<CodeName, 2> kExternalPowerTypes{{{"dc", "DC"}, {"ac", "AC"}}};
// The Status data block, bytes 0-6. Bytes 1, 3 and 5 are shown whole as counts and then flag by
// flag. Byte 2 is shown whole and then split into its two nibbles.
inline constexpr FieldDesc kStatusFields[] = {
    Byte(CountField("internal_temperature_c", "Internal Temperature", Field{0, 8}, "°C"), 0).NoneAt(0),
    Byte(CountField("present_input", "Present Input", Field{0, 8}), 1),
    Byte(FlagField("external_power", "External Power", 1), 1),
    Byte(CodeField("external_power_type", "External Power Type", Field{2, 1}, kExternalPowerTypes), 1),
    Byte(FlagField("internal_power_battery", "Internal Power from Battery", 3), 1),
    Byte(FlagField("internal_power_non_battery", "Internal Power from Non-Battery", 4), 1),
    Byte(CountField("present_battery_input", "Present Battery Input", Field{0, 8}), 2),
    Byte(CountField("fixed_batteries_present", "Fixed Batteries Present", Field{0, 4}), 2),
    Byte(CountField("hot_swappable_batteries_present", "Hot Swappable Batteries Present", Field{4, 4}), 2),
    Byte(CountField("event_flags", "Event Flags", Field{0, 8}), 3),
    Byte(FlagField("ocp", "OCP Event", 1), 3),
    Byte(FlagField("otp", "OTP Event", 2), 3),
    Byte(FlagField("ovp", "OVP Event", 3), 3),
    Byte(FlagField("cf_mode", "CF Mode", 4), 3),
    Byte(CodeField("temperature_status", "Temperature Status", Field{1, 2}, kTemperatureStates), 4),
    Byte(CountField("power_status", "Power Status", Field{0, 8}), 5),
    Byte(FlagField("power_limited_cable", "Limited by Cable", 1), 5),
    Byte(FlagField("power_limited_ports", "Limited by Other Ports", 2), 5),
    Byte(FlagField("power_limited_external", "Limited by External Power", 3), 5),
    Byte(FlagField("power_limited_event", "Limited by Event Flags", 4), 5),
    Byte(FlagField("power_limited_temperature", "Limited by Temperature", 5), 5),
    Byte(CodeField("new_power_state", "New Power State", Field{0, 3}, kPowerStates), 6),
    Byte(CodeField("new_power_state_indicator", "New Power State Indicator", Field{3, 3}, kPowerIndicators), 6),
};
// One bit: constant voltage or current limit.
inline constexpr std::array<CodeName, 2> kOperatingModes{{{"constant_voltage", "Constant Voltage"}, {"current_limit", "Current Limit"}}};
// PPS_Status: a 16-bit voltage at bytes 0-1 (0xFFFF passed to NoneAt) and a current byte at 2
// (0xFF passed to NoneAt). The real-time flags byte at 3 holds temperature bits 2-1 and the mode
// bit 3.
inline constexpr FieldDesc kPpsStatusFields[] = {
    ScaledField("output_voltage_v", "Output Voltage", Field{0, 16}, 20, 3, "V").At(0, 2).NoneAt(0xFFFF),
    Byte(ScaledField("output_current_a", "Output Current", Field{0, 8}, 50, 3, "A"), 2).NoneAt(0xFF),
    Byte(CountField("real_time_flags", "Real Time Flags", Field{0, 8}), 3),
    Byte(CodeField("temperature_flag", "PTF", Field{1, 2}, kTemperatureStates), 3),
    Byte(CodeField("operating_mode", "OMF", Field{3, 1}, kOperatingModes), 3),
};
// The request carries a single reference byte.
inline constexpr FieldDesc kGetBatteryCapFields[] = {Byte(CountField("battery_cap_ref", "Battery Cap Reference", Field{0, 8}), 0)};
inline constexpr FieldDesc kGetBatteryStatusFields[] = {Byte(CountField("battery_status_ref", "Battery Status Reference", Field{0, 8}), 0)};
// Battery_Capabilities: VID, PID, and two 16-bit capacities at bytes 4-5 and 6-7, each with 0xFFFF
// passed to NoneAt. The invalid-reference flag is bit 0 of byte 8.
inline constexpr FieldDesc kBatteryCapsFields[] = {
    HexField("vid", "VID", Field{0, 16}).At(0, 2),
    HexField("pid", "PID", Field{0, 16}).At(2, 2),
    ScaledField("design_capacity_wh", "Battery Design Capacity", Field{0, 16}, 100, 1, "Wh").At(4, 2).NoneAt(0xFFFF),
    ScaledField("last_full_charge_capacity_wh", "Battery Last Full Charge Capacity", Field{0, 16}, 100, 1, "Wh")
        .At(6, 2)
        .NoneAt(0xFFFF),
    Byte(FlagField("invalid_battery_reference", "Invalid Battery Reference", 0), 8),
};
// The target byte: codes 2 and up lie past the table.
inline constexpr std::array<CodeName, 2> kInfoTargets{{{"port_or_cable_plug", "Port/Cable Plug"}, {"battery", "Battery"}}};
inline constexpr FieldDesc kGetManufacturerInfoFields[] = {
    Byte(CodeField("target", "Manufacturer Info Target", Field{0, 8}, kInfoTargets), 0),
    Byte(CountField("ref", "Manufacturer Info Ref", Field{0, 8}), 1),
};
// VID and PID take bytes 0-3, so the manufacturer string starts at byte 4.
inline constexpr FieldDesc kManufacturerInfoFields[] = {
    HexField("vid", "VID", Field{0, 16}).At(0, 2),
    HexField("pid", "PID", Field{0, 16}).At(2, 2),
    TextField("manufacturer_string", "Manufacturer String", 4),
};
// Code 0 has no name, and codes 5 and up lie past the table.
inline constexpr std::array<CodeName, 5> kExtendedControlTypes{{
    {}, {"EPR_Get_Source_Cap", "EPR_Get_Source_Cap"}, {"EPR_Get_Sink_Cap", "EPR_Get_Sink_Cap"},
    {"EPR_KeepAlive", "EPR_KeepAlive"}, {"EPR_KeepAlive_Ack", "EPR_KeepAlive_Ack"}}};
// A control type byte followed by one data byte.
inline constexpr FieldDesc kExtendedControlFields[] = {
    Byte(CodeField("type", "Type", Field{0, 8}, kExtendedControlTypes), 0),
    Byte(CountField("data", "Data", Field{0, 8}), 1),
};
// The Sink_Capabilities_Extended data block, bytes 0-23. Bytes 14 and 16 each hold several fields.
inline constexpr FieldDesc kSinkCapsExtendedFields[] = {
    HexField("vid", "VID", Field{0, 16}).At(0, 2),
    HexField("pid", "PID", Field{0, 16}).At(2, 2),
    HexField("xid", "XID", Field{0, 32}).At(4, 4),
    Byte(CountField("fw_version", "Firmware Version", Field{0, 8}), 8),
    Byte(CountField("hw_version", "Hardware Version", Field{0, 8}), 9),
    Byte(CountField("skedb_version", "SKEDB Version", Field{0, 8}), 10),
    Byte(CodeField("load_step", "Load Step", Field{0, 2}, kLoadSteps), 11),
    HexField("sink_load_characteristics", "Sink Load Characteristics", Field{0, 16}).At(12, 2),
    Byte(FlagField("requires_lps", "Requires LPS Source", 0), 14),
    Byte(FlagField("requires_ps1", "Requires PS1 Source", 1), 14),
    Byte(FlagField("requires_ps2", "Requires PS2 Source", 2), 14),
    Byte(CodeField("touch_temp", "Touch Temp", Field{0, 8}, kTouchTemps), 15),
    Byte(CountField("hot_swappable_battery_slots", "Hot Swappable Battery Slots", Field{4, 4}), 16),
    Byte(CountField("fixed_batteries", "Fixed Batteries", Field{0, 4}), 16),
    Byte(CountField("sink_modes", "Sink Modes", Field{0, 8}), 17),
    Byte(CountField("sink_minimum_pdp_w", "Sink Minimum PDP", Field{0, 8}, "W"), 18),
    Byte(CountField("sink_operational_pdp_w", "Sink Operational PDP", Field{0, 8}, "W"), 19),
    Byte(CountField("sink_maximum_pdp_w", "Sink Maximum PDP", Field{0, 8}, "W"), 20),
    Byte(CountField("epr_sink_minimum_pdp_w", "EPR Sink Minimum PDP", Field{0, 8}, "W"), 21),
    Byte(CountField("epr_sink_operational_pdp_w", "EPR Sink Operational PDP", Field{0, 8}, "W"), 22),
    Byte(CountField("epr_sink_maximum_pdp_w", "EPR Sink Maximum PDP", Field{0, 8}, "W"), 23),
};

#undef VOLTARC_PD_PEAK_CURRENT

// The data block's fields of an extended message type (empty: the data only).
constexpr std::span<const FieldDesc> ExtendedFields(int type) {
  // The type code is cast to ExtendedMsg. Every value not listed, named or not, falls to the
  // default.
  switch (ExtendedMsg(type)) {
    case ExtendedMsg::Source_Capabilities_Extended: return kSourceCapsExtendedFields;
    case ExtendedMsg::Status: return kStatusFields;
    case ExtendedMsg::Get_Battery_Cap: return kGetBatteryCapFields;
    case ExtendedMsg::Get_Battery_Status: return kGetBatteryStatusFields;
    case ExtendedMsg::Battery_Capabilities: return kBatteryCapsFields;
    case ExtendedMsg::Get_Manufacturer_Info: return kGetManufacturerInfoFields;
    case ExtendedMsg::Manufacturer_Info: return kManufacturerInfoFields;
    case ExtendedMsg::PPS_Status: return kPpsStatusFields;
    case ExtendedMsg::Sink_Capabilities_Extended: return kSinkCapsExtendedFields;
    case ExtendedMsg::Extended_Control: return kExtendedControlFields;
    default: return {};
  }
}

// "SOP", "SOP'", "SOP''", "Hard Reset", "unknown".
const char* SopName(std::uint8_t kind);
// The vendor table's entry of a vendor ID, and its name alone ("Microsoft").
const Vendor* FindVendor(std::uint16_t id);
// The name is cut from the entry's text.
std::string VendorName(const Vendor& v);

}  // namespace voltarc::pd::layout
