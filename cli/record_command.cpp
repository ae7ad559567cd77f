// voltarc-cli record: the recorder without a window.
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>

#include <unistd.h>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/headless_pd.h"
#include "cli/stop_signals.h"
#include "core/base/number_format.h"
#include "core/link/reply.h"
#include "core/pd/contracts.h"
#include "core/pd/pd_data_file.h"
#include "core/pd/pd_structured.h"
#include "core/pd/timeline.h"
#include "core/pd/timeline_file.h"
#include "core/record/recorder.h"
#include "core/record/recording_file.h"
#include "core/record/recording_session.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {
namespace {

// Longest recording per rate index: the panel's limits at 1000, 100 and 50 SPS, and the end
// time's own maximum below.
constexpr double kMaxHoursByRate[] = {200, 200, 10, 10, 1};

// What the recorder shows, printed on stderr.
class HeadlessRecorderView final : public RecorderView {
 public:
  // Keeps a reference to `err`, so the stream must outlive the view.
  explicit HeadlessRecorderView(std::ostream& err) : err_(err) {}
  // The caption and a colon come first only when the caption is non-empty; both texts are rendered
  // in English.
  void ShowMessage(const Text& text, const Text& caption) override {
    err_ << (caption.empty() ? "" : English(caption) + ": ") << English(text) << "\n";
  }
  // Recorder state, the active flag and the maintenance buttons have nothing to show without a
  // window, so these calls are ignored.
  void ShowRecorderState(RecorderState) override {}
  void SetRecordingActive(bool) override {}
  void EnableMaintenanceButtons(bool) override {}

 private:
  std::ostream& err_;
};

// Succeeds only when the whole non-empty string is one finite number: "1.5x" fails because parsing
// stops at 'x', and "inf" parses but is rejected by std::isfinite; std::from_chars also accepts no
// leading '+' or whitespace.
bool ParseDoubleArg(const std::string& s, double& v) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  return !s.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// Streams the points of a store to stdout as they are handed over.
class PointStream {
 public:
  // Holds references only: `store` and `out` must outlive the stream.
  PointStream(const SeriesStore& store, std::ostream& out) : store_(store), out_(out) {}
  // Writes the points handed over since the last call; false once the reader has gone.
  bool Flush() {
    // Once the reader is gone, nothing more is written and every later call returns false.
    if (broken_) return false;
    const std::size_t n = store_.Count();
    if (n == printed_) return true;
    // The buffer holds at most 4096 points: 10000 new points are printed in reads of 4096, 4096
    // and 1808.
    chunk_.resize(std::min<std::size_t>(n - printed_, 4096));
    std::string text;
    while (printed_ < n) {
      const std::size_t count = std::min(chunk_.size(), n - printed_);
      // Reads the next `count` points from the first one not yet printed into the buffer.
      store_.Read(printed_, count, chunk_.data());
      text.clear();
      for (std::size_t k = 0; k < count; ++k) AppendPointLine(text, chunk_[k]);
      out_ << text;
      printed_ += count;
    }
    // The flush makes a closed pipe show up now as a bad stream rather than at some later write.
    out_.flush();
    broken_ = !out_.good();  // EPIPE: `| head` has read enough
    return !broken_;
  }
  bool broken() const { return broken_; }

 private:
  const SeriesStore& store_;
  std::ostream& out_;
  // Index of the first point not yet printed; it only grows, so each point is printed once.
  std::size_t printed_ = 0;
  bool broken_ = false;
  std::vector<RecordingPoint> chunk_;
};

// Seconds to add to a captured record's own seconds to place it on the recording's axis;
// nothing until both have begun.
std::optional<double> CaptureOffset(const Recorder& recorder, const pd::PdCaptureStore& store) {
  // Empty until both the recording and the capture have a start; callers then hold messages back
  // or use 0.
  return pd::LiveCaptureOffset(store, recorder.StartSteadySeconds());
}

// JSON Lines on stdout: the samples ({"t","v","i"}) and the captured PD messages
// ({"t","pd"}) on the recording's axis, in time order. A message waits until a sample at or
// after its time was printed (or the end).
class TimelineStream {
 public:
  // `pd` is null without --pd, and then only samples are printed.
  TimelineStream(const SeriesStore& points, const pd::PdCaptureStore* pd, const Recorder& recorder, std::ostream& out)
      : points_(points), pd_(pd), recorder_(recorder), out_(out) {}
  // Before each sample line, every message due at or before that sample's time is written, so the
  // output stays in time order; `final` then also writes the messages later than the last sample.
  bool Flush(bool final) {
    if (broken_) return false;
    const std::size_t n = points_.Count();
    std::string text;
    // Points are read in blocks of 4096, whatever the number pending.
    chunk_.resize(4096);
    while (printed_ < n) {
      const std::size_t count = std::min(chunk_.size(), n - printed_);
      points_.Read(printed_, count, chunk_.data());
      for (std::size_t k = 0; k < count; ++k) {
        // The point's time is in days: 0.5 becomes 43200 seconds.
        const double t = chunk_[k].time * 86400;
        Messages(text, t);
        text += "{\"t\":" + FormatFixed(t, 6) + ",\"v\":" + FormatFixed(chunk_[k].voltage, 6) +
                ",\"i\":" + FormatFixed(chunk_[k].current, 6) + "}\n";
      }
      printed_ += count;
    }
    // An infinite bound releases every message left, including those after the last sample.
    if (final) Messages(text, std::numeric_limits<double>::infinity());
    out_ << text;
    out_.flush();
    broken_ = !out_.good();
    return !broken_;
  }
  bool broken() const { return broken_; }

 private:
  // The messages up to `until` seconds on the recording's axis.
  void Messages(std::string& text, double until) {
    // Returning without advancing `messages_` leaves the messages for a later call, once the
    // offset exists.
    if (!pd_) return;
    const auto offset = CaptureOffset(recorder_, *pd_);
    if (!offset) return;
    for (; messages_ < pd_->recordCount(); ++messages_) {
      const pd::PdCaptureRecord& r = pd_->RecordAt(messages_);
      // Such a record is passed over for good: the cursor moves past it and it is never printed.
      if (r.isVooc()) continue;  // no time stamp of its own
      const double t = pd::TimelineSeconds(r, *offset);
      // Stopping here leaves the cursor on the first message past `until`, so the next call
      // resumes with it.
      if (t > until) break;
      text += "{\"t\":" + FormatFixed(t, 6) + ",\"pd\":" + pd::DecodeStructured(r, pd_->ContextOf(messages_)).Dump() + "}\n";
    }
  }

  const SeriesStore& points_;
  const pd::PdCaptureStore* pd_;
  const Recorder& recorder_;
  std::ostream& out_;
  // Cursors into the samples and the captured records.
  std::size_t printed_ = 0, messages_ = 0;
  bool broken_ = false;
  std::vector<RecordingPoint> chunk_;
};

// Writes `text` to `path` atomically; false with a line on err.
bool WriteText(const std::string& path, const std::string& text, std::ostream& err) {
  // Views the string's bytes without copying them; the write either replaces the file whole or
  // fails.
  const auto w = WriteFileAtomically(PathFromUtf8(path), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!w) {
    err << "voltarc-cli record: " << path << ": " << w.error().Reason() << "\n";
    return false;
  }
  return true;
}

// A shorter string is false before any comparison: "a.json" ends with ".json", "json" does not.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Usage errors return 2 and failures during or after the recording return 1; on success the status
// comes from FinishTrace.
int CmdRecord(const std::vector<std::string>& args, const GlobalOptions& g, const FileOptions& files,
              std::ostream& out, std::ostream& err) {
  CommandOptions o;
  // The first list names options that take a value and the second names bare flags; a parse error
  // is a usage error.
  if (const auto parsed = o.Parse(args,
                                  {"--rate", "--seconds", "--end-time", "--end-voltage", "--end-current",
                                   "--abs-current", "--third", "--osc", "--csv", "--pd-mode", "--data", "--contracts"},
                                  {"--pd", "--json"});
      !parsed) {
    err << "voltarc-cli record: " << parsed.error().what << "\n";
    return 2;
  }
  // Every argument error goes through this helper: one prefixed line and exit status 2.
  auto fail = [&](const std::string& m) {
    err << "voltarc-cli record: " << m << "\n";
    return 2;
  };
  PanelSettings panel;
  panel.displayMode = DisplayMode::Static;
  // Zero turns the voltage and current end conditions off, as the help text says.
  panel.endVoltage = 0;  // without a window nothing ends a recording unless asked to
  panel.endCurrent = 0;
  unsigned long sps = 0;
  // The rate must match a sample-rate label exactly: 10 is looked up as "10SPS", and a rate with
  // no such label fails below.
  if (!o.Has("--rate") || !ParseNumber(o.Get("--rate"), 1000, sps)) return fail("--rate must be 1, 10, 50, 100 or 1000");
  panel.rateIndex = -1;
  for (int i = 0; i < int(kSampleRates.size()); ++i)
    if (std::string(kSampleRates[i].label) == std::to_string(sps) + "SPS") panel.rateIndex = i;
  if (panel.rateIndex < 0) return fail("--rate must be 1, 10, 50, 100 or 1000");
  // kMaxHoursByRate is indexed in the order of kSampleRates.
  const double maxHours = kMaxHoursByRate[panel.rateIndex];
  double seconds = 0;
  if (!o.Has("--seconds") || !ParseDoubleArg(o.Get("--seconds"), seconds) || seconds <= 0)
    return fail("--seconds must be a positive number");
  // With a limit of 1 hour, --seconds 4000 fails with "at most 3600".
  if (seconds > maxHours * 3600) {
    char limit[64];
    std::snprintf(limit, sizeof limit, "%.0f", maxHours * 3600);
    return fail(std::string("--seconds must be at most ") + limit + " at " + std::to_string(sps) + " SPS");
  }
  // Just past S, so the run ends it on time rather than the end-time check; within the
  // rate's limit (exactly one hour at 1000 SPS is allowed).
  panel.endTimeHours = std::min(std::max(seconds / 3600.0 * 1.01, 0.1), maxHours);
  // An explicit --end-time replaces the derived value; only its sign is checked here, and
  // CheckRunPause below judges the whole panel.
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
    // Each name maps to its third curve; a name not in the table is an error.
    const std::pair<const char*, ThirdCurve> kinds[] = {{"power", ThirdCurve::Power},
                                                        {"capacity", ThirdCurve::Capacity},
                                                        {"energy", ThirdCurve::Energy},
                                                        {"temperature", ThirdCurve::Temperature}};
    bool found = false;
    for (auto [name, kind] : kinds)
      if (v == name) panel.thirdKind = kind, found = true;
    if (!found) return fail("--third must be power, capacity, energy or temperature");
    // Choosing a third curve switches it on except at the fast rate.
    panel.thirdOn = panel.rateIndex != kFastRateIndex;
  }
  // An output option given without a name is rejected before anything is opened.
  for (const char* name : {"--osc", "--csv", "--data", "--contracts"})
    if (o.Has(name) && o.Get(name).empty()) return fail(std::string(name) + " needs a file name");
  const bool withPd = o.Has("--pd");
  pd::PdMode pdMode = pd::PdMode::Sniffer;
  if (o.Has("--pd-mode")) {
    const auto m = pd::ParsePdMode(o.Get("--pd-mode"));
    // Only sniffer and monitor are accepted here, even when ParsePdMode knows more modes.
    if (!m || (*m != pd::PdMode::Sniffer && *m != pd::PdMode::Monitor)) return fail("--pd-mode must be sniffer or monitor");
    pdMode = *m;
  }
  // The PD-only options are errors without --pd.
  for (const char* name : {"--pd-mode", "--data", "--contracts"})
    if (o.Has(name) && !withPd) return fail(std::string(name) + " needs --pd");
  const bool json = o.Has("--json");
  // The same check the recorder's start makes, run early so that a bad panel costs no connection.
  if (auto message = CheckRunPause(panel)) return fail(English(*message));

  const auto settings = LoadSettings(files);
  const std::filesystem::path dataFolder = DataFolder(*settings);
  // Every output is opened before the first sample: a bad path costs nothing recorded.
  RecordingOutputs outputs("voltarc-cli record", dataFolder);
  if (o.Has("--osc")) outputs.Add(o.Get("--osc"), true);
  if (o.Has("--csv")) outputs.Add(o.Get("--csv"), false);
  // A duplicate output is a usage error (2); a file that cannot be opened is a failure (1).
  if (!outputs.Distinct(err)) return 2;
  if (!outputs.Open(err)) return 1;

  Runtime rt(g);
  StopSignals signals;
  // The analyser hears the identification from its start.
  HeadlessPd* pdSession = withPd ? &rt.EnablePd(err, "voltarc-cli record: ") : nullptr;
  const pd::PdCaptureStore* pdStore = withPd ? &pdSession->analyser().store() : nullptr;
  // Identified, and a first live reading in (temperature comes only with live data).
  if (const int status = rt.Open(MeterNeeds{MeterReady::Online, [&] { return signals.stopped(); }, kMeterWaitMs, {}}, err))
    return status;
  // Stopped before recording began: exit 0, nothing written.
  if (signals.stopped()) {
    err << "stopped by signal\n";
    return 0;
  }

  HeadlessRecorderView view(err);
  // Declared before the session, so they are destroyed after it and its flush callback never sees
  // them gone; they stay empty until the recording page exists.
  std::unique_ptr<PointStream> streamSlot;
  std::unique_ptr<TimelineStream> timelineSlot;
  // The last argument flushes whichever stream exists each time the session calls it.
  RecordingSession recording({rt.link(), rt.liveStore(), rt.session(), view, rt.log(), rt.clock(), rt.TimerFactory(),
                              RecordingJournal::Options{dataFolder, /*removeWhenKept=*/false}, kGraphTitle,
                              /*sampling=*/nullptr, [&] {
                                if (streamSlot) streamSlot->Flush();
                                if (timelineSlot) timelineSlot->Flush(false);
                              }});
  Recorder& recorder = recording.recorder();
  // The panel and end values must be set before RunPause starts the recording.
  recorder.Panel() = panel;
  recorder.SetEndValues(panel.endTimeHours, panel.endVoltage, panel.endCurrent);
  recorder.RunPause();
  CurvePage* page = recorder.RecordingPage();
  // --json wins; plain point lines go to stdout only when no output file was asked for, so --osc
  // or --csv keeps stdout quiet.
  if (page && page->store && json) timelineSlot = std::make_unique<TimelineStream>(*page->store, pdStore, recorder, out);
  else if (page && page->store && outputs.empty()) streamSlot = std::make_unique<PointStream>(*page->store, out);
  PointStream* stream = streamSlot.get();
  TimelineStream* timeline = timelineSlot.get();
  // The capture starts once the recording runs, so its first messages fall on the curve.
  if (withPd) {
    // The stop predicate lets a signal cut short the mode change.
    const HeadlessPd::Sent sent = pdSession->ChooseMode(pdMode, [&] { return signals.stopped(); });
    // A Busy refusal is not reported.
    if (sent.refused && sent.refused->kind != LinkErrorKind::Busy)
      err << "voltarc-cli record: PD mode: " << sent.refused->Message() << "\n";
  }
  // Ends at the time-out (2.5 s gives 2500 ms), when an end condition returns the recorder to
  // Idle, on a signal, or when stdout's reader has gone.
  rt.RunUntil([&] {
    return recorder.State() == RecorderState::Idle || signals.stopped() || (stream && stream->broken()) ||
           (timeline && timeline->broken());
  }, int(std::lround(seconds * 1000)));
  // After a time-out the recorder is still running, so it is ended here.
  if (recorder.State() != RecorderState::Idle) recorder.EndRecording();
  recording.Detach();
  rt.Stop();
  if (signals.stopped()) err << "stopped by signal\n";
  if (const std::uint64_t skipped = recorder.SkippedSamples())
    err << "samples skipped (no new reading from the meter): " << skipped << "\n";
  if (const std::uint64_t lost = recorder.SamplesLost())
    err << "samples lost (not delivered in time; the time axis skips them): " << lost << "\n";

  // After the end the recording page may no longer be the current one, so the newest page is used
  // instead.
  page = recorder.RecordingPage();
  if (!page) page = recording.pages().Newest();
  if (!page || !page->store) {
    err << "no recording was made\n";
    return 1;
  }
  int status = 0;
  // The point stream only existed without output files, so it has nothing more to write; with
  // --json, the files are written after the final flush.
  if (stream) {
    stream->Flush();
  } else if (timeline) {
    timeline->Flush(true);
    if (!outputs.empty() && !outputs.Write(*page->store, err)) status = 1;
  } else if (!outputs.Write(*page->store, err)) {
    status = 1;
  }
  // The PD files are written only when the recording itself was saved.
  if (withPd && status == 0) {
    const auto offset = CaptureOffset(recorder, *pdStore);
    if (pdStore->recordCount() == 0) err << "voltarc-cli record: no PD message was captured\n";
    // Without an offset the capture's own seconds are used as they are.
    const double off = offset.value_or(0.0);
    const std::vector<pd::Contract> contracts = pd::WorkOutContracts(*pdStore, off, pd::SamplesOf(*page->store));
    if (o.Has("--data")) {
      const pd::DataFileResult w = pd::WriteDataFile(PathFromUtf8(o.Get("--data")), pdStore->RowRecords());
      if (!w.ok()) {
        err << "voltarc-cli record: " << o.Get("--data") << ": " << w.Message(TextLanguage::English) << "\n";
        status = 1;
      }
    }
    if (o.Has("--contracts")) {
      const std::string& name = o.Get("--contracts");
      // A name ending in ".json" gets JSON; any other name gets CSV.
      const std::string text = EndsWith(name, ".json") ? pd::ContractsJson(contracts).Dump() + "\n" : pd::ContractsCsv(contracts);
      if (!WriteText(name, text, err)) status = 1;
    }
    // The timeline file goes beside the recording (or, without one, beside the capture).
    const std::string beside = o.Has("--osc") ? o.Get("--osc") : o.Has("--data") ? o.Get("--data") : std::string();
    if (!beside.empty() && status == 0) {
      pd::TimelineFile file;
      file.captureOffsetSeconds = off;
      // The capture's name as seen from the timeline file's folder.
      if (o.Has("--data")) {
        // With --data /r/cap.data and --osc /r/run.osc, the timeline names "cap.data"; if the
        // absolute path cannot be formed, the bare file name is used.
        std::error_code ec;
        const auto data = std::filesystem::absolute(PathFromUtf8(o.Get("--data")), ec);
        const auto folder = std::filesystem::absolute(PathFromUtf8(beside), ec).parent_path();
        file.dataFile = Utf8FromPath(ec ? PathFromUtf8(o.Get("--data")).filename() : data.lexically_relative(folder));
      }
      file.events = pd::BuildTimeline(*pdStore, off);
      file.contracts = contracts;
      if (auto w = pd::WriteTimelineFile(PathFromUtf8(beside), file); !w) {
        err << "voltarc-cli record: " << English(Text(pd::kMsgTimelineWriteFailed).Arg(w.error().Message())) << "\n";
        status = 1;
      }
    }
    // Printed even when one of the PD files could not be written.
    err << "PD messages: " << pdStore->recordCount() << ", contracts: " << contracts.size() << "\n";
  }
  // The journal is removed only on success; on failure it stays, and the line below names it for
  // recovery.
  if (status == 0) {
    // A journal that cannot be removed is offered again at the next start.
    (void)recording.journal().Remove();
  } else if (!recording.journal().path().empty()) {
    err << "voltarc-cli record: the recording is kept in " << Utf8FromPath(recording.journal().path())
        << " (voltarc-cli recover)\n";
  }
  // The readout strip is printed on stderr even after a failure.
  for (const auto& slot : page->readouts)
    if (!slot.empty()) err << English(slot) << "\n";
  return status != 0 ? status : FinishTrace(rt, err);
}

// The handler passes the global options' files as the file options.
const CommandSpec kRecordCommand{
    "record",
    "record like the window's recorder, to files or as CSV lines on stdout",
    "record --rate SPS --seconds S [--end-time H] [--end-voltage V] [--end-current A]\n"
    "       [--abs-current on|off] [--third power|capacity|energy|temperature]\n"
    "       [--osc FILE] [--csv FILE]\n"
    "       [--pd [--pd-mode sniffer|monitor] [--data FILE.data] [--contracts FILE]] [--json]",
    "  --rate SPS       samples per second: 1, 10, 50, 100 or 1000\n"
    "  --seconds S      how long to record\n"
    "  --end-time H     end after H hours (default: just past S)\n"
    "  --end-voltage V  end when the voltage falls below V volts (default 0: off)\n"
    "  --end-current A  end when the current falls below A amperes (default 0: off)\n"
    "  --abs-current    on: record the current's absolute value\n"
    "  --third KIND     the third curve: power, capacity, energy or temperature\n"
    "  --osc FILE       save the recording as a recording file (.osc)\n"
    "  --csv FILE       export the recording as CSV\n"
    "  --pd             capture PD messages on the recording's time axis (PD analyser)\n"
    "  --pd-mode MODE   the analyser's mode: sniffer (default; a charger on the port) or\n"
    "                   monitor (two devices negotiating through the meter)\n"
    "  --data FILE      save the capture as a PD capture file (.data)\n"
    "  --contracts FILE write the PD contracts and what each delivered: CSV, or JSON when\n"
    "                   FILE ends in .json\n"
    "  --json           stdout: JSON Lines of the samples {\"t\",\"v\",\"i\"} and, with --pd,\n"
    "                   the PD messages {\"t\",\"pd\"} in time order (t: seconds on the\n"
    "                   recording's axis)\n"
    "Without --osc, --csv or --json, one line per point goes to stdout: seconds, V, A, W,\n"
    "Ah, Wh, C. The readout strip goes to stderr. With --pd, a timeline file\n"
    "(NAME.timeline.json) is written beside the .osc (or the .data): the offset between the\n"
    "recording's clock and the capture's, the PD events and the contracts; import and\n"
    "`contracts` read it.",
    {"--rate", "--seconds", "--end-time", "--end-voltage", "--end-current", "--abs-current", "--third", "--osc",
     "--csv", "--pd-mode", "--data", "--contracts"},
    {"--pd", "--json"}, 0, 0, [](const CommandCall& c) { return CmdRecord(c.args, c.global, c.global.files, c.out, c.err); }};

}  // namespace voltarc::cli
