/*
 * Simulates the meter's PD front end and the device across its CC line by turning mode changes and
 * transmit requests into a time-ordered queue of capture records, which Poll later packs into
 * capture frames. EnterMode and Transmit schedule traffic through Send, which stamps a header from
 * the sending side's message ID counter and queues the message plus the peer's GoodCRC. The
 * charger, monitor and cable sequences chain these calls, each returning the time after its
 * exchange so the next step starts there. A record can carry a bus voltage that Poll applies just
 * before reporting it, while the scripted charger drives the world's supply schedule through
 * moveVbus and setLoadCurrent instead. A mode change or power loss clears the queue and resets the
 * four ID counters.
 */
#include "core/sim/sim_pd_partner.h"

#include <algorithm>
#include <cmath>

#include "core/link/frame.h"
#include "core/link/reply_builder.h"
#include "core/pd/pd_capture.h"

namespace voltarc::sim {

using namespace proto;
using pd::ControlMsg;
using pd::DataMsg;
using pd::PdCaptureRecord;
using pd::RecordKind;

namespace {

// Revision value written into every header this file builds, GoodCRCs included.
constexpr int kRevision30 = 2;
// A GoodCRC follows its message by 1 ms, so one Send exchange spans 2 ms.
constexpr std::int64_t kGoodCrcDelayMs = 1;
// The source answers this long after the end of the request's GoodCRC exchange.
constexpr std::int64_t kAcceptDelayMs = 3;
constexpr std::int64_t kPsRdyDelayMs = 30;    // the supply settles before PS_RDY
// Local copies so the charger's reset timeline uses the same values the header publishes.
constexpr std::int64_t kHardResetOffMs = SimPdPartner::kHardResetOffMs;
constexpr std::int64_t kHardResetOnMs = SimPdPartner::kHardResetOnMs;
// Bus voltage after a hard reset, and the default when the world reports no voltage.
constexpr double kVSafe5V = 5.0;

// The charger: fixed 5, 9, 12, 15, 20 V at 3 A (5 V: unconstrained power, USB communication)
// and a programmable 3.3-21 V 3 A supply.
const std::vector<std::uint32_t> kChargerPdos{0x0C01912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x0006412C,
                                              0xC1A4213C};
// The laptop charger of the monitored negotiation, before and after it knows the cable carries 5 A.
const std::vector<std::uint32_t> kLaptopPdos3A{0x0C01912C, 0x0002D12C, 0x0004B12C, 0x00064145, 0xC0DC213C};
const std::vector<std::uint32_t> kLaptopPdos5A{0x0C01912C, 0x0002D12C, 0x0004B12C, 0x00064145, 0xC0DC2164};

// Request objects: position, operating and maximum current, USB communication and no suspend.
constexpr std::uint32_t kRdoFlags = pd::rdo::kUsbComm.Make(1) | pd::rdo::kNoUsbSuspend.Make(1);
// Position is 1-based into offered_, and currents are in hundredths of an amp as the parameter
// names say, so FixedRdo(1, 300, 300) asks 3 A of the first PDO. AcceptedVoltage checks only the
// operating field against the PDO.
constexpr std::uint32_t FixedRdo(int pos, int opCentiAmps, int maxCentiAmps) {
  return pd::rdo::kPosition.Make(std::uint32_t(pos)) | kRdoFlags | pd::rdo::kFixedOperating.Make(std::uint32_t(opCentiAmps)) |
         pd::rdo::kFixedMax.Make(std::uint32_t(maxCentiAmps));
}
// Each value is divided by its field's scale in milli-units, rounded to an integer. With the PPS
// scales of 20 mV and 50 mA, 8000 mV packs as 400 and 4000 mA as 80. The integer division drops
// any remainder.
constexpr std::uint32_t PpsRdo(int pos, int millivolts, int milliamps) {
  return pd::rdo::kPosition.Make(std::uint32_t(pos)) | kRdoFlags |
         pd::rdo::kPpsVoltage.Make(std::uint32_t(millivolts / int(pd::rdo::kPpsVoltage.scale * 1000 + 0.5))) |
         pd::rdo::kPpsCurrent.Make(std::uint32_t(milliamps / int(pd::rdo::kPpsCurrent.scale * 1000 + 0.5)));
}

// Structured VDM headers (SVID 0xFF00, Discover Identity).
constexpr std::uint32_t kDiscoverIdentityReq10 = 0xFF008001;
constexpr std::uint32_t kDiscoverIdentityReq20 = 0xFF00A001;
// OR-ing these into a request header needs its command-type field to be zero. The cable replies
// below OR straight into the request value, and Transmit clears the field first.
constexpr std::uint32_t kAckBit = pd::vdm::kCommandType.Make(std::uint32_t(pd::VdmCommandType::ACK));
constexpr std::uint32_t kNakBit = pd::vdm::kCommandType.Make(std::uint32_t(pd::VdmCommandType::NAK));

// The 5 A, 20 V, USB 3.2 Gen 2 passive cable (CE-LINK), and the charger's own identity.
constexpr std::uint32_t kCableIdHeader = pd::id_header::kUfpProductType.Make(3) | pd::id_header::kVendorId.Make(0x2095);
constexpr std::uint32_t kCableCertStat = 0x00000517;
constexpr std::uint32_t kCableProduct = 0x00320100;
// Raw field codes; they only travel in the cable's Discover Identity reply and nothing here reads
// them back.
constexpr std::uint32_t kCableVdo = pd::cable_vdo::kHardwareVersion.Make(1) | pd::cable_vdo::kLatency.Make(1) |
                                    pd::cable_vdo::kCurrent.Make(2) | pd::cable_vdo::kSpeed.Make(2);
// Sent in the charger's answer to a Discover Identity request on SOP.
constexpr std::uint32_t kChargerIdHeader = pd::id_header::kDfpProductType.Make(3) | pd::id_header::kVendorId.Make(0x2E99);
constexpr std::uint32_t kChargerProduct = 0x00650100;

// Converts a reading to the frame's 16-bit sample by rounding value / perUnit and clamping to the
// int16 range, so an out-of-range reading saturates instead of wrapping.
std::int16_t Raw16(double value, double perUnit) {
  const double r = std::round(value / perUnit);
  return std::int16_t(std::clamp(r, -32768.0, 32767.0));
}

// True only for a structured header whose command type is REQ and whose command matches. ACK or
// NAK replies and unstructured VDMs fail, so Transmit answers them another way.
bool IsStructuredRequest(std::uint32_t vdmHeader, pd::VdmCommand command) {
  return pd::vdm::kStructured.Flag(vdmHeader) &&
         pd::vdm::kCommandType.Of(vdmHeader) == std::uint32_t(pd::VdmCommandType::REQ) &&
         pd::vdm::kCommand.Of(vdmHeader) == std::uint32_t(command);
}

}  // namespace

// The charger's capabilities are the default offer; MonitorScript swaps in the laptop lists.
SimPdPartner::SimPdPartner(PdPartner partner, SimWorld world, std::vector<PdScriptStep> script, double loadAmps)
    : partner_(partner), world_(std::move(world)), offered_(kChargerPdos), script_(std::move(script)), loadAmps_(loadAmps) {}

// Ramp length rounded up to whole milliseconds; the 1e-9 stops a quotient that is exact, apart
// from float error, from rounding up a further step. 5 V to 9 V is 4 / 0.1 = 40 ms, and 9 V to 0 V
// is 90 ms.
std::int64_t SimPdPartner::RampMs(double fromVolts, double toVolts) {
  return std::int64_t(std::ceil(std::fabs(toVolts - fromVolts) / kSlewVoltsPerMs - 1e-9));
}

// Returns a reference so callers advance the counter in place. The final return is reached only
// for a value outside the four enumerators.
int& SimPdPartner::IdOf(Side side) {
  switch (side) {
    case Side::Source: return sourceId_;
    case Side::Sink: return sinkId_;
    case Side::CablePort: return portId_;
    case Side::CablePlug: return plugId_;
  }
  return sourceId_;
}

// upper_bound inserts after every entry due at or before t, so the queue stays sorted by dueMs and
// records due at the same millisecond keep the order they were scheduled in.
void SimPdPartner::Queue(std::int64_t t, const PdCaptureRecord& r, std::optional<double> vbusBefore) {
  const auto at = std::upper_bound(queue_.begin(), queue_.end(), t,
                                   [](std::int64_t v, const Pending& p) { return v < p.dueMs; });
  queue_.insert(at, Pending{t, r, vbusBefore});
}

// Queues the message as given, then, if anyone answers, the peer's GoodCRC 1 ms later carrying the
// same message ID. The returned t + 2 marks the end of the exchange even when no GoodCRC is
// queued.
std::int64_t SimPdPartner::SendAs(Side side, RecordKind kind, std::uint16_t header, std::vector<std::uint32_t> objects,
                                  std::int64_t t, std::optional<double> vbusBefore) {
  Queue(t, pd::MakePdRecord(kind, header, objects), vbusBefore);
  // The receiver acknowledges with the same message ID.
  const int id = int(pd::header::kMessageId.Of(header));
  // Source and sink acknowledge each other, and so do cable port and plug.
  Side peer = side == Side::Source      ? Side::Sink
              : side == Side::Sink      ? Side::Source
              : side == Side::CablePort ? Side::CablePlug
                                        : Side::CablePort;
  const bool cable = kind != RecordKind::Sop;
  // The GoodCRC sets its role flag for the source and the cable plug. The next flag is set only
  // when the source answers on SOP, and stays clear on SOP' and SOP''.
  const bool peerRoleBit = peer == Side::Source || peer == Side::CablePlug;
  const bool peerDfp = peer == Side::Source;
  // Nobody answers on SOP' unless a cable with an E-Marker is there.
  const bool answered = !cable || partner_ == PdPartner::EMarker || partner_ == PdPartner::Monitor;
  // With the Charger partner, any SOP' or SOP'' message goes unacknowledged.
  if (answered)
    Queue(t + kGoodCrcDelayMs,
          pd::MakePdRecord(kind, pd::MakeHeader(int(ControlMsg::GoodCRC), 0, id, peerRoleBit, peerDfp && !cable,
                                                kRevision30)));
  return t + 2 * kGoodCrcDelayMs;
}

// Builds the header from the side's current ID, then advances that ID modulo 8 (7 wraps to 0)
// before queuing. Cable sides go out on SOP' and the others on SOP, and the object count comes
// from objects.size().
std::int64_t SimPdPartner::Send(Side side, int type, std::vector<std::uint32_t> objects, std::int64_t t,
                                std::optional<double> vbusBefore, bool extended) {
  const bool cable = side == Side::CablePort || side == Side::CablePlug;
  const bool roleBit = side == Side::Source || side == Side::CablePlug;
  int& id = IdOf(side);
  const std::uint16_t h =
      pd::MakeHeader(type, int(objects.size()), id, roleBit, side == Side::Source, kRevision30, extended);
  id = (id + 1) & 7;
  return SendAs(side, cable ? RecordKind::SopPrime : RecordKind::Sop, h, std::move(objects), t, vbusBefore);
}

// Sends whatever offered_ holds at the time, so callers set offered_ first.
std::int64_t SimPdPartner::ChargerCapabilities(std::int64_t t) {
  return Send(Side::Source, int(DataMsg::Source_Capabilities), offered_, t);
}

// Plays a sink's request: Request, then Reject if AcceptedVoltage refuses, or else Accept and
// PS_RDY. The target rides on PS_RDY as vbusBefore, so Poll moves the bus just before reporting
// it. Starting at 0: Request at 0, Accept at 2 + 3 = 5, PS_RDY at 7 + 30 = 37.
std::int64_t SimPdPartner::ChargerRequest(std::uint32_t rdo, std::int64_t t) {
  t = Send(Side::Sink, int(DataMsg::Request), {rdo}, t) + kAcceptDelayMs;
  const std::optional<double> target = AcceptedVoltage(rdo);
  if (!target) return Send(Side::Source, int(ControlMsg::Reject), {}, t);
  t = Send(Side::Source, int(ControlMsg::Accept), {}, t) + kPsRdyDelayMs;
  return Send(Side::Source, int(ControlMsg::PS_RDY), {}, t, target);
}

// Position 0 or one past the offer yields nothing. A fixed PDO is accepted when the operating
// current is at most the PDO's current, and the target is the PDO voltage. An APDO is accepted
// when the voltage lies within its range (1e-9 slack for float rounding) and the current fits. Any
// other PDO kind is rejected.
std::optional<double> SimPdPartner::AcceptedVoltage(std::uint32_t rdo) const {
  const int pos = int(pd::rdo::kPositionList.Of(rdo));
  std::optional<double> target;
  if (pos >= 1 && pos <= int(offered_.size())) {
    const std::uint32_t p = offered_[std::size_t(pos - 1)];
    if (pd::kPdoKind.Of(p) == std::uint32_t(pd::PdoKind::Fixed)) {
      if (pd::rdo::kFixedOperating.Of(rdo) <= pd::fixed_pdo::kCurrent.Of(p))
        target = pd::fixed_pdo::kVoltage.Value(p);
    } else if (pd::kPdoKind.Of(p) == std::uint32_t(pd::PdoKind::Augmented)) {
      const double v = pd::rdo::kPpsVoltage.Value(rdo);
      const bool inRange = v >= pd::pps_apdo::kMinVoltage.Value(p) - 1e-9 &&
                           v <= pd::pps_apdo::kMaxVoltage.Value(p) + 1e-9 &&
                           pd::rdo::kPpsCurrent.Of(rdo) <= pd::pps_apdo::kCurrent.Of(p);
      if (inRange) target = v;
    }
  }
  return target;
}

// Like ChargerRequest, but the bus moves through the world's schedule rather than a vbusBefore.
// The ramp starts kSrcTransitionMs after the Accept's time and runs from busVolts_ to the target,
// and the load switches at the time of PS_RDY.
std::int64_t SimPdPartner::ScriptedRequest(std::uint32_t rdo, double amps, std::int64_t t) {
  t = Send(Side::Sink, int(DataMsg::Request), {rdo}, t) + kAcceptDelayMs;
  const std::optional<double> target = AcceptedVoltage(rdo);
  if (!target) return Send(Side::Source, int(ControlMsg::Reject), {}, t);
  const std::int64_t accept = t;
  t = Send(Side::Source, int(ControlMsg::Accept), {}, t) + kPsRdyDelayMs;
  // Keeps the header's kPsRdyAfterAcceptMs (32) equal to the Accept's 2 ms exchange plus the 30 ms
  // delay.
  static_assert(2 * kGoodCrcDelayMs + kPsRdyDelayMs == kPsRdyAfterAcceptMs);
  // An Accept at 100 moving 5 V to 9 V starts the ramp at 125 and ends it 40 ms later at 165,
  // while PS_RDY goes out at 132.
  if (world_.moveVbus) world_.moveVbus(*target, accept + kSrcTransitionMs, RampMs(busVolts_, *target));
  // The next ramp's length is measured from here.
  busVolts_ = *target;
  if (world_.setLoadCurrent) world_.setLoadCurrent(amps, t);
  return Send(Side::Source, int(ControlMsg::PS_RDY), {}, t);
}

// Queues only the Hard Reset record; load and bus follow the world's schedule. At +30 the load
// drops to 0 and the bus ramps down. At +700 the bus ramps back to 5 V over 50 ms and the default
// load returns. The return value, t + 800, leaves 100 ms after the bus comes back.
std::int64_t SimPdPartner::ScriptedHardReset(std::int64_t t) {
  Queue(t, pd::MakePdRecord(RecordKind::HardReset, pd::kHardResetSent));
  if (world_.setLoadCurrent) world_.setLoadCurrent(0, t + kHardResetOffMs);
  if (world_.moveVbus) world_.moveVbus(0, t + kHardResetOffMs, RampMs(busVolts_, 0));
  if (world_.moveVbus) world_.moveVbus(kVSafe5V, t + kHardResetOnMs, RampMs(0, kVSafe5V));
  if (world_.setLoadCurrent) world_.setLoadCurrent(loadAmps_, t + kHardResetOnMs);
  busVolts_ = kVSafe5V;
  // Message IDs restart at 0 after a reset.
  sourceId_ = sinkId_ = portId_ = plugId_ = 0;
  return t + kHardResetOnMs + 100;
}

// Begins at the bus voltage the world reports, or 5 V without that callback. A contract step's
// request starts at the previous step's start plus its hold, however long the exchange takes. A
// hardreset step continues from the end of the reset and the default 5 V contract, then adds its
// hold.
void SimPdPartner::RunScript(std::int64_t t) {
  busVolts_ = world_.vbus ? world_.vbus() : kVSafe5V;
  t = ChargerCapabilities(t) + 5;
  for (const PdScriptStep& step : script_) {
    const std::int64_t start = t;
    if (step.kind == PdScriptStep::Kind::HardReset) {
      t = ScriptedHardReset(t);
      t = ChargerCapabilities(t) + 5;
      t = ScriptedRequest(FixedRdo(1, 300, 300), loadAmps_, t);
      t += step.holdMs;
      continue;
    }
    // The offer that gives the voltage: a fixed PDO of that voltage, or the PPS APDO.
    int pos = 0;
    // The loop stops at the first match. Fixed voltages match within 25 mV, so 9.0 picks a 9 V PDO
    // and 9.1 matches nothing. A PPS step takes the first APDO whatever its range, leaving the
    // range check to AcceptedVoltage.
    for (std::size_t k = 0; k < offered_.size() && pos == 0; ++k) {
      const std::uint32_t p = offered_[k];
      const bool fixed = pd::kPdoKind.Of(p) == std::uint32_t(pd::PdoKind::Fixed);
      if (step.kind == PdScriptStep::Kind::Fixed && fixed && std::fabs(pd::fixed_pdo::kVoltage.Value(p) - step.volts) < 0.025)
        pos = int(k) + 1;
      if (step.kind == PdScriptStep::Kind::Pps && pd::kPdoKind.Of(p) == std::uint32_t(pd::PdoKind::Augmented))
        pos = int(k) + 1;
    }
    // An unoffered voltage still goes out, at position 0: the charger rejects it.
    const std::uint32_t rdo = step.kind == PdScriptStep::Kind::Pps
                                  ? PpsRdo(pos, int(std::lround(step.volts * 1000)), 3000)
                                  : FixedRdo(pos, 300, 300);
    // The returned time is unused, because the next step's start comes from holdMs. A step without
    // its own current uses loadAmps_.
    ScriptedRequest(rdo, step.amps.value_or(loadAmps_), t);
    t = start + step.holdMs;
  }
}

// Moves the bus through empty records that carry vbusBefore: 0 V at +30 and 5 V at +700, applied
// by Poll as they come due. sentByMeter selects which Hard Reset marker the record shows.
std::int64_t SimPdPartner::ChargerHardReset(bool sentByMeter, std::int64_t t) {
  Queue(t, pd::MakePdRecord(RecordKind::HardReset, sentByMeter ? pd::kHardResetSent : pd::kHardResetReceived));
  // Bus-only events: an empty record moves the supply without a message.
  Queue(t + kHardResetOffMs, PdCaptureRecord{}, 0.0);
  Queue(t + kHardResetOnMs, PdCaptureRecord{}, kVSafe5V);
  sourceId_ = sinkId_ = portId_ = plugId_ = 0;
  return t + kHardResetOnMs + 100;
}

// When the cable port asks, the Discover Identity request is queued first, and the plug's ACK
// follows 2 ms after that exchange. When the request came from Transmit, it is already queued, so
// only the reply is sent.
std::int64_t SimPdPartner::CableIdentity(Side asker, std::int64_t t) {
  if (asker == Side::CablePort) t = Send(Side::CablePort, int(DataMsg::Vendor_Defined), {kDiscoverIdentityReq10}, t) + 2;
  return Send(Side::CablePlug, int(DataMsg::Vendor_Defined),
              {kDiscoverIdentityReq10 | kAckBit, kCableIdHeader, kCableCertStat, kCableProduct, kCableVdo}, t);
}

// A fixed timeline: a 5 V contract, the cable's Discover Identity, a re-offer with the 5 A list, a
// PPS request at position 5 for 8 V and 4 A, a received Hard Reset, raw VOOC records, then the 3 A
// list and a request for position 2. offered_ is left at the 3 A list.
std::int64_t SimPdPartner::MonitorScript(std::int64_t t) {
  offered_ = kLaptopPdos3A;
  t = ChargerCapabilities(t) + 20;
  t = ChargerRequest(FixedRdo(1, 300, 300), t) + 50;
  // The laptop, as VCONN source, asks the cable what it carries.
  t = Send(Side::CablePort, int(DataMsg::Vendor_Defined), {kDiscoverIdentityReq20}, t) + 2;
  t = Send(Side::CablePlug, int(DataMsg::Vendor_Defined),
           {kDiscoverIdentityReq20 | kAckBit, kCableIdHeader, kCableCertStat, kCableProduct, kCableVdo}, t) +
      40;
  offered_ = kLaptopPdos5A;
  t = ChargerCapabilities(t) + 20;
  t = ChargerRequest(PpsRdo(5, 8000, 4000), t) + 1500;
  t = ChargerHardReset(false, t);
  // Three records 10 ms apart, after which t stands 30 ms past the first. Three more follow at
  // that t, t + 10 and t + 20, and t then moves 200 ms on. The bytes reach FromBytes as they
  // stand.
  for (int i = 0; i < 3; ++i, t += 10) Queue(t, pd::PdCaptureRecord::FromBytes(std::vector<std::uint8_t>{0x0B, 0xA2, 0x55, 0x00, 0x00, 0x00}));
  Queue(t, pd::PdCaptureRecord::FromBytes(std::vector<std::uint8_t>{0x0B, 0xA4, 0x30, 0x00, 0x00, 0x00}));
  Queue(t + 10, pd::PdCaptureRecord::FromBytes(std::vector<std::uint8_t>{0x0B, 0xA6, 0x04, 0x00, 0x00, 0x00}));
  Queue(t + 20, pd::PdCaptureRecord::FromBytes(std::vector<std::uint8_t>{0x0B, 0xA8, 0x4A, 0x00, 0x00, 0x00}));
  t += 200;
  offered_ = kLaptopPdos3A;
  t = ChargerCapabilities(t) + 20;
  return ChargerRequest(FixedRdo(2, 200, 300), t);
}

// Drops anything still queued and restarts the IDs, then schedules the mode's traffic from
// kAttachDelayMs later. Only the pairs mode 1 with Charger, mode 2 with Monitor and mode 3 with
// EMarker produce traffic. Mode 0 or a mismatched partner stays silent.
void SimPdPartner::EnterMode(int mode, std::int64_t now) {
  mode_ = mode;
  queue_.clear();
  sourceId_ = sinkId_ = portId_ = plugId_ = 0;
  const std::int64_t t = now + kAttachDelayMs;
  if (mode == 1 && partner_ == PdPartner::Charger && !script_.empty()) {
    offered_ = kChargerPdos;
    RunScript(t);
  } else if (mode == 1 && partner_ == PdPartner::Charger) {
    offered_ = kChargerPdos;
    // Attach: the charger offers; the meter, as sink, takes 5 V.
    ChargerRequest(FixedRdo(1, 300, 300), ChargerCapabilities(t) + 5);
  } else if (mode == 2 && partner_ == PdPartner::Monitor) {
    MonitorScript(t);
  } else if (mode == 3 && partner_ == PdPartner::EMarker) {
    CableIdentity(Side::CablePort, t);
  }
}

void SimPdPartner::Transmit(const std::uint8_t* buf, bool data, std::int64_t now) {
  if (mode_ != 1 && mode_ != 3) return;  // the front end only listens in Idle and Monitor
  // buf holds the record kind, then the header read through HeaderOf, then 32-bit objects from
  // kObjectsOffset. A control send reads no objects, whatever count its header gives.
  const std::uint8_t kind = buf[0];
  const std::uint16_t given = pd::HeaderOf({buf, std::size_t(pd::kObjectsOffset)});
  const int type = int(pd::header::kType.Of(given));
  const int n = data ? int(pd::header::kObjectCount.Of(given)) : 0;
  std::vector<std::uint32_t> objects;
  for (int i = 0; i < n; ++i) objects.push_back(U32(buf + pd::kObjectsOffset + 4 * i));
  std::int64_t t = now + 2;
  // Only the charger in mode 1 negotiates. Otherwise SOP messages are just echoed onto the line.
  const bool charger = partner_ == PdPartner::Charger && mode_ == 1;
  // A Hard Reset makes the charger reset and renegotiate 5 V. With any other partner only the
  // record appears.
  if (kind == std::uint8_t(RecordKind::HardReset)) {
    if (charger) {
      t = ChargerHardReset(true, t);
      t = ChargerCapabilities(t) + 5;
      ChargerRequest(FixedRdo(1, 300, 300), t);
    } else {
      Queue(t, pd::MakePdRecord(RecordKind::HardReset, pd::kHardResetSent));
    }
    return;
  }
  if (kind == std::uint8_t(RecordKind::SopPrime) || kind == std::uint8_t(RecordKind::SopDoublePrime)) {
    // Only an E-Marker in mode 3 answers, and only on SOP'. Everything else falls through to an
    // unacknowledged echo that uses the port's ID counter.
    const bool cable = partner_ == PdPartner::EMarker && mode_ == 3 && kind == std::uint8_t(RecordKind::SopPrime);
    if (cable && type == int(DataMsg::Vendor_Defined) && n > 0 &&
        IsStructuredRequest(objects[0], pd::VdmCommand::DiscoverIdentity)) {
      // The meter's request goes out as the cable port's message with a fresh header from portId_,
      // not the header in buf, and the plug then replies.
      t = Send(Side::CablePort, type, objects, t) + 2;
      CableIdentity(Side::CablePlug, t);
    } else if (cable) {
      Send(Side::CablePort, type, objects, t);
    } else {
      // No E-Marker: the message goes out and nobody acknowledges it.
      const std::uint16_t h = pd::MakeHeader(type, n, portId_, false, false, kRevision30);
      portId_ = (portId_ + 1) & 7;
      Queue(t, pd::MakePdRecord(RecordKind(kind), h, objects));
    }
    return;
  }
  // Echoed as the sink's message with the next sink ID and no GoodCRC.
  if (!charger) {
    const std::uint16_t h = pd::MakeHeader(type, n, sinkId_, false, false, kRevision30);
    sinkId_ = (sinkId_ + 1) & 7;
    Queue(t, pd::MakePdRecord(RecordKind::Sop, h, objects));
    return;
  }
  // ChargerRequest queues the Request itself too, so it is not sent here first.
  if (data && type == int(DataMsg::Request) && n >= 1) {
    ChargerRequest(objects[0], t);
    return;
  }
  // Any other message is queued as the sink's, with the charger's GoodCRC, and answered 3 ms after
  // that exchange.
  t = Send(Side::Sink, type, objects, t) + kAcceptDelayMs;
  if (data && type == int(DataMsg::Vendor_Defined) && n >= 1 &&
      IsStructuredRequest(objects[0], pd::VdmCommand::DiscoverIdentity)) {
    // The reply copies the request header with its command type set to ACK, then adds the
    // charger's identity header, a zero certification word and its product word.
    Send(Side::Source, type, {(objects[0] & ~pd::vdm::kCommandType.Make(~0u)) | kAckBit, kChargerIdHeader, 0, kChargerProduct}, t);
  } else if (data && type == int(DataMsg::Vendor_Defined) && n >= 1 && pd::vdm::kStructured.Flag(objects[0])) {
    // Other structured requests get a NAK; unstructured VDMs fall through to Not_Supported.
    Send(Side::Source, type, {(objects[0] & ~pd::vdm::kCommandType.Make(~0u)) | kNakBit}, t);
  } else if (!data && type == int(ControlMsg::Get_Source_Cap)) {
    ChargerCapabilities(t);
  } else if (!data && type == int(ControlMsg::Soft_Reset)) {
    // Soft reset: Accept, a 20 ms pause, then fresh capabilities and the 5 V request.
    t = Send(Side::Source, int(ControlMsg::Accept), {}, t) + 20;
    ChargerRequest(FixedRdo(1, 300, 300), ChargerCapabilities(t) + 5);
  } else {
    Send(Side::Source, int(ControlMsg::Not_Supported), {}, t);
  }
}

// Takes only register access to the mode register, read or write, and writes to the two send
// registers. Everything else returns false, so other peers or the meter can answer it.
bool SimPdPartner::Handle(const OutReport& req, std::int64_t nowMs, std::vector<InReport>& out) {
  const std::optional<AppRequest> q = AppRequest::Parse(req);
  if (!q || !q->Is(Cmd::RegisterAccess)) return false;
  const std::uint16_t address = q->address();
  const std::uint8_t op = q->index();
  if (address == std::uint16_t(Reg::AnalyserMode)) {
    ReplyBuilder r = ReplyBuilder::Register(address, op);
    if (op == kRegWrite) {
      const std::uint8_t mode = q->Data(0);
      // A value above 3 enters no mode but is still echoed in the reply.
      if (mode <= 3) EnterMode(mode, nowMs);
      r.Raw(voltarc::layout::kRegisterReply.value, mode);
    } else if (op == kRegRead) {
      r.Raw(voltarc::layout::kModeReport.status, 0).Raw(voltarc::layout::kModeReport.mode, mode_);
    } else {
      return false;
    }
    out.push_back(r);
    return true;
  }
  if ((address == std::uint16_t(Reg::PdSendData) || address == std::uint16_t(Reg::PdSendControl)) && op == kRegWrite) {
    Transmit(q->data(), address == std::uint16_t(Reg::PdSendData), nowMs);
    out.push_back(ReplyBuilder::Register(address, op));
    return true;
  }
  return false;
}

// Mirrors Poll's condition, so the transport wakes exactly when the first record's flush window
// ends.
std::optional<std::int64_t> SimPdPartner::NextReportDueMs() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front().dueMs + kFrameFlushMs;
}

void SimPdPartner::Poll(std::int64_t nowMs, std::vector<InReport>& out) {
  // The firmware gathers what it saw for kFrameFlushMs after the first message, so a
  // message and its GoodCRC travel together whenever the host happens to read.
  if (queue_.empty() || queue_.front().dueMs + kFrameFlushMs > nowMs) return;
  std::vector<PdCaptureRecord> batch;
  // Packs the batch into as many frames as needed. PackCaptureFrame returns how many records it
  // fit, and a non-positive count stops packing and drops the rest. Each frame takes the VBUS and
  // current sample at the moment it is built.
  auto flush = [&] {
    std::size_t done = 0;
    while (done < batch.size()) {
      InReport r = ReplyBuilder::Live(LiveIndex::PdCapture);
      const double v = world_.vbus ? world_.vbus() : kVSafe5V;
      const double a = world_.current ? world_.current() : 0.0;
      const int taken = pd::PackCaptureFrame(std::span(batch).subspan(done), Raw16(v, pd::kVbusVoltsPerUnit),
                                             Raw16(a, pd::kVbusAmpsPerUnit), r);
      if (taken <= 0) break;
      out.push_back(r);
      done += std::size_t(taken);
    }
    batch.clear();
  };
  // Once the first record is due, everything due by now goes out, not only what falls within its
  // flush window.
  while (!queue_.empty() && queue_.front().dueMs <= nowMs) {
    Pending p = queue_.front();
    queue_.pop_front();
    // Frames already gathered are sent before the bus moves, so they show the old voltage and the
    // following record the new one.
    if (p.vbusBefore) {
      flush();  // the bus moves between frames
      if (world_.setVbus) world_.setVbus(*p.vbusBefore);
    }
    // Empty records exist only to move the bus and are never reported.
    if (p.record.kind() == std::uint8_t(RecordKind::Empty)) continue;
    // A VOOC record always travels in a frame of its own.
    if (p.record.isVooc()) {
      flush();
      batch.push_back(p.record);
      flush();
      continue;
    }
    batch.push_back(p.record);
  }
  flush();
}

// Mode 0 makes Transmit ignore sends until a mode is written again.
void SimPdPartner::OnPowerLoss() {
  mode_ = 0;
  queue_.clear();
  sourceId_ = sinkId_ = portId_ = plugId_ = 0;
}

// Null for no partner; the scenario's current becomes the default load.
std::unique_ptr<SimPeer> MakePdPartner(const Scenario& scenario, SimWorld world) {
  if (scenario.pdPartner == PdPartner::None) return nullptr;
  return std::make_unique<SimPdPartner>(scenario.pdPartner, std::move(world), scenario.pdScript, scenario.current);
}

}  // namespace voltarc::sim
