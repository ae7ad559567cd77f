/*
 * Picks, for each kind of Power Delivery data, which constant field table from pd_layouts.h
 * applies, and names the codes those tables leave uncovered. Each chooser reads a code from the
 * raw word with a Field's Of and switches on it. It returns a table or span with static lifetime,
 * so callers may keep the reference. IdentityObject works out its answer from the product types
 * that UpperProductType and DfpProductType read. ExtendedBlockOf cuts the data of one extended
 * message chunk out of a capture record.
 */
#include "core/pd/pd_layouts.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/pd/pd_text.h"

namespace voltarc::pd::layout {

std::string ProductTypeField::JsonName(std::uint32_t idHeader) const {
  const ProductType* t = Of(idHeader);
  return t ? std::string(t->json) : std::string("reserved");
}

// A translated line wins when the entry has one; otherwise the plain tree text is used. A reserved
// code gets the prefix and its number: with kUfpTypes, code 5 is past the end and reads "Product
// Type (UFP)[ Reserved (5) ]".
Text ProductTypeField::TreeText(std::uint32_t idHeader) const {
  const ProductType* t = Of(idHeader);
  if (t && t->shown.source) return t->shown;
  return Text::Verbatim(t ? std::string(t->tree) : std::string(reservedPrefix) + "[ Reserved (" + Dec(bits.Of(idHeader)) + ") ]");
}

namespace {
// `revision` is the header's revision code. Values of 2 and up select the revision-3 product type
// tables.
bool Rev3(int revision) { return revision >= 2; }
}  // namespace

// Before revision 3, SOP and cable plugs read the same shared table and only the key differs. From
// revision 3 on, each has its own table.
ProductTypeField UpperProductType(bool sop, int revision) {
  const char* key = sop ? "product_type_ufp" : "product_type_cable_plug";
  if (!Rev3(revision)) return {key, "Product Type (UFP)", id_header::kUfpProductType, kProductTypesRev2};
  if (sop) return {key, "Product Type (UFP)", id_header::kUfpProductType, kUfpTypes};
  return {key, "Product Type (Cable Plug)", id_header::kUfpProductType, kCablePlugTypes};
}

// DFP product types exist only on SOP from revision 3. Elsewhere kNoDfpTypes names code 0 alone.
ProductTypeField DfpProductType(bool sop, int revision) {
  if (sop && Rev3(revision)) return {"product_type_dfp", "Product Type (DFP)", id_header::kDfpProductType, kDfpTypes};
  return {"product_type_dfp", "Product Type (DFP)", id_header::kDfpProductType, kNoDfpTypes};
}

// Objects 1-3 have fixed layouts, and from 4 on k indexes the product type VDOs the header
// announces. A revision-3 SOP hub that is also a host DFP gives UFP, pad and DFP for k = 4, 5 and
// 6. An active cable gives its two VDOs for k = 4 and 5. Any k past the list reads as kOtherVdo.
const FieldTable& IdentityObject(bool sop, int revision, std::uint32_t id, int k) {
  if (k == 1) return kIdHeader;
  if (k == 2) return kCertStat;
  if (k == 3) return kProduct;
  const ProductType* upper = UpperProductType(sop, revision).Of(id);
  const ProductType* dfp = DfpProductType(sop, revision).Of(id);
  // The product type VDOs in their order: a UFP's, then (after a pad) a DFP's; or a cable's.
  std::vector<const FieldTable*> vdos;
  switch (upper ? upper->vdo : ProductVdo::None) {
    case ProductVdo::Ufp: vdos.push_back(&kUfpVdo); break;
    case ProductVdo::PassiveCable: vdos.push_back(&kPassiveCable); break;
    case ProductVdo::ActiveCable:
      vdos.push_back(&kActiveCable);
      vdos.push_back(&kActiveCable2);
      break;
    case ProductVdo::Vpd: vdos.push_back(&kVpdVdo); break;
    default: break;
  }
  if (dfp && dfp->vdo == ProductVdo::Dfp) {
    // The pad goes only between an earlier VDO and the DFP VDO; a DFP alone is object 4.
    if (!vdos.empty()) vdos.push_back(&kPad);
    vdos.push_back(&kDfpVdo);
  }
  const std::size_t i = std::size_t(k - 4);
  return i < vdos.size() ? *vdos[i] : kOtherVdo;
}

// Matches by address, which holds across translation units because inline variables have one
// address. Termination 1 on a passive cable, or 2 or 3 on an active cable, means VCONN is needed;
// any other table gives false.
bool CableNeedsVconn(const FieldTable& cable, std::uint32_t vdo) {
  const std::uint32_t t = cable_vdo::kTermination.Of(vdo);
  if (&cable == &kPassiveCable) return t == 1;
  if (&cable == &kActiveCable) return t == 2 || t == 3;
  return false;
}

PdoLayout PdoLayoutOf(std::uint32_t p, bool sink) {
  switch (PdoKind(kPdoKind.Of(p))) {
    case PdoKind::Fixed:
      // The explicit span gives both branches of ?: one type, since the sink and source arrays
      // differ in length.
      return {"fixed", "[ Fixed supply ]", sink ? std::span<const FieldDesc>(kFixedSinkFields) : kFixedSourceFields};
    case PdoKind::Battery:
      return {"battery", "[ Battery supply ]", sink ? std::span<const FieldDesc>(kBatterySinkFields) : kBatterySourceFields};
    case PdoKind::Variable:
      return {"variable", "[ Variable supply ]",
              sink ? std::span<const FieldDesc>(kVariableSinkFields) : kVariableSourceFields};
    case PdoKind::Augmented: break;
  }
  switch (ApdoKind(kApdoKind.Of(p))) {
    case ApdoKind::SprPps:
      return {"pps", "[ APDO | PPS ]", sink ? std::span<const FieldDesc>(kPpsSinkFields) : kPpsSourceFields};
    case ApdoKind::EprAvs:
      return {"epr_avs", "[ APDO | AVS ]", sink ? std::span<const FieldDesc>(kEprAvsSinkFields) : kEprAvsSourceFields};
    case ApdoKind::SprAvs:
      return {"spr_avs", "[ APDO | SPR AVS ]", sink ? std::span<const FieldDesc>(kSprAvsSinkFields) : kSprAvsSourceFields};
    case ApdoKind::Reserved: break;
  }
  // A reserved APDO has no fields to show.
  return {"reserved_apdo", "[ APDO | Reserved ]", {}};
}

RdoLayout RdoLayoutOf(const std::optional<std::uint32_t>& pdo) {
  // With no PDO known, the request is still read with the fixed-supply current fields.
  if (!pdo) return {"unknown", "Fixed", kRdoCurrentFields};
  switch (PdoKind(kPdoKind.Of(*pdo))) {
    case PdoKind::Fixed: return {"fixed", "Fixed", kRdoCurrentFields};
    case PdoKind::Variable: return {"variable", "Variable", kRdoCurrentFields};
    case PdoKind::Battery: return {"battery", "Battery", kRdoPowerFields};
    case PdoKind::Augmented: break;
  }
  switch (ApdoKind(kApdoKind.Of(*pdo))) {
    case ApdoKind::SprPps: return {"pps", "PPS", kRdoPpsFields};
    case ApdoKind::EprAvs:
    // Both AVS kinds share one request layout.
    case ApdoKind::SprAvs: return {"avs", "AVS", kRdoAvsFields};
    case ApdoKind::Reserved: break;
  }
  return {"reserved_apdo", "APDO", kRdoCurrentFields};
}

std::string VdmCommandJson(std::uint32_t cmd) {
  static constexpr const char* kNames[] = {"Reserved",   "Discover Identity", "Discover SVIDs", "Discover Modes",
                                           "Enter Mode", "Exit Mode",         "Attention"};
  // Codes 0-6 are named. Codes from 7 up to just below kFirstSvidSpecificCommand read as "Reserved
  // (n)".
  if (cmd < std::size(kNames)) return kNames[cmd];
  if (cmd >= kFirstSvidSpecificCommand) return "SVID Specific (" + Dec(cmd) + ")";
  return "Reserved (" + Dec(cmd) + ")";
}

const FieldTable& DataObjectLayout(const PdCaptureRecord& rec, int k) {
  switch (DataMsg(rec.type())) {
    case DataMsg::BIST:
      if (k == 0) return kBist;
      // Test data follows the BIST Test Data object; nothing follows the other modes.
      return kBistFields[0].bits.Of(rec.object(0)) == kBistTestData ? kTestData : kUnexpectedObject;
    case DataMsg::Battery_Status: return k == 0 ? kBatteryStatus : kUnexpectedObject;
    case DataMsg::Alert: return k == 0 ? kAlert : kUnexpectedObject;
    case DataMsg::Get_Country_Info: return k == 0 ? kCountryCode : kUnexpectedObject;
    case DataMsg::Enter_USB: return k == 0 ? kEnterUsb : kUnexpectedObject;
    case DataMsg::EPR_Mode: return k == 0 ? kEprMode : kUnexpectedObject;
    case DataMsg::Source_Info: return k == 0 ? kSourceInfo : kUnexpectedObject;
    case DataMsg::Revision: return k == 0 ? kRevision : kUnexpectedObject;
    // Message types not listed here have no object layout.
    default: return kUnknownObject;
  }
}

// Each letter is 7 bits, taken from bits 30-24 and 22-16. 0x55530000 gives "US", and unprintable
// codes become '?'.
std::string CountryText(std::uint32_t d) {
  std::string s;
  for (int shift : {24, 16}) {
    const char c = char((d >> shift) & 0x7F);
    s.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  }
  return s;
}

ExtendedBlock ExtendedBlockOf(const PdCaptureRecord& rec) {
  ExtendedBlock b;
  // Each object is a 4-byte word, so 7 objects give 28 payload bytes, of which the first 2 are the
  // extended header.
  const int payload = 4 * rec.objectCount();  // bytes after the message header
  if (payload < 2) return b;
  b.present = true;
  b.headerBytes = {rec.bytes[3], rec.bytes[4]};
  // The extended header is little-endian, low byte first.
  b.header = std::uint16_t(rec.bytes[3] | rec.bytes[4] << 8);
  const int dataSize = int(ext_header::kDataSize.Of(b.header));
  const int chunk = int(ext_header::kChunkNumber.Of(b.header));
  const int avail = payload - 2;
  constexpr int kChunkBytes = 26;
  // A chunk request carries no data: what follows its header is padding.
  const bool request = ext_header::kRequestChunk.Flag(b.header);
  // For a chunked message with data size 30 and 7 objects, avail is 26. Chunk 0 then holds min(26,
  // 30) = 26 bytes, and chunk 1 holds min(26, 30 - 26) = 4. max(0, ...) keeps a chunk number past
  // the data from going negative.
  const int len = request                                ? 0
                  : ext_header::kChunked.Flag(b.header) ? std::min(avail, std::max(0, dataSize - kChunkBytes * chunk))
                                                         : std::min(avail, dataSize);
  b.data.assign(rec.bytes.begin() + 5, rec.bytes.begin() + 5 + len);
  // Set only when chunk 0 actually carries data, so a request for chunk 0 never starts field
  // decoding.
  b.firstChunk = chunk == 0 && len > 0;
  return b;
}

const char* SopName(std::uint8_t kind) {
  switch (RecordKind(kind)) {
    case RecordKind::Sop: return "SOP";
    case RecordKind::SopPrime: return "SOP'";
    case RecordKind::SopDoublePrime: return "SOP''";
    case RecordKind::HardReset: return "Hard Reset";
    default: return "unknown";
  }
}

const Vendor* FindVendor(std::uint16_t id) {
  // First entry with the ID wins; an absent ID gives nullptr.
  for (const auto& v : kVendors)
    if (v.id == id) return &v;
  return nullptr;
}

std::string VendorName(const Vendor& v) {
  const std::string t = v.text;  // "[ 0x.... ] [ Name ]"
  const auto a = t.rfind("[ "), b = t.rfind(" ]");
  // Returns the text inside the last "[ ... ]" pair. Text without such a pair comes back whole.
  return a != std::string::npos && b != std::string::npos && b > a ? t.substr(a + 2, b - a - 2) : t;
}

}  // namespace voltarc::pd::layout
