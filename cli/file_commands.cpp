// voltarc-cli commands on recording files: writing a recording, recover, convert and import.
#include <charconv>
#include <cstring>
#include <iostream>

#include "core/base/number_format.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "core/base/atomic_file.h"
#include "core/base/same_file.h"
#include "core/record/control_panel.h"
#include "core/record/record_text_format.h"
#include "core/record/recording_file.h"
#include "core/record/recording_journal.h"
#include "core/pd/timeline_file.h"
#include "core/record/series_store.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {

namespace fs = std::filesystem;

namespace {

// Points are read in chunks of this size so memory stays fixed however long the recording is:
// 100000 points go out as 65536 and then 34464.
constexpr std::size_t kExportChunkPoints = 65536;

void AppendFixed(std::string& line, double v, int decimals) { line += FormatFixed(v, decimals); }

// Whether `folder` is `root` or lies inside it (both as written, made absolute).
bool InsideFolder(const fs::path& folder, const fs::path& root) {
  // Compares whole path components, so a root of /data accepts /data/run but not /database. Both
  // paths are made absolute and normalised first, so ".." steps do not hide where a folder lies.
  std::error_code ec;
  const fs::path a = fs::absolute(folder, ec).lexically_normal();
  const fs::path b = fs::absolute(root, ec).lexically_normal();
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    // A root written with a trailing separator ends in an empty component, which would otherwise
    // fail against the folder.
    if (bi->empty()) continue;  // trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

// Points as a PointSource (for a recovered journal).
class VectorPoints final : public PointSource {
 public:
  // Holds a reference, so the vector must outlive this object; Read expects first + n to stay
  // within Count().
  explicit VectorPoints(const std::vector<RecordingPoint>& p) : p_(p) {}
  std::size_t Count() const override { return p_.size(); }
  void Read(std::size_t first, std::size_t n, RecordingPoint* out) const override {
    std::copy_n(p_.begin() + std::ptrdiff_t(first), n, out);
  }

 private:
  const std::vector<RecordingPoint>& p_;
};

}  // namespace

void AppendPointLine(std::string& text, const RecordingPoint& p) {
  // Time in seconds since the first sample; the store keeps power in tens of watts and
  // temperature in tens of degrees for the chart's shared axis.
  const double fields[] = {p.time * 86400.0, p.voltage, p.current, p.power * 10, p.capacity, p.energy,
                           p.temperature * 10};
  constexpr int kDecimals[] = {3, 6, 6, 6, 9, 9, 1};
  for (int f = 0; f < 7; ++f) {
    if (f) text += ',';
    AppendFixed(text, fields[f], kDecimals[f]);
  }
  text += '\n';
}

// One output: failed is set by Open or Write and makes every later step skip the file.
struct RecordingOutputs::File {
  std::string name;  // as given, for messages
  fs::path path;
  bool osc = false;
  std::unique_ptr<PointExporter> exporter;
  bool failed = false;
};

RecordingOutputs::RecordingOutputs(std::string command, fs::path dataFolder)
    : command_(std::move(command)), dataFolder_(std::move(dataFolder)) {}

RecordingOutputs::~RecordingOutputs() = default;

// An empty path is ignored so callers can pass an option that was not given; nothing is created on
// disk until Open.
void RecordingOutputs::Add(const std::string& path, bool osc) {
  if (path.empty()) return;
  auto f = std::make_unique<File>();
  f->name = path;
  f->path = PathFromUtf8(path);
  f->osc = osc;
  if (osc)
    f->exporter = MakeOscExporter(f->path);
  else
    f->exporter = std::make_unique<CsvExporter>(f->path);
  files_.push_back(std::move(f));
}

// The input comes first in the list, so the index pair from FindSameFile names the input when it
// clashes with an output; with no input only the outputs are compared.
bool RecordingOutputs::Distinct(std::ostream& err, const std::string& input) const {
  std::vector<std::string> names;
  if (!input.empty()) names.push_back(input);
  for (const auto& f : files_) names.push_back(f->name);
  std::vector<fs::path> paths;
  for (const std::string& n : names) paths.push_back(PathFromUtf8(n));
  const auto same = FindSameFile(paths);
  if (!same) return true;
  err << command_ << ": " << names[same->first] << " and " << names[same->second] << " are the same file\n";
  return false;
}

// True only while a recording-file output has not failed; recover uses this to decide whether the
// journal may be removed.
bool RecordingOutputs::anyOsc() const {
  for (const auto& f : files_)
    if (f->osc && !f->failed) return true;
  return false;
}

// Each file is handled on its own: a failure is reported, the file is marked failed and the loop
// goes on so the others still open.
bool RecordingOutputs::Open(std::ostream& err) {
  bool ok = true;
  for (auto& f : files_) {
    const fs::path folder = f->path.parent_path();
    // The configured data folder is ours to create; anywhere else a missing folder is a typo.
    if (!folder.empty() && InsideFolder(folder, dataFolder_)) {
      if (auto made = EnsureFolder(folder); !made) {
        err << command_ << ": " << f->name << ": " << made.error().Reason() << "\n";
        f->failed = true;
        ok = false;
        continue;
      }
    }
    const FileResult r = f->exporter->Begin();
    if (!r.ok()) {
      // An errno code gives the system's reason; otherwise the result's catalogue message is
      // rendered in English.
      err << command_ << ": " << f->name << ": " << (r.errorCode ? r.Reason() : Render(r.message, TextLanguage::English)) << "\n";
      f->failed = true;
      ok = false;
    }
  }
  return ok;
}

// Each chunk is read once and appended to every live file. A file that fails is dropped at once
// while the others carry on, then each survivor is finished.
bool RecordingOutputs::Write(const PointSource& points, std::ostream& err) {
  std::vector<RecordingPoint> chunk(kExportChunkPoints);
  const std::size_t n = points.Count();
  auto fail = [&](File& f, const FileResult& r) {
    err << command_ << ": " << f.name << ": " << (r.errorCode ? r.Reason() : Render(r.message, TextLanguage::English)) << "\n";
    f.failed = true;
    f.exporter.reset();  // drops its temporary; an earlier file of that name stays
  };
  // With no points the loop never runs, yet Finish below is still called, so an empty recording
  // still produces finished files.
  for (std::size_t first = 0; first < n; first += chunk.size()) {
    const std::size_t count = std::min(chunk.size(), n - first);
    points.Read(first, count, chunk.data());
    for (auto& f : files_)
      if (!f->failed)
        if (auto r = f->exporter->Append({chunk.data(), count}); !r.ok()) fail(*f, r);
  }
  bool ok = true;
  for (auto& f : files_) {
    if (!f->failed)
      if (auto r = f->exporter->Finish(); !r.ok()) fail(*f, r);
    // Files that failed in Open count too, so the result is true only when every output was
    // written.
    ok = ok && !f->failed;
  }
  return ok;
}

int CmdRecover(const std::vector<std::string>& args, const FileOptions& files, std::ostream& out, std::ostream& err) {
  const std::string me = "voltarc-cli recover";
  CommandOptions o;
  const auto parsed = o.Parse(args, {"--journal", "--osc", "--csv"}, {"--list"});
  // recover takes no positional arguments; the first one found is named in the error.
  if (!parsed || !o.positional().empty()) {
    err << me << ": " << (parsed ? "unexpected argument " + o.positional().front() : parsed.error().what) << "\n";
    return 2;
  }
  // "--osc=" would pass parsing with an empty value and then be skipped by Add, so it is refused
  // here.
  for (const char* name : {"--journal", "--osc", "--csv"})
    if (o.Has(name) && o.Get(name).empty()) {
      err << me << ": " << name << " needs a file name\n";
      return 2;
    }
  const auto settings = LoadSettings(files);
  const fs::path folder = DataFolder(*settings);
  // The GUI writes to the default data folder while the configured one is missing.
  const std::vector<fs::path> folders{folder, settings->DefaultDataDir()};

  if (o.Has("--list")) {
    // The rate label is added only when the journal's rate index lies inside kSampleRates.
    for (const JournalEntry& e : ListJournals(folders)) {
      std::string line = Utf8FromPath(e.path) + "  " + std::to_string(e.points) + " points  " +
                         FormatClock(SplitDays(e.lastTimeDays));
      if (e.rateIndex >= 0 && e.rateIndex < int(kSampleRates.size()))
        line += std::string("  ") + kSampleRates[std::size_t(e.rateIndex)].label;
      if (!e.started.empty()) line += "  started " + e.started;
      if (e.inUse) line += "  (recording in progress)";
      out << line << "\n";
    }
    return 0;
  }

  fs::path journal;
  if (o.Has("--journal")) {
    journal = PathFromUtf8(o.Get("--journal"));
  } else {
    // Without --journal the newest left journal in either folder is used; having none is a
    // failure.
    const auto left = NewestLeftJournal(folders);
    if (!left) {
      err << me << ": no recording journal left in " << Utf8FromPath(folder) << "\n";
      return 1;
    }
    journal = left->path;
  }
  RecordingOutputs outputs(me, folder);
  if (o.Has("--osc")) outputs.Add(o.Get("--osc"), true);
  if (o.Has("--csv")) outputs.Add(o.Get("--csv"), false);
  // The journal is included so an output cannot be the journal itself; this runs before anything
  // is opened.
  if (!outputs.Distinct(err, Utf8FromPath(journal))) return 2;
  // Read before Open: a journal still in use is never removed below.
  const auto inspected = InspectJournal(journal);
  const bool inUse = inspected && inspected->inUse;
  if (!outputs.Open(err)) return 1;

  ImportOptions reading;
  reading.skipDamaged = true;  // a crash may have left damaged blocks: keep every whole record around them
  const ImportedPage page = ImportOsc(journal, reading);
  if (!page.result.ok()) {
    err << me << ": " << page.result.Describe(TextLanguage::English) << "\n";
    return 1;
  }
  if (page.skippedRecords > 0)
    err << me << ": " << page.skippedRecords << " damaged record" << (page.skippedRecords == 1 ? "" : "s")
        << " skipped (record " << DescribeRecordRuns(page.skippedRuns) << ", counting from 0)\n";
  if (page.ignoredBytes > 0)
    err << me << ": " << page.ignoredBytes << " bytes at the end make no whole record and were ignored\n";
  // The clock shows the time of the last point, or zero for an empty journal.
  err << me << ": " << page.points.size() << " points ("
      << FormatClock(SplitDays(page.points.empty() ? 0 : page.points.back().time)) << ") from "
      << Utf8FromPath(journal) << "\n";

  // Stays false for CSV-only output, so the journal is removed only once a recording file holds
  // the points.
  bool saved = false;
  if (outputs.empty()) {
    std::string text;
    for (const RecordingPoint& p : page.points) AppendPointLine(text, p);
    out << text << std::flush;
  } else {
    VectorPoints points(page.points);
    // If any output failed the journal is kept and the status is 1, even when other outputs
    // succeeded.
    if (!outputs.Write(points, err)) {
      err << me << ": the journal is kept: " << Utf8FromPath(journal) << "\n";
      return 1;
    }
    saved = outputs.anyOsc();
  }
  // A journal with damaged records stays: the records skipped may still be worth a look.
  if (saved && !inUse && IsJournalFile(journal) && page.skippedRecords == 0) {
    std::error_code ec;
    fs::remove(journal, ec);
    if (ec)
      err << me << ": " << Utf8FromPath(journal) << ": " << ec.message() << "\n";
    else
      err << me << ": journal removed\n";
  } else {
    err << me << ": the journal is kept: " << Utf8FromPath(journal) << "\n";
  }
  return 0;
}

namespace {

// The CLI speaks English: the file result's own message is the window's (Chinese) text.
std::string EnglishMessage(const FileResult& r) {
  // The system's reason is appended only for the create, write, open and read failures, and only
  // when an errno code was recorded.
  const std::string cause = r.errorCode ? std::string(": ") + std::strerror(r.errorCode) : std::string();
  switch (r.status) {
    case FileStatus::Ok: return "";
    case FileStatus::Truncated: return Render(r.message, TextLanguage::English);
    case FileStatus::NoCurve: return "no recording to write";
    case FileStatus::EmptyPage: return "the recording is empty";
    case FileStatus::CannotCreate: return "cannot create the file" + cause;
    case FileStatus::WriteFailed: return "writing failed" + cause;
    case FileStatus::ImportWhileRecording: return "a recording is running";
    case FileStatus::CannotOpen: return "cannot open the file" + cause;
    case FileStatus::ReadFailed: return "reading failed" + cause;
    case FileStatus::NoPageLeft: return "no curve page left";
    case FileStatus::NotARecording: return Render(r.message, TextLanguage::English);
  }
  // Reached only for a status value outside the cases above.
  return Render(r.message, TextLanguage::English);
}

// convert and import take the positional arguments of the table's own parsing, while recover
// parses the raw arguments again itself.
int RunConvert(const CommandCall& c) { return CmdConvert(c.options.positional(), c.err); }
int RunImport(const CommandCall& c) { return CmdImport(c.options.positional(), c.out, c.err); }

int RunRecover(const CommandCall& c) { return CmdRecover(c.args, c.global.files, c.out, c.err); }

}  // namespace

const CommandSpec kConvertCommand{
    "convert",
    "convert a recording file to the CSV that the window's export writes",
    "convert IN.osc OUT.csv",
    "OUT.csv is replaced only once it is completely written; Ctrl-C, SIGTERM or SIGHUP\n"
    "stop the conversion and leave no temporary file.",
    {}, {}, 2, 2, RunConvert};

const CommandSpec kImportCommand{
    "import",
    "print the file line and the readout strip of a recording file",
    "import IN.osc",
    "",
    {}, {}, 1, 1, RunImport};

const CommandSpec kRecoverCommand{
    "recover",
    "get back a recording that a crash interrupted, from its journal",
    "recover [--list] [--journal FILE] [--osc FILE] [--csv FILE]",
    "  --list          show the journals left in the data folder\n"
    "  --journal FILE  the journal to recover (default: the newest one left)\n"
    "  --osc FILE      save the points as a recording file (then the journal is removed,\n"
    "                  unless damaged records had to be skipped)\n"
    "  --csv FILE      export the points as CSV\n"
    "Without --osc or --csv the points go to stdout, one line each, as `record` prints them.\n"
    "A damaged record (a block a crash left zeroed, a time stamp out of order) is skipped and\n"
    "counted; recovery goes on with the next whole record.",
    {},
    {},
    0,
    0,
    RunRecover,
    true,
};

// Checks the argument count and that input and output are different files before any work, then
// converts while polling the signal handler so a stop leaves no output.
int CmdConvert(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 2) {
    err << "voltarc-cli convert: usage: convert IN.osc OUT.csv\n";
    return 2;
  }
  if (SameFile(PathFromUtf8(args[0]), PathFromUtf8(args[1]))) {
    err << "voltarc-cli convert: " << args[0] << " and " << args[1] << " are the same file\n";
    return 2;
  }
  StopSignals signals;
  const FileResult r = ConvertOscToCsv(PathFromUtf8(args[0]), PathFromUtf8(args[1]), {}, {},
                                       [&] { return signals.stopped(); });
  if (!r.ok() && signals.stopped()) {
    err << "voltarc-cli convert: stopped by signal; " << args[1] << " was not written\n";
    // Follows the shell convention of 128 plus the signal number: Ctrl-C, signal 2, gives 130.
    return 128 + signals.signal();
  }
  if (!r.ok()) {
    // A failure to write names the output; one to read, the input.
    const bool writing = r.status == FileStatus::CannotCreate || r.status == FileStatus::WriteFailed;
    err << "voltarc-cli convert: " << (writing ? args[1] : args[0]) << ": " << EnglishMessage(r) << "\n";
    return 1;
  }
  // A truncated input still converts; the warning goes to err and the status stays 0.
  if (r.status == FileStatus::Truncated) err << "voltarc-cli convert: " << args[0] << ": " << EnglishMessage(r) << "\n";
  return 0;
}

int CmdImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "voltarc-cli import: usage: import IN.osc\n";
    return 2;
  }
  // Prints the file line and then the readout strip, adding a newline only when the strip lacks
  // one, followed by a summary of any timeline file beside the recording.
  const ImportedPage page = ImportOsc(PathFromUtf8(args[0]));
  if (!page.result.ok()) {
    err << "voltarc-cli import: " << args[0] << ": " << EnglishMessage(page.result) << "\n";
    return 1;
  }
  if (page.result.status == FileStatus::Truncated)
    err << "voltarc-cli import: " << args[0] << ": " << EnglishMessage(page.result) << "\n";
  const std::string strip = Render(FormatReadoutStrip(page.readouts), TextLanguage::English);
  out << English(page.logText) << "\n" << strip;
  if (!strip.empty() && strip.back() != '\n') out << "\n";
  // A timeline file beside it links a PD capture; a damaged one is only a warning.
  const pd::TimelineFileRead timeline = pd::ReadTimelineFile(PathFromUtf8(args[0]));
  if (!timeline.warning.empty())
    err << "voltarc-cli import: " << Render(timeline.warning, TextLanguage::English) << "\n";
  if (timeline.file)
    out << "timeline: " << timeline.file->events.size() << " PD events, " << timeline.file->contracts.size()
        << " contracts, capture offset " << FormatFixed(timeline.file->captureOffsetSeconds, 6) << " s"
        << (timeline.file->dataFile.empty() ? std::string() : ", capture " + timeline.file->dataFile) << "\n";
  return 0;
}

}  // namespace voltarc::cli
