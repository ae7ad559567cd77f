// voltarc-cli pd: decode records, list the rows of .data files, and (with a meter) set the
// analyser mode and capture.
#include "cli/pd_commands.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "cli/cli.h"
#include "cli/commands.h"
#include "core/pd/pd_analyser.h"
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

constexpr int kIdentifyTimeoutMs = 3000;
constexpr int kSendRetryMs = 20;
constexpr int kModeReportTimeoutMs = 2000;
constexpr double kDefaultCaptureSeconds = 10;

// The analyser's window, headless: it remembers the mode report and prints message boxes.
class CliPdView final : public pd::PdAnalyserView {
 public:
  explicit CliPdView(std::ostream& err) : err_(err) {}
  void CheckModeRadio(pd::PdMode m) override { reported = m; }
  void EnableControl(pd::PdControl, bool) override {}
  void RowsChanged() override {}
  void ShowDecode(const pd::DecodedRecord&) override {}
  void ShowMessage(const std::string&, const std::string& text) override { err_ << "voltarc-cli pd: " << text << "\n"; }
  std::optional<pd::PdMode> reported;

 private:
  std::ostream& err_;
};

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A connected analyser over the CLI runtime.
struct Session {
  Runtime rt;
  CliPdView view;
  std::unique_ptr<SteadyTimers> timers;
  std::optional<pd::PdAnalyser> analyser;
  std::vector<ReplyRouter::Registration> registrations;

  Session(const GlobalOptions& g, std::ostream& err) : rt(g), view(err) {}
  ~Session() {
    if (analyser) rt.session().RemoveListener(&*analyser);
  }

  // Opens the meter and waits for its identification; false with a message on failure.
  bool Open(std::ostream& err) {
    std::string error;
    if (!rt.OpenTrace(error)) {
      err << "voltarc-cli: " << error << "\n";
      return false;
    }
    timers = rt.MakeTimers([this](int id) {
      if (analyser) analyser->OnTimer(id);
    });
    analyser.emplace(rt.connection().sender(), *timers, view, rt.log(), rt.clock(), SteadySeconds);
    registrations = analyser->RegisterReplies(rt.router());
    rt.session().AddListener(&*analyser);
    rt.Start();
    if (!rt.link().connected()) {
      err << rt.NoMeterMessage() << "\n";
      return false;
    }
    if (rt.session().bootloaderMode()) {
      err << "voltarc-cli pd: the meter is in its bootloader\n";
      return false;
    }
    if (!rt.RunUntil([&] { return analyser->captureEnabled(); }, kIdentifyTimeoutMs)) {
      err << "voltarc-cli pd: the meter did not answer the identification\n";
      return false;
    }
    return true;
  }

  // Sends until the link takes it (a poll may hold the one write slot for a moment).
  bool SendUntilTaken(const std::function<Result<int>()>& send, std::ostream& err) {
    std::optional<LinkError> last;
    const bool taken = rt.RunUntil(
        [&] {
          Result<int> r = send();
          if (r.ok()) return true;
          last = r.error();
          if (last->kind != LinkErrorKind::Busy) return true;
          rt.RunUntil([] { return false; }, kSendRetryMs);
          return false;
        },
        kModeReportTimeoutMs);
    if (!taken || (last && last->kind != LinkErrorKind::Busy && !rt.link().connected())) {
      err << "voltarc-cli pd: " << (last ? last->Message() : std::string("the meter did not take the request")) << "\n";
      return false;
    }
    return true;
  }

  bool SetMode(pd::PdMode mode, std::ostream& err) {
    return SendUntilTaken([&] { return analyser->ChooseMode(mode); }, err);
  }
};

bool ParseSeconds(const std::string& s, double& v) {
  try {
    std::size_t used = 0;
    v = std::stod(s, &used);
    return used == s.size() && std::isfinite(v) && v > 0;
  } catch (...) {
    return false;
  }
}

int Mode(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return Usage(err, "pd mode takes one of idle, sniffer, monitor, emarker");
  const auto mode = pd::ParsePdMode(args[0]);
  if (!mode) return Usage(err, "unknown mode " + args[0] + " (idle, sniffer, monitor, emarker)");
  Session s(g, err);
  if (!s.Open(err) || !s.SetMode(*mode, err)) return 1;
  s.view.reported.reset();
  if (!s.SendUntilTaken([&] { return s.analyser->QueryMode(); }, err)) return 1;
  if (!s.rt.RunUntil([&] { return s.view.reported.has_value(); }, kModeReportTimeoutMs)) {
    err << "voltarc-cli pd: the meter did not report its mode\n";
    return 1;
  }
  out << "mode: " << pd::PdModeName(*s.view.reported) << "\n";
  return *s.view.reported == *mode ? 0 : 1;
}

int Capture(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  std::string error;
  if (!o.Parse(args, {"--seconds", "--count", "--data", "--mode"}, {"--hide-goodcrc", "--json"}, error))
    return Usage(err, error);
  if (!o.positional().empty()) return Usage(err, "unexpected argument " + o.positional()[0]);
  double seconds = kDefaultCaptureSeconds;
  if (o.Has("--seconds") && !ParseSeconds(o.Get("--seconds"), seconds)) return Usage(err, "bad --seconds: " + o.Get("--seconds"));
  unsigned long count = 0;
  if (o.Has("--count") && (!ParseNumber(o.Get("--count"), 1000000000ul, count) || count == 0))
    return Usage(err, "bad --count: " + o.Get("--count"));
  pd::PdMode mode = pd::PdMode::Sniffer;
  if (o.Has("--mode")) {
    const auto m = pd::ParsePdMode(o.Get("--mode"));
    if (!m) return Usage(err, "unknown mode " + o.Get("--mode") + " (idle, sniffer, monitor, emarker)");
    mode = *m;
  }
  const bool json = o.Has("--json");
  Session s(g, err);
  if (!s.Open(err)) return 1;
  s.analyser->SetHideGoodCrc(o.Has("--hide-goodcrc"));
  if (!s.SetMode(mode, err)) return 1;
  const pd::PdCaptureStore& store = s.analyser->store();
  // Text rows are printed once the next row exists, as hiding may still fold a GoodCRC
  // into the last one; messages (JSON) as they arrive.
  std::size_t printed = 0;
  auto emit = [&](bool final) {
    if (json) {
      for (; printed < store.recordCount() && (!count || printed < count); ++printed)
        out << pd::DecodeStructured(store.RecordAt(printed), store.ContextOf(printed)).Dump() << "\n";
    } else {
      const std::size_t ready = final ? store.rowCount() : (store.rowCount() ? store.rowCount() - 1 : 0);
      for (; printed < ready && (!count || printed < count); ++printed) PrintRow(store.Row(printed), out);
    }
    out.flush();
    return count && printed >= count;
  };
  s.rt.RunUntil([&] { return emit(false); }, int(std::lround(seconds * 1000)));
  emit(true);
  if (o.Has("--data")) {
    const pd::DataFileResult w = pd::WriteDataFile(PathFromUtf8(o.Get("--data")), store.records());
    if (!w.ok()) {
      err << "voltarc-cli pd: " << o.Get("--data") << ": " << w.message << "\n";
      return 1;
    }
  }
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
         "                                  separated by tabs\n"
         "  pd mode idle|sniffer|monitor|emarker\n"
         "                                  set the analyser mode, print the meter's report\n"
         "  pd capture [--mode M] [--seconds S] [--count N] [--hide-goodcrc] [--json]\n"
         "             [--data FILE]\n"
         "                                  set mode M (default sniffer) and print each row\n"
         "                                  (seven columns, tabs) or with --json each message\n"
         "                                  decoded, for S seconds (default 10) or N rows;\n"
         "                                  --data also writes the captured records\n";
}

int CmdPd(const std::vector<std::string>& args, const GlobalOptions& global, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "pd needs a subcommand: decode, rows, mode, capture");
  const std::string sub = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (sub == "decode") return Decode(rest, out, err);
  if (sub == "rows") return Rows(rest, out, err);
  if (sub == "mode") return Mode(rest, global, out, err);
  if (sub == "capture") return Capture(rest, global, out, err);
  return Usage(err, "unknown pd subcommand " + sub);
}

namespace {
int RunPd(const CommandCall& c) { return CmdPd(c.args, c.global, c.out, c.err); }
const std::string kPdDetails = PdUsage();  // defined above the command entry, so it is initialized first
}  // namespace

const CommandSpec kPdCommand{
    "pd",
    "USB Power Delivery: decode records and capture files, set the analyser mode, capture",
    "pd decode [--json] [--pdo P] HEX...\n"
    "pd decode --data FILE.data --row N [--hide-goodcrc] [--json]\n"
    "pd rows FILE.data [--hide-goodcrc]\n"
    "pd mode idle|sniffer|monitor|emarker\n"
    "pd capture [--mode M] [--seconds S] [--count N] [--hide-goodcrc] [--json] [--data FILE]",
    kPdDetails,
    {},
    {},
    0,
    0,
    RunPd,
    true,
};

}  // namespace voltarc::cli
