// voltarc-cli record: the recorder without a window.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/cli.h"
#include "cli/commands.h"
#include "core/record/link_requester.h"
#include "core/record/recorder.h"
#include "core/record/sampling_thread.h"
#include "core/text/core_texts.h"

namespace voltarc::cli {
namespace {

constexpr int kIdentifyTimeoutMs = 3000;

std::string English(const std::string& text) { return TranslateCoreText(text, UiLanguage::English); }

// What the recorder shows, printed on stderr.
class HeadlessRecorderView final : public RecorderView {
 public:
  explicit HeadlessRecorderView(std::ostream& err) : err_(err) {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    err_ << (caption.empty() ? "" : English(caption) + ": ") << English(text) << "\n";
    messages.push_back(text);
  }
  void NotifyPanel(int, int) override {}
  void EnableMaintenanceButtons(bool) override {}
  std::vector<std::string> messages;

 private:
  std::ostream& err_;
};

bool ParseDoubleArg(const std::string& s, double& v) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  return !s.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

void AppendFixed(std::string& line, double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  line.append(buf, r.ptr);
}

}  // namespace

int CmdRecord(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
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
  double seconds = 0;
  if (!o.Has("--seconds") || !ParseDoubleArg(o.Get("--seconds"), seconds) || seconds <= 0)
    return fail("--seconds must be a positive number");
  panel.endTimeHours = std::max(seconds / 3600.0 * 1.01, 0.1);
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
  if (auto message = CheckRunPause(panel)) return fail(English(*message));

  Runtime rt(g);
  if (!rt.OpenTrace(error)) {
    err << "voltarc-cli: " << error << "\n";
    return 1;
  }
  rt.Start();
  if (!rt.link().connected()) {
    ReportNoMeter(err, rt);
    return kExitFailure;
  }
  // Identified, and a first live reading in (temperature comes only with live data).
  if (!rt.RunUntil([&] { return rt.session().mode() == LinkMode::Online && rt.liveStore().Snapshot().liveSerial > 0; },
                   kIdentifyTimeoutMs)) {
    err << "the meter did not answer the identification\n";
    return 1;
  }

  LinkRequester requester(rt.link());
  LiveStoreSource live(rt.liveStore());
  HeadlessRecorderView view(err);
  CurvePageBook pages;
  Recorder* recorderPtr = nullptr;
  SamplingThread sampling([&](SamplingThread::Clock::time_point) { recorderPtr->Tick(); });
  auto recorderTimers = rt.MakeTimers([&](int id) {
    if (id == kRefreshTimerId) recorderPtr->OnRefreshTimer();
  });
  Recorder recorder({requester, live, *recorderTimers, rt.session(), sampling, view, rt.log(), rt.clock(), pages});
  recorderPtr = &recorder;
  rt.session().SetRecorder(&recorder);
  recorder.Panel() = panel;
  recorder.SetEndValues(panel.endTimeHours, panel.endVoltage, panel.endCurrent);
  recorder.RunPause();
  rt.RunUntil([&] { return recorder.State() == RecorderState::Idle; }, int(std::lround(seconds * 1000)));
  if (recorder.State() != RecorderState::Idle) recorder.EndRecording();
  rt.session().SetRecorder(nullptr);
  rt.Stop();

  CurvePage* page = recorder.RecordingPage();
  if (!page) page = pages.Newest();
  if (!page || !page->store) {
    err << "no recording was made\n";
    return 1;
  }
  const SeriesStore& store = *page->store;
  const std::size_t n = store.Count();
  if (!o.Has("--osc") && !o.Has("--csv")) {
    std::vector<RecordingPoint> chunk(4096);
    std::string text;
    for (std::size_t first = 0; first < n; first += chunk.size()) {
      const std::size_t count = std::min(chunk.size(), n - first);
      store.Read(first, count, chunk.data());
      text.clear();
      for (std::size_t k = 0; k < count; ++k) {
        const RecordingPoint& p = chunk[k];
        // Time in seconds since the first sample; the store keeps power in tens of watts
        // and temperature in tens of degrees for the chart's shared axis.
        const double fields[] = {p.time * 86400.0, p.voltage,  p.current,         p.power * 10,
                                 p.capacity,       p.energy,   p.temperature * 10};
        constexpr int kDecimals[] = {3, 6, 6, 6, 9, 9, 1};
        for (int f = 0; f < 7; ++f) {
          if (f) text += ',';
          AppendFixed(text, fields[f], kDecimals[f]);
        }
        text += '\n';
      }
      out << text;
    }
  } else {
    const int status = WriteRecordingFiles(store, o.Has("--osc") ? o.Get("--osc") : "", o.Has("--csv") ? o.Get("--csv") : "", err);
    if (status != 0) return status;
  }
  for (const auto& slot : page->readouts)
    if (!slot.empty()) err << English(slot) << "\n";
  return FinishTrace(rt, err);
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
    {}, 0, 0, [](const CommandCall& c) { return CmdRecord(c.args, c.global, c.out, c.err); }};

}  // namespace voltarc::cli
