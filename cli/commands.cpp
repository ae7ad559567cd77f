/*
 * Implements the command table and the simpler subcommands: option parsing into CommandOptions,
 * typo suggestions by edit distance, listing meters, building a frame without sending it, sending
 * one frame and collecting its replies, identifying the meter and printing live readings.
 * RunCommand finds a CommandSpec by name in kCommandTable and hands it to Dispatch, whose Run*
 * adapters turn a CommandCall back into the Cmd* signatures. Commands that talk to a meter build a
 * Runtime, open it to a MeterReady level and end with FinishTrace, so a wire trace that failed to
 * write turns success into status 1. Bad options give status 2.
 */
#include "cli/commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iomanip>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "cli/cli.h"
#include "cli/pd_commands.h"
#include "cli/maint_commands.h"
#include "core/base/number_format.h"
#include "core/link/device_choice.h"
#include "core/link/frame.h"
#include "core/pd/pd_json.h"
#include "core/link/layouts.h"
#include "core/link/sender.h"
#include "core/link/wire_trace.h"

namespace voltarc::cli {

namespace {

// How long send keeps collecting replies after its frame went out, unless --wait-ms overrides it.
constexpr int kDefaultSendWaitMs = 500;

// Zero-padded uppercase hex of at least four digits, as vendor and product ids are shown: 0x2E
// gives "002E".
std::string Hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

// The application frame fields shared by frame and send; the address stays 0 and the payload empty
// when their options are absent.
struct FrameArgs {
  std::uint8_t cmd = 0;
  std::uint16_t addr = 0;
  std::vector<unsigned char> payload;
};

// --cmd is required and must fit 0..0xFF, --addr is optional and must fit 0..0xFFFF, and --payload
// must be valid hex; every error names the bad text and the allowed range. The payload limit
// depends on the command: --cmd 0x10 --payload "01 02" gives two bytes against a limit of 1 and is
// refused.
Result<FrameArgs, UsageError> ParseFrameArgs(const CommandOptions& o) {
  FrameArgs f;
  unsigned long v;
  if (!o.Has("--cmd")) return UsageError{"--cmd is required"};
  if (!ParseNumber(o.Get("--cmd"), 0xFF, v)) return UsageError{"bad --cmd value: " + o.Get("--cmd") + " (0 to 0xFF)"};
  f.cmd = std::uint8_t(v);
  if (o.Has("--addr")) {
    if (!ParseNumber(o.Get("--addr"), 0xFFFF, v))
      return UsageError{"bad --addr value: " + o.Get("--addr") + " (0 to 0xFFFF)"};
    f.addr = std::uint16_t(v);
  }
  if (o.Has("--payload") && !ParseHexBytes(o.Get("--payload"), f.payload))
    return UsageError{"bad --payload hex: " + o.Get("--payload")};
  // Identify carries just its one code byte; every other command may carry up to 59 payload bytes.
  const std::size_t max = f.cmd == std::uint8_t(proto::Cmd::Identify) ? 1 : 59;
  if (f.payload.size() > max) return UsageError{"payload too long: at most " + std::to_string(max) + " bytes"};
  return f;
}

// Live readings printer: text or JSON lines.
class LivePrinter {
 public:
  // A negative count means no limit; CmdLive passes -1 when --count was not given.
  LivePrinter(std::ostream& out, bool json, long count) : out_(out), json_(json), count_(count) {}
  // JSON mode adds fields read straight from the raw reply through the layout for its index:
  // recording and pd_present are bit 0 of their fields and pd_revision the low two bits. Text mode
  // prints fixed decimals.
  void Print(const LiveMeasurement& m, const ReplyView& reply) {
    // Readings that arrive after the limit but before RunUntil sees done() are dropped, so the
    // output never exceeds --count lines.
    if (count_ >= 0 && printed_ >= count_) return;
    const LiveValues& v = m.values;
    const layout::LiveLayout* L = layout::LiveLayoutFor(reply.index());
    // A reply whose index has no live layout is skipped before printed_ grows, so it does not
    // count toward --count.
    if (!L) return;
    const std::span<const std::uint8_t> r(reply.raw().data(), reply.raw().size());
    if (json_) {
      out_ << "{\"voltage\":" << FormatShortest(v.voltage) << ",\"current\":" << FormatShortest(v.current)
           << ",\"power\":" << FormatShortest(v.power) << ",\"temperature\":" << FormatShortest(v.temperature)
           << ",\"dplus\":" << FormatShortest(v.dPlus) << ",\"dminus\":" << FormatShortest(v.dMinus)
           << ",\"rate_index\":" << layout::Raw(r, L->rateIndex)
           << ",\"recording\":" << ((layout::Raw(r, L->status) & 1) ? "true" : "false")
           << ",\"pd_present\":" << ((layout::Raw(r, L->pdPresent) & 1) ? "true" : "false")
           << ",\"pd_revision\":" << (layout::Raw(r, L->pdRevision) & 3) << "}\n";
    } else {
      char line[200];
      std::snprintf(line, sizeof line, "%.6f V  %.6f A  %.6f W  %.1f C  D+ %.3f V  D- %.3f V\n", v.voltage,
                    v.current, v.power, v.temperature, v.dPlus, v.dMinus);
      out_ << line;
    }
    // Flushed per reading so a pipe or log sees each line as it arrives, not when the buffer
    // fills.
    out_.flush();
    ++printed_;
  }
  // Never true without a limit: live then runs until interrupted or the meter is found in its
  // bootloader.
  bool done() const { return count_ >= 0 && printed_ >= count_; }

 private:
  std::ostream& out_;
  bool json_;
  long count_;
  long printed_ = 0;
};

}  // namespace

// Any open error other than NotFound means a meter was found but could not be used, so its own
// message is more useful than the generic one-argument report with its hints.
void ReportNoMeter(std::ostream& err, Runtime& rt) {
  const auto& e = rt.session().openError();
  if (e && e->kind != LinkErrorKind::NotFound)
    err << e->Message() << "\n";  // the meter is there: say why it cannot be used
  else
    ReportNoMeter(err);
}

// Every command that opened a Runtime returns this as its last status, so a successful run still
// exits 1 when the trace was incomplete.
int FinishTrace(Runtime& rt, std::ostream& err) {
  const Status<FileError> trace = rt.TraceStatus();
  if (trace) return 0;
  err << "voltarc-cli: the wire trace could not be written: " << trace.error().Message() << "\n";
  return 1;
}

namespace {

// Edits (insert, delete, replace, swap two neighbours) from `a` to `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment table: d[i][j] is the number of edits turning the first i characters
  // of a into the first j of b; the first row and column count pure inserts and deletes.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Swapping two neighbouring characters counts as one edit, so "lvie" is one edit from "live"
      // rather than two substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// "unknown option --x", or for a global option given after the command, where it goes.
std::string UnknownOption(const std::string& name, const std::set<std::string>& valued,
                          const std::set<std::string>& flags) {
  // --help and --version are left out because they are not meant to be moved before a command; any
  // other global option named after the command gets a hint instead of an unknown-option error.
  for (const GlobalOptionSpec& global : GlobalOptionTable())
    if (name == global.name && global.name != "--help" && global.name != "--version")
      return name + " is a global option: put it before the command (voltarc-cli " + name + " ... COMMAND)";
  std::vector<std::string> known(valued.begin(), valued.end());
  known.insert(known.end(), flags.begin(), flags.end());
  return "unknown option " + name + DidYouMean(name, known);
}

}  // namespace

std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  // The allowed distance is a third of the word's length, clamped to 1..2: "--jsn" (5 characters)
  // allows 1 edit and matches "--json", while a word of 9 or more characters allows 2.
  const std::size_t allowed = std::min<std::size_t>(2, std::max<std::size_t>(1, word.size() / 3));
  const std::string* best = nullptr;
  // Starts one above the limit so that only candidates within the allowed number of edits can
  // become best.
  std::size_t bestDistance = allowed + 1;
  bool tie = false;
  for (const std::string& c : candidates) {
    const std::size_t d = EditDistance(word, c);
    // A strictly closer candidate clears an earlier tie; a different candidate at the same
    // distance makes the hint ambiguous, while a repeated identical string does not.
    if (d < bestDistance) best = &c, bestDistance = d, tie = false;
    else if (d == bestDistance && best && *best != c) tie = true;
  }
  // A distance of 0 means the word is already a candidate, so no hint is given.
  return best && !tie && bestDistance > 0 ? " (did you mean " + *best + "?)" : std::string();
}

// Walks the arguments once. A valued option's later occurrence overwrites the earlier value, and a
// single-dash word such as "-x" counts as positional because only the "--" prefix marks an option.
Status<UsageError> CommandOptions::Parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
                                         const std::set<std::string>& flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Everything after "--" is positional even if it starts with dashes, so file names like
    // "--out.csv" can be given.
    if (a == "--") {
      positional_.insert(positional_.end(), args.begin() + long(i) + 1, args.end());
      break;
    }
    // The "=" form is accepted only for valued options, so "--json=1" for a flag is reported as an
    // unknown option.
    if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      const std::string name = a.substr(0, eq);
      if (!valued.count(name)) return UsageError{UnknownOption(name, valued, flags)};
      values_[name] = a.substr(eq + 1);
      continue;
    }
    if (valued.count(a)) {
      // The next argument is taken as the value even if it starts with "--"; only running out of
      // arguments is an error.
      if (i + 1 >= args.size()) return UsageError{a + " needs a value"};
      values_[a] = args[++i];
    } else if (flags.count(a)) {
      // Flags are stored with an empty value so that Has() sees them; Get() on a flag gives "".
      values_[a] = "";
    } else if (a.rfind("--", 0) == 0) {
      return UsageError{UnknownOption(a, valued, flags)};
    } else {
      positional_.push_back(a);
    }
  }
  return {};
}

// Works byte by byte and leaves valid UTF-8 above U+009F untouched. Each escaped byte becomes four
// characters: a byte 0x1B becomes "\x1B".
std::string EscapeDeviceText(const std::string& text) {
  std::string out;
  const auto hex = [&](unsigned char c) {
    char b[5];
    std::snprintf(b, sizeof b, "\\x%02X", c);
    out += b;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A C1 control is encoded as 0xC2 followed by 0x80..0x9F; masking the second byte with 0xE0
    // and comparing with 0x80 matches exactly that range. Both bytes are escaped, so "\xC2\x9B"
    // prints as "\xC2\x9B" in text.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (c1) {  // U+0080..U+009F: C1 controls, which some terminals obey
      hex(c);
      hex(static_cast<unsigned char>(text[++i]));
    } else if (c < 0x20 || c == 0x7F) {
      hex(c);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else {
      out += char(c);
    }
  }
  return out;
}

// The position k in the vector is the index printed, which is what --device N selects. JSON output
// uses JsonQuote for the strings; text output escapes them instead.
void PrintMeters(std::ostream& out, const std::vector<HidInterfaceInfo>& meters, bool json) {
  if (json) {
    out << "[";
    for (std::size_t k = 0; k < meters.size(); ++k) {
      const auto& d = meters[k];
      out << (k ? ",\n " : "") << "{\"index\":" << k << ",\"path\":" << pd::JsonQuote(d.path) << ",\"vendor_id\":\""
          << Hex4(d.vendorId) << "\",\"product_id\":\"" << Hex4(d.productId) << "\",\"serial\":" << pd::JsonQuote(d.serial)
          << ",\"product\":" << pd::JsonQuote(d.product) << ",\"manufacturer\":" << pd::JsonQuote(d.manufacturer)
          << ",\"bootloader\":" << (InBootloader(d) ? "true" : "false") << "}";
    }
    out << "]\n";
    return;
  }
  for (std::size_t k = 0; k < meters.size(); ++k) {
    const auto& d = meters[k];
    // The strings come from the device: a terminal must not take them as commands.
    out << k << "  " << EscapeDeviceText(d.path) << "  " << Hex4(d.vendorId) << ":" << Hex4(d.productId) << "  serial \""
        << EscapeDeviceText(d.serial) << "\"  \"" << EscapeDeviceText(d.product) << "\"  \""
        << EscapeDeviceText(d.manufacturer) << "\"" << (InBootloader(d) ? "  bootloader" : "") << "\n";
  }
}

// With no meter the JSON form still prints an empty array, so a script reading stdout gets valid
// JSON while the reason goes to err and the status is a failure.
int CmdDevices(const GlobalOptions& g, bool json, std::ostream& out, std::ostream& err) {
  Runtime rt(g);
  const std::vector<HidInterfaceInfo> meters = ListMeters(rt.transport());
  if (meters.empty()) {
    if (json) out << "[]\n";
    ReportNoMeter(err);
    return kExitFailure;
  }
  PrintMeters(out, meters, json);
  return 0;
}

// Builds and prints one 64-byte report in hex without opening any device. --boot takes precedence:
// --cmd and --addr are then not read, and the payload is checked only as hex.
int CmdFrame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--cmd", "--addr", "--payload", "--boot"}, {}); !parsed) {
    err << "voltarc-cli frame: " << parsed.error().what << "\n";
    return 2;
  }
  BuiltFrame frame;
  if (o.Has("--boot")) {
    unsigned long type;
    std::vector<unsigned char> payload;
    if (!ParseNumber(o.Get("--boot"), 0xFF, type)) {
      err << "voltarc-cli frame: bad --boot type: " << o.Get("--boot") << "\n";
      return 2;
    }
    if (o.Has("--payload") && !ParseHexBytes(o.Get("--payload"), payload)) {
      err << "voltarc-cli frame: bad --payload hex: " << o.Get("--payload") << "\n";
      return 2;
    }
    // The two trailer bytes of a bootloader frame are drawn from this generator, so the same
    // arguments print a different frame each time.
    std::random_device rd;
    if (!BuildBootFrame(std::uint8_t(type), payload, [&] { return std::uint8_t(rd()); }, frame)) {
      err << "voltarc-cli frame: payload too long for a bootloader frame (at most 61 bytes)\n";
      return 2;
    }
  } else {
    const auto f = ParseFrameArgs(o);
    if (!f) {
      err << "voltarc-cli frame: " << f.error().what << "\n";
      return 2;
    }
    BuildAppFrame(f.value().cmd, f.value().addr, f.value().payload, frame);
  }
  out << HexBytes(frame.report.data(), int(frame.report.size())) << "\n";
  return 0;
}

int CmdSend(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  unsigned long waitMs = kDefaultSendWaitMs;
  // Option parsing, frame arguments and --wait-ms are folded into one Result so every usage error
  // is printed the same way; --wait-ms is capped at 600000 ms.
  const auto parsed = [&]() -> Result<FrameArgs, UsageError> {
    if (auto options = o.Parse(args, {"--cmd", "--addr", "--payload", "--wait-ms"}, {}); !options)
      return options.error();
    auto frame = ParseFrameArgs(o);
    if (frame && o.Has("--wait-ms") && !ParseNumber(o.Get("--wait-ms"), 600000, waitMs))
      return UsageError{"bad --wait-ms value"};
    return frame;
  }();
  if (!parsed) {
    err << "voltarc-cli send: " << parsed.error().what << "\n";
    return 2;
  }
  const FrameArgs& f = parsed.value();
  // The frame builder's default code 01 restarts the meter into its bootloader: a sent
  // identify names its code.
  if (f.cmd == std::uint8_t(proto::Cmd::Identify) && !o.Has("--payload")) {
    err << "voltarc-cli send: --cmd 0x10 needs --payload with the code byte (01 restarts the meter into its "
           "bootloader, 02 to 04 are identification steps)\n";
    return 2;
  }
  Runtime rt(g);
  std::mutex m;
  std::vector<proto::InReport> replies;
  // The sink is set before Open so no reply is missed; the mutex guards replies because the sink
  // and the printing below both touch the vector.
  rt.link().SetReportSink([&](const proto::InReport& r, int) {
    std::lock_guard lk(m);
    replies.push_back(r);
  });
  if (const int status = rt.Open(MeterReady::Link, err)) return status;
  if (auto sent = rt.link().SendCommand(f.cmd, f.addr, f.payload); !sent) {
    err << "the meter did not take the frame: " << sent.error().Message() << "\n";
    rt.Stop();
    return 1;
  }
  // Replies are gathered only during this wait; Stop comes before printing, so the vector no
  // longer grows while it is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  rt.Stop();
  std::lock_guard lk(m);
  for (const auto& r : replies) out << HexBytes(r.data(), int(r.size())) << "\n";
  return FinishTrace(rt, err);
}

// Opens until the meter is described. A meter in its bootloader prints only the mode and exits 0;
// otherwise the device line is followed by the APP mode.
int CmdInfo(const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  Runtime rt(g);
  if (const int status = rt.Open(MeterReady::Described, err)) return status;
  if (rt.session().bootloaderMode()) {
    out << "Firmware mode: BOOT\n";
    return 0;
  }
  out << rt.session().deviceInfo() << "\n" << "Firmware mode: APP\n";
  return FinishTrace(rt, err);
}

int CmdLive(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  unsigned long count = 0;
  // --count is checked only when parsing succeeded, so the first error is the one reported; it
  // allows up to 1000000000 readings.
  Status<UsageError> parsed = o.Parse(args, {"--count"}, {"--json"});
  if (parsed && o.Has("--count") && !ParseNumber(o.Get("--count"), 1000000000, count))
    parsed = UsageError{"bad --count value"};
  if (!parsed) {
    err << "voltarc-cli live: " << parsed.error().what << "\n";
    return 2;
  }
  Runtime rt(g);
  LivePrinter printer(out, o.Has("--json"), o.Has("--count") ? long(count) : -1);
  // The handler is registered before Open so the first reading is printed; the returned value is
  // kept in a local for as long as the loop runs.
  auto printing = rt.session().OnLiveData(
      "live printer", [&](const LiveMeasurement& m, const ReplyView& r) { printer.Print(m, r); });
  if (const int status = rt.Open(MeterReady::Following, err)) return status;
  // A meter in its bootloader sends no readings: say so rather than wait for them.
  auto inBootloader = [&] { return rt.link().connected() && rt.session().bootloaderMode(); };
  rt.RunUntil([&] { return printer.done() || inBootloader(); }, -1);
  // Reaching the limit wins over the bootloader check: only a run that stopped early because of
  // the bootloader is a failure, and the trace status is still reported.
  if (!printer.done() && inBootloader()) {
    err << "voltarc-cli live: " << kBootloaderAdvice << "\n";
    (void)FinishTrace(rt, err);
    return kExitFailure;
  }
  return FinishTrace(rt, err);
}

namespace {

// Older commands keep their own signatures; these adapt them to the table.
int RunDevices(const CommandCall& c) { return CmdDevices(c.global, c.options.Has("--json"), c.out, c.err); }
int RunFrame(const CommandCall& c) { return CmdFrame(c.args, c.out, c.err); }
int RunSend(const CommandCall& c) { return CmdSend(c.args, c.global, c.out, c.err); }
int RunInfo(const CommandCall& c) { return CmdInfo(c.global, c.out, c.err); }
int RunLive(const CommandCall& c) { return CmdLive(c.args, c.global, c.out, c.err); }

// Order here is the order Commands() lists and the first match FindCommand returns.
const CommandSpec* const kCommandTable[] = {
    &kDevicesCommand,
    &kFrameCommand,
    &kSendCommand,
    &kInfoCommand,
    &kLiveCommand,
    &kRecordCommand,
    &kContractsCommand,
    &kConvertCommand,
    &kRecoverCommand,
    &kImportCommand,
    &kFirmwareCommand,
    &kPdCommand,
    &kTriggerCommand,
    &kCalibrateCommand,
    &kSettingsCommand,
    &kGroupsCommand,
    &kHelpCommand,
};

}  // namespace

// The empty valued set and the single --json flag match what RunDevices reads from c.options.
const CommandSpec kDevicesCommand{
    "devices",
    "list the meters found: index, path, vendor:product, serial, product and manufacturer strings",
    "devices [--json]",
    "  --json   one JSON array: index, path, vendor_id, product_id, serial, product,\n"
    "           manufacturer, bootloader\n"
    "One line per meter: its index (what --device N takes), path, vendor:product, HID\n"
    "serial string, product and manufacturer strings, and \"bootloader\" for a meter in\n"
    "its bootloader. Exit status 1 and \"no meter found\" when there is none.",
    {}, {"--json"}, 0, 0, RunDevices};

// The valued options listed match the set CmdFrame passes to its own Parse.
const CommandSpec kFrameCommand{
    "frame",
    "print the 64-byte frame that would be sent, in hex, without sending it",
    "frame --cmd C [--addr A] [--payload HEX]\n"
    "frame --boot TYPE [--payload HEX]",
    "  --cmd C         application command byte (0x10 identify, 0x22 block read,\n"
    "                  0x2E block write, 0x31 register access)\n"
    "  --addr A        16-bit address (default 0)\n"
    "  --payload HEX   payload bytes: \"01 02 0A\", \"01020A\" or \"01,02,0A\" (at most 59;\n"
    "                  for 0x10 the one code byte, 01 when omitted)\n"
    "  --boot TYPE     a bootloader frame of this type instead (at most 61 payload bytes,\n"
    "                  two random trailer bytes)\n"
    "Numbers are decimal or 0x-prefixed hexadecimal.",
    {"--cmd", "--addr", "--payload", "--boot"}, {}, 0, 0, RunFrame};

// The valued options listed match the set CmdSend passes to its own Parse, so both parsings accept
// the same words.
const CommandSpec kSendCommand{
    "send",
    "send one application frame and print every reply that arrives within N ms",
    "send --cmd C [--addr A] [--payload HEX] [--wait-ms N]",
    "  --cmd C         application command byte, as for frame\n"
    "  --addr A        16-bit address (default 0)\n"
    "  --payload HEX   payload bytes, as for frame; required with --cmd 0x10, whose code\n"
    "                  byte 01 restarts the meter into its bootloader\n"
    "  --wait-ms N     how long to collect replies (default 500)\n"
    "Each reply is printed as one line of 64 hex bytes.",
    {"--cmd", "--addr", "--payload", "--wait-ms"}, {}, 0, 0, RunSend};

const CommandSpec kInfoCommand{
    "info",
    "identify the meter and print its device line and firmware mode (APP or BOOT)",
    "info",
    "",
    {}, {}, 0, 0, RunInfo};

// --count is valued and --json a flag, the same split CmdLive uses when it parses c.args itself.
const CommandSpec kLiveCommand{
    "live",
    "print live readings as they arrive, following unplugging and re-plugging",
    "live [--count N] [--json]",
    "  --count N   stop after N readings (default: until interrupted)\n"
    "  --json      one JSON object per line: voltage, current, power, temperature,\n"
    "              dplus, dminus, rate_index, recording, pd_present, pd_revision\n"
    "A meter in its bootloader sends no readings: live says so and ends with exit\n"
    "status 1.",
    {"--count"}, {"--json"}, 0, 0, RunLive};

// The span views the static table, so it stays valid for the whole run.
std::span<const CommandSpec* const> Commands() { return kCommandTable; }

// Linear, exact and case-sensitive match on the name; nullptr when no command has it.
const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec* spec : kCommandTable)
    if (spec->name == name) return spec;
  return nullptr;
}

// An unknown name gets a suggestion drawn from every command name in the table and the usage exit
// status.
int RunCommand(const std::string& command, const std::vector<std::string>& args, const GlobalOptions& global,
               std::ostream& out, std::ostream& err) {
  if (const CommandSpec* spec = FindCommand(command)) return Dispatch(*spec, args, global, out, err);
  std::vector<std::string> names;
  for (const CommandSpec* spec : kCommandTable) names.emplace_back(spec->name);
  err << "voltarc-cli: unknown command " << command << DidYouMean(command, names) << " (see --help)\n";
  return kExitUsage;
}

}  // namespace voltarc::cli
