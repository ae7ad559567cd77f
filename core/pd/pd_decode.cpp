#include "core/pd/pd_decode.h"

#include <algorithm>

#include "core/pd/pd_structured.h"
#include "core/pd/pd_text.h"

namespace voltarc::pd {
namespace {

constexpr int kPpsDefaultPositionMv = 5000;

TreeItem Item(std::string text, bool expanded = false) { return TreeItem{std::move(text), expanded, {}}; }
void Add(TreeItem& parent, std::string text) { parent.children.push_back(Item(std::move(text))); }

std::string Bit(std::uint32_t w, int bit) { return Dec((w >> bit) & 1); }
std::string Reserved(int v) { return "Reserved (" + Dec(v) + ")"; }

template <class Table>
std::string Named(const Table& table, std::uint32_t i) {
  return i < table.size() ? std::string(table[i]) : "[ " + Reserved(int(i)) + " ]";
}

// "Objects:[ %1d ][ 0x%08x ] Type:[ <type> ]"
std::string ObjectRoot(int k, std::uint32_t value, const char* type) {
  return "Objects:[ " + Dec(k) + " ][ " + Hex0x(value, 8) + " ] Type:[ " + type + " ]";
}

std::string HexDump(const PdCaptureRecord& r, int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += HexUpper(r.bytes[std::size_t(i)], 2) + " ";
  return s;
}

void Capabilities(const PdCaptureRecord& r, DecodedRecord& out) {
  out.capabilities = true;
  out.logLines.push_back(kPdoListHint);
  for (int i = 0; i < r.objectCount(); ++i) {
    const std::uint32_t p = r.object(i);
    const auto kind = PdoKind(kPdoKind.Of(p));
    const std::string root = "Objects:[ " + Dec(i) + " ] -> ";
    if (kind == PdoKind::Fixed) {
      const std::string t = Fixed(fixed_pdo::kVoltage.Of(p) * 0.05, 3) + "V/" + Fixed(fixed_pdo::kCurrent.Of(p) * 0.01, 3) + "A";
      out.pdoList.push_back(PdoEntry{t, p, i + 1});
      TreeItem item = Item(root + "[ Fixed supply ]" + t, true);
      Add(item, "Hex: [ " + Hex0x(p, 8) + " ]");
      Add(item, "Dual-Role Power(DRP):[ " + Bit(p, 29) + " ]");
      Add(item, "Dual-Role Data(DRD):[ " + Bit(p, 25) + " ]");
      Add(item, "Suspend:[ " + Bit(p, 28) + " ]");
      Add(item, "Un Power:[ " + Bit(p, 27) + " ]");
      Add(item, "USB Comm:[ " + Bit(p, 26) + " ]");
      Add(item, "Unchunked:[ " + Bit(p, 24) + " ]");
      Add(item, "Peak Current:[ " + std::string(" ") + Dec(fixed_pdo::kPeakCurrent.Of(p)) + " ]");  // "%2d"
      out.roots.push_back(std::move(item));
    } else if (kind == PdoKind::Augmented) {
      const int vmin = int(pps_apdo::kMinVoltage.Of(p)), vmax = int(pps_apdo::kMaxVoltage.Of(p));
      const std::string t =
          Fixed(vmin * 0.1, 2) + " - " + Fixed(vmax * 0.1, 2) + "V , " + Fixed(pps_apdo::kCurrent.Of(p) * 0.05, 3) + "A";
      out.pdoList.push_back(PdoEntry{t, p, i + 1});
      TreeItem item = Item(root + "[ APDO | PPS ]" + t, true);
      Add(item, "Hex: [ " + Hex0x(p, 8) + " ]");
      out.roots.push_back(std::move(item));
      out.slider = PpsSlider{vmin * 100, vmax * 100, (vmax - vmin) * 10, std::min(vmax * 100, kPpsDefaultPositionMv)};
    }
    // Battery and variable supplies are not offered for requests.
  }
}

void RequestFlags(TreeItem& item, std::uint32_t r) {
  Add(item, "Capability Mismatch:[ " + Bit(r, 26) + " ]");
  Add(item, "Give Back Flag:[ " + Bit(r, 27) + " ]");
  Add(item, "No USB Suspend:[ " + Bit(r, 24) + " ]");
  Add(item, "USB Communications Capable:[ " + Bit(r, 25) + " ]");
  Add(item, "UEMS:[ " + Bit(r, 23) + " ]");
}

void Request(const PdCaptureRecord& rec, const RequestContext& ctx, DecodedRecord& out) {
  const std::uint32_t r = rec.object(0);
  const int pos = int(rdo::kPositionList.Of(r));
  const std::uint32_t p = ctx.pdo.value_or(0);
  const auto kind = PdoKind(kPdoKind.Of(p));
  if (kind == PdoKind::Augmented) {
    TreeItem item = Item("Objects:[ 0 ] -> REQUEST PPS " + Fixed(rdo::kPpsVoltageList.Of(r) * 0.02, 3) + "V/" +
                             Fixed(rdo::kPpsCurrent.Of(r) * 0.05, 3) + "A",
                         true);
    Add(item, "Hex: [ " + Hex0x(r, 8) + " ]");
    Add(item, "Index:[ " + Dec(pos) + " ]");
    RequestFlags(item, r);
    out.roots.push_back(std::move(item));
  } else if (kind == PdoKind::Fixed) {
    const double iop = rdo::kFixedOperating.Of(r) * 0.01;
    std::string text = "Objects:[ 0 ] -> REQUEST Fixed";
    if (ctx.pdo) text += " " + Fixed(fixed_pdo::kVoltage.Of(p) * 0.05, 3) + "V/" + Fixed(iop, 3) + "A";
    else text += " " + Fixed(iop, 3) + "A";
    TreeItem item = Item(std::move(text), true);
    Add(item, "Hex: [ " + Hex0x(r, 8) + " ]");
    Add(item, "Index:[ " + Dec(pos) + " ]");
    Add(item, "Opt Current:" + Fixed(iop, 2) + "A Max Current:" + Fixed(rdo::kFixedMax.Of(r) * 0.01, 3) + "A");
    RequestFlags(item, r);
    out.roots.push_back(std::move(item));
  }
}

std::string VendorLine(std::uint32_t idHeader) {
  const auto vid = id_header::kVendorId.Of(idHeader);
  for (const auto& v : kVendors)
    if (v.id == vid) return std::string("USB Vendor ID:") + v.text;
  return "USB Vendor ID:[ " + Hex0x(vid, 4) + " ] [ Unknown ]";
}

void DiscoverIdentity(const PdCaptureRecord& rec, DecodedRecord& out) {
  const int n = rec.objectCount();
  const std::uint32_t id = rec.object(1);
  const auto ufp = id_header::kUfpProductType.Of(id);
  {
    TreeItem item = Item(ObjectRoot(1, id, "ID Header VDO"), true);
    Add(item, "USB Host:[ " + Bit(id, 31) + " ]");
    Add(item, "USB Device:[ " + Bit(id, 30) + " ]");
    Add(item, "Modal Operation Supported:[ " + Bit(id, 26) + " ]");
    Add(item, ufp < kUfpProductTypeNames.size() ? std::string(kUfpProductTypeNames[ufp])
                                                 : "Product Type (UFP)[ " + Reserved(int(ufp)) + " ]");
    const auto dfp = id_header::kDfpProductType.Of(id);
    Add(item, dfp < kDfpProductTypeNames.size() ? std::string(kDfpProductTypeNames[dfp])
                                                 : "Product Type (DFP)[ " + Reserved(int(dfp)) + " ]");
    Add(item, VendorLine(id));
    out.roots.push_back(std::move(item));
  }
  if (n > 2) {
    const std::uint32_t c = rec.object(2);
    TreeItem item = Item(ObjectRoot(2, c, "Cert Stat VDO"), true);
    Add(item, "XID:[ " + Hex0x(c, 8) + " ]");
    out.roots.push_back(std::move(item));
  }
  if (n > 3) {
    const std::uint32_t q = rec.object(3);
    TreeItem item = Item(ObjectRoot(3, q, "Product VDO"), true);
    Add(item, "USB Product ID:[ " + Hex0x(product_vdo::kProductId.Of(q), 4) + " ]");
    Add(item, "USB bcd Device:[ " + Hex0x(product_vdo::kBcdDevice.Of(q), 4) + " ]");
    out.roots.push_back(std::move(item));
  }
  const bool passive = ufp == std::uint32_t(UfpProductType::PassiveCable);
  const bool active = ufp == std::uint32_t(UfpProductType::ActiveCable);
  if (n > 4 && (passive || active)) {
    const std::uint32_t x = rec.object(4);
    TreeItem item = Item(ObjectRoot(4, x, "Product Type"), true);
    if (active) {
      if (cable_vdo::kSopDoublePrime.Flag(x)) Add(item, "SOP”controller present");
      if (cable_vdo::kVbusThrough.Flag(x)) Add(item, "主动线缆连接上了");
    }
    Add(item, "硬件版本:[ " + HexLower(cable_vdo::kHardwareVersion.Of(x), 1) + " ]");
    Add(item, "软件版本:[ " + HexLower(cable_vdo::kFirmwareVersion.Of(x), 1) + " ]");
    Add(item, "VDO版本:[ " + HexLower(cable_vdo::kVdoVersion.Of(x), 1) + " ]");
    Add(item, "线缆最高电压: " + Named(kCableVoltageNames, cable_vdo::kMaxVoltage.Of(x)));
    Add(item, "线缆最大电流: " + Named(kCableCurrentNames, cable_vdo::kCurrent.Of(x)));
    Add(item, "USB 通讯速度: " + Named(kCableSpeedNames, cable_vdo::kSpeed.Of(x)));
    if (passive && cable_vdo::kTermination.Of(x) != 0) Add(item, "线缆取电类型:[ VCONN 取电 ]");
    Add(item, "线缆通讯延迟与长度: " + Named(kCableLatencyNames, cable_vdo::kLatency.Of(x)));
    out.roots.push_back(std::move(item));
  }
}

void VendorDefined(const PdCaptureRecord& rec, DecodedRecord& out) {
  const int n = rec.objectCount();
  const std::uint32_t v = rec.object(0);
  const std::uint32_t svid = vdm::kSvid.Of(v);
  if (vdm::kStructured.Flag(v)) {
    TreeItem item = Item(ObjectRoot(0, v, "Structured VDM Header"), true);
    Add(item, "VID:[ " + Hex0x(svid, 4) + " ]");
    Add(item, "Structured VDM Version:[ " + Dec(vdm::kVersion.Of(v) + 1) + ".0 ]");
    Add(item, std::string("Command Type") + kVdmCommandTypeNames[vdm::kCommandType.Of(v)]);
    const auto cmd = vdm::kCommand.Of(v);
    std::string command = "Command: ";
    if (cmd < kVdmCommandNames.size()) command += kVdmCommandNames[cmd];
    else if (cmd >= kFirstSvidSpecificCommand) command += kSvidSpecificCommand;
    Add(item, command);
    Add(item, "Object Position:[ " + Dec(vdm::kObjectPosition.Of(v)) + " ]");
    out.roots.push_back(std::move(item));
    if (n == 1) return;
    if (cmd == std::uint32_t(VdmCommand::DiscoverIdentity)) {
      DiscoverIdentity(rec, out);
    } else if (cmd == std::uint32_t(VdmCommand::DiscoverSvids)) {
      for (int k = 1; k <= 6 && k < n; ++k) {
        const std::uint32_t d = rec.object(k);
        TreeItem svids = Item("Objects:[ " + Dec(k) + " ][ " + Hex0x(d, 8) + " ] Type:[ VDO " + Dec(k) + " ]", true);
        Add(svids, "SVID" + Dec(2 * k - 2) + ":[ " + Hex0x(d >> 16, 4) + " ]");
        Add(svids, "SVID" + Dec(2 * k - 1) + ":[ " + Hex0x(d & 0xFFFF, 4) + " ]");
        out.roots.push_back(std::move(svids));
      }
    } else if (cmd == std::uint32_t(VdmCommand::Attention)) {
      for (int k = 1; k <= 2 && k < n; ++k) out.roots.push_back(Item(ObjectRoot(k, rec.object(k), "ID Header VDO")));
    }
    return;
  }
  const bool apple = svid == kAppleVid;
  TreeItem item = Item(ObjectRoot(0, v, "Unstructured VDM"), true);
  Add(item, "VID:[ " + Hex0x(svid, 4) + (apple ? " ][Apple Inc]" : " ]"));
  Add(item, "私有VDM");
  Add(item, "Available for Vendor Use:[ " + Hex0x(vdm::kVendorUse.Of(v), 4) + " ]");
  out.roots.push_back(std::move(item));
  for (int k = 1; k < n; ++k) out.roots.push_back(Item(ObjectRoot(k, rec.object(k), "Unstructured VDM")));
  if (apple) {
    // Objects 2-6 carry the adapter's text, zero-terminated, at most 20 bytes.
    std::string text;
    for (int i = kObjectsOffset + 8; i < kObjectsOffset + 28 && rec.bytes[std::size_t(i)] != 0; ++i) {
      const std::uint8_t c = rec.bytes[std::size_t(i)];
      text.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    }
    if (rec.object(1) == kAppleProductNamePacket) text += "ter";
    out.roots.push_back(Item(std::move(text)));
  }
}

void Vooc(const PdCaptureRecord& r, DecodedRecord& out) {
  const std::uint16_t w = r.voocWord();
  const int b = w & 0x3F;
  TreeItem item = Item("VOOC Packet [ N/A ]", true);
  Add(item, HexDump(r, 0, 6));
  Add(item, "Hex " + Hex0x(w, 3));
  switch (VoocCmd(r.voocCommand())) {
    case VoocCmd::AskBatteryVoltage:
      Add(item, kVoocChargingNames[(w >> 6) & 1]);
      Add(item, "电池电压" + Dec(kVoocBatteryBaseMv + kVoocBatteryStepMv * b, 3) + " mV ");
      break;
    case VoocCmd::AskAdapterVoltage:
      Add(item, kVoocVoltageCheckNames[(w >> 4) & 3]);
      break;
    case VoocCmd::AskMaxCurrent:
      Add(item, "最大充电电流" + Dec((b + kVoocCurrentOffset) * kVoocCurrentStepMa, 3) + " mA ");
      break;
    case VoocCmd::RequestFastCharge:
      Add(item, kVoocAgreementNames[(w >> 6) & 1]);
      Add(item, "终端通路阻抗" + Dec(kVoocImpedanceStepMohm * b, 3) + " mΩ ");
      break;
    default:
      break;
  }
  out.roots.push_back(std::move(item));
}

// Messages the analyser's own tree says nothing about: the structured decode as lines.
void AddFields(TreeItem& item, const Json& o) {
  if (!o.isObject()) return;
  for (const auto& [k, v] : o.object()) {
    if (k == "raw") continue;
    if (v.isObject() || v.isArray()) {
      TreeItem sub = Item(k + ":", true);
      if (v.isObject()) AddFields(sub, v);
      else
        for (const auto& e : v.array()) {
          if (e.isObject()) {
            TreeItem el = Item(e.Find("raw") ? e.Find("raw")->ScalarText() : std::string("-"), true);
            AddFields(el, e);
            sub.children.push_back(std::move(el));
          } else {
            Add(sub, e.ScalarText());
          }
        }
      item.children.push_back(std::move(sub));
    } else {
      Add(item, k + ": " + v.ScalarText());
    }
  }
}

void Extra(const PdCaptureRecord& rec, const RequestContext& ctx, DecodedRecord& out) {
  const Json s = DecodeStructured(rec, ctx);
  if (rec.extended()) {
    TreeItem item = Item("Extended -> " + StandardMessageName(rec), true);
    if (const Json* eh = s.Find("extended_header")) {
      TreeItem h = Item("Extended Header: [ " + eh->Find("raw")->ScalarText() + " ]", true);
      AddFields(h, *eh);
      item.children.push_back(std::move(h));
    }
    if (const Json* d = s.Find("data")) Add(item, "Data: " + d->ScalarText());
    if (const Json* f = s.Find("fields")) AddFields(item, *f);
    out.roots.push_back(std::move(item));
    return;
  }
  const Json* objs = s.Find("objects");
  if (!objs || !objs->isArray()) return;
  int k = 0;
  for (const auto& o : objs->array()) {
    TreeItem item = Item("Objects:[ " + Dec(k) + " ][ " + o.Find("raw")->ScalarText() + " ] Type:[ " +
                             StandardMessageName(rec) + " ]",
                         true);
    AddFields(item, o);
    out.roots.push_back(std::move(item));
    ++k;
  }
}

}  // namespace

DecodedRecord DecodeRecord(const PdCaptureRecord& rec, const RequestContext& ctx) {
  DecodedRecord out;
  if (rec.isHardReset()) {
    out.roots.push_back(Item("PD Packet [ N/A ]"));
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
  if (kind == RecordKind::Sop) packet += "[ SOP ]";
  else if (kind == RecordKind::SopPrime) packet += "[ SOP' ]";
  else if (kind == RecordKind::SopDoublePrime) packet += "[ SOP'' ]";
  TreeItem root1 = Item(std::move(packet), true);
  Add(root1, HexDump(rec, 1, 2 + 4 * n));
  out.roots.push_back(std::move(root1));

  const std::string name = n > 0 ? DataName(type) : ControlName(type);
  TreeItem root2 = Item("Header -> " + (rec.extended() ? std::string("Msg Type: [ N/A ]") : "Msg Type: [ " + name + " ]"));
  Add(root2, "Hex: [ " + Hex0x(h, 4) + " ]");
  Add(root2, std::string("Power Role: ") + (header::kPowerRole.Flag(h) ? "[ Source ]" : "[ Sink ]"));
  Add(root2, std::string("Port Data Role: ") +
                 (kind != RecordKind::Sop ? "[ N/A ]" : header::kDataRole.Flag(h) ? "[ DFP ]" : "[ UFP ]"));
  Add(root2, "Objects:[ " + Dec(n) + " ]");
  Add(root2, std::string("Spec Rev: ") + kRevisionNames[header::kRevision.Of(h)]);
  Add(root2, "Extended:[ " + Dec(rec.extended() ? 1 : 0) + " ]");
  Add(root2, "Msg ID:[ " + Dec(rec.messageId()) + " ]");
  out.roots.push_back(std::move(root2));

  if (n == 0) return out;
  // An extended message's payload is not a list of data objects, whatever its type number.
  if (rec.extended()) {
    Extra(rec, ctx, out);
    return out;
  }
  switch (DataMsg(type)) {
    case DataMsg::Source_Capabilities:
    case DataMsg::Sink_Capabilities:
      Capabilities(rec, out);
      break;
    case DataMsg::Request:
      Request(rec, ctx, out);
      break;
    case DataMsg::Vendor_Defined:
      VendorDefined(rec, out);
      break;
    default:
      Extra(rec, ctx, out);
  }
  return out;
}

namespace {
void TreeLines(const std::vector<TreeItem>& items, int depth, std::string& out) {
  for (const auto& i : items) {
    out.append(std::size_t(2 * depth), ' ');
    out += i.text;
    out += '\n';
    TreeLines(i.children, depth + 1, out);
  }
}
}  // namespace

std::string TreeText(const std::vector<TreeItem>& roots) {
  std::string s;
  TreeLines(roots, 0, s);
  return s;
}

}  // namespace voltarc::pd
