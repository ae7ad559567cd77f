// voltarc-cli pd: decode records, list the rows of .data files, and (with a meter) set the
// analyser mode and capture.
#include "cli/pd_commands.h"
#include "core/base/number_format.h"

#include <chrono>
#include <new>
#include <cmath>
#include <optional>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/headless_pd.h"
#include "core/pd/pd_analyser.h"
#include "core/pd/pd_commands.h"
#include "core/pd/pd_data_file.h"
#include "core/pd/pd_decode.h"
#include "core/pd/pd_request_job.h"
#include "core/pd/pd_store.h"
#include "core/pd/pd_structured.h"
#include "core/pd/pd_text.h"
#include "core/record/recording_file.h"
#include "core/text/catalogue.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {
namespace {

// Writes the message after the command's prefix and returns 2, the exit status for bad arguments.
// Every argument check in this file returns through it, so a usage error never reaches the meter.
int Usage(std::ostream& err, const std::string& what) {
  err << "voltarc-cli pd: " << what << " (see --help)\n";
  return 2;
}

// Rows as the window lists them, seven columns separated by tabs.
void PrintRow(const pd::RowTexts& t, std::ostream& out) {
  // A tab goes before every column except the first, so a row has no leading or trailing tab. Each
  // cell is rendered in English whatever the catalogue's other languages hold.
  for (int c = 0; c < pd::kColumnCount; ++c)
    out << (c ? "\t" : "") << Render(t.text[std::size_t(c)], TextLanguage::English);
  out << "\n";
}

// With --json each record becomes one line of structured output, so callers can read it line by
// line. Otherwise the decoded tree's roots are rendered as the analyser's indented text.
void PrintDecode(const pd::PdCaptureRecord& rec, const pd::RequestContext& ctx, bool json, std::ostream& out) {
  if (json) out << pd::DecodeStructured(rec, ctx).Dump() << "\n";
  else out << pd::TreeText(pd::DecodeRecord(rec, ctx).roots, TextLanguage::English);
}

// Imports a .data file into `store` and reports on `err`; false means nothing usable was loaded
// and the caller exits with 1. The hide setting is applied before Load so it is in place when the
// records are turned into rows.
bool LoadStore(const std::string& file, bool hide, pd::PdCaptureStore& store, std::ostream& err) {
  const auto english = [](const Text& text) { return Render(text, TextLanguage::English); };
  // The import reports failure in `result` rather than by throwing, so its message can be printed
  // with the file name.
  const pd::ImportedData d = pd::ImportData(PathFromUtf8(file));
  if (!d.result.ok()) {
    err << "voltarc-cli pd: " << file << ": " << english(d.result.message) << "\n";
    return false;
  }
  store.SetHideGoodCrc(hide);
  // A file too large to hold raises bad_alloc inside Load; catching it turns that into the usual
  // one-line error and a false return instead of ending the process.
  try {
    store.Load(d.records);
  } catch (const std::bad_alloc&) {
    err << "voltarc-cli pd: " << file << ": " << english(pd::OutOfMemoryResult().message) << "\n";
    return false;
  }
  // A tail message is a warning only: the records that did load are kept and the function still
  // returns true.
  if (!d.tailMessage.empty()) err << "voltarc-cli pd: " << file << ": " << english(d.tailMessage) << "\n";
  return true;
}

// Decodes either row N of a capture file (--data with --row) or one record typed as hex bytes.
// With --pdo, a Request in the typed record can name the PDO it asks for.
int Decode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--data", "--row", "--pdo"}, {"--json", "--hide-goodcrc"}); !parsed)
    return Usage(err, parsed.error().what);
  const bool json = o.Has("--json");
  if (o.Has("--data")) {
    if (!o.Has("--row")) return Usage(err, "--data needs --row N");
    if (!o.positional().empty()) return Usage(err, "give either --data or the record's bytes");
    unsigned long row = 0;
    // Rows are numbered from 1 as the window lists them, so 0 is refused along with anything that
    // is not a number up to 0xFFFFFFFF.
    if (!ParseNumber(o.Get("--row"), 0xFFFFFFFFul, row) || row == 0) return Usage(err, "bad --row: " + o.Get("--row"));
    pd::PdCaptureStore store;
    if (!LoadStore(o.Get("--data"), o.Has("--hide-goodcrc"), store, err)) return 1;
    // A row past the end is a fact about the file, not a usage error, so it exits with 1 and gives
    // the row count.
    if (row > store.rowCount()) {
      err << "voltarc-cli pd: row " << row << " is not in the file (" << store.rowCount() << " rows)\n";
      return 1;
    }
    // Rows and records are counted apart, since hiding GoodCRC can fold records into fewer rows.
    // So the row index (for example --row 3 → 2) is mapped to its record before decoding.
    const std::size_t rec = store.RecordOfRow(row - 1);
    PrintDecode(store.RecordAt(rec), store.ContextOf(rec), json, out);
    return 0;
  }
  std::string text;
  // The positional arguments are joined with spaces into one text, so the bytes may be given as
  // separate arguments.
  for (const auto& p : o.positional()) text += p + " ";
  std::vector<std::uint8_t> bytes;
  if (!pd::ParseHexBytes(text, bytes) || bytes.empty())
    return Usage(err, "give the record as hex bytes from the kind byte on, e.g. pd decode E0 A1 61 2C 91 01 08");
  // A record never exceeds kRecordBytes, so more bytes than that are refused before any length
  // check.
  if (bytes.size() > std::size_t(pd::kRecordBytes)) return Usage(err, "a record has at most 64 bytes");
  // RecordBytesNeeded works out from the kind and header how long the record must be. Each branch
  // below only explains the refusal, from the most specific cause to the header count.
  if (const std::size_t need = pd::RecordBytesNeeded(bytes); bytes.size() < need) {
    // A record cut short would read as another message (E0 A1 as a GoodCRC): refused.
    const std::string given = std::to_string(bytes.size()) + " byte" + (bytes.size() == 1 ? "" : "s");
    if (bytes[0] == std::uint8_t(pd::RecordKind::Vooc))
      return Usage(err, "the record is cut short: a VOOC record has 6 bytes, " + given + " given");
    // This check must come before the header is read below: with fewer than three bytes, bytes[2]
    // would lie past the end of the vector.
    if (bytes.size() < std::size_t(pd::kObjectsOffset))
      return Usage(err, "the record is cut short: " + given + ", but its kind and message header take 3");
    // The message header is stored low byte first. For example, bytes[1] = 0xA1 and bytes[2] =
    // 0x61 give 0x61A1, from which the object count field is taken.
    const int objects = int(pd::header::kObjectCount.Of(std::uint16_t(bytes[1] | bytes[2] << 8)));
    return Usage(err, "the record is cut short: " + given + ", but its header announces " + std::to_string(objects) +
                          " data object" + (objects == 1 ? "" : "s") + " (" + std::to_string(need) + " bytes)");
  }
  // Without --pdo the context keeps its defaults.
  pd::RequestContext ctx;
  if (o.Has("--pdo")) {
    unsigned long pdo = 0;
    if (!ParseNumber(o.Get("--pdo"), 0xFFFFFFFFul, pdo)) return Usage(err, "bad --pdo: " + o.Get("--pdo"));
    ctx.pdo = std::uint32_t(pdo);
  }
  PrintDecode(pd::PdCaptureRecord::FromBytes(bytes), ctx, json, out);
  return 0;
}

// Prints every row of exactly one capture file, with GoodCRC hidden if asked. An import failure
// exits with 1.
int Rows(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {}, {"--hide-goodcrc"}); !parsed) return Usage(err, parsed.error().what);
  if (o.positional().size() != 1) return Usage(err, "pd rows takes one .data file");
  pd::PdCaptureStore store;
  if (!LoadStore(o.positional()[0], o.Has("--hide-goodcrc"), store, err)) return 1;
  for (std::size_t i = 0; i < store.rowCount(); ++i) PrintRow(store.Row(i), out);
  return 0;
}

// How long Mode waits for the meter's answer to its mode query.
constexpr int kModeReportTimeoutMs = 2000;
// Used when --seconds is not given.
constexpr double kDefaultCaptureSeconds = 10;

// A connected analyser and its commands over the CLI runtime.
struct Session {
  // Declared before `pd`, so it is constructed first: `pd`'s initializer calls EnablePd on it.
  Runtime rt;
  // A reference into the runtime's PD support, valid for as long as `rt` lives.
  HeadlessPd& pd;

  Session(const GlobalOptions& g, std::ostream& err) : rt(g), pd(rt.EnablePd(err, "voltarc-cli pd: ")) {}

  pd::PdAnalyser& analyser() { return pd.analyser(); }
  pd::PdCommands& commands() { return pd.commands(); }

  // Opens the meter and waits until the analyser can capture; false with a message on failure.
  bool Open(std::ostream& err) { return rt.Open(MeterNeeds{MeterReady::Analyser, {}, kMeterWaitMs, "pd"}, err) == 0; }

  // Sends until the link takes it (a poll may hold the one write slot for a moment).
  bool SendUntilTaken(const std::function<LinkResult<int>()>& send, std::ostream& err) {
    // A refusal carries the meter's own reason. If it is absent, the request simply was not taken
    // within the helper's attempts.
    const HeadlessPd::Sent sent = pd.SendUntilTaken(send);
    if (!sent.taken) {
      err << "voltarc-cli pd: "
          << (sent.refused ? sent.refused->Message() : std::string("the meter did not take the request")) << "\n";
      return false;
    }
    return true;
  }

  // The mode request is retried like any other send until the link accepts it. A refusal or no
  // take returns false with the message already printed.
  bool SetMode(pd::PdMode mode, std::ostream& err) {
    return SendUntilTaken([&] { return pd.session().ChooseMode(mode); }, err);
  }
};

// Accepts a positive, finite number of seconds that takes up the whole string: "2.5" and "1e1"
// pass, while "10s", "0", "-1" and "inf" fail. stod throws on text with no number or on a value
// out of range, and that also yields false.
bool ParseSeconds(const std::string& s, double& v) {
  try {
    std::size_t used = 0;
    v = std::stod(s, &used);
    return used == s.size() && std::isfinite(v) && v > 0;
  } catch (...) {
    return false;
  }
}

// Prints the captured messages from the start (or from a point given by From): text rows once the next row
// exists, as hiding may still fold a GoodCRC into the last one; messages (JSON) as they
// arrive. `count` (0: all) limits what is printed.
class RowPrinter {
 public:
  RowPrinter(const pd::PdCaptureStore& store, bool json, std::size_t count, std::ostream& out)
      : store_(store), json_(json), count_(count), out_(out) {}
  // Starts printing at the current end of the store, so earlier traffic is skipped. JSON walks
  // records and text walks rows, so the matching index is taken. `first_` is set to the same point
  // so that printed() counts only what follows.
  void From(std::size_t record, std::size_t row) {
    printed_ = json_ ? record : row;
    first_ = printed_;
  }
  // True once `count` were printed.
  bool Emit(bool final) {
    // A count of 0 means no limit. For example, with count 5 and first_ 0, printing stops once
    // printed_ reaches 5.
    auto more = [&] { return !count_ || printed_ - first_ < count_; };
    if (json_) {
      for (; printed_ < store_.recordCount() && more(); ++printed_)
        out_ << pd::DecodeStructured(store_.RecordAt(printed_), store_.ContextOf(printed_)).Dump() << "\n";
    } else {
      // Until the final call the newest row is held back, since a GoodCRC may still fold into it.
      // For example, with 4 rows, rows 0 to 2 are printed now and row 3 only at the final call. An
      // empty store gives 0 rather than wrapping below zero.
      const std::size_t ready = final ? store_.rowCount() : (store_.rowCount() ? store_.rowCount() - 1 : 0);
      for (; printed_ < ready && more(); ++printed_) PrintRow(store_.Row(printed_), out_);
    }
    // Flushing lets output appear while the capture is still running.
    out_.flush();
    // With no count this never becomes true, so a RunUntil driven by it lasts its full time.
    return !more();
  }
  std::size_t printed() const { return printed_ - first_; }

 private:
  const pd::PdCaptureStore& store_;
  bool json_;
  std::size_t count_;
  std::ostream& out_;
  // `printed_` is the index of the next record or row to print; `first_` is where this printer
  // started.
  std::size_t printed_ = 0, first_ = 0;
};

// What may be heard in another mode, when a capture heard nothing.
const char* NothingCapturedHint(pd::PdMode mode) {
  switch (mode) {
    case pd::PdMode::Idle:
      return "idle mode takes no part in PD: use --mode sniffer for a charger, --mode monitor for two devices "
             "negotiating through the meter";
    case pd::PdMode::Sniffer:
      return "there the meter is the sink of a charger on its port; two devices negotiating through the meter are "
             "heard with --mode monitor";
    case pd::PdMode::Monitor:
      return "that hears two devices negotiating through the meter; a charger alone on its port is heard with "
             "--mode sniffer";
    case pd::PdMode::EMarker:
      return "a cable speaks only when asked: pd send discover-identity --cable; a charger is heard with --mode "
             "sniffer, two devices negotiating through the meter with --mode monitor";
  }
  // Reached only for a value outside the four listed modes; an empty hint then ends the message.
  return "";
}

// Sets the mode, then asks the meter which mode it is in and prints that report. Exits with 1 when
// the report differs from the requested mode, even though it was printed.
int Mode(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return Usage(err, "pd mode takes one of idle, sniffer, monitor, emarker");
  const auto mode = pd::ParsePdMode(args[0]);
  if (!mode) return Usage(err, "unknown mode " + args[0] + " (idle, sniffer, monitor, emarker)");
  Session s(g, err);
  if (!s.Open(err) || !s.SetMode(*mode, err)) return 1;
  // The old report is cleared before the query, so the wait below sees the answer to this query
  // and not a value heard earlier.
  s.pd.ForgetReportedMode();
  if (!s.SendUntilTaken([&] { return s.analyser().QueryMode(); }, err)) return 1;
  if (!s.rt.RunUntil([&] { return s.pd.reportedMode().has_value(); }, kModeReportTimeoutMs)) {
    err << "voltarc-cli pd: the meter did not report its mode\n";
    return 1;
  }
  out << "mode: " << pd::PdModeName(*s.pd.reportedMode()) << "\n";
  return *s.pd.reportedMode() == *mode ? 0 : 1;
}

// Captures in the chosen mode (sniffer by default) for the given seconds or until --count items
// are printed. It can then write what was listed to a .data file.
int Capture(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--seconds", "--count", "--data", "--mode"}, {"--hide-goodcrc", "--json"});
      !parsed)
    return Usage(err, parsed.error().what);
  if (!o.positional().empty()) return Usage(err, "unexpected argument " + o.positional()[0]);
  double seconds = kDefaultCaptureSeconds;
  if (o.Has("--seconds") && !ParseSeconds(o.Get("--seconds"), seconds)) return Usage(err, "bad --seconds: " + o.Get("--seconds"));
  unsigned long count = 0;
  // A count is bounded at one billion. 0 is refused, since RowPrinter reads 0 as "all", which is
  // what leaving out --count already gives.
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
  // The hide setting is applied before the mode is chosen, so it holds for everything captured in
  // that mode.
  s.analyser().SetHideGoodCrc(o.Has("--hide-goodcrc"));
  if (!s.SetMode(mode, err)) return 1;
  const pd::PdCaptureStore& store = s.analyser().store();
  RowPrinter printer(store, json, count, out);
  // Seconds become milliseconds rounded to the nearest one (2.5 → 2500). The loop ends early once
  // the count is reached.
  s.rt.RunUntil([&] { return printer.Emit(false); }, int(std::lround(seconds * 1000)));
  // The final pass prints the row held back during the capture.
  printer.Emit(true);
  // An empty capture is a failure, and no file is written. The hint names the mode that might have
  // heard the traffic.
  if (store.rowCount() == 0) {
    err << "voltarc-cli pd: nothing was captured in " << seconds << " s in " << pd::PdModeName(mode) << " mode; "
        << NothingCapturedHint(mode) << (o.Has("--data") ? " (" + o.Get("--data") + " not written)" : "") << "\n";
    return 1;
  }
  if (o.Has("--data")) {
    // One record per row listed, as the analyser's export writes them.
    const std::size_t rows = json ? store.rowCount() : printer.printed();
    const pd::DataFileResult w = pd::WriteDataFile(PathFromUtf8(o.Get("--data")), store.RowRecords(0, rows));
    if (!w.ok()) {
      err << "voltarc-cli pd: " << o.Get("--data") << ": " << w.Message(TextLanguage::English) << "\n";
      return 1;
    }
  }
  return 0;
}


constexpr double kDefaultSendSeconds = 1.5;
constexpr int kAttachSettleMs = 500;  // the partner's attach exchange after a mode change

// Pairs a message name accepted on the command line with the analyser button that sends it.
struct SendWhat {
  const char* name;
  pd::PdButton button;
};
constexpr SendWhat kSendable[] = {
    {"get-source-cap", pd::PdButton::GetSourceCap},
    {"get-sink-cap", pd::PdButton::GetSinkCap},
    {"soft-reset", pd::PdButton::SoftReset},
    {"hard-reset", pd::PdButton::HardReset},
    {"discover-identity", pd::PdButton::VdmReq},
};

// Sends one message and prints what is captured after it. The mode is sniffer, or e-marker for
// discover-identity --cable, which is asked of the cable. `vdm` sends a VDM whose header is given
// in hex.
int Send(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--seconds"}, {"--cable", "--hide-goodcrc", "--json"}); !parsed)
    return Usage(err, parsed.error().what);
  const auto& pos = o.positional();
  if (pos.empty()) return Usage(err, "pd send needs a message: get-source-cap, get-sink-cap, soft-reset, hard-reset, discover-identity, vdm HEX");
  const std::string what = pos[0];
  std::optional<pd::PdButton> button;
  // A linear search of the table; a name not found leaves `button` empty.
  for (const auto& w : kSendable)
    if (what == w.name) button = w.button;
  const bool vdm = what == "vdm";
  if (!button && !vdm) return Usage(err, "unknown message " + what);
  if (pos.size() != (vdm ? 2u : 1u)) return Usage(err, vdm ? "pd send vdm takes one VDM header in hex, e.g. ff008001" : "pd send " + what + " takes no argument");
  const bool cable = o.Has("--cable");
  if (cable && what != "discover-identity") return Usage(err, "--cable belongs to discover-identity");
  // --cable keeps the discover-identity message but sends it through the e-marker button, and the
  // mode chosen below follows it.
  if (cable) button = pd::PdButton::EMarker;
  double seconds = kDefaultSendSeconds;
  if (o.Has("--seconds") && !ParseSeconds(o.Get("--seconds"), seconds)) return Usage(err, "bad --seconds: " + o.Get("--seconds"));

  Session s(g, err);
  if (!s.Open(err)) return 1;
  if (vdm) {
    // The VDM header is checked only once connected, because the analyser's commands validate it.
    // A rejected header still exits with 2, as nothing has been sent.
    const pd::VdmEdit e = s.commands().EditVdm(pos[1]);
    if (!e.accepted) return Usage(err, Render(e.warning, TextLanguage::English));
  }
  s.analyser().SetHideGoodCrc(o.Has("--hide-goodcrc"));
  if (!s.SetMode(cable ? pd::PdMode::EMarker : pd::PdMode::Sniffer, err)) return 1;
  // A predicate that is never true just runs the loop for the settle time, so the partner's attach
  // exchange passes.
  s.rt.RunUntil([] { return false; }, kAttachSettleMs);
  const pd::PdCaptureStore& store = s.analyser().store();
  RowPrinter printer(store, o.Has("--json"), 0, out);
  // Everything captured so far, including that attach exchange, is skipped, so only what follows
  // the send is printed.
  printer.From(store.recordCount(), store.rowCount());
  if (vdm) s.commands().SendVdm();
  else s.commands().Send(*button);
  // Captured traffic is printed as it arrives. The wait ends early only if the link drops.
  s.rt.RunUntil([&] {
    printer.Emit(false);
    return !s.rt.link().connected();
  }, int(std::lround(seconds * 1000)));
  printer.Emit(true);
  if (!s.rt.link().connected()) {
    err << "voltarc-cli pd: the meter went away\n";
    return 1;
  }
  if (printer.printed() == 0) {
    err << "voltarc-cli pd: nothing was captured in " << seconds << " s\n";
    return 1;
  }
  return 0;
}

// Accepts whole millivolts from 0 to 100000. Zero passes here, and each caller decides whether it
// may.
bool ParseMillivolts(const std::string& text, int& mv) {
  unsigned long v = 0;
  if (!ParseNumber(text, 100000ul, v)) return false;
  mv = int(v);
  return true;
}

// Three decimals, as in "VBUS 12.003 V".
std::string Volts3(double v) { return FormatFixed(v, 3); }

// pd request and pd sweep: one PDO, or a programmable one walked step by step.
int RunRequest(const pd::PdRequestPlan& plan, bool json, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  // Requests run in sniffer mode, where the job below sees the charger's messages.
  Session s(g, err);
  if (!s.Open(err) || !s.SetMode(pd::PdMode::Sniffer, err)) return 1;
  const bool sweep = plan.sweepToMv.has_value();
  // Gives the latest live voltage with its serial, or nothing before the first reading, when the
  // serial is still 0. The serial lets the job tell a new reading from one it has already seen.
  auto reading = [&]() -> std::optional<pd::VbusReading> {
    const auto m = s.rt.liveStore().Snapshot();
    if (m.liveSerial == 0) return std::nullopt;
    return pd::VbusReading{m.liveSerial, m.values.voltage};
  };
  // Called once per step. JSON gives one object per line; text gives the requested and measured
  // voltage for a sweep, or only VBUS for a single request.
  auto stepDone = [&](const pd::PdRequestOutcome& o) {
    if (json) {
      out << "{\"position\":" << o.position << ",\"kind\":\"" << (o.programmable ? "programmable" : "fixed")
          << "\",\"requested_mv\":" << o.requestedMv << ",\"vbus\":" << Volts3(o.vbus) << "}\n";
    } else if (sweep) {
      out << o.requestedMv << " mV\tVBUS " << Volts3(o.vbus) << " V\n";
    } else {
      out << "VBUS " << Volts3(o.vbus) << " V\n";
    }
    out.flush();
  };
  // Progress notes are text-mode only, so JSON output stays one object per line.
  auto note = [&](const std::string& line) {
    if (!json) out << line << "\n" << std::flush;
  };
  std::optional<pd::PdRequestJob> job;
  // The timers are made before the job, because the job is built with them. The callback tests
  // `job` because it exists before emplace.
  auto jobTimers = s.rt.MakeTimers([&](int id) {
    if (job) job->OnTimer(id);
  });
  job.emplace(s.commands(), *jobTimers, reading, stepDone, note);
  // `fed` is the index of the next store record to pass to the job, so each captured record
  // reaches it once and in order.
  std::size_t fed = 0;
  const pd::PdCaptureStore& store = s.analyser().store();
  job->Start(plan);
  // Each turn feeds all newly stored records. The loop stops when the job is done or the link is
  // no longer connected; -1 is given as the time limit.
  s.rt.RunUntil([&] {
    while (fed < store.recordCount()) job->OnMessage(store.RecordAt(fed++));
    return job->done() || !s.rt.link().connected();
  }, -1);
  // An unfinished job here means the loop stopped because the link went away.
  if (!job->done()) {
    err << "voltarc-cli pd: the meter went away\n";
    return 1;
  }
  if (job->failed()) {
    err << "voltarc-cli pd: " << job->failure() << "\n";
    return 1;
  }
  return 0;
}

// Requests one PDO by position, 1 to 7. For a programmable PDO, --mv gives the voltage to ask for.
int Request(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--mv"}, {"--json"}); !parsed) return Usage(err, parsed.error().what);
  if (o.positional().size() != 1) return Usage(err, "pd request takes the PDO's position (from 1)");
  unsigned long position = 0;
  if (!ParseNumber(o.positional()[0], 7ul, position) || position == 0)
    return Usage(err, "bad PDO position " + o.positional()[0] + " (1 to 7)");
  pd::PdRequestPlan plan;
  plan.position = int(position);
  if (o.Has("--mv")) {
    int mv = 0;
    if (!ParseMillivolts(o.Get("--mv"), mv)) return Usage(err, "bad --mv: " + o.Get("--mv"));
    plan.millivolts = mv;
  }
  return RunRequest(plan, o.Has("--json"), g, out, err);
}

// Walks a programmable PDO from --from to --to. Step and interval keep the plan's defaults unless
// given.
int Sweep(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--from", "--to", "--step", "--interval"}, {"--json"}); !parsed)
    return Usage(err, parsed.error().what);
  if (o.positional().size() != 1) return Usage(err, "pd sweep takes the programmable PDO's position (from 1)");
  unsigned long position = 0;
  if (!ParseNumber(o.positional()[0], 7ul, position) || position == 0)
    return Usage(err, "bad PDO position " + o.positional()[0] + " (1 to 7)");
  if (!o.Has("--from") || !o.Has("--to")) return Usage(err, "pd sweep needs --from MV and --to MV");
  pd::PdRequestPlan plan;
  plan.position = int(position);
  int from = 0, to = 0;
  if (!ParseMillivolts(o.Get("--from"), from)) return Usage(err, "bad --from: " + o.Get("--from"));
  if (!ParseMillivolts(o.Get("--to"), to)) return Usage(err, "bad --to: " + o.Get("--to"));
  plan.millivolts = from;
  plan.sweepToMv = to;
  if (o.Has("--step")) {
    int step = 0;
    // The step must be a nonzero multiple of kPpsStepMv: 100 passes, 30 and 0 are refused.
    if (!ParseMillivolts(o.Get("--step"), step) || step == 0 || step % pd::kPpsStepMv != 0)
      return Usage(err, "--step must be a positive multiple of 20 mV");
    plan.stepMv = step;
  }
  if (o.Has("--interval")) {
    double seconds = 0;
    // The interval is limited to an hour and kept in milliseconds, for example 1.5 → 1500.
    if (!ParseSeconds(o.Get("--interval"), seconds) || seconds > 3600)
      return Usage(err, "bad --interval: " + o.Get("--interval") + " (seconds, above 0)");
    plan.intervalMs = int(std::lround(seconds * 1000));
  }
  return RunRequest(plan, o.Has("--json"), g, out, err);
}

}  // namespace

// The detailed help for pd, one entry per form, with explanations in an indented column.
std::string PdUsage() {
  return "  pd decode [--json] [--pdo P] HEX...\n"
         "                                  decode one record given from its kind byte on\n"
         "                                  (kind, header and objects low byte first), e.g.\n"
         "                                  pd decode E0 A1 61 2C 91 01 08; prints the tree\n"
         "                                  as the analyser shows it, or with --json the\n"
         "                                  structured decode in SI units. --pdo gives the\n"
         "                                  PDO a Request names. A record shorter than its\n"
         "                                  header announces is refused\n"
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
         "                                  --data also writes the rows listed, one record\n"
         "                                  each, as the analyser exports them. Nothing\n"
         "                                  captured: exit 1 and the mode that might hear it\n"
         "  pd send get-source-cap|get-sink-cap|soft-reset|hard-reset|discover-identity\n"
         "          [--cable] [--seconds S] [--hide-goodcrc] [--json]\n"
         "  pd send vdm HEX [--seconds S] [--hide-goodcrc] [--json]\n"
         "                                  set sniffer mode (e-marker for discover-identity\n"
         "                                  --cable, asked on SOP'), send the message and\n"
         "                                  print what is captured in reply for S seconds\n"
         "                                  (default 1.5); vdm sends a one-object VDM with\n"
         "                                  the given 8-digit hex header\n"
         "  pd request POS [--mv MV] [--json]\n"
         "                                  in sniffer mode, get the charger's capabilities,\n"
         "                                  request PDO POS (from 1; a programmable one at MV\n"
         "                                  millivolts), wait for PS_RDY and print the bus\n"
         "                                  voltage the meter then measures: \"VBUS 12.003 V\"\n"
         "  pd sweep POS --from MV --to MV [--step MV] [--interval S] [--json]\n"
         "                                  walk programmable PDO POS from one voltage to\n"
         "                                  another in steps of 20 mV (or --step, a multiple\n"
         "                                  of 20), one request every S seconds (default 1),\n"
         "                                  printing each requested and measured voltage\n";
}

// Dispatches on the first argument and hands the remaining arguments to the subcommand. Only
// decode and rows work without the global options, as they need no meter.
int CmdPd(const std::vector<std::string>& args, const GlobalOptions& global, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "pd needs a subcommand: decode, rows, mode, capture, send, request, sweep");
  const std::string sub = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (sub == "decode") return Decode(rest, out, err);
  if (sub == "rows") return Rows(rest, out, err);
  if (sub == "mode") return Mode(rest, global, out, err);
  if (sub == "capture") return Capture(rest, global, out, err);
  if (sub == "send") return Send(rest, global, out, err);
  if (sub == "request") return Request(rest, global, out, err);
  if (sub == "sweep") return Sweep(rest, global, out, err);
  return Usage(err, "unknown pd subcommand " + sub);
}

namespace {
// Adapts the generic command call to CmdPd's arguments.
int RunPd(const CommandCall& c) { return CmdPd(c.args, c.global, c.out, c.err); }
const std::string kPdDetails = PdUsage();  // defined above the command entry, so it is initialized first
}  // namespace

// Registers pd with its one-line summary, synopsis lines and details, with RunPd as its handler.
const CommandSpec kPdCommand{
    "pd",
    "USB Power Delivery: decode records and capture files, set the analyser mode, capture, send messages, request power",
    "pd decode [--json] [--pdo P] HEX...\n"
    "pd decode --data FILE.data --row N [--hide-goodcrc] [--json]\n"
    "pd rows FILE.data [--hide-goodcrc]\n"
    "pd mode idle|sniffer|monitor|emarker\n"
    "pd capture [--mode M] [--seconds S] [--count N] [--hide-goodcrc] [--json] [--data FILE]\n"
    "pd send MESSAGE [--cable] [--seconds S] [--hide-goodcrc] [--json]\n"
    "pd request POS [--mv MV] [--json]\n"
    "pd sweep POS --from MV --to MV [--step MV] [--interval S] [--json]",
    kPdDetails,
    {},
    {},
    0,
    0,
    RunPd,
    true,
};

}  // namespace voltarc::cli
