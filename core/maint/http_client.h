// The HTTP download port (URL to file, with progress and cancel) and its libcurl
// implementation. Whatever a server sends, a download stays inside its limits: only http and
// https, at most 5 redirects and only to http or https, certificates checked, a size cap, a
// connect time-out, a speed floor and an overall time limit. The target file appears only
// when complete.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace voltarc {

struct HttpLimits {
  std::uint64_t maxBytes = 0;         // larger bodies are refused
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 1000 * 1000;  // 1000 s: the whole transfer
  long maxRedirects = 5;
  // A server that sends less than this many bytes a second for lowSpeedSeconds is given up
  // (a stalled server must not hold the caller for the whole time limit).
  long lowSpeedBytesPerSecond = 1024;
  long lowSpeedSeconds = 30;
};

enum class HttpFailure {
  BadUrl,      // not an http or https URL
  Redirect,    // too many redirects, or one to another scheme
  TooLarge,    // the body is over the size cap
  TimedOut,
  Aborted,     // the progress callback asked to stop
  HttpStatus,  // the server answered with an error status
  Network,     // name resolution, connection, TLS, transfer
  File,        // the target could not be written
};

// A download that did not complete.
struct HttpError {
  HttpFailure failure = HttpFailure::Network;
  long code = 0;       // the library's result code
  std::string reason;  // one plain English line
  // "Download failed.  Error = 0x...." and the reason, as the update windows say it
  // (DownloadFailedMessage, core/maint/update_check.h).
  std::string Message(TextLanguage language) const;
};

// Success, or why the download failed.
using HttpResult = Status<HttpError>;

// Bytes so far and total (0 when the server did not say); false stops the download.
using HttpProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Blocking; run it on a worker thread. On failure no file is left at `target`.
  virtual HttpResult Download(const std::string& url, const std::filesystem::path& target, const HttpLimits& limits,
                              const HttpProgress& progress = {}) = 0;
};

std::unique_ptr<HttpClient> MakeCurlHttpClient();

// True for an absolute http:// or https:// URL with a host (scheme compared ignoring case).
bool IsHttpUrl(std::string_view url);

}  // namespace voltarc
