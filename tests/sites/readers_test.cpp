/*
 * Tests the addon-site readers at three levels: recognising which site an address belongs to, pure
 * text cuts (a toc file's version, change-log cleaning), and the network readers for name,
 * version, download link and change log run against loopback servers. Sites starts three
 * CountingServers and points the global site settings at them; each test registers its pages
 * first, then calls Start, then reads, and compares hit counts before and after to prove how many
 * requests one call made. The Get* readers answer "n/a" when a page could not be read and the
 * empty text when a page was read but held nothing. The Read*Field and FieldFromAnswer calls tell
 * three outcomes apart: a value read, nothing on the page, and an unreadable page or archive. The
 * failure cases cover error statuses, a host that no longer listens, and an HTTPS host whose
 * certificate does not check out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "AddonFields.h"
#include "HttpClient.h"
#include "SiteSettings.h"
#include "TestServer.h"
#include "TestSites.h"
#include "uAddonSites.h"

namespace {

// Fixed host names with no server behind them, for tests that only build or match texts and never
// make a request; every other setting keeps SiteSettings' default.
SiteSettings NamedHosts() {
  SiteSettings s;
  s.codeHost = "git.code.example";
  s.curseforgeHost = "www.curseforge.example";
  s.wowinterfaceHost = "www.wowinterface.example";
  return s;
}

// Counts every request a server receives, so a test can prove that none was made.
struct CountingServer {
  // The pre-routing handler runs before any route. It counts the request, keeps the last
  // User-Agent and appends the path followed by a blank, then returns Unhandled so normal routing
  // still answers. The trailing blank lets a test search for a whole path such as "/api/file/My
  // Addon ".
  explicit CountingServer(TestServer::Kind kind = TestServer::kHttp) : srv(kind) {
    srv.server().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      ++hits;
      std::lock_guard lock(m);
      agent = req.get_header_value("User-Agent");
      paths += req.path + " ";
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  // Only the agent of the most recent request is kept; each request overwrites it.
  std::string Agent() {
    std::lock_guard lock(m);
    return agent;
  }
  // Paths arrive as the server decoded them, so a requested path with blanks shows up with real
  // blanks here.
  std::string Paths() {
    std::lock_guard lock(m);
    return paths;
  }
  TestServer srv;
  // hits is atomic and is read without the lock; agent and paths are written from server threads,
  // so m guards them.
  std::atomic<int> hits{0};
  std::mutex m;
  std::string agent, paths;
};

// Three loopback servers: the two addon sites over plain HTTP (each on its own port, so the
// two domains differ) and the code host over HTTPS with the test CA.
struct Sites {
  // The code host alone uses HTTPS; the other two serve plain HTTP.
  CountingServer wow, cf, code{TestServer::kHttps};
  // The settings start from LoopbackSiteSettings, so everything except the three hosts keeps its
  // loopback value, and they are then installed globally for every reader. Pages must be served
  // before this call, as every test here does.
  void Start() {
    wow.srv.Start();
    cf.srv.Start();
    code.srv.Start();
    SiteSettings s = LoopbackSiteSettings();
    s.wowinterfaceHost = wow.srv.host();
    s.curseforgeHost = cf.srv.host();
    s.codeHost = code.srv.host();
    SetSiteSettings(s);
  }
  // Tests take the difference of two calls to count the requests a single reader call made.
  int Hits() { return wow.hits + cf.hits + code.hits; }
};

}  // namespace

// ---------------------------------------------------------------- fixed texts and recognition

TEST(Readers, FixedTexts) {
  // The agent's length is pinned, so any change to its text fails here.
  EXPECT_EQ(std::strlen(kUserAgent), 86u);
  EXPECT_STREQ(kNotAvailable, "n/a");
  SetSiteSettings(NamedHosts());
  EXPECT_EQ(ElvUIRepoURL(), "https://git.code.example/elvui/elvui");
  EXPECT_EQ(TukuiRepoURL(), "https://git.code.example/Tukz/Tukui");
  const std::array<std::string, 4> prefixes = {"https://git.code.example/elvui/",
                                               "https://git.code.example/Tukz/",
                                               "wowinterface.example/", "curseforge.example/"};
  EXPECT_EQ(SitePrefixes(), prefixes);
}

TEST(Readers, SourceRecognition) {
  SetSiteSettings(NamedHosts());
  struct Case {
    const char* address;
    char want;
  } cases[] = {
      {"https://git.code.example/elvui/elvui", 'E'},
      {"https://git.code.example/Tukz/Tukui", 'T'},
      {"https://www.wowinterface.example/downloads/info1234-Name.html", 'W'},
      {"https://www.curseforge.example/wow/addons/bagger", 'C'},
      // First match wins, in the order E, T, W, C.
      {"https://git.code.example/elvui/x?from=https://www.curseforge.example/wow/addons/x", 'E'},
      {"https://www.curseforge.example/wow/addons/x?https://git.code.example/Tukz/", 'T'},
      {"https://www.curseforge.example/r?to=wowinterface.example/x", 'W'},
      // Byte for byte: scheme, letter case and the closing "/" all count.
      {"http://git.code.example/elvui/elvui", '-'},
      {"https://git.code.example/tukz/Tukui", '-'},
      {"https://git.code.example/ElvUI/elvui", '-'},
      {"https://www.WoWInterface.example/downloads/info1-X.html", '-'},
      {"https://www.curseforge.example", '-'},
      // The domain may stand anywhere, with or without "www.".
      {"http://legacy.curseforge.example/addons/x", 'C'},
      {"see wowinterface.example/ for more", 'W'},
      {"", '-'},
      {"ElvUI", '-'},
  };
  // GetAddonSource answers 'E', 'T', 'W' or 'C' for the first prefix found anywhere in the
  // address, and '-' when none is found.
  for (const auto& c : cases) EXPECT_EQ(GetAddonSource(c.address), c.want) << c.address;
}

// ---------------------------------------------------------------- text cuts

TEST(Readers, TocVersionCut) {
  struct Case {
    const char* name;
    std::string toc;
    std::string want;
  } cases[] = {
      // Every kind of line end gives the same version: a carriage return kept in it would
      // come back from the database as a blank and make the suite new at every check.
      {"LF", "## Interface: 90000\n## Version: 11.21\n## Title: ElvUI\n", "11.21"},
      {"CR LF", "## Interface: 90000\r\n## Version: 11.21\r\n## Title: ElvUI\r\n", "11.21"},
      {"CR only", "## Interface: 90000\r## Version: 11.21\r## Title: ElvUI\r", "11.21"},
      {"last line without ending", "## Title: ElvUI\r\n## Version: 11.21", "11.21"},
      // The version line counts wherever it stands, and only its own text is the version.
      {"title first", "## Title: T\n## Version: 11.21\n", "11.21"},
      {"title first, CR LF", "## Title: T\r\n## Version: 11.21\r\n## Author: x\r\n", "11.21"},
      {"lines between", "## Version: 1.0\n## Author: x\n## Title: T\n", "1.0"},
      {"no title", "## Version: 11.21\n## Notes: n\n", "11.21"},
      {"version line first", "## Version: 2.5\n## Interface: 1\n", "2.5"},
      {"after a byte order mark", "\xEF\xBB\xBF## Version: 3\n## Title: T\n", "3"},
      {"blanks inside kept", "## Version: 1.0 beta 2\n", "1.0 beta 2"},
      {"first version line wins", "## Version: 4\n## Version: 5\n", "4"},
      // A file that was read and holds no version (a site's browser check in its place):
      // the empty text, which the check takes as no version on the page.
      {"no version", "## Interface: 1\n## Title: T\n", ""},
      {"empty version", "## Title: T\n## Version: \n", ""},
      {"empty version, CR LF", "## Version: \r\n## Title: T\r\n", ""},
      {"empty version at the end", "## Title: T\n## Version: ", ""},
      {"marker needs its blank", "## Version:11.21\n## Title: T\n", ""},
      {"marker inside a line", "## Notes: see ## Version: 9\n", ""},
      {"neither", "## Interface: 90000\n", ""},
      {"empty", "", ""},
  };
  // TocVersionCut takes the text after "## Version: " on the first line that begins with it, up to
  // any kind of line end. It gives "" when no line begins exactly so.
  for (const auto& c : cases) EXPECT_EQ(TocVersionCut(c.toc), c.want) << c.name;
}

TEST(Readers, CleanChangeLog) {
  const std::string block = "<![if !supportLists]>/* x */>";
  const std::string crlf2 = "\r\n\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"no block", "plain\nlog", "plain\nlog"},
      {"every copy replaced", "a" + block + "b" + block + "c", "a" + crlf2 + "b" + crlf2 + "c"},
      {"only the first block", "a<![one*/>b<![two*/>c<![one*/>",
       "a" + crlf2 + "b<![two*/>c" + crlf2},
      {"end before start: unchanged", "a*/>b<![c", "a*/>b<![c"},
      {"block alone", "<![x*/>", crlf2},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanChangeLog(c.text), c.want) << c.name;
}

// ---------------------------------------------------------------- readers without requests

TEST(Readers, SuitesAndUnknownAddressesNeedNoRequest) {
  Sites sites;
  sites.Start();
  const std::string elv = ElvUIRepoURL(), tuk = TukuiRepoURL();
  // The expected download addresses below are built on this scheme and host.
  const std::string code = "https://" + CurrentSiteSettings().codeHost;
  EXPECT_EQ(GetAddonName(elv), "Elv / ElvUI");
  EXPECT_EQ(GetAddonName(tuk), "Tukui");
  // A suite's name and download address come from fixed texts and its change log is empty, so no
  // request is made.
  EXPECT_EQ(GetDownloadURL(elv), code + "/elvui/elvui/repository/archive.zip?ref=master");
  EXPECT_EQ(GetDownloadURL(tuk), code + "/Tukz/Tukui/repository/archive.zip?ref=master");
  EXPECT_EQ(GetChangeLog(elv), "");
  EXPECT_EQ(GetChangeLog(tuk), "");
  // "Tukui" alone is a name, not an address: no prefix matches, so it is treated like an unknown
  // site.
  for (const char* address : {"https://unknown.example/addon", "", "Tukui"}) {
    EXPECT_EQ(GetAddonName(address), "n/a") << address;
    EXPECT_EQ(GetAddonVersion(address), "n/a") << address;
    EXPECT_EQ(GetDownloadURL(address), "n/a") << address;
    EXPECT_EQ(GetChangeLog(address), "") << address;
  }
  // Zero hits across all three servers proves that no reader above went to the network.
  EXPECT_EQ(sites.Hits(), 0);
}

// ---------------------------------------------------------------- readers on site pages

TEST(Readers, WoWInterfacePages) {
  Sites sites;
  auto& w = sites.wow.srv;
  // The title carries the site's suffix twice; the name reader removes both copies.
  w.Serve("/downloads/info1-Bagger.html",
          "<html><head><title>Bagger : World of Warcraft AddOns : World of Warcraft AddOns"
          "</title></head><body><div id='version'>Version: 2.4.1</div>"
          "<div class='postmessage'>Fixed a<![if !x]>junk*/>b</div></body></html>");
  // The link reader requests this download page, whose path is the info page's with "info" changed
  // to "download", as the path check below confirms.
  w.Serve("/downloads/download1-Bagger.html",
          "<div class='manuallink'><a href='/files/Addon-1.0.zip?1555'>get</a></div>");
  w.Serve("/downloads/info2-NoQuery.html", "<title>NoQuery</title>");
  w.Serve("/downloads/download2-NoQuery.html",
          "<div class='manuallink'><a href='/files/NoQuery-1.0.zip'>get</a></div>");
  // Only the download page exists for number 4; reading its link succeeds all the same, so the
  // link reader requests the download page alone.
  w.Serve("/downloads/download4-Blanks.html",
          "<div class='manuallink'><a href='/files/My Addon Grüße 1.0.zip?77'>get</a></div>");
  w.Serve("/downloads/info3-Empty.html", "<p>nothing here</p>");
  w.Serve("/downloads/download3-Empty.html", "<p>nothing here</p>");
  sites.Start();
  const std::string page = w.url("/downloads/info1-Bagger.html");

  EXPECT_EQ(GetAddonName(page), "Bagger");  // both copies of the suffix go
  EXPECT_EQ(GetAddonVersion(page), "2.4.1");
  // The "?1555" query is dropped, and the relative href is resolved on the same server.
  EXPECT_EQ(GetDownloadURL(page), w.url("/files/Addon-1.0.zip"));
  // The change log is the postmessage div's text with the block replaced by two CRLFs.
  EXPECT_EQ(GetChangeLog(page), "Fixed a\r\n\r\nb");
  EXPECT_NE(sites.wow.Paths().find("/downloads/download1-Bagger.html"), std::string::npos);
  EXPECT_EQ(sites.wow.Paths().find('#'), std::string::npos);  // "#changelog" stays local

  // The link is kept as the page has it; blanks are encoded only when it is downloaded.
  EXPECT_EQ(GetDownloadURL(w.url("/downloads/info4-Blanks.html")),
            w.url("/files/My Addon Grüße 1.0.zip"));
  // A link without "?" is the archive's as it stands; a page without the link gives the
  // empty text.
  EXPECT_EQ(GetDownloadURL(w.url("/downloads/info2-NoQuery.html")),
            w.url("/files/NoQuery-1.0.zip"));
  EXPECT_TRUE(ReadDownloadLink(w.url("/downloads/info2-NoQuery.html")).found);
  // The download page holds no manuallink, so the answer is the empty text, not "n/a".
  EXPECT_EQ(GetDownloadURL(w.url("/downloads/info3-Empty.html")), "");
  // A page that is read but holds nothing gives empty texts, not "n/a".
  EXPECT_EQ(GetAddonName(w.url("/downloads/info3-Empty.html")), "");
  EXPECT_EQ(GetAddonVersion(w.url("/downloads/info3-Empty.html")), "");
  EXPECT_EQ(GetChangeLog(w.url("/downloads/info3-Empty.html")), "");
}

TEST(Readers, CurseForgePages) {
  Sites sites;
  auto& c = sites.cf.srv;
  // The name is the title before the ending " - Addons - World of Warcraft - CurseForge".
  c.Serve("/wow/addons/bagger",
          "<title>Bagger - Addons - World of Warcraft - CurseForge</title>");
  // The files page supplies both the version (the h3 text, as it stands) and the change log (the
  // user-content div).
  c.Serve("/wow/addons/bagger/files",
          "<h3 class='text-primary-500 text-lg'>Bagger-3.0.1</h3>"
          "<div class='user-content min max-h-30 overflow-auto block'>x<![a*/>y</div>");
  c.Serve("/wow/addons/bagger/download",
          "<p class='text-sm'>If it does not start, <a href='/api/file/4711'>try again</a></p>");
  // The link on the download page is followed through two redirects, and the final address is the
  // answer.
  c.Redirect("/api/file/4711", "/cdn/4711");
  c.Redirect("/cdn/4711", "/media/files/Bagger-3.0.1.zip");
  c.Serve("/media/files/Bagger-3.0.1.zip", "PK archive bytes", "application/zip");
  // A download page that moves on and holds no link.
  c.Redirect("/wow/addons/nolink/download", "/wow/addons/nolink/download/landing");
  c.Serve("/wow/addons/nolink/download/landing", "<p class='text-sm'>No link here</p>");
  sites.Start();

  const std::string page = c.url("/wow/addons/bagger");
  EXPECT_EQ(GetAddonName(page), "Bagger");
  EXPECT_EQ(GetAddonVersion(page), "Bagger-3.0.1");
  EXPECT_EQ(GetChangeLog(page), "x\r\n\r\ny");
  // The answer is the archive's final address after both redirects.
  EXPECT_EQ(GetDownloadURL(page), c.url("/media/files/Bagger-3.0.1.zip"));

  // Requests are counted from here so that only the next call's are measured.
  const int before = sites.cf.hits;
  EXPECT_EQ(GetDownloadURL(c.url("/wow/addons/nolink")),
            c.url("/wow/addons/nolink/download/landing"));
  // With no link on the landing page, the answer is the address the download page moved to, and no
  // archive is requested.
  EXPECT_EQ(sites.cf.hits - before, 2);  // the download page and its redirect; no archive
}

TEST(Readers, CurseForgeLinkWithBlanksIsFetchedEncodedAndKeptAsThePageHasIt) {
  Sites sites;
  auto& c = sites.cf.srv;
  c.Serve("/wow/addons/direct/download",
          "<p class='text-sm'><a href='/media/files/My Addon 1.0.zip'>try again</a></p>");
  c.Serve("/media/files/My Addon 1.0.zip", "PK archive bytes", "application/zip");
  c.Serve("/wow/addons/moved/download",
          "<p class='text-sm'><a href='/api/file/My Addon'>try again</a></p>");
  // The redirect is registered under the path with a blank, matching what the server sees after
  // decoding.
  c.Redirect("/api/file/My Addon", "/media/files/Moved-2.0.zip");
  c.Serve("/media/files/Moved-2.0.zip", "PK archive bytes", "application/zip");
  sites.Start();
  struct Case {
    const char* addon;
    std::string want;
  } cases[] = {
      // Not moved on: the answer is the link itself, blanks and all, so the archive is later
      // stored under the name with blanks.
      {"direct", c.url("/media/files/My Addon 1.0.zip")},
      {"moved", c.url("/media/files/Moved-2.0.zip")},
  };
  for (const Case& k : cases)
    EXPECT_EQ(GetDownloadURL(c.url(std::string("/wow/addons/") + k.addon)), k.want) << k.addon;
  const std::string paths = sites.cf.Paths();
  // The server saw the decoded path, so the archive was requested even though its link holds
  // blanks.
  EXPECT_NE(paths.find("/media/files/My Addon 1.0.zip "), std::string::npos) << paths;
  EXPECT_NE(paths.find("/api/file/My Addon "), std::string::npos) << paths;
}

TEST(Readers, SuiteVersionsComeFromTheTocFiles) {
  Sites sites;
  // ElvUI's toc uses CRLF line ends and the title comes after the version; Tukui's uses LF.
  sites.code.srv.Serve("/elvui/elvui/raw/master/ElvUI/ElvUI.toc",
                       "## Interface: 90000\r\n## Version: 12.34\r\n## Title: |cff1784d1ElvUI|r\r\n",
                       "text/plain");
  sites.code.srv.Serve("/Tukz/Tukui/raw/master/Tukui/Tukui.toc",
                       "## Interface: 90000\n## Version: 20.1\n## Title: Tukui\n", "text/plain");
  sites.Start();
  // A suite's version is read from its toc file under the raw/master path on the code host.
  EXPECT_EQ(GetAddonVersion(ElvUIRepoURL()), "12.34");
  EXPECT_EQ(GetAddonVersion(TukuiRepoURL()), "20.1");
}

// The suites' own files put the title line before the version line; one without a version
// line gives the empty text (a file read that held no version), not "n/a" (no file read).
TEST(Readers, SuiteTocWithTheTitleFirstGivesItsVersion) {
  Sites sites;
  sites.code.srv.Serve("/elvui/elvui/raw/master/ElvUI/ElvUI.toc",
                       "## Interface: 110002\r\n## Title: |cff1784d1ElvUI|r\r\n"
                       "## Author: Elv, Simpy\r\n## Version: 13.80\r\n## Notes: UI\r\n",
                       "text/plain");
  sites.code.srv.Serve("/Tukz/Tukui/raw/master/Tukui/Tukui.toc",
                       "## Interface: 110002\n## Title: Tukui\n## Notes: no version here\n",
                       "text/plain");
  sites.Start();
  EXPECT_EQ(GetAddonVersion(ElvUIRepoURL()), "13.80");
  EXPECT_EQ(GetAddonVersion(TukuiRepoURL()), "");
  // GetAddonVersion's empty text matches the NotOnPage outcome: the file was read but held no
  // version.
  EXPECT_EQ(ReadVersionField(TukuiRepoURL()).outcome, FieldOutcome::NotOnPage);
}

TEST(Readers, EveryRequestCarriesTheFixedUserAgent) {
  Sites sites;
  sites.wow.srv.Serve("/downloads/info1-X.html", "<title>X</title>");
  sites.cf.srv.Serve("/wow/addons/x/files", "<h3 class='text-primary-500 text-lg'>1</h3>");
  sites.code.srv.Serve("/Tukz/Tukui/raw/master/Tukui/Tukui.toc", "## Version: 1\n## Title: T");
  sites.Start();
  // The agent is changed before each read, yet every server sees kUserAgent, and afterwards
  // HttpUserAgent is kUserAgent again, so the readers restore it.
  SetHttpUserAgent("someone-else/1.0");
  GetAddonName(sites.wow.srv.url("/downloads/info1-X.html"));
  EXPECT_EQ(sites.wow.Agent(), kUserAgent);
  SetHttpUserAgent("someone-else/1.0");
  GetAddonVersion(sites.cf.srv.url("/wow/addons/x"));
  EXPECT_EQ(sites.cf.Agent(), kUserAgent);
  SetHttpUserAgent("someone-else/1.0");
  GetAddonVersion(TukuiRepoURL());
  EXPECT_EQ(sites.code.Agent(), kUserAgent);
  EXPECT_EQ(HttpUserAgent(), kUserAgent);
}

// ---------------------------------------------------------------- links found, and fields read

// A download page without the archive's link still gives GetDownloadURL an address (the
// download page itself, or where it moved on to); ReadDownloadLink tells the two apart from
// the same requests, whatever that address looks like. A link that only leads back to the
// download page or the addon's page is no archive's link either, and an archive that cannot
// be requested is told apart from a page that cannot be read.
TEST(Readers, DownloadLinkSaysWhetherTheDownloadPageHeldOne) {
  Sites sites;
  auto& c = sites.cf.srv;
  auto& w = sites.wow.srv;
  // Three requests in all: the download page, the /api/7 redirect, and the archive it leads to.
  c.Serve("/wow/addons/good/download", "<p class='text-sm'><a href='/api/7'>try again</a></p>");
  c.Redirect("/api/7", "/media/Good-1.0.zip");
  c.Serve("/media/Good-1.0.zip", "PK archive bytes", "application/zip");
  // A page with no link at all gives the download page itself as the address, with found false.
  c.Serve("/wow/addons/bare/download", "<html><title>Just a moment...</title></html>");
  c.Redirect("/wow/addons/moved/download", "/media/landing.zip");
  c.Serve("/media/landing.zip", "<p>Downloads are paused</p>");
  auto linkOnly = [](const std::string& href) {
    return "<p class='text-sm'><a href='" + href + "'>try again</a></p>";
  };
  // A link back to its own download page is not followed, which keeps the request count at 1.
  c.Serve("/wow/addons/self/download", linkOnly("/wow/addons/self/download"));
  c.Serve("/wow/addons/hash/download", linkOnly("#"));
  c.Serve("/wow/addons/empty/download", linkOnly(""));
  // A link to the addon's own page, fragment included, counts as no archive's link.
  c.Serve("/wow/addons/page/download", linkOnly("/wow/addons/page/#files"));
  c.Serve("/wow/addons/round/download", linkOnly("/api/round"));
  // The redirect leads back to the download page; after three requests the reader recognises it
  // and reports no link.
  c.Redirect("/api/round", "/wow/addons/round/download");
  c.Serve("/wow/addons/broken/download", linkOnly("/media/Broken-1.0.zip"));
  // An archive answering 500 gives the link "n/a" and is reported as unreached, unlike a page that
  // could not be read.
  c.Status("/media/Broken-1.0.zip", 500);
  w.Serve("/downloads/download1-Good.html",
          "<div class='manuallink'><a href='/files/Good-1.0.zip?9'>get</a></div>");
  w.Serve("/downloads/download2-Bare.html", "<p>nothing here</p>");
  w.Serve("/downloads/download5-Hash.html", "<div class='manuallink'><a href='#'>get</a></div>");
  // The link points at the addon's info page; its query is dropped, and the answer is that page
  // with found false.
  w.Serve("/downloads/download6-Own.html",
          "<div class='manuallink'><a href='/downloads/info6-Own.html?1'>get</a></div>");
  sites.Start();
  const std::string code = "https://" + CurrentSiteSettings().codeHost;
  struct Case {
    const char* what;
    std::string address;
    std::string link;
    bool found;
    int requests;
    // Set only in the case where the archive itself failed; every other case expects the empty
    // text.
    std::string unreached = {};
  } cases[] = {
      {"CurseForge link", c.url("/wow/addons/good"), c.url("/media/Good-1.0.zip"), true, 3},
      {"CurseForge page without it", c.url("/wow/addons/bare"), c.url("/wow/addons/bare/download"),
       false, 1},
      {"CurseForge page moved on, without it", c.url("/wow/addons/moved"),
       c.url("/media/landing.zip"), false, 2},
      {"CurseForge page missing", c.url("/wow/addons/gone"), "n/a", false, 1},
      {"CurseForge link to its own page", c.url("/wow/addons/self"),
       c.url("/wow/addons/self/download"), false, 1},
      {"CurseForge link #", c.url("/wow/addons/hash"), c.url("/wow/addons/hash/download"), false,
       1},
      {"CurseForge empty href", c.url("/wow/addons/empty"), c.url("/wow/addons/empty/download"),
       false, 1},
      {"CurseForge link to the addon's page", c.url("/wow/addons/page"),
       c.url("/wow/addons/page/download"), false, 1},
      {"CurseForge link redirected back", c.url("/wow/addons/round"),
       c.url("/wow/addons/round/download"), false, 3},
      {"CurseForge archive answering 500", c.url("/wow/addons/broken"), "n/a", false, 2,
       c.url("/media/Broken-1.0.zip")},
      {"WoWInterface link", w.url("/downloads/info1-Good.html"), w.url("/files/Good-1.0.zip"),
       true, 1},
      {"WoWInterface page without it", w.url("/downloads/info2-Bare.html"), "", false, 1},
      {"WoWInterface link #", w.url("/downloads/info5-Hash.html"),
       w.url("/downloads/download5-Hash.html#"), false, 1},
      {"WoWInterface link to the addon's page", w.url("/downloads/info6-Own.html"),
       w.url("/downloads/info6-Own.html"), false, 1},
      {"ElvUI", ElvUIRepoURL(), code + "/elvui/elvui/repository/archive.zip?ref=master", true, 0},
      {"no site", "https://unknown.example/addon", "n/a", false, 0},
  };
  // Each case must agree across ReadDownloadLink, GetDownloadURL and ReadLinkField, all counted
  // against the same hit totals.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int before = sites.Hits();
    const DownloadLinkRead read = ReadDownloadLink(k.address);
    EXPECT_EQ(read.link, k.link);
    EXPECT_EQ(read.found, k.found);
    EXPECT_EQ(read.unreachedArchive, k.unreached);
    EXPECT_EQ(sites.Hits() - before, k.requests);
    // For every case GetDownloadURL gives exactly ReadDownloadLink's link, so the two share one
    // result.
    EXPECT_EQ(GetDownloadURL(k.address), k.link);  // the reader answers as it always did
    const FieldRead field = ReadLinkField(k.address);
    EXPECT_EQ(field.Found(), k.found);
    // ArchiveUnreadable is the outcome exactly in the case that has an unreached archive.
    EXPECT_EQ(field.outcome == FieldOutcome::ArchiveUnreadable, !k.unreached.empty());
  }
}

// A page title names an addon only with the site's own ending after the name.
TEST(Readers, ANameIsReadOnlyFromATitleWithTheSitesEnding) {
  Sites sites;
  auto& c = sites.cf.srv;
  auto& w = sites.wow.srv;
  c.Serve("/wow/addons/named", "<title>Bagger - Addons - World of Warcraft - CurseForge</title>");
  c.Serve("/wow/addons/check", "<title>Just a moment...</title>");
  // The ending is present but the name before it is empty, so GetAddonName gives "" and the field
  // is NotOnPage.
  c.Serve("/wow/addons/only", "<title> - Addons - World of Warcraft - CurseForge</title>");
  w.Serve("/downloads/info1-Named.html", "<title>Bagger : World of Warcraft AddOns</title>");
  w.Serve("/downloads/info2-Check.html", "<title>Just a moment...</title>");
  // This is the other site's ending on this site's page: it does not match, so the whole title is
  // the answer and the field is NotOnPage.
  w.Serve("/downloads/info3-Other.html",
          "<title>Bagger - Addons - World of Warcraft - CurseForge</title>");
  sites.Start();
  using O = FieldOutcome;
  struct Case {
    std::string address;
    std::string name;  // what GetAddonName answers
    O outcome;
  } cases[] = {
      {c.url("/wow/addons/named"), "Bagger", O::Read},
      {c.url("/wow/addons/check"), "Just a moment...", O::NotOnPage},
      {c.url("/wow/addons/only"), "", O::NotOnPage},
      {c.url("/wow/addons/gone"), "n/a", O::Unreadable},
      {w.url("/downloads/info1-Named.html"), "Bagger", O::Read},
      {w.url("/downloads/info2-Check.html"), "Just a moment...", O::NotOnPage},
      // The other site's ending is not this site's.
      {w.url("/downloads/info3-Other.html"), "Bagger - Addons - World of Warcraft - CurseForge",
       O::NotOnPage},
      {ElvUIRepoURL(), "Elv / ElvUI", O::Read},
      {TukuiRepoURL(), "Tukui", O::Read},
  };
  // GetAddonName answers with whatever text the title yields, while ReadNameField counts only a
  // title with the right ending as Read.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.address);
    EXPECT_EQ(GetAddonName(k.address), k.name);
    const FieldRead field = ReadNameField(k.address);
    EXPECT_EQ(field.outcome, k.outcome);
    // A field keeps its value only when Read; every other outcome carries "n/a".
    EXPECT_EQ(field.value, k.outcome == O::Read ? k.name : "n/a");
  }
}

TEST(AddonFields, OnlyAValueCountsAsRead) {
  using O = FieldOutcome;
  struct Case {
    std::string answer;
    bool onPage;
    std::string value;
    O outcome;
  } cases[] = {
      {"2.0.1", true, "2.0.1", O::Read},
      {" 2.0 ", true, " 2.0 ", O::Read},  // a value is kept as the page gives it
      {"n/a", true, "n/a", O::Unreadable},
      {"", true, "n/a", O::NotOnPage},
      {" \r\n\t", true, "n/a", O::NotOnPage},
      {"https://site.example/wow/addons/x/download", false, "n/a", O::NotOnPage},
      {"n/a", false, "n/a", O::Unreadable},
  };
  for (const Case& k : cases) {
    // FieldFromAnswer maps "n/a" to Unreadable whatever onPage says. A blank-only answer, or any
    // answer with onPage false, becomes NotOnPage. A real value is kept unchanged, blanks
    // included.
    const FieldRead f = FieldFromAnswer(k.answer, k.onPage);
    EXPECT_EQ(f.value, k.value) << "[" << k.answer << "] " << k.onPage;
    EXPECT_EQ(f.outcome, k.outcome) << "[" << k.answer << "] " << k.onPage;
    EXPECT_EQ(f.Found(), k.outcome == O::Read) << "[" << k.answer << "] " << k.onPage;
  }
}

// A site's browser check answers 200 with a page of its own in place of each of the addon's.
TEST(AddonFields, APageWithoutTheAddonsElementsGivesNoVersionAndNoLink) {
  Sites sites;
  auto& c = sites.cf.srv;
  const std::string check = "<html><head><title>Just a moment...</title></head>"
                            "<body>Checking your browser</body></html>";
  // The same check page stands in for the addon page, the files page and the download page alike.
  for (const char* path : {"/wow/addons/x", "/wow/addons/x/files", "/wow/addons/x/download"})
    c.Serve(path, check);
  c.Serve("/wow/addons/y", "<title>Y - Addons - World of Warcraft - CurseForge</title>");
  c.Serve("/wow/addons/y/files", "<h3 class='text-primary-500 text-lg'>Y-1.0</h3>");
  c.Serve("/wow/addons/y/download", "<p class='text-sm'><a href='/media/Y-1.0.zip'>get</a></p>");
  c.Serve("/media/Y-1.0.zip", "PK archive bytes", "application/zip");
  sites.Start();
  const std::string x = c.url("/wow/addons/x"), y = c.url("/wow/addons/y");

  // The check page has a title, but not one of an addon's page.
  for (const FieldRead& f : {ReadNameField(x), ReadVersionField(x), ReadLinkField(x)}) {
    EXPECT_EQ(f.value, "n/a");
    EXPECT_EQ(f.outcome, FieldOutcome::NotOnPage);
  }
  EXPECT_EQ(ReadNameField(y).value, "Y");
  EXPECT_EQ(ReadVersionField(y).value, "Y-1.0");
  EXPECT_EQ(ReadLinkField(y).value, c.url("/media/Y-1.0.zip"));
  EXPECT_TRUE(ReadLinkField(y).Found());
  // An address with no route gets the server's 404, so this read is Unreadable, not NotOnPage.
  const FieldRead gone = ReadVersionField(c.url("/wow/addons/gone"));
  EXPECT_EQ(gone.value, "n/a");
  EXPECT_EQ(gone.outcome, FieldOutcome::Unreadable);
}

// ---------------------------------------------------------------- failures

TEST(Readers, ErrorStatusGivesTheFailureValueWithoutReadingThePage) {
  // Each error page holds exactly what the readers look for.
  const std::string bait =
      "<title>Bait</title><div id='version'>Version: 9</div><div class='postmessage'>log</div>"
      "<div class='manuallink'><a href='/x.zip?1'>x</a></div>"
      "<h3 class='text-primary-500 text-lg'>9</h3>"
      "<div class='user-content min max-h-30 overflow-auto block'>log</div>"
      "<p class='text-sm'><a href='/x.zip'>x</a></p>";
  // A catch-all route answers every path with the error status and the bait page. The readers must
  // give the failure values, which shows the status is checked before the content is read.
  for (int status : {404, 500}) {
    Sites sites;
    // The route is added to all three servers, including the code host that holds the suites' toc
    // files.
    for (auto* s : {&sites.wow.srv, &sites.cf.srv, &sites.code.srv})
      s->server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(bait, "text/html");
      });
    sites.Start();
    const std::string w = sites.wow.srv.url("/downloads/info1-X.html");
    const std::string c = sites.cf.srv.url("/wow/addons/x");
    // Both sites give "n/a" for name, version and link, and the empty text for the change log.
    for (const std::string& page : {w, c}) {
      EXPECT_EQ(GetAddonName(page), "n/a") << status << " " << page;
      EXPECT_EQ(GetAddonVersion(page), "n/a") << status << " " << page;
      EXPECT_EQ(GetDownloadURL(page), "n/a") << status << " " << page;
      EXPECT_EQ(GetChangeLog(page), "") << status << " " << page;
    }
    EXPECT_EQ(GetAddonVersion(ElvUIRepoURL()), "n/a") << status;
    EXPECT_EQ(GetAddonVersion(TukuiRepoURL()), "n/a") << status;
  }
}

TEST(Readers, CurseForgeArchiveFailureGivesNotAvailable) {
  Sites sites;
  sites.cf.srv.Serve("/wow/addons/x/download",
                     "<p class='text-sm'><a href='/gone.zip'>try again</a></p>");
  // The download page's link leads to a 404, and that failed archive gives "n/a" instead of the
  // link.
  sites.cf.srv.Status("/gone.zip", 404);
  sites.Start();
  EXPECT_EQ(GetDownloadURL(sites.cf.srv.url("/wow/addons/x")), "n/a");
}

TEST(Readers, UnreachableSiteGivesTheFailureValue) {
  std::string address;
  {
    // The server is started only to learn its address and is destroyed when the block ends, so
    // later requests to that address fail.
    TestServer gone;
    gone.Start();
    SiteSettings s;
    s.wowinterfaceHost = gone.host();
    // The 5-second connect timeout bounds how long each of the four reads can wait.
    s.connectTimeoutSeconds = 5;
    SetSiteSettings(s);
    address = gone.url("/downloads/info1-X.html");
  }
  // Only the wowinterface host is set, and only that site's address is read.
  EXPECT_EQ(GetAddonName(address), "n/a");
  EXPECT_EQ(GetAddonVersion(address), "n/a");
  EXPECT_EQ(GetDownloadURL(address), "n/a");
  EXPECT_EQ(GetChangeLog(address), "");
}

TEST(Readers, UntrustedCodeHostGivesNotAvailable) {
  TestServer code(TestServer::kHttpsUnknownCa);
  code.Serve("/elvui/elvui/raw/master/ElvUI/ElvUI.toc", "## Version: 1\n## Title: T");
  code.Start();
  SiteSettings s;
  s.codeHost = code.host();
  // The server is of kind kHttpsUnknownCa while the extra bundle is TestServer::CaFile(). The
  // version read gives "n/a" even though the toc file is served.
  s.extraCaBundle = TestServer::CaFile();
  SetSiteSettings(s);
  EXPECT_EQ(GetAddonVersion(ElvUIRepoURL()), "n/a");
}
