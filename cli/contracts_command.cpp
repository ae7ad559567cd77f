// voltarc-cli contracts: the PD contracts of a saved recording and its capture.
#include <iostream>

#include "cli/cli.h"
#include "cli/commands.h"
#include "core/pd/contracts.h"
#include "core/pd/pd_data_file.h"
#include "core/pd/timeline_file.h"
#include "core/record/recording_file.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {
namespace {

// The contracts come from a PD capture when one is found, worked out against the recording's
// points with the timeline's clock offset; without a capture they are the ones saved in the
// timeline file. With neither the command fails. Output is CSV unless --json is given.
int RunContracts(const CommandCall& c) {
  const auto& args = c.options.positional();
  const std::string& osc = args[0];
  const ImportedPage page = ImportOsc(PathFromUtf8(osc));
  // An unreadable recording stops the command, while a damaged timeline file below only adds a
  // warning.
  if (!page.result.ok()) return c.Fail(osc + ": " + Render(page.result.message, TextLanguage::English));
  const pd::TimelineFileRead timeline = pd::ReadTimelineFile(PathFromUtf8(osc));
  if (!timeline.warning.empty()) c.err << "voltarc-cli contracts: " << Render(timeline.warning, TextLanguage::English) << "\n";

  // The capture: named on the command line, else the one the timeline file names beside it.
  std::filesystem::path data;
  if (args.size() > 1) {
    data = PathFromUtf8(args[1]);
  } else if (timeline.file && !timeline.file->dataFile.empty()) {
    const std::filesystem::path beside = PathFromUtf8(osc).parent_path() / PathFromUtf8(timeline.file->dataFile);
    // The error_code overload keeps a failing existence check from throwing; it just leaves data
    // empty.
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) data = beside;
  }
  std::vector<pd::Contract> contracts;
  if (!data.empty()) {
    const pd::ImportedData d = pd::ImportData(data);
    if (!d.result.ok()) return c.Fail(Utf8FromPath(data) + ": " + d.result.Message(TextLanguage::English));
    pd::PdCaptureStore store;
    store.Load(d.records);
    // With no timeline file the offset stays 0, meaning the capture is taken to start at the same
    // instant as the recording.
    double offset = 0;
    if (timeline.file) {
      offset = timeline.file->captureOffsetSeconds;
    } else {
      c.err << "voltarc-cli contracts: no timeline file beside " << osc
            << ": the capture is taken to start with the recording\n";
    }
    contracts = pd::WorkOutContracts(store, offset, pd::SamplesOf(page.points));
  } else if (timeline.file) {
    contracts = timeline.file->contracts;
  } else {
    return c.Fail("no PD capture: name the .data file, or keep the recording's timeline file (" +
                  Utf8FromPath(pd::TimelineFilePath(PathFromUtf8(osc)).filename()) + ") beside it");
  }
  if (c.options.Has("--json")) c.out << pd::ContractsJson(contracts).Dump() << "\n";
  else c.out << pd::ContractsCsv(contracts);
  return kExitOk;
}

}  // namespace

const CommandSpec kContractsCommand{
    "contracts",
    "the PD contracts of a saved recording and what each delivered",
    "contracts IN.osc [IN.data] [--json]",
    "  --json  print JSON instead of CSV\n"
    "Each explicit contract (from the PS_RDY after an accepted Request to the next one, a\n"
    "Hard Reset, a detach or the end) with its PDO, start, duration, Accept to PS_RDY,\n"
    "PS_RDY to VBUS settled, VBUS and IBUS mean/min/max, energy (Wh), charge (Ah) and two\n"
    "checks: VBUS outside the tolerance (fixed supplies +-5 % of the PDO's voltage, PPS and\n"
    "AVS +-5 % of the requested voltage) and current above the requested maximum. The\n"
    "clocks of the recording and the capture are linked by the timeline file that\n"
    "`record --pd` writes beside the recording (IN.timeline.json); without IN.data the\n"
    "capture it names is used, or the contracts it holds.",
    {}, {"--json"}, 1, 2, RunContracts};

}  // namespace voltarc::cli
