// Reading CurseForge versions over loopback HTTPS: GetAddonVersion for 300 addon pages
// against the least the same work can cost, one reused libcurl handle and the same XPath
// evaluated with libxml2 directly. Prints the ratio of the two best rounds.
#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "SiteSettings.h"
#include "TestServer.h"
#include "uAddonSites.h"

namespace {

constexpr int kPages = 300;
constexpr int kRounds = 5;
const char* const kExpression = "//h3[@class='text-primary-500 text-lg']";

// A files page of some 20 KB: navigation, a table of older files, and the version heading.
std::string FilesPage(int i) {
  std::string page =
      "<!DOCTYPE html><html><head><title>a" + std::to_string(i) +
      " - Addons - World of Warcraft - CurseForge</title>"
      "<meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"/site.css\"></head><body>"
      "<nav><ul>";
  for (int n = 0; n < 40; ++n)
    page += "<li><a href=\"/wow/addons/other" + std::to_string(n) + "\">Other addon " +
            std::to_string(n) + "</a></li>";
  page += "</ul></nav><main><section class=\"files\"><h3 class='text-primary-500 text-lg'>a" +
          std::to_string(i) + "-v" + std::to_string(1000 + i) + ".zip</h3><table>";
  for (int n = 0; n < 120; ++n)
    page += "<tr><td class=\"name\">a" + std::to_string(i) + "-v" + std::to_string(n) +
            ".zip</td><td>1.2 MB</td><td><a href=\"/wow/addons/a" + std::to_string(i) +
            "/files/" + std::to_string(n) + "\">Download</a></td></tr>";
  page += "</table></section></main><footer>Footer text</footer></body></html>";
  return page;
}

std::string Expected(int i) {
  return "a" + std::to_string(i) + "-v" + std::to_string(1000 + i) + ".zip";
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The floor: what any reader of these pages has to do at least.
class FloorReader {
 public:
  FloorReader() : curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_CAINFO, TestServer::CaFile().c_str());
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
  }
  ~FloorReader() { curl_easy_cleanup(curl_); }

  std::string Version(const std::string& address) {
    body_.clear();
    curl_easy_setopt(curl_, CURLOPT_URL, address.c_str());
    if (curl_easy_perform(curl_) != CURLE_OK) return "n/a";
    htmlDocPtr doc = htmlReadMemory(body_.data(), static_cast<int>(body_.size()),
                                    address.c_str(), nullptr,
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                                        HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    std::string result;
    if (doc) {
      xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
      xmlXPathObjectPtr obj =
          xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(kExpression), ctx);
      if (obj && obj->nodesetval && obj->nodesetval->nodeNr > 0) {
        xmlChar* s = xmlXPathCastNodeToString(obj->nodesetval->nodeTab[0]);
        result = reinterpret_cast<const char*>(s);
        xmlFree(s);
      }
      xmlXPathFreeObject(obj);
      xmlXPathFreeContext(ctx);
      xmlFreeDoc(doc);
    }
    return result;
  }

 private:
  CURL* curl_;
  std::string body_;
};

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  TestServer server(TestServer::kHttps);
  // The pages go out uncompressed: for a text type the test server would brotli-compress
  // every answer at the slowest quality, a server cost (milliseconds per page) that a real
  // site does not pay per request and that has nothing to do with the reader.
  for (int i = 0; i < kPages; ++i)
    server.Serve("/wow/addons/a" + std::to_string(i) + "/files", FilesPage(i),
                 "application/octet-stream");
  server.Start();

  SiteSettings settings = CurrentSiteSettings();
  settings.curseforgeHost = server.host();
  settings.extraCaBundle = TestServer::CaFile();
  SetSiteSettings(settings);

  std::vector<std::string> addresses;
  for (int i = 0; i < kPages; ++i)
    addresses.push_back("https://" + server.host() + "/wow/addons/a" + std::to_string(i));

  FloorReader floor;
  int wrong = 0;
  // One warm-up pass of each side: connections, certificates and caches are made once.
  for (int i = 0; i < kPages; ++i) {
    if (GetAddonVersion(addresses[i]) != Expected(i)) ++wrong;
    if (floor.Version(addresses[i] + "/files") != Expected(i)) ++wrong;
  }
  if (wrong) {
    std::printf("versions: %d wrong answers in the warm-up pass\n", wrong);
    return 1;
  }

  bench::Pair best = bench::BestOf(
      kRounds,
      [&] {
        for (int i = 0; i < kPages; ++i) GetAddonVersion(addresses[i]);
      },
      [&] {
        for (int i = 0; i < kPages; ++i) floor.Version(addresses[i] + "/files");
      });
  std::printf("versions: %d pages, GetAddonVersion %.1f ms, floor %.1f ms (best of %d)\n",
              kPages, best.measured * 1000, best.floor * 1000, kRounds);
  bench::PrintRounds("versions: GetAddonVersion rounds", best.measuredRounds);
  bench::PrintRounds("versions: floor rounds", best.floorRounds);
  const int missed = bench::Verdict("versions GetAddonVersion/floor", best.Ratio(), 1.15);
  server.Stop();
  curl_global_cleanup();
  return missed;
}
