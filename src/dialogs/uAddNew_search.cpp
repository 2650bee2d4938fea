// The add dialog's search command: the four search forms, reading one result page, and the
// hits taken from it into the result grid; also the direct-address branch and the demo fill.
#include <QLineEdit>
#include <QCheckBox>
#include <QRandomGenerator>

#include <cstdio>

#include "HttpClient.h"
#include "SiteSettings.h"
#include "TextUtil.h"
#include "uAddNew.h"
#include "uDialogSeam.h"

// ---------------------------------------------------------------- the search forms
std::string SearchQuery(const std::string& textIn) {
  // Blanks become "+" as a search form sends them. Anything that would end the parameter,
  // start another one, cut the address or read as an escape is sent percent-encoded, so
  // "Bags & Bank" or "#1 Tracker" are searched for as typed.
  static const std::string kReserved = "&#+%?/";
  // Each byte is judged by itself, so a character outside printable ASCII goes out as its UTF-8
  // bytes, one escape each. A blank is tested before the range check, which it would also fall
  // into. For example, "Bags & Bank" becomes "Bags+%26+Bank".
  const std::string text = text::TrimControl(textIn);
  std::string q;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      q += '+';
    } else if (c < 0x21 || c > 0x7E || kReserved.find(ch) != std::string::npos) {
      char escaped[4];
      // The four-byte buffer holds "%", two upper-case hex digits and the terminator; byte 0x26
      // gives "%26".
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      q += escaped;
    } else {
      q += ch;
    }
  }
  return q;
}

// site is only compared with 1, so any other value, 2 and 3 included, builds the CurseForge form.
// The engine form sends the query twice, once as keyword and once after a site: restriction to the
// addon path, and its filter keeps only items that name that path.
SearchForm MakeSearchForm(bool engine, int site, const std::string& q) {
  const SiteSettings& s = CurrentSiteSettings();
  const bool wow = site == 1;
  SearchForm f;
  if (engine) {
    const std::string domain = wow ? s.WoWInterfaceDomain() : s.CurseForgeDomain();
    const std::string path = wow ? "/downloads/" : "/wow/addons/";
    f.requestAddress = "https://" + s.searchEngineHost + "/html/?keyword=" + q +
                       "&q=site:" + domain + path + "+" + q;
    f.filter = domain + path;
    if (wow) {
      f.expression =
          "//a[@class='result__a']/concat(., ';;', @href[contains(., 'info') and "
          "not(contains(., '?'))])";
      f.nameRule = HitNameRule::EngineWoWInterface;
    } else {
      f.expression =
          "//a[@class='result__a' and not(contains(., 'Files - ')) and not(contains(., "
          "'Download - ')) and not(contains(., 'Changes - '))]/concat(., ';;', "
          "@href[not(contains(., '?')) and not(contains(., '/download'))])";
      f.nameRule = HitNameRule::EngineCurseForge;
    }
    return f;
  }
  f.nameRule = HitNameRule::SiteSearch;
  if (wow) {
    f.requestAddress = "https://" + s.wowinterfaceHost + "/downloads/search.php?search=" + q;
    f.expression = "//a[@class='addonLink']/concat(., ';;', @href)";
    f.filter = "info";
    f.prefix = "https://" + s.wowinterfaceHost + "/downloads/";
    f.fetchTwice = true;
  } else {
    f.requestAddress = "https://" + s.curseforgeHost + "/wow/addons/search?search=" + q;
    f.expression = "//a[@class='my-auto']/concat(., ';;', @href)";
    f.filter = "/wow/addons/";
    f.prefix = "https://" + s.curseforgeHost;
  }
  return f;
}

std::string CleanResultPage(const std::string& page) {
  // The engine puts its redirect in front of each result address and passes the address
  // encoded; only these upper-case escapes are undone.
  static const std::pair<const char*, const char*> kSteps[] = {
      {"/l/?kh=-1&amp;uddg=", ""}, {"%2D", "-"}, {"%2F", "/"},
      {"%3A", ":"},                {"%3D", "="}, {"%3F", "?"}};
  std::string s = page;
  // The replacements run in table order over the whole page, so the redirect prefix is removed
  // before the escapes are undone.
  for (const auto& [from, to] : kSteps) s = text::ReplaceAll(s, from, to);
  return s;
}

std::string HitName(HitNameRule rule, const std::string& s) {
  // Pos yields 0 when the text is absent, as the tests below rely on. The link text is what stands
  // before ";;", so "Recount;;/wow/addons/recount" gives "Recount".
  const auto linkText = [&s] {
    return text::Copy(s, 1, static_cast<long long>(text::Pos(";;", s)) - 1);
  };
  switch (rule) {
    case HitNameRule::SiteSearch:
      return linkText();
    case HitNameRule::EngineCurseForge:
      // A shortened engine title keeps everything through its three dots; otherwise a full title
      // is cut at the " - Addons - " marker; failing both, the whole link text is used.
      if (const auto p = text::Pos("...", s)) return text::Copy(s, 1, static_cast<long long>(p) + 2);
      if (const auto p = text::Pos(" - Addons - ", s)) return text::Copy(s, 1, static_cast<long long>(p));
      return linkText();
    case HitNameRule::EngineWoWInterface: {
      const auto p = text::Pos(" : ", s);
      // Without " : " the hit gets an empty name but is still kept.
      return p ? text::Copy(s, 1, static_cast<long long>(p) - 1) : std::string();
    }
  }
  return {};
}

std::vector<SearchResult> FindHits(const std::string& page, const SearchForm& form) {
  // The first pass counts the items that pass the filter, so the second pass can reserve room and
  // stop once it has that many.
  std::size_t n = 0;
  for (const auto& s : EvaluateHtml(page, form.requestAddress, form.expression))
    if (text::Contains(s, form.filter)) ++n;
  std::vector<SearchResult> hits;
  hits.reserve(n);
  for (const auto& s : EvaluateHtml(page, form.requestAddress, form.expression)) {
    if (hits.size() >= n) break;
    if (!text::Contains(s, form.filter)) continue;
    const auto p = static_cast<long long>(text::Pos(";;", s));
    // The link is everything after the two characters of ";;". The engine forms leave prefix
    // empty, since their cleaned links are already whole.
    const std::string link = text::TrimControl(text::Copy(s, p + 2, static_cast<long long>(s.size())));
    hits.push_back({HitName(form.nameRule, s), form.prefix + link});
  }
  return hits;
}

// ---------------------------------------------------------------- the command
void TfrmAddNew::cmdSearchClick() {
  // A direct address skips searching whatever the site choice. An empty entry returns before
  // ResetResults, so the earlier results stay.
  if (chkDirectURL->isChecked()) {
    AcceptDirectAddress();
    return;
  }
  const QString t = txtSearch->text();
  if (t.isEmpty()) return;
  if (t == QLatin1String("##DEMO##")) {
    DemoFill();
    return;
  }
  RunSearch();
}

void TfrmAddNew::RunSearch() {
  // Results are emptied first, so a failed read leaves an empty grid.
  ResetResults();
  const SearchForm form =
      MakeSearchForm(chkSearchEng->isChecked(), ItemIndex(), SearchQuery(txtSearch->text().toStdString()));
  // The pages are read here on the main thread; the HTTP layer's connect and stall
  // time-outs bound each read.
  if (form.fetchTwice) {
    // A failed first visit is reported but the search still runs; only a failed second read ends
    // it.
    try {
      Fetch(form.requestAddress);
    } catch (const std::exception& e) {
      Ask::information(this, QString(), QString::fromUtf8(e.what()));
    }
  }
  std::string page;
  try {
    page = Fetch(form.requestAddress).body;
  } catch (const std::exception& e) {
    Ask::information(this, QString(), QString::fromUtf8(e.what()));
    return;
  }
  // The page is cleaned before the hits are taken, so the filters and links see plain addresses.
  for (const auto& hit : FindHits(CleanResultPage(page), form))
    AppendResult(QString::fromStdString(hit.name), QString::fromStdString(hit.address));
  FinishResults();
}

void TfrmAddNew::DemoFill() {
  ResetResults();
  txtSearch->clear();
  const SiteSettings& s = CurrentSiteSettings();
  const QString wow = QString::fromStdString("https://" + s.wowinterfaceHost + "/downloads/info");
  const QString cf = QString::fromStdString("https://" + s.curseforgeHost + "/wow/addons/recount");
  // Forty rows: even numbers get a WoWInterface info page with a random number from 0 to 9999
  // (e.g. info1234.html), and odd numbers all get the same CurseForge page.
  for (int i = 1; i <= 40; ++i) {
    const QString address =
        i % 2 == 0 ? wow + QString::number(QRandomGenerator::global()->bounded(10000)) + ".html" : cf;
    AppendResult(QStringLiteral("DEMO Addon-Entry No. ") + QString::number(i), address);
  }
  FinishResults();
}
