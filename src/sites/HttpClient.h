#pragma once
// Page fetch and XPath evaluation: the two platform operations the site readers, the
// installer and the add dialog's searches are written against.
//
// Fetch keeps one libcurl handle per thread for the thread's whole life, so connections
// are reused and the address finally reached belongs to the calling thread's own request.
// Certificates and host names are always verified (system CAs plus the optional extra
// bundle of SiteSettings); connect and stall time-outs come from SiteSettings.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct FetchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct XPathError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct FetchResult {
  std::string body;      // the final response's body, bytes unchanged
  std::string finalUrl;  // the address finally reached after redirects
};

// The most a page may hold, in bytes. The largest addon and search pages the readers take
// apart are well under a megabyte; what is many times that is no page of theirs, and is not
// held in memory (nor handed to the HTML parser, whose tree takes several times the text).
inline constexpr std::uint64_t kPageSizeLimit = std::uint64_t{8} << 20;  // 8 MiB

// Takes the body of the final response piece by piece as it arrives; false stops the
// transfer, which then fails.
using BodySink = std::function<bool(std::string_view bytes)>;

// HTTP GET of an "http://" or "https://" address with the program-wide user agent.
// Redirects are followed, up to 10. The body of the final response goes to sink as it
// arrives, at most limit bytes of it (after any content encoding is undone); a longer
// answer is stopped there and fails, so nothing a server sends can take more than the
// limit. Only the body of a response with a status of 200..299 reaches sink. A final
// status outside 200..299, an eleventh redirect, an answer over the limit, a sink that
// refuses, any connection, name, TLS or time-out failure throws FetchError. Answers the
// address finally reached. An empty address makes no request and answers "". The fragment
// is never sent.
std::string FetchInto(const std::string& address, std::uint64_t limit, const BodySink& sink);

// FetchInto for a page: the whole body in memory, at most kPageSizeLimit bytes.
FetchResult Fetch(const std::string& address);

// The address finally reached by the calling thread's last Fetch ("" before the first).
std::string LastReachedUrl();

// The program-wide user-agent setting; read by every later request of any thread.
void SetHttpUserAgent(const std::string& agent);
std::string HttpUserAgent();

// Parses html (libxml2's HTML parser, recovering, no network) with baseUrl as the base
// address and evaluates the expression. Returns the string value of every item. Besides
// XPath 1.0 the expression may end in a step that is a function call ("path/f(...)"):
// that call is evaluated once per node of the path before it, with the node as context.
// The extension function resolve-html(node) gives an a element's href resolved against
// the base address, byte for byte as the page writes it (blanks and letters beyond ASCII
// are not escaped). Throws XPathError on a parse or evaluation failure.
std::vector<std::string> EvaluateHtml(const std::string& html, const std::string& baseUrl,
                                      const std::string& expression);

// Fetch(address), then EvaluateHtml with the requested address as base; the string value of
// the first item, or "" when there is none. Throws FetchError or XPathError.
std::string Evaluate(const std::string& address, const std::string& expression);
