#include "cli/maint_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "cli/commands.h"
#include "core/maint/calibration_logic.h"
#include "core/maint/meter_settings_logic.h"
#include "core/record/offline_csv.h"
#include "core/record/offline_readout.h"

namespace voltarc::cli {

namespace {

namespace m = voltarc::maint;

constexpr int kReplyWaitMs = 1500;
constexpr int kReadTries = 3;
constexpr int kReadSequenceWaitMs = 4000;
constexpr int kLiveWaitMs = 2000;

std::string Num(double v) {
  char b[32];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

std::string Fixed(double v, int decimals) {
  char b[64];
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
  return std::string(b, r.ptr);
}

// A number that is all of `text` (the dialogs' edits take a leading number; the CLI is strict).
std::optional<double> StrictNumber(const std::string& text) {
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string RangeText(m::CalField f) {
  const auto& rule = m::RuleOf(f);
  return Num(rule.editMin) + " to " + Num(rule.editMax);
}

// ---- headless views ----

struct CalView final : m::CalibrationView {
  std::ostream& err;
  explicit CalView(std::ostream& e) : err(e) {}
  std::vector<std::string> boxes;
  bool read = false, written = false, closed = false;
  std::optional<m::CalArea> area;  // of the last block taken
  std::optional<int> storeAck;
  void ShowValue(m::CalField, const std::string&) override {}
  void ShowBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
  void Close() override { closed = true; }
  void BlockRead(m::CalArea a) override {
    read = true;
    area = a;
  }
  void WriteAcknowledged() override { written = true; }
  void StoreAcknowledged(int value) override { storeAck = value; }
};

struct SetView final : m::MeterSettingsView {
  std::vector<std::string> boxes;
  std::vector<m::ReadoutRequest> readouts;
  bool sequenceDone = false, sequenceComplete = false, closed = false;
  std::optional<int> writeAck;
  std::map<std::uint16_t, int> acks;
  void ShowSettings(const m::SettingsDisplay&) override {}
  void SetGroupLines(const std::array<std::string, m::kGroupCount>&) override {}
  void SetGroupLine(int, const std::string&) override {}
  void ShowBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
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
  std::vector<std::pair<std::string, std::string>> pairs;
  std::map<std::string, std::string> options;  // --name value, or --flag with ""
  std::vector<std::string> words;
};

bool ParseArgs(const std::vector<std::string>& in, const std::vector<std::string>& valued,
               const std::vector<std::string>& flags, Args& a, std::string& error) {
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
        if (i + 1 >= in.size()) return error = s + " needs a value", false;
        a.options[s] = in[++i];
      } else {
        return error = "unknown option " + s, false;
      }
    } else if (const auto eq = s.find('='); eq != std::string::npos) {
      a.pairs.emplace_back(s.substr(0, eq), s.substr(eq + 1));
    } else {
      a.words.push_back(s);
    }
  }
  return true;
}

// ---- calibrate ----

struct CalSession {
  MaintLink& link;
  CalView view;
  std::unique_ptr<TimerService> timers;
  std::unique_ptr<m::Calibration> cal;
  std::vector<ReplyRouter::Registration> regs;
  CalSession(MaintLink& l, std::ostream& err, bool backup) : link(l), view(err) {
    timers = link.MakeTimers([this](int id) { cal->OnTimer(id); });
    cal = std::make_unique<m::Calibration>(m::Calibration::Deps{link.sender(), *timers, view, [this] { return link.Live(); }},
                                           backup);
    regs = cal->RegisterReplies(link.router());
  }
  ~CalSession() {
    regs.clear();
    for (int id : {m::kCalTimerRead, m::kCalTimerWrite, m::kCalTimerStore}) timers->Stop(id);
  }
  bool Read() {
    cal->Open();
    for (int k = 0; k < kReadTries; ++k) {
      link.RunUntil([this] { return view.area.has_value(); }, kReplyWaitMs);
      if (view.area == cal->readArea()) return true;
      // No answer, or a block of the other area (the identification reads area 0): again.
      view.area.reset();
      cal->Read();
    }
    return false;
  }
  bool AwaitWrite() { return link.RunUntil([this] { return view.written; }, kReplyWaitMs); }
  // Stores the area and waits for the meter's word; 0 when saved.
  int Store(std::ostream& out, std::ostream& err) {
    view.storeAck.reset();
    cal->Apply();
    // "Saving" may come before the final word.
    auto final = [this] { return view.storeAck && (*view.storeAck == 0 || *view.storeAck == 1); };
    link.RunUntil([&] { return final() || !view.boxes.empty(); }, kReplyWaitMs);
    if (!view.storeAck) {
      for (const auto& b : view.boxes) err << b << "\n";
      err << "voltarc-cli: the meter did not acknowledge the store command\n";
      return 1;
    }
    if (*view.storeAck != int(m::StoreAck::Saved)) {
      err << "voltarc-cli: the meter reports the store failed\n";
      return 1;
    }
    out << "stored (" << (cal->backupChecked() ? "backup" : "main") << " area)\n";
    return 0;
  }
};

void PrintCalibration(const m::Calibration& cal, bool json, std::ostream& out) {
  const m::CalibrationConstants& c = cal.constants();
  const bool backup = cal.readArea() == m::CalArea::Backup;
  if (json) {
    out << "{\"area\":\"" << (backup ? "backup" : "main") << "\",\"voltage_gain\":" << Num(c.voltageGain)
        << ",\"current_gain\":" << Num(c.currentGain) << ",\"current_zero\":" << Num(c.currentZero);
    if (backup)
      out << ",\"temperature_offset\":" << Num(c.tempOffset) << ",\"temperature_reference\":" << Num(c.tempReference)
          << ",\"temperature_drift\":" << Num(c.tempDrift);
    out << "}\n";
    return;
  }
  out << "area: " << (backup ? "backup" : "main") << "\n"
      << "voltage gain: " << m::FormatCalValue(m::CalField::VoltageGain, c.voltageGain) << "\n"
      << "current gain: " << m::FormatCalValue(m::CalField::CurrentGain, c.currentGain) << "\n"
      << "current zero: " << m::FormatCalValue(m::CalField::CurrentZero, c.currentZero) << " A\n";
  if (backup)
    out << "temperature offset: " << Num(c.tempOffset) << " C\n"
        << "temperature reference: " << Fixed(c.tempReference, 1) << " C\n"
        << "temperature drift: " << Fixed(c.tempDrift, 1) << "\n";
}

int Calibrate(const std::vector<std::string>& args, MaintLink& link, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "voltarc-cli: calibrate needs show, set, auto or store\n";
    return 2;
  }
  const std::string sub = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  Args a;
  std::string error;
  if (!ParseArgs(rest, {"--ref-voltage", "--ref-current"}, {"--json", "--backup", "--store", "--zero"}, a, error)) {
    err << "voltarc-cli: " << error << "\n";
    return 2;
  }
  const bool backup = a.options.count("--backup") != 0;

  // Every value is checked before the meter is touched.
  static const std::map<std::string, m::CalField> kNames{{"vgain", m::CalField::VoltageGain},
                                                         {"igain", m::CalField::CurrentGain},
                                                         {"izero", m::CalField::CurrentZero},
                                                         {"tref", m::CalField::TempReference},
                                                         {"tdrift", m::CalField::TempDrift}};
  std::vector<std::pair<m::CalField, double>> values;
  bool temperature = false;
  if (sub == "set") {
    if (a.pairs.empty()) {
      err << "voltarc-cli: calibrate set needs NAME=VALUE (vgain, igain, izero, tref, tdrift)\n";
      return 2;
    }
    for (const auto& [name, text] : a.pairs) {
      auto it = kNames.find(name);
      if (it == kNames.end()) {
        err << "voltarc-cli: unknown calibration constant " << name << " (vgain, igain, izero, tref, tdrift)\n";
        return 2;
      }
      const auto v = StrictNumber(text);
      if (!v || !m::CheckCalEdit(it->second, text).accepted) {
        err << "voltarc-cli: " << name << "=" << text << " is out of range: " << RangeText(it->second) << "\n";
        return 2;
      }
      temperature = temperature || it->second == m::CalField::TempReference || it->second == m::CalField::TempDrift;
      values.emplace_back(it->second, *v);
    }
  } else if (sub == "auto") {
    const int kinds = int(a.options.count("--ref-voltage")) + int(a.options.count("--ref-current")) +
                      int(a.options.count("--zero"));
    if (kinds != 1) {
      err << "voltarc-cli: calibrate auto needs one of --ref-voltage V, --ref-current A, --zero\n";
      return 2;
    }
    for (const auto& [opt, field] : {std::pair{"--ref-voltage", m::CalField::ReferenceVoltage},
                                     std::pair{"--ref-current", m::CalField::ReferenceCurrent}}) {
      if (!a.options.count(opt)) continue;
      const std::string& text = a.options[opt];
      const auto v = StrictNumber(text);
      if (!v || !m::CheckCalEdit(field, text).accepted) {
        err << "voltarc-cli: " << opt << " " << text << " is out of range: " << RangeText(field) << "\n";
        return 2;
      }
      values.emplace_back(field, *v);
    }
  } else if (sub != "show" && sub != "store") {
    err << "voltarc-cli: unknown calibrate command " << sub << " (show, set, auto, store)\n";
    return 2;
  }

  if (!link.Connect(error)) {
    err << "voltarc-cli: " << error << "\n";
    return 1;
  }
  // Temperature constants live in the backup area, written only with the backup option.
  CalSession s(link, err, backup || temperature);
  if (sub == "store") {
    return s.Store(out, err);
  }
  if (!s.Read()) {
    err << "voltarc-cli: the meter did not answer the calibration read\n";
    return 1;
  }
  if (sub == "show") {
    PrintCalibration(*s.cal, a.options.count("--json") != 0, out);
    return 0;
  }
  if (sub == "set") {
    // With the backup area the write carries a temperature offset taken from a live reading.
    if (s.cal->backupOption()) {
      const std::uint64_t serial = link.LiveSerial();
      if (!link.RunUntil([&] { return link.LiveSerial() > serial; }, kLiveWaitMs)) {
        err << "voltarc-cli: no live reading from the meter\n";
        return 1;
      }
    }
    for (const auto& [field, v] : values) s.cal->SetConstant(field, v);
  } else {
    for (const auto& [field, v] : values) s.cal->CommitEdit(field, Fixed(v, m::RuleOf(field).decimals + 2));
    // A reading taken after the constants were read.
    const std::uint64_t serial = link.LiveSerial();
    if (!link.RunUntil([&] { return link.LiveSerial() > serial; }, kLiveWaitMs)) {
      err << "voltarc-cli: no live reading from the meter\n";
      return 1;
    }
    const m::CalibrationConstants& c = s.cal->constants();
    const std::string tref = m::FormatCalValue(m::CalField::TempReference, c.tempReference);
    const std::string tdrift = m::FormatCalValue(m::CalField::TempDrift, c.tempDrift);
    bool ok = false;
    if (a.options.count("--ref-voltage")) ok = s.cal->CalibrateVoltage(tref, tdrift);
    else if (a.options.count("--ref-current")) ok = s.cal->CalibrateCurrent(tref, tdrift);
    else ok = s.cal->ZeroCurrent();
    if (!ok) {
      for (const auto& b : s.view.boxes) err << b << "\n";
      err << "voltarc-cli: one-key calibration failed; nothing was written\n";
      return 1;
    }
  }
  if (!s.AwaitWrite()) {
    err << "voltarc-cli: the meter did not acknowledge the calibration write\n";
    return 1;
  }
  PrintCalibration(*s.cal, false, out);
  if (a.options.count("--store")) return s.Store(out, err);
  return 0;
}

// ---- settings and groups ----

struct SetSession {
  MaintLink& link;
  SetView view;
  std::unique_ptr<TimerService> timers;
  std::unique_ptr<m::MeterSettings> settings;
  std::vector<ReplyRouter::Registration> regs;
  explicit SetSession(MaintLink& l) : link(l) {
    timers = link.MakeTimers([this](int id) { settings->OnTimer(id); });
    settings = std::make_unique<m::MeterSettings>(link.sender(), *timers, view);
    regs = settings->RegisterReplies(link.router());
  }
  ~SetSession() {
    regs.clear();
    for (int id : {m::kSetTimerRead, m::kSetTimerWrite, m::kSetTimerStore, m::kSetTimerRecording}) timers->Stop(id);
  }
  bool ReadAll(std::ostream& err) {
    settings->Open();
    if (!link.RunUntil([this] { return view.sequenceDone; }, kReadSequenceWaitMs)) {
      err << "voltarc-cli: the meter did not answer the settings read\n";
      return false;
    }
    if (!view.sequenceComplete) {
      for (const auto& b : view.boxes) err << b << "\n";
      return false;
    }
    return true;
  }
  bool Register(bool sent, std::uint16_t reg, std::ostream& err) {
    if (!sent) {
      err << "voltarc-cli: the command could not be sent\n";
      return false;
    }
    if (!link.RunUntil([&] { return view.acks.count(reg) != 0; }, kReplyWaitMs)) {
      err << "voltarc-cli: the meter did not acknowledge register 0x" << std::hex << reg << std::dec << "\n";
      return false;
    }
    return true;
  }
  int Store(std::ostream& out, std::ostream& err) {
    // The dialog closes once the command is out; a command line waits for the meter's word.
    std::optional<int> ack;
    const auto key = ReplyKey{proto::Cmd::RegisterAccess, std::uint16_t(m::kRegStoreSettings), proto::kRegWrite,
                              proto::kRegWrite};
    auto reg = link.router().Register(key, "cli.settings-store", [&](const ReplyView& r) { ack = r.U8(m::kRegAckOffset); });
    settings->Save();
    if (!link.RunUntil([this] { return view.closed || !view.boxes.empty(); }, kReplyWaitMs) || !view.closed) {
      for (const auto& b : view.boxes) err << b << "\n";
      err << "voltarc-cli: the store command could not be sent\n";
      return 1;
    }
    if (!link.RunUntil([&] { return ack.has_value(); }, kReplyWaitMs)) {
      err << "voltarc-cli: the meter did not acknowledge the store command\n";
      return 1;
    }
    if (*ack != m::kAckDone) {
      err << "voltarc-cli: the meter reports the store failed\n";
      return 1;
    }
    out << "stored\n";
    return 0;
  }
};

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

int Settings(const std::vector<std::string>& args, MaintLink& link, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "voltarc-cli: settings needs show, set, store or factory-reset\n";
    return 2;
  }
  const std::string sub = args[0];
  Args a;
  std::string error;
  if (!ParseArgs({args.begin() + 1, args.end()}, {}, {"--json", "--store"}, a, error)) {
    err << "voltarc-cli: " << error << "\n";
    return 2;
  }
  if (sub == "set") {
    if (a.pairs.empty()) {
      err << "voltarc-cli: settings set needs NAME=VALUE\n";
      return 2;
    }
    m::SettingsRecord scratch = m::FactorySettings();
    for (const auto& [name, value] : a.pairs)
      if (!m::SetSettingsField(scratch, name, value, error)) {
        err << "voltarc-cli: " << error << "\n";
        return 2;
      }
  } else if (sub != "show" && sub != "store" && sub != "factory-reset") {
    err << "voltarc-cli: unknown settings command " << sub << " (show, set, store, factory-reset)\n";
    return 2;
  }
  if (!link.Connect(error)) {
    err << "voltarc-cli: " << error << "\n";
    return 1;
  }
  SetSession s(link);
  if (sub == "store") return s.Store(out, err);
  if (sub == "factory-reset") {
    const auto reg = std::uint16_t(m::kRegFactoryReset);
    if (!s.Register(s.settings->FactoryReset(), reg, err)) return 1;
    if (s.view.acks[reg] != m::kAckDone) {
      err << "voltarc-cli: the meter reports the factory reset failed\n";
      return 1;
    }
    out << m::kResetDone << "\n";
    return 0;
  }
  if (!s.ReadAll(err)) return 1;
  if (sub == "show") {
    PrintSettings(s.settings->record(), a.options.count("--json") != 0, out);
    return 0;
  }
  m::SettingsRecord r = s.settings->record();
  for (const auto& [name, value] : a.pairs) m::SetSettingsField(r, name, value, error);
  s.view.writeAck.reset();
  s.settings->SetRecord(r);
  if (!link.RunUntil([&] { return s.view.writeAck.has_value(); }, kReplyWaitMs)) {
    err << "voltarc-cli: the meter did not acknowledge the settings write\n";
    return 1;
  }
  PrintSettings(s.settings->record(), false, out);
  if (a.options.count("--store")) return s.Store(out, err);
  return 0;
}

std::string Duration(std::uint32_t tenths) {
  char b[32];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", tenths / 36000, (tenths / 600) % 60, (tenths / 10) % 60);
  return b;
}

std::optional<int> GroupNumber(const std::string& text) {
  const auto v = StrictNumber(text);
  if (!v || *v != std::floor(*v) || *v < 0 || *v >= m::kGroupCount) return std::nullopt;
  return int(*v);
}

struct ReadoutView final : OfflineReadoutView {
  std::ostream& err;
  int group;
  bool done = false, complete = false;
  std::vector<std::string> messages;
  ReadoutView(std::ostream& e, int g) : err(e), group(g) {}
  void ShowMessage(const std::string& t, const std::string&) override { messages.push_back(t); }
  void Progress(int packets, int total) override {
    const int width = 30;
    const int fill = total > 0 ? packets * width / total : width;
    err << "\rgroup " << group << " [" << std::string(std::size_t(fill), '#') << std::string(std::size_t(width - fill), '.')
        << "] " << packets << "/" << total << " packets" << std::flush;
  }
  void Finished(CurvePage*, bool c) override {
    done = true;
    complete = c;
    err << "\n";
  }
};

struct ReadoutHost final : OfflineReadoutHost {
  MaintLink& link;
  bool absolute;
  ReadoutHost(MaintLink& l, bool abs) : link(l), absolute(abs) {}
  RecorderState RecorderStateNow() const override { return RecorderState::Idle; }
  void SuspendPolling() override { link.SuspendPolling(); }
  void ResumePolling() override { link.ResumePolling(); }
  bool AbsoluteCurrent() const override { return absolute; }
};

int ReadGroup(int group, const Args& a, SetSession& s, MaintLink& link, std::ostream& out, std::ostream& err) {
  s.settings->ReadGroup(group);
  if (s.view.readouts.empty()) {
    for (const auto& b : s.view.boxes) err << b << "\n";
    return 1;
  }
  const m::ReadoutRequest rq = s.view.readouts.back();
  bool absolute = false;
  if (auto it = a.options.find("--abs-current"); it != a.options.end()) absolute = it->second == "on";
  CurvePageBook pages;
  ReadoutView view(err, group);
  ReadoutHost host(link, absolute);
  std::unique_ptr<OfflineReadout> readout;
  auto timers = link.MakeTimers([&](int id) { readout->OnTimer(id); });
  readout = std::make_unique<OfflineReadout>(
      OfflineReadout::Deps{link.sender(), *timers, pages, view, host, link.log(), link.clock()});
  auto reg = readout->RegisterReplies(link.router());
  if (!readout->Start(rq)) {
    for (const auto& t : view.messages) err << t << "\n";
    return 1;
  }
  // 50 ms per packet at worst, and the 2 s silence limit ends it otherwise.
  link.RunUntil([&] { return view.done; }, rq.packets * 60 + 5000);
  timers->Stop(kOfflineTimerPacing);
  CurvePage* page = readout->page();
  if (!page || !page->store) return 1;
  const SeriesStore& store = *page->store;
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
    for (const auto& line : res.logLines) err << line << "\n";
    if (!res.result.ok()) {
      if (!res.result.message.empty()) err << "voltarc-cli: " << res.result.message << "\n";
      status = 1;
    }
  }
  if (a.options.count("--osc")) {
    if (WriteRecordingFiles(store, a.options.at("--osc"), "", err) != 0) status = 1;
  }
  if (!a.options.count("--csv") && !a.options.count("--osc")) {
    std::vector<RecordingPoint> pts(store.Count());
    store.Read(0, pts.size(), pts.data());
    std::string text;
    for (const RecordingPoint& p : pts) text += Fixed(p.time * 86400.0, 1) + "," + Fixed(p.voltage, 3) + "," + Fixed(p.current, 3) + "\n";
    out << text;
  }
  for (const auto& slot : page->readouts)
    if (!slot.empty()) err << slot << "\n";
  if (!view.complete) {
    err << "voltarc-cli: the readout stopped after " << store.Count() << " of " << rq.records << " records\n";
    return 1;
  }
  return status;
}

int Groups(const std::vector<std::string>& args, MaintLink& link, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "voltarc-cli: groups needs list, record, delete or read\n";
    return 2;
  }
  const std::string sub = args[0];
  Args a;
  std::string error;
  if (!ParseArgs({args.begin() + 1, args.end()}, {"--csv", "--osc", "--abs-current"}, {"--json"}, a, error)) {
    err << "voltarc-cli: " << error << "\n";
    return 2;
  }
  std::optional<int> group;
  bool all = false;
  if (sub == "record" || sub == "delete" || sub == "read") {
    if (a.words.size() != 1) {
      err << "voltarc-cli: groups " << sub << " needs a group number (0 to 4)" << (sub == "delete" ? " or all" : "") << "\n";
      return 2;
    }
    all = sub == "delete" && a.words[0] == "all";
    group = GroupNumber(a.words[0]);
    if (!group && !all) {
      err << "voltarc-cli: group " << a.words[0] << " is out of range: 0 to 4\n";
      return 2;
    }
  } else if (sub != "list") {
    err << "voltarc-cli: unknown groups command " << sub << " (list, record, delete, read)\n";
    return 2;
  }
  if (auto it = a.options.find("--abs-current"); it != a.options.end() && it->second != "on" && it->second != "off") {
    err << "voltarc-cli: --abs-current takes on or off\n";
    return 2;
  }
  if (!link.Connect(error)) {
    err << "voltarc-cli: " << error << "\n";
    return 1;
  }
  SetSession s(link);
  if (sub == "record") {
    const auto reg = std::uint16_t(m::kRegRecordGroup);
    if (!s.Register(s.settings->ToggleRecording(*group), reg, err)) return 1;
    out << (s.view.acks[reg] == m::kAckRecordingStarted ? "recording into group " : "recording stopped (group ")
        << *group << (s.view.acks[reg] == m::kAckRecordingStarted ? "\n" : ")\n");
    return 0;
  }
  if (sub == "delete") {
    const auto reg = std::uint16_t(all ? m::kRegDeleteAll : m::kRegDeleteGroup);
    if (!s.Register(all ? s.settings->DeleteAll() : s.settings->DeleteGroup(*group), reg, err)) return 1;
    if (s.view.acks[reg] != m::kAckDone) {
      err << "voltarc-cli: the meter refused to delete\n";
      return 1;
    }
    out << (all ? std::string("all groups deleted") : "group " + std::to_string(*group) + " deleted") << "\n";
    return 0;
  }
  if (!s.ReadAll(err)) return 1;
  // One live report tells whether the meter is recording.
  const std::uint64_t serial = link.LiveSerial();
  link.RunUntil([&] { return link.LiveSerial() > serial + 1; }, kLiveWaitMs);
  if (sub == "read") return ReadGroup(*group, a, s, link, out, err);

  const auto& groups = s.settings->groups();
  const bool merged = s.settings->record().Flag(m::kFlagMerge);
  const int current = s.settings->currentGroup();
  if (a.options.count("--json")) {
    out << "{\"merged\":" << (merged ? "true" : "false") << ",\"recording\":" << (s.settings->recording() ? "true" : "false")
        << ",\"current\":" << current << ",\"groups\":[";
    for (int g = 0; g < m::kGroupCount; ++g) {
      const m::GroupEntry& e = groups[std::size_t(g)];
      out << (g ? "," : "") << "{\"group\":" << g << ",\"records\":" << e.records << ",\"capacity_mah\":" << Num(e.capacity())
          << ",\"energy_mwh\":" << Num(e.energy()) << ",\"duration_s\":" << Num(e.duration / 10.0) << "}";
    }
    out << "]}\n";
    return 0;
  }
  for (int g = 0; g < m::kGroupCount; ++g) {
    const m::GroupEntry& e = groups[std::size_t(g)];
    out << g << (g == current ? (s.settings->recording() ? " *rec " : " *    ") : "      ") << e.records << "/"
        << (merged ? (g == current ? m::kMergedRecords : 0) : m::kRecordsPerGroup) << " records  "
        << m::GroupCapacityText(e.capacity()) << "  " << m::GroupEnergyText(e.energy()) << "  " << Duration(e.duration)
        << "\n";
  }
  return 0;
}

}  // namespace

bool IsMaintCommand(const std::string& command) {
  return command == "calibrate" || command == "settings" || command == "groups";
}

int RunMaintCommand(const std::string& command, const std::vector<std::string>& args, MaintLink& link,
                    std::ostream& out, std::ostream& err) {
  if (command == "calibrate") return Calibrate(args, link, out, err);
  if (command == "settings") return Settings(args, link, out, err);
  if (command == "groups") return Groups(args, link, out, err);
  err << "voltarc-cli: unknown command " << command << "\n";
  return 2;
}

namespace {

// The CLI's meter connection as a maintenance link.
class RuntimeMaintLink final : public MaintLink {
 public:
  explicit RuntimeMaintLink(const GlobalOptions& g) : rt_(g) {}
  bool Connect(std::string& error) override {
    if (!rt_.OpenTrace(error)) return false;
    rt_.Start();
    if (!rt_.link().connected()) {
      error = rt_.NoMeterMessage();
      return false;
    }
    if (rt_.session().bootloaderMode()) {
      error = "the meter is in its bootloader; update or restart it first";
      return false;
    }
    if (!rt_.RunUntil([this] { return !rt_.session().deviceInfo().empty(); }, kIdentifyWaitMs)) {
      error = "the meter did not identify itself";
      return false;
    }
    return true;
  }
  MeterSender& sender() override { return rt_.connection().sender(); }
  ReplyRouter& router() override { return rt_.router(); }
  std::unique_ptr<TimerService> MakeTimers(std::function<void(int)> fire) override {
    return rt_.MakeTimers(std::move(fire));
  }
  bool RunUntil(const std::function<bool()>& done, int timeoutMs) override { return rt_.RunUntil(done, timeoutMs); }
  LiveValues Live() override { return rt_.liveStore().Snapshot().values; }
  std::uint64_t LiveSerial() override { return rt_.liveStore().Snapshot().liveSerial; }
  LogSink& log() override { return rt_.log(); }
  const WallClock& clock() override { return rt_.clock(); }

 private:
  static constexpr int kIdentifyWaitMs = 3000;
  Runtime rt_;
};

}  // namespace

int CmdMaint(const std::string& command, const std::vector<std::string>& args, const GlobalOptions& global,
             std::ostream& out, std::ostream& err) {
  RuntimeMaintLink link(global);
  return RunMaintCommand(command, args, link, out, err);
}

std::string MaintUsage() {
  return "  calibrate show [--backup] [--json]\n"
         "                                  print the calibration constants (main or backup area)\n"
         "  calibrate set vgain=X igain=X izero=X [tref=X tdrift=X] [--backup] [--store]\n"
         "                                  write constants (gains 0.5 to 20, zero -10 to 10 A,\n"
         "                                  tref 10 to 40 C and tdrift -100 to 100 use the backup area)\n"
         "  calibrate auto --ref-voltage V | --ref-current A | --zero [--backup] [--store]\n"
         "                                  one-key calibration against a reference applied now\n"
         "                                  (5 to 20 V, 1 to 5 A) or zeroing with no current\n"
         "  calibrate store [--backup]      store the constants in the meter\n"
         "  settings show [--json]          print the meter's settings\n"
         "  settings set NAME=VALUE ... [--store]\n"
         "                                  change settings: interval (s, 3.6 to 72 in steps of\n"
         "                                  3.6), start-current, stop-current (mA), stop-time (min),\n"
         "                                  auto-start, auto-stop, timed-stop, merge, emarker, saver\n"
         "                                  (0/1), refresh, curve-refresh, wave (0-3), sleep (0-7),\n"
         "                                  brightness (%); without --store they last until unplugged\n"
         "  settings store                  store the settings in the meter\n"
         "  settings factory-reset          restore the factory settings (calibration is kept)\n"
         "  groups list [--json]            the meter's five offline recording groups\n"
         "  groups record N                 start (or stop) the meter's recording into group N\n"
         "  groups delete N|all             delete a group or all of them\n"
         "  groups read N [--csv FILE] [--osc FILE] [--abs-current on|off]\n"
         "                                  read group N out (progress on stderr); without files\n"
         "                                  print seconds,V,A per record on stdout\n";
}

}  // namespace voltarc::cli
