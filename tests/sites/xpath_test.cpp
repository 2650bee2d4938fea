/*
 * Tests the HTML XPath evaluator and the fetch-and-evaluate call built on it. EvaluateHtml parses
 * a page, broken or not, and runs an XPath 1.0 expression against it. It turns the result into a
 * list of strings: one per node, or a single item for a string, number or boolean. A final step
 * written as a function call runs once per node of the path before it, and resolve-html makes a
 * link absolute against the given base. Errors come back as XPathError with nothing printed, and
 * Evaluate fetches a page and gives its first item.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "HttpClient.h"
#include "SiteSettings.h"
#include "TestServer.h"

using Items = std::vector<std::string>;

namespace {

// Default base for resolving links; its last segment is a file, so relative links land in
// /downloads/.
const char* const kBase = "https://addons.example/downloads/info1234-Name.html";

// Puts the base before the expression, as EvaluateHtml takes them, and defaults it to kBase.
Items Eval(const std::string& html, const std::string& expr, const std::string& base = kBase) {
  return EvaluateHtml(html, base, expr);
}

}  // namespace

// ---------------------------------------------------------------- plain XPath 1.0

TEST(EvaluateHtml, StringValuesOfNodesAttributesAndAtomicResults) {
  // The title holds two blanks, so its expected value shows that string values are not normalized.
  const std::string page = R"(<html><head><title>The  Title</title></head><body>
    <div id="x">one <b>two</b> three</div><div id="y">second</div>
    <a href="/a">A</a></body></html>)";
  struct Case {
    const char* expr;
    Items want;
  } cases[] = {
      {"//title", {"The  Title"}},
      {"//div[@id='x']", {"one two three"}},        // all text below, in document order
      {"//div", {"one two three", "second"}},       // every node, in document order
      {"//a/@href", {"/a"}},                        // attribute: its value
      {"//span", {}},                               // nothing found: no items
      {"string(//span)", {""}},                     // a string is one item
      {"count(//div)", {"2"}},                      // numbers, booleans: one item
      {"count(//div) > 1", {"true"}},
      {"concat(//title, '!')", {"The  Title!"}},
      {"//p/text()", {}},                           // node tests are ordinary steps
      {"//div[@id='x']/text()", {"one ", " three"}},
      {"//a[contains(@href, '/')]/@href", {"/a"}},  // a "/" inside parentheses
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(page, c.expr), c.want) << c.expr;
}

TEST(EvaluateHtml, AttributeTestsCompareTheWholeValue) {
  const std::string page = R"(<div class="postmessage big">no</div><div class="postmessage">yes</div>
    <div class=" postmessage">no</div>)";
  // Only the second div matches: the test compares the whole attribute, so a class list holding
  // the word, or a value with a leading blank, does not match.
  EXPECT_EQ(Eval(page, R"(//div[@class="postmessage"])"), Items{"yes"});
}

TEST(EvaluateHtml, BrokenHtmlIsRecoveredAndEmptyPageFindsNothing) {
  // The parser closes the open tags, so the b element still holds "tags".
  EXPECT_EQ(Eval("<title>open<p>unclosed <b>tags", "//b"), Items{"tags"});
  // An upper-case tag is still found by a lower-case name test.
  EXPECT_EQ(Eval("<TITLE>Upper</TITLE>", "//title"), Items{"Upper"});
  // An empty page has no nodes, so a path gives no items while string() still gives one empty
  // item.
  EXPECT_EQ(Eval("", "//title"), Items{});
  EXPECT_EQ(Eval("", "string(//title)"), Items{""});
  EXPECT_EQ(Eval("<p>caf\xc3\xa9</p>", "//p"), Items{"caf\xc3\xa9"});  // UTF-8 stays UTF-8
  // Entities are decoded in the string value.
  EXPECT_EQ(Eval("<p>a &amp; b &lt;c&gt;</p>", "//p"), Items{"a & b <c>"});
}

TEST(EvaluateHtml, ErrorsRaiseXPathErrorQuietly) {
  // Each must throw; the count(...)/concat case fails because a final call step needs nodes before
  // it, and a number gives none.
  const char* bad[] = {
      "//div[",                  // unfinished
      "//div[@id='x'",           // unclosed predicate
      "no-such-function(1)",     // unknown function
      "//a/no-such-function(.)", // unknown function in the final step
      "resolve-html('text')",    // wrong argument type
      "resolve-html(//a, //a)",  // wrong number of arguments
      "count(//a)/concat(., 'x')",  // the part before the final call gives no nodes
      "",
  };
  // Errors must reach the caller only through the exception, so anything written to stderr fails
  // the test.
  testing::internal::CaptureStderr();
  for (const char* expr : bad)
    EXPECT_THROW(Eval("<a href='x'>a</a>", expr), XPathError) << "'" << expr << "'";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(EvaluateHtml, ErrorMessageNamesTheExpression) {
  try {
    Eval("<p/>", "//p[");
    FAIL() << "no error";
  } catch (const XPathError& e) {
    // The message must quote the failing expression as written.
    EXPECT_NE(std::string(e.what()).find("//p["), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------- final call step

TEST(EvaluateHtml, FinalCallRunsOncePerNodeWithTheNodeAsContext) {
  // The third li has no n attribute, and "b/c" holds a slash that must not be read as a step
  // separator.
  const std::string page = R"(<ul><li n="1">a</li><li n="2">b/c</li><li>d</li></ul>)";
  struct Case {
    const char* expr;
    Items want;
  } cases[] = {
      {"//li/concat(., '=', @n)", {"a=1", "b/c=2", "d="}},
      {"//li/string(@n)", {"1", "2", ""}},
      {"//li/position()", {"1", "2", "3"}},
      {"//li/count(../li)", {"3", "3", "3"}},
      {"//li[@n='2']/concat('x/', 'y')", {"x/y"}},        // "/" inside quotes in the call
      {"//li[contains(., '/')]/concat(., '!')", {"b/c!"}},  // "/" inside a predicate
      {"//ul//concat(name(), '')", {"ul", "li", "", "li", "", "li", ""}},
      {"//nothing/concat(., 'x')", {}},
      {"//li / concat( . , '.' ) ", {"a.", "b/c.", "d."}},  // blanks around the step
  };
  // position() counts 1 to 3 and count(../li) gives 3 from each li, so the call sees each node as
  // its own context within the node set.
  for (const auto& c : cases) EXPECT_EQ(Eval(page, c.expr), c.want) << c.expr;
}

TEST(EvaluateHtml, ResolveHtmlMakesLinksAbsoluteAgainstTheBase) {
  // Each link tests one resolving rule against kBase: relative, root-relative, absolute, parent,
  // padded, unescaped, escaped, dot segments, query-only, scheme-relative, a missing href and an
  // href on a span.
  const std::string page = R"(<body>
    <a id="rel" href="download1234-Name.html">r</a>
    <a id="root" href="/downloads/getfile.php?id=1234&amp;aid=9">r</a>
    <a id="abs" href="https://cdn.example/files/Addon-1.0.zip?1555">a</a>
    <a id="up" href="../other/page">u</a>
    <a id="blank" href="  /padded  ">p</a>
    <a id="space" href="/files/My Addon.zip">s</a>
    <a id="letters" href="Grüße Mäuse 1.0.zip">l</a>
    <a id="escaped" href="/files/My%20Addon.zip">e</a>
    <a id="dots" href="./a/./b/../c.zip?x=1#top">d</a>
    <a id="query" href="?page=2">q</a>
    <a id="scheme" href="//mirror.example/f.zip">m</a>
    <a id="none">n</a>
    <span id="notlink" href="/span">x</span></body>)";
  struct Case {
    const char* id;
    const char* want;
  } cases[] = {
      {"rel", "https://addons.example/downloads/download1234-Name.html"},
      {"root", "https://addons.example/downloads/getfile.php?id=1234&aid=9"},
      {"abs", "https://cdn.example/files/Addon-1.0.zip?1555"},
      {"up", "https://addons.example/other/page"},
      {"blank", "https://addons.example/padded"},
      // Links are kept as the page has them: no escaping, no unescaping.
      {"space", "https://addons.example/files/My Addon.zip"},
      {"letters", "https://addons.example/downloads/Grüße Mäuse 1.0.zip"},
      {"escaped", "https://addons.example/files/My%20Addon.zip"},
      {"dots", "https://addons.example/downloads/a/c.zip?x=1#top"},
      {"query", "https://addons.example/downloads/info1234-Name.html?page=2"},
      {"scheme", "https://mirror.example/f.zip"},
      {"none", ""},
      {"notlink", "https://addons.example/span"},
  };
  for (const auto& c : cases) {
    // Selects one element by id and resolves it in a final call step, which gives exactly one item
    // even when the href is missing.
    const std::string expr = std::string("//*[@id='") + c.id + "']/resolve-html(.)";
    EXPECT_EQ(Eval(page, expr), Items{c.want}) << c.id;
  }
  // As a plain call: the first node of the set decides; an empty set gives "".
  EXPECT_EQ(Eval(page, "resolve-html(//a)"),
            Items{"https://addons.example/downloads/download1234-Name.html"});
  // An empty node set still gives one item, the empty string, not an empty list.
  EXPECT_EQ(Eval(page, "resolve-html(//table)"), Items{""});
  // The fragment of the base plays no part.
  EXPECT_EQ(Eval(page, "resolve-html(//a[@id='root'])", "https://h.example/x/y#changelog"),
            Items{"https://h.example/downloads/getfile.php?id=1234&aid=9"});
}

// ---------------------------------------------------------------- the readers' expressions

TEST(ReaderExpressions, EachPicksItsPartOfASitePage) {
  // The id test skips "versions" and the whole-value class test skips "postmessage x", so each
  // expression yields exactly one item.
  const std::string wowPage = R"(<html><head><title>Bagger : World of Warcraft AddOns</title></head>
    <body><div id="version">Version: 2.4.1</div><div id="versions">other</div>
    <div class="postmessage">Fixed <b>bags</b>.</div><div class="postmessage x">no</div></body></html>)";
  // The &amp; in the href is decoded before resolving; the second div's link is skipped because
  // its class differs.
  const std::string wowDownload = R"(<div class="manuallink">Problems? <a href="/downloads/getfile.php?id=1&amp;x=2">Click</a></div>
    <div class="manuallink2"><a href="/wrong">w</a></div>)";
  // Only the h3 whose class is exactly these two words in this order matches; the nested p's text
  // joins the div's string value.
  const std::string cfFiles = R"(<h3 class="text-primary-500 text-lg">Bagger-3.0.1</h3>
    <h3 class="text-primary-500">no</h3><h3 class="text-lg text-primary-500">no</h3>
    <div class="user-content min max-h-30 overflow-auto block">Changes: <p>more</p></div>)";
  const std::string cfDownload = R"(<p class="text-sm">If your download doesn't start, <a href="/wow/addons/bagger/download/4711/file">try again</a></p>)";
  const std::string base = "https://www.addons.example/downloads/download1-Bagger.html";
  struct Case {
    const std::string* page;
    const char* expr;
    Items want;
  } cases[] = {
      {&wowPage, "//title", {"Bagger : World of Warcraft AddOns"}},
      {&wowPage, "//div[@id='version']", {"Version: 2.4.1"}},
      {&wowPage, R"(//div[@class="postmessage"])", {"Fixed bags."}},
      {&wowDownload, R"(//div[@class="manuallink"]/a/resolve-html(.))",
       {"https://www.addons.example/downloads/getfile.php?id=1&x=2"}},
      {&cfFiles, "//h3[@class='text-primary-500 text-lg']", {"Bagger-3.0.1"}},
      {&cfFiles, R"(//div[@class="user-content min max-h-30 overflow-auto block"])",
       {"Changes: more"}},
      {&cfDownload, R"(//p[@class="text-sm"]/a/resolve-html(.))",
       {"https://www.addons.example/wow/addons/bagger/download/4711/file"}},
  };
  for (const auto& c : cases) EXPECT_EQ(EvaluateHtml(*c.page, base, c.expr), c.want) << c.expr;
}

TEST(SearchExpressions, EachGivesTextAndAddressPerLink) {
  // An engine result page after the search's clean-up of its redirect prefix.
  const std::string enginePage = R"(<div>
    <a class="result__a" href="https://www.curseforge.com/wow/addons/bagger">Bagger - Addons - World of Warcraft - CurseForge</a>
    <a class="result__a" href="https://www.curseforge.com/wow/addons/bagger/files">Files - Bagger</a>
    <a class="result__a" href="https://www.curseforge.com/wow/addons/bagger/download/1">Bagger download</a>
    <a class="result__a" href="https://www.curseforge.com/wow/addons/bagger?page=2">Bagger page two</a>
    <a class="result__a" href="https://www.wowinterface.com/downloads/info1234-Bagger.html">Bagger : Bags : WoWInterface</a>
    <a class="result__a" href="https://www.wowinterface.com/downloads/info1234-Bagger.html?x=1">Bagger query</a>
    <a class="result__a other" href="https://www.curseforge.com/wow/addons/skip">other class</a>
  </div>)";
  // The second link's class has an extra word, so it is skipped, while the two identical links
  // both stay.
  const std::string cfSearch = R"(<a class="my-auto" href="/wow/addons/bagger">Bagger</a>
    <a class="my-auto x" href="/wow/addons/no">no</a><a class="my-auto" href="/wow/addons/bagger">Bagger</a>)";
  const std::string wowSearch = R"(<td><a class="addonLink" href="info1234-Bagger.html">Bagger</a></td>
    <a href="info9-No.html">No</a>)";

  // Titles holding "Files - ", "Download - " or "Changes - " are dropped. The filter on @href
  // keeps an address only without "?" and "/download", and an empty attribute set adds "" after
  // ";;". So "Bagger download" stays with no address.
  const char* cfEngine =
      "//a[@class='result__a' and not(contains(., 'Files - ')) and not(contains(., 'Download - ')) "
      "and not(contains(., 'Changes - '))]/concat(., ';;', @href[not(contains(., '?')) and "
      "not(contains(., '/download'))])";
  // Keeps every link of the exact class, giving an address only when it holds "info" and no "?".
  const char* wowEngine =
      "//a[@class='result__a']/concat(., ';;', @href[contains(., 'info') and not(contains(., '?'))])";
  const char* cfSite = "//a[@class='my-auto']/concat(., ';;', @href)";
  const char* wowSite = "//a[@class='addonLink']/concat(., ';;', @href)";

  // "Files - Bagger" is dropped by the title filter, and the link of class "result__a other" fails
  // the whole-value class test.
  EXPECT_EQ(Eval(enginePage, cfEngine),
            (Items{"Bagger - Addons - World of Warcraft - CurseForge;;https://www.curseforge.com/wow/addons/bagger",
                   "Bagger download;;", "Bagger page two;;",
                   "Bagger : Bags : WoWInterface;;",  // "/downloads/" holds "/download"
                   "Bagger query;;"}));
  EXPECT_EQ(Eval(enginePage, wowEngine),
            (Items{"Bagger - Addons - World of Warcraft - CurseForge;;", "Files - Bagger;;",
                   "Bagger download;;", "Bagger page two;;",
                   "Bagger : Bags : WoWInterface;;https://www.wowinterface.com/downloads/info1234-Bagger.html",
                   "Bagger query;;"}));
  EXPECT_EQ(Eval(cfSearch, cfSite), (Items{"Bagger;;/wow/addons/bagger", "Bagger;;/wow/addons/bagger"}));
  EXPECT_EQ(Eval(wowSearch, wowSite), Items{"Bagger;;info1234-Bagger.html"});
}

TEST(EvaluateHtml, ThreadsEvaluateIndependently) {
  std::vector<std::thread> threads;
  // Each thread has its own page and base and counts a right result and an expected XPathError per
  // round, so 200 rounds give 400 when nothing carries over between threads.
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &good] {
      const std::string n = std::to_string(t);
      const std::string page = "<a href='/p" + n + "'>link " + n + "</a>";
      for (int i = 0; i < 200; ++i) {
        Items r = EvaluateHtml(page, "https://t" + n + ".example/", "//a/concat(., ' ', resolve-html(.))");
        if (r == Items{"link " + n + " https://t" + n + ".example/p" + n}) ++good[t];
        try {
          // A broken expression on an empty base, so error handling runs while other threads are
          // evaluating.
          EvaluateHtml(page, "", "//a[");
        } catch (const XPathError&) {
          ++good[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(good[t], 400) << t;
}

// ---------------------------------------------------------------- Evaluate

TEST(Evaluate, FetchesAndGivesTheFirstItemAgainstTheRequestedAddress) {
  // The page has two titles and two links; the missing path answers 404 with a title of its own.
  TestServer srv;
  srv.Serve("/downloads/download1-X.html",
            "<div class='manuallink'><a href='getfile.php?id=1'>a</a><a href='two'>b</a></div>"
            "<title>First</title><title>Second</title>");
  srv.Status("/missing", 404, "<title>Not found page</title>");
  srv.Start();
  // Five-second timeouts keep a fetch that never answers from stalling the test.
  SiteSettings s;
  s.connectTimeoutSeconds = 5;
  s.stallTimeoutSeconds = 5;
  SetSiteSettings(s);

  const std::string page = srv.url("/downloads/download1-X.html");
  // Only the first item comes back: "First", not "Second"; a path with no match gives "".
  EXPECT_EQ(Evaluate(page, "//title"), "First");
  EXPECT_EQ(Evaluate(page, "//h1"), "");
  // The link resolves against the fetched page's own address, so getfile.php lands beside it in
  // /downloads/.
  EXPECT_EQ(Evaluate(page, R"(//div[@class="manuallink"]/a/resolve-html(.))"),
            srv.url("/downloads/getfile.php?id=1"));
  // The fragment does not change which page is fetched.
  EXPECT_EQ(Evaluate(page + "#changelog", "//title"), "First");
  // A 404 throws FetchError instead of evaluating the error page's title.
  EXPECT_THROW(Evaluate(srv.url("/missing"), "//title"), FetchError);
  EXPECT_THROW(Evaluate(page, "//title["), XPathError);
  // An empty address gives an empty string, not an error.
  EXPECT_EQ(Evaluate("", "//title"), "");
}
