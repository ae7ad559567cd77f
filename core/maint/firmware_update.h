// The firmware update procedure of the update dialog: header check and load of a firmware
// file, switch to the bootloader, verify-first, start, erase, write, verify and run, with
// retransmission every 100 ms. Qt-free: the dialog (or the CLI) supplies the view port, its
// own timers and the meter sender, and forwards link events and bootloader replies.
//
// A bootloader reply names only the command type it answers, and the bootloader answers its
// requests in order. So every request written is remembered until its reply comes: a reply
// belongs to the oldest request of its type still waiting, and the answer to a repeated copy
// of a block already answered is never counted for the next block. The repetition period
// is twice the slowest round trip seen (at least 100 ms), so a slow bootloader gets no
// copies of write blocks (a write block carries no address: a copy would be written again
// after it, and the write fails).
// Every phase ends in success, a repetition or a failure; after a failure once the flash was
// touched the application is never started.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/maint/bootloader_protocol.h"
#include "core/maint/firmware_file.h"

#include "core/text/text.h"

namespace voltarc {

// Timers of the update procedure (retransmission, the wait after Open file) and of the
// network group (the wait for the bootloader before a check), each on a service of its own.
inline constexpr int kTimerRetransmit = 9;
inline constexpr int kTimerNetworkBootWait = 10;
inline constexpr int kTimerOpenFileBootWait = 11;
inline constexpr int kRetransmitPeriodMs = 100;
inline constexpr int kRetransmitLimit = 50;
// Silence after which a request counts as unanswered ("Time Out!"): 50 repetitions 100 ms apart.
inline constexpr int kReplyWaitLimitMs = kRetransmitLimit * kRetransmitPeriodMs;
// The repetition period grows with the round trip measured, up to this.
inline constexpr int kRetransmitPeriodMaxMs = 2000;
// Erase requests the bootloader may accept in one phase (the page number has 16 bits).
inline constexpr std::uint32_t kMaxErasePages = 0xFFFF;
inline constexpr int kNetworkBootWaitPeriodMs = 200;
inline constexpr int kNetworkBootWaitLimit = 10;
inline constexpr int kOpenFileBootWaitMs = 1000;
inline constexpr std::uint32_t kEraseRefusalLimit = 5;  // refusals retried; the next one ends the erase
inline constexpr std::uint32_t kMinImageSize = 10;      // smaller images start nothing
// No flash the meter has comes near this; a larger file is refused before it is read.
inline constexpr std::size_t kFirmwareMaxFileSize = 16u << 20;

// Meter modes as the manufacturer string reports them.
inline constexpr char kModeApplication[] = "APP";
inline constexpr char kModeBootloader[] = "BOOT";

// Link events, as the dialog receives them besides bootloader replies.
inline constexpr int kEventDeviceRemoved = 251;
inline constexpr int kEventDeviceArrived = 253;

namespace fwtext {
inline constexpr TextSource kDeviceName = VOLTARC_TEXT("FirmwareUpdate", "设备名称:");
inline constexpr TextSource kBootVersion = VOLTARC_TEXT("FirmwareUpdate", "BOOT版本:");
inline constexpr TextSource kStatus = VOLTARC_TEXT("FirmwareUpdate", "状态: ");
inline constexpr TextSource kFileName = VOLTARC_TEXT("FirmwareUpdate", "文件名:");
inline constexpr TextSource kFileNotFound = VOLTARC_TEXT("FirmwareUpdate", "未找到文件!");
inline constexpr TextSource kInvalidFile = VOLTARC_TEXT("FirmwareUpdate", "无效文件!");
inline constexpr TextSource kReadFailed = VOLTARC_TEXT("FirmwareUpdate", "读取数据失败的原因是:%1");
inline constexpr TextSource kWrongHardware = VOLTARC_TEXT("FirmwareUpdate", "固件刷错导致黑屏\n确认硬件是否为");
inline constexpr TextSource kReminderCaption = VOLTARC_TEXT("FirmwareUpdate", "温馨提示");
inline constexpr TextSource kSwitchFailed = VOLTARC_TEXT("FirmwareUpdate", "自动切换BOOT模式失败,请断开HID连接后,再按住菜单键连接直接强制进入BOOT模式!");
inline constexpr TextSource kSwitchFailedCaption = VOLTARC_TEXT("FirmwareUpdate", "跳转失败");
inline constexpr TextSource kDecryptFailed = VOLTARC_TEXT("FirmwareUpdate", "固件解密失败,文件已损坏或密钥不符!");
// Followed by ": <image bytes> > <flash bytes> bytes".
inline constexpr TextSource kImageTooLarge = VOLTARC_TEXT("FirmwareUpdate", "固件大于仪表的FLASH,未写入任何数据 (the image is larger than the meter's flash; nothing was written)");
inline constexpr TextSource kErrorCaption = VOLTARC_TEXT("FirmwareUpdate", "错误提示");
inline constexpr TextSource kVerifying = VOLTARC_TEXT("FirmwareUpdate", "状态: 应用程序校验中 ...");
inline constexpr TextSource kVerifyOk = VOLTARC_TEXT("FirmwareUpdate", "状态: 应用程序校验成功.");
inline constexpr TextSource kTimeUsed = VOLTARC_TEXT("FirmwareUpdate", " 耗时：");
inline constexpr TextSource kAlreadyCurrent = VOLTARC_TEXT("FirmwareUpdate", "状态: 应用程序与文件校验相同,升级中断.");
inline constexpr TextSource kVerifyFailed = VOLTARC_TEXT("FirmwareUpdate", "状态: 应用程序校验失败.");
inline constexpr TextSource kReadingInfo = VOLTARC_TEXT("FirmwareUpdate", "状态: 读取设备信息");
inline constexpr TextSource kErasing = VOLTARC_TEXT("FirmwareUpdate", "状态: 擦除FLASH ...");
inline constexpr TextSource kEraseFailed = VOLTARC_TEXT("FirmwareUpdate", "状态: 擦除FLASH失败");
inline constexpr TextSource kEraseDone = VOLTARC_TEXT("FirmwareUpdate", "状态: 擦除FLASH完成");
inline constexpr TextSource kUpdating = VOLTARC_TEXT("FirmwareUpdate", "状态: 应用程序更新中 ...");
inline constexpr TextSource kUpdated = VOLTARC_TEXT("FirmwareUpdate", "状态: 应用程序更新成功.");
inline constexpr TextSource kDownloadFailed = VOLTARC_TEXT("FirmwareUpdate", "状态: 应用程序下载失败.");
// Added to a failure's status once erasing has begun: nothing starts the broken application.
inline constexpr TextSource kStaysInBootloader = VOLTARC_TEXT("FirmwareUpdate", "应用程序可能已擦除,表停留在BOOT模式,请再次点击[升级固件]");
inline constexpr TextSource kLinkInterrupted = VOLTARC_TEXT("FirmwareUpdate", "状态: 通讯中断.");
inline constexpr char kTimeOut[] = "Time Out!";
inline constexpr TextSource kErrorCode1 = VOLTARC_TEXT("FirmwareUpdate", "错误代码1!");
inline constexpr TextSource kErrorCode2 = VOLTARC_TEXT("FirmwareUpdate", "错误代码2!");
inline constexpr TextSource kErrorCode3 = VOLTARC_TEXT("FirmwareUpdate", "错误代码3!");
inline constexpr TextSource kErrorCode4 = VOLTARC_TEXT("FirmwareUpdate", "错误代码4!");
inline constexpr TextSource kSizeLine = VOLTARC_TEXT("FirmwareUpdate", "大  小:");
inline constexpr TextSource kInstructions[] = {
    VOLTARC_TEXT("FirmwareUpdate", "刷机有风险,请再次确认是否准备好!"),
    VOLTARC_TEXT("FirmwareUpdate", "1.使用一条MicroUSB线公头连接到电脑,另一端连接到USB表的HID位置,断开其他任何端口连接."),
    VOLTARC_TEXT("FirmwareUpdate", "2.建议按住菜单键再连接电脑直接跳转到刷机模式,显示屏会变黑,当主界面底部显示蓝色字符表示已经进入BOOT模式."),
    VOLTARC_TEXT("FirmwareUpdate", "3.点击[打开文件]加载bin文件,加载正确后会出现固件的版本信息."),
    VOLTARC_TEXT("FirmwareUpdate", "4.点击[升级固件]把文件写设备."),
    VOLTARC_TEXT("FirmwareUpdate", "5.当出现以下情况,如下载过程中中断了操作或校验失败后必然造成无法正常启动,此时要按住菜单键连接电脑则强制进入BOOT模式再重试."),
};
}  // namespace fwtext

// kImageTooLarge with the two sizes.
Text ImageTooLargeMessage(std::size_t imageBytes);

// The image and the running transfer.
struct FirmwareImage {
  std::vector<std::uint8_t> data;
  std::uint32_t size = 0;
  std::uint32_t index = 0;     // page or block within the running phase
  std::uint32_t retries = 0;   // refusals counted in the erase phase
  // 32 bits, not the 16 of the original record: a 16-bit count wraps above 3.6 MB of image
  // and would end a phase early.
  std::uint32_t count = 0;     // blocks of the running phase
  std::uint32_t lastSize = 0;  // length of the phase's last block
  std::uint32_t baseAddress = 0;
  std::string path = " ";      // a single blank: no file chosen
};

#define VOLTARC_FIRMWARE_STATES(X) \
  X(NoFile)                        \
  X(Ready)                         \
  X(Verifying)                     \
  X(Starting)                      \
  X(Erasing)                       \
  X(Writing)                       \
  X(VerifyingAfterWrite)

enum class UpdateState {
#define X(name) name,
  VOLTARC_FIRMWARE_STATES(X)
#undef X
};
const char* UpdateStateName(UpdateState s);

// How a Download ended.
#define VOLTARC_UPDATE_OUTCOMES(X)                                                  \
  X(Programmed)      /* written, verified and started */                            \
  X(AlreadyCurrent)  /* the flash already held the image: nothing written */        \
  X(NotLoaded)       /* the file could not be read or decrypted: nothing sent */    \
  X(EraseFailed)                                                                    \
  X(WriteFailed)                                                                    \
  X(VerifyFailed)                                                                   \
  X(TimedOut)        /* no reply after 50 repetitions */                            \
  X(LinkInterrupted) /* a read delivered nothing, or the meter went away */         \
  X(UnexpectedReply) /* a reply the procedure does not know: error code 1 to 4 */

enum class UpdateOutcome {
#define X(name) name,
  VOLTARC_UPDATE_OUTCOMES(X)
#undef X
};
const char* UpdateOutcomeName(UpdateOutcome o);
// Only these two leave a meter running the file's image.
inline bool UpdateSucceeded(UpdateOutcome o) {
  return o == UpdateOutcome::Programmed || o == UpdateOutcome::AlreadyCurrent;
}

// What the dialog shows. Lines arrive fully formatted.
class FirmwareUpdateView {
 public:
  virtual ~FirmwareUpdateView() = default;
  virtual void AppendLog(const Text& line) = 0;  // one line, without its line end; scrolled to the end
  virtual void ClearLog() = 0;
  virtual void SetStatus(const Text& line) = 0;
  virtual void SetDeviceLine(const Text& line) = 0;
  virtual void SetBootVersionLine(const Text& line) = 0;
  virtual void EnableDownload(bool on) = 0;
  virtual void SetProgressRange(int max) = 0;  // 0..max, step 1
  virtual void SetProgressPos(int pos) = 0;
  virtual void StepProgress() = 0;
  virtual void ShowMessage(const Text& text, const Text& caption) = 0;
  virtual bool AskYesNo(const Text& text, const Text& caption) = 0;
  // The open-file dialog ("BIN文件(*.bin)|*.bin|"); nothing when cancelled.
  virtual std::optional<std::filesystem::path> ChooseFile() = 0;
  // The network group loses its list and upgrade button (device removed).
  virtual void ResetNetworkGroup() {}
  // A Download ended (each Download that sent a command ends exactly once).
  virtual void Finished(UpdateOutcome /*outcome*/) {}
};

// The meter as the link reports it.
struct MeterIdentity {
  std::string deviceName;  // product string, e.g. "VOLTHOUND QX572 "
  std::string mode;        // manufacturer string: "APP", "BOOT", or empty when none is open
};

// Bootloader frames go out through the BootReportWriter (whole reports; the start frame needs
// its filler); the MeterSender says whether a meter is there and carries the switch to the
// bootloader (command 0x10).
class FirmwareUpdate {
 public:
  using MonotonicMs = std::function<double()>;
  FirmwareUpdate(MeterSender& sender, boot::BootReportWriter& writer, TimerService& timers,
                 FirmwareUpdateView& view, std::string firmwareKey, boot::RandomByte random = {},
                 MonotonicMs clock = {});
  FirmwareUpdate(const FirmwareUpdate&) = delete;
  FirmwareUpdate& operator=(const FirmwareUpdate&) = delete;

  // The meter present when the dialog opens (empty mode: none).
  void SetMeter(const MeterIdentity& meter) { meter_ = meter; }
  const MeterIdentity& meter() const { return meter_; }

  // Dialog shown: instructions, device line, and the arrival handling when in BOOT mode.
  void Shown();
  // Open file. In APP mode this sends the meter to its bootloader and comes back by itself
  // after 1 s; otherwise it resets the image and asks the view for a file.
  void OpenFile();
  // A file chosen (by the view's dialog, or given directly): header check, Download enabled.
  void FileChosen(const std::filesystem::path& path);
  // The header check alone (used by the network download too). True when accepted.
  bool CheckHeader(const std::filesystem::path& path);
  // Reads and decrypts the file of CheckHeader. True when an image is loaded; an image larger
  // than the meter's flash (boot::kAppAreaBytes) is refused here, before anything is sent.
  bool LoadImage();
  // Download: load, then verify-first (programming follows when a block differs).
  void Download();
  // A firmware file fetched from the server: header check, load, and the verify-first run
  // without further action. The file is deleted once read, loaded or not.
  void InstallDownloaded(const std::filesystem::path& path);
  // Verify phase from block 0; programmed = 1 makes a mismatch final.
  void BeginVerify(bool programmed = false);
  // Closing the dialog: a meter left in its bootloader is started, unless this session
  // erased its application and did not write and verify it completely.
  void Close();

  void OnTimer(int id);
  // A bootloader input report (`bytes` = what the read delivered; 0 = nothing).
  void OnBootReport(const proto::InReport& report, int bytes);
  void OnBootReply(const boot::BootloaderReply& reply);
  void OnDeviceRemoved();
  void OnDeviceArrived(const MeterIdentity& meter);
  // Bootloader replies from a router that forwards only code and status.
  [[nodiscard]] ReplyRouter::Registration RegisterReplies(ReplyRouter& router);

  UpdateState state() const { return state_; }
  const FirmwareImage& image() const { return image_; }
  bool programmed() const { return programmed_; }
  int retransmissions() const { return retransmit_; }
  // Erasing began and no complete, verified image has been written since: the meter must
  // stay in its bootloader.
  bool applicationMayBeErased() const { return applicationMayBeErased_; }
  // The repetition period now in use (ms).
  int retransmitPeriodMs() const { return rtoMs_; }
  // Requests written whose reply has not come.
  std::size_t requestsInFlight() const { return inFlight_.size(); }
  void SetFirmwareKey(std::string key) { key_ = std::move(key); }

 private:
  void Log(const Text& line);
  void Status(const Text& line) { view_.SetStatus(line); }
  void ResetImage();
  void Send(boot::BootCmd type);
  void SendNow(boot::BootCmd type);
  void SendRunApplication();
  void StopRetransmit();
  void StartRetransmit();
  void Finish(UpdateOutcome o, UpdateState next = UpdateState::Ready);
  // Ends the running phase: status (with the bootloader note once erasing began), Download
  // offered again.
  void Fail(UpdateOutcome o, const Text& status);
  void FailUnexpected(const Text& errorCode);
  // `status` with what to do added while the application is erased.
  Text WithBootloaderNote(const Text& status) const;
  void TakeRoundTrip(double ms);
  // Which request a reply answers: true when it answers the request now awaited.
  enum class Match { Current, Stale, None };
  Match MatchReply(std::uint8_t type);
  bool InPhase() const;
  void BeginProgramming();
  void OnVerifyReply(std::uint8_t status);
  void OnStartReply(std::uint8_t status);
  void OnEraseReply(std::uint8_t status);
  void OnWriteReply(std::uint8_t status);
  void OnInfoReply(const boot::BootloaderReply& r, bool awaited);
  void SetPlan(std::uint32_t blockSize);
  Text Elapsed() const;

  MeterSender& sender_;
  boot::BootReportWriter& writer_;
  TimerService& timers_;
  FirmwareUpdateView& view_;
  std::string key_;
  boot::RandomByte random_;
  MonotonicMs clock_;
  MeterIdentity meter_;
  FirmwareImage image_;
  UpdateState state_ = UpdateState::NoFile;
  bool programmed_ = false;
  boot::BootCmd last_ = boot::BootCmd::Information;
  int retransmit_ = 0;
  int waitedMs_ = 0;        // waited for the awaited request's answer
  int timerPeriodMs_ = kRetransmitPeriodMs;
  bool awaitPhaseEnd_ = false;  // all write blocks answered: the bootloader ends the phase
  bool applicationMayBeErased_ = false;
  double startMs_ = 0;
  // Requests written, oldest first; copies of one request share its number.
  struct InFlight {
    boot::BootCmd type;
    std::uint64_t request;
    double sentMs;
  };
  std::deque<InFlight> inFlight_;
  std::uint64_t request_ = 0;  // the request now awaited
  double slowestMs_ = 0;  // the longest round trip seen
  int rtoMs_ = kRetransmitPeriodMs;
};

}  // namespace voltarc
