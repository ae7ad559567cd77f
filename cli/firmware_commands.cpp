// voltarc-cli firmware: pack, info, check and download.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "cli/cli.h"
#include "cli/commands.h"
#include "core/base/atomic_file.h"
#include "core/base/same_file.h"
#include "core/config/paths.h"
#include "core/config/settings.h"
#include "core/maint/bootloader_link.h"
#include "core/maint/firmware_file.h"
#include "core/maint/firmware_session.h"
#include "core/maint/firmware_update.h"
#include "core/maint/update_check.h"
#include "core/maint/update_settings.h"
#include "core/text/catalogue.h"
#include "core/text/catalogue.h"

namespace voltarc::cli {

namespace {

// Every error line from these commands begins with this prefix; usage errors get it through Usage.
constexpr char kPrefix[] = "voltarc-cli firmware: ";
// Milliseconds CmdFlash waits twice: once for the meter to come back in its bootloader with a file
// chosen, and once for it to return to application mode after a programmed update.
constexpr int kSwitchWaitMs = 5000;
// Milliseconds CmdFlash gives queued link writes to go out after closing the session, before the
// link closes.
constexpr int kWriteDrainMs = 1000;

// Finds the executable's folder by reading the /proc/self/exe link. If that read fails, it falls
// back to the current working directory, so config lookup still has a folder to start from.
std::filesystem::path ProgramDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

// The settings the CLI shares with the GUI (config.ini by the same rules, or --config FILE).
AppSettings LoadSettings(const CommandOptions& o) {
  // Each call rebuilds the settings from disk, so KeyOf and ServerOf each load them again when
  // their option is absent.
  const auto env = PathEnvironment::System();
  std::optional<std::filesystem::path> file;
  if (o.Has("--config")) file = o.Get("--config");
  const auto dir = ProgramDir();
  return AppSettings(ResolveConfigPath(dir, file, env), ResolveDataDir(dir, env));
}

std::string KeyOf(const CommandOptions& o) {
  // An explicit --key wins, so config.ini is read only when the option is missing.
  return o.Has("--key") ? o.Get("--key") : FirmwareKeySetting(LoadSettings(o));
}

std::string ServerOf(const CommandOptions& o) {
  // Same precedence as KeyOf: --server first, else the configured update server.
  return o.Has("--server") ? o.Get("--server") : UpdateServerSetting(LoadSettings(o));
}

// A JSON string of valid UTF-8, whatever the bytes given (a device name from the command line).
std::string JsonString(std::string_view text) {
  const std::string s = ValidUtf8(text);
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// One line per text line, indented, without CR.
std::string Indented(std::string_view text) {
  // The first line gets its indent here and each newline adds the next one. For "a\r\nb" the CR is
  // dropped and the result is "  a\n  b"; a trailing newline leaves a bare indent at the end.
  std::string out = "  ";
  for (char c : text) {
    if (c == '\r') continue;
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

// Exit status 2 marks a usage error, apart from the 1 that the commands return for failed work.
int Usage(std::ostream& err, const std::string& what) {
  err << kPrefix << what << " (see --help)\n";
  return 2;
}

int CmdPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  // The first list names options that take a value; the second names bare flags such as --utf8.
  if (const auto parsed = o.Parse(args, {"--device", "--title", "--version", "--key", "--config", "-o"}, {"--utf8"});
      !parsed)
    return Usage(err, parsed.error().what);
  if (o.positional().size() != 1 || !o.Has("-o") || !o.Has("--device") || !o.Has("--title") || !o.Has("--version"))
    return Usage(err, "pack needs IMAGE, --device, --title, --version and -o FILE");
  const std::string device = o.Get("--device"), title = o.Get("--title");
  // The device name must be exactly kDeviceNameChars characters, as FirstChars counts them.
  // Cutting to that length must leave it whole, and cutting one shorter must change it, so both a
  // shorter and a longer name are refused.
  const bool sixteen = FirstChars(device, kDeviceNameChars) == device && FirstChars(device, kDeviceNameChars - 1) != device;
  if (!sixteen)
    return Usage(err, "--device must be the meter's 16-character device name, e.g. \"VOLTHOUND QX572 \"");
  // Only the start of the title is compared, without regard to case, against the product name.
  if (!EqualsIgnoringCase(FirstChars(title, kFirmwareProductName.size()), kFirmwareProductName))
    return Usage(err, "--title must begin with the product name VOLTARC");
  // The check happens before anything is read, so the atomic write of -o never replaces the input
  // image it was built from.
  if (SameFile(o.positional()[0], o.Get("-o"))) {
    err << kPrefix << o.positional()[0] << " and " << o.Get("-o") << " are the same file\n";
    return 2;
  }
  // The read is capped at kFirmwareMaxFileSize, and a file that could not be opened or read stops
  // the command with status 1.
  const FileBytes image = ReadWholeFile(o.positional()[0], kFirmwareMaxFileSize);
  if (!image.opened || image.error) {
    err << kPrefix << "cannot read " << o.positional()[0] << ": " << image.problem.Reason() << "\n";
    return 1;
  }
  // The device name and the version are joined into one header text. The last argument is true
  // unless --utf8 is given, which by the usage text chooses GB18030 storage for the texts.
  const auto built = BuildFirmwareFile(image.bytes, title, device + o.Get("--version"), KeyOf(o), !o.Has("--utf8"));
  if (!built) {
    err << kPrefix << built.error().Message(TextLanguage::English) << "\n";
    return 1;
  }
  const std::vector<std::uint8_t>& file = built.value();
  // The whole file goes to disk through WriteFileAtomically; on failure the command reports the
  // error and returns 1.
  if (auto written = WriteFileAtomically(o.Get("-o"), file); !written) {
    err << kPrefix << written.error().Message() << "\n";
    return 1;
  }
  out << o.Get("-o") << ": " << file.size() << " bytes, image " << image.bytes.size() << " bytes\n";
  // This is only a warning: the file has already been written and the exit status stays 0.
  if (image.bytes.size() > boot::kAppAreaBytes)
    err << "warning: the image is larger than the meter's flash (" << image.bytes.size() << " > "
        << boot::kAppAreaBytes << " bytes); the update refuses it before erasing anything\n";
  const std::string version = o.Get("--version");
  // A byte search of the plain image for the --version text. A miss only prints a note, because
  // the meter reports the version held in its image.
  if (std::search(image.bytes.begin(), image.bytes.end(), version.begin(), version.end()) == image.bytes.end())
    err << "note: the image does not carry the text \"" << version
        << "\"; a meter reports the version its image carries, not the header's\n";
  return 0;
}

int CmdFirmwareInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--key", "--config"}, {}); !parsed) return Usage(err, parsed.error().what);
  if (o.positional().size() != 1) return Usage(err, "info needs one FILE.bin");
  const std::string path = o.positional()[0];
  const FileBytes file = ReadWholeFile(path, kFirmwareMaxFileSize);
  if (!file.opened || file.error) {
    err << kPrefix << path << ": " << file.problem.Reason() << "\n";
    return 1;
  }
  // Files shorter than the minimum are refused before the header is parsed.
  if (file.bytes.size() < kFirmwareMinFileSize) {
    err << kPrefix << path << ": not a firmware file (" << file.bytes.size() << " bytes, at least "
        << kFirmwareMinFileSize << " needed)\n";
    return 1;
  }
  const FirmwareHeader h = ParseFirmwareHeader(file.bytes);
  out << "file: " << path << "\n"
      << "size: " << file.bytes.size() << " bytes\n"
      << "text 1:\n" << Indented(h.text1) << "\n"
      << "text 2:\n" << Indented(h.text2) << "\n"
      << "device name: \"" << h.deviceName << "\"\n"
      << "product name: " << (h.productMatches() ? "VOLTARC" : "missing (the program refuses this file)") << "\n"
      << "encrypted image: " << file.bytes.size() - kFirmwareHeaderSize << " bytes\n";
  const auto payload = std::span<const std::uint8_t>(file.bytes).subspan(kFirmwareHeaderSize);
  // The key comes from --key or config.ini, as in pack. A decrypt failure still prints to out, as
  // one more line of the report, and returns 1.
  const DecryptResult r = DecryptPayload(payload, KeyOf(o));
  if (!r) {
    out << "decrypts: no: " << r.error().Message(TextLanguage::English) << "\n";
    return 1;
  }
  const std::size_t imageBytes = r.value().size();
  // Both counts round up. For a 2050-byte image, (2050+1023)/1024 gives 3 pages and (2050+55)/56
  // gives 37 blocks.
  out << "decrypts: yes, image " << imageBytes << " bytes, " << (imageBytes + 1023) / 1024
      << " pages of 1 KiB, " << (imageBytes + 55) / 56 << " write blocks\n";
  // A file that decrypts still exits 1 when its product name does not match.
  return h.productMatches() ? 0 : 1;
}

// Holds a meter identity taken from the options or from a connected meter; given is false while
// neither has supplied one.
struct MeterArgs {
  bool given = false;
  std::string device;
  MeterFirmware firmware;
};

// The three identity options are all or nothing. With none of them, an empty MeterArgs comes back
// with given false; with only some of them, a usage error comes back.
Result<MeterArgs, UsageError> ParseMeterArgs(const CommandOptions& o) {
  MeterArgs m;
  if (!o.Has("--device") && !o.Has("--fw") && !o.Has("--build")) return m;
  if (!o.Has("--device") || !o.Has("--fw") || !o.Has("--build"))
    return UsageError{"--device, --fw and --build go together"};
  unsigned long fw, build;
  // Both numbers are limited to 0xFFFFFFFF, so the uint32_t casts below keep every bit.
  if (!ParseNumber(o.Get("--fw"), 0xFFFFFFFF, fw) || !ParseNumber(o.Get("--build"), 0xFFFFFFFF, build))
    return UsageError{"bad --fw or --build number"};
  m.given = true;
  m.device = o.Get("--device");
  m.firmware = ClampMeterFirmware(std::uint32_t(fw), std::uint32_t(build));
  return m;
}

// The connected meter's identity (application mode only: the bootloader does not identify).
bool IdentifyMeter(const GlobalOptions& g, MeterArgs& m) {
  // A Runtime of its own is opened here and asked for an identified meter, so this only works with
  // a meter running its application.
  Runtime rt(g);
  std::ostream quiet(nullptr);  // the caller says once that there is no meter to compare
  if (rt.Open(MeterReady::Identified, quiet) != 0) return false;
  m.given = true;
  // The device name is the link's product string, in the same role as --device.
  m.device = rt.link().GetProductString();
  m.firmware = ClampMeterFirmware(rt.session().firmwareVersion(), rt.session().firmwareBuild());
  return true;
}

int CmdCheck(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed =
          o.Parse(args, {"--server", "--config", "--device", "--fw", "--build"}, {"--json", "--no-meter"});
      !parsed)
    return Usage(err, parsed.error().what);
  auto meterArgs = ParseMeterArgs(o);
  if (!meterArgs) return Usage(err, meterArgs.error().what);
  MeterArgs meter = std::move(meterArgs).value();
  // Identification is tried only when no identity was given and --no-meter is absent. If it fails,
  // the list is still fetched and printed, just without a comparison.
  if (!meter.given && !o.Has("--no-meter") && !IdentifyMeter(g, meter))
    err << "no identified meter: the list is not compared with its firmware\n";
  auto http = MakeCurlHttpClient();
  // The firmware stays nullopt unless an identity is known, so CheckForUpdates receives no version
  // to compare against.
  CheckedMeter checked{meter.device, std::nullopt};
  if (meter.given) checked.firmware = meter.firmware;
  const UpdateCheck check =
      CheckForUpdates(*http, ServerOf(o), ResolveUpdateFolders(PathEnvironment::System()), checked);
  const VersionListFetch& fetch = check.fetch;
  // When the version list could not be fetched, the command exits 1 before printing anything to
  // out.
  if (!fetch.ok()) {
    err << English(updtext::kCommError) << "\n" << VersionListFailure(fetch) << "\n";
    return 1;
  }
  const std::string& key = check.modelKey;
  const std::vector<VersionEntry>& offers = check.offers;
  // With --json the output is a single object. It always has "models"; the "meter" and "update"
  // members appear only when a meter identity is known. The exit status is 0 whether or not an
  // update is offered.
  if (o.Has("--json")) {
    out << "{\"models\":[";
    for (std::size_t i = 0; i < fetch.entries.size(); ++i) {
      const auto& e = fetch.entries[i];
      out << (i ? "," : "") << "{\"name\":" << JsonString(e.name) << ",\"fw_ver\":" << e.fwVer << ",\"build\":" << e.build
          << ",\"version\":" << JsonString(VersionText(e.fwVer, e.build)) << ",\"url\":" << JsonString(e.url)
          << ",\"log\":" << JsonString(e.log) << "}";
    }
    out << "]";
    if (meter.given) {
      out << ",\"meter\":{\"model\":" << JsonString(key) << ",\"model_index\":" << check.modelIndex
          << ",\"version\":" << JsonString(VersionText(int(meter.firmware.version), int(meter.firmware.build)))
          << "},\"update\":" << (offers.empty() ? "false" : "true");
    }
    out << "}\n";
    return 0;
  }
  // The server's texts reach the terminal with their control characters escaped.
  out << English(updtext::kLatestFound) << "\n";
  // Each model takes two lines: the list line and its URL, then the indented log text.
  for (const auto& e : fetch.entries)
    out << EscapeDeviceText(ListLine(e)) << "  " << EscapeDeviceText(e.url) << "\n  " << EscapeDeviceText(e.log) << "\n";
  if (meter.given) {
    const std::string mine = VersionText(int(meter.firmware.version), int(meter.firmware.build));
    const std::string model = EscapeDeviceText(key);
    // With no offers the meter is reported up to date; otherwise there is one line per offered
    // entry.
    if (offers.empty()) out << "meter " << model << " " << mine << ": up to date\n";
    for (const auto& e : offers) out << "meter " << model << " " << mine << ": update to " << EscapeDeviceText(ListLine(e)) << "\n";
  }
  return 0;
}

int CmdDownload(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  if (const auto parsed = o.Parse(args, {"--server", "--config", "--model", "--key", "-o"}, {}); !parsed)
    return Usage(err, parsed.error().what);
  // Both --model and -o are required; the key and server fall back to config.ini.
  if (!o.Has("--model") || !o.Has("-o")) return Usage(err, "download needs --model M and -o FILE.bin");
  auto http = MakeCurlHttpClient();
  const UpdateFolders folders = ResolveUpdateFolders(PathEnvironment::System());
  const auto list = FetchVersionList(*http, ServerOf(o), folders);
  if (!list.ok()) {
    err << English(updtext::kCommError) << "\n" << VersionListFailure(list) << "\n";
    return 1;
  }
  const VersionEntry* entry = nullptr;
  // The loop does not stop at a match, so when several entries carry the same name the last one is
  // used.
  for (const auto& e : list.entries)
    if (e.name == o.Get("--model")) entry = &e;
  // An entry with an empty URL counts as no firmware listed for that model.
  if (!entry || entry->url.empty()) {
    err << updtext::kPleaseCheck << " (no firmware listed for " << o.Get("--model") << ")\n";
    return 1;
  }
  // Starts at -1 so the first progress callback always prints. After that a line is redrawn only
  // when the whole percent changes, which keeps the callback from flooding stderr.
  int lastPercent = -1;
  const auto fetch = DownloadFirmware(*http, *entry, folders, [&](std::uint64_t done, std::uint64_t total) {
    const int p = DownloadProgressPercent(done, total);
    // The carriage return redraws the progress line in place; the trailing spaces cover any
    // leftovers from a longer earlier line.
    if (p != lastPercent) err << "\r" << DownloadProgressText(done, total) << "   " << std::flush;
    lastPercent = p;
    return true;
  });
  // Ends the progress line so later messages start on a fresh line.
  err << "\n";
  if (!fetch.http.ok()) {
    err << DownloadFailedMessage(fetch.http.error()) << "\n";
    return 1;
  }
  // Held for the rest of the function, across each return below.
  ScopedFileRemoval cleanup(fetch.file);
  const FileBytes file = ReadWholeFile(fetch.file, kFirmwareMaxFileSize);
  // The checks short-circuit in order, so the header is parsed only once the read succeeded and
  // the file is long enough.
  if (file.error || file.bytes.size() < kFirmwareMinFileSize || !ParseFirmwareHeader(file.bytes).productMatches()) {
    err << kPrefix << English(fwtext::kInvalidFile) << " (the server's file is not a firmware file)\n";
    return 1;
  }
  const auto payload = std::span<const std::uint8_t>(file.bytes).subspan(kFirmwareHeaderSize);
  // The payload is decrypted only as a check; the decrypted bytes are dropped.
  if (const DecryptResult r = DecryptPayload(payload, KeyOf(o)); !r) {
    err << kPrefix << English(fwtext::kDecryptFailed) << " (" << r.error().Message(TextLanguage::English) << ")\n";
    return 1;
  }
  // The file is saved as the server sent it, still encrypted, and only after both checks have
  // passed.
  if (auto written = WriteFileAtomically(o.Get("-o"), file.bytes); !written) {
    err << kPrefix << written.error().Message() << "\n";
    return 1;
  }
  out << o.Get("-o") << ": " << EscapeDeviceText(ListLine(*entry)) << ", " << file.bytes.size() << " bytes\n";
  return 0;
}

// The update dialog on a terminal: status lines and messages on stderr, a progress bar that
// redraws in place on a terminal.
class TerminalUpdateView final : public FirmwareUpdateView {
 public:
  // tty_ tests descriptor 2, stderr, which is where every line and the bar go; it decides between
  // an in-place bar and one line per tenth.
  TerminalUpdateView(std::ostream& err, bool yes, std::filesystem::path file)
      : err_(err), yes_(yes), file_(std::move(file)), tty_(::isatty(2) == 1) {}
  // While quietLog is set the line is dropped, but the activity time is still renewed, so the
  // stall limit in CmdFlash counts from the latest call.
  void AppendLog(const Text& line) override {
    const std::string text = English(line);
    if (!quietLog) Line(text);
    Touch();
  }
  void ClearLog() override {}
  void SetStatus(const Text& status) override {
    const std::string line = English(status);
    status_ = line;
    // The generic status text and a repeat of the last printed status are kept off the terminal.
    // The newest status is still stored in status_.
    if (line != lastPrinted_ && line != English(fwtext::kStatus)) {
      Line(line);
      lastPrinted_ = line;
    }
    Touch();
  }
  void SetDeviceLine(const Text&) override {}
  void SetBootVersionLine(const Text& text) override {
    const std::string line = English(text), prefix = English(fwtext::kBootVersion);
    // Printed only when there is text beyond the prefix and the text is not the prefix followed by
    // "0".
    if (line.size() > prefix.size() && line != prefix + "0") Line(line);
    Touch();
  }
  void EnableDownload(bool on) override { downloadEnabled = on; }
  void SetProgressRange(int max) override { max_ = max; Bar(); }
  void SetProgressPos(int pos) override { pos_ = pos; Bar(); }
  void StepProgress() override { ++pos_; Bar(); }
  void ShowMessage(const Text& message, const Text& heading) override {
    const std::string text = English(message), caption = English(heading);
    Line((caption.empty() ? std::string() : caption + ": ") + text);
    // CmdFlash counts messages: one shown before a file is chosen ends its wait for the
    // bootloader.
    ++messages;
  }
  // With --yes the answer is yes without asking. Without a terminal on stdin the answer is no, so
  // a piped run never blocks. Otherwise only a reply starting with y or Y counts as yes, and an
  // empty line or end of input counts as no.
  bool AskYesNo(const Text& text, const Text& caption) override {
    Line(English(caption) + ": " + English(text));
    if (yes_) {
      Line("(--yes: answered yes)");
      return true;
    }
    if (::isatty(0) != 1) {
      Line("(no terminal to ask: answered no; --yes answers yes)");
      return false;
    }
    err_ << "yes/no? " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
  }
  // Always hands back the file from the command line. Setting chosen is what CmdFlash waits on
  // after OpenFile.
  std::optional<std::filesystem::path> ChooseFile() override {
    chosen = true;
    return file_;
  }
  void Finished(UpdateOutcome o) override {
    outcome = o;
    Touch();
  }
  // These public members are the view's report to CmdFlash, which polls them in its RunUntil
  // conditions.
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  std::optional<UpdateOutcome> outcome;
  bool chosen = false, downloadEnabled = false, quietLog = false;
  int messages = 0;

 private:
  void Touch() { lastActivity = std::chrono::steady_clock::now(); }
  // If the bar is on screen, a newline ends it first so the text does not overwrite it; the next
  // Bar call starts a fresh bar line.
  void Line(const std::string& text) {
    if (barShown_) err_ << "\n";
    barShown_ = false;
    err_ << text << "\n" << std::flush;
  }
  void Bar() {
    Touch();
    if (max_ <= 0) return;
    // The percentage is clamped to 0..100. For pos 3 of max 8: 300/8 = 37, and the bar fills
    // 37*40/100 = 14 of its 40 cells.
    const int percent = std::min(100, std::max(0, pos_ * 100 / max_));
    if (!tty_) {
      // One line per tenth on a log file.
      if (percent / 10 == lastDecile_) return;
      lastDecile_ = percent / 10;
      err_ << percent << "%\n";
      return;
    }
    const int width = 40, filled = percent * width / 100;
    err_ << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(width - filled), ' ') << "] "
         << percent << "% " << std::flush;
    barShown_ = true;
  }
  std::ostream& err_;
  bool yes_;
  std::filesystem::path file_;
  bool tty_;
  std::string status_, lastPrinted_;
  int max_ = 0, pos_ = 0, lastDecile_ = -1;
  bool barShown_ = false;
};

// The procedure's own time-outs end every phase but the wait after the last write block.
constexpr auto kStallLimit = std::chrono::seconds(15);

int CmdFlash(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  CommandOptions o;
  // --key and --config feed KeyOf, and --yes answers every question the update asks.
  if (const auto parsed = o.Parse(args, {"--key", "--config"}, {"--yes"}); !parsed)
    return Usage(err, parsed.error().what);
  if (o.positional().size() != 1) return Usage(err, "flash needs one FILE.bin");
  const std::filesystem::path file = o.positional()[0];
  Runtime rt(g);
  // In its application or already in its bootloader.
  if (const int status = rt.Open(MeterReady::Connected, err)) return status;
  TerminalUpdateView view(err, o.Has("--yes"), file);
  // Set only around Shown, so the log lines Shown writes are dropped; AppendLog prints again after
  // that.
  view.quietLog = true;  // the dialog's instructions are for the GUI
  DeviceBootWriter writer(rt.link());
  // The session takes the link, the boot writer, the timer factory, this view and the key, then is
  // attached to the runtime's link, session and router.
  FirmwareSession session(FirmwareSession::Ports{rt.link(), writer, rt.TimerFactory(), view, KeyOf(o), {}});
  session.Attach(rt.link(), rt.session(), rt.router());
  FirmwareUpdate* update = &session.update();
  update->Shown();
  view.quietLog = false;
  update->OpenFile();  // in APP mode: restarts the meter into its bootloader first
  // The wait ends when a file is chosen or a message appears, or at the time-out. Any end without
  // chosen set, including a message shown first, counts as failure.
  if (!rt.RunUntil([&] { return view.chosen || view.messages > 0; }, kSwitchWaitMs) || !view.chosen) {
    err << "voltarc-cli firmware: the meter did not come back in its bootloader\n";
    return 1;
  }
  if (update->image().path == " ") {
    err << "voltarc-cli firmware: the file was not accepted; nothing was sent\n";
    return 1;
  }
  // Download starts the transfer; progress and the outcome come back through the view while
  // RunUntil turns the event loop.
  update->Download();
  // A time-out of -1 is paired with the stall test, so the loop ends on an outcome or after
  // kStallLimit with no view call.
  rt.RunUntil([&] { return view.outcome || std::chrono::steady_clock::now() - view.lastActivity > kStallLimit; }, -1);
  if (!view.outcome) {
    err << "voltarc-cli firmware: the meter stopped answering\n";
    return 1;
  }
  // Let the meter leave its bootloader before the link closes; nothing more is sent now.
  if (*view.outcome == UpdateOutcome::Programmed) {
    // A programmed meter is given up to kSwitchWaitMs to reach application mode; the result of
    // that wait is not checked.
    rt.RunUntil([&] { return update->meter().mode == kModeApplication; }, kSwitchWaitMs);
  } else {
    // Any other outcome closes the session, then waits up to kWriteDrainMs for pending link
    // writes.
    session.Close();
    // What closing sent (the start of an application found current) goes out before the link closes.
    rt.RunUntil([&] { return !rt.link().writePending(); }, kWriteDrainMs);
  }
  const bool ok = UpdateSucceeded(*view.outcome);
  (ok ? out : err) << "firmware " << (ok ? "" : "update failed: ") << UpdateOutcomeName(*view.outcome) << "\n";
  // After a failure the extra hint appears only when the update reports that the application may
  // be erased.
  if (!ok && update->applicationMayBeErased())
    err << "the meter stays in its bootloader (its application may be erased, so it was not started); run "
           "voltarc-cli firmware flash FILE.bin again to finish\n";
  return ok ? 0 : 1;
}

}  // namespace

int CmdFirmware(const std::vector<std::string>& args, const GlobalOptions& g, std::ostream& out, std::ostream& err) {
  // The first argument picks the subcommand and the rest are passed on without it. An empty or
  // unknown name is a usage error with exit 2.
  if (args.empty()) return Usage(err, "which firmware command: pack, info, flash, check or download");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "pack") return CmdPack(rest, out, err);
  if (args[0] == "info") return CmdFirmwareInfo(rest, out, err);
  if (args[0] == "check") return CmdCheck(rest, g, out, err);
  if (args[0] == "flash") return CmdFlash(rest, g, out, err);
  if (args[0] == "download") return CmdDownload(rest, out, err);
  return Usage(err, "unknown firmware command " + args[0]);
}

std::string FirmwareUsage() {
  // The detailed help for the firmware command, stored in kFirmwareDetails below. Its lines are
  // aligned by hand, so their column layout is kept.
  return "  firmware pack IMAGE --device NAME16 --title TEXT --version TEXT [--key K]\n"
         "         [--utf8] -o FILE.bin\n"
         "                                  build an encrypted firmware file; texts are\n"
         "                                  stored as GB18030 unless --utf8 (a text that\n"
         "                                  would not read back as given is refused); warns\n"
         "                                  when the image is larger than the meter's flash\n"
         "  firmware info FILE.bin [--key K]\n"
         "                                  print the header texts and sizes and whether\n"
         "                                  the image decrypts (exit 1 when it does not)\n"
         "  firmware flash FILE.bin [--yes] [--key K]\n"
         "                                  update the meter: switch it to its bootloader,\n"
         "                                  verify, erase, write, verify and start it; exit\n"
         "                                  0 only when the flash holds the file's image; an\n"
         "                                  image larger than the flash is refused first;\n"
         "                                  after a failed erase, write or verify the meter\n"
         "                                  stays in its bootloader until a flash completes\n"
         "  firmware check [--server URL] [--json] [--device NAME --fw VER --build N]\n"
         "         [--no-meter]             list the server's firmware and say whether the\n"
         "                                  meter (the connected one, or the identity\n"
         "                                  given) should be updated; exit 1 when the\n"
         "                                  server's file is not a version list\n"
         "  firmware download --model M [--server URL] [--key K] -o FILE.bin\n"
         "                                  fetch the model's firmware file and check it\n"
         "                                  decrypts before writing it\n"
         "    (the key and server default to UPDATE/FirmwareKey and UPDATE/Server in\n"
         "     config.ini; --config FILE reads another one; a download is given up below\n"
         "     1 KiB/s for 30 s, and after 60 s for the list)\n";
}

namespace {
// Adapts a CommandCall to CmdFirmware by passing its arguments, global options and both streams.
int RunFirmware(const CommandCall& c) { return CmdFirmware(c.args, c.global, c.out, c.err); }
const std::string kFirmwareDetails = FirmwareUsage();  // defined above the command entry, so it is initialized first
}  // namespace

// Registers the firmware command: its name, one-line summary, synopsis and the details text, with
// RunFirmware as the handler.
const CommandSpec kFirmwareCommand{
    "firmware",
    "update the meter's firmware, build and inspect firmware files, ask the update server",
    "firmware pack IMAGE --device NAME16 --title TEXT --version TEXT [--key K] [--utf8] -o FILE.bin\n"
    "firmware info FILE.bin [--key K]\n"
    "firmware flash FILE.bin [--yes] [--key K]\n"
    "firmware check [--server URL] [--json] [--device NAME --fw VER --build N] [--no-meter]\n"
    "firmware download --model M [--server URL] [--key K] -o FILE.bin",
    kFirmwareDetails,
    {},
    {},
    0,
    0,
    RunFirmware,
    true,
};

}  // namespace voltarc::cli
