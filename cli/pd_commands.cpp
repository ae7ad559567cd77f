// voltarc-cli pd: decode records, list the rows of .data files, and (with a meter) set the
// analyser mode and capture.
#include "cli/pd_commands.h"

#include "cli/cli.h"
#include "cli/commands.h"
#include "core/pd/pd_data_file.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_store.h"
#include "core/pd/pd_structured.h"
#include "core/pd/pd_text.h"
#include "core/record/recording_file.h"

namespace voltarc::cli {
namespace {

int Usage(std::ostream& err, const std::string& what) {
  err << "voltarc-cli pd: " << what << " (see --help)\n";
  return 2;
}

// Rows as the window lists them, seven columns separated by tabs.
void PrintRow(const pd::RowTexts& t, std::ostream& out) {
  for (int c = 0; c < pd::kColumnCount; ++c) out << (c ? "\t" : "") << t.text[std::size_t(c)];
  out << "\n";
}

void PrintDecode(const pd::PdCaptureRecord& rec, const pd::RequestContext& ctx, bool json, std::ostream& out) {
  if (json) out << pd::DecodeStructured(rec, ctx).Dump() << "\n";
  else out << pd::TreeText(pd::DecodeRecord(rec, ctx).roots);
}

bool LoadStore(const std::string& file, bool hide, pd::PdCaptureStore& store, std::ostream& err) {
  const pd::ImportedData d = pd::ImportData(PathFromUtf8(file));
  if (!d.result.ok()) {
    err << "voltarc-cli pd: " << file << ": " << d.result.message << "\n";
    return false;
  }
  if (!d.tailMessage.empty()) err << "voltarc-cli pd: " << file << ": " << d.tailMessage << "\n";
  store.SetHideGoodCrc(hide);
  store.Load(d.records);
  return true;
}

int Decode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  std::string error;
  if (!o.Parse(args, {"--data", "--row", "--pdo"}, {"--json", "--hide-goodcrc"}, error)) return Usage(err, error);
  const bool json = o.Has("--json");
  if (o.Has("--data")) {
    if (!o.Has("--row")) return Usage(err, "--data needs --row N");
    if (!o.positional().empty()) return Usage(err, "give either --data or the record's bytes");
    unsigned long row = 0;
    if (!ParseNumber(o.Get("--row"), 0xFFFFFFFFul, row) || row == 0) return Usage(err, "bad --row: " + o.Get("--row"));
    pd::PdCaptureStore store;
    if (!LoadStore(o.Get("--data"), o.Has("--hide-goodcrc"), store, err)) return 1;
    if (row > store.rowCount()) {
      err << "voltarc-cli pd: row " << row << " is not in the file (" << store.rowCount() << " rows)\n";
      return 1;
    }
    const std::size_t rec = store.RecordOfRow(row - 1);
    PrintDecode(store.RecordAt(rec), store.ContextOf(rec), json, out);
    return 0;
  }
  std::string text;
  for (const auto& p : o.positional()) text += p + " ";
  std::vector<std::uint8_t> bytes;
  if (!pd::ParseHexBytes(text, bytes) || bytes.empty())
    return Usage(err, "give the record as hex bytes from the kind byte on, e.g. pd decode E0 A1 61 2C 91 01 08");
  if (bytes.size() > std::size_t(pd::kRecordBytes)) return Usage(err, "a record has at most 64 bytes");
  pd::RequestContext ctx;
  if (o.Has("--pdo")) {
    unsigned long pdo = 0;
    if (!ParseNumber(o.Get("--pdo"), 0xFFFFFFFFul, pdo)) return Usage(err, "bad --pdo: " + o.Get("--pdo"));
    ctx.pdo = std::uint32_t(pdo);
  }
  PrintDecode(pd::PdCaptureRecord::FromBytes(bytes), ctx, json, out);
  return 0;
}

int Rows(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  std::string error;
  if (!o.Parse(args, {}, {"--hide-goodcrc"}, error)) return Usage(err, error);
  if (o.positional().size() != 1) return Usage(err, "pd rows takes one .data file");
  pd::PdCaptureStore store;
  if (!LoadStore(o.positional()[0], o.Has("--hide-goodcrc"), store, err)) return 1;
  for (std::size_t i = 0; i < store.rowCount(); ++i) PrintRow(store.Row(i), out);
  return 0;
}

}  // namespace

std::string PdUsage() {
  return "  pd decode [--json] [--pdo P] HEX...\n"
         "                                  decode one record given from its kind byte on\n"
         "                                  (kind, header and objects low byte first), e.g.\n"
         "                                  pd decode E0 A1 61 2C 91 01 08; prints the tree\n"
         "                                  as the analyser shows it, or with --json the\n"
         "                                  structured decode in SI units. --pdo gives the\n"
         "                                  PDO a Request names\n"
         "  pd decode --data FILE.data --row N [--hide-goodcrc] [--json]\n"
         "                                  decode row N (from 1) of a capture file\n"
         "  pd rows FILE.data [--hide-goodcrc]\n"
         "                                  print the rows an import lists, seven columns\n"
         "                                  separated by tabs\n";
}

int CmdPd(const std::vector<std::string>& args, const GlobalOptions& global, std::ostream& out, std::ostream& err) {
  (void)global;
  if (args.empty()) return Usage(err, "pd needs a subcommand: decode, rows");
  const std::string sub = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (sub == "decode") return Decode(rest, out, err);
  if (sub == "rows") return Rows(rest, out, err);
  return Usage(err, "unknown pd subcommand " + sub);
}

}  // namespace voltarc::cli
