/*
 * Turns one PdCaptureRecord into the analyser's tree of text lines, attaching through Shows the
 * structured-decode value each line stands for, keyed by a path such as "objects/1/raw".
 * DecodeRecord handles hard resets and VOOC packets alone; other records get a packet root and a
 * header root, then go by the extended flag and the data message type to the capabilities,
 * request, vendor-defined, extended or generic object decoders. Capabilities also fill the PDO
 * list and the PPS slider of the returned record, and request decoding reads the PDO it names from
 * the RequestContext. TreeText finally renders the roots as indented text in a chosen language.
 */
#include "core/pd/pd_decode.h"
#include "core/base/number_format.h"

#include <algorithm>
#include <cmath>

#include "core/pd/pd_layouts.h"
#include "core/pd/pd_structured.h"
#include "core/pd/pd_text.h"

// The tree keeps the analyser's lines where it has them and adds "Label:[ value ]" lines for
// the rest; every line that shows a value of the structured decode says which (pd_tree.h).
// The analyser's own lines compute their values here, apart from the field tables, so a
// test holding the tree against the structured decode checks one reading against the other.

namespace voltarc::pd {
namespace {

using namespace layout;

// The slider's starting position for a programmable PDO, capped by that PDO's maximum: Vmax 3300
// mV starts at 3300, Vmax 11000 mV at 5000.
constexpr int kPpsDefaultPositionMv = 5000;

// Items start collapsed unless asked; the two trailing members start empty.
TreeItem Item(Text text, bool expanded = false) { return TreeItem{std::move(text), expanded, {}, {}}; }
TreeItem Item(std::string text, bool expanded = false) { return Item(Text::Verbatim(std::move(text)), expanded); }

// ReservedText(5) gives "Reserved (5)", used wherever a code has no table entry.
std::string ReservedText(std::uint32_t v) { return "Reserved (" + Dec(v) + ")"; }
// Obj(3) gives "objects/3", the path prefix of every value shown for object 3.
std::string Obj(int k) { return "objects/" + Dec(k); }

// "Objects:[ %1d ][ 0x%08x ] Type:[ <type> ]"
std::string ObjectRoot(int k, std::uint32_t value, const char* type) {
  // ObjectRoot(2, 0x1234, "Mode VDO") gives "Objects:[ 2 ][ 0x00001234 ] Type:[ Mode VDO ]".
  return "Objects:[ " + Dec(k) + " ][ " + Hex0x(value, 8) + " ] Type:[ " + type + " ]";
}

// first and last are both inclusive; each byte is two uppercase hex digits followed by a space,
// the last one too.
std::string HexDump(const PdCaptureRecord& r, int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += HexUpper(r.bytes[std::size_t(i)], 2) + " ";
  return s;
}

// A root for object k of a known layout: its raw value, what it is (under `kindKey`) and a
// line per field.
TreeItem LaidObject(int k, std::uint32_t value, const FieldTable& t, const char* kindKey, const std::string& path) {
  // The root is built expanded, but is left expanded only when the field table actually added
  // child lines.
  TreeItem item = Item(ObjectRoot(k, value, t.title), true);
  Shows(item, path + "/raw", Hex0x(value, 8));
  Shows(item, path + "/" + kindKey, t.name);
  AddFieldLines(t.fields, WordBytes(value), item, path);
  item.expanded = !item.children.empty();
  return item;
}

// A root for an object the tree only names.
TreeItem RawObject(int k, std::uint32_t value, const char* title, const std::string& path) {
  TreeItem item = Item(ObjectRoot(k, value, title));
  Shows(item, path + "/raw", Hex0x(value, 8));
  return item;
}

// ---- power data objects ----

// The root of PDO `p` (index `i` in its message) and, for fixed and programmable supplies, its
// PDO list entry text.
TreeItem PdoItem(int i, std::uint32_t p, bool sink, const std::string& path, bool numbered, std::string* entry) {
  // The layout gives the title, the supply name and the field table; the root's text is set after
  // the switch, once the value summary t is known.
  const PdoLayout l = PdoLayoutOf(p, sink);
  TreeItem item = Item("", true);
  std::string t;
  auto shows = [&](const char* key, double v, int decimals) { Shows(item, path + "/" + key, v, decimals); };
  // t stays empty for a reserved APDO, so its root shows the layout title alone.
  switch (PdoKind(kPdoKind.Of(p))) {
    case PdoKind::Fixed: {
      const double v = fixed_pdo::kVoltage.Value(p), a = fixed_pdo::kCurrent.Value(p);
      t = FormatFixed(v, 3) + "V/" + FormatFixed(a, 3) + "A";
      shows("voltage_v", v, 3);
      shows(sink ? "operational_current_a" : "max_current_a", a, 3);
      // Only fixed and PPS supplies fill entry, which is what makes Capabilities offer them for
      // requests; 5 V at 3 A reads "5.000V/3.000A".
      if (entry) *entry = t;
      break;
    }
    case PdoKind::Battery: {
      const double lo = battery_pdo::kMinVoltage.Value(p), hi = battery_pdo::kMaxVoltage.Value(p);
      const double w = battery_pdo::kPower.Value(p);
      t = FormatFixed(lo, 2) + " - " + FormatFixed(hi, 2) + "V , " + FormatFixed(w, 2) + "W";
      shows("min_voltage_v", lo, 2);
      shows("max_voltage_v", hi, 2);
      shows(sink ? "operational_power_w" : "max_power_w", w, 2);
      break;
    }
    case PdoKind::Variable: {
      const double lo = variable_pdo::kMinVoltage.Value(p), hi = variable_pdo::kMaxVoltage.Value(p);
      const double a = variable_pdo::kCurrent.Value(p);
      t = FormatFixed(lo, 2) + " - " + FormatFixed(hi, 2) + "V , " + FormatFixed(a, 3) + "A";
      shows("min_voltage_v", lo, 2);
      shows("max_voltage_v", hi, 2);
      shows(sink ? "operational_current_a" : "max_current_a", a, 3);
      break;
    }
    case PdoKind::Augmented:
      switch (ApdoKind(kApdoKind.Of(p))) {
        case ApdoKind::SprPps: {
          const double lo = pps_apdo::kMinVoltage.Value(p), hi = pps_apdo::kMaxVoltage.Value(p);
          const double a = pps_apdo::kCurrent.Value(p);
          t = FormatFixed(lo, 2) + " - " + FormatFixed(hi, 2) + "V , " + FormatFixed(a, 3) + "A";
          shows("min_voltage_v", lo, 2);
          shows("max_voltage_v", hi, 2);
          shows("max_current_a", a, 3);
          if (entry) *entry = t;
          break;
        }
        case ApdoKind::EprAvs: {
          const double lo = avs_apdo::kMinVoltage.Value(p), hi = avs_apdo::kMaxVoltage.Value(p);
          // The AVS PDP is taken as a whole number of watts with Of, not scaled with Value, and
          // shown with Dec.
          const auto w = avs_apdo::kPdp.Of(p);
          t = FormatFixed(lo, 2) + " - " + FormatFixed(hi, 2) + "V , " + Dec(w) + "W";
          shows("min_voltage_v", lo, 2);
          shows("max_voltage_v", hi, 2);
          Shows(item, path + "/pdp_w", w);
          break;
        }
        case ApdoKind::SprAvs: {
          const double a15 = spr_avs_apdo::kMaxCurrent15V.Value(p), a20 = spr_avs_apdo::kMaxCurrent20V.Value(p);
          // SPR AVS names its two voltage bands in the text itself; only the two currents come
          // from the PDO.
          t = "9-15V " + FormatFixed(a15, 3) + "A , 15-20V " + FormatFixed(a20, 3) + "A";
          shows("max_current_15v_a", a15, 3);
          shows("max_current_20v_a", a20, 3);
          break;
        }
        case ApdoKind::Reserved: break;
      }
      break;
  }
  item.text = Text::Verbatim("Objects:[ " + Dec(i) + " ] -> " + l.title + t);
  Shows(item, path + "/supply", l.supply);
  // Positions are 1-based: index 0 is shown as position 1, matching the request's object position.
  if (numbered) Shows(item, path + "/position", i + 1);
  Shows(AddLine(item, "Hex: [ " + Hex0x(p, 8) + " ]"), path + "/raw", Hex0x(p, 8));
  const auto b = WordBytes(p);
  // Lines come out in the order of the keys given here, not the table's order; a key the layout
  // lacks adds nothing.
  auto lines = [&](std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      for (const auto& f : l.fields)
        if (std::string_view(f.key) == k) AddFieldLine(f, b, item, path);
  };
  const std::string supply = l.supply;
  // Source fixed PDOs, sink fixed PDOs and every other kind each show their own set of flag lines.
  if (supply == "fixed" && !sink)
    lines({"dual_role_power", "dual_role_data", "usb_suspend_supported", "unconstrained_power",
           "usb_communications_capable", "unchunked_extended_messages", "peak_current", "epr_capable"});
  else if (supply == "fixed")
    lines({"dual_role_power", "dual_role_data", "higher_capability", "unconstrained_power", "usb_communications_capable",
           "fast_role_swap_current"});
  else
    lines({"power_limited", "peak_current"});
  return item;
}

void Capabilities(const PdCaptureRecord& r, DecodedRecord& out) {
  // Marks the record as a capabilities message and adds the PDO list hint to the log.
  out.capabilities = true;
  out.logLines.push_back(kPdoListHint);
  const bool sink = DataMsg(r.type()) == DataMsg::Sink_Capabilities;
  for (int i = 0; i < r.objectCount(); ++i) {
    const std::uint32_t p = r.object(i);
    std::string entry;
    // Each PDO becomes a root numbered from 0 under its own object path; entry comes back empty
    // for supplies that cannot be requested.
    out.roots.push_back(PdoItem(i, p, sink, Obj(i), true, &entry));
    // Fixed and programmable supplies are offered for requests.
    if (entry.empty()) continue;
    // The list keeps the raw PDO and its 1-based position, the two values the request commands
    // need.
    out.pdoList.push_back(PdoEntry{entry, p, i + 1});
    // Only PPS fills entry among augmented PDOs, so this sets the slider; a later PPS PDO
    // overwrites an earlier one. Vmin 3300 mV and Vmax 11000 mV give tick 770 and position 5000.
    if (PdoKind(kPdoKind.Of(p)) == PdoKind::Augmented) {
      const int vmin = pps_apdo::kMinVoltage.Milli(p), vmax = pps_apdo::kMaxVoltage.Milli(p);  // mV
      out.slider = PpsSlider{vmin, vmax, (vmax - vmin) / 10, std::min(vmax, kPpsDefaultPositionMv)};
    }
  }
}

// ---- request data objects ----

TreeItem RequestItem(int k, std::uint32_t r, const std::optional<std::uint32_t>& pdo, const std::string& path) {
  // The layout follows the requested PDO when the context knows it; its supply name picks which
  // RDO fields are read.
  const RdoLayout l = RdoLayoutOf(pdo);
  const std::string supply = l.supply;
  TreeItem item = Item("", true);
  std::string text = "Objects:[ " + Dec(k) + " ] -> REQUEST " + l.title;
  auto shows = [&](TreeItem& i, const std::string& key, double v, int decimals) { Shows(i, path + "/" + key, v, decimals); };
  // The fixed-style operating and maximum currents are read for every request and used by the
  // fixed, variable and fallback branches.
  const double iop = rdo::kFixedOperating.Value(r), imax = rdo::kFixedMax.Value(r);
  if (supply == "pps" || supply == "avs") {
    // PPS and AVS read the output voltage from different RDO fields but share the current field.
    const double v = (supply == "pps" ? rdo::kPpsVoltage : rdo::kAvsVoltage).Value(r), a = rdo::kPpsCurrent.Value(r);
    text += " " + FormatFixed(v, 3) + "V/" + FormatFixed(a, 3) + "A";
    shows(item, "output_voltage_v", v, 3);
    shows(item, "operating_current_a", a, 3);
  } else if (supply == "fixed") {
    // A fixed request carries no voltage, so it is taken from the requested PDO.
    const double v = fixed_pdo::kVoltage.Value(*pdo);
    text += " " + FormatFixed(v, 3) + "V/" + FormatFixed(iop, 3) + "A";
    shows(item, "voltage_v", v, 3);
    shows(item, "operating_current_a", iop, 3);
  } else if (supply == "variable" || supply == "battery") {
    const bool battery = supply == "battery";
    // Variable and battery requests show the PDO's voltage range; battery ones state power, the
    // rest current.
    const double lo = (battery ? battery_pdo::kMinVoltage : variable_pdo::kMinVoltage).Value(*pdo);
    const double hi = (battery ? battery_pdo::kMaxVoltage : variable_pdo::kMaxVoltage).Value(*pdo);
    text += " " + FormatFixed(lo, 2) + " - " + FormatFixed(hi, 2) + "V/";
    if (battery) {
      const double w = rdo::kBatteryOperating.Value(r);
      text += FormatFixed(w, 2) + "W";
      shows(item, "operating_power_w", w, 2);
    } else {
      text += FormatFixed(iop, 3) + "A";
      shows(item, "operating_current_a", iop, 3);
    }
    shows(item, "requested_pdo/min_voltage_v", lo, 2);
    shows(item, "requested_pdo/max_voltage_v", hi, 2);
  } else {
    text += " " + FormatFixed(iop, 3) + "A";
    shows(item, "operating_current_a", iop, 3);
  }
  item.text = Text::Verbatim(std::move(text));
  Shows(item, path + "/supply", supply);
  Shows(AddLine(item, "Hex: [ " + Hex0x(r, 8) + " ]"), path + "/raw", Hex0x(r, 8));
  // The Index line is the RDO's own object position, whatever PDO the context supplied.
  Shows(AddLine(item, "Index:[ " + Dec(rdo::kPosition.Of(r)) + " ]"), path + "/position", rdo::kPosition.Of(r));
  // Battery requests list operating and maximum power, fixed and variable ones current; PPS and
  // AVS have neither line, their values being in the title.
  if (supply == "battery") {
    const double w = rdo::kBatteryOperating.Value(r), wmax = rdo::kBatteryMax.Value(r);
    TreeItem& line = AddLine(item, "Opt Power:" + FormatFixed(w, 2) + "W Max Power:" + FormatFixed(wmax, 2) + "W");
    shows(line, "operating_power_w", w, 2);
    shows(line, "max_power_w", wmax, 2);
  } else if (supply != "pps" && supply != "avs") {
    // The operating current shows two decimals and the maximum three, in the tree and in the shown
    // values alike.
    TreeItem& line = AddLine(item, "Opt Current:" + FormatFixed(iop, 2) + "A Max Current:" + FormatFixed(imax, 3) + "A");
    shows(line, "operating_current_a", iop, 2);
    shows(line, "max_current_a", imax, 3);
  }
  const auto b = WordBytes(r);
  // Common flags are emitted in this fixed order, each only when the common field table has that
  // key.
  for (const char* key : {"capability_mismatch", "give_back", "no_usb_suspend", "usb_communications_capable",
                          "unchunked_extended_messages", "epr_capable"})
    for (const auto& f : kRdoCommonFields)
      if (std::string_view(f.key) == key) AddFieldLine(f, b, item, path);
  // The requested PDO line appears only when a PDO is known, from the context or from an EPR
  // request's copy.
  if (pdo) Shows(AddLine(item, "Requested PDO:[ " + Hex0x(*pdo, 8) + " ]"), path + "/requested_pdo/raw", Hex0x(*pdo, 8));
  return item;
}

// ---- vendor defined messages ----

void IdHeaderItem(const PdCaptureRecord& rec, DecodedRecord& out) {
  // SOP versus cable traffic and the header's revision choose which product type fields apply to
  // the ID header.
  const bool sop = rec.kind() == std::uint8_t(RecordKind::Sop);
  const int rev = int(header::kRevision.Of(rec.header()));
  const std::uint32_t id = rec.object(1);
  const std::string path = Obj(1);
  TreeItem item = Item(ObjectRoot(1, id, "ID Header VDO"), true);
  Shows(item, path + "/raw", Hex0x(id, 8));
  Shows(item, path + "/vdo", kIdHeader.name);
  AddFieldLines(kIdHeader, id, {"usb_host", "usb_device", "modal_operation"}, item, path);
  const ProductTypeField upper = UpperProductType(sop, rev), dfp = DfpProductType(sop, rev);
  Shows(AddLine(item, upper.TreeText(id)), path + "/" + upper.key, upper.JsonName(id));
  Shows(AddLine(item, dfp.TreeText(id)), path + "/" + dfp.key, dfp.JsonName(id));
  const auto vid = std::uint16_t(id_header::kVendorId.Of(id));
  const Vendor* v = FindVendor(vid);
  // A known vendor shows its table text; an unknown one shows the raw ID followed by "[ Unknown
  // ]".
  TreeItem& vendor =
      AddLine(item, v ? std::string("USB Vendor ID:") + v->text : "USB Vendor ID:[ " + Hex0x(vid, 4) + " ] [ Unknown ]");
  Shows(vendor, path + "/vendor_id", Hex0x(vid, 4));
  if (v) Shows(vendor, path + "/vendor", VendorName(*v));
  // The connector type line is added last, after the vendor line.
  AddFieldLines(kIdHeader, id, {"connector_type"}, item, path);
  out.roots.push_back(std::move(item));
}

// The cable VDO with the analyser's lines, then the fields it leaves out.
TreeItem CableItem(int k, std::uint32_t x, const FieldTable& t) {
  const std::string path = Obj(k);
  // The table is compared by address, so only kActiveCable itself counts as an active cable.
  const bool active = &t == &kActiveCable;
  TreeItem item = Item(ObjectRoot(k, x, "Product Type"), true);
  Shows(item, path + "/raw", Hex0x(x, 8));
  Shows(item, path + "/vdo", t.name);
  if (active) {
    // These two lines are there only when their bit is: their absence shows it clear.
    const bool plug2 = cable_vdo::kSopDoublePrime.Flag(x), through = cable_vdo::kVbusThrough.Flag(x);
    if (plug2) Shows(AddLine(item, "SOP”controller present"), path + "/sop_double_prime_controller", true);
    else Shows(item, path + "/sop_double_prime_controller", false);
    if (through) Shows(AddLine(item, VOLTARC_TEXT("PdDecode", "主动线缆连接上了")), path + "/vbus_through_cable", true);
    else Shows(item, path + "/vbus_through_cable", false);
  }
  Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "硬件版本:[ %1 ]")).Arg(HexLower(cable_vdo::kHardwareVersion.Of(x), 1))),
        path + "/hardware_version",
        cable_vdo::kHardwareVersion.Of(x));
  Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "软件版本:[ %1 ]")).Arg(HexLower(cable_vdo::kFirmwareVersion.Of(x), 1))),
        path + "/firmware_version",
        cable_vdo::kFirmwareVersion.Of(x));
  Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "VDO版本:[ %1 ]")).Arg(HexLower(cable_vdo::kVdoVersion.Of(x), 1))),
        path + "/vdo_version",
        cable_vdo::kVdoVersion.Of(x));
  const auto volts = cable_vdo::kMaxVoltage.Of(x), amps = cable_vdo::kCurrent.Of(x), speed = cable_vdo::kSpeed.Of(x);
  // The voltage code indexes kCableVoltages; the tree gets its text and the shown value its
  // number.
  Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "线缆最高电压: %1")).Arg(kCableVoltages[volts].tree)), path + "/max_voltage_v",
        kCableVoltages[volts].number);
  const double a = kCableCurrents[amps].number;
  Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "线缆最大电流: %1")).Arg(kCableCurrents[amps].tree)), path + "/max_current_a",
        std::isnan(a) ? Json() : Json(a));
  // A speed code past the text table is shown as "[ Reserved (n) ]"; the shown value still comes
  // from CodeJson.
  Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "USB 通讯速度: %1"))
                          .Arg(speed < kCableSpeedTexts.size() ? std::string(kCableSpeedTexts[speed])
                                                               : "[ " + ReservedText(speed) + " ]")),
        path + "/usb_speed", CodeJson(kUsbSpeeds, speed));
  const auto term = cable_vdo::kTermination.Of(x);
  // VCONN powering is read from the termination field: 2 or 3 for active cables, 1 for passive
  // ones; otherwise only the false value is attached, with no line.
  const bool vconn = active ? term == 2 || term == 3 : term == 1;
  if (vconn) Shows(AddLine(item, VOLTARC_TEXT("PdDecode", "线缆取电类型:[ VCONN 取电 ]")), path + "/vconn_powered", true);
  else Shows(item, path + "/vconn_powered", false);
  const auto latency = cable_vdo::kLatency.Of(x);
  std::string latencyText = "[ " + ReservedText(latency) + " ]";
  // Active cables read code 9 and above from the long-latency table: active code 10 takes its
  // entry 1, passive code 10 takes kCableLatencyNames[10] if the table is that long, else the
  // reserved text.
  if (latency < kCableLatencyNames.size() && !(active && latency == 9)) latencyText = kCableLatencyNames[latency];
  else if (active && latency >= 9 && latency < 9 + kActiveCableLongLatencyNames.size())
    latencyText = kActiveCableLongLatencyNames[latency - 9];
  Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "线缆通讯延迟与长度: %1")).Arg(latencyText)), path + "/latency_code", latency);
  AddFieldLines(t, x, {"connector_type", "epr_capable", "cable_termination", "sbu_supported", "sbu_type"}, item, path);
  return item;
}

// "Command: " and the command's name; 7-15 are named nothing.
std::string CommandText(std::uint32_t cmd) {
  std::string s = "Command: ";
  if (cmd < kVdmCommandNames.size()) s += kVdmCommandNames[cmd];
  else if (cmd >= kFirstSvidSpecificCommand) s += kSvidSpecificCommand;
  return s;
}

void VendorDefined(const PdCaptureRecord& rec, DecodedRecord& out) {
  const int n = rec.objectCount();
  const std::uint32_t v = rec.object(0);
  const std::uint32_t svid = vdm::kSvid.Of(v);
  const std::string h = Obj(0);
  // The structured flag decides between the full structured header and the unstructured path below
  // it.
  if (vdm::kStructured.Flag(v)) {
    TreeItem item = Item(ObjectRoot(0, v, "Structured VDM Header"), true);
    Shows(item, h + "/raw", Hex0x(v, 8));
    Shows(item, h + "/structured", true);
    Shows(AddLine(item, "VID:[ " + Hex0x(svid, 4) + " ]"), h + "/svid", Hex0x(svid, 4));
    const auto major = vdm::kVersion.Of(v), minor = vdm::kMinorVersion.Of(v);
    // Major 0 is 1.0, major 1 with minor 0 or 1 is 2.0 or 2.1; anything else shows the combined
    // code, so major 1 minor 2 reads "Reserved (6)".
    const bool known = major == 0 || (major == 1 && minor <= 1);
    const std::string version = major == 0 ? "1.0" : "2." + Dec(minor);
    Shows(AddLine(item, "Structured VDM Version:[ " + (known ? version : ReservedText(major << 2 | minor)) + " ]"),
          h + "/version", known ? version : "reserved");
    const auto type = vdm::kCommandType.Of(v);
    Shows(AddLine(item, std::string("Command Type") + kVdmCommandTypeNames[type]), h + "/command_type",
          CodeJson(kCommandTypes, type));
    const auto cmd = vdm::kCommand.Of(v);
    TreeItem& command = AddLine(item, CommandText(cmd));
    Shows(command, h + "/command", VdmCommandJson(cmd));
    Shows(command, h + "/command_code", cmd);
    Shows(AddLine(item, "Object Position:[ " + Dec(vdm::kObjectPosition.Of(v)) + " ]"), h + "/object_position",
          vdm::kObjectPosition.Of(v));
    out.roots.push_back(std::move(item));
    // A header-only VDM, such as a request, has nothing more to decode.
    if (n == 1) return;
    switch (VdmCommand(cmd)) {
      case VdmCommand::DiscoverIdentity: {
        const bool sop = rec.kind() == std::uint8_t(RecordKind::Sop);
        const int rev = int(header::kRevision.Of(rec.header()));
        for (int k = 1; k < n; ++k) {
          const std::uint32_t d = rec.object(k);
          // The layout of each identity object depends on SOP, revision, the ID header in object 1
          // and the position k.
          const FieldTable& t = IdentityObject(sop, rev, rec.object(1), k);
          // Object 1 is always handed to IdHeaderItem, so the layout chosen for it is not used
          // here.
          if (k == 1) {
            IdHeaderItem(rec, out);
          } else if (&t == &kCertStat) {
            TreeItem item = Item(ObjectRoot(k, d, "Cert Stat VDO"), true);
            Shows(item, Obj(k) + "/raw", Hex0x(d, 8));
            Shows(item, Obj(k) + "/vdo", t.name);
            Shows(AddLine(item, "XID:[ " + Hex0x(d, 8) + " ]"), Obj(k) + "/xid", Hex0x(d, 8));
            out.roots.push_back(std::move(item));
          } else if (&t == &kProduct) {
            TreeItem item = Item(ObjectRoot(k, d, "Product VDO"), true);
            Shows(item, Obj(k) + "/raw", Hex0x(d, 8));
            Shows(item, Obj(k) + "/vdo", t.name);
            Shows(AddLine(item, "USB Product ID:[ " + Hex0x(product_vdo::kProductId.Of(d), 4) + " ]"),
                  Obj(k) + "/product_id", Hex0x(product_vdo::kProductId.Of(d), 4));
            Shows(AddLine(item, "USB bcd Device:[ " + Hex0x(product_vdo::kBcdDevice.Of(d), 4) + " ]"),
                  Obj(k) + "/bcd_device", Hex0x(product_vdo::kBcdDevice.Of(d), 4));
            out.roots.push_back(std::move(item));
          } else if (&t == &kPassiveCable || &t == &kActiveCable) {
            out.roots.push_back(CableItem(k, d, t));
          } else {
            out.roots.push_back(LaidObject(k, d, t, "vdo", Obj(k)));
          }
        }
        break;
      }
      case VdmCommand::DiscoverSvids:
        for (int k = 1; k < n; ++k) {
          const std::uint32_t d = rec.object(k);
          TreeItem svids = Item(ObjectRoot(k, d, ("VDO " + Dec(k)).c_str()), true);
          Shows(svids, Obj(k) + "/raw", Hex0x(d, 8));
          Shows(svids, Obj(k) + "/vdo", "svids");
          // Each object carries two SVIDs numbered across the message: object 2 holds SVID2 and
          // SVID3.
          Shows(AddLine(svids, "SVID" + Dec(2 * k - 2) + ":[ " + Hex0x(svids_vdo::kFirst.Of(d), 4) + " ]"), Obj(k) + "/svids/0",
                Hex0x(svids_vdo::kFirst.Of(d), 4));
          Shows(AddLine(svids, "SVID" + Dec(2 * k - 1) + ":[ " + Hex0x(svids_vdo::kSecond.Of(d), 4) + " ]"), Obj(k) + "/svids/1",
                Hex0x(svids_vdo::kSecond.Of(d), 4));
          out.roots.push_back(std::move(svids));
        }
        break;
      case VdmCommand::Attention:
        // The analyser names the first two objects so; later ones are plain VDOs.
        for (int k = 1; k < n; ++k)
          out.roots.push_back(RawObject(k, rec.object(k), k <= 2 ? "ID Header VDO" : "VDO", Obj(k)));
        break;
      case VdmCommand::DiscoverModes:
        for (int k = 1; k < n; ++k) {
          TreeItem item = RawObject(k, rec.object(k), "Mode VDO", Obj(k));
          Shows(item, Obj(k) + "/vdo", "mode");
          out.roots.push_back(std::move(item));
        }
        break;
      default:
        for (int k = 1; k < n; ++k) out.roots.push_back(RawObject(k, rec.object(k), "VDO", Obj(k)));
    }
    return;
  }
  // Unstructured VDM: header lines, a root per object, and for SVID kAppleVid the adapter text as
  // one more root.
  const bool apple = svid == kAppleVid;
  TreeItem item = Item(ObjectRoot(0, v, "Unstructured VDM"), true);
  Shows(item, h + "/raw", Hex0x(v, 8));
  Shows(AddLine(item, "VID:[ " + Hex0x(svid, 4) + (apple ? " ][Apple Inc]" : " ]")), h + "/svid", Hex0x(svid, 4));
  Shows(AddLine(item, VOLTARC_TEXT("PdDecode", "私有VDM")), h + "/structured", false);
  Shows(AddLine(item, "Available for Vendor Use:[ " + Hex0x(vdm::kVendorUse.Of(v), 4) + " ]"), h + "/vendor_use",
        Hex0x(vdm::kVendorUse.Of(v), 4));
  out.roots.push_back(std::move(item));
  for (int k = 1; k < n; ++k) out.roots.push_back(RawObject(k, rec.object(k), "Unstructured VDM", Obj(k)));
  if (apple) {
    // Objects 2-6 carry the adapter's text, zero-terminated, at most 20 bytes.
    std::string text;
    // Reading stops at the first zero byte or after 20 bytes; unprintable bytes become '?'.
    for (int i = kObjectsOffset + 8; i < kObjectsOffset + 28 && rec.bytes[std::size_t(i)] != 0; ++i) {
      const std::uint8_t c = rec.bytes[std::size_t(i)];
      text.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    }
    // The three letters are appended only when object 1 equals kAppleProductNamePacket.
    if (rec.object(1) == kAppleProductNamePacket) text += "ter";
    out.roots.push_back(Item(std::move(text)));
  }
}

// ---- other data messages ----

void OtherDataObjects(const PdCaptureRecord& rec, DecodedRecord& out) {
  for (int k = 0; k < rec.objectCount(); ++k) {
    const std::uint32_t d = rec.object(k);
    // The generic layout is chosen per record and object index; Alert, Country Code and Revision
    // get extra lines below.
    const FieldTable& t = DataObjectLayout(rec, k);
    TreeItem item = LaidObject(k, d, t, "object", Obj(k));
    if (&t == &kAlert) {
      std::string types;
      std::vector<ShownValue> shown;
      // Bit 24+b marks alert type b, from b = 1 on: bit 26 set names kAlertTypes[2]; paths are
      // numbered by how many types were found, so they stay dense.
      for (std::size_t b = 1; b < kAlertTypes.size(); ++b)
        if ((d >> (24 + b)) & 1) {
          shown.push_back(ShownValue{Obj(k) + "/types/" + Dec((long long)shown.size()), kAlertTypes[b], -1});
          types += (types.empty() ? "" : ", ") + std::string(kAlertTypes[b]);
        }
      TreeItem line = Item("Type of Alert:[ " + types + " ]");
      line.shows = std::move(shown);
      // The type line goes before the field lines, at the top of the object.
      item.children.insert(item.children.begin(), std::move(line));
    } else if (&t == &kCountryCode) {
      Shows(AddLine(item, "Country Code:[ " + CountryText(d) + " ]"), Obj(k) + "/country", CountryText(d));
    } else if (&t == &kRevision) {
      const std::string revision = Dec(revision_do::kRevisionMajor.Of(d)) + "." + Dec(revision_do::kRevisionMinor.Of(d));
      const std::string version = Dec(revision_do::kVersionMajor.Of(d)) + "." + Dec(revision_do::kVersionMinor.Of(d));
      Shows(AddLine(item, "Revision:[ " + revision + " ]"), Obj(k) + "/revision", revision);
      Shows(AddLine(item, "Version:[ " + version + " ]"), Obj(k) + "/version", version);
    }
    out.roots.push_back(std::move(item));
  }
}

void Extended(const PdCaptureRecord& rec, DecodedRecord& out) {
  // Without an extended block only the packet and header roots stay.
  const ExtendedBlock b = ExtendedBlockOf(rec);
  if (!b.present) return;
  TreeItem item = Item("Extended -> " + StandardMessageName(rec), true);
  TreeItem h = Item("Extended Header:[ " + Hex0x(b.header, 4) + " ]", true);
  Shows(h, "extended_header/raw", Hex0x(b.header, 4));
  AddFieldLines(kExtendedHeaderFields, b.headerBytes, h, "extended_header");
  item.children.push_back(std::move(h));
  std::string hex;
  for (std::uint8_t c : b.data) hex += HexUpper(c, 2);
  Shows(AddLine(item, "Data:[ " + hex + " ]"), "data", hex);
  // PDOs and named fields are decoded only from the first chunk; later chunks show the raw data
  // line alone.
  if (b.firstChunk) {
    const auto type = ExtendedMsg(rec.type());
    if (type == ExtendedMsg::EPR_Source_Capabilities || type == ExtendedMsg::EPR_Sink_Capabilities) {
      // PDOs are rebuilt little-endian four bytes at a time; 10 data bytes give two PDOs and the
      // last two bytes are dropped.
      for (std::size_t i = 0; i + 3 < b.data.size(); i += 4) {
        const std::uint32_t p = std::uint32_t(b.data[i]) | std::uint32_t(b.data[i + 1]) << 8 |
                                std::uint32_t(b.data[i + 2]) << 16 | std::uint32_t(b.data[i + 3]) << 24;
        const int at = int(i / 4);
        item.children.push_back(
            PdoItem(at, p, type == ExtendedMsg::EPR_Sink_Capabilities, "fields/pdos/" + Dec(at), true, nullptr));
      }
    }
    AddFieldLines(ExtendedFields(rec.type()), b.data, item, "fields");
  }
  out.roots.push_back(std::move(item));
}

void Vooc(const PdCaptureRecord& r, DecodedRecord& out) {
  const std::uint16_t w = r.voocWord();
  // b is the word's value field, the step count every command below scales.
  const int b = int(vooc_word::kValue.Of(w));
  TreeItem item = Item("VOOC Packet [ N/A ]", true);
  Shows(item, "sop", "VOOC");
  AddLine(item, HexDump(r, 0, 6));
  // The tree shows three hex digits while the shown value keeps four.
  Shows(AddLine(item, "Hex " + Hex0x(w, 3)), "vooc/word", Hex0x(w, 4));
  switch (VoocCmd(r.voocCommand())) {
    case VoocCmd::AskBatteryVoltage: {
      Shows(AddLine(item, Text(kVoocChargingNames[vooc_word::kFlag.Of(w)])), "vooc/charging", vooc_word::kFlag.Flag(w));
      // Battery voltage is kVoocBatteryBaseMv plus kVoocBatteryStepMv per step, shown in mV and
      // attached in volts.
      const int mv = kVoocBatteryBaseMv + kVoocBatteryStepMv * b;
      Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "电池电压%1 mV ")).Arg(Dec(mv, 3))), "vooc/battery_voltage_v", mv / 1000.0, 3);
      break;
    }
    case VoocCmd::AskAdapterVoltage: {
      static constexpr const char* kCheck[] = {"error", "low", "high", "matched"};
      Shows(AddLine(item, Text(kVoocVoltageCheckNames[vooc_word::kVoltageCheck.Of(w)])), "vooc/adapter_voltage", kCheck[vooc_word::kVoltageCheck.Of(w)]);
      break;
    }
    case VoocCmd::AskMaxCurrent: {
      // The maximum current adds kVoocCurrentOffset to the value before scaling by
      // kVoocCurrentStepMa.
      const int ma = (b + kVoocCurrentOffset) * kVoocCurrentStepMa;
      Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "最大充电电流%1 mA ")).Arg(Dec(ma, 3))), "vooc/max_charge_current_a", ma / 1000.0, 3);
      break;
    }
    case VoocCmd::RequestFastCharge: {
      Shows(AddLine(item, Text(kVoocAgreementNames[vooc_word::kFlag.Of(w)])), "vooc/agreed", vooc_word::kFlag.Flag(w));
      // Path impedance is kVoocImpedanceStepMohm per step, attached in ohms.
      const int mohm = kVoocImpedanceStepMohm * b;
      Shows(AddLine(item, Text(VOLTARC_TEXT("PdDecode", "终端通路阻抗%1 mΩ ")).Arg(Dec(mohm, 3))), "vooc/path_impedance_ohm", mohm / 1000.0, 3);
      break;
    }
    // Other VOOC commands get only the dump, word and command lines.
    default:
      break;
  }
  Shows(AddLine(item, "Command:[ " + Hex0x(r.voocCommand(), 2) + " ]"), "vooc/command", Hex0x(r.voocCommand(), 2));
  out.roots.push_back(std::move(item));
}

}  // namespace

DecodedRecord DecodeRecord(const PdCaptureRecord& rec, const RequestContext& ctx) {
  DecodedRecord out;
  // A hard reset has no header or objects; its type says whether it was sent or received, any
  // other value reads "Unknown".
  if (rec.isHardReset()) {
    TreeItem root = Item("PD Packet [ N/A ]");
    Shows(root, "sop", SopName(rec.kind()));
    const int type = rec.type();
    const char* how = type == kHardResetSent ? "sent" : type == kHardResetReceived ? "received" : "unknown";
    const char* shown = type == kHardResetSent ? "Sent" : type == kHardResetReceived ? "Received" : "Unknown";
    Shows(AddLine(root, std::string("Hard Reset:[ ") + shown + " ]"), "hard_reset", how);
    out.roots.push_back(std::move(root));
    return out;
  }
  if (rec.isVooc()) {
    Vooc(rec, out);
    return out;
  }
  const std::uint16_t h = rec.header();
  const int n = rec.objectCount(), type = rec.type();
  const auto kind = RecordKind(rec.kind());
  std::string packet = "PD Packet ";
  // Any other kind leaves "PD Packet " without a bracket.
  if (kind == RecordKind::Sop) packet += "[ SOP ]";
  else if (kind == RecordKind::SopPrime) packet += "[ SOP' ]";
  else if (kind == RecordKind::SopDoublePrime) packet += "[ SOP'' ]";
  TreeItem root1 = Item(std::move(packet), true);
  Shows(root1, "sop", SopName(rec.kind()));
  // The dump covers the header and every object: with n = 2 it is bytes 1 to 10.
  AddLine(root1, HexDump(rec, 1, 2 + 4 * n));
  out.roots.push_back(std::move(root1));

  // Extended messages show N/A; otherwise the type number is named as a data message when objects
  // are present, as a control message when not.
  TreeItem root2 = Item(rec.extended() ? Text::Verbatim("Header -> Msg Type: [ N/A ]")
                                       : Text::Verbatim("Header -> Msg Type: [ %1 ]")
                                             .Arg(n > 0 ? DataName(type) : ControlName(type)));
  Shows(root2, "header/type", type);
  Shows(AddLine(root2, "Hex: [ " + Hex0x(h, 4) + " ]"), "header/raw", Hex0x(h, 4));
  const bool bit8 = header::kPowerRole.Flag(h);
  Shows(AddLine(root2, std::string("Power Role: ") + (bit8 ? "[ Source ]" : "[ Sink ]")), "header/power_role",
        kind == RecordKind::Sop ? (bit8 ? "source" : "sink") : (bit8 ? "cable_plug" : "port"));
  const bool dfp = header::kDataRole.Flag(h);
  Shows(AddLine(root2, std::string("Port Data Role: ") + (kind != RecordKind::Sop ? "[ N/A ]" : dfp ? "[ DFP ]" : "[ UFP ]")),
        "header/data_role", kind != RecordKind::Sop ? Json() : Json(dfp ? "DFP" : "UFP"));
  Shows(AddLine(root2, "Objects:[ " + Dec(n) + " ]"), "header/objects", n);
  const auto rev = header::kRevision.Of(h);
  Shows(AddLine(root2, std::string("Spec Rev: ") + kRevisionNames[rev]), "header/revision", kRevisionNumbers[rev]);
  Shows(AddLine(root2, "Extended:[ " + Dec(rec.extended() ? 1 : 0) + " ]"), "header/extended", rec.extended());
  Shows(AddLine(root2, "Msg ID:[ " + Dec(rec.messageId()) + " ]"), "header/id", rec.messageId());
  out.roots.push_back(std::move(root2));

  // Control messages end after the header root.
  if (n == 0) return out;
  // An extended message's payload is not a list of data objects, whatever its type number.
  if (rec.extended()) {
    Extended(rec, out);
    return out;
  }
  switch (DataMsg(type)) {
    case DataMsg::Source_Capabilities:
    case DataMsg::Sink_Capabilities:
      Capabilities(rec, out);
      break;
    case DataMsg::Request:
      out.roots.push_back(RequestItem(0, rec.object(0), ctx.pdo, Obj(0)));
      // Objects after the single request object are shown with the unexpected-object layout.
      for (int k = 1; k < n; ++k) out.roots.push_back(LaidObject(k, rec.object(k), kUnexpectedObject, "object", Obj(k)));
      break;
    case DataMsg::EPR_Request:
      // The request, then the copy of the PDO it names.
      out.roots.push_back(
          RequestItem(0, rec.object(0), n > 1 ? std::optional<std::uint32_t>(rec.object(1)) : ctx.pdo, Obj(0)));
      // The copied PDO is shown as a source PDO without a position line.
      if (n > 1) out.roots.push_back(PdoItem(1, rec.object(1), false, Obj(1), false, nullptr));
      for (int k = 2; k < n; ++k) out.roots.push_back(LaidObject(k, rec.object(k), kUnexpectedObject, "object", Obj(k)));
      break;
    case DataMsg::Vendor_Defined:
      VendorDefined(rec, out);
      break;
    default:
      OtherDataObjects(rec, out);
  }
  return out;
}

namespace {
// Renders items depth-first, two spaces of indent per level, one line each.
void TreeLines(const std::vector<TreeItem>& items, int depth, TextLanguage language, std::string& out) {
  for (const auto& i : items) {
    out.append(std::size_t(2 * depth), ' ');
    out += Render(i.text, language);
    out += '\n';
    TreeLines(i.children, depth + 1, language, out);
  }
}
}  // namespace

// Renders the whole tree in the given language, roots at depth 0.
std::string TreeText(const std::vector<TreeItem>& roots, TextLanguage language) {
  std::string s;
  TreeLines(roots, 0, language, s);
  return s;
}

}  // namespace voltarc::pd
