// The site readers: which place an addon page address belongs to, and the name, version,
// download link and change log read from that place's pages. Every reader answers its
// failure value instead of passing an error on; the callers mark such rows themselves.
#include "HttpClient.h"
#include "SiteSettings.h"
#include "TextUtil.h"
#include "uAddonSites.h"

#include <initializer_list>
#include <string_view>

const char* const kUserAgent =
    "curl/7.21.0 (i686-pc-linux-gnu) libcurl/7.21.0 OpenSSL/0.9.8o zlib/1.2.3.4 libidn/1.18";
const char* const kNotAvailable = "n/a";

namespace {

std::string CodeHostAddress() { return "https://" + CurrentSiteSettings().codeHost; }

// A site's page title is the addon's name followed by the site's own ending; a title without
// that ending is some other page's.
NameRead NameFromTitle(const std::string& title, const char* siteEnding) {
  return {text::ReplaceAll(title, siteEnding, ""), text::Contains(title, siteEnding)};
}

// An address as it names a page: without its fragment, which is never sent, and without a
// final "/" after a path ("…/wow/addons/x/" is the page "…/wow/addons/x").
std::string PageOf(const std::string& address) {
  std::string page = address.substr(0, address.find('#'));
  const std::size_t scheme = page.find("://");
  const std::size_t pathStart =
      scheme == std::string::npos ? std::string::npos : page.find('/', scheme + 3);
  if (page.size() > 1 && page.back() == '/' && pathStart != std::string::npos &&
      pathStart + 1 < page.size())
    page.pop_back();
  return page;
}

// Whether a download link only leads back to one of the pages it was found through.
bool LeadsBack(const std::string& link, std::initializer_list<std::string> pages) {
  const std::string target = PageOf(link);
  for (const std::string& page : pages)
    if (!page.empty() && target == PageOf(page)) return true;
  return false;
}

}  // namespace

std::array<std::string, 4> SitePrefixes() {
  const SiteSettings& s = CurrentSiteSettings();
  return {"https://" + s.codeHost + "/elvui/", "https://" + s.codeHost + "/Tukz/",
          s.WoWInterfaceDomain() + "/", s.CurseForgeDomain() + "/"};
}

std::string ElvUIRepoURL() { return CodeHostAddress() + "/elvui/elvui"; }
std::string TukuiRepoURL() { return CodeHostAddress() + "/Tukz/Tukui"; }

void SetUserAgent() { SetHttpUserAgent(kUserAgent); }

std::string RequestAddress(const std::string& link) { return text::ReplaceAll(link, " ", "%20"); }

char GetAddonSource(const std::string& address) {
  static constexpr char kLetters[4] = {'E', 'T', 'W', 'C'};
  const auto prefixes = SitePrefixes();
  for (std::size_t i = 0; i < prefixes.size(); ++i)
    if (text::Contains(address, prefixes[i])) return kLetters[i];
  return '-';
}

std::string TocVersionCut(const std::string& toc) {
  // The version is the rest of the line that begins with "## Version: ", wherever that line
  // stands among the others (the suites' own files put the title first), up to its CR or
  // LF. A carriage return kept in it would come back from the database as a blank and make
  // the suite new at every check. A file without such a line, or with an empty one (a site's
  // browser check answered in its place), gives the empty text: the file was read and held
  // no version, which the check takes as no version read and keeps what the row had.
  static constexpr std::string_view kMarker = "## Version: ";
  std::string_view rest = toc;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  for (;;) {
    const std::size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    if (line.substr(0, kMarker.size()) == kMarker) {
      line.remove_prefix(kMarker.size());
      return std::string(line);
    }
    if (end == std::string_view::npos) return {};
    rest.remove_prefix(end + 1);
  }
}

std::string CleanChangeLog(const std::string& t) {
  if (!text::Contains(t, "<![")) return t;
  const auto p = static_cast<long long>(text::Pos("<![", t));
  const auto e = static_cast<long long>(text::Pos("*/>", t));
  const std::string cut = text::Copy(t, p, e - p + 3);
  if (cut.empty()) return t;
  return text::ReplaceAll(t, cut, "\r\n\r\n");
}

NameRead ReadAddonName(const std::string& address) {
  try {
    SetUserAgent();
    switch (GetAddonSource(address)) {
      case 'E':
        return {"Elv / ElvUI", true};
      case 'T':
        return {"Tukui", true};
      case 'W':
        return NameFromTitle(Evaluate(address, "//title"), " : World of Warcraft AddOns");
      case 'C':
        return NameFromTitle(Evaluate(address, "//title"),
                             " - Addons - World of Warcraft - CurseForge");
      default:
        return {kNotAvailable, false};
    }
  } catch (...) {
    return {kNotAvailable, false};
  }
}

std::string GetAddonName(const std::string& address) { return ReadAddonName(address).name; }

std::string GetAddonVersion(const std::string& address) {
  try {
    SetUserAgent();
    switch (GetAddonSource(address)) {
      case 'E':
        return TocVersionCut(Fetch(address + "/raw/master/ElvUI/ElvUI.toc").body);
      case 'T':
        return TocVersionCut(Fetch(address + "/raw/master/Tukui/Tukui.toc").body);
      case 'W':
        return text::ReplaceAll(Evaluate(address, "//div[@id='version']"), "Version: ", "");
      case 'C':
        return Evaluate(address + "/files", "//h3[@class='text-primary-500 text-lg']");
      default:
        return kNotAvailable;
    }
  } catch (...) {
    return kNotAvailable;
  }
}

DownloadLinkRead ReadDownloadLink(const std::string& address) {
  try {
    SetUserAgent();
    switch (GetAddonSource(address)) {
      case 'E':
        return {CodeHostAddress() + "/elvui/elvui/repository/archive.zip?ref=master", true, {}};
      case 'T':
        return {CodeHostAddress() + "/Tukz/Tukui/repository/archive.zip?ref=master", true, {}};
      case 'W': {
        const std::string page = text::ReplaceAll(address, "/info", "/download");
        const std::string link =
            Evaluate(page, R"(//div[@class="manuallink"]/a/resolve-html(.))");
        // The query only counts the downloads; a link without one is the archive's as it
        // stands.
        const std::string archive = link.substr(0, link.find('?'));
        const bool found =
            !archive.empty() && !LeadsBack(archive, {page, address, LastReachedUrl()});
        return {archive, found, {}};
      }
      case 'C': {
        const std::string page = address + "/download";
        const std::string link = Evaluate(page, R"(//p[@class="text-sm"]/a/resolve-html(.))");
        // Without a link nothing more is requested and the download page's own final
        // address stands as the answer. Otherwise the archive is fetched only to learn
        // where its redirects end; the body is not kept. A link that leads nowhere else is
        // answered as the page has it, not in its encoded request form, so the archive is
        // later stored under the name the page shows.
        const std::string pageReached = LastReachedUrl();
        if (link.empty() || LeadsBack(link, {page, address, pageReached}))
          return {pageReached, false, {}};
        const std::string request = RequestAddress(link);
        std::string reached;
        try {
          reached =
              FetchInto(request, DownloadSizeLimit(), [](std::string_view) { return true; });
        } catch (const FetchError&) {
          return {kNotAvailable, false, link};
        }
        if (LeadsBack(reached, {page, address, pageReached})) return {pageReached, false, {}};
        return {reached == request ? link : reached, true, {}};
      }
      default:
        return {kNotAvailable, false, {}};
    }
  } catch (...) {
    return {kNotAvailable, false, {}};
  }
}

std::string GetDownloadURL(const std::string& address) { return ReadDownloadLink(address).link; }

std::string GetChangeLog(const std::string& address) {
  try {
    SetUserAgent();
    std::string t;
    switch (GetAddonSource(address)) {
      case 'W':
        t = Evaluate(address + "#changelog", R"(//div[@class="postmessage"])");
        break;
      case 'C':
        t = Evaluate(address + "/files",
                     R"(//div[@class="user-content min max-h-30 overflow-auto block"])");
        break;
      default:
        return "";
    }
    return CleanChangeLog(t);
  } catch (...) {
    return "";
  }
}
