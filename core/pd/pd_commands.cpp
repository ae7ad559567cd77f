/*
 * Builds and sends the analyser's own PD messages. Every message is staged in one PdSendBuffer
 * (kind, header, objects) and then sent as a data or control register write. Request objects are
 * built for fixed and programmable PDOs. A PPS slider, driven by drags, scroll steps and two sweep
 * timers, sends its request after a delay timer. In Sniffer mode, live VDMs from a source are
 * answered: structured REQs get the identity replies from the table, and an Apple SVID gets a
 * hello and then a chain of info requests. Register-dump and status replies are formatted into the
 * log.
 */
#include "core/pd/pd_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/base/number_format.h"
#include "core/link/routes.h"

namespace voltarc::pd {
namespace {

constexpr std::uint32_t kFixedRequestFlags = rdo::kGiveBack.Make(1);  // 0x08000000
constexpr std::uint32_t kProgrammableRequestFlags = rdo::kUsbComm.Make(1) | rdo::kNoUsbSuspend.Make(1);  // 0x03000000
constexpr int kPpsFullCurrentMaxMv = 9000;  // above this a programmable request asks for 80 %
// The starting voltage used by OnProgrammablePdoDecoded when it sets up the slider.
constexpr int kPpsStartCapMv = 5000;        // a decoded PPS range starts at most here
constexpr std::uint32_t kVdmType = std::uint32_t(DataMsg::Vendor_Defined);

std::uint32_t PpsMaxMv(std::uint32_t pdo) { return std::uint32_t(pps_apdo::kMaxVoltage.Milli(pdo)); }
std::uint32_t PpsMinMv(std::uint32_t pdo) { return std::uint32_t(pps_apdo::kMinVoltage.Milli(pdo)); }

// Replies to structured VDM requests, by command.
struct IdentityReply {
  // command: matched against the request's VDM command field; header: the reply's header; count:
  // how many leading objects of the reply overwrite the copied request.
  std::uint8_t command;
  std::uint16_t header;
  std::array<std::uint32_t, 4> objects;
  int count;
};
// Each entry has its own command, so one request gets at most one reply.
constexpr std::array<IdentityReply, 4> kIdentityReplies{{
    {1, kHeaderVdm4, {0x05AC8041, 0xD40005AC, 0x00000000, 0x166A0544}, 4},  // Discover Identity
    {2, kHeaderVdm3, {0x05AC8042, 0x8087FF01, 0x05AC0000, 0}, 3},           // Discover SVIDs
    {3, kHeaderVdm3, {0x05AC8043, 0x00000002, 0x01C20004, 0}, 3},           // Discover Modes
    {4, kHeaderVdm1, {0x05AC8044, 0, 0, 0}, 1},                            // Enter Mode
}};

// The answer to an Apple adapter's first unstructured VDM; slots 2-7 are not announced.
constexpr std::array<std::uint32_t, 7> kAppleHello{0x05AC0015, 0x30, 0x50, 0x70, 0x90, 0xA0, 0xB0};
// These are the vendor-use field values of the unstructured Apple VDMs that OnCapturedMessage
// answers.
constexpr std::uint32_t kAppleHelloCommand = 5;
constexpr std::uint32_t kAppleInfoCommand = 0x502;
constexpr std::uint32_t kAppleInfoHeader = 0x05AC8106;  // structured, object position 1, REQ, Attention
constexpr std::uint32_t kAppleInfoObject = 0x05AC0502;

// For example, register 1 with value 0x3F appends "01H 3F,   ". The 13 characters fit in b.
void AppendRegister(std::string& s, int reg, std::uint8_t value) {
  char b[16];
  std::snprintf(b, sizeof b, "%02XH %02X,   ", unsigned(reg), unsigned(value));
  s += b;
}

}  // namespace

// The buffer's layout is byte 0 for the kind, bytes 1-2 for the header, and objects from byte 3
// onward, four bytes each.
void PdSendBuffer::SetHeader(std::uint16_t h) { proto::PutU16(b_.data() + 1, h); }
void PdSendBuffer::SetObject(int i, std::uint32_t v) {
  // An index outside the object slots is ignored here and reads as 0 in object().
  if (i >= 0 && i < kPdSendObjects) proto::PutU32(b_.data() + 3 + 4 * i, v);
}
std::uint16_t PdSendBuffer::header() const { return proto::U16(b_.data() + 1); }
std::uint32_t PdSendBuffer::object(int i) const {
  return i >= 0 && i < kPdSendObjects ? proto::U32(b_.data() + 3 + 4 * i) : 0;
}

std::vector<std::uint8_t> DataMessagePayload(const PdSendBuffer& b) {
  // The register-write marker, the staged bytes and a closing zero.
  std::vector<std::uint8_t> p(b.bytes().size() + 2, 0);
  p.front() = proto::kRegWrite;
  std::copy(b.bytes().begin(), b.bytes().end(), p.begin() + 1);
  return p;
}

std::vector<std::uint8_t> ControlMessagePayload(const PdSendBuffer& b) {
  // A control message carries only the kind and the header, followed by a closing zero.
  return {proto::kRegWrite, b.bytes()[0], b.bytes()[1], b.bytes()[2], 0};
}

LinkResult<int> SendDataMessage(MeterSender& s, const PdSendBuffer& b) {
  return s.SendCommand(std::uint8_t(proto::Cmd::RegisterAccess), kPdDataMessageReg, DataMessagePayload(b));
}

LinkResult<int> SendControlMessage(MeterSender& s, const PdSendBuffer& b) {
  return s.SendCommand(std::uint8_t(proto::Cmd::RegisterAccess), kPdControlMessageReg, ControlMessagePayload(b));
}

LinkResult<int> RequestRegisterDump(MeterSender& s) { return RequestLiveBlock(s, proto::LiveIndex::PdRegisters); }

// The register returned tells Send which payload to build, data or control.
std::uint16_t StageFixedMessage(PdButton button, PdSendBuffer& b) {
  switch (button) {
    case PdButton::GetSourceCap:
    case PdButton::GetSinkCap:
    case PdButton::SoftReset:
      b.SetKind(PdSendKind::Sop);
      b.SetHeader(button == PdButton::GetSourceCap ? kHeaderGetSourceCap
                  : button == PdButton::GetSinkCap ? kHeaderGetSinkCap
                                                   : kHeaderSoftReset);
      return kPdControlMessageReg;
    case PdButton::HardReset:
      b.SetKind(PdSendKind::HardReset);
      b.bytes()[1] = 0;  // byte 2 keeps what it held
      return kPdControlMessageReg;
    case PdButton::VdmReq:
    case PdButton::EMarker:
      b.SetKind(button == PdButton::VdmReq ? PdSendKind::Sop : PdSendKind::SopPrime);
      b.SetHeader(kHeaderVdmRev3);
      b.SetObject(0, kDiscoverIdentityReq);
      return kPdDataMessageReg;
  }
  return kPdControlMessageReg;
}

std::uint32_t FixedRequestObject(std::uint32_t pdo, int position) {
  // The object position goes in the position field. The given-back flag from kFixedRequestFlags is
  // set.
  const std::uint32_t current = fixed_pdo::kCurrent.Of(pdo);  // the PDO's maximum, as operating and maximum
  return rdo::kPositionList.Make(std::uint32_t(position)) | kFixedRequestFlags | rdo::kFixedOperating.Make(current) |
         rdo::kFixedMax.Make(current);
}

std::uint32_t ProgrammableRequestObject(std::uint32_t pdo, int position, int millivolts) {
  // The voltage is clamped to the range from 0 to the PDO's maximum.
  const std::uint32_t mv = std::min<std::uint32_t>(std::uint32_t(std::max(millivolts, 0)), PpsMaxMv(pdo));
  std::uint32_t current = pps_apdo::kCurrent.Of(pdo);  // counts of the same 50 mA in the request
  // For example, 60 counts (3 A) requested at 11000 mV becomes 60 * 40 / 50 = 48 counts (2.4 A).
  // At exactly 9000 mV the full 60 counts are kept.
  if (mv > std::uint32_t(kPpsFullCurrentMaxMv)) current = current * 40 / 50;
  // The scale is rounded to whole millivolts per count; the division below drops any remainder of
  // the requested voltage.
  const auto mvPerCount = std::uint32_t(rdo::kPpsVoltage.scale * 1000 + 0.5);
  return rdo::kPositionList.Make(std::uint32_t(position)) | kProgrammableRequestFlags |
         rdo::kPpsVoltage.Make(mv / mvPerCount) | rdo::kPpsCurrent.Make(current);
}

PpsSliderRange PpsRangeOf(std::uint32_t pdo, int pos) {
  PpsSliderRange s;
  s.min = int(PpsMinMv(pdo));
  s.max = int(PpsMaxMv(pdo));
  // For example, a 3300-21000 mV PDO gets a tick of 1770.
  s.tick = (s.max - s.min) / 10;
  // Taking max(min, max) keeps the clamp's bounds ordered when a PDO's maximum lies below its
  // minimum.
  s.pos = std::clamp(pos, s.min, std::max(s.min, s.max));
  return s;
}

VdmEdit ParseVdmEdit(std::string_view text) {
  VdmEdit e;
  std::uint32_t v = 0;
  // This check is needed because from_chars stops at the first non-hex character without an error,
  // so text such as "12zz" would otherwise pass as 0x12.
  const bool allHex = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  if (text.empty() || text.size() > 8 || !allHex ||
      std::from_chars(text.data(), text.data() + text.size(), v, 16).ec != std::errc()) {
    e.warning = kVdmEditWarning;
    return e;
  }
  char b[16];
  // The text is shown as eight lowercase digits; "1f" becomes "0000001f".
  std::snprintf(b, sizeof b, "%08x", unsigned(v));
  e.accepted = true;
  e.value = v;
  e.shown = b;
  return e;
}

void StageAppleInfoRequest(std::uint32_t selector, PdSendBuffer& b) {
  b.SetKind(PdSendKind::Sop);
  b.SetHeader(kHeaderVdm3);
  b.SetObject(0, kAppleInfoHeader);
  b.SetObject(1, kAppleInfoObject);
  b.SetObject(2, selector);
  // The unused slots are zeroed because the data payload carries every object slot, and old values
  // would otherwise go out with it.
  for (int i = 3; i < kPdSendObjects; ++i) b.SetObject(i, 0);
}

std::string FormatRegisterDump(std::span<const std::uint8_t> regs01to10, std::span<const std::uint8_t> regs3c) {
  std::string s;
  // Registers 0x01-0x10 are written in two lines of eight. A byte missing from the reply shows as
  // 00.
  for (std::size_t i = 0; i < 16; ++i) {
    AppendRegister(s, int(i) + 1, i < regs01to10.size() ? regs01to10[i] : 0);
    if (i == 7 || i == 15) s += "\n";
  }
  // Registers 0x3C-0x42 follow on the third line.
  for (std::size_t i = 0; i < 7; ++i) AppendRegister(s, 0x3C + int(i), i < regs3c.size() ? regs3c[i] : 0);
  return s;
}

std::string FormatStatusRegisters(std::span<const std::uint8_t> three) {
  std::string s;
  for (std::size_t i = 0; i < 3; ++i) AppendRegister(s, int(i) + 1, i < three.size() ? three[i] : 0);
  return s;
}

CapturedMessage CapturedMessageOf(const PdCaptureRecord& r) {
  CapturedMessage m;
  m.kind = r.kind();
  m.header = r.header();
  // The field live is not set here.
  for (int i = 0; i < kPdSendObjects; ++i) m.objects[std::size_t(i)] = r.object(i);
  return m;
}

Text AdjustText(int millivolts) {
  // For example, 5000 mV reads as "5.00".
  return Text(VOLTARC_TEXT("PdAnalyser", "调节:%1V")).Arg(FormatFixed(millivolts / 1000.0, 2));
}

PdCommands::PdCommands(MeterSender& sender, TimerService& timers, PdCommandsView& view, LogSink& log)
    : sender_(sender), timers_(timers), view_(view), log_(log) {}

void PdCommands::RegisterReplies(ReplyRouter& router) {
  registrations_.push_back(router.Register(routes::kPdRegisterDump, "pd register dump",
                                           [this](const ReplyView& r) { OnRegisterDumpReply(r); }));
  registrations_.push_back(
      router.Register(routes::kPdStatus, "pd status registers", [this](const ReplyView& r) { OnStatusReply(r); }));
}

void PdCommands::SetMode(CommandMode mode) {
  // Monitor turns the slider and auto test off. The other modes only store the mode.
  mode_ = mode;
  if (mode == CommandMode::Monitor) {
    controls_.sliderEnabled = false;
    controls_.autoTestEnabled = false;
    Show();
  }
}

void PdCommands::SendData() { (void)SendDataMessage(sender_, buffer_); }

void PdCommands::Send(PdButton button) {
  if (StageFixedMessage(button, buffer_) == kPdDataMessageReg) {
    SendData();
  } else {
    (void)SendControlMessage(sender_, buffer_);
  }
}

void PdCommands::SendVdm() {
  buffer_.SetKind(PdSendKind::Sop);
  buffer_.SetHeader(kHeaderVdm1);
  buffer_.SetObject(0, vdmValue_);
  SendData();
}

void PdCommands::SendAppleVdm() {
  StageAppleInfoRequest(kAppleFirstSelector, buffer_);
  SendData();
}

void PdCommands::RequestRegisters() { (void)RequestRegisterDump(sender_); }

VdmEdit PdCommands::EditVdm(std::string_view text) {
  auto e = ParseVdmEdit(text);
  if (e.accepted) vdmValue_ = e.value;
  return e;
}

void PdCommands::RequestSelectedPdo() {
  // Requests go out only in Sniffer mode with a PDO selected.
  if (!selected_ || mode_ != CommandMode::Sniffer) return;
  const auto [pdo, position] = *selected_;
  std::uint32_t request = 0;
  if (PdoKindOf(pdo) == kPdoFixed) {
    // A fixed PDO turns off the slider and auto test and stops both sweeps, so no sweep step
    // requests a voltage from it.
    controls_.sliderEnabled = false;
    controls_.autoTestEnabled = false;
    controls_.autoTestChecked = false;
    timers_.Stop(kSweepUpTimer);
    timers_.Stop(kSweepDownTimer);
    request = FixedRequestObject(pdo, position);
  } else if (PdoKindOf(pdo) == kPdoAugmented) {
    controls_.sliderEnabled = true;
    controls_.autoTestEnabled = true;
    // The slider's current position is kept, clamped into the new PDO's range, and is the voltage
    // requested.
    controls_.slider = PpsRangeOf(pdo, controls_.slider.pos);
    request = ProgrammableRequestObject(pdo, position, controls_.slider.pos);
  } else {
    return;  // battery and variable supplies have no request here
  }
  buffer_.SetKind(PdSendKind::Sop);
  buffer_.SetHeader(kHeaderRequest);
  buffer_.SetObject(0, request);
  SendData();
  Show();
}

void PdCommands::OnCapabilitiesDecoded() { timers_.Stop(kSweepDownTimer); }

void PdCommands::OnProgrammablePdoDecoded(std::uint32_t pdo) {
  // For example, a 3300-21000 mV PDO starts the slider at 5000, and a 3300-4000 mV PDO starts it
  // at 4000.
  controls_.slider = PpsRangeOf(pdo, std::min<int>(int(PpsMaxMv(pdo)), kPpsStartCapMv));
  if (mode_ == CommandMode::Sniffer) controls_.sliderEnabled = true;
  Show();
}

void PdCommands::SetSliderPos(int mv) {
  controls_.slider.pos = std::clamp(mv, controls_.slider.min, std::max(controls_.slider.min, controls_.slider.max));
}

void PdCommands::ShowAdjust() {
  log_.Clear();
  log_.Append(AdjustText(controls_.slider.pos));
}

// Dragging also rewrites the log with the target voltage; OnSliderStep does not. Both send the
// request only when the delay timer fires.
void PdCommands::OnSliderTrack(int position) {
  SetSliderPos(position);
  ShowAdjust();
  timers_.Start(kDelayedRequestTimer, kDelayedRequestMs);
}

void PdCommands::OnSliderStep(int position) {
  SetSliderPos(position);
  timers_.Start(kDelayedRequestTimer, kDelayedRequestMs);
}

void PdCommands::OnSliderEndDrag() {
  // The request still due for the last position goes out now rather than being lost.
  if (!timers_.IsRunning(kDelayedRequestTimer)) return;
  timers_.Stop(kDelayedRequestTimer);
  RequestSelectedPdo();
}

// Each step, whether from scrolling or a sweep, clamps the position, shows it, and queues the
// request through the delay timer.
void PdCommands::Step(int deltaMv) {
  SetSliderPos(controls_.slider.pos + deltaMv);
  ShowAdjust();
  timers_.Start(kDelayedRequestTimer, kDelayedRequestMs);
  Show();
}

void PdCommands::OnScrollStep(bool up) { Step(up ? kPpsStepMv : -kPpsStepMv); }

void PdCommands::SetAutoTest(bool checked) {
  controls_.autoTestChecked = checked;
  // Checking auto test starts with the upward sweep; unchecking it stops either sweep.
  if (checked) {
    timers_.Start(kSweepUpTimer, kSweepStepMs);
  } else {
    timers_.Stop(kSweepUpTimer);
    timers_.Stop(kSweepDownTimer);
  }
  Show();
}

void PdCommands::Stop() {
  mode_ = CommandMode::Idle;
  timers_.Stop(kDelayedRequestTimer);
  // SetAutoTest(false) also stops both sweeps and refreshes the view.
  SetAutoTest(false);
}

void PdCommands::OnTimer(int id) {
  switch (id) {
    case kSweepUpTimer:
      Step(kPpsStepMv);
      // The upward sweep hands over to the downward one once the clamped position reaches the
      // maximum. The downward sweep stops at the minimum, so a sweep makes one trip up and back
      // down.
      if (controls_.slider.pos >= controls_.slider.max) {
        timers_.Stop(kSweepUpTimer);
        timers_.Start(kSweepDownTimer, kSweepStepMs);
      }
      break;
    case kSweepDownTimer:
      Step(-kPpsStepMv);
      if (controls_.slider.pos <= controls_.slider.min) timers_.Stop(kSweepDownTimer);
      break;
    case kDelayedRequestTimer:
      // The delay timer is stopped so that each expiry sends one request.
      timers_.Stop(kDelayedRequestTimer);
      RequestSelectedPdo();
      break;
    default: break;
  }
}

void PdCommands::OnCapturedMessage(const CapturedMessage& m) {
  // Answers go only to a partner talking to the meter now, never to rows from a file.
  if (!m.live || mode_ != CommandMode::Sniffer || m.kind != std::uint8_t(PdSendKind::Sop)) return;
  // In Sniffer mode the meter is the sink: what a sink sent is the meter's own message,
  // seen on the line, and is never answered.
  if (!header::kPowerRole.Flag(m.header)) return;
  const auto count = header::kObjectCount.Of(m.header);
  // Extended messages, messages without objects and non-VDM types are not answered.
  if (header::kExtended.Flag(m.header) || count == 0 || header::kType.Of(m.header) != kVdmType) return;
  const std::uint32_t vdm = m.objects[0];
  if (vdm::kStructured.Flag(vdm)) {
    if (vdm::kCommandType.Of(vdm) != std::uint32_t(VdmCommandType::REQ)) return;  // only requests are answered
    const auto command = std::uint8_t(vdm::kCommand.Of(vdm));
    for (const auto& reply : kIdentityReplies) {
      if (reply.command != command) continue;
      // The request's objects are copied first and then the reply's leading objects overwrite
      // them. The reply header's object count decides how many are sent.
      for (int i = 0; i < kPdSendObjects; ++i) buffer_.SetObject(i, m.objects[std::size_t(i)]);
      for (int i = 0; i < reply.count; ++i) buffer_.SetObject(i, reply.objects[std::size_t(i)]);
      buffer_.SetKind(PdSendKind::Sop);
      buffer_.SetHeader(reply.header);
      SendData();
    }
    return;
  }
  if (vdm::kSvid.Of(vdm) != kAppleSvid) return;
  const std::uint32_t command = vdm::kVendorUse.Of(vdm);
  if (command == kAppleHelloCommand) {
    buffer_.SetKind(PdSendKind::Sop);
    buffer_.SetHeader(kHeaderVdm1);
    // The hello sends all seven words and restarts the chain of info requests.
    for (int i = 0; i < kPdSendObjects; ++i) buffer_.SetObject(i, kAppleHello[std::size_t(i)]);
    appleIndex_ = 0;
    SendData();
  } else if (command == kAppleInfoCommand) {
    // The index stays on the table's last entry if the adapter never sends its last packet.
    appleIndex_ = std::min(appleIndex_ + 1, int(kAppleSelectors.size()) - 1);
    StageAppleInfoRequest(kAppleSelectors[std::size_t(appleIndex_)], buffer_);
    SendData();
    // When the adapter reports the last selector, the chain is reset so the next info request
    // starts again from the beginning.
    if (m.objects[1] == kAppleLastSelector) appleIndex_ = 0;
  }
}

void PdCommands::OnRegisterDumpReply(const ReplyView& r) {
  // Dumps are dropped unless captureEnabled_ is set. Each dump replaces the log, while status
  // replies are only appended to it.
  if (!captureEnabled_) return;
  log_.Clear();
  const auto& d = ::voltarc::layout::kRegisterDump;
  log_.Append(Text::Verbatim(FormatRegisterDump(r.Bytes(d.lowOffset, d.lowCount), r.Bytes(d.highOffset, d.highCount))));
}

void PdCommands::OnStatusReply(const ReplyView& r) {
  if (!captureEnabled_) return;
  const auto& d = ::voltarc::layout::kStatusReport;
  log_.Append(Text::Verbatim(FormatStatusRegisters(r.Bytes(d.lowOffset, d.lowCount))));
}

}  // namespace voltarc::pd
