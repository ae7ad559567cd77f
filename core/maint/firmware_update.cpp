#include "core/maint/firmware_update.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <random>

#include "core/base/number_format.h"
#include "core/base/text.h"

namespace voltarc {

using boot::BootCmd;
using boot::BootStatus;

namespace {

// Two texts one after the other.
Text Joined(Text a, Text b) { return Text::Verbatim("%1%2").Arg(std::move(a)).Arg(std::move(b)); }

double SteadyMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

boot::RandomByte SystemRandom() {
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return std::uint8_t((*engine)() & 0xFF); };
}

constexpr std::uint8_t S(BootStatus s) { return std::uint8_t(s); }

}  // namespace

Text ImageTooLargeMessage(std::size_t imageBytes) {
  return Text::Verbatim("%1: %2 > %3 bytes")
      .Arg(fwtext::kImageTooLarge)
      .Arg(std::to_string(imageBytes))
      .Arg(std::to_string(boot::kAppAreaBytes));
}

const char* UpdateStateName(UpdateState s) {
  switch (s) {
#define X(name) \
  case UpdateState::name: return #name;
    VOLTARC_FIRMWARE_STATES(X)
#undef X
  }
  return "?";
}

const char* UpdateOutcomeName(UpdateOutcome o) {
  switch (o) {
#define X(name) \
  case UpdateOutcome::name: return #name;
    VOLTARC_UPDATE_OUTCOMES(X)
#undef X
  }
  return "?";
}

FirmwareUpdate::FirmwareUpdate(MeterSender& sender, boot::BootReportWriter& writer, TimerService& timers,
                               FirmwareUpdateView& view, std::string firmwareKey, boot::RandomByte random,
                               MonotonicMs clock)
    : sender_(sender),
      writer_(writer),
      timers_(timers),
      view_(view),
      key_(std::move(firmwareKey)),
      random_(random ? std::move(random) : SystemRandom()),
      clock_(clock ? std::move(clock) : SteadyMs) {}

void FirmwareUpdate::Log(const Text& line) { view_.AppendLog(line); }

void FirmwareUpdate::ResetImage() {
  image_.size = image_.index = image_.retries = 0;
  image_.count = 0;
  image_.baseAddress = 0;
  image_.path = " ";
}

bool FirmwareUpdate::InPhase() const { return state_ != UpdateState::NoFile && state_ != UpdateState::Ready; }

void FirmwareUpdate::Finish(UpdateOutcome o, UpdateState next) {
  state_ = next;
  awaitPhaseEnd_ = false;
  // Nothing is awaited any more: a late answer to this phase is nobody's.
  ++request_;
  inFlight_.clear();
  view_.Finished(o);
}

Text FirmwareUpdate::WithBootloaderNote(const Text& status) const {
  if (!applicationMayBeErased_) return status;
  if (status.empty()) return Joined(fwtext::kStatus, fwtext::kStaysInBootloader);
  return Text::Verbatim("%1 %2").Arg(status).Arg(fwtext::kStaysInBootloader);
}

void FirmwareUpdate::Fail(UpdateOutcome o, const Text& status) {
  StopRetransmit();
  if (const Text line = WithBootloaderNote(status); !line.empty()) Status(line);
  view_.EnableDownload(true);
  Finish(o);
}

void FirmwareUpdate::FailUnexpected(const Text& errorCode) {
  view_.ShowMessage(errorCode, {});
  Fail(UpdateOutcome::UnexpectedReply, {});
}

void FirmwareUpdate::Shown() {
  view_.SetDeviceLine(Joined(fwtext::kDeviceName, Text::Verbatim(meter_.deviceName)));
  Status(fwtext::kStatus);
  for (const TextSource line : fwtext::kInstructions) Log(line);
  // As if the meter had just arrived: ask the bootloader for its version.
  if (meter_.mode == kModeBootloader) OnDeviceArrived(meter_);
}

void FirmwareUpdate::OpenFile() {
  if (meter_.mode == kModeApplication) {
    (void)RequestIdentify(sender_, std::uint8_t(proto::IdentifyCode::EnterBootloader));
    timers_.Start(kTimerOpenFileBootWait, kOpenFileBootWaitMs);
    return;
  }
  timers_.Stop(kTimerOpenFileBootWait);
  ResetImage();
  const auto chosen = view_.ChooseFile();
  if (chosen) FileChosen(*chosen);
}

void FirmwareUpdate::FileChosen(const std::filesystem::path& path) {
  view_.ClearLog();
  Log(Joined(fwtext::kFileName, Text::Verbatim(path.filename().string())));
  CheckHeader(path);
  // Download is offered whatever the header check said; Download reports a refused file.
  image_.baseAddress = boot::kAppBaseAddress;
  view_.EnableDownload(true);
  state_ = UpdateState::Ready;
}

bool FirmwareUpdate::CheckHeader(const std::filesystem::path& path) {
  image_.size = image_.index = image_.retries = 0;
  image_.path = " ";
  image_.count = 0;
  image_.baseAddress = 0;
  const FileBytes file = ReadWholeFile(path, kFirmwareMaxFileSize);
  if (!file.opened) {
    view_.ShowMessage(fwtext::kFileNotFound, {});
    return false;
  }
  if (file.error == EFBIG || (!file.error && file.bytes.size() < kFirmwareMinFileSize)) {
    view_.ShowMessage(fwtext::kInvalidFile, {});
    return false;
  }
  if (file.error) {
    view_.ShowMessage(Text(fwtext::kReadFailed).Arg(file.error), {});
    return false;
  }
  Log(Joined(fwtext::kSizeLine, Text::Verbatim(FormatFixed(double(file.bytes.size()) / 1024.0, 3) + " KB")));
  const FirmwareHeader h = ParseFirmwareHeader(file.bytes);
  if (!h.productMatches()) {
    view_.ShowMessage(fwtext::kInvalidFile, {});
    return false;
  }
  Log(Text::Verbatim(WithLfLineEnds(h.text1)));
  bool accepted = EqualsIgnoringCase(h.deviceName, meter_.deviceName);
  if (!accepted)
    accepted = view_.AskYesNo(Joined(fwtext::kWrongHardware, Text::Verbatim(LastChars(h.deviceName, 6))), fwtext::kReminderCaption);
  Log(Text::Verbatim(WithLfLineEnds(h.text2)));
  if (accepted) image_.path = path.string();
  return accepted;
}

bool FirmwareUpdate::LoadImage() {
  // A stale image must never be sent after a failed load.
  image_.data.clear();
  image_.size = 0;
  const FileBytes file =
      image_.path == " " ? FileBytes{} : ReadWholeFile(image_.path, kFirmwareMaxFileSize);
  if (!file.opened) {
    view_.ShowMessage(fwtext::kFileNotFound, {});
    return false;
  }
  if (file.error == EFBIG || (!file.error && file.bytes.size() < kFirmwareMinFileSize)) {
    view_.ShowMessage(fwtext::kInvalidFile, {});
    return false;
  }
  if (file.error) {
    view_.ShowMessage(Text(fwtext::kReadFailed).Arg(file.error), {});
    return false;
  }
  const std::span<const std::uint8_t> payload(file.bytes.data() + kFirmwareHeaderSize,
                                              file.bytes.size() - kFirmwareHeaderSize);
  DecryptResult r = DecryptPayload(payload, key_);
  if (!r) {
    view_.ShowMessage(fwtext::kDecryptFailed, fwtext::kErrorCaption);
    return false;
  }
  if (r.value().size() > boot::kAppAreaBytes) {
    view_.ShowMessage(ImageTooLargeMessage(r.value().size()), fwtext::kErrorCaption);
    return false;
  }
  image_.data = std::move(r).value();
  image_.size = std::uint32_t(image_.data.size());
  return true;
}

void FirmwareUpdate::Download() {
  if (!LoadImage() || image_.size < kMinImageSize) {
    Finish(UpdateOutcome::NotLoaded, state_ == UpdateState::NoFile ? UpdateState::NoFile : UpdateState::Ready);
    return;
  }
  if (image_.baseAddress == boot::kAppBaseAddress)
    BeginVerify(false);
  else
    view_.EnableDownload(false);
}

void FirmwareUpdate::InstallDownloaded(const std::filesystem::path& path) {
  CheckHeader(path);
  const bool loaded = LoadImage();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  image_.baseAddress = boot::kAppBaseAddress;
  view_.EnableDownload(true);
  state_ = UpdateState::Ready;
  if (!loaded || image_.size < kMinImageSize) {
    Finish(UpdateOutcome::NotLoaded);
    return;
  }
  BeginVerify(false);
}

void FirmwareUpdate::SetPlan(std::uint32_t blockSize) {
  const boot::BlockPlan plan = boot::PlanBlocks(image_.size, blockSize);
  image_.count = plan.count;
  image_.lastSize = plan.lastSize;
  view_.SetProgressRange(int(plan.count));
}

void FirmwareUpdate::BeginVerify(bool programmed) {
  if (image_.size < kMinImageSize) return;
  image_.index = image_.retries = 0;
  Status(fwtext::kVerifying);
  SetPlan(boot::kPageSize);
  startMs_ = clock_();
  view_.SetProgressPos(0);
  view_.EnableDownload(false);
  programmed_ = programmed;
  state_ = programmed ? UpdateState::VerifyingAfterWrite : UpdateState::Verifying;
  Send(BootCmd::VerifyBlock);
}

void FirmwareUpdate::BeginProgramming() {
  if (image_.size < kMinImageSize) return;
  image_.index = image_.retries = 0;
  Status(fwtext::kReadingInfo);
  startMs_ = clock_();
  view_.SetProgressPos(0);
  view_.EnableDownload(false);
  state_ = UpdateState::Starting;
  Send(BootCmd::Start);
}

Text FirmwareUpdate::Elapsed() const {
  return Joined(fwtext::kTimeUsed, Text::Verbatim(FormatFixed(clock_() - startMs_, 1) + " ms"));
}

void FirmwareUpdate::Close() {
  StopRetransmit();
  timers_.Stop(kTimerOpenFileBootWait);
  // An application this session erased and did not write and verify completely must not run.
  if (meter_.mode != kModeApplication && !applicationMayBeErased_) SendRunApplication();
}

// ---- sending and retransmission ----

void FirmwareUpdate::SendNow(BootCmd type) {
  // Nothing goes out without a meter; the resend timer sends again.
  if (!sender_.connected()) return;
  const std::span<const std::uint8_t> image(image_.data.data(), image_.size);
  std::vector<std::uint8_t> payload;
  BuiltFrame frame;
  switch (type) {
    case BootCmd::Start: frame = boot::BuildStartFrame(image_.size, image_.baseAddress, random_); break;
    case BootCmd::ErasePage: payload = boot::ErasePayload(std::uint16_t(image_.index)); break;
    case BootCmd::WriteBlock: payload = boot::WritePayload(image, image_.index); break;
    case BootCmd::VerifyBlock: payload = boot::VerifyPayload(image, image_.index, image_.baseAddress); break;
    case BootCmd::RunApplication: payload = boot::RunPayload(); break;
    case BootCmd::Information: payload = boot::InfoPayload(std::uint8_t(image_.index), random_()); break;
  }
  if (type != BootCmd::Start && !BuildBootFrame(std::uint8_t(type), payload, random_, frame)) return;
  // Remembered before the write: a transport may hand the reply over before the write returns.
  constexpr std::size_t kInFlightMax = 1024;  // far beyond 5 s of repetitions
  if (inFlight_.size() >= kInFlightMax) inFlight_.pop_front();
  inFlight_.push_back({type, request_, clock_()});
  if (!writer_.WriteBootReport(frame)) {
    // Not written: nothing will answer it.
    for (auto it = inFlight_.end(); it != inFlight_.begin();) {
      --it;
      if (it->type == type && it->request == request_) {
        inFlight_.erase(it);
        break;
      }
    }
  }
}

void FirmwareUpdate::SendRunApplication() {
  BuiltFrame frame;
  if (sender_.connected() && BuildBootFrame(std::uint8_t(BootCmd::RunApplication), boot::RunPayload(), random_, frame))
    (void)writer_.WriteBootReport(frame);
}

void FirmwareUpdate::Send(BootCmd type) {
  ++request_;
  last_ = type;
  awaitPhaseEnd_ = false;
  SendNow(type);
  StartRetransmit();
}

void FirmwareUpdate::StartRetransmit() {
  retransmit_ = 0;
  waitedMs_ = 0;
  timerPeriodMs_ = rtoMs_;
  timers_.Start(kTimerRetransmit, timerPeriodMs_);
}

void FirmwareUpdate::StopRetransmit() {
  timers_.Stop(kTimerRetransmit);
  retransmit_ = 0;
  waitedMs_ = 0;
}

void FirmwareUpdate::TakeRoundTrip(double ms) {
  // Twice the slowest answer seen: a copy of a write block would be written again, so a
  // bootloader that answered that late once is given the time again.
  slowestMs_ = std::max(slowestMs_, ms);
  rtoMs_ = int(std::clamp(std::ceil(2 * slowestMs_), double(kRetransmitPeriodMs), double(kRetransmitPeriodMaxMs)));
}

FirmwareUpdate::Match FirmwareUpdate::MatchReply(std::uint8_t type) {
  for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
    if (std::uint8_t(it->type) != type) continue;
    // Requests before it were answered in order or not at all: they are not waited for.
    const InFlight sent = *it;
    inFlight_.erase(inFlight_.begin(), it + 1);
    TakeRoundTrip(clock_() - sent.sentMs);
    return sent.request == request_ ? Match::Current : Match::Stale;
  }
  return Match::None;
}

void FirmwareUpdate::OnTimer(int id) {
  if (id == kTimerRetransmit) {
    ++retransmit_;
    waitedMs_ += timerPeriodMs_;
    if (waitedMs_ > kReplyWaitLimitMs) {
      timers_.Stop(kTimerRetransmit);
      view_.ShowMessage(Text::Verbatim(fwtext::kTimeOut), {});
      if (InPhase()) {
        Fail(UpdateOutcome::TimedOut, {});
      } else {
        view_.EnableDownload(true);
        retransmit_ = 0;
      }
      return;
    }
    // After the last write block the bootloader ends the phase by itself: a copy of that block
    // would be written again, so the timer only waits.
    if (!awaitPhaseEnd_) SendNow(last_);
    timerPeriodMs_ = rtoMs_;
    timers_.Start(kTimerRetransmit, timerPeriodMs_);
  } else if (id == kTimerOpenFileBootWait) {
    timers_.Stop(kTimerOpenFileBootWait);
    if (sender_.connected())
      OpenFile();
    else
      view_.ShowMessage(fwtext::kSwitchFailed, fwtext::kSwitchFailedCaption);
  }
}

// ---- events ----

void FirmwareUpdate::OnBootReport(const proto::InReport& report, int bytes) {
  if (auto r = boot::ParseBootReport(report, bytes)) OnBootReply(*r);
}

ReplyRouter::Registration FirmwareUpdate::RegisterReplies(ReplyRouter& router) {
  return router.RegisterBoot("firmware-update", [this](const BootReply& r) { OnBootReport(r.raw, r.bytes); });
}

void FirmwareUpdate::OnBootReply(const boot::BootloaderReply& r) {
  if (r.status == S(BootStatus::NoBytes)) {
    // A read that delivered nothing instead of a reply.
    if (InPhase()) {
      Fail(UpdateOutcome::LinkInterrupted, fwtext::kLinkInterrupted);
    } else {
      StopRetransmit();
      inFlight_.clear();
      Status(WithBootloaderNote(fwtext::kLinkInterrupted));
      view_.EnableDownload(true);
    }
    return;
  }
  const Match match = MatchReply(r.type);
  if (r.type == std::uint8_t(BootCmd::Information)) {
    OnInfoReply(r, match == Match::Current);
    return;
  }
  // A reply of a phase that is not running (a late answer to a repeated command) must not
  // move the procedure: above all it must not erase or write outside its phase.
  auto expected = [&](std::initializer_list<UpdateState> states) {
    for (UpdateState s : states)
      if (state_ == s) return true;
    return false;
  };
  switch (BootCmd(r.type)) {
    case BootCmd::Start: if (!expected({UpdateState::Starting})) return; break;
    case BootCmd::ErasePage: if (!expected({UpdateState::Erasing})) return; break;
    case BootCmd::WriteBlock: if (!expected({UpdateState::Writing})) return; break;
    case BootCmd::VerifyBlock:
      if (!expected({UpdateState::Verifying, UpdateState::VerifyingAfterWrite})) return;
      break;
    default:
      view_.ShowMessage(fwtext::kErrorCode4, {});
      if (InPhase()) Fail(UpdateOutcome::UnexpectedReply, {});
      return;
  }
  const bool writeEnd = r.type == std::uint8_t(BootCmd::WriteBlock) && r.status == S(BootStatus::PhaseDone);
  if (match == Match::Stale && r.type == std::uint8_t(BootCmd::WriteBlock) && r.status == S(BootStatus::Accepted)) {
    // A copy of a block already answered was written too, after it: every later byte is out
    // of place.
    Fail(UpdateOutcome::WriteFailed, fwtext::kDownloadFailed);
    return;
  }
  // The bootloader ends the write phase by itself, answering no request of its own.
  if (match != Match::Current && !writeEnd) return;
  switch (BootCmd(r.type)) {
    case BootCmd::Start: OnStartReply(r.status); break;
    case BootCmd::ErasePage: OnEraseReply(r.status); break;
    case BootCmd::WriteBlock: OnWriteReply(r.status); break;
    case BootCmd::VerifyBlock: OnVerifyReply(r.status); break;
    default: break;
  }
}

void FirmwareUpdate::OnVerifyReply(std::uint8_t status) {
  if (status == S(BootStatus::Accepted)) {
    ++image_.index;
    if (image_.index < image_.count) {
      Send(BootCmd::VerifyBlock);
      view_.StepProgress();
    } else if (image_.index == image_.count) {
      StopRetransmit();
      Status(Joined(fwtext::kVerifyOk, Elapsed()));
      view_.SetProgressPos(int(image_.index));
      view_.EnableDownload(true);
      // Every block of the flash matches the image: the application is whole.
      applicationMayBeErased_ = false;
      if (!programmed_) {
        Status(fwtext::kAlreadyCurrent);
        Finish(UpdateOutcome::AlreadyCurrent);
      } else {
        // Once, not repeated: the bootloader leaves and does not answer.
        SendRunApplication();
        Finish(UpdateOutcome::Programmed);
      }
    }
  } else if (status == S(BootStatus::Refused)) {
    if (programmed_) {
      Fail(UpdateOutcome::VerifyFailed, fwtext::kVerifyFailed);
    } else {
      programmed_ = true;
      BeginProgramming();
    }
  } else if (status != S(BootStatus::PhaseDone)) {
    FailUnexpected(fwtext::kErrorCode3);
  }
  // 0x04 answers nothing: the block is asked again until it is answered or time runs out.
}

void FirmwareUpdate::OnStartReply(std::uint8_t status) {
  // The bootloader's refusal of the start command counts as acceptance. Another status
  // answers nothing: the start is sent again until it is answered or time runs out.
  if (status != S(BootStatus::Accepted) && status != S(BootStatus::PhaseDone) && status != S(BootStatus::Refused))
    return;
  view_.SetProgressRange(int(image_.size / boot::kPageSize + 3));
  view_.SetProgressPos(0);
  image_.index = image_.retries = 0;
  state_ = UpdateState::Erasing;
  applicationMayBeErased_ = true;  // from the first erase request on
  Send(BootCmd::ErasePage);
  Status(fwtext::kErasing);
}

void FirmwareUpdate::OnEraseReply(std::uint8_t status) {
  if (status == S(BootStatus::Accepted)) {
    view_.StepProgress();
    // The page number has 16 bits: a bootloader that never ends the phase is given up on.
    if (++image_.index > kMaxErasePages) {
      Fail(UpdateOutcome::EraseFailed, fwtext::kEraseFailed);
      return;
    }
    Send(BootCmd::ErasePage);
  } else if (status == S(BootStatus::Refused)) {
    // Refusals are counted over the whole phase: the seventh ends it.
    if (image_.retries++ <= kEraseRefusalLimit) {
      Send(BootCmd::ErasePage);
    } else {
      Fail(UpdateOutcome::EraseFailed, fwtext::kEraseFailed);
    }
  } else if (status == S(BootStatus::PhaseDone)) {
    Status(fwtext::kEraseDone);
    SetPlan(boot::kWriteBlockSize);
    view_.SetProgressPos(0);
    image_.index = 0;
    state_ = UpdateState::Writing;
    Send(BootCmd::WriteBlock);
    Status(fwtext::kUpdating);
  } else {
    FailUnexpected(fwtext::kErrorCode1);
  }
}

void FirmwareUpdate::OnWriteReply(std::uint8_t status) {
  if (status == S(BootStatus::Accepted)) {
    if (awaitPhaseEnd_) return;
    ++image_.index;
    if (image_.index < image_.count) {
      Send(BootCmd::WriteBlock);
      view_.StepProgress();
    } else {
      // After the last block the bootloader ends the phase with 0x04 on its own; the timer
      // only keeps the time, and an answer to a copy of the last block answers nothing now.
      awaitPhaseEnd_ = true;
      ++request_;
      StartRetransmit();
    }
  } else if (status == S(BootStatus::PhaseDone)) {
    Status(fwtext::kUpdated);
    SetPlan(boot::kPageSize);
    view_.SetProgressPos(0);
    image_.index = 0;
    state_ = UpdateState::VerifyingAfterWrite;
    Send(BootCmd::VerifyBlock);
    Status(fwtext::kVerifying);
  } else if (status == S(BootStatus::Refused)) {
    Fail(UpdateOutcome::WriteFailed, fwtext::kDownloadFailed);
  } else {
    FailUnexpected(fwtext::kErrorCode2);
  }
}

void FirmwareUpdate::OnInfoReply(const boot::BootloaderReply& r, bool awaited) {
  const bool refused = r.status == S(BootStatus::Refused) || r.record > boot::kInfoLastRecord;
  if (!refused && r.record == boot::kInfoBootVersion) view_.SetBootVersionLine(Joined(fwtext::kBootVersion, Text::Verbatim(r.text)));
  // An answer that comes while a phase runs leaves the phase and its timer alone.
  if (!awaited || InPhase()) return;
  StopRetransmit();
  if (refused) view_.EnableDownload(true);
}

void FirmwareUpdate::OnDeviceRemoved() {
  StopRetransmit();
  inFlight_.clear();  // a meter plugged in again answers nothing it was asked before
  const bool wasInPhase = InPhase();
  meter_ = {};
  view_.SetDeviceLine(fwtext::kDeviceName);
  view_.SetBootVersionLine(fwtext::kBootVersion);
  view_.EnableDownload(false);
  view_.ResetNetworkGroup();
  view_.ClearLog();
  // The meter went away mid-phase: say so rather than leave a running status on screen.
  if (wasInPhase) {
    Status(WithBootloaderNote(fwtext::kLinkInterrupted));
    Finish(UpdateOutcome::LinkInterrupted);
  }
}

void FirmwareUpdate::OnDeviceArrived(const MeterIdentity& meter) {
  StopRetransmit();
  inFlight_.clear();
  // Arriving mid-phase, the meter restarted: the phase cannot go on.
  if (InPhase()) {
    Status(WithBootloaderNote(fwtext::kLinkInterrupted));
    Finish(UpdateOutcome::LinkInterrupted);
  }
  meter_ = meter;
  view_.SetDeviceLine(Joined(fwtext::kDeviceName, Text::Verbatim(meter_.deviceName)));
  if (!meter_.mode.empty()) view_.SetBootVersionLine(Joined(fwtext::kBootVersion, Text::Verbatim("0")));
  if (meter_.mode == kModeBootloader) {
    image_.index = 0;
    Send(BootCmd::Information);
  }
}

}  // namespace voltarc
