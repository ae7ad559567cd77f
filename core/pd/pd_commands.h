// PD commands of the analyser window (PdAnalyserWindow): the send buffer and its two frames,
// the fixed messages of the buttons, requests of fixed and programmable PDOs, the PPS
// slider with its delayed request and automatic sweep, the hand-typed VDM, the Apple
// information exchange, automatic identity replies, and the PD controller register dump.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/ports.h"
#include "core/link/reply.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/pd/pd_record.h"

namespace voltarc::pd {

// What the meter transmits (same codes as the capture records' kinds).
enum class PdSendKind : std::uint8_t {
  Sop = 0xE0,        // to the port partner
  SopPrime = 0xC0,   // to the cable plug
  HardReset = 0x0A,
};

inline constexpr std::uint16_t kPdDataMessageReg = 0xB131;     // buffer bytes 0-30 + one zero byte
inline constexpr std::uint16_t kPdControlMessageReg = 0xB132;  // buffer bytes 0-2 + one zero byte
inline constexpr int kPdSendBufferSize = 31;
inline constexpr int kPdSendObjects = 7;

// The staging buffer of one message to transmit: kind, header, seven data objects (all
// little-endian). Bytes a command does not set keep what the previous command left.
class PdSendBuffer {
 public:
  void SetKind(PdSendKind k) { b_[0] = std::uint8_t(k); }
  void SetHeader(std::uint16_t h);
  void SetObject(int i, std::uint32_t v);
  std::uint8_t kind() const { return b_[0]; }
  std::uint16_t header() const;
  std::uint32_t object(int i) const;
  const std::array<std::uint8_t, kPdSendBufferSize>& bytes() const { return b_; }
  std::array<std::uint8_t, kPdSendBufferSize>& bytes() { return b_; }

 private:
  std::array<std::uint8_t, kPdSendBufferSize> b_{};
};

// Payloads of the 0xB131 and 0xB132 writes (operation byte first).
std::vector<std::uint8_t> DataMessagePayload(const PdSendBuffer& b);
std::vector<std::uint8_t> ControlMessagePayload(const PdSendBuffer& b);
LinkResult<int> SendDataMessage(MeterSender& s, const PdSendBuffer& b);
LinkResult<int> SendControlMessage(MeterSender& s, const PdSendBuffer& b);
// Block read 0x22 / 0x0B05 index 3: the PD controller's registers.
LinkResult<int> RequestRegisterDump(MeterSender& s);

// Message headers the analyser sends (sink/UFP roles, message ID 0).
inline constexpr std::uint16_t kHeaderGetSourceCap = 0x0087;  // revision 3.0
inline constexpr std::uint16_t kHeaderGetSinkCap = 0x0088;
inline constexpr std::uint16_t kHeaderSoftReset = 0x008D;
inline constexpr std::uint16_t kHeaderVdmRev3 = 0x108F;       // VDM, one object, revision 3.0
inline constexpr std::uint16_t kHeaderVdm1 = 0x104F;          // VDM, one object, revision 2.0
inline constexpr std::uint16_t kHeaderVdm3 = 0x304F;          // three objects
inline constexpr std::uint16_t kHeaderVdm4 = 0x404F;          // four objects
inline constexpr std::uint16_t kHeaderRequest = 0x1082;       // Request, one object, revision 3.0
inline constexpr std::uint32_t kDiscoverIdentityReq = 0xFF008001;  // SVID 0xFF00, REQ, Discover Identity

enum class PdButton { GetSourceCap, GetSinkCap, SoftReset, HardReset, VdmReq, EMarker };
// Fills the buffer as the button does; returns the register to write.
std::uint16_t StageFixedMessage(PdButton button, PdSendBuffer& b);

// Request data objects. `pdo` is the raw 32-bit PDO, `position` its 1-based place in the
// capabilities message.
std::uint32_t FixedRequestObject(std::uint32_t pdo, int position);
// `millivolts` is the slider position; it is limited to the PDO's maximum.
std::uint32_t ProgrammableRequestObject(std::uint32_t pdo, int position, int millivolts);
inline int PdoKindOf(std::uint32_t pdo) { return int(kPdoKind.Of(pdo)); }
inline constexpr int kPdoFixed = int(PdoKind::Fixed);
inline constexpr int kPdoAugmented = int(PdoKind::Augmented);

// The PPS slider, in millivolts.
struct PpsSliderRange {
  int min = 3600, max = 5000, tick = 140, pos = 3600;
  bool operator==(const PpsSliderRange&) const = default;
};
inline constexpr int kPpsStepMv = 20;
// Range of a programmable PDO: Vmin x 100 .. Vmax x 100 mV, tick (Vmax - Vmin) x 10.
PpsSliderRange PpsRangeOf(std::uint32_t pdo, int pos);

// The hand-typed VDM header.
struct VdmEdit {
  bool accepted = false;
  std::uint32_t value = 0;
  std::string shown;    // when accepted: "%08x"
  Text warning;         // when refused
};
inline constexpr TextSource kVdmEditWarning = VOLTARC_TEXT("PdAnalyser", "厂商自定义输入格式错误。应该为8位16进制,请重新输入。");
VdmEdit ParseVdmEdit(std::string_view text);

// Apple adapter information exchange.
inline constexpr std::uint16_t kAppleSvid = 0x05AC;
inline constexpr std::array<std::uint32_t, 9> kAppleSelectors{0x05AC0015, 0x30, 0x50, 0x70, 0x90,
                                                              0xA0, 0xB0, 0xC0, 0};
inline constexpr std::uint32_t kAppleFirstSelector = 0x30;
inline constexpr std::uint32_t kAppleLastSelector = 0xC0;
void StageAppleInfoRequest(std::uint32_t selector, PdSendBuffer& b);

// Register dump texts: registers 0x01-0x10 from the first 16 bytes and 0x3C-0x42 from
// the first 7 of the next 8; the status form shows three bytes as registers 0x01-0x03.
std::string FormatRegisterDump(std::span<const std::uint8_t> regs01to10, std::span<const std::uint8_t> regs3c);
std::string FormatStatusRegisters(std::span<const std::uint8_t> three);

// The analyser's mode as the commands need it (the mode register's values).
enum class CommandMode { Idle = 0, Sniffer = 1, Monitor = 2, EMarker = 3 };

// A message of the capture list, as the commands need it.
struct CapturedMessage {
  std::uint8_t kind = 0;
  std::uint16_t header = 0;
  std::array<std::uint32_t, kPdSendObjects> objects{};
  bool live = true;  // false for rows rebuilt from a file
};

// A captured record as the commands see it (a live capture).
CapturedMessage CapturedMessageOf(const PdCaptureRecord& record);

// What a double-click requests: an entry of the PDO list.
struct RequestTarget {
  std::uint32_t pdo = 0;
  int position = 0;  // 1-based
};

// Enable and check states of the command controls that change.
struct PdCommandControls {
  PpsSliderRange slider;
  bool sliderEnabled = false;     // the PPS slider and its scroll bar
  bool autoTestEnabled = true;    // the automatic test box
  bool autoTestChecked = false;
  bool operator==(const PdCommandControls&) const = default;
};

class PdCommandsView {
 public:
  virtual ~PdCommandsView() = default;
  virtual void ShowCommandControls(const PdCommandControls& c) = 0;
};

// Timers of the analyser window used here (the mode query has its own).
enum PdCommandTimer : int {
  kSweepUpTimer = 0,
  kSweepDownTimer = 1,
  kDelayedRequestTimer = 2,
};
inline constexpr int kSweepStepMs = 1000;
inline constexpr int kDelayedRequestMs = 100;

class PdCommands {
 public:
  PdCommands(MeterSender& sender, TimerService& timers, PdCommandsView& view, LogSink& log);

  // Takes the register dump replies (0x22 / 0x0B05, index 3 and 4).
  void RegisterReplies(ReplyRouter& router);
  void OnTimer(int id);

  // State kept by the analyser window.
  void SetMode(CommandMode mode);
  void SetCaptureEnabled(bool on) { captureEnabled_ = on; }
  void SetSelectedPdo(std::optional<RequestTarget> entry) { selected_ = entry; }

  // Buttons.
  void Send(PdButton button);
  void SendVdm();
  void SendAppleVdm();
  void RequestRegisters();
  VdmEdit EditVdm(std::string_view text);  // the VDM edit lost the focus

  // Double-click in the PDO list (and the delayed request of the slider).
  void RequestSelectedPdo();

  // The decoder saw a capabilities message, or a programmable PDO in one.
  void OnCapabilitiesDecoded();
  void OnProgrammablePdoDecoded(std::uint32_t pdo);

  // PPS slider and its scroll bar.
  void OnSliderTrack(int position);   // the thumb is dragged
  void OnSliderStep(int position);    // keyboard or line step
  void OnSliderEndDrag();
  void OnScrollStep(bool up);         // scroll bar arrows: 20 mV
  void SetAutoTest(bool checked);
  // The analyser closes: the automatic test and any delayed request end, Idle is kept.
  void Stop();

  // A captured message was listed: the automatic replies.
  void OnCapturedMessage(const CapturedMessage& m);
  void OnRegisterDumpReply(const ReplyView& r);
  void OnStatusReply(const ReplyView& r);

  const PdSendBuffer& buffer() const { return buffer_; }
  const PdCommandControls& controls() const { return controls_; }
  std::uint32_t vdmValue() const { return vdmValue_; }
  int appleIndex() const { return appleIndex_; }

 private:
  void Step(int deltaMv);
  void ShowAdjust();
  void SetSliderPos(int mv);
  void SendData();
  void Show() { view_.ShowCommandControls(controls_); }

  MeterSender& sender_;
  TimerService& timers_;
  PdCommandsView& view_;
  LogSink& log_;
  std::vector<ReplyRouter::Registration> registrations_;
  PdSendBuffer buffer_;
  PdCommandControls controls_;
  CommandMode mode_ = CommandMode::Idle;
  bool captureEnabled_ = false;
  std::optional<RequestTarget> selected_;
  std::uint32_t vdmValue_ = 0;
  int appleIndex_ = 0;
};

// "调节:%0.2fV" of a slider position.
Text AdjustText(int millivolts);

}  // namespace voltarc::pd
