/*
 * Fetches the server's version list, reads it into VersionEntry values and picks the entries that
 * would update a given meter. It also builds the texts shown around an update and the file names
 * and folders that downloads land in. FetchVersionList downloads the list into the temp folder,
 * checks that it is a list, then parses it. CheckForUpdates runs that fetch and, when the meter's
 * firmware is known, filters the entries through UpdateOffers. DownloadFirmware stores a firmware
 * file under a sanitised name in the download folder and leaves deleting it to the caller.
 */
#include "core/maint/update_check.h"
#include "core/base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/config/profile.h"
#include "core/maint/firmware_file.h"

namespace voltarc {

namespace {

constexpr char kProductSection[] = "PRODUCT";
constexpr char kProductCount[] = "PRODUCT";
constexpr char kNameKey[] = "NAME";
constexpr char kNameDefault[] = "x";
constexpr char kFwVerKey[] = "FW_VER";
constexpr char kBuildKey[] = "BUILD_DATE";
constexpr char kUrlKey[] = "URL";
constexpr char kLogKey[] = "LOG";
constexpr char kLogDefault[] = "0";
constexpr std::size_t kModelChars = 6;
// Far above any list the download takes (kVersionListMaxBytes); a list given as a path is
// read by the same rules.
constexpr std::size_t kVersionListReadMaxBytes = 16u << 20;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::vector<VersionEntry> ReadVersionList(const std::filesystem::path& file) {
  const PrivateProfile list(file);
  // A negative count reads as no models, and one above kMaxVersionEntries as that many, so the
  // loop below runs at most 64 times whatever the file claims.
  int count = list.ReadInt(kProductSection, kProductCount, 0);
  if (count < 0) count = 0;
  if (count > kMaxVersionEntries) count = kMaxVersionEntries;
  // One encoding for the whole file, decided as for any text of that code page; a UTF-8
  // byte-order mark says UTF-8 outright. Either way every text leaves as valid UTF-8.
  const FileBytes whole = ReadWholeFile(file, kVersionListReadMaxBytes);
  const std::string_view bytes(reinterpret_cast<const char*>(whole.bytes.data()), whole.bytes.size());
  // GB18030 is chosen unless the file starts with a UTF-8 byte-order mark, and then only when the
  // bytes are valid GB18030 or are not valid UTF-8; bytes valid in both read as GB18030. The one
  // choice covers every text of every entry.
  const bool gb = !bytes.starts_with(kUtf8Bom) && (IsValidGb18030(bytes) || !IsValidUtf8(bytes));
  auto text = [gb](const std::string& raw) { return gb ? Gb18030ToUtf8(raw) : ValidUtf8(raw); };
  std::vector<VersionEntry> out;
  for (int i = 0; i < count; ++i) {
    VersionEntry e;
    // NAMEi in [PRODUCT] is both the model's name and the section holding its other keys; a
    // missing NAMEi gives section "x", whose keys then all take their defaults.
    const std::string section = list.ReadString(kProductSection, kNameKey + std::to_string(i), kNameDefault);
    e.fwVer = list.ReadInt(section, kFwVerKey, 0);
    e.build = list.ReadInt(section, kBuildKey, 0);
    e.url = text(list.ReadString(section, kUrlKey, ""));
    e.log = text(list.ReadString(section, kLogKey, kLogDefault));
    // The raw bytes served as the section name for the lookups above; only the stored copy is
    // converted.
    e.name = text(section);
    out.push_back(std::move(e));
  }
  return out;
}

bool IsVersionList(const std::filesystem::path& file) {
  return PrivateProfile(file).Find(kProductSection, kProductCount).has_value();
}

std::string VersionText(int fwVer, int build) {
  char b[96];
  // Each decimal digit of fwVer becomes one version part: fwVer 121 with build 7 gives "V1.2.1
  // build 7".
  std::snprintf(b, sizeof b, "V%d.%d.%d build %d", fwVer / 100, (fwVer / 10) % 10, fwVer % 10, build);
  return b;
}

std::string ModelKey(std::string_view deviceName) {
  std::string key = LastChars(deviceName, kModelChars);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

int ModelIndex(std::string_view deviceName) {
  const std::string tail = LastChars(deviceName, kModelChars);
  if (tail == "QX572 ") return 0;
  if (tail == "QX572C") return 1;
  return -1;
}

MeterFirmware ClampMeterFirmware(std::uint32_t version, std::uint32_t build) {
  // A version outside 120 to 299 is replaced by a fixed version and build, which UpdateOffers then
  // compares against.
  if (version < 120 || version > 299) return {110, 170101};
  return {version, build};
}

std::vector<VersionEntry> UpdateOffers(const std::vector<VersionEntry>& list, std::string_view modelKey,
                                       const MeterFirmware& meter) {
  std::vector<VersionEntry> out;
  for (const auto& e : list)
    if (e.name == modelKey && std::uint32_t(e.build) > meter.build && std::uint32_t(e.fwVer) >= meter.version)
      out.push_back(e);
  return out;
}

Text OfferMessage(std::string_view modelKey, const MeterFirmware& meter, const VersionEntry& entry) {
  const int v = int(meter.version), b = int(meter.build);
  std::string details(512, '\0');
  const int n =
      std::snprintf(details.data(), details.size(), "\nDevice:%s\nFW:V%d.%d.%d build %d -> V%d.%d.%d build %d\n",
                    std::string(modelKey).c_str(), v / 100, (v / 10) % 10, v % 10, b, entry.fwVer / 100,
                    (entry.fwVer / 10) % 10, entry.fwVer % 10, entry.build);
  // snprintf returns the length it wanted, so the string is cut to what was actually written (at
  // most 511 chars, without the terminator), or to empty when it reports an error.
  details.resize(n > 0 ? std::min<std::size_t>(std::size_t(n), details.size() - 1) : 0);
  return Text(updtext::kOfferText).Arg(std::move(details));
}

std::string ListLine(const VersionEntry& entry) { return entry.name + " " + VersionText(entry.fwVer, entry.build); }

UpdateFolders ResolveUpdateFolders(const PathEnvironment& env) {
  std::filesystem::path cache;
  // A relative XDG_CACHE_HOME is ignored and HOME is tried next; without either, the system temp
  // folder holds the app folder.
  if (auto x = env.getEnv("XDG_CACHE_HOME"); x && !x->empty() && std::filesystem::path(*x).is_absolute())
    cache = *x;
  else if (auto home = env.getEnv("HOME"); home && !home->empty())
    cache = std::filesystem::path(*home) / ".cache";
  else
    cache = std::filesystem::temp_directory_path();
  const auto base = cache / std::string(kAppDirName);
  return {base / "tmp", base / "update"};
}

std::string SafeFileName(std::string_view name) {
  // Cut first, so that nothing the cut leaves at the end escapes the rules below.
  if (name.size() > kMaxDownloadNameBytes) {
    // The cut moves back over continuation bytes (10xxxxxx) so that no multi-byte UTF-8 sequence
    // is split.
    std::size_t cut = kMaxDownloadNameBytes;  // back to the start of a UTF-8 sequence
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Each pair of dots becomes one '_' and both are consumed; a third dot is then looked at
    // alone.
    if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
      out += '_';
      ++i;
      continue;
    }
    const bool bad = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':';
    out += bad ? '_' : char(c);
  }
  // Worked case: "..." becomes "_." through the pair rule, then the trailing dot turns it into
  // "__".
  if (!out.empty() && out.front() == '.') out.front() = '_';
  if (!out.empty() && out.back() == '.') out.back() = '_';
  if (out.empty()) out = "_";
  return out;
}

std::string FirmwareDownloadName(const VersionEntry& entry) {
  // Sanitising before ".bin" is appended keeps the extension intact, and since a trailing '.' was
  // already replaced, the join cannot form "..".
  return SafeFileName(entry.name + " " + VersionText(entry.fwVer, entry.build)) + ".bin";
}

std::string VersionListUrl(std::string_view baseUrl) {
  std::string base(baseUrl);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + kVersionListName;
}

UpdateCheck CheckForUpdates(HttpClient& http, std::string_view baseUrl, const UpdateFolders& folders,
                            const CheckedMeter& meter, const HttpProgress& progress) {
  UpdateCheck c;
  c.fetch = FetchVersionList(http, baseUrl, folders, {kVersionListMaxBytes}, progress);
  c.modelKey = ModelKey(meter.deviceName);
  c.modelIndex = ModelIndex(meter.deviceName);
  // Model key and index are filled even when the fetch fails or the firmware is unknown; offers
  // need both a good list and a firmware.
  if (c.fetch.ok() && meter.firmware) c.offers = UpdateOffers(c.fetch.entries, c.modelKey, *meter.firmware);
  return c;
}

VersionListFetch FetchVersionList(HttpClient& http, std::string_view baseUrl, const UpdateFolders& folders,
                                  const HttpLimits& limits, const HttpProgress& progress) {
  VersionListFetch r;
  // A temp folder that cannot be made is reported as a file failure in the HTTP result, and no
  // download is tried.
  if (auto made = EnsureFolder(folders.temp); !made) {
    r.http = HttpError{HttpFailure::File, 23, made.error().Message()};
    return r;
  }
  r.file = folders.temp / kVersionListName;
  HttpLimits capped = limits;
  // Only the total timeout is capped; the byte limit and other fields come from the caller.
  capped.totalTimeoutMs = std::min(limits.totalTimeoutMs, kVersionListTimeoutMs);
  r.http = http.Download(VersionListUrl(baseUrl), r.file, capped, progress);
  if (!r.http.ok()) return r;
  // A page the server returned in place of the list fails this test and is not parsed, so ok()
  // stays false rather than the list reading as empty.
  r.isList = IsVersionList(r.file);
  if (r.isList) r.entries = ReadVersionList(r.file);
  return r;
}

FirmwareFetch DownloadFirmware(HttpClient& http, const VersionEntry& entry, const UpdateFolders& folders,
                               const HttpProgress& progress, const HttpLimits& limits) {
  FirmwareFetch r;
  if (auto made = EnsureFolder(folders.download); !made) {
    r.http = HttpError{HttpFailure::File, 23, made.error().Message()};
    return r;
  }
  r.file = folders.download / FirmwareDownloadName(entry);
  // The name is built to stay in the folder; make sure of it before writing.
  if (r.file.parent_path() != folders.download) {
    r.http = HttpError{HttpFailure::File, 23, "refused file name from the server: " + entry.name};
    r.file.clear();
    return r;
  }
  r.http = http.Download(entry.url, r.file, limits, progress);
  // On failure the path is cleared, so a caller holding it in a ScopedFileRemoval removes nothing.
  if (!r.http.ok()) r.file.clear();
  return r;
}

std::string HttpError::Message(TextLanguage /*language*/) const { return DownloadFailedMessage(*this); }

static_assert(DomainError<HttpError>);

std::string DownloadFailedMessage(const HttpError& r) {
  char b[64];
  // The code is shown as eight hex digits, followed by the reason or kNoMessage when there is
  // none.
  std::snprintf(b, sizeof b, "Download failed.  Error = 0x%08lX\n\n", static_cast<unsigned long>(r.code));
  return b + (r.reason.empty() ? std::string(updtext::kNoMessage) : r.reason);
}

std::string VersionListFailure(const VersionListFetch& r) {
  return r.http.ok() ? std::string(updtext::kNotAList) : DownloadFailedMessage(r.http.error());
}

std::string FormatByteSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double v = double(bytes) / 1024.0;
  int u = 0;
  while (v >= 1000.0 && u < 5) v /= 1024.0, ++u;
  const int digits = v < 10 ? 2 : v < 100 ? 1 : 0;
  return FormatFixed(v, digits) + " " + kUnits[u];
}

std::string DownloadProgressText(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return "Downloaded " + FormatByteSize(done) + " (total size unknown)";
  return "Downloaded " + FormatByteSize(done) + " of " + FormatByteSize(total);
}

int DownloadProgressPercent(std::uint64_t done, std::uint64_t total) {
  // An unknown total reports 0 percent rather than dividing by zero.
  return total == 0 ? 0 : int(done * 100 / total);
}

ScopedFileRemoval::~ScopedFileRemoval() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove(path_, ec);
}

}  // namespace voltarc
