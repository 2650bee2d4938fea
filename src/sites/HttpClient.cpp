#include "HttpClient.h"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "SiteSettings.h"

// ================================================================ HTTP

namespace {

constexpr long kMaxRedirects = 10;
// Where OpenSSL finds the system's hashed certificate store when the default CA file is
// replaced by an extra bundle.
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

std::once_flag g_curlInit;

void InitCurlOnce() {
  std::call_once(g_curlInit, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw FetchError("the HTTP library could not be initialised");
  });
}

std::mutex g_agentMutex;
std::string g_userAgent;

// One libcurl handle for the thread's whole life: connections, TLS sessions and the DNS
// cache survive between requests, and the address reached stays the thread's own.
struct ThreadClient {
  CURL* handle = nullptr;
  std::string lastReached;

  ~ThreadClient() {
    if (handle) curl_easy_cleanup(handle);
  }

  CURL* Handle() {
    if (!handle) {
      InitCurlOnce();
      handle = curl_easy_init();
      if (!handle) throw FetchError("the HTTP client could not be created");
    }
    return handle;
  }
};

ThreadClient& Client() {
  thread_local ThreadClient client;
  return client;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  try {
    body->append(data, n);
  } catch (...) {
    return 0;  // makes curl abort the transfer with a write error
  }
  return n;
}

std::string WithoutFragment(const std::string& address) {
  const auto hash = address.find('#');
  return hash == std::string::npos ? address : address.substr(0, hash);
}

void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK)
    throw FetchError(std::string("HTTP client setup failed (") + what + "): " +
                     curl_easy_strerror(code));
}

}  // namespace

void SetHttpUserAgent(const std::string& agent) {
  std::lock_guard lock(g_agentMutex);
  g_userAgent = agent;
}

std::string HttpUserAgent() {
  std::lock_guard lock(g_agentMutex);
  return g_userAgent;
}

std::string LastReachedUrl() { return Client().lastReached; }

FetchResult Fetch(const std::string& address) {
  FetchResult result;
  if (address.empty()) return result;

  ThreadClient& client = Client();
  CURL* h = client.Handle();
  // Start from a clean option set each time (settings may change between requests);
  // the reset keeps the connection and session caches.
  curl_easy_reset(h);

  const SiteSettings& settings = CurrentSiteSettings();
  const std::string url = WithoutFragment(address);
  const std::string agent = HttpUserAgent();
  char errorText[CURL_ERROR_SIZE] = {0};

  Check(curl_easy_setopt(h, CURLOPT_URL, url.c_str()), "address");
  Check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"), "protocols");
  Check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"), "redirect protocols");
  Check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L), "redirects");
  Check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects), "redirect limit");
  Check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L), "signals");
  Check(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText), "error buffer");
  Check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody), "writer");
  Check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &result.body), "writer data");
  Check(curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""), "encodings");
  Check(curl_easy_setopt(h, CURLOPT_USERAGENT, agent.empty() ? nullptr : agent.c_str()),
        "user agent");

  Check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L), "peer check");
  Check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L), "host check");
  if (!settings.extraCaBundle.empty()) {
    // The extra bundle takes the place of the default CA file; the system's hashed
    // certificate folder stays in use, so both sets of authorities are trusted.
    Check(curl_easy_setopt(h, CURLOPT_CAINFO, settings.extraCaBundle.c_str()), "CA bundle");
    Check(curl_easy_setopt(h, CURLOPT_CAPATH, kSystemCaPath), "CA folder");
  }

  Check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds),
        "connect time-out");
  // No limit on the whole transfer (archives may be large); a transfer that moves less
  // than one byte per second for the stall time is given up.
  Check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L), "stall limit");
  Check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, settings.stallTimeoutSeconds),
        "stall time-out");

  const CURLcode code = curl_easy_perform(h);

  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    result.finalUrl = effective;
  else
    result.finalUrl = url;
  client.lastReached = result.finalUrl;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  if (code != CURLE_OK) {
    std::string message = errorText[0] ? errorText : curl_easy_strerror(code);
    throw FetchError("request for " + url + " failed: " + message);
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    throw FetchError("request for " + url + " failed: HTTP status " + std::to_string(status) +
                     " from " + result.finalUrl);
  return result;
}

// ================================================================ HTML and XPath

std::vector<std::string> EvaluateHtml(const std::string&, const std::string&,
                                      const std::string&) {
  throw XPathError("XPath evaluation is not available yet");
}

std::string Evaluate(const std::string& address, const std::string& expression) {
  FetchResult page = Fetch(address);
  auto items = EvaluateHtml(page.body, address, expression);
  return items.empty() ? std::string() : items.front();
}
