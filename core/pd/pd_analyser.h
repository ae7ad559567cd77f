// The PD analyser's logic, apart from its window: the meter's PD mode (set and reported),
// capture frames into the store, Clear, hiding GoodCRCs, decoding a row, .data export and
// import. The window is reached through PdAnalyserView; the log box through a LogSink.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_store.h"

namespace voltarc::pd {

// The meter's PD front-end modes: value written to the mode register, name.
#define VOLTARC_PD_MODES(X)    \
  X(Idle, 0, "idle")           \
  X(Sniffer, 1, "sniffer")     \
  X(Monitor, 2, "monitor")     \
  X(EMarker, 3, "emarker")

enum class PdMode : std::uint8_t {
#define VOLTARC_PD_MODE_ENUM(name, value, id) name = value,
  VOLTARC_PD_MODES(VOLTARC_PD_MODE_ENUM)
#undef VOLTARC_PD_MODE_ENUM
};
inline constexpr int kPdModeCount = 4;
const char* PdModeName(PdMode mode);   // "idle", "sniffer", ...
TextSource PdModeLabel(PdMode mode);   // the radio's text
std::optional<PdMode> ParsePdMode(const std::string& name);

// Mode register payloads (operation, value).
inline constexpr std::uint8_t kModeQueryOperation = 0x03;
// Status byte of a mode report that carries no mode.
inline constexpr std::uint8_t kModeReportBusy = 2;

// Controls whose state the analyser sets.
enum class PdControl : int {
  VdmReq,
  GetSinkCap,
  GetSourceCap,
  SoftReset,
  HardReset,
  EMarker,
  AppleVdm,
  PpsSlider,
  PpsScroll,
  AutoTest,
};

inline constexpr TextSource kMonitorHelp1 = VOLTARC_TEXT("PdAnalyserWindow",
    "监控模式用来测试第三方有TYPE-C同时具备PD通讯能力的设备,如Mac Book,手机,对于QX572需要使用两根数据线.");
inline constexpr TextSource kMonitorHelp2 = VOLTARC_TEXT("PdAnalyserWindow",
    "当测试超过3A的电流还需要配带有Emarker电子标签(5A)的数据线.\t\t\t     其次,不支持正反插,无法正常通讯时翻转一个插头请检查表端两个接口的CC1是否配对");
inline constexpr TextSource kEMarkerHelp = VOLTARC_TEXT("PdAnalyserWindow", "部分数据线第二次点击Emarker按钮读不到数据时,请切换至监控模式再切换至测线");
inline constexpr TextSource kTitleNotice = kMessageNotice;
inline constexpr TextSource kTitleError = kMessageError;

// What the analyser's window shows. The list itself reads the store; RowsChanged only says
// that it changed (the window repaints on its own timer).
class PdAnalyserView {
 public:
  virtual ~PdAnalyserView() = default;
  virtual void CheckModeRadio(PdMode mode) = 0;
  virtual void EnableControl(PdControl control, bool enabled) = 0;
  virtual void RowsChanged() = 0;
  // Records [first, first + count) of the store were captured live (not imported): the
  // commands answer some of them.
  virtual void RecordsCaptured(std::size_t /*first*/, std::size_t /*count*/) {}
  // A decoded row: tree, PDO list (when `decoded.capabilities`) and slider range.
  virtual void ShowDecode(const DecodedRecord& decoded) = 0;
  virtual void ShowMessage(const Text& title, const Text& text) = 0;
};

// Seconds on a monotonic clock (the capture time base).
using MonotonicSeconds = std::function<double()>;

class PdAnalyser final : public LinkListener {
 public:
  static constexpr int kModeQueryTimer = 2;  // one-shot: mode query 100 ms after identification
  static constexpr int kModeQueryDelayMs = 100;

  PdAnalyser(MeterSender& sender, TimerService& timers, PdAnalyserView& view, LogSink& log, const WallClock& clock,
             MonotonicSeconds monotonic);

  // Registers the capture frames and the mode report; one handle per reply kind.
  std::vector<ReplyRouter::Registration> RegisterReplies(ReplyRouter& router);

  // Link events: identification finished (capture follows the flag); identification step 4
  // answered or the analyser opened while identified (capture on, mode query 100 ms later).
  void OnMeterIdentified(bool identified);
  void OnMeterReady(bool identified);
  // The same two events as the lifecycle reports them (steps 3 and 4).
  void OnFirmwareKnown() override;
  void OnIdentificationDone(bool identified) override;
  void OnTimer(int id);

  // Replies.
  // `arrivalSeconds`: when the report was read, on the steady clock the monotonic clock also
  // counts; without it the rows take the time of the call.
  void OnCaptureFrame(std::span<const std::uint8_t> frame, std::optional<double> arrivalSeconds = std::nullopt);
  void OnModeReport(std::uint32_t value);  // reply bytes 5-8, little-endian

  // User actions. The mode write and the query are sent once; a refused send (link busy
  // or closed) is dropped, as the window does; the result says which.
  LinkResult<int> ChooseMode(PdMode mode);
  LinkResult<int> QueryMode();
  void Clear();
  void SetHideGoodCrc(bool hide);
  void DecodeRow(std::size_t row);
  void Export(const std::filesystem::path& folder, const std::tm& localTime);
  // The import clears the analyser before the file is chosen; a cancelled choice leaves it so.
  void BeginImport() { Clear(); }
  void Import(const std::filesystem::path& path);
  // Close button: Idle is selected (and written); the window then only hides.
  void Close() { static_cast<void>(ChooseMode(PdMode::Idle)); }

  PdMode mode() const { return mode_; }
  bool captureEnabled() const { return captureEnabled_; }
  const PdCaptureStore& store() const { return store_; }
  PdCaptureStore& store() { return store_; }

 private:
  void Log(const Text& line);

  MeterSender& sender_;
  TimerService& timers_;
  PdAnalyserView& view_;
  LogSink& log_;
  const WallClock& clock_;
  MonotonicSeconds monotonic_;
  PdCaptureStore store_;
  PdMode mode_ = PdMode::Idle;
  bool captureEnabled_ = false;
};

}  // namespace voltarc::pd
