/*
 * Connects the meter's PD analyser mode, its capture replies and the analyser window. Replies come
 * in through the handlers RegisterReplies hooks up: capture frames are parsed into records,
 * stamped with one arrival time and added to the store, and mode reports set the radio and the
 * controls. Identification events turn capture on or off; once the meter is ready, a one-shot
 * timer sends the mode query. User actions (mode choice, Clear, hiding GoodCRC, decoding a row,
 * export and import) act on the same store and then tell the view through RowsChanged, ShowDecode
 * or ShowMessage.
 */
#include "core/pd/pd_analyser.h"

#include <new>

#include "core/link/routes.h"
#include "core/pd/pd_capture.h"
#include "core/pd/pd_data_file.h"

namespace voltarc::pd {
namespace {

struct ModeInfo {
  PdMode mode;
  const char* name;
};
// Built from the same macro list as PdMode, so entry i holds the mode whose value is i; PdModeName
// relies on this when it indexes by the mode's value.
constexpr ModeInfo kModes[] = {
#define VOLTARC_PD_MODE_INFO(name, value, id) {PdMode::name, id},
    VOLTARC_PD_MODES(VOLTARC_PD_MODE_INFO)
#undef VOLTARC_PD_MODE_INFO
};

// The four message buttons that each mode enables or disables together; HardReset, EMarker and
// AppleVdm are set one by one because the modes treat them differently.
constexpr PdControl kSendButtons[] = {PdControl::VdmReq, PdControl::GetSinkCap, PdControl::GetSourceCap,
                                      PdControl::SoftReset};

}  // namespace

// The mask keeps the index among the four entries for any byte cast to PdMode.
const char* PdModeName(PdMode m) { return kModes[std::size_t(m) & 3].name; }
TextSource PdModeLabel(PdMode m) {
  static constexpr TextSource kLabels[] = {
      VOLTARC_TEXT("PdAnalyserWindow", "闲置 Idle"), VOLTARC_TEXT("PdAnalyserWindow", "触发 Sniffer"),
      VOLTARC_TEXT("PdAnalyserWindow", "监听 Monitor"), VOLTARC_TEXT("PdAnalyserWindow", "测线 E-Marker")};
  return kLabels[std::size_t(m) & 3];
}
// An exact, case-sensitive match against the macro's ids; an unknown name gives nothing.
std::optional<PdMode> ParsePdMode(const std::string& name) {
  for (const auto& m : kModes)
    if (name == m.name) return m.mode;
  return std::nullopt;
}

PdAnalyser::PdAnalyser(MeterSender& sender, TimerService& timers, PdAnalyserView& view, LogSink& log,
                       const WallClock& clock, MonotonicSeconds monotonic)
    : sender_(sender), timers_(timers), view_(view), log_(log), clock_(clock), monotonic_(std::move(monotonic)) {}

std::vector<ReplyRouter::Registration> PdAnalyser::RegisterReplies(ReplyRouter& router) {
  std::vector<ReplyRouter::Registration> r;
  r.push_back(router.Register(routes::kPdCapture, "pd.capture",
                              [this](const ReplyView& v) { OnCaptureFrame(v.raw(), v.arrivalSeconds()); }));
  r.push_back(router.Register(
      routes::kAnalyserModeReport, "pd.mode-report", [this](const ReplyView& v) { OnModeReport(v.U32(::voltarc::layout::kRegisterReply.word.offset)); }));
  return r;
}

// Only this path turns capture off, because OnMeterReady ignores a false report.
void PdAnalyser::OnMeterIdentified(bool identified) { captureEnabled_ = identified; }

void PdAnalyser::OnMeterReady(bool identified) {
  if (!identified) return;  // the meter went away: nothing changes
  captureEnabled_ = true;
  // A one-shot timer, since OnTimer stops it at its first expiry.
  timers_.Start(kModeQueryTimer, kModeQueryDelayMs);
}

void PdAnalyser::OnFirmwareKnown() { OnMeterIdentified(true); }

void PdAnalyser::OnIdentificationDone(bool identified) { OnMeterReady(identified); }

void PdAnalyser::OnTimer(int id) {
  if (id != kModeQueryTimer) return;
  timers_.Stop(kModeQueryTimer);
  // A refused query is not retried; the mode stays as it was until a report arrives.
  static_cast<void>(QueryMode());
}

LinkResult<int> PdAnalyser::QueryMode() {
  const std::uint8_t p[] = {kModeQueryOperation, 0x00};
  return sender_.SendCommand(std::uint8_t(proto::Cmd::RegisterAccess), std::uint16_t(proto::Reg::AnalyserMode), p);
}

void PdAnalyser::Log(const Text& line) { LogMessage(log_, clock_, line, false); }

LinkResult<int> PdAnalyser::ChooseMode(PdMode mode) {
  // The mode and the controls change before the write and whatever its result, so the window shows
  // the choice even when the link refuses the send.
  mode_ = mode;
  switch (mode) {
    case PdMode::Idle:
      for (auto c : kSendButtons) view_.EnableControl(c, false);
      view_.EnableControl(PdControl::HardReset, false);
      view_.EnableControl(PdControl::EMarker, false);
      view_.EnableControl(PdControl::AppleVdm, false);
      break;
    case PdMode::Sniffer:
      for (auto c : kSendButtons) view_.EnableControl(c, true);
      view_.EnableControl(PdControl::HardReset, true);
      view_.EnableControl(PdControl::AppleVdm, true);
      view_.EnableControl(PdControl::EMarker, false);
      break;
    case PdMode::Monitor:
      for (auto c : kSendButtons) view_.EnableControl(c, false);
      // Monitor also turns off the PPS slider, its scroll and auto test, which no other case here
      // touches.
      for (auto c : {PdControl::HardReset, PdControl::EMarker, PdControl::AppleVdm, PdControl::PpsSlider,
                     PdControl::PpsScroll, PdControl::AutoTest})
        view_.EnableControl(c, false);
      break;
    case PdMode::EMarker:
      for (auto c : kSendButtons) view_.EnableControl(c, false);
      view_.EnableControl(PdControl::HardReset, false);
      view_.EnableControl(PdControl::EMarker, true);
      break;
  }
  const std::uint8_t value[] = {std::uint8_t(mode)};
  LinkResult<int> sent = WriteRegister(sender_, proto::Reg::AnalyserMode, value);
  // The help text replaces the log only after the write has been attempted.
  if (mode == PdMode::Monitor) {
    log_.Clear();
    Log(kMonitorHelp1);
    Log(kMonitorHelp2);
  } else if (mode == PdMode::EMarker) {
    log_.Clear();
    Log(kEMarkerHelp);
  }
  return sent;
}

void PdAnalyser::OnModeReport(std::uint32_t value) {
  // The word starts at the operation byte; status and mode follow it.
  const auto& L = ::voltarc::layout::kModeReport;
  // Each field's byte is found by its distance from the operation byte in the little-endian word.
  // For example, if the status lies one byte after the operation, a value of 0x00020103 gives
  // operation 0x03 and status 0x01.
  auto byteAt = [&](const ::voltarc::layout::Field& f) { return std::uint8_t(value >> (8 * (f.offset - L.operation.offset))); };
  const std::uint8_t b0 = byteAt(L.operation), b1 = byteAt(L.status), b2 = byteAt(L.mode);
  // Reports that are not reads, that are busy, or whose mode is 4 or more are dropped, so no
  // out-of-range byte is cast to PdMode.
  if (b0 != proto::kRegRead || b1 == kModeReportBusy || b2 >= kPdModeCount) return;
  const auto mode = PdMode(b2);
  mode_ = mode;
  view_.CheckModeRadio(mode);
  const bool sniffer = mode == PdMode::Sniffer;
  // A report drives only the send buttons, HardReset and EMarker; AppleVdm and the PPS controls
  // keep their state.
  for (auto c : kSendButtons) view_.EnableControl(c, sniffer);
  view_.EnableControl(PdControl::HardReset, sniffer);
  view_.EnableControl(PdControl::EMarker, mode == PdMode::EMarker);
}

void PdAnalyser::OnCaptureFrame(std::span<const std::uint8_t> frame, std::optional<double> arrivalSeconds) {
  if (!captureEnabled_) return;
  const CaptureFrame f = ParseCaptureFrame(frame);
  if (!f.records.empty()) {
    // Every record of the frame gets the same time: the reply's arrival time, else the monotonic
    // clock, else 0.
    const double now = arrivalSeconds ? *arrivalSeconds : monotonic_ ? monotonic_() : 0.0;
    // The count is taken before adding, so RecordsCaptured covers only the new records.
    const std::size_t first = store_.recordCount();
    for (const auto& r : f.records) store_.AddCaptured(r, now);
    view_.RowsChanged();
    view_.RecordsCaptured(first, store_.recordCount() - first);
  }
  // This runs even when records were kept, because an overrun or a late VOOC keeps the records
  // that came before it.
  const Text why = FrameEndMessage(f);
  if (!why.empty()) LogMessage(log_, clock_, why);
}

void PdAnalyser::Clear() {
  log_.Clear();
  store_.Clear();
  view_.RowsChanged();
}

void PdAnalyser::SetHideGoodCrc(bool hide) {
  store_.SetHideGoodCrc(hide);
  view_.RowsChanged();
}

void PdAnalyser::DecodeRow(std::size_t row) {
  if (row >= store_.rowCount()) return;
  // Rows map to records through the store because hidden GoodCRCs make the two numberings differ.
  const std::size_t rec = store_.RecordOfRow(row);
  const DecodedRecord d = DecodeRecord(store_.RecordAt(rec), store_.ContextOf(rec));
  log_.Clear();
  for (const auto& line : d.logLines) Log(line);
  view_.ShowDecode(d);
  if (d.slider) {
    // The PPS slider and scroll work only in Sniffer mode; in other modes a decoded programmable
    // PDO leaves them off.
    const bool on = mode_ == PdMode::Sniffer;
    view_.EnableControl(PdControl::PpsSlider, on);
    view_.EnableControl(PdControl::PpsScroll, on);
  }
}

void PdAnalyser::Export(const std::filesystem::path& folder, const std::tm& localTime) {
  // One record per row, as the list shows it.
  const ExportedData e = ExportData(folder, localTime, store_.RowRecords());
  // A failed export logs nothing and shows its message instead.
  if (!e.result.ok()) {
    view_.ShowMessage(kTitleError, e.result.message);
    return;
  }
  for (const auto& line : e.logLines) Log(line);
}

void PdAnalyser::Import(const std::filesystem::path& path) {
  // The log is cleared first, so it is empty even when the import fails.
  log_.Clear();
  ImportedData d = ImportData(path);
  if (!d.result.ok()) {
    view_.ShowMessage(kTitleError, d.result.message);
    return;
  }
  try {
    store_.Load(d.records);
  } catch (const std::bad_alloc&) {
    // The store is cleared so that the list never shows a partly loaded file.
    store_.Clear();
    view_.RowsChanged();
    view_.ShowMessage(kTitleError, OutOfMemoryResult().message);
    return;
  }
  Log(d.logText);
  if (!d.tailMessage.empty()) Log(d.tailMessage);
  view_.RowsChanged();
}

}  // namespace voltarc::pd
