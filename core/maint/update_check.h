// The update check: the server's version list (version.ini), the version text, the meter's
// model key and index, the rule that offers an update, and the downloads of the list and of
// a firmware file into the user's cache folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/paths.h"
#include "core/maint/http_client.h"

#include "core/text/text.h"

namespace voltarc {

inline constexpr char kVersionListName[] = "version.ini";
inline constexpr std::uint64_t kVersionListMaxBytes = 64u << 10;
// A fetch of the list ends after this long whatever the caller's limits (the list is small).
inline constexpr long kVersionListTimeoutMs = 60 * 1000;
inline constexpr std::uint64_t kFirmwareDownloadMaxBytes = 16u << 20;
// More models than any list will name; a larger PRODUCT count is read as this many.
inline constexpr int kMaxVersionEntries = 64;
inline constexpr std::size_t kMaxDownloadNameBytes = 120;

namespace updtext {
inline constexpr TextSource kCommError = VOLTARC_TEXT("FirmwareUpdate", "状态:通讯异常.");
inline constexpr TextSource kLatestFound = VOLTARC_TEXT("FirmwareUpdate", "状态:检测到最新固件.");
inline constexpr char kPleaseCheck[] = "Please Check for update.";
inline constexpr char kNoWorker[] = "Couldn't create worker thread!";
inline constexpr char kNotAList[] = "the server's version.ini is not a version list (no [PRODUCT] PRODUCT= entry)";
inline constexpr char kOfferCaption[] = "Firmware upgrade message";
// The box carries its own English line; %1 is the device and the two versions.
inline constexpr TextSource kOfferText =
    VOLTARC_TEXT("FirmwareUpdate", "发现新固件 是否更新?\nFind new firmware,whether to update?%1");
inline constexpr char kDownloadFailed[] = "Download failed.  Error = 0x%08lX\n\n%s";
inline constexpr char kNoMessage[] = "No message available.";
inline constexpr char kDownloadedOf[] = "Downloaded %s of %s";
inline constexpr char kDownloadedUnknown[] = "Downloaded %s (total size unknown)";
}  // namespace updtext

// One model of the version list.
struct VersionEntry {
  std::string name;       // NAMEi, also its section
  int fwVer = 0;          // FW_VER: 121 = V1.2.1
  int build = 0;          // BUILD_DATE
  std::string url;        // URL
  std::string log = "0";  // LOG
};

// Reads the list with the private-profile rules (missing keys take their defaults; a
// missing or malformed file reads as no models). Texts come back as UTF-8: the file is read
// in the code page of the Windows program's readers as DecodeCodePageText decides for the
// whole file (GB18030 when it is valid GB18030, else UTF-8 when valid, else GB18030).
std::vector<VersionEntry> ReadVersionList(const std::filesystem::path& file);
// True when the file names its model count ([PRODUCT] PRODUCT=), as a version list does
// even when it lists none; an error page served in its place does not.
bool IsVersionList(const std::filesystem::path& file);

// "V%d.%d.%d build %d".
std::string VersionText(int fwVer, int build);
// The last six characters of the device name without trailing blanks ("QX572 " -> "QX572").
std::string ModelKey(std::string_view deviceName);
// 0 for a device name ending in "QX572 ", 1 for "QX572C", otherwise -1.
int ModelIndex(std::string_view deviceName);

// The meter's firmware as identification leaves it (outside 120..299: 110, build 170101).
struct MeterFirmware {
  std::uint32_t version = 0;
  std::uint32_t build = 0;
};
MeterFirmware ClampMeterFirmware(std::uint32_t version, std::uint32_t build);

// Entries for this model key (exact) that are newer: a higher build and a version not lower
// (both compared unsigned). Every matching entry is examined.
std::vector<VersionEntry> UpdateOffers(const std::vector<VersionEntry>& list, std::string_view modelKey,
                                       const MeterFirmware& meter);
// The Yes/No text of the start-up offer.
Text OfferMessage(std::string_view modelKey, const MeterFirmware& meter, const VersionEntry& entry);
// The drop-down line of an entry: name, blank, version text.
std::string ListLine(const VersionEntry& entry);

// Where update files go: the user's cache, never the program's folder.
struct UpdateFolders {
  std::filesystem::path temp;      // <cache>/voltarc/tmp: the version list
  std::filesystem::path download;  // <cache>/voltarc/update: firmware files
};
// $XDG_CACHE_HOME (absolute) or $HOME/.cache, then voltarc/...
UpdateFolders ResolveUpdateFolders(const PathEnvironment& env);

// A file name made from server text that cannot leave its folder: cut to a sane length on a
// UTF-8 boundary, then path separators, control characters, ':' and ".." become '_', and so
// does a leading or trailing '.' (a name that ends in '.' would meet its extension as ".."); empty
// text becomes "_".
std::string SafeFileName(std::string_view name);
// "<model> <version text>.bin", sanitised.
std::string FirmwareDownloadName(const VersionEntry& entry);

// The server's base URL + "/version.ini".
std::string VersionListUrl(std::string_view baseUrl);

struct VersionListFetch {
  HttpResult http;
  bool isList = false;  // the file fetched is a version list (IsVersionList)
  std::filesystem::path file;
  std::vector<VersionEntry> entries;
  bool ok() const { return http.ok() && isList; }
};
// `progress` only serves to stop the fetch (returning false), e.g. when its window closes.
// The fetch takes at most kVersionListTimeoutMs, also when `limits` allow more.
VersionListFetch FetchVersionList(HttpClient& http, std::string_view baseUrl, const UpdateFolders& folders,
                                  const HttpLimits& limits = {kVersionListMaxBytes}, const HttpProgress& progress = {});

// The update check: the server's list, and for a meter known by name (and, when identified in
// its application, by firmware) the model it is and the entries that update it.
struct CheckedMeter {
  std::string deviceName;
  std::optional<MeterFirmware> firmware;  // none: the list is not compared with it
};
struct UpdateCheck {
  VersionListFetch fetch;
  std::string modelKey;               // ModelKey of the meter's name
  int modelIndex = -1;                // ModelIndex of the meter's name
  std::vector<VersionEntry> offers;   // newer entries for the model (none without firmware)
  bool ok() const { return fetch.ok(); }
};
UpdateCheck CheckForUpdates(HttpClient& http, std::string_view baseUrl, const UpdateFolders& folders,
                            const CheckedMeter& meter, const HttpProgress& progress = {});

struct FirmwareFetch {
  HttpResult http;
  std::filesystem::path file;  // in folders.download; the caller deletes it after loading
};
FirmwareFetch DownloadFirmware(HttpClient& http, const VersionEntry& entry, const UpdateFolders& folders,
                               const HttpProgress& progress = {},
                               const HttpLimits& limits = {kFirmwareDownloadMaxBytes});

// "Download failed.  Error = 0x%08lX\n\n<reason>".
std::string DownloadFailedMessage(const HttpError& r);
// Why a fetch of the list failed: the download-failed message, or kNotAList.
std::string VersionListFailure(const VersionListFetch& r);
// The system's short byte size: "512 bytes", "1.50 KB", "12.3 MB".
std::string FormatByteSize(std::uint64_t bytes);
// "Downloaded %s of %s" or "Downloaded %s (total size unknown)".
std::string DownloadProgressText(std::uint64_t done, std::uint64_t total);
int DownloadProgressPercent(std::uint64_t done, std::uint64_t total);

// Deletes a file when it goes out of scope (a downloaded firmware file, loaded or not).
class ScopedFileRemoval {
 public:
  explicit ScopedFileRemoval(std::filesystem::path p) : path_(std::move(p)) {}
  ~ScopedFileRemoval();
  ScopedFileRemoval(const ScopedFileRemoval&) = delete;
  ScopedFileRemoval& operator=(const ScopedFileRemoval&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace voltarc
