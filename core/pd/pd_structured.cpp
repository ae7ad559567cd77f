#include "core/pd/pd_structured.h"

#include <algorithm>
#include <cmath>

#include "core/pd/pd_text.h"

namespace voltarc::pd {
namespace {

// Values in SI units from integer counts of milli-units, so 100 x 50 mV prints as 5.
double Milli(std::uint32_t count, double milliPerCount) { return std::round(count * milliPerCount) / 1000.0; }
std::string RawHex(std::uint32_t v) { return Hex0x(v, 8); }
std::string Reserved(int v) { return "Reserved (" + Dec(v) + ")"; }

const char* Name(const std::array<MessageName, kMessageTypes>& t, int type) { return t[std::size_t(type & 31)].standard; }

Json Pdo(std::uint32_t p, bool sink) {
  Json o = Json::MakeObject();
  o.Set("raw", RawHex(p));
  switch (PdoKind(kPdoKind.Of(p))) {
    case PdoKind::Fixed:
      o.Set("supply", "fixed");
      o.Set("voltage_v", Milli(fixed_pdo::kVoltage.Of(p), 50));
      o.Set(sink ? "operational_current_a" : "max_current_a", Milli(fixed_pdo::kCurrent.Of(p), 10));
      o.Set("dual_role_power", fixed_pdo::kDualRolePower.Flag(p));
      o.Set(sink ? "higher_capability" : "usb_suspend_supported", fixed_pdo::kSuspend.Flag(p));
      o.Set("unconstrained_power", fixed_pdo::kUnconstrained.Flag(p));
      o.Set("usb_communications_capable", fixed_pdo::kUsbComm.Flag(p));
      o.Set("dual_role_data", fixed_pdo::kDualRoleData.Flag(p));
      if (sink) {
        o.Set("fast_role_swap_current", int(fixed_pdo::kFastRoleSwap.Of(p)));
      } else {
        o.Set("unchunked_extended_messages", fixed_pdo::kUnchunked.Flag(p));
        o.Set("epr_capable", fixed_pdo::kEprCapable.Flag(p));
        o.Set("peak_current", int(fixed_pdo::kPeakCurrent.Of(p)));
      }
      break;
    case PdoKind::Battery:
      o.Set("supply", "battery");
      o.Set("min_voltage_v", Milli(battery_pdo::kMinVoltage.Of(p), 50));
      o.Set("max_voltage_v", Milli(battery_pdo::kMaxVoltage.Of(p), 50));
      o.Set(sink ? "operational_power_w" : "max_power_w", Milli(battery_pdo::kPower.Of(p), 250));
      break;
    case PdoKind::Variable:
      o.Set("supply", "variable");
      o.Set("min_voltage_v", Milli(variable_pdo::kMinVoltage.Of(p), 50));
      o.Set("max_voltage_v", Milli(variable_pdo::kMaxVoltage.Of(p), 50));
      o.Set(sink ? "operational_current_a" : "max_current_a", Milli(variable_pdo::kCurrent.Of(p), 10));
      break;
    case PdoKind::Augmented:
      switch (ApdoKind(kApdoKind.Of(p))) {
        case ApdoKind::SprPps:
          o.Set("supply", "pps");
          o.Set("min_voltage_v", Milli(pps_apdo::kMinVoltage.Of(p), 100));
          o.Set("max_voltage_v", Milli(pps_apdo::kMaxVoltage.Of(p), 100));
          o.Set("max_current_a", Milli(pps_apdo::kCurrent.Of(p), 50));
          if (!sink) o.Set("power_limited", pps_apdo::kPowerLimited.Flag(p));
          break;
        case ApdoKind::EprAvs:
          o.Set("supply", "epr_avs");
          o.Set("min_voltage_v", Milli(avs_apdo::kMinVoltage.Of(p), 100));
          o.Set("max_voltage_v", Milli(avs_apdo::kMaxVoltage.Of(p), 100));
          o.Set("pdp_w", double(avs_apdo::kPdp.Of(p)));
          if (!sink) o.Set("peak_current", int(avs_apdo::kPeakCurrent.Of(p)));
          break;
        case ApdoKind::SprAvs:
          o.Set("supply", "spr_avs");
          o.Set("max_current_15v_a", Milli(spr_avs_apdo::kMaxCurrent15V.Of(p), 10));
          o.Set("max_current_20v_a", Milli(spr_avs_apdo::kMaxCurrent20V.Of(p), 10));
          if (!sink) o.Set("peak_current", int(spr_avs_apdo::kPeakCurrent.Of(p)));
          break;
        default:
          o.Set("supply", "reserved_apdo");
      }
      break;
  }
  return o;
}

// A request object, read against the PDO it names (the kind decides the layout).
Json Rdo(std::uint32_t r, const std::optional<std::uint32_t>& pdo) {
  Json o = Json::MakeObject();
  o.Set("raw", RawHex(r));
  o.Set("position", int(rdo::kPosition.Of(r)));
  o.Set("give_back", rdo::kGiveBack.Flag(r));
  o.Set("capability_mismatch", rdo::kCapabilityMismatch.Flag(r));
  o.Set("usb_communications_capable", rdo::kUsbComm.Flag(r));
  o.Set("no_usb_suspend", rdo::kNoUsbSuspend.Flag(r));
  o.Set("unchunked_extended_messages", rdo::kUnchunked.Flag(r));
  o.Set("epr_capable", rdo::kEprCapable.Flag(r));
  std::string supply = "unknown";
  if (pdo) {
    const auto kind = PdoKind(kPdoKind.Of(*pdo));
    if (kind == PdoKind::Fixed) supply = "fixed";
    else if (kind == PdoKind::Variable) supply = "variable";
    else if (kind == PdoKind::Battery) supply = "battery";
    else if (ApdoKind(kApdoKind.Of(*pdo)) == ApdoKind::SprPps) supply = "pps";
    else if (ApdoKind(kApdoKind.Of(*pdo)) == ApdoKind::EprAvs || ApdoKind(kApdoKind.Of(*pdo)) == ApdoKind::SprAvs)
      supply = "avs";
    else supply = "reserved_apdo";
  }
  o.Set("supply", supply);
  if (supply == "battery") {
    o.Set("operating_power_w", Milli(rdo::kFixedOperating.Of(r), 250));
    o.Set("max_power_w", Milli(rdo::kFixedMax.Of(r), 250));
  } else if (supply == "pps" || supply == "avs") {
    o.Set("output_voltage_v", Milli(rdo::kPpsVoltage.Of(r), supply == "pps" ? 20 : 25));
    o.Set("operating_current_a", Milli(rdo::kPpsCurrent.Of(r), 50));
  } else {
    // Fixed and variable supplies; also the reading when the PDO is not known.
    o.Set("operating_current_a", Milli(rdo::kFixedOperating.Of(r), 10));
    o.Set("max_current_a", Milli(rdo::kFixedMax.Of(r), 10));
  }
  if (pdo) {
    o.Set("requested_pdo", Pdo(*pdo, false));
    if (supply == "fixed") o.Set("voltage_v", Milli(fixed_pdo::kVoltage.Of(*pdo), 50));
  }
  return o;
}

const char* Named(const auto& table, std::uint32_t i) { return i < table.size() ? table[i] : nullptr; }

Json Vdm(const PdCaptureRecord& rec) {
  Json objs = Json::MakeArray();
  const int n = rec.objectCount();
  const std::uint32_t v = rec.object(0);
  Json h = Json::MakeObject();
  h.Set("raw", RawHex(v));
  h.Set("svid", Hex0x(vdm::kSvid.Of(v), 4));
  const bool structured = vdm::kStructured.Flag(v);
  h.Set("structured", structured);
  const auto cmd = vdm::kCommand.Of(v);
  if (structured) {
    h.Set("version", Dec(vdm::kVersion.Of(v) + 1) + "." + Dec(vdm::kMinorVersion.Of(v)));
    h.Set("object_position", int(vdm::kObjectPosition.Of(v)));
    static constexpr const char* kTypes[] = {"REQ", "ACK", "NAK", "BUSY"};
    h.Set("command_type", kTypes[vdm::kCommandType.Of(v)]);
    static constexpr const char* kCmds[] = {"Reserved",    "Discover Identity", "Discover SVIDs", "Discover Modes",
                                            "Enter Mode", "Exit Mode",         "Attention"};
    h.Set("command", cmd < 7 ? std::string(kCmds[cmd]) : cmd >= 16 ? "SVID Specific (" + Dec(cmd) + ")" : Reserved(int(cmd)));
  } else {
    h.Set("vendor_use", Hex0x(vdm::kVendorUse.Of(v), 4));
  }
  objs.Push(std::move(h));
  const bool identity = structured && cmd == std::uint32_t(VdmCommand::DiscoverIdentity) &&
                        vdm::kCommandType.Of(v) == std::uint32_t(VdmCommandType::ACK);
  std::uint32_t productType = 0;
  for (int k = 1; k < n; ++k) {
    const std::uint32_t d = rec.object(k);
    Json o = Json::MakeObject();
    o.Set("raw", RawHex(d));
    if (identity && k == 1) {
      productType = id_header::kUfpProductType.Of(d);
      o.Set("vdo", "id_header");
      o.Set("usb_host", id_header::kUsbHost.Flag(d));
      o.Set("usb_device", id_header::kUsbDevice.Flag(d));
      static constexpr const char* kUfp[] = {"not_ufp", "hub", "peripheral", "passive_cable", "active_cable",
                                             "alternate_mode_adapter", "vconn_powered_device", "reserved"};
      static constexpr const char* kDfp[] = {"not_dfp", "hub", "host", "power_brick", "amc",
                                             "reserved", "reserved", "reserved"};
      o.Set("product_type_ufp", kUfp[productType]);
      o.Set("modal_operation", id_header::kModalOperation.Flag(d));
      o.Set("product_type_dfp", kDfp[id_header::kDfpProductType.Of(d)]);
      const auto vid = id_header::kVendorId.Of(d);
      o.Set("vendor_id", Hex0x(vid, 4));
      for (const auto& e : kVendors)
        if (e.id == vid) {
          std::string t = e.text;  // "[ 0x.... ] [ Name ]"
          const auto a = t.rfind("[ "), b = t.rfind(" ]");
          if (a != std::string::npos && b != std::string::npos && b > a) o.Set("vendor", t.substr(a + 2, b - a - 2));
          break;
        }
    } else if (identity && k == 2) {
      o.Set("vdo", "cert_stat");
      o.Set("xid", Hex0x(d, 8));
    } else if (identity && k == 3) {
      o.Set("vdo", "product");
      o.Set("product_id", Hex0x(product_vdo::kProductId.Of(d), 4));
      o.Set("bcd_device", Hex0x(product_vdo::kBcdDevice.Of(d), 4));
    } else if (identity && k == 4 && (productType == 3 || productType == 4)) {
      o.Set("vdo", productType == 3 ? "passive_cable" : "active_cable");
      o.Set("hardware_version", int(cable_vdo::kHardwareVersion.Of(d)));
      o.Set("firmware_version", int(cable_vdo::kFirmwareVersion.Of(d)));
      o.Set("vdo_version", int(cable_vdo::kVdoVersion.Of(d)));
      o.Set("max_voltage_v", kCableVoltageVolts[cable_vdo::kMaxVoltage.Of(d)]);
      o.Set("max_current_a", kCableCurrentAmps[cable_vdo::kCurrent.Of(d)]);
      const auto sp = cable_vdo::kSpeed.Of(d);
      o.Set("usb_speed", sp < kCableSpeedStandardNames.size() ? std::string(kCableSpeedStandardNames[sp]) : Reserved(int(sp)));
      o.Set("latency_code", int(cable_vdo::kLatency.Of(d)));
      o.Set("vconn_powered", productType == 3 && cable_vdo::kTermination.Of(d) != 0);
      if (productType == 4) {
        o.Set("sop_double_prime_controller", cable_vdo::kSopDoublePrime.Flag(d));
        o.Set("vbus_through_cable", cable_vdo::kVbusThrough.Flag(d));
      }
    } else if (structured && cmd == std::uint32_t(VdmCommand::DiscoverSvids) &&
               vdm::kCommandType.Of(v) == std::uint32_t(VdmCommandType::ACK)) {
      o.Set("vdo", "svids");
      Json s = Json::MakeArray();
      s.Push(Hex0x(d >> 16, 4));
      s.Push(Hex0x(d & 0xFFFF, 4));
      o.Set("svids", std::move(s));
    }
    objs.Push(std::move(o));
  }
  return objs;
}

Json SimpleObject(const char* kind, std::uint32_t d) {
  Json o = Json::MakeObject();
  o.Set("raw", RawHex(d));
  o.Set("object", kind);
  return o;
}

Json DataObjects(const PdCaptureRecord& rec, const RequestContext& ctx) {
  const int n = rec.objectCount();
  Json objs = Json::MakeArray();
  const auto type = DataMsg(rec.type());
  if (type == DataMsg::Vendor_Defined) return Vdm(rec);
  for (int k = 0; k < n; ++k) {
    const std::uint32_t d = rec.object(k);
    switch (type) {
      case DataMsg::Source_Capabilities:
      case DataMsg::Sink_Capabilities: {
        Json o = Pdo(d, type == DataMsg::Sink_Capabilities);
        o.Set("position", k + 1);
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::Request:
        objs.Push(k == 0 ? Rdo(d, ctx.pdo) : SimpleObject("unexpected", d));
        break;
      case DataMsg::EPR_Request:
        // The second object is a copy of the PDO requested.
        objs.Push(k == 0 ? Rdo(d, n > 1 ? std::optional<std::uint32_t>(rec.object(1)) : ctx.pdo)
                         : k == 1 ? Pdo(d, false) : SimpleObject("unexpected", d));
        break;
      case DataMsg::BIST: {
        Json o = SimpleObject("bist", d);
        const char* m = kBistModes[d >> 28];
        o.Set("mode", m ? std::string(m) : Reserved(int(d >> 28)));
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::Battery_Status: {
        Json o = SimpleObject("battery_status", d);
        const auto cap = d >> 16;
        o.Set("present_capacity_wh", cap == 0xFFFF ? Json() : Json(cap / 10.0));
        o.Set("invalid_battery_reference", ((d >> 8) & 1) != 0);
        o.Set("battery_present", ((d >> 9) & 1) != 0);
        static constexpr const char* kCharging[] = {"charging", "discharging", "idle", "reserved"};
        o.Set("charging_status", kCharging[(d >> 10) & 3]);
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::Alert: {
        Json o = SimpleObject("alert", d);
        Json types = Json::MakeArray();
        for (int b = 1; b < 8; ++b)
          if ((d >> (24 + b)) & 1) types.Push(kAlertBits[std::size_t(b)]);
        o.Set("types", std::move(types));
        o.Set("fixed_batteries", int((d >> 20) & 0xF));
        o.Set("hot_swappable_batteries", int((d >> 16) & 0xF));
        o.Set("extended_alert_event_type", int(d & 0xF));
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::Get_Country_Info: {
        Json o = SimpleObject("country_code", d);
        o.Set("country", std::string{char((d >> 24) & 0x7F), char((d >> 16) & 0x7F)});
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::Enter_USB: {
        Json o = SimpleObject("enter_usb", d);
        static constexpr const char* kModes[] = {"USB 2.0", "USB 3.2", "USB4", "reserved", "reserved",
                                                 "reserved", "reserved", "reserved"};
        o.Set("usb_mode", kModes[(d >> 28) & 7]);
        o.Set("cable_speed", int((d >> 21) & 7));
        o.Set("cable_type", int((d >> 19) & 3));
        o.Set("cable_current", int((d >> 17) & 3));
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::EPR_Mode: {
        Json o = SimpleObject("epr_mode", d);
        const auto a = d >> 24;
        o.Set("action", a < kEprModeActions.size() && kEprModeActions[a] ? std::string(kEprModeActions[a]) : Reserved(int(a)));
        o.Set("data", int((d >> 16) & 0xFF));
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::Source_Info: {
        Json o = SimpleObject("source_info", d);
        o.Set("port_type", (d >> 31) ? "guaranteed" : "managed");
        o.Set("max_pdp_w", int((d >> 16) & 0xFF));
        o.Set("present_pdp_w", int((d >> 8) & 0xFF));
        o.Set("reported_pdp_w", int(d & 0xFF));
        objs.Push(std::move(o));
        break;
      }
      case DataMsg::Revision: {
        Json o = SimpleObject("revision", d);
        o.Set("revision", Dec(d >> 28) + "." + Dec((d >> 24) & 0xF));
        o.Set("version", Dec((d >> 20) & 0xF) + "." + Dec((d >> 16) & 0xF));
        objs.Push(std::move(o));
        break;
      }
      default:
        objs.Push(SimpleObject("unknown", d));
    }
  }
  return objs;
}

// Extended message: header fields and the data block (as far as the record holds it).
void Extended(const PdCaptureRecord& rec, Json& out) {
  const int n = rec.objectCount();
  const int payload = 4 * n;  // bytes after the message header
  if (payload < 2) return;
  const std::uint16_t eh = std::uint16_t(rec.bytes[3] | rec.bytes[4] << 8);
  Json h = Json::MakeObject();
  h.Set("raw", Hex0x(eh, 4));
  h.Set("chunked", ext_header::kChunked.Flag(eh));
  h.Set("chunk_number", int(ext_header::kChunkNumber.Of(eh)));
  h.Set("request_chunk", ext_header::kRequestChunk.Flag(eh));
  h.Set("data_size", int(ext_header::kDataSize.Of(eh)));
  out.Set("extended_header", std::move(h));
  const int dataSize = int(ext_header::kDataSize.Of(eh));
  const int avail = payload - 2;
  const int len = ext_header::kChunked.Flag(eh) ? std::min(avail, std::max(0, dataSize - 26 * int(ext_header::kChunkNumber.Of(eh))))
                                                 : std::min(avail, dataSize);
  const std::uint8_t* data = rec.bytes.data() + 5;
  std::string hex;
  for (int i = 0; i < len; ++i) hex += HexUpper(data[i], 2);
  out.Set("data", hex);
  auto u8 = [&](int i) { return i < len ? int(data[i]) : -1; };
  auto u16 = [&](int i) { return i + 1 < len ? int(data[i] | data[i + 1] << 8) : -1; };
  Json fields = Json::MakeObject();
  switch (ExtendedMsg(rec.type())) {
    case ExtendedMsg::EPR_Source_Capabilities:
    case ExtendedMsg::EPR_Sink_Capabilities: {
      if (ext_header::kChunkNumber.Of(eh) != 0) break;
      Json pdos = Json::MakeArray();
      for (int i = 0; i + 3 < len; i += 4) {
        const std::uint32_t p = std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
                                std::uint32_t(data[i + 2]) << 16 | std::uint32_t(data[i + 3]) << 24;
        Json o = Pdo(p, ExtendedMsg(rec.type()) == ExtendedMsg::EPR_Sink_Capabilities);
        o.Set("position", i / 4 + 1);
        pdos.Push(std::move(o));
      }
      fields.Set("pdos", std::move(pdos));
      break;
    }
    case ExtendedMsg::Status:
      if (u8(0) >= 0) fields.Set("internal_temperature_c", u8(0) == 0 ? Json() : Json(u8(0)));
      if (u8(1) >= 0) fields.Set("present_input", u8(1));
      if (u8(2) >= 0) fields.Set("present_battery_input", u8(2));
      if (u8(3) >= 0) fields.Set("event_flags", u8(3));
      if (u8(4) >= 0) fields.Set("temperature_status", (u8(4) >> 1) & 3);
      if (u8(5) >= 0) fields.Set("power_status", u8(5));
      break;
    case ExtendedMsg::PPS_Status:
      if (u16(0) >= 0) fields.Set("output_voltage_v", u16(0) == 0xFFFF ? Json() : Json(Milli(std::uint32_t(u16(0)), 20)));
      if (u8(2) >= 0) fields.Set("output_current_a", u8(2) == 0xFF ? Json() : Json(Milli(std::uint32_t(u8(2)), 50)));
      if (u8(3) >= 0) fields.Set("real_time_flags", u8(3));
      break;
    case ExtendedMsg::Extended_Control: {
      static constexpr const char* kTypes[] = {nullptr, "EPR_Get_Source_Cap", "EPR_Get_Sink_Cap", "EPR_KeepAlive",
                                               "EPR_KeepAlive_Ack"};
      if (u8(0) >= 0) fields.Set("type", u8(0) < 5 && kTypes[u8(0)] ? std::string(kTypes[u8(0)]) : Reserved(u8(0)));
      if (u8(1) >= 0) fields.Set("data", u8(1));
      break;
    }
    case ExtendedMsg::Source_Capabilities_Extended:
      if (u16(0) >= 0) fields.Set("vid", Hex0x(std::uint32_t(u16(0)), 4));
      if (u16(2) >= 0) fields.Set("pid", Hex0x(std::uint32_t(u16(2)), 4));
      if (u8(8) >= 0) fields.Set("fw_version", u8(8));
      if (u8(9) >= 0) fields.Set("hw_version", u8(9));
      break;
    default:
      break;
  }
  if (!fields.object().empty()) out.Set("fields", std::move(fields));
}

}  // namespace

std::string StandardMessageName(const PdCaptureRecord& r) {
  const int type = r.type();
  const char* name = r.extended() ? kExtendedNames[std::size_t(type)]
                     : r.objectCount() > 0 ? Name(kDataNames, type)
                                           : Name(kControlNames, type);
  return name ? std::string(name) : Reserved(type);
}

Json DecodeStructured(const PdCaptureRecord& rec, const RequestContext& ctx) {
  Json out = Json::MakeObject();
  if (rec.isVooc()) {
    out.Set("sop", "VOOC");
    const std::uint16_t w = rec.voocWord();
    const int b = w & 0x3F;
    Json v = Json::MakeObject();
    v.Set("command", Hex0x(rec.voocCommand(), 2));
    v.Set("word", Hex0x(w, 4));
    switch (VoocCmd(rec.voocCommand())) {
      case VoocCmd::AskBatteryVoltage:
        v.Set("charging", ((w >> 6) & 1) != 0);
        v.Set("battery_voltage_v", (kVoocBatteryBaseMv + kVoocBatteryStepMv * b) / 1000.0);
        break;
      case VoocCmd::AskAdapterVoltage: {
        static constexpr const char* kCheck[] = {"error", "low", "high", "matched"};
        v.Set("adapter_voltage", kCheck[(w >> 4) & 3]);
        break;
      }
      case VoocCmd::AskMaxCurrent:
        v.Set("max_charge_current_a", (b + kVoocCurrentOffset) * kVoocCurrentStepMa / 1000.0);
        break;
      case VoocCmd::RequestFastCharge:
        v.Set("agreed", ((w >> 6) & 1) != 0);
        v.Set("path_impedance_ohm", kVoocImpedanceStepMohm * b / 1000.0);
        break;
      default:
        break;
    }
    out.Set("vooc", std::move(v));
    return out;
  }
  const std::uint16_t h = rec.header();
  const int n = rec.objectCount();
  const auto kind = RecordKind(rec.kind());
  const bool sop = kind == RecordKind::Sop;
  const char* sopName = kind == RecordKind::Sop              ? "SOP"
                        : kind == RecordKind::SopPrime       ? "SOP'"
                        : kind == RecordKind::SopDoublePrime ? "SOP''"
                        : kind == RecordKind::HardReset      ? "Hard Reset"
                                                             : "unknown";
  out.Set("sop", sopName);
  if (kind == RecordKind::HardReset) {
    out.Set("hard_reset", rec.type() == kHardResetSent ? "sent" : rec.type() == kHardResetReceived ? "received" : "unknown");
  } else {
    Json hd = Json::MakeObject();
    hd.Set("raw", Hex0x(h, 4));
    hd.Set("type", rec.type());
    hd.Set("name", StandardMessageName(rec));
    hd.Set("class", rec.extended() ? "extended" : n > 0 ? "data" : "control");
    hd.Set("revision", kRevisionNumbers[header::kRevision.Of(h)]);
    if (sop) {
      hd.Set("power_role", header::kPowerRole.Flag(h) ? "source" : "sink");
      hd.Set("data_role", header::kDataRole.Flag(h) ? "DFP" : "UFP");
    } else {
      hd.Set("power_role", header::kPowerRole.Flag(h) ? "cable_plug" : "port");
      hd.Set("data_role", nullptr);
    }
    hd.Set("id", rec.messageId());
    hd.Set("objects", n);
    hd.Set("extended", rec.extended());
    out.Set("header", std::move(hd));
    if (rec.extended()) Extended(rec, out);
    else if (n > 0) out.Set("objects", DataObjects(rec, ctx));
    else out.Set("objects", Json::MakeArray());
  }
  out.Set("vbus_v", std::round(rec.vbusVoltageRaw() * 1.25 * 100) / 100000.0);
  out.Set("vbus_a", std::round(rec.vbusCurrentRaw() * 312.0) / 1e6);
  out.Set("time_s", rec.seconds());
  return out;
}

}  // namespace voltarc::pd
