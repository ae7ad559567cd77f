// USB Power Delivery as the meter captures it: record kinds, message header fields, message
// types with the standard's numbers, data object kinds, VDM commands and the vendor table.
// Every PD constant is declared here once; the analyser's own display texts sit beside the
// standard's names so both come from one table.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/link/layouts.h"
#include "core/text/text.h"

namespace voltarc::pd {

// First byte of a captured (or sent) record.
enum class RecordKind : std::uint8_t {
  Empty = 0x00,           // a zeroed store slot
  HardReset = 0x0A,       // header type 0 = received, 15 = sent by the meter
  Vooc = 0x0B,            // proprietary fast-charge packet, six bytes
  SopDoublePrime = 0xA0,  // cable plug, far end
  SopPrime = 0xC0,        // cable plug, near end
  Sop = 0xE0,             // between source and sink
};

inline constexpr std::uint8_t kHardResetReceived = 0;
inline constexpr std::uint8_t kHardResetSent = 15;

inline constexpr bool IsPdMessageKind(std::uint8_t k) {
  return k == std::uint8_t(RecordKind::Sop) || k == std::uint8_t(RecordKind::SopPrime) ||
         k == std::uint8_t(RecordKind::SopDoublePrime);
}
inline constexpr bool IsCaptureKind(std::uint8_t k) {
  return IsPdMessageKind(k) || k == std::uint8_t(RecordKind::HardReset);
}

// A bit field of a header or data object: first bit, width, and what one count is worth in
// `unit` (1 when it counts plain numbers); `name` says what it is.
struct Field {
  int shift;
  int bits;
  double scale = 1;
  const char* unit = "";
  const char* name = "";
  constexpr std::uint32_t Mask() const { return bits >= 32 ? ~0u : (1u << bits) - 1u; }
  constexpr std::uint32_t Of(std::uint32_t word) const { return (word >> shift) & Mask(); }
  constexpr bool Flag(std::uint32_t word) const { return Of(word) != 0; }
  // The field's value in its unit.
  constexpr double Value(std::uint32_t word) const { return Of(word) * scale; }
  // The field's value in thousandths of its unit (mV, mA, mW), for whole-number scales there.
  constexpr int Milli(std::uint32_t word) const { return int(Of(word)) * int(scale * 1000 + 0.5); }
  // `raw` placed in the field (cut to its width), every other bit clear.
  constexpr std::uint32_t Make(std::uint32_t raw) const { return (raw & Mask()) << shift; }
};

// Message header (16 bits).
namespace header {
inline constexpr Field kType{0, 5, 1, "", "message type"};
inline constexpr Field kDataRole{5, 1, 1, "", "port data role"};   // SOP: 1 = DFP
inline constexpr Field kRevision{6, 2, 1, "", "specification revision"};  // 0 = 1.0, 1 = 2.0, 2 = 3.x, 3 = reserved
// SOP: 1 = source; SOP'/SOP'': 1 = from the cable plug
inline constexpr Field kPowerRole{8, 1, 1, "", "port power role or cable plug"};
inline constexpr Field kMessageId{9, 3, 1, "", "message ID"};
inline constexpr Field kObjectCount{12, 3, 1, "", "number of data objects"};
inline constexpr Field kExtended{15, 1, 1, "", "extended"};
}  // namespace header

// Extended message header (first 16 bits of the payload of an extended message).
namespace ext_header {
inline constexpr Field kDataSize{0, 9};        // bytes
inline constexpr Field kRequestChunk{10, 1};
inline constexpr Field kChunkNumber{11, 4};
inline constexpr Field kChunked{15, 1};
}  // namespace ext_header

inline constexpr int kMaxObjects = 7;

// Control messages (no data objects), standard numbering.
enum class ControlMsg : std::uint8_t {
  Reserved0 = 0,
  GoodCRC = 1,
  GotoMin = 2,
  Accept = 3,
  Reject = 4,
  Ping = 5,
  PS_RDY = 6,
  Get_Source_Cap = 7,
  Get_Sink_Cap = 8,
  DR_Swap = 9,
  PR_Swap = 10,
  VCONN_Swap = 11,
  Wait = 12,
  Soft_Reset = 13,
  Data_Reset = 14,
  Data_Reset_Complete = 15,
  Not_Supported = 16,
  Get_Source_Cap_Extended = 17,
  Get_Status = 18,
  FR_Swap = 19,
  Get_PPS_Status = 20,
  Get_Country_Codes = 21,
  Get_Sink_Cap_Extended = 22,
  Get_Source_Info = 23,
  Get_Revision = 24,
  // 25-31 reserved
};

// Data messages, standard numbering.
enum class DataMsg : std::uint8_t {
  Reserved0 = 0,
  Source_Capabilities = 1,
  Request = 2,
  BIST = 3,
  Sink_Capabilities = 4,
  Battery_Status = 5,
  Alert = 6,
  Get_Country_Info = 7,
  Enter_USB = 8,
  EPR_Request = 9,
  EPR_Mode = 10,
  Source_Info = 11,
  Revision = 12,
  // 13-14 reserved
  Vendor_Defined = 15,
  // 16-31 reserved
};

// Extended messages, standard numbering.
enum class ExtendedMsg : std::uint8_t {
  Reserved0 = 0,
  Source_Capabilities_Extended = 1,
  Status = 2,
  Get_Battery_Cap = 3,
  Get_Battery_Status = 4,
  Battery_Capabilities = 5,
  Get_Manufacturer_Info = 6,
  Manufacturer_Info = 7,
  Security_Request = 8,
  Security_Response = 9,
  Firmware_Update_Request = 10,
  Firmware_Update_Response = 11,
  PPS_Status = 12,
  Country_Info = 13,
  Country_Codes = 14,
  Sink_Capabilities_Extended = 15,
  Extended_Control = 16,
  EPR_Source_Capabilities = 17,
  EPR_Sink_Capabilities = 18,
  // 19-29 reserved
  Vendor_Defined_Extended = 30,
  // 31 reserved
};

// One message type: the standard's name and the analyser's list text (null: none of its own).
struct MessageName {
  const char* standard;
  const char* display;
};

inline constexpr int kMessageTypes = 32;

// Control messages: the list shows the analyser's texts for types 0-24.
inline constexpr std::array<MessageName, kMessageTypes> kControlNames{{
    {nullptr, "Reserved"},
    {"GoodCRC", "GoodCRC"},
    {"GotoMin", "GotoMin"},
    {"Accept", "Accept"},
    {"Reject", "Reject"},
    {"Ping", "Ping"},
    {"PS_RDY", "PS RDY"},
    {"Get_Source_Cap", "Get Source Cap"},
    {"Get_Sink_Cap", "Get Sink Cap"},
    {"DR_Swap", "DR Swap"},
    {"PR_Swap", "PR Swap"},
    {"VCONN_Swap", "VCONN Swap"},
    {"Wait", "Wait"},
    {"Soft_Reset", "Soft Reset"},
    {"Data_Reset", "Reserved"},
    {"Data_Reset_Complete", "Reserved"},
    {"Not_Supported", "Not Supported"},
    {"Get_Source_Cap_Extended", "Get Source Cap Extended"},
    {"Get_Status", "Get Status"},
    {"FR_Swap", "FR Swap"},
    {"Get_PPS_Status", "Get PPS Status"},
    {"Get_Country_Codes", "Get Country Codes"},
    {"Get_Sink_Cap_Extended", "Get Status"},
    {"Get_Source_Info", "Reserved"},
    {"Get_Revision", "Reserved"},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
}};

// Data messages: the list shows the analyser's texts for types 0-15.
inline constexpr std::array<MessageName, kMessageTypes> kDataNames{{
    {nullptr, "Reserved"},
    {"Source_Capabilities", "Source Cap"},
    {"Request", "Request"},
    {"BIST", "BIST"},
    {"Sink_Capabilities", "Sink Cap"},
    {"Battery_Status", "Battery Status"},
    {"Alert", "Alert"},
    {"Get_Country_Info", "Get Country Info"},
    {"Enter_USB", "Reserved"},
    {"EPR_Request", "Reserved"},
    {"EPR_Mode", "Reserved"},
    {"Source_Info", "Reserved"},
    {"Revision", "Reserved"},
    {nullptr, "Reserved"},
    {nullptr, "Reserved"},
    {"Vendor_Defined", nullptr},  // DataName gives it a translated name
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
}};

inline constexpr std::array<const char*, kMessageTypes> kExtendedNames{
    nullptr,
    "Source_Capabilities_Extended",
    "Status",
    "Get_Battery_Cap",
    "Get_Battery_Status",
    "Battery_Capabilities",
    "Get_Manufacturer_Info",
    "Manufacturer_Info",
    "Security_Request",
    "Security_Response",
    "Firmware_Update_Request",
    "Firmware_Update_Response",
    "PPS_Status",
    "Country_Info",
    "Country_Codes",
    "Sink_Capabilities_Extended",
    "Extended_Control",
    "EPR_Source_Capabilities",
    "EPR_Sink_Capabilities",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Vendor_Defined_Extended",
    nullptr,
};

// Specification revision (header bits 6-7).
// 11b is reserved.
inline constexpr std::array<const char*, 4> kRevisionNames{"[ PD 1.0 ]", "[ PD 2.0 ]", "[ PD 3.0 ]", "[ Reserved ]"};
inline constexpr std::array<const char*, 4> kRevisionNumbers{"1.0", "2.0", "3.0", "reserved"};

// Power data objects (bits 30-31) and augmented kinds (bits 28-29).
enum class PdoKind : std::uint8_t { Fixed = 0, Battery = 1, Variable = 2, Augmented = 3 };
enum class ApdoKind : std::uint8_t { SprPps = 0, EprAvs = 1, SprAvs = 2, Reserved = 3 };
inline constexpr Field kPdoKind{30, 2, 1, "", "supply type"};
inline constexpr Field kApdoKind{28, 2, 1, "", "augmented supply type"};

namespace fixed_pdo {  // fixed supply (source side unless noted)
inline constexpr Field kCurrent{0, 10, 0.01, "A", "maximum current"};  // sink: operational current
inline constexpr Field kVoltage{10, 10, 0.05, "V", "voltage"};
inline constexpr Field kPeakCurrent{20, 2};
inline constexpr Field kEprCapable{23, 1};
inline constexpr Field kUnchunked{24, 1};
inline constexpr Field kDualRoleData{25, 1};
inline constexpr Field kUsbComm{26, 1};
inline constexpr Field kUnconstrained{27, 1};
inline constexpr Field kSuspend{28, 1};        // sink: higher capability
inline constexpr Field kDualRolePower{29, 1};
inline constexpr Field kFastRoleSwap{23, 2};   // sink PDO 1: fast role swap current
}  // namespace fixed_pdo
namespace variable_pdo {
inline constexpr Field kCurrent{0, 10, 0.01, "A", "maximum current"};  // sink: operational current
inline constexpr Field kMinVoltage{10, 10, 0.05, "V", "minimum voltage"};
inline constexpr Field kMaxVoltage{20, 10, 0.05, "V", "maximum voltage"};
}  // namespace variable_pdo
namespace battery_pdo {
inline constexpr Field kPower{0, 10, 0.25, "W", "maximum power"};  // sink: operational power
inline constexpr Field kMinVoltage{10, 10, 0.05, "V", "minimum voltage"};
inline constexpr Field kMaxVoltage{20, 10, 0.05, "V", "maximum voltage"};
}  // namespace battery_pdo
namespace pps_apdo {
inline constexpr Field kCurrent{0, 7, 0.05, "A", "maximum current"};
inline constexpr Field kMinVoltage{8, 8, 0.1, "V", "minimum voltage"};
inline constexpr Field kMaxVoltage{17, 8, 0.1, "V", "maximum voltage"};
inline constexpr Field kPowerLimited{27, 1};
}  // namespace pps_apdo
namespace avs_apdo {                           // EPR adjustable voltage supply
inline constexpr Field kPdp{0, 8, 1, "W", "PD power"};
inline constexpr Field kMinVoltage{8, 8, 0.1, "V", "minimum voltage"};
inline constexpr Field kMaxVoltage{17, 9, 0.1, "V", "maximum voltage"};
inline constexpr Field kPeakCurrent{26, 2};
}  // namespace avs_apdo
namespace spr_avs_apdo {
inline constexpr Field kMaxCurrent20V{0, 10, 0.01, "A", "maximum current 15-20 V"};
inline constexpr Field kMaxCurrent15V{10, 10, 0.01, "A", "maximum current 9-15 V"};
inline constexpr Field kPeakCurrent{26, 2};
}  // namespace spr_avs_apdo

// Request data object: fields shared by all kinds, then the per-kind operating values.
namespace rdo {
inline constexpr Field kPosition{28, 4, 1, "", "object position"};  // 1-based; the list reads only bits 28-30
inline constexpr Field kPositionList{28, 3, 1, "", "object position"};
inline constexpr Field kGiveBack{27, 1, 1, "", "give back"};
inline constexpr Field kCapabilityMismatch{26, 1, 1, "", "capability mismatch"};
inline constexpr Field kUsbComm{25, 1, 1, "", "USB communications capable"};
inline constexpr Field kNoUsbSuspend{24, 1, 1, "", "no USB suspend"};
inline constexpr Field kUnchunked{23, 1};      // named UEMS in the analyser's tree
inline constexpr Field kEprCapable{22, 1};
inline constexpr Field kFixedOperating{10, 10, 0.01, "A", "operating current"};  // fixed and variable supplies
inline constexpr Field kFixedMax{0, 10, 0.01, "A", "maximum operating current"};
inline constexpr Field kBatteryOperating{10, 10, 0.25, "W", "operating power"};  // the same bits, battery supplies
inline constexpr Field kBatteryMax{0, 10, 0.25, "W", "maximum operating power"};
inline constexpr Field kPpsVoltage{9, 12, 0.02, "V", "output voltage"};
inline constexpr Field kAvsVoltage{9, 12, 0.025, "V", "output voltage"};  // in steps of 100 mV
inline constexpr Field kPpsCurrent{0, 7, 0.05, "A", "operating current"};
}  // namespace rdo

// Vendor defined message header.
namespace vdm {
inline constexpr Field kSvid{16, 16, 1, "", "SVID"};
inline constexpr Field kStructured{15, 1, 1, "", "structured VDM"};
inline constexpr Field kVersion{13, 2, 1, "", "structured VDM version"};
inline constexpr Field kMinorVersion{11, 2, 1, "", "structured VDM minor version"};
inline constexpr Field kObjectPosition{8, 3, 1, "", "object position"};
inline constexpr Field kCommandType{6, 2, 1, "", "command type"};
inline constexpr Field kCommand{0, 5, 1, "", "command"};
inline constexpr Field kVendorUse{0, 15, 1, "", "vendor use"};
}  // namespace vdm

enum class VdmCommandType : std::uint8_t { REQ = 0, ACK = 1, NAK = 2, BUSY = 3 };
inline constexpr std::array<const char*, 4> kVdmCommandTypeNames{"[ REQ ]", "[ ACK ]", "[ NAK ]", "[ BUSY ]"};

enum class VdmCommand : std::uint8_t {
  Reserved0 = 0,
  DiscoverIdentity = 1,
  DiscoverSvids = 2,
  DiscoverModes = 3,
  EnterMode = 4,
  ExitMode = 5,
  Attention = 6,
  // 7-15 reserved, 16-31 SVID specific
};
inline constexpr std::array<const char*, 7> kVdmCommandNames{
    "[ N/A ]", "[ Discover Identity ]", "[ Discover SVIDs ]", "[ Discover Modes ]",
    "[ Enter Mode ]", "[ Exit Mode ]", "[ Attention ]"};
inline constexpr const char* kSvidSpecificCommand = "[ SVID Specific Commands ]";
inline constexpr std::uint8_t kFirstSvidSpecificCommand = 16;

// ID header VDO.
namespace id_header {
inline constexpr Field kUsbHost{31, 1};
inline constexpr Field kUsbDevice{30, 1};
inline constexpr Field kUfpProductType{27, 3};   // or cable plug product type on SOP'
inline constexpr Field kModalOperation{26, 1};
inline constexpr Field kDfpProductType{23, 3};
inline constexpr Field kConnectorType{21, 2};
inline constexpr Field kVendorId{0, 16};
}  // namespace id_header
namespace product_vdo {
inline constexpr Field kProductId{16, 16};
inline constexpr Field kBcdDevice{0, 16};
}  // namespace product_vdo

// Cable VDO (passive and active cables).
namespace cable_vdo {
inline constexpr Field kHardwareVersion{28, 4};
inline constexpr Field kFirmwareVersion{24, 4};
inline constexpr Field kVdoVersion{21, 3};
inline constexpr Field kConnectorType{18, 2};
inline constexpr Field kLatency{13, 4};
inline constexpr Field kTermination{11, 2};      // passive 01b, active 10b/11b: VCONN required
inline constexpr Field kMaxVoltage{9, 2};
inline constexpr Field kSbuSupported{8, 1};
inline constexpr Field kCurrent{5, 2};
inline constexpr Field kVbusThrough{4, 1};       // active: the analyser reads it as "connected"
inline constexpr Field kSopDoublePrime{3, 1};    // active: SOP'' controller present
inline constexpr Field kSpeed{0, 3};
}  // namespace cable_vdo

// Discover SVIDs answer: two SVIDs a VDO, the first in the upper half.
namespace svids_vdo {
inline constexpr Field kFirst{16, 16};
inline constexpr Field kSecond{0, 16};
}  // namespace svids_vdo

// Revision message data object: the PD revision and version the port supports.
namespace revision_do {
inline constexpr Field kRevisionMajor{28, 4};
inline constexpr Field kRevisionMinor{24, 4};
inline constexpr Field kVersionMajor{20, 4};
inline constexpr Field kVersionMinor{16, 4};
}  // namespace revision_do
inline constexpr std::array<const char*, 10> kCableLatencyNames{
    "[ N/A ]", "[ <10ns (~1m) ]", "[ 10ns to 20ns (~2m) ]", "[ 20ns to 30ns (~3m) ]",
    "[ 30ns to 40ns (~4m) ]", "[ 40ns to 50ns (~5m) ]", "[ 50ns to 60ns (~6m) ]",
    "[ 60ns to 70ns (~7m) ]", "[ > 70ns (>~7m) ]", "[ N/A"};
// Active cables reach further (codes 9-11).
inline constexpr std::array<const char*, 3> kActiveCableLongLatencyNames{
    "[ 1000ns (~100m) ]", "[ 2000ns (~200m) ]", "[ 3000ns (~300m) ]"};

// USB vendor IDs the analyser names, searched in order.
struct Vendor {
  std::uint16_t id;
  const char* text;
};
inline constexpr std::array<Vendor, 20> kVendors{{
    {0x045e, "[ 0x045e ] [ Microsoft ]"},
    {0x04b4, "[ 0x04b4 ] [ Cypress ]"},
    {0x2d01, "[ 0x2d01 ] [ Gopod ]"},
    {0x05ac, "[ 0x05ac ] [ Apple ]"},
    {0x2b1d, "[ 0x2b1d ] [ Lintes ]"},
    {0x2095, "[ 0x2095 ] [ CE-LINK ]"},
    {0x2ddb, "[ 0x2ddb ] [ Choetech/DAK ]"},
    {0x2ca1, "[ 0x2ca1 ] [ Veetone ]"},
    {0x050d, "[ 0x050d ] [ Belkin ]"},
    {0x2109, "[ 0x2109 ] [ VIA Labs ]"},
    {0x06c4, "[ 0x06c4 ] [ BizLink ]"},
    {0x060f, "[ 0x060f ] [ JoinSoon ]"},
    {0x05c6, "[ 0x05c6 ] [ Qualcomm ]"},
    {0x2BBB, "[ 0x2BBB ] [ Yellowknife ]"},
    {0x8888, "[ 0x8888 ] [ VOLTARC ]"},
    {0x2E99, "[ 0x2E99 ] [ Hynetek ]"},
    {0xffff, "[ 0xffff ] [ Unknown ]"},
    {0xffff, "[ 0xffff ] [ Unknown ]"},
    {0xffff, "[ 0xffff ] [ Unknown ]"},
    {0xffff, "[ 0xffff ] [ Unknown ]"},
}};
inline constexpr std::uint16_t kAppleVid = 0x05AC;
// Unstructured Apple VDM whose vendor-use field asks for an adapter information packet.
inline constexpr std::uint16_t kAppleInfoVendorUse = 0x502;
struct AppleInfoPacket {
  std::uint32_t selector;
  TextSource name;
};
inline constexpr std::array<AppleInfoPacket, 7> kAppleInfoPackets{{
    {0x30, VOLTARC_TEXT("PdRows", "SN数据包")},
    {0x50, VOLTARC_TEXT("PdRows", "厂商名称数据包")},
    {0x70, VOLTARC_TEXT("PdRows", "产品名称数据包")},
    {0x90, VOLTARC_TEXT("PdRows", "适配器ID数据包")},
    {0xA0, VOLTARC_TEXT("PdRows", "厂商VID数据包")},
    {0xB0, VOLTARC_TEXT("PdRows", "固件版本数据包")},
    {0xC0, VOLTARC_TEXT("PdRows", "硬件版本数据包")},
}};
inline constexpr std::uint32_t kAppleProductNamePacket = 0x70;

// VOOC packets: command byte and the fields of the data word.
enum class VoocCmd : std::uint8_t {
  AskBatteryVoltage = 0xA2,
  AskAdapterVoltage = 0xA4,
  AskMaxCurrent = 0xA6,
  RequestFastCharge = 0xA8,
  AskBatteryVoltageAlt = 0xAC,
  BadContactReset = 0xB2,
};
inline constexpr std::array<TextSource, 2> kVoocChargingNames{VOLTARC_TEXT("PdDecode", "[ 未充电 ]"),
                                                             VOLTARC_TEXT("PdDecode", "[ 正在充电 ]")};
inline constexpr std::array<TextSource, 4> kVoocVoltageCheckNames{
    VOLTARC_TEXT("PdDecode", "[ 错误 ]"), VOLTARC_TEXT("PdDecode", "[ 偏低 ]"), VOLTARC_TEXT("PdDecode", "[ 偏高 ]"),
    VOLTARC_TEXT("PdDecode", "[ 匹配 ]")};
inline constexpr std::array<TextSource, 2> kVoocAgreementNames{VOLTARC_TEXT("PdDecode", "[ 不同意 ]"),
                                                              VOLTARC_TEXT("PdDecode", "[ 同意 ]")};
// The VOOC word: a six-bit value and, depending on the command, a flag (bit 6) or a
// two-bit check of the adapter's voltage (bits 5-4).
namespace vooc_word {
inline constexpr Field kValue{0, 6};
inline constexpr Field kFlag{6, 1};
inline constexpr Field kVoltageCheck{4, 2};
}  // namespace vooc_word
inline constexpr int kVoocRecordBytes = 6;
inline constexpr int kVoocBatteryBaseMv = 3404;
inline constexpr int kVoocBatteryStepMv = 16;
inline constexpr int kVoocCurrentStepMa = 250;
inline constexpr int kVoocCurrentOffset = 12;
inline constexpr int kVoocImpedanceStepMohm = 5;

// Capture sample scales.
inline constexpr double kVbusVoltsPerUnit = ::voltarc::layout::kCaptureFrame.vbusVoltage.scale;
inline constexpr double kVbusAmpsPerUnit = ::voltarc::layout::kCaptureFrame.vbusCurrent.scale;

}  // namespace voltarc::pd
