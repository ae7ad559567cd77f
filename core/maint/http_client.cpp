/*
 * Downloads an http or https address into a file through libcurl, behind the HttpClient interface.
 * Download checks the address with IsHttpUrl, opens an AtomicFile on the target, sets the limits
 * on an easy handle and runs it. OnBody writes each chunk into the file and OnProgress forwards
 * progress to the caller, both through a shared Transfer record. The flags the callbacks leave in
 * Transfer decide which failure is reported, and the file is committed only on success and
 * discarded otherwise.
 */
#include "core/maint/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

#include "core/base/atomic_file.h"

namespace voltarc {

namespace {

// Set both for the first request and for every redirect, so a server cannot move the transfer to
// another scheme.
constexpr char kAllowedProtocols[] = "http,https";

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// curl_global_init must run before any easy handle exists and is not thread-safe; call_once runs
// it once however many clients are built, from any thread.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};
struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlEasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Shared by OnBody and OnProgress through the user pointer for one perform; the flags they set
// tell Download afterwards why the transfer stopped.
struct Transfer {
  AtomicFile* file = nullptr;
  std::optional<FileError> fileError;
  std::uint64_t received = 0;
  std::uint64_t maxBytes = 0;
  bool tooLarge = false;
  bool aborted = false;
  const HttpProgress* progress = nullptr;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Counts before writing, so a chunk that would pass the cap is never written: with maxBytes 1000
  // and 900 received, a 200-byte chunk gives 1100 > 1000 and stops. This also catches bodies whose
  // length the server did not announce.
  if (t->received + n > t->maxBytes) {
    t->tooLarge = true;
    return 0;  // stops the transfer
  }
  t->received += n;
  if (auto written = t->file->Write(data, n); !written) {
    t->fileError = written.error();
    return 0;
  }
  return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // An empty HttpProgress is skipped; a callback returning false makes libcurl abort, and aborted
  // lets Download report a stop rather than a network fault.
  if (t->progress && *t->progress && !(*t->progress)(std::uint64_t(done), std::uint64_t(total))) {
    t->aborted = true;
    return 1;
  }
  return 0;
}

HttpResult Fail(HttpFailure f, long code, std::string reason) { return HttpError{f, code, std::move(reason)}; }

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient() { GlobalInit(); }

  HttpResult Download(const std::string& url, const std::filesystem::path& target, const HttpLimits& limits,
                      const HttpProgress& progress) override {
    if (!IsHttpUrl(url))
      return Fail(HttpFailure::BadUrl, CURLE_UNSUPPORTED_PROTOCOL, "only http and https addresses are fetched: " + url);
    std::unique_ptr<CURL, CurlEasyFree> curl(curl_easy_init());
    if (!curl) return Fail(HttpFailure::Network, CURLE_FAILED_INIT, "the HTTP library could not start");
    AtomicFile file(target);
    if (auto opened = file.Open(); !opened)
      return Fail(HttpFailure::File, CURLE_WRITE_ERROR, opened.error().Message());

    Transfer t;
    t.file = &file;
    t.maxBytes = limits.maxBytes;
    t.progress = &progress;
    // libcurl writes its detailed text here on failure; zeroed so an empty first byte means it
    // wrote none.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // Lets libcurl refuse early when the announced length is over the cap; OnBody covers bodies
    // with no announced length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A cached copy must never stand in for the server's current file.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerGuard(headers, &curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(c);
    const std::string detail = errorText[0] ? errorText : curl_easy_strerror(rc);
    if (rc != CURLE_OK) {
      // Discarded before any failure returns, so no partial file is left at the target.
      file.Discard();
      // Checked before the other causes because OnBody's refusals surface from libcurl as a write
      // error; tooLarge and fileError tell the cap apart from a file failure.
      if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return Fail(HttpFailure::TooLarge, CURLE_FILESIZE_EXCEEDED,
                    "the file is larger than " + std::to_string(limits.maxBytes) + " bytes");
      if (t.fileError) return Fail(HttpFailure::File, CURLE_WRITE_ERROR, t.fileError->Message());
      if (t.aborted) return Fail(HttpFailure::Aborted, rc, "the download was stopped");
      switch (rc) {
        case CURLE_OPERATION_TIMEDOUT: return Fail(HttpFailure::TimedOut, rc, "no complete answer in time: " + detail);
        case CURLE_TOO_MANY_REDIRECTS: return Fail(HttpFailure::Redirect, rc, "too many redirects");
        case CURLE_UNSUPPORTED_PROTOCOL:
          return Fail(HttpFailure::Redirect, rc, "the server redirected to an address that is not http or https");
        case CURLE_HTTP_RETURNED_ERROR: {
          long status = 0;
          curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
          return Fail(HttpFailure::HttpStatus, rc, "the server answered HTTP " + std::to_string(status));
        }
        default: return Fail(HttpFailure::Network, rc, detail);
      }
    }
    if (auto committed = file.Commit(false); !committed)
      return Fail(HttpFailure::File, CURLE_WRITE_ERROR, committed.error().Message());
    return {};
  }
};

}  // namespace

// Parses with libcurl's URL API; CURLU_NON_SUPPORT_SCHEME lets any scheme parse so the scheme test
// below, not the library build, decides. A missing scheme or host fails the get, and an empty host
// is refused too.
bool IsHttpUrl(std::string_view url) {
  std::unique_ptr<CURLU, CurlUrlFree> u(curl_url());
  if (!u) return false;
  const std::string text(url);
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, CurlFree> schemeGuard(scheme);
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, CurlFree> hostGuard(host);
  const std::string s = Lower(scheme);
  return (s == "http" || s == "https") && host[0] != '\0';
}

std::unique_ptr<HttpClient> MakeCurlHttpClient() { return std::make_unique<CurlHttpClient>(); }

}  // namespace voltarc
