// voltarc-cli record: the recorder without a window.
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <unistd.h>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "core/record/recorder.h"
#include "core/record/recording_file.h"
#include "core/record/recording_session.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {
namespace {

// Longest recording per rate index: the panel's limits at 1000, 100 and 50 SPS, and the end
// time's own maximum below.
constexpr double kMaxHoursByRate[] = {200, 200, 10, 10, 1};

std::string English(const Text& text) { return Render(text, TextLanguage::English); }

// What the recorder shows, printed on stderr.
class HeadlessRecorderView final : public RecorderView {
 public:
  explicit HeadlessRecorderView(std::ostream& err) : err_(err) {}
  void ShowMessage(const Text& text, const Text& caption) override {
    err_ << (caption.empty() ? "" : English(caption) + ": ") << English(text) << "\n";
  }
  void ShowRecorderState(RecorderState) override {}
  void SetRecordingActive(bool) override {}
  void EnableMaintenanceButtons(bool) override {}

 private:
  std::ostream& err_;
};

bool ParseDoubleArg(const std::string& s, double& v) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  return !s.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// Streams the points of a store to stdout as they are handed over.
class PointStream {
 public:
  PointStream(const SeriesStore& store, std::ostream& out) : store_(store), out_(out) {}
  // Writes the points handed over since the last call; false once the reader has gone.
  bool Flush() {
    if (broken_) return false;
    const std::size_t n = store_.Count();
    if (n == printed_) return true;
    chunk_.resize(std::min<std::size_t>(n - printed_, 4096));
    std::string text;
    while (printed_ < n) {
      const std::size_t count = std::min(chunk_.size(), n - printed_);
      store_.Read(printed_, count, chunk_.data());
      text.clear();
      for (std::size_t k = 0; k < count; ++k) AppendPointLine(text, chunk_[k]);
      out_ << text;
      printed_ += count;
    }
    out_.flush();
    broken_ = !out_.good();  // EPIPE: `| head` has read enough
    return !broken_;
  }
  bool broken() const { return broken_; }

 private:
  const SeriesStore& store_;
  std::ostream& out_;
  std::size_t printed_ = 0;
  bool broken_ = false;
  std::vector<RecordingPoint> chunk_;
};

}  // namespace

int CmdRecord(const std::vector<std::string>& args, const GlobalOptions& g, const FileOptions& files,
              std::ostream& out, std::ostream& err) {
  CommandOptions o;
  std::string error;
  if (!o.Parse(args, {"--rate", "--seconds", "--end-time", "--end-voltage", "--end-current", "--abs-current", "--third",
                      "--osc", "--csv"},
               {}, error)) {
    err << "voltarc-cli record: " << error << "\n";
    return 2;
  }
  auto fail = [&](const std::string& m) {
    err << "voltarc-cli record: " << m << "\n";
    return 2;
  };
  PanelSettings panel;
  panel.displayMode = DisplayMode::Static;
  panel.endVoltage = 0;  // without a window nothing ends a recording unless asked to
  panel.endCurrent = 0;
  unsigned long sps = 0;
  if (!o.Has("--rate") || !ParseNumber(o.Get("--rate"), 1000, sps)) return fail("--rate must be 1, 10, 50, 100 or 1000");
  panel.rateIndex = -1;
  for (int i = 0; i < int(kSampleRates.size()); ++i)
    if (std::string(kSampleRates[i].label) == std::to_string(sps) + "SPS") panel.rateIndex = i;
  if (panel.rateIndex < 0) return fail("--rate must be 1, 10, 50, 100 or 1000");
  const double maxHours = kMaxHoursByRate[panel.rateIndex];
  double seconds = 0;
  if (!o.Has("--seconds") || !ParseDoubleArg(o.Get("--seconds"), seconds) || seconds <= 0)
    return fail("--seconds must be a positive number");
  if (seconds > maxHours * 3600) {
    char limit[64];
    std::snprintf(limit, sizeof limit, "%.0f", maxHours * 3600);
    return fail(std::string("--seconds must be at most ") + limit + " at " + std::to_string(sps) + " SPS");
  }
  // Just past S, so the run ends it on time rather than the end-time check; within the
  // rate's limit (exactly one hour at 1000 SPS is allowed).
  panel.endTimeHours = std::min(std::max(seconds / 3600.0 * 1.01, 0.1), maxHours);
  if (o.Has("--end-time") && (!ParseDoubleArg(o.Get("--end-time"), panel.endTimeHours) || panel.endTimeHours <= 0))
    return fail("--end-time must be a positive number of hours");
  if (o.Has("--end-voltage") && (!ParseDoubleArg(o.Get("--end-voltage"), panel.endVoltage) || panel.endVoltage < 0))
    return fail("--end-voltage must be a number of volts, 0 or more");
  if (o.Has("--end-current") && (!ParseDoubleArg(o.Get("--end-current"), panel.endCurrent) || panel.endCurrent < 0))
    return fail("--end-current must be a number of amperes, 0 or more");
  if (o.Has("--abs-current")) {
    const std::string& v = o.Get("--abs-current");
    if (v != "on" && v != "off") return fail("--abs-current must be on or off");
    panel.absoluteCurrent = v == "on";
  }
  if (o.Has("--third")) {
    const std::string& v = o.Get("--third");
    const std::pair<const char*, ThirdCurve> kinds[] = {{"power", ThirdCurve::Power},
                                                        {"capacity", ThirdCurve::Capacity},
                                                        {"energy", ThirdCurve::Energy},
                                                        {"temperature", ThirdCurve::Temperature}};
    bool found = false;
    for (auto [name, kind] : kinds)
      if (v == name) panel.thirdKind = kind, found = true;
    if (!found) return fail("--third must be power, capacity, energy or temperature");
    panel.thirdOn = panel.rateIndex != kFastRateIndex;
  }
  for (const char* name : {"--osc", "--csv"})
    if (o.Has(name) && o.Get(name).empty()) return fail(std::string(name) + " needs a file name");
  if (auto message = CheckRunPause(panel)) return fail(English(*message));

  const auto settings = LoadSettings(files);
  const std::filesystem::path dataFolder = DataFolder(*settings);
  // Every output is opened before the first sample: a bad path costs nothing recorded.
  RecordingOutputs outputs("voltarc-cli record", dataFolder);
  if (o.Has("--osc")) outputs.Add(o.Get("--osc"), true);
  if (o.Has("--csv")) outputs.Add(o.Get("--csv"), false);
  if (!outputs.Distinct(err)) return 2;
  if (!outputs.Open(err)) return 1;

  Runtime rt(g);
  StopSignals signals;
  // Identified, and a first live reading in (temperature comes only with live data).
  if (const int status = rt.Open(MeterReady::Online, err, [&] { return signals.stopped(); })) return status;
  if (signals.stopped()) {
    err << "stopped by signal\n";
    return 0;
  }

  HeadlessRecorderView view(err);
  std::unique_ptr<PointStream> streamSlot;
  RecordingSession recording({rt.link(), rt.liveStore(), rt.session(), view, rt.log(), rt.clock(), rt.TimerFactory(),
                              RecordingJournal::Options{dataFolder, /*removeWhenKept=*/false}, kGraphTitle,
                              /*sampling=*/nullptr, [&] {
                                if (streamSlot) streamSlot->Flush();
                              }});
  Recorder& recorder = recording.recorder();
  recorder.Panel() = panel;
  recorder.SetEndValues(panel.endTimeHours, panel.endVoltage, panel.endCurrent);
  recorder.RunPause();
  CurvePage* page = recorder.RecordingPage();
  if (page && page->store && outputs.empty()) streamSlot = std::make_unique<PointStream>(*page->store, out);
  PointStream* stream = streamSlot.get();
  rt.RunUntil([&] { return recorder.State() == RecorderState::Idle || signals.stopped() || (stream && stream->broken()); },
              int(std::lround(seconds * 1000)));
  if (recorder.State() != RecorderState::Idle) recorder.EndRecording();
  recording.Detach();
  rt.Stop();
  if (signals.stopped()) err << "stopped by signal\n";
  if (const std::uint64_t skipped = recorder.SkippedSamples())
    err << "samples skipped (no new reading from the meter): " << skipped << "\n";
  if (const std::uint64_t lost = recorder.SamplesLost())
    err << "samples lost (not delivered in time; the time axis skips them): " << lost << "\n";

  page = recorder.RecordingPage();
  if (!page) page = recording.pages().Newest();
  if (!page || !page->store) {
    err << "no recording was made\n";
    return 1;
  }
  int status = 0;
  if (stream) {
    stream->Flush();
  } else if (!outputs.Write(*page->store, err)) {
    status = 1;
  }
  if (status == 0) {
    // A journal that cannot be removed is offered again at the next start.
    (void)recording.journal().Remove();
  } else if (!recording.journal().path().empty()) {
    err << "voltarc-cli record: the recording is kept in " << Utf8FromPath(recording.journal().path())
        << " (voltarc-cli recover)\n";
  }
  for (const auto& slot : page->readouts)
    if (!slot.empty()) err << English(slot) << "\n";
  return status != 0 ? status : FinishTrace(rt, err);
}

const CommandSpec kRecordCommand{
    "record",
    "record like the window's recorder, to files or as CSV lines on stdout",
    "record --rate SPS --seconds S [--end-time H] [--end-voltage V] [--end-current A]\n"
    "       [--abs-current on|off] [--third power|capacity|energy|temperature]\n"
    "       [--osc FILE] [--csv FILE]",
    "  --rate SPS       samples per second: 1, 10, 50, 100 or 1000\n"
    "  --seconds S      how long to record\n"
    "  --end-time H     end after H hours (default: just past S)\n"
    "  --end-voltage V  end when the voltage falls below V volts (default 0: off)\n"
    "  --end-current A  end when the current falls below A amperes (default 0: off)\n"
    "  --abs-current    on: record the current's absolute value\n"
    "  --third KIND     the third curve: power, capacity, energy or temperature\n"
    "  --osc FILE       save the recording as a recording file (.osc)\n"
    "  --csv FILE       export the recording as CSV\n"
    "Without --osc or --csv, one line per point goes to stdout: seconds, V, A, W, Ah,\n"
    "Wh, C. The readout strip goes to stderr.",
    {"--rate", "--seconds", "--end-time", "--end-voltage", "--end-current", "--abs-current", "--third", "--osc",
     "--csv"},
    {}, 0, 0, [](const CommandCall& c) { return CmdRecord(c.args, c.global, c.global.files, c.out, c.err); }};

}  // namespace voltarc::cli
