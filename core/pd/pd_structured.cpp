/*
 * Turns one captured record into a JSON object for structured output. VOOC records give only their
 * command, word and the value that command carries. Hard resets give their direction. Other PD
 * messages give decoded header fields, then an extended block or their data objects, each laid out
 * through the field tables. A Request's object is read against the PDO named by the
 * RequestContext. Every non-VOOC result ends with the VBUS volts and amps, rounded, and the time
 * stamp.
 */
#include "core/pd/pd_structured.h"

#include <algorithm>
#include <cmath>

#include "core/pd/pd_layouts.h"
#include "core/pd/pd_text.h"

namespace voltarc::pd {
namespace {

using namespace layout;

std::string RawHex(std::uint32_t v) { return Hex0x(v, 8); }
std::string Reserved(int v) { return "Reserved (" + Dec(v) + ")"; }

// The type is masked to its low five bits before indexing. The returned name may be null, and the
// caller then writes "Reserved (n)".
const char* Name(const std::array<MessageName, kMessageTypes>& t, int type) { return t[std::size_t(type & 31)].standard; }

Json Object(std::uint32_t raw) {
  Json o = Json::MakeObject();
  o.Set("raw", RawHex(raw));
  return o;
}

// A data object or VDO of a known layout: raw, what it is (under `kindKey`), its fields.
Json Laid(std::uint32_t raw, const FieldTable& t, const char* kindKey) {
  Json o = Object(raw);
  o.Set(kindKey, t.name);
  AddFieldsJson(t, raw, o);
  return o;
}

// The layout, and so the "supply" text and fields, is chosen from the PDO's own bits and from
// whether it is a sink PDO.
Json Pdo(std::uint32_t p, bool sink) {
  Json o = Object(p);
  const PdoLayout l = PdoLayoutOf(p, sink);
  o.Set("supply", l.supply);
  AddFieldsJson(l.fields, WordBytes(p), o);
  return o;
}

// A request object, read against the PDO it names (the PDO's kind decides the layout).
Json Rdo(std::uint32_t r, const std::optional<std::uint32_t>& pdo) {
  Json o = Object(r);
  AddFieldsJson(kRdoCommonFields, WordBytes(r), o);
  const RdoLayout l = RdoLayoutOf(pdo);
  o.Set("supply", l.supply);
  AddFieldsJson(l.fields, WordBytes(r), o);
  if (pdo) {
    o.Set("requested_pdo", Pdo(*pdo, false));
    if (PdoKind(kPdoKind.Of(*pdo)) == PdoKind::Fixed) o.Set("voltage_v", Milli(fixed_pdo::kVoltage.Of(*pdo), 50));
  }
  return o;
}

Json VdmHeader(std::uint32_t v) {
  Json h = Object(v);
  if (vdm::kStructured.Flag(v)) {
    AddFieldsJson(kStructuredVdmFields, WordBytes(v), h);
    h.Set("command", VdmCommandJson(vdm::kCommand.Of(v)));
  } else {
    AddFieldsJson(kUnstructuredVdmFields, WordBytes(v), h);
  }
  return h;
}

// The field table depends on SOP or cable, the header revision, the ID header (object 1) and the
// position k. The ID header itself adds its product types, and the vendor name when the vendor ID
// is found. Passive and active cable VDOs add whether they need VCONN.
Json IdentityVdo(const PdCaptureRecord& rec, int k) {
  const bool sop = rec.kind() == std::uint8_t(RecordKind::Sop);
  const int rev = int(header::kRevision.Of(rec.header()));
  const std::uint32_t id = rec.object(1), d = rec.object(k);
  const FieldTable& t = IdentityObject(sop, rev, id, k);
  Json o = Laid(d, t, "vdo");
  if (k == 1) {
    const ProductTypeField upper = UpperProductType(sop, rev), dfp = DfpProductType(sop, rev);
    o.Set(upper.key, upper.JsonName(d));
    o.Set(dfp.key, dfp.JsonName(d));
    if (const Vendor* v = FindVendor(std::uint16_t(id_header::kVendorId.Of(d)))) o.Set("vendor", VendorName(*v));
  } else if (&t == &kPassiveCable || &t == &kActiveCable) {
    o.Set("vconn_powered", CableNeedsVconn(t, d));
  }
  return o;
}

// The header is always pushed first. Later VDOs are decoded only for structured Discover Identity,
// Discover SVIDs or Discover Modes, and every other VDO is pushed raw. Each SVIDs VDO yields two
// SVIDs as four-digit hex.
Json Vdm(const PdCaptureRecord& rec) {
  Json objs = Json::MakeArray();
  const int n = rec.objectCount();
  const std::uint32_t v = rec.object(0);
  objs.Push(VdmHeader(v));
  const bool structured = vdm::kStructured.Flag(v);
  const auto cmd = VdmCommand(vdm::kCommand.Of(v));
  for (int k = 1; k < n; ++k) {
    const std::uint32_t d = rec.object(k);
    if (structured && cmd == VdmCommand::DiscoverIdentity) {
      objs.Push(IdentityVdo(rec, k));
    } else if (structured && cmd == VdmCommand::DiscoverSvids) {
      Json o = Object(d);
      o.Set("vdo", "svids");
      Json s = Json::MakeArray();
      s.Push(Hex0x(svids_vdo::kFirst.Of(d), 4));
      s.Push(Hex0x(svids_vdo::kSecond.Of(d), 4));
      o.Set("svids", std::move(s));
      objs.Push(std::move(o));
    } else if (structured && cmd == VdmCommand::DiscoverModes) {
      Json o = Object(d);
      o.Set("vdo", "mode");
      objs.Push(std::move(o));
    } else {
      objs.Push(Object(d));
    }
  }
  return objs;
}

// Positions are 1-based, as in the list. Only a Request's first object is an RDO, and any extra
// object is laid out as unexpected.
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
        objs.Push(k == 0 ? Rdo(d, ctx.pdo) : Laid(d, kUnexpectedObject, "object"));
        break;
      case DataMsg::EPR_Request:
        // The second object is a copy of the PDO requested.
        objs.Push(k == 0   ? Rdo(d, n > 1 ? std::optional<std::uint32_t>(rec.object(1)) : ctx.pdo)
                  : k == 1 ? Pdo(d, false)
                           : Laid(d, kUnexpectedObject, "object"));
        break;
      default: {
        const FieldTable& t = DataObjectLayout(rec, k);
        Json o = Laid(d, t, "object");
        if (&t == &kAlert) {
          Json types = Json::MakeArray();
          // Bit 24 + b flags type b, starting at b = 1. For example, b = 1 tests bit 25, and entry
          // 0 of kAlertTypes is never pushed.
          for (std::size_t b = 1; b < kAlertTypes.size(); ++b)
            if ((d >> (24 + b)) & 1) types.Push(kAlertTypes[b]);
          o.Set("types", std::move(types));
        } else if (&t == &kCountryCode) {
          o.Set("country", CountryText(d));
        } else if (&t == &kRevision) {
          o.Set("revision", Dec(revision_do::kRevisionMajor.Of(d)) + "." + Dec(revision_do::kRevisionMinor.Of(d)));
          o.Set("version", Dec(revision_do::kVersionMajor.Of(d)) + "." + Dec(revision_do::kVersionMinor.Of(d)));
        }
        objs.Push(std::move(o));
      }
    }
  }
  return objs;
}

// Extended message: header fields and the data block (as far as the record holds it).
void Extended(const PdCaptureRecord& rec, Json& out) {
  const ExtendedBlock b = ExtendedBlockOf(rec);
  if (!b.present) return;
  Json h = Json::MakeObject();
  h.Set("raw", Hex0x(b.header, 4));
  AddFieldsJson(kExtendedHeaderFields, b.headerBytes, h);
  out.Set("extended_header", std::move(h));
  std::string hex;
  for (std::uint8_t c : b.data) hex += HexUpper(c, 2);
  out.Set("data", hex);
  if (!b.firstChunk) return;
  Json fields = Json::MakeObject();
  const auto type = ExtendedMsg(rec.type());
  if (type == ExtendedMsg::EPR_Source_Capabilities || type == ExtendedMsg::EPR_Sink_Capabilities) {
    Json pdos = Json::MakeArray();
    // PDOs are read as little-endian 4-byte words, and a trailing 1–3 bytes are skipped. For
    // example, 10 data bytes give two PDOs.
    for (std::size_t i = 0; i + 3 < b.data.size(); i += 4) {
      const std::uint32_t p = std::uint32_t(b.data[i]) | std::uint32_t(b.data[i + 1]) << 8 |
                              std::uint32_t(b.data[i + 2]) << 16 | std::uint32_t(b.data[i + 3]) << 24;
      Json o = Pdo(p, type == ExtendedMsg::EPR_Sink_Capabilities);
      o.Set("position", int(i / 4 + 1));
      pdos.Push(std::move(o));
    }
    fields.Set("pdos", std::move(pdos));
  }
  AddFieldsJson(ExtendedFields(rec.type()), b.data, fields);
  // "fields" is written only when some field or PDO was added.
  if (!fields.object().empty()) out.Set("fields", std::move(fields));
}

// The value field b is scaled per command. For example, the battery voltage is the base plus the
// step times b, in mV, divided by 1000. Commands not listed give only the command and the word.
Json Vooc(const PdCaptureRecord& rec) {
  const std::uint16_t w = rec.voocWord();
  const int b = int(vooc_word::kValue.Of(w));
  Json v = Json::MakeObject();
  v.Set("command", Hex0x(rec.voocCommand(), 2));
  v.Set("word", Hex0x(w, 4));
  switch (VoocCmd(rec.voocCommand())) {
    case VoocCmd::AskBatteryVoltage:
      v.Set("charging", vooc_word::kFlag.Flag(w));
      v.Set("battery_voltage_v", (kVoocBatteryBaseMv + kVoocBatteryStepMv * b) / 1000.0);
      break;
    case VoocCmd::AskAdapterVoltage: {
      // This table is indexed directly by the voltage-check field's value.
      static constexpr const char* kCheck[] = {"error", "low", "high", "matched"};
      v.Set("adapter_voltage", kCheck[vooc_word::kVoltageCheck.Of(w)]);
      break;
    }
    case VoocCmd::AskMaxCurrent:
      v.Set("max_charge_current_a", (b + kVoocCurrentOffset) * kVoocCurrentStepMa / 1000.0);
      break;
    case VoocCmd::RequestFastCharge:
      v.Set("agreed", vooc_word::kFlag.Flag(w));
      v.Set("path_impedance_ohm", kVoocImpedanceStepMohm * b / 1000.0);
      break;
    default:
      break;
  }
  return v;
}

}  // namespace

// Extended names are indexed by the unmasked type, and data and control names go through Name's
// mask. A message with objects counts as data.
std::string StandardMessageName(const PdCaptureRecord& r) {
  const int type = r.type();
  const char* name = r.extended() ? kExtendedNames[std::size_t(type)]
                     : r.objectCount() > 0 ? Name(kDataNames, type)
                                           : Name(kControlNames, type);
  return name ? std::string(name) : Reserved(type);
}

// VOOC records return early, without VBUS or time.
Json DecodeStructured(const PdCaptureRecord& rec, const RequestContext& ctx) {
  Json out = Json::MakeObject();
  if (rec.isVooc()) {
    out.Set("sop", "VOOC");
    out.Set("vooc", Vooc(rec));
    return out;
  }
  const std::uint16_t h = rec.header();
  const int n = rec.objectCount();
  const auto kind = RecordKind(rec.kind());
  out.Set("sop", SopName(rec.kind()));
  // A hard-reset type that is neither sent nor received is reported as "unknown".
  if (kind == RecordKind::HardReset) {
    out.Set("hard_reset", rec.type() == kHardResetSent ? "sent" : rec.type() == kHardResetReceived ? "received" : "unknown");
  } else {
    Json hd = Json::MakeObject();
    hd.Set("raw", Hex0x(h, 4));
    hd.Set("type", rec.type());
    hd.Set("name", StandardMessageName(rec));
    hd.Set("class", rec.extended() ? "extended" : n > 0 ? "data" : "control");
    hd.Set("revision", kRevisionNumbers[header::kRevision.Of(h)]);
    if (kind == RecordKind::Sop) {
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
  out.Set("vbus_v", std::round(rec.vbusVoltageRaw() * (kVbusVoltsPerUnit * 1e5)) / 1e5);  // to 10 µV
  out.Set("vbus_a", std::round(rec.vbusCurrentRaw() * (kVbusAmpsPerUnit * 1e6)) / 1e6);   // to 1 µA
  out.Set("time_s", rec.seconds());
  return out;
}

}  // namespace voltarc::pd
