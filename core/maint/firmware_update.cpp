#include "core/maint/firmware_update.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>

namespace voltarc {

using boot::BootCmd;
using boot::BootStatus;

namespace {

// "%0.<digits>f" without the user's locale.
std::string Fixed(double v, int digits) {
  char b[64];
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, digits);
  return std::string(b, r.ptr);
}

std::string FormatCode(const char* format, int code) {
  char b[128];
  std::snprintf(b, sizeof b, format, code);
  return b;
}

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

std::string ImageTooLargeMessage(std::size_t imageBytes) {
  return std::string(fwtext::kImageTooLarge) + ": " + std::to_string(imageBytes) + " > " +
         std::to_string(boot::kAppAreaBytes) + " bytes";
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

void FirmwareUpdate::Log(const std::string& text, bool newline) { view_.AppendLog(newline ? text + "\r\n" : text); }

void FirmwareUpdate::ResetImage() {
  image_.size = image_.index = image_.retries = 0;
  image_.count = 0;
  image_.baseAddress = 0;
  image_.path = " ";
}

bool FirmwareUpdate::InPhase() const { return state_ != UpdateState::NoFile && state_ != UpdateState::Ready; }

void FirmwareUpdate::Finish(UpdateOutcome o, UpdateState next) {
  state_ = next;
  view_.Finished(o);
}

void FirmwareUpdate::Shown() {
  view_.SetDeviceLine(fwtext::kDeviceName + meter_.deviceName);
  Status(fwtext::kStatus);
  for (const char* line : fwtext::kInstructions) Log(line);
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
  Log(fwtext::kFileName + path.filename().string());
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
    view_.ShowMessage(fwtext::kFileNotFound, "");
    return false;
  }
  if (file.error == EFBIG || (!file.error && file.bytes.size() < kFirmwareMinFileSize)) {
    view_.ShowMessage(fwtext::kInvalidFile, "");
    return false;
  }
  if (file.error) {
    view_.ShowMessage(FormatCode(fwtext::kReadFailed, file.error), "");
    return false;
  }
  Log(fwtext::kSizeLine + Fixed(double(file.bytes.size()) / 1024.0, 3) + " KB");
  const FirmwareHeader h = ParseFirmwareHeader(file.bytes);
  if (!h.productMatches()) {
    view_.ShowMessage(fwtext::kInvalidFile, "");
    return false;
  }
  Log(WithCrLf(h.text1));
  bool accepted = EqualsIgnoringCase(h.deviceName, meter_.deviceName);
  if (!accepted)
    accepted = view_.AskYesNo(fwtext::kWrongHardware + LastChars(h.deviceName, 6), fwtext::kReminderCaption);
  Log(WithCrLf(h.text2));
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
    view_.ShowMessage(fwtext::kFileNotFound, "");
    return false;
  }
  if (file.error == EFBIG || (!file.error && file.bytes.size() < kFirmwareMinFileSize)) {
    view_.ShowMessage(fwtext::kInvalidFile, "");
    return false;
  }
  if (file.error) {
    view_.ShowMessage(FormatCode(fwtext::kReadFailed, file.error), "");
    return false;
  }
  const std::span<const std::uint8_t> payload(file.bytes.data() + kFirmwareHeaderSize,
                                              file.bytes.size() - kFirmwareHeaderSize);
  DecryptResult r = DecryptPayload(payload, key_);
  if (!r.ok()) {
    view_.ShowMessage(fwtext::kDecryptFailed, fwtext::kErrorCaption);
    return false;
  }
  if (r.image.size() > boot::kAppAreaBytes) {
    view_.ShowMessage(ImageTooLargeMessage(r.image.size()), fwtext::kErrorCaption);
    return false;
  }
  image_.data = std::move(r.image);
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

std::string FirmwareUpdate::Elapsed() const { return fwtext::kTimeUsed + Fixed(clock_() - startMs_, 1) + " ms"; }

void FirmwareUpdate::Close() {
  StopRetransmit();
  timers_.Stop(kTimerOpenFileBootWait);
  timers_.Stop(kTimerNetworkBootWait);
  if (meter_.mode != kModeApplication) SendRunApplication();
}

// ---- sending and retransmission ----

void FirmwareUpdate::SendNow(BootCmd type) {
  // Nothing goes out without a meter; the resend timer sends again.
  if (!sender_.connected()) return;
  const std::span<const std::uint8_t> image(image_.data.data(), image_.size);
  std::vector<std::uint8_t> payload;
  switch (type) {
    case BootCmd::Start:
      (void)writer_.WriteBootReport(boot::BuildStartFrame(image_.size, image_.baseAddress, random_));
      return;
    case BootCmd::ErasePage: payload = boot::ErasePayload(std::uint16_t(image_.index)); break;
    case BootCmd::WriteBlock: payload = boot::WritePayload(image, image_.index); break;
    case BootCmd::VerifyBlock: payload = boot::VerifyPayload(image, image_.index, image_.baseAddress); break;
    case BootCmd::RunApplication: payload = boot::RunPayload(); break;
    case BootCmd::Information: payload = boot::InfoPayload(std::uint8_t(image_.index), random_()); break;
  }
  BuiltFrame frame;
  if (BuildBootFrame(std::uint8_t(type), payload, random_, frame)) (void)writer_.WriteBootReport(frame);
}

void FirmwareUpdate::SendRunApplication() {
  BuiltFrame frame;
  if (sender_.connected() && BuildBootFrame(std::uint8_t(BootCmd::RunApplication), boot::RunPayload(), random_, frame))
    (void)writer_.WriteBootReport(frame);
}

void FirmwareUpdate::Send(BootCmd type) {
  SendNow(type);
  last_ = type;
  timers_.Start(kTimerRetransmit, kRetransmitPeriodMs);
}

void FirmwareUpdate::StopRetransmit() {
  timers_.Stop(kTimerRetransmit);
  retransmit_ = 0;
}

void FirmwareUpdate::OnTimer(int id) {
  if (id == kTimerRetransmit) {
    if (++retransmit_ > kRetransmitLimit) {
      timers_.Stop(kTimerRetransmit);
      view_.ShowMessage(fwtext::kTimeOut, "");
      view_.EnableDownload(true);
      if (InPhase())
        Finish(UpdateOutcome::TimedOut);
      return;
    }
    SendNow(last_);
    timers_.Start(kTimerRetransmit, kRetransmitPeriodMs);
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
  // A reply of a phase that is not running (a late answer to a repeated command) must not
  // move the procedure: above all it must not erase or write outside its phase.
  auto expected = [&](std::initializer_list<UpdateState> states) {
    for (UpdateState s : states)
      if (state_ == s) return true;
    return false;
  };
  if (r.status != S(BootStatus::NoBytes)) {
    switch (BootCmd(r.type)) {
      case BootCmd::Start: if (!expected({UpdateState::Starting})) return; break;
      case BootCmd::ErasePage: if (!expected({UpdateState::Erasing})) return; break;
      case BootCmd::WriteBlock: if (!expected({UpdateState::Writing})) return; break;
      case BootCmd::VerifyBlock:
        if (!expected({UpdateState::Verifying, UpdateState::VerifyingAfterWrite})) return;
        break;
      default: break;
    }
  }
  StopRetransmit();
  if (r.status == S(BootStatus::NoBytes)) {
    Status(fwtext::kLinkInterrupted);
    view_.EnableDownload(true);
    if (InPhase()) Finish(UpdateOutcome::LinkInterrupted);
    return;
  }
  switch (r.type) {
    case std::uint8_t(BootCmd::Start): OnStartReply(r.status); break;
    case std::uint8_t(BootCmd::ErasePage): OnEraseReply(r.status); break;
    case std::uint8_t(BootCmd::WriteBlock): OnWriteReply(r.status); break;
    case std::uint8_t(BootCmd::VerifyBlock): OnVerifyReply(r.status); break;
    case std::uint8_t(BootCmd::Information): OnInfoReply(r); break;
    default:
      view_.ShowMessage(fwtext::kErrorCode4, "");
      if (InPhase()) view_.Finished(UpdateOutcome::UnexpectedReply);
      break;
  }
}

void FirmwareUpdate::OnVerifyReply(std::uint8_t status) {
  if (status == S(BootStatus::Accepted)) {
    ++image_.index;
    if (image_.index < image_.count) {
      Send(BootCmd::VerifyBlock);
      view_.StepProgress();
    } else if (image_.index == image_.count) {
      Status(fwtext::kVerifyOk + Elapsed());
      view_.SetProgressPos(int(image_.index));
      view_.EnableDownload(true);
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
      Status(fwtext::kVerifyFailed);
      view_.EnableDownload(true);
      Finish(UpdateOutcome::VerifyFailed);
    } else {
      programmed_ = true;
      BeginProgramming();
    }
  } else if (status != S(BootStatus::PhaseDone)) {
    view_.ShowMessage(fwtext::kErrorCode3, "");
    view_.Finished(UpdateOutcome::UnexpectedReply);
  }
}

void FirmwareUpdate::OnStartReply(std::uint8_t status) {
  // The bootloader's refusal of the start command counts as acceptance.
  if (status != S(BootStatus::Accepted) && status != S(BootStatus::PhaseDone) && status != S(BootStatus::Refused))
    return;
  view_.SetProgressRange(int(image_.size / boot::kPageSize + 3));
  view_.SetProgressPos(0);
  image_.index = image_.retries = 0;
  state_ = UpdateState::Erasing;
  Send(BootCmd::ErasePage);
  Status(fwtext::kErasing);
}

void FirmwareUpdate::OnEraseReply(std::uint8_t status) {
  if (status == S(BootStatus::Accepted)) {
    view_.StepProgress();
    ++image_.index;
    Send(BootCmd::ErasePage);
  } else if (status == S(BootStatus::Refused)) {
    // Refusals are counted over the whole phase: the seventh ends it.
    if (image_.retries++ <= kEraseRefusalLimit) {
      Send(BootCmd::ErasePage);
    } else {
      view_.EnableDownload(true);
      Status(fwtext::kEraseFailed);
      Finish(UpdateOutcome::EraseFailed);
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
    view_.ShowMessage(fwtext::kErrorCode1, "");
    view_.Finished(UpdateOutcome::UnexpectedReply);
  }
}

void FirmwareUpdate::OnWriteReply(std::uint8_t status) {
  if (status == S(BootStatus::Accepted)) {
    ++image_.index;
    // After the last block the bootloader ends the phase with 0x04 on its own.
    if (image_.index < image_.count) {
      Send(BootCmd::WriteBlock);
      view_.StepProgress();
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
    Status(fwtext::kDownloadFailed);
    view_.EnableDownload(true);
    Finish(UpdateOutcome::WriteFailed);
  } else {
    view_.ShowMessage(fwtext::kErrorCode2, "");
    view_.Finished(UpdateOutcome::UnexpectedReply);
  }
}

void FirmwareUpdate::OnInfoReply(const boot::BootloaderReply& r) {
  if (r.status == S(BootStatus::Refused) || r.record > boot::kInfoLastRecord) {
    view_.EnableDownload(true);
    return;
  }
  if (r.record == boot::kInfoBootVersion) view_.SetBootVersionLine(fwtext::kBootVersion + r.text);
}

void FirmwareUpdate::OnDeviceRemoved() {
  StopRetransmit();
  const bool wasInPhase = InPhase();
  meter_ = {};
  view_.SetDeviceLine(fwtext::kDeviceName);
  view_.SetBootVersionLine(fwtext::kBootVersion);
  view_.EnableDownload(false);
  view_.ResetNetworkGroup();
  view_.ClearLog();
  // The meter went away mid-phase: say so rather than leave a running status on screen.
  if (wasInPhase) {
    Status(fwtext::kLinkInterrupted);
    Finish(UpdateOutcome::LinkInterrupted);
  }
}

void FirmwareUpdate::OnDeviceArrived(const MeterIdentity& meter) {
  StopRetransmit();
  meter_ = meter;
  view_.SetDeviceLine(fwtext::kDeviceName + meter_.deviceName);
  if (!meter_.mode.empty()) view_.SetBootVersionLine(std::string(fwtext::kBootVersion) + "0");
  if (meter_.mode == kModeBootloader) {
    image_.index = 0;
    Send(BootCmd::Information);
  }
}

}  // namespace voltarc
