// voltarc-cli commands on recording files: writing a recording, convert and import.
#include <cstring>
#include <iostream>

#include "cli/commands.h"
#include "core/record/recording_file.h"
#include "core/record/series_store.h"
#include "core/text/core_texts.h"

namespace voltarc::cli {
namespace {

constexpr std::size_t kExportChunkPoints = 65536;

// Streams the store through one exporter per requested file.
FileResult ExportTo(const SeriesStore& store, std::vector<std::unique_ptr<PointExporter>>& exporters) {
  for (auto& e : exporters)
    if (auto r = e->Begin(); !r.ok()) return r;
  std::vector<RecordingPoint> chunk(kExportChunkPoints);
  const std::size_t n = store.Count();
  for (std::size_t first = 0; first < n; first += chunk.size()) {
    const std::size_t count = std::min(chunk.size(), n - first);
    store.Read(first, count, chunk.data());
    for (auto& e : exporters)
      if (auto r = e->Append({chunk.data(), count}); !r.ok()) return r;
  }
  for (auto& e : exporters)
    if (auto r = e->Finish(); !r.ok()) return r;
  return MakeFileResult(FileStatus::Ok);
}

// The CLI speaks English: the file result's own message is the window's (Chinese) text.
std::string EnglishMessage(const FileResult& r) {
  const std::string cause = r.errorCode ? std::string(": ") + std::strerror(r.errorCode) : std::string();
  switch (r.status) {
    case FileStatus::Ok: return "";
    case FileStatus::Truncated: return TranslateCoreText(r.message, UiLanguage::English);
    case FileStatus::NoCurve: return "no recording to write";
    case FileStatus::EmptyPage: return "the recording is empty";
    case FileStatus::CannotCreate: return "cannot create the file" + cause;
    case FileStatus::WriteFailed: return "writing failed" + cause;
    case FileStatus::ImportWhileRecording: return "a recording is running";
    case FileStatus::CannotOpen: return "cannot open the file" + cause;
    case FileStatus::ReadFailed: return "reading failed" + cause;
    case FileStatus::NoPageLeft: return "no curve page left";
  }
  return TranslateCoreText(r.message, UiLanguage::English);
}

std::string UnixLines(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

int RunConvert(const CommandCall& c) { return CmdConvert(c.options.positional(), c.err); }
int RunImport(const CommandCall& c) { return CmdImport(c.options.positional(), c.out, c.err); }

}  // namespace

const CommandSpec kConvertCommand{
    "convert",
    "convert a recording file to the CSV that the window's export writes",
    "convert IN.osc OUT.csv",
    "OUT.csv is replaced only once it is completely written.",
    {}, {}, 2, 2, RunConvert};

const CommandSpec kImportCommand{
    "import",
    "print the file line and the readout strip of a recording file",
    "import IN.osc",
    "",
    {}, {}, 1, 1, RunImport};

int WriteRecordingFiles(const SeriesStore& store, const std::string& oscPath, const std::string& csvPath,
                        std::ostream& err) {
  std::vector<std::unique_ptr<PointExporter>> exporters;
  if (!oscPath.empty()) exporters.push_back(MakeOscExporter(PathFromUtf8(oscPath)));
  if (!csvPath.empty()) exporters.push_back(std::make_unique<CsvExporter>(PathFromUtf8(csvPath)));
  const FileResult r = ExportTo(store, exporters);
  if (!r.ok()) {
    err << "voltarc-cli record: " << EnglishMessage(r) << "\n";
    return 1;
  }
  return 0;
}

int CmdConvert(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 2) {
    err << "voltarc-cli convert: usage: convert IN.osc OUT.csv\n";
    return 2;
  }
  const FileResult r = ConvertOscToCsv(PathFromUtf8(args[0]), PathFromUtf8(args[1]));
  if (!r.ok()) {
    err << "voltarc-cli convert: " << args[0] << ": " << EnglishMessage(r) << "\n";
    return 1;
  }
  if (r.status == FileStatus::Truncated) err << "voltarc-cli convert: " << args[0] << ": " << EnglishMessage(r) << "\n";
  return 0;
}

int CmdImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "voltarc-cli import: usage: import IN.osc\n";
    return 2;
  }
  const ImportedPage page = ImportOsc(PathFromUtf8(args[0]));
  if (!page.result.ok()) {
    err << "voltarc-cli import: " << args[0] << ": " << EnglishMessage(page.result) << "\n";
    return 1;
  }
  if (page.result.status == FileStatus::Truncated)
    err << "voltarc-cli import: " << args[0] << ": " << EnglishMessage(page.result) << "\n";
  const std::string strip = TranslateCoreText(FormatReadoutStrip(page.readouts), UiLanguage::English);
  out << UnixLines(TranslateCoreText(page.logText, UiLanguage::English)) << "\n" << strip;
  if (!strip.empty() && strip.back() != '\n') out << "\n";
  return 0;
}

}  // namespace voltarc::cli
