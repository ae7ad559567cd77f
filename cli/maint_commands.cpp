/*
 * Runs the meter's maintenance commands: calibration constants, the meter's own settings, and its
 * offline recording groups. Each command checks its words and values first and returns 2 on bad
 * usage before it connects. Only then does it open the link, build a core session whose headless
 * view turns callbacks into flags and lists, and wait on those flags with `RunUntil` and a
 * timeout; 1 means the meter failed or stayed silent. `RunMaintCommand` sets the message prefix
 * and dispatches, `CmdMaint` gives it a link over a fresh `Runtime`, and the three `CommandSpec`s
 * route the command table to `CmdMaint`.
 */
#include "cli/maint_commands.h"
#include "core/base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "core/base/atomic_file.h"
#include "core/link/routes.h"
#include "core/text/catalogue.h"
#include "core/maint/calibration_logic.h"
#include "core/maint/maintenance_sessions.h"
#include "core/maint/meter_settings_logic.h"
#include "core/record/offline_csv.h"
#include "core/record/offline_readout.h"
#include "core/record/offline_readout_session.h"

namespace voltarc::cli {

namespace {

namespace m = voltarc::maint;

// The wait for a single acknowledgement or write reply; `CalSession::Read` also adds it as slack
// on top of the session's own retries.
constexpr int kReplyWaitMs = 1500;

// "voltarc-cli COMMAND: " before every message of the running command.
thread_local std::string gPrefix = "voltarc-cli: ";
// `RunMaintCommand` rewrites the thread-local prefix before each dispatch, so each message names
// the command that printed it.
const std::string& Prefix() { return gPrefix; }
// The core's texts as the command line prints them: in English.
constexpr int kReadSequenceWaitMs = 4000;
// How long a command waits for the live serial to move before it gives up on a fresh live reading.
constexpr int kLiveWaitMs = 2000;

// A number that is all of `text` (the dialogs' edits take a leading number; the CLI is strict).
std::optional<double> StrictNumber(const std::string& text) {
  // `from_chars` refuses a leading '+', so one is skipped first. "+1.5" gives 1.5; "1.5x" fails
  // because `ptr` stops short of the end; "" and "+" fail; "inf" parses but fails `isfinite`.
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The accepted span of a field's edit rule, e.g. "min to max" in shortest form, for out-of-range
// messages.
std::string RangeText(m::CalField f) {
  const auto& rule = m::RuleOf(f);
  return FormatShortest(rule.editMin) + " to " + FormatShortest(rule.editMax);
}

// ---- headless views ----

struct CalView final : m::CalibrationView {
  std::ostream& err;
  explicit CalView(std::ostream& e) : err(e) {}
  std::vector<Text> boxes;
  bool read = false, written = false, closed = false;
  std::optional<m::CalArea> area;  // of the last block taken
  // Set by `StoreAcknowledged`; `CalSession::Store` clears it first so an older value cannot end
  // the wait.
  std::optional<int> storeAck;
  void ShowValue(m::CalField, const std::string&) override {}
  void ShowBox(const Text& text, const Text&) override { boxes.push_back(text); }
  void Close() override { closed = true; }
  void BlockRead(m::CalArea a) override {
    read = true;
    area = a;
  }
  void WriteAcknowledged() override { written = true; }
  void StoreAcknowledged(int value) override { storeAck = value; }
};

// The settings view's callbacks collected the same way: sequence end, write index, per-register
// acks, and the readout requests that `ReadGroup` then starts itself.
struct SetView final : m::MeterSettingsView {
  std::vector<Text> boxes;
  std::vector<m::ReadoutRequest> readouts;
  bool sequenceDone = false, sequenceComplete = false, closed = false;
  std::optional<int> writeAck;
  // The last acknowledged value per register; a later ack of the same register overwrites the
  // earlier one.
  std::map<std::uint16_t, int> acks;
  void ShowSettings(const m::SettingsDisplay&) override {}
  void SetGroupLines(const std::array<std::string, m::kGroupCount>&) override {}
  void SetGroupLine(int, const std::string&) override {}
  void ShowBox(const Text& text, const Text&) override { boxes.push_back(text); }
  void StartReadout(const m::ReadoutRequest& r) override { readouts.push_back(r); }
  void Close() override { closed = true; }
  void SequenceDone(bool complete) override {
    sequenceDone = true;
    sequenceComplete = complete;
  }
  void WriteAcknowledged(int index) override { writeAck = index; }
  void RegisterAcknowledged(std::uint16_t reg, int value) override { acks[reg] = value; }
};

// Flags and name=value pairs of one subcommand.
struct Args {
  // Kept in command-line order, duplicates included, so a repeated name is applied twice and the
  // later value wins.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::map<std::string, std::string> options;  // --name value, or --flag with ""
  std::vector<std::string> words;
};

// Any word starting with "--" must be a listed flag or valued option, else it is a usage error. A
// valued option takes the next word whatever it is. Other words split at their first '=' into a
// pair or stay plain words: "a=b=c" gives ("a", "b=c"). A repeated option keeps its last value.
Result<Args, UsageError> ParseArgs(const std::vector<std::string>& in, const std::vector<std::string>& valued,
                                   const std::vector<std::string>& flags) {
  Args a;
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
      if (x == s) return true;
    return false;
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::string& s = in[i];
    if (s.rfind("--", 0) == 0) {
      if (has(flags, s)) {
        a.options[s] = "";
      } else if (has(valued, s)) {
        // A valued option as the last word has nothing to take.
        if (i + 1 >= in.size()) return UsageError{s + " needs a value"};
        a.options[s] = in[++i];
      } else {
        return UsageError{"unknown option " + s};
      }
    } else if (const auto eq = s.find('='); eq != std::string::npos) {
      a.pairs.emplace_back(s.substr(0, eq), s.substr(eq + 1));
    } else {
      a.words.push_back(s);
    }
  }
  return a;
}

// ---- calibrate ----

TimerFactory TimersOf(MaintLink& link) {
  // The factory holds a reference to `link`, so timers it makes must not outlive the link.
  return [&link](std::function<void(int)> fire) { return link.MakeTimers(std::move(fire)); };
}

// Members are built in declaration order: `view` before `session`, which is given a reference to
// it, and `cal` only after `session` exists.
struct CalSession {
  MaintLink& link;
  CalView view;
  m::CalibrationSession session;
  m::Calibration* cal;
  CalSession(MaintLink& l, std::ostream& err, bool backup)
      : link(l),
        view(err),
        session({link.sender(), TimersOf(link), view, [this] { return link.Live(); }, backup}),
        cal(&session.calibration()) {
    // Without attaching, the session's replies never reach it and every wait times out.
    session.Attach(link.router());
  }
  // The session asks again when a read brings nothing or the other area.
  bool Read() {
    using State = m::CalibrationSession::ReadState;
    // The timeout covers every retry the session makes, each with its reply wait, plus one more
    // reply wait of slack. Only the `Read` state counts as success; a timeout still in `Reading`
    // or any other end state returns false.
    session.OpenAndRead();
    link.RunUntil([this] { return session.readState() != State::Reading; },
                  m::CalibrationSession::kReadTries * m::CalibrationSession::kReadReplyMs + kReplyWaitMs);
    return session.readState() == State::Read;
  }
  // `written` is never cleared, so this is meant for one write per `CalSession`.
  bool AwaitWrite() { return link.RunUntil([this] { return view.written; }, kReplyWaitMs); }
  // Stores the area and waits for the meter's word; 0 when saved.
  int Store(std::ostream& out, std::ostream& err) {
    view.storeAck.reset();
    cal->Apply();
    // "Saving" may come before the final word.
    auto final = [this] { return view.storeAck && (*view.storeAck == 0 || *view.storeAck == 1); };
    link.RunUntil([&] { return final() || !view.boxes.empty(); }, kReplyWaitMs);
    // No acknowledgement at all: the boxes, if any, say why.
    if (!view.storeAck) {
      for (const auto& b : view.boxes) err << English(b) << "\n";
      err << Prefix() << "the meter did not acknowledge the store command\n";
      return 1;
    }
    // Anything but `Saved`, including a non-final value left when the wait timed out, counts as a
    // failed store.
    if (*view.storeAck != int(m::StoreAck::Saved)) {
      err << Prefix() << "the meter reports the store failed\n";
      return 1;
    }
    // The area reported follows the calibration's backup choice, not the area last read.
    out << "stored (" << (cal->backupChecked() ? "backup" : "main") << " area)\n";
    return 0;
  }
};

// JSON uses the shortest number form; text uses each field's own format. Temperature constants
// appear only when the area read is the backup area.
void PrintCalibration(const m::Calibration& cal, bool json, std::ostream& out) {
  const m::CalibrationConstants& c = cal.constants();
  const bool backup = cal.readArea() == m::CalArea::Backup;
  if (json) {
    out << "{\"area\":\"" << (backup ? "backup" : "main") << "\",\"voltage_gain\":" << FormatShortest(c.voltageGain)
        << ",\"current_gain\":" << FormatShortest(c.currentGain)
        << ",\"current_zero\":" << FormatShortest(c.currentZero);
    if (backup)
      out << ",\"temperature_offset\":" << FormatShortest(c.tempOffset)
          << ",\"temperature_reference\":" << FormatShortest(c.tempReference)
          << ",\"temperature_drift\":" << FormatShortest(c.tempDrift);
    out << "}\n";
    return;
  }
  out << "area: " << (backup ? "backup" : "main") << "\n"
      << "voltage gain: " << m::FormatCalValue(m::CalField::VoltageGain, c.voltageGain) << "\n"
      << "current gain: " << m::FormatCalValue(m::CalField::CurrentGain, c.currentGain) << "\n"
      << "current zero: " << m::FormatCalValue(m::CalField::CurrentZero, c.currentZero) << " A\n";
  if (backup)
    out << "temperature offset: " << FormatShortest(c.tempOffset) << " C\n"
        << "temperature reference: " << FormatFixed(c.tempReference, 1) << " C\n"
        << "temperature drift: " << FormatFixed(c.tempDrift, 1) << "\n";
}

// After checks and connection, `store` goes straight to the store command without a read; the
// others read first, then `show` prints, `set` or `auto` writes and waits for the acknowledgement,
// prints, and stores with `--store`.
int Calibrate(const std::vector<std::string>& args, MaintLink& link, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << Prefix() << "calibrate needs show, set, auto or store\n";
    return 2;
  }
  const std::string sub = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // One option list serves every subcommand, so e.g. `--zero` with `show` is accepted and ignored.
  auto parsed = ParseArgs(rest, {"--ref-voltage", "--ref-current"}, {"--json", "--backup", "--store", "--zero"});
  if (!parsed) {
    err << Prefix() << parsed.error().what << "\n";
    return 2;
  }
  Args a = std::move(parsed).value();
  const bool backup = a.options.count("--backup") != 0;

  // Every value is checked before the meter is touched.
  static const std::map<std::string, m::CalField> kNames{{"vgain", m::CalField::VoltageGain},
                                                         {"igain", m::CalField::CurrentGain},
                                                         {"izero", m::CalField::CurrentZero},
                                                         {"tref", m::CalField::TempReference},
                                                         {"tdrift", m::CalField::TempDrift}};
  std::vector<std::pair<m::CalField, double>> values;
  bool temperature = false;
  // Each value must parse strictly and also pass the core's edit check on its text; either failure
  // stops with status 2 before any connection.
  if (sub == "set") {
    if (a.pairs.empty()) {
      err << Prefix() << "calibrate set needs NAME=VALUE (vgain, igain, izero, tref, tdrift)\n";
      return 2;
    }
    for (const auto& [name, text] : a.pairs) {
      auto it = kNames.find(name);
      if (it == kNames.end()) {
        err << Prefix() << "unknown calibration constant " << name << " (vgain, igain, izero, tref, tdrift)\n";
        return 2;
      }
      const auto v = StrictNumber(text);
      if (!v || !m::CheckCalEdit(it->second, text).accepted) {
        err << Prefix() << name << "=" << text << " is out of range: " << RangeText(it->second) << "\n";
        return 2;
      }
      // Any temperature constant forces the backup area even without `--backup`.
      temperature = temperature || it->second == m::CalField::TempReference || it->second == m::CalField::TempDrift;
      values.emplace_back(it->second, *v);
    }
  } else if (sub == "auto") {
    // Exactly one reference kind: `--zero` with `--ref-voltage` counts 2 and is a usage error.
    const int kinds = int(a.options.count("--ref-voltage")) + int(a.options.count("--ref-current")) +
                      int(a.options.count("--zero"));
    if (kinds != 1) {
      err << Prefix() << "calibrate auto needs one of --ref-voltage V, --ref-current A, --zero\n";
      return 2;
    }
    // `--zero` brings no value; only the reference options are checked and queued here.
    for (const auto& [opt, field] : {std::pair{"--ref-voltage", m::CalField::ReferenceVoltage},
                                     std::pair{"--ref-current", m::CalField::ReferenceCurrent}}) {
      if (!a.options.count(opt)) continue;
      const std::string& text = a.options[opt];
      const auto v = StrictNumber(text);
      if (!v || !m::CheckCalEdit(field, text).accepted) {
        err << Prefix() << opt << " " << text << " is out of range: " << RangeText(field) << "\n";
        return 2;
      }
      values.emplace_back(field, *v);
    }
  } else if (sub != "show" && sub != "store") {
    err << Prefix() << "unknown calibrate command " << sub << " (show, set, auto, store)\n";
    return 2;
  }

  // A nonzero status from `Connect` is returned as the exit status.
  if (const int status = link.Connect(err)) return status;
  // Temperature constants live in the backup area, written only with the backup option.
  CalSession s(link, err, backup || temperature);
  if (sub == "store") {
    return s.Store(out, err);
  }
  if (!s.Read()) {
    err << Prefix() << "the meter did not answer the calibration read\n";
    return 1;
  }
  if (sub == "show") {
    PrintCalibration(*s.cal, a.options.count("--json") != 0, out);
    return 0;
  }
  if (sub == "set") {
    // With the backup area the write carries a temperature offset taken from a live reading.
    if (s.cal->backupOption()) {
      // Taking the serial and waiting for a larger one makes the offset come from a report newer
      // than the constants read.
      const std::uint64_t serial = link.LiveSerial();
      if (!link.RunUntil([&] { return link.LiveSerial() > serial; }, kLiveWaitMs)) {
        err << Prefix() << "no live reading from the meter\n";
        return 1;
      }
    }
    // The constants are set in command-line order.
    for (const auto& [field, v] : values) s.cal->SetConstant(field, v);
  } else {
    // Entered as text with two more decimals than the rule shows: a rule of 2 decimals gives 4
    // places, so 12.5 becomes "12.5000".
    for (const auto& [field, v] : values) s.cal->CommitEdit(field, FormatFixed(v, m::RuleOf(field).decimals + 2));
    // A reading taken after the constants were read.
    const std::uint64_t serial = link.LiveSerial();
    if (!link.RunUntil([&] { return link.LiveSerial() > serial; }, kLiveWaitMs)) {
      err << Prefix() << "no live reading from the meter\n";
      return 1;
    }
    const m::CalibrationConstants& c = s.cal->constants();
    // The temperature constants go in as the text of the values just read.
    const std::string tref = m::FormatCalValue(m::CalField::TempReference, c.tempReference);
    const std::string tdrift = m::FormatCalValue(m::CalField::TempDrift, c.tempDrift);
    bool ok = false;
    // Only one of the three branches can apply, as checked above.
    if (a.options.count("--ref-voltage")) ok = s.cal->CalibrateVoltage(tref, tdrift);
    else if (a.options.count("--ref-current")) ok = s.cal->CalibrateCurrent(tref, tdrift);
    else ok = s.cal->ZeroCurrent();
    if (!ok) {
      for (const auto& b : s.view.boxes) err << English(b) << "\n";
      err << Prefix() << "one-key calibration failed; nothing was written\n";
      return 1;
    }
  }
  // Both `set` and `auto` end with a write the meter must acknowledge.
  if (!s.AwaitWrite()) {
    err << Prefix() << "the meter did not acknowledge the calibration write\n";
    return 1;
  }
  // Always the text form; `--json` does not apply here.
  PrintCalibration(*s.cal, false, out);
  if (a.options.count("--store")) return s.Store(out, err);
  return 0;
}

// ---- settings and groups ----

struct SetSession {
  MaintLink& link;
  SetView view;
  m::MeterSettingsSession session;
  m::MeterSettings* settings;
  explicit SetSession(MaintLink& l)
      : link(l), session({link.sender(), TimersOf(link), view}), settings(&session.settings()) {
    session.Attach(link.router());
  }
  // `Open` starts the read sequence. A timeout prints a message; an incomplete sequence prints
  // only the view's boxes.
  bool ReadAll(std::ostream& err) {
    settings->Open();
    if (!link.RunUntil([this] { return view.sequenceDone; }, kReadSequenceWaitMs)) {
      err << Prefix() << "the meter did not answer the settings read\n";
      return false;
    }
    if (!view.sequenceComplete) {
      for (const auto& b : view.boxes) err << English(b) << "\n";
      return false;
    }
    return true;
  }
  // `sent` is what the settings call returned; with a sent command the meter's ack of `reg` must
  // appear in `view.acks` before the timeout.
  bool Register(bool sent, std::uint16_t reg, std::ostream& err) {
    if (!sent) {
      err << Prefix() << "the command could not be sent\n";
      return false;
    }
    if (!link.RunUntil([&] { return view.acks.count(reg) != 0; }, kReplyWaitMs)) {
      err << Prefix() << "the meter did not acknowledge register 0x" << std::hex << reg << std::dec << "\n";
      return false;
    }
    return true;
  }
  // Its own route catches the store register's reply, since the view reports none. The first wait
  // proves the command went out (the view closed with no box); the second waits for the meter's
  // value.
  int Store(std::ostream& out, std::ostream& err) {
    // The dialog closes once the command is out; a command line waits for the meter's word.
    std::optional<int> ack;
    auto reg = link.router().Register(routes::RegisterWritten(m::kRegStoreSettings), "cli.settings-store", [&](const ReplyView& r) { ack = r.U8(layout::kRegisterReply.value.offset); });
    settings->Save();
    if (!link.RunUntil([this] { return view.closed || !view.boxes.empty(); }, kReplyWaitMs) || !view.closed) {
      for (const auto& b : view.boxes) err << English(b) << "\n";
      err << Prefix() << "the store command could not be sent\n";
      return 1;
    }
    if (!link.RunUntil([&] { return ack.has_value(); }, kReplyWaitMs)) {
      err << Prefix() << "the meter did not acknowledge the store command\n";
      return 1;
    }
    // Only the done value counts as stored.
    if (*ack != m::kAckDone) {
      err << Prefix() << "the meter reports the store failed\n";
      return 1;
    }
    out << "stored\n";
    return 0;
  }
};

// Fields come in the order `SettingsFields` gives. Values go into JSON as returned, unquoted; text
// lines add the unit when it is not empty.
void PrintSettings(const m::SettingsRecord& r, bool json, std::ostream& out) {
  if (json) out << "{";
  bool first = true;
  for (const m::SettingsFieldInfo& f : m::SettingsFields()) {
    const std::string v = m::SettingsFieldValue(r, f.name);
    if (json) {
      out << (first ? "" : ",") << "\"" << f.name << "\":" << v;
    } else {
      out << f.name << ": " << v;
      if (*f.unit) out << " " << f.unit;
      out << "\n";
    }
    first = false;
  }
  if (json) out << "}\n";
}

// Checks, connects, then `store` and `factory-reset` run without a read; `show` and `set` read
// every setting first. `set` writes a whole record and waits for its acknowledgement.
int Settings(const std::vector<std::string>& args, MaintLink& link, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << Prefix() << "settings needs show, set, store or factory-reset\n";
    return 2;
  }
  const std::string sub = args[0];
  auto parsed = ParseArgs({args.begin() + 1, args.end()}, {}, {"--json", "--store"});
  if (!parsed) {
    err << Prefix() << parsed.error().what << "\n";
    return 2;
  }
  Args a = std::move(parsed).value();
  if (sub == "set") {
    if (a.pairs.empty()) {
      err << Prefix() << "settings set needs NAME=VALUE\n";
      return 2;
    }
    // Values are tried on a scratch factory record so every pair is checked before connecting; the
    // scratch record is then dropped.
    m::SettingsRecord scratch = m::FactorySettings();
    for (const auto& [name, value] : a.pairs)
      if (const auto set = m::SetSettingsField(scratch, name, value); !set) {
        err << Prefix() << set.error().Message(TextLanguage::English) << "\n";
        return 2;
      }
  } else if (sub != "show" && sub != "store" && sub != "factory-reset") {
    err << Prefix() << "unknown settings command " << sub << " (show, set, store, factory-reset)\n";
    return 2;
  }
  if (const int status = link.Connect(err)) return status;
  SetSession s(link);
  if (sub == "store") return s.Store(out, err);
  // The view's ack entry for the reset register decides success.
  if (sub == "factory-reset") {
    const auto reg = std::uint16_t(m::kRegFactoryReset);
    if (!s.Register(s.settings->FactoryReset(), reg, err)) return 1;
    if (s.view.acks[reg] != m::kAckDone) {
      err << Prefix() << "the meter reports the factory reset failed\n";
      return 1;
    }
    out << English(m::kResetDone) << "\n";
    return 0;
  }
  if (!s.ReadAll(err)) return 1;
  if (sub == "show") {
    PrintSettings(s.settings->record(), a.options.count("--json") != 0, out);
    return 0;
  }
  // The pairs are laid over the record just read, so settings not named keep the meter's values.
  m::SettingsRecord r = s.settings->record();
  for (const auto& [name, value] : a.pairs) (void)m::SetSettingsField(r, name, value);  // checked above
  // Cleared so only an acknowledgement of this write ends the wait.
  s.view.writeAck.reset();
  s.settings->SetRecord(r);
  if (!link.RunUntil([&] { return s.view.writeAck.has_value(); }, kReplyWaitMs)) {
    err << Prefix() << "the meter did not acknowledge the settings write\n";
    return 1;
  }
  PrintSettings(s.settings->record(), false, out);
  if (a.options.count("--store")) return s.Store(out, err);
  return 0;
}

// Tenths of a second to hh:mm:ss: 37250 gives 37250/36000 = 1 h, 62 % 60 = 2 min, 3725 % 60 = 5 s,
// "01:02:05". Hours do not wrap past 99; the field just widens.
std::string Duration(std::uint32_t tenths) {
  char b[32];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", tenths / 36000, (tenths / 600) % 60, (tenths / 10) % 60);
  return b;
}

// Groups are numbered from 1 on the command line, as in the window's titles and file names
// ("Off-line Data: Group 1", Group1-....csv); the index (from 0) is what goes to the meter.
std::optional<int> GroupNumber(const std::string& text) {
  // Only whole numbers from 1 to `kGroupCount`: "3" gives index 2, while "2.5", "0" and "all" give
  // nothing.
  const auto v = StrictNumber(text);
  if (!v || *v != std::floor(*v) || *v < 1 || *v > m::kGroupCount) return std::nullopt;
  return int(*v) - 1;
}
// Back from index to the number shown to the user.
int Shown(int groupIndex) { return groupIndex + 1; }

// A 30-character progress bar on stderr, redrawn in place with '\r'. Packet 5 of 20 fills 5*30/20
// = 7 characters; a total of 0 shows a full bar.
struct ReadoutView final : OfflineReadoutView {
  std::ostream& err;
  int group;
  bool done = false, complete = false;
  std::vector<Text> messages;
  ReadoutView(std::ostream& e, int g) : err(e), group(g) {}
  void ShowMessage(const Text& t, const Text&) override { messages.push_back(t); }
  void Progress(int packets, int total) override {
    const int width = 30;
    const int fill = total > 0 ? packets * width / total : width;
    err << "\rgroup " << Shown(group) << " [" << std::string(std::size_t(fill), '#') << std::string(std::size_t(width - fill), '.')
        << "] " << packets << "/" << total << " packets" << std::flush;
  }
  // The newline ends the progress line before any later message.
  void Finished(CurvePage*, bool c) override {
    done = true;
    complete = c;
    err << "\n";
  }
};

// The readout's host says the recorder is idle and passes polling pauses to the link.
struct ReadoutHost final : OfflineReadoutHost {
  MaintLink& link;
  bool absolute;
  ReadoutHost(MaintLink& l, bool abs) : link(l), absolute(abs) {}
  RecorderState RecorderStateNow() const override { return RecorderState::Idle; }
  void SuspendPolling() override { link.SuspendPolling(); }
  void ResumePolling() override { link.ResumePolling(); }
  bool AbsoluteCurrent() const override { return absolute; }
};

// Outputs are checked, the settings session is asked for the group, the readout it requests runs
// in its own session, and only a complete readout is exported to CSV, a recording file, or stdout.
int ReadGroup(int group, const Args& a, SetSession& s, MaintLink& link, std::ostream& out, std::ostream& err) {
  // The outputs are checked before the readout: a file that cannot be written is said at
  // once, not after every packet has come in.
  RecordingOutputs osc("voltarc-cli groups", {});
  if (a.options.count("--osc")) {
    osc.Add(a.options.at("--osc"), true);
    if (!osc.Open(err)) return 1;
  }
  if (a.options.count("--csv")) {
    // The CSV target is probed by making its folder and opening an atomic file on it; an error in
    // either is printed with its reason.
    const std::filesystem::path csv = PathFromUtf8(a.options.at("--csv"));
    const std::filesystem::path folder = csv.parent_path().empty() ? "." : csv.parent_path();
    Status<FileError> usable = EnsureFolder(folder);
    AtomicFile probe(csv);
    if (usable) usable = probe.Open();
    if (!usable) {
      err << Prefix() << a.options.at("--csv") << ": " << usable.error().Reason() << "\n";
      return 1;
    }
  }
  // The request arrives through the view's `StartReadout`; if none came, the boxes explain why.
  s.settings->ReadGroup(group);
  if (s.view.readouts.empty()) {
    for (const auto& b : s.view.boxes) err << English(b) << "\n";
    return 1;
  }
  // The latest request is the one for this group.
  const m::ReadoutRequest rq = s.view.readouts.back();
  bool absolute = false;
  // Only "on" turns absolute current on; `Groups` has already refused other values.
  if (auto it = a.options.find("--abs-current"); it != a.options.end()) absolute = it->second == "on";
  CurvePageBook pages;
  ReadoutView view(err, group);
  ReadoutHost host(link, absolute);
  OfflineReadoutSession session({link.sender(), TimersOf(link), pages, view, host, link.log(), link.clock()});
  session.Attach(link.router());
  OfflineReadout* readout = &session.readout();
  if (!readout->Start(rq)) {
    for (const auto& t : view.messages) err << English(t) << "\n";
    return 1;
  }
  // The readout ends by itself: every packet in, or 2 s without one. A slow meter takes as
  // long as it needs per packet.
  link.RunUntil([&] { return view.done; }, (rq.packets + 1) * (kOfflineSilenceMs + 1000));
  // Stopped whether it finished or timed out.
  session.Stop();
  CurvePage* page = readout->page();
  // No page or store: exit 1 with nothing printed.
  if (!page || !page->store) return 1;
  const SeriesStore& store = *page->store;
  if (!view.complete) {
    // A part of a group is not the group: nothing is written or printed.
    err << Prefix() << "the readout stopped after " << store.Count() << " of " << rq.records
        << " records; nothing was written\n";
    return 1;
  }
  int status = 0;
  if (a.options.count("--csv")) {
    OfflineExportRequest x;
    x.page = &store;
    x.target = PathFromUtf8(a.options.at("--csv"));
    x.group = rq.group;
    x.recordTotal = rq.records;
    x.interval = rq.interval;
    x.localTime = link.clock().LocalNow();
    const auto res = ExportOfflineGroup(x);
    for (const auto& line : res.logLines) err << English(line) << "\n";
    if (!res.result.ok()) {
      if (!res.result.message.empty()) err << Prefix() << English(res.result.message) << "\n";
      status = 1;
    }
  }
  if (a.options.count("--osc") && !osc.Write(store, err)) status = 1;
  // Without output files each record goes to stdout as seconds, V, A. Time is kept in days: 0.0001
  // * 86400 = 8.64, printed "8.6". The text is built whole and written once.
  if (!a.options.count("--csv") && !a.options.count("--osc")) {
    std::vector<RecordingPoint> pts(store.Count());
    store.Read(0, pts.size(), pts.data());
    std::string text;
    for (const RecordingPoint& p : pts) text += FormatFixed(p.time * 86400.0, 1) + "," + FormatFixed(p.voltage, 3) + "," + FormatFixed(p.current, 3) + "\n";
    out << text;
  }
  // The page's non-empty readout texts follow on stderr.
  for (const auto& slot : page->readouts)
    if (!slot.empty()) err << English(slot) << "\n";
  return status;
}

// `record` and `delete` send one register command and report its ack; `list` and `read` first read
// every setting and wait for live reports.
int Groups(const std::vector<std::string>& args, MaintLink& link, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << Prefix() << "groups needs list, record, delete or read\n";
    return 2;
  }
  const std::string sub = args[0];
  auto parsed = ParseArgs({args.begin() + 1, args.end()}, {"--csv", "--osc", "--abs-current"}, {"--json"});
  if (!parsed) {
    err << Prefix() << parsed.error().what << "\n";
    return 2;
  }
  Args a = std::move(parsed).value();
  std::optional<int> group;
  bool all = false;
  if (sub == "record" || sub == "delete" || sub == "read") {
    if (a.words.size() != 1) {
      // The text says 1 to 5, while the check uses `kGroupCount`.
      err << Prefix() << "groups " << sub << " needs a group number (1 to 5)" << (sub == "delete" ? " or all" : "") << "\n";
      return 2;
    }
    // "all" is allowed only for `delete`; `GroupNumber` returns nothing for it.
    all = sub == "delete" && a.words[0] == "all";
    group = GroupNumber(a.words[0]);
    if (!group && !all) {
      err << Prefix() << "group " << a.words[0] << " is out of range: 1 to 5\n";
      return 2;
    }
  } else if (sub != "list") {
    err << Prefix() << "unknown groups command " << sub << " (list, record, delete, read)\n";
    return 2;
  }
  // Checked for every subcommand, though only `read` uses it.
  if (auto it = a.options.find("--abs-current"); it != a.options.end() && it->second != "on" && it->second != "off") {
    err << Prefix() << "--abs-current takes on or off\n";
    return 2;
  }
  if (const int status = link.Connect(err)) return status;
  SetSession s(link);
  // One command both starts and stops; the ack value tells which happened.
  if (sub == "record") {
    const auto reg = std::uint16_t(m::kRegRecordGroup);
    if (!s.Register(s.settings->ToggleRecording(*group), reg, err)) return 1;
    out << (s.view.acks[reg] == m::kAckRecordingStarted ? "recording into group " : "recording stopped (group ")
        << Shown(*group) << (s.view.acks[reg] == m::kAckRecordingStarted ? "\n" : ")\n");
    return 0;
  }
  if (sub == "delete") {
    // `all` picks the delete-all register, else the one for a single group.
    const auto reg = std::uint16_t(all ? m::kRegDeleteAll : m::kRegDeleteGroup);
    if (!s.Register(all ? s.settings->DeleteAll() : s.settings->DeleteGroup(*group), reg, err)) return 1;
    if (s.view.acks[reg] != m::kAckDone) {
      err << Prefix() << "the meter refused to delete\n";
      return 1;
    }
    out << (all ? std::string("all groups deleted") : "group " + std::to_string(Shown(*group)) + " deleted") << "\n";
    return 0;
  }
  if (!s.ReadAll(err)) return 1;
  // One live report tells whether the meter is recording.
  const std::uint64_t serial = link.LiveSerial();
  // The wait ends once the serial has moved by two; if it times out the command goes on without
  // error.
  link.RunUntil([&] { return link.LiveSerial() > serial + 1; }, kLiveWaitMs);
  if (sub == "read") return ReadGroup(*group, a, s, link, out, err);

  const auto& groups = s.settings->groups();
  // With merged groups only the current group holds records, up to `kMergedRecords`; the others
  // show a limit of 0.
  const bool merged = s.settings->record().Flag(m::kFlagMerge);
  const int current = s.settings->currentGroup();
  if (a.options.count("--json")) {
    out << "{\"merged\":" << (merged ? "true" : "false") << ",\"recording\":" << (s.settings->recording() ? "true" : "false")
        << ",\"current\":" << Shown(current) << ",\"groups\":[";
    // `duration` is in tenths, so it is divided by 10 for seconds.
    for (int g = 0; g < m::kGroupCount; ++g) {
      const m::GroupEntry& e = groups[std::size_t(g)];
      out << (g ? "," : "") << "{\"group\":" << Shown(g) << ",\"records\":" << e.records
          << ",\"capacity_mah\":" << FormatShortest(e.capacity()) << ",\"energy_mwh\":" << FormatShortest(e.energy())
          << ",\"duration_s\":" << FormatShortest(e.duration / 10.0) << "}";
    }
    out << "]}\n";
    return 0;
  }
  // The current group is marked "*rec " while recording and "*    " otherwise; other rows get
  // spaces of the same width.
  for (int g = 0; g < m::kGroupCount; ++g) {
    const m::GroupEntry& e = groups[std::size_t(g)];
    out << Shown(g) << (g == current ? (s.settings->recording() ? " *rec " : " *    ") : "      ") << e.records << "/"
        << (merged ? (g == current ? m::kMergedRecords : 0) : m::kRecordsPerGroup) << " records  "
        << m::GroupCapacityText(e.capacity()) << "  " << m::GroupEnergyText(e.energy()) << "  " << Duration(e.duration)
        << "\n";
  }
  return 0;
}

}  // namespace

// The prefix is set first, so even the unknown-command message names the command.
int RunMaintCommand(const std::string& command, const std::vector<std::string>& args, MaintLink& link,
                    std::ostream& out, std::ostream& err) {
  gPrefix = "voltarc-cli " + command + ": ";
  if (command == "calibrate") return Calibrate(args, link, out, err);
  if (command == "settings") return Settings(args, link, out, err);
  if (command == "groups") return Groups(args, link, out, err);
  err << Prefix() << "unknown command " << command << "\n";
  return 2;
}

namespace {

// The CLI's meter connection as a maintenance link.
class RuntimeMaintLink final : public MaintLink {
 public:
  explicit RuntimeMaintLink(const GlobalOptions& g) : rt_(g) {}
  // Identified up to the device information the maintenance blocks follow.
  int Connect(std::ostream& err) override { return rt_.Open(MeterReady::Identified, err); }
  MeterSender& sender() override { return rt_.connection().sender(); }
  ReplyRouter& router() override { return rt_.router(); }
  std::unique_ptr<TimerService> MakeTimers(std::function<void(int)> fire) override {
    return rt_.MakeTimers(std::move(fire));
  }
  bool RunUntil(const std::function<bool()>& done, int timeoutMs) override { return rt_.RunUntil(done, timeoutMs); }
  // Each call takes a new snapshot, so values and serial may come from different snapshots.
  LiveValues Live() override { return rt_.liveStore().Snapshot().values; }
  std::uint64_t LiveSerial() override { return rt_.liveStore().Snapshot().liveSerial; }
  LogSink& log() override { return rt_.log(); }
  const WallClock& clock() override { return rt_.clock(); }

 private:
  Runtime rt_;
};

}  // namespace

// The link and its `Runtime` last only for this command.
int CmdMaint(const std::string& command, const std::vector<std::string>& args, const GlobalOptions& global,
             std::ostream& out, std::ostream& err) {
  RuntimeMaintLink link(global);
  return RunMaintCommand(command, args, link, out, err);
}

// Its option lists repeat the ones `Calibrate` passes to `ParseArgs`; the lambda routes to
// `CmdMaint` with the name `RunMaintCommand` dispatches on.
const CommandSpec kCalibrateCommand{
    "calibrate",
    "read, set, compute and store the meter's calibration constants",
    "calibrate show [--backup] [--json]\n"
    "calibrate set vgain=X igain=X izero=X [tref=X tdrift=X] [--backup] [--store]\n"
    "calibrate auto --ref-voltage V | --ref-current A | --zero [--backup] [--store]\n"
    "calibrate store [--backup]",
    "  show            the constants of the main area (--backup: the backup area, with\n"
    "                  the temperature constants)\n"
    "  set             write constants: vgain, igain 0.5 to 20, izero -10 to 10 (A); tref\n"
    "                  10 to 40 (C) and tdrift -100 to 100 go with the backup area\n"
    "  auto            one-key calibration against a reference the meter measures now:\n"
    "                  --ref-voltage 5 to 20 V, --ref-current 1 to 5 A, or --zero with no\n"
    "                  current flowing\n"
    "  store           store the constants in the meter (0xB11B; --backup: 0xB117)\n"
    "  --store         store after writing; without it the meter forgets them when unplugged\n"
    "  --json          show as one JSON object\n"
    "A value out of range is refused with its range and exit status 2; nothing is written.",
    {"--ref-voltage", "--ref-current"}, {"--json", "--backup", "--store", "--zero"}, 1, 8,
    [](const CommandCall& c) { return CmdMaint("calibrate", c.args, c.global, c.out, c.err); }};

// Its option lists match those `Settings` passes to `ParseArgs`; the lambda dispatches under
// "settings".
const CommandSpec kSettingsCommand{
    "settings",
    "show, change, store or reset the meter's own settings",
    "settings show [--json]\n"
    "settings set NAME=VALUE ... [--store]\n"
    "settings store\n"
    "settings factory-reset",
    "  NAME            interval (s, 3.6 to 72 in steps of 3.6), start-current (10 to 1000\n"
    "                  mA), stop-current (0 to 990 mA), stop-time (0 to 600 min, steps of\n"
    "                  10), auto-start, auto-stop, timed-stop, merge, emarker, saver (0 or\n"
    "                  1), refresh, curve-refresh, wave (0 to 3), sleep (0 to 7),\n"
    "                  brightness (0 to 100 %)\n"
    "  --store         store after writing; without it the meter forgets them when unplugged\n"
    "  factory-reset   the factory settings again (the calibration is kept)\n"
    "A value out of range is refused with its range and exit status 2; nothing is written.",
    {}, {"--json", "--store"}, 1, 32,
    [](const CommandCall& c) { return CmdMaint("settings", c.args, c.global, c.out, c.err); }};

// Its option lists match those `Groups` passes to `ParseArgs`; the lambda dispatches under
// "groups".
const CommandSpec kGroupsCommand{
    "groups",
    "list, record, delete and read out the meter's offline recording groups",
    "groups list [--json]\n"
    "groups record N\n"
    "groups delete N|all\n"
    "groups read N [--csv FILE] [--osc FILE] [--abs-current on|off]",
    "  N               group 1 to 5 (as the window numbers them)\n"
    "  record          start the meter's recording into group N, or stop it\n"
    "  read            read group N out, with a progress bar on stderr; without files one\n"
    "                  line per record on stdout: seconds, V, A; a readout that does not\n"
    "                  complete writes and prints no record (exit 1)\n"
    "  --csv FILE      the offline CSV form (banner, hh:mm:ss,V,A)\n"
    "  --osc FILE      a recording file\n"
    "  --abs-current   on: negative currents as positive (default off)",
    {"--csv", "--osc", "--abs-current"}, {"--json"}, 1, 2,
    [](const CommandCall& c) { return CmdMaint("groups", c.args, c.global, c.out, c.err); }};

}  // namespace voltarc::cli
