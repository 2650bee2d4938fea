#include "HttpClient.h"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "SiteSettings.h"

// ================================================================ HTTP

namespace {

constexpr long kMaxRedirects = 10;
// Where OpenSSL finds the system's hashed certificate store when the default CA file is
// replaced by an extra bundle (libcurl's built-in folder when it reports one).
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

std::string SystemCaPath(CURL* h) {
#if LIBCURL_VERSION_NUM >= 0x075400
  char* builtIn = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CAPATH, &builtIn) == CURLE_OK && builtIn && *builtIn)
    return builtIn;
#else
  (void)h;
#endif
  return kSystemCaPath;
}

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

// Where the body of a transfer goes: counted against the limit, and handed on only for a
// response that succeeded (an error page is nobody's content).
struct BodyWatch {
  CURL* handle = nullptr;
  const BodySink* sink = nullptr;
  std::uint64_t limit = 0;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool refused = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* watch = static_cast<BodyWatch*>(user);
  const size_t n = size * count;
  if (n > watch->limit - watch->received) {
    watch->tooLarge = true;
    return 0;  // makes curl abort the transfer with a write error
  }
  watch->received += n;
  long status = 0;
  curl_easy_getinfo(watch->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return n;  // failed below, once the transfer ends
  try {
    if ((*watch->sink)(std::string_view(data, n))) return n;
  } catch (...) {
  }
  watch->refused = true;
  return 0;
}

std::string WithoutFragment(const std::string& address) {
  const auto hash = address.find('#');
  return hash == std::string::npos ? address : address.substr(0, hash);
}

// Gives a transfer up once no byte (of a header or of the body) has arrived for the stall
// time. curl's own low-speed limit would average over that time instead, failing a slow
// but steady trickle and letting a burst hide a stall that follows it.
struct StallWatch {
  std::chrono::steady_clock::duration limit{};
  std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
  curl_off_t bytes = 0;
  bool stalled = false;

  void Arrived() { lastByte = std::chrono::steady_clock::now(); }
};

int WatchProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* watch = static_cast<StallWatch*>(user);
  if (dlnow + ulnow != watch->bytes) {
    watch->bytes = dlnow + ulnow;
    watch->Arrived();
  } else if (std::chrono::steady_clock::now() - watch->lastByte >= watch->limit) {
    watch->stalled = true;
    return 1;  // curl ends the transfer with CURLE_ABORTED_BY_CALLBACK
  }
  return 0;
}

size_t WatchHeader(char*, size_t size, size_t count, void* user) {
  static_cast<StallWatch*>(user)->Arrived();
  return size * count;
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

std::string FetchInto(const std::string& address, std::uint64_t limit, const BodySink& sink) {
  if (address.empty()) return {};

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
  BodyWatch body{h, &sink, limit};
  Check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody), "writer");
  Check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &body), "writer data");
  // An answer that announces more than the limit is refused before its body comes.
  if (limit <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
    Check(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit)),
          "size limit");
  Check(curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""), "encodings");
  Check(curl_easy_setopt(h, CURLOPT_USERAGENT, agent.empty() ? nullptr : agent.c_str()),
        "user agent");

  Check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L), "peer check");
  Check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L), "host check");
  if (!settings.extraCaBundle.empty()) {
    // The extra bundle takes the place of the default CA file; the system's hashed
    // certificate folder stays in use, so both sets of authorities are trusted.
    Check(curl_easy_setopt(h, CURLOPT_CAINFO, settings.extraCaBundle.c_str()), "CA bundle");
    const std::string caPath = SystemCaPath(h);
    Check(curl_easy_setopt(h, CURLOPT_CAPATH, caPath.c_str()), "CA folder");
  }

  Check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds),
        "connect time-out");
  // No limit on the whole transfer (archives may be large); one that receives no byte for
  // the stall time is given up (no stall limit when that time is 0).
  StallWatch watch;
  // Capped, so that a huge setting cannot overflow the clock's nanoseconds.
  watch.limit = std::chrono::seconds(std::min(settings.stallTimeoutSeconds, 100L * 365 * 86400));
  if (settings.stallTimeoutSeconds > 0) {
    Check(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L), "progress");
    Check(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &WatchProgress), "stall watch");
    Check(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch), "stall watch data");
    Check(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WatchHeader), "header watch");
    Check(curl_easy_setopt(h, CURLOPT_HEADERDATA, &watch), "header watch data");
  }

  watch.Arrived();  // the clock starts with the request
  const CURLcode code = curl_easy_perform(h);

  std::string finalUrl = url;
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    finalUrl = effective;
  client.lastReached = finalUrl;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);  // the watch is gone when Fetch returns
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, nullptr);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);

  if (code != CURLE_OK) {
    std::string message = errorText[0] ? errorText : curl_easy_strerror(code);
    if (code == CURLE_ABORTED_BY_CALLBACK && watch.stalled)
      message = "no data received for " + std::to_string(settings.stallTimeoutSeconds) +
                " seconds";
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
      message = "the answer is larger than " + std::to_string(limit) + " bytes";
    if (body.refused) message = "its body could not be stored";
    throw FetchError("request for " + url + " failed: " + message);
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    throw FetchError("request for " + url + " failed: HTTP status " + std::to_string(status) +
                     " from " + finalUrl);
  return finalUrl;
}

FetchResult Fetch(const std::string& address) {
  FetchResult result;
  result.finalUrl = FetchInto(address, kPageSizeLimit, [&result](std::string_view bytes) {
    result.body.append(bytes);
    return true;
  });
  return result;
}

// ================================================================ HTML and XPath

namespace {

std::once_flag g_xmlInit;

void InitXmlOnce() {
  std::call_once(g_xmlInit, [] { xmlInitParser(); });
}

void IgnoreGeneric(void*, const char*, ...) {}
void IgnoreStructured(void*, xmlErrorPtr) {}

// Keeps libxml2's own reports off stderr while one evaluation runs on this thread; the
// handlers are per-thread state of the library, so other threads are not affected, and the
// previous handlers come back afterwards.
class QuietErrors {
 public:
  QuietErrors()
      : generic_(xmlGenericError),
        genericContext_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &IgnoreGeneric);
    xmlSetStructuredErrorFunc(nullptr, &IgnoreStructured);
  }
  ~QuietErrors() {
    xmlSetGenericErrorFunc(genericContext_, generic_);
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* genericContext_;
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
};

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct ContextFree {
  void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct CompFree {
  void operator()(xmlXPathCompExpr* c) const { xmlXPathFreeCompExpr(c); }
};
struct ObjectFree {
  void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
struct CharFree {
  void operator()(xmlChar* p) const { xmlFree(p); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using ContextPtr = std::unique_ptr<xmlXPathContext, ContextFree>;
using CompPtr = std::unique_ptr<xmlXPathCompExpr, CompFree>;
using ObjectPtr = std::unique_ptr<xmlXPathObject, ObjectFree>;
using CharPtr = std::unique_ptr<xmlChar, CharFree>;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string TakeString(xmlChar* p) {
  CharPtr owned(p);
  return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

// The first message the XPath engine reported during one evaluation.
void RecordXPathError(void* user, xmlErrorPtr error) {
  auto* message = static_cast<std::string*>(user);
  if (message->empty() && error && error->message) {
    *message = error->message;
    while (!message->empty() && (message->back() == '\n' || message->back() == ' '))
      message->pop_back();
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string TrimBlanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// An address split into its five parts (RFC 3986, section 3), on the raw bytes: nothing is
// checked, escaped or unescaped, so a link keeps its blanks and letters as the page has them.
struct AddressParts {
  std::string scheme, authority, path, query, fragment;
  bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

AddressParts SplitAddress(const std::string& s) {
  AddressParts a;
  std::size_t at = 0;
  const std::size_t colon = s.find_first_of(":/?#");
  if (colon != std::string::npos && colon > 0 && s[colon] == ':' &&
      std::isalpha(static_cast<unsigned char>(s[0]))) {
    bool plain = true;
    for (std::size_t i = 1; i < colon; ++i) {
      const char c = s[i];
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
        plain = false;
    }
    if (plain) {
      a.hasScheme = true;
      a.scheme = s.substr(0, colon);
      at = colon + 1;
    }
  }
  if (s.compare(at, 2, "//") == 0) {
    const std::size_t stop = std::min(s.find_first_of("/?#", at + 2), s.size());
    a.hasAuthority = true;
    a.authority = s.substr(at + 2, stop - at - 2);
    at = stop;
  }
  const std::size_t pathEnd = std::min(s.find_first_of("?#", at), s.size());
  a.path = s.substr(at, pathEnd - at);
  at = pathEnd;
  if (at < s.size() && s[at] == '?') {
    const std::size_t stop = std::min(s.find('#', at), s.size());
    a.hasQuery = true;
    a.query = s.substr(at + 1, stop - at - 1);
    at = stop;
  }
  if (at < s.size() && s[at] == '#') {
    a.hasFragment = true;
    a.fragment = s.substr(at + 1);
  }
  return a;
}

// The "." and ".." steps of a path worked out (RFC 3986, section 5.2.4).
std::string RemoveDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.compare(0, 3, "../") == 0) {
      in.erase(0, 3);
    } else if (in.compare(0, 2, "./") == 0) {
      in.erase(0, 2);
    } else if (in.compare(0, 3, "/./") == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in.size() == 3 ? "/" : in.substr(3);
      const std::size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      const std::size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

// href made absolute against the document's address (RFC 3986, section 5.2.2), byte for
// byte as both are written. Blanks stay blanks here; the downloader encodes them when it
// requests the archive, and the link is stored as the page gave it.
std::string ResolveAgainstDocument(const std::string& href, const xmlChar* base) {
  if (!base || !*base) return href;
  const AddressParts b = SplitAddress(reinterpret_cast<const char*>(base));
  const AddressParts r = SplitAddress(href);
  AddressParts t;
  if (r.hasScheme) {
    t = r;
    t.path = RemoveDotSegments(r.path);
  } else {
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      t.path = RemoveDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = b.path;
        t.hasQuery = r.hasQuery || b.hasQuery;
        t.query = r.hasQuery ? r.query : b.query;
      } else {
        if (r.path[0] == '/') {
          t.path = RemoveDotSegments(r.path);
        } else if (b.hasAuthority && b.path.empty()) {
          t.path = RemoveDotSegments("/" + r.path);
        } else {
          const std::size_t slash = b.path.rfind('/');
          const std::string dir = slash == std::string::npos ? "" : b.path.substr(0, slash + 1);
          t.path = RemoveDotSegments(dir + r.path);
        }
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
      t.hasAuthority = b.hasAuthority;
      t.authority = b.authority;
    }
    t.hasScheme = b.hasScheme;
    t.scheme = b.scheme;
  }
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;

  std::string out;
  if (t.hasScheme) out += t.scheme + ":";
  if (t.hasAuthority) out += "//" + t.authority;
  out += t.path;
  if (t.hasQuery) out += "?" + t.query;
  if (t.hasFragment) out += "#" + t.fragment;
  return out;
}

// resolve-html(node-set): the first node's href attribute as an absolute address; the empty
// text when there is no node or it has no href.
void ResolveHtmlFunction(xmlXPathParserContextPtr ctxt, int nargs) {
  CHECK_ARITY(1);
  xmlXPathObjectPtr arg = valuePop(ctxt);
  if (!arg || arg->type != XPATH_NODESET) {
    xmlXPathFreeObject(arg);
    XP_ERROR(XPATH_INVALID_TYPE);
  }
  ObjectPtr owned(arg);
  std::string out;
  try {
    if (arg->nodesetval && arg->nodesetval->nodeNr > 0) {
      xmlNodePtr node = arg->nodesetval->nodeTab[0];
      if (node && node->type == XML_ELEMENT_NODE) {
        CharPtr href(xmlGetProp(node, X("href")));
        if (href) {
          const xmlChar* base = node->doc ? node->doc->URL : nullptr;
          out = ResolveAgainstDocument(TrimBlanks(reinterpret_cast<const char*>(href.get())),
                                       base);
        }
      }
    }
  } catch (...) {
    XP_ERROR(XPATH_MEMORY_ERROR);
  }
  valuePush(ctxt, xmlXPathNewString(X(out.c_str())));
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Position of the ")" that closes the "(" at open, skipping quoted text; npos if none.
std::size_t MatchingParen(const std::string& s, std::size_t open) {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// True when s (blanks trimmed) is one function call "name(...)" and nothing more. Node
// tests such as text() look like calls but are ordinary steps.
bool IsFunctionCall(const std::string& s) {
  if (s.empty() || !IsNameStart(s[0])) return false;
  std::size_t i = 0;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  const std::string name = s.substr(0, i);
  if (name.find("::") != std::string::npos) return false;
  if (name == "text" || name == "node" || name == "comment" || name == "processing-instruction")
    return false;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i >= s.size() || s[i] != '(') return false;
  return MatchingParen(s, i) == s.size() - 1;
}

// Splits "path/f(...)" at its last top-level "/" (outside quotes, brackets and
// parentheses) when what follows is a function call. "a//f(.)" keeps the descendant step.
bool SplitFinalCall(const std::string& expr, std::string& path, std::string& call) {
  int parens = 0, brackets = 0;
  char quote = 0;
  std::size_t slash = std::string::npos;
  for (std::size_t i = 0; i < expr.size(); ++i) {
    const char c = expr[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++parens;
    } else if (c == ')') {
      --parens;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '/' && parens == 0 && brackets == 0) {
      slash = i;
    }
  }
  if (slash == std::string::npos || quote || parens != 0 || brackets != 0) return false;
  const std::string tail = TrimBlanks(expr.substr(slash + 1));
  if (!IsFunctionCall(tail)) return false;
  if (slash > 0 && expr[slash - 1] == '/')
    path = expr.substr(0, slash - 1) + "/descendant-or-self::node()";
  else
    path = expr.substr(0, slash);
  if (TrimBlanks(path).empty()) path = "/";
  call = tail;
  return true;
}

class Evaluator {
 public:
  Evaluator(xmlDoc* doc, const std::string& expression) : expression_(expression) {
    ctx_.reset(xmlXPathNewContext(doc));
    if (!ctx_) throw XPathError("XPath context could not be created");
    ctx_->error = &RecordXPathError;
    ctx_->userData = &message_;
    ctx_->node = reinterpret_cast<xmlNodePtr>(doc);
    if (xmlXPathRegisterFunc(ctx_.get(), X("resolve-html"), &ResolveHtmlFunction) != 0)
      throw XPathError("XPath function could not be registered");
  }

  std::vector<std::string> Run() {
    std::string path, call;
    if (!SplitFinalCall(expression_, path, call)) return Items(Eval(Compile(expression_)));

    ObjectPtr nodes = Eval(Compile(path));
    if (nodes->type != XPATH_NODESET)
      throw XPathError("XPath expression \"" + expression_ +
                       "\": the part before the final call gives no nodes");
    CompPtr callExpr = Compile(call);
    std::vector<std::string> out;
    xmlNodeSetPtr set = nodes->nodesetval;
    const int count = set ? set->nodeNr : 0;
    for (int i = 0; i < count; ++i) {
      ctx_->node = set->nodeTab[i];
      ctx_->contextSize = count;
      ctx_->proximityPosition = i + 1;
      ObjectPtr value = Eval(callExpr);
      out.push_back(TakeString(xmlXPathCastToString(value.get())));
    }
    return out;
  }

 private:
  CompPtr Compile(const std::string& expr) {
    message_.clear();
    CompPtr comp(xmlXPathCtxtCompile(ctx_.get(), X(expr.c_str())));
    if (!comp) Fail("cannot be compiled");
    return comp;
  }

  ObjectPtr Eval(const CompPtr& comp) {
    message_.clear();
    ObjectPtr result(xmlXPathCompiledEval(comp.get(), ctx_.get()));
    if (!result) Fail("cannot be evaluated");
    return result;
  }

  [[noreturn]] void Fail(const char* what) {
    std::string text = "XPath expression \"" + expression_ + "\" " + what;
    if (!message_.empty()) text += ": " + message_;
    throw XPathError(text);
  }

  static std::vector<std::string> Items(const ObjectPtr& result) {
    std::vector<std::string> out;
    if (result->type == XPATH_NODESET) {
      if (xmlNodeSetPtr set = result->nodesetval) {
        out.reserve(static_cast<std::size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i)
          out.push_back(TakeString(xmlXPathCastNodeToString(set->nodeTab[i])));
      }
    } else {
      out.push_back(TakeString(xmlXPathCastToString(result.get())));
    }
    return out;
  }

  std::string expression_;
  std::string message_;
  ContextPtr ctx_;
};

}  // namespace

std::vector<std::string> EvaluateHtml(const std::string& html, const std::string& baseUrl,
                                      const std::string& expression) {
  InitXmlOnce();
  QuietErrors quiet;
  if (html.size() > static_cast<std::size_t>(INT_MAX))
    throw XPathError("page too large to be parsed");
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                      HTML_PARSE_NONET;
  const char* base = baseUrl.empty() ? nullptr : baseUrl.c_str();
  DocPtr doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), base, nullptr, options));
  // An empty page gives no tree at all: treat it as an empty document, in which paths
  // find nothing.
  if (!doc) doc.reset(htmlNewDocNoDtD(base ? X(base) : nullptr, nullptr));
  if (!doc) throw XPathError("page could not be parsed");
  return Evaluator(doc.get(), expression).Run();
}

std::string Evaluate(const std::string& address, const std::string& expression) {
  FetchResult page = Fetch(address);
  auto items = EvaluateHtml(page.body, address, expression);
  return items.empty() ? std::string() : items.front();
}
