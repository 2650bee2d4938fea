// The check run and the install run of all selected rows, through the real window against
// loopback sites, and the progress texts they show.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "AppFolder.h"
#include "DiskSync.h"
#include "RunTestSites.h"
#include "uAddNew.h"
#include "uMain_threads.h"

namespace {

const std::string kEndLine(60, '-');

std::string CheckLine(int i, const std::string& name, const std::string& percent) {
  return "  [" + LangUtf8("LangStatCheckUpdate") + "] #" + std::to_string(i) + ": " + name +
         " (" + percent + ").";
}
std::string VersionLine(const std::string& version, const std::string& was) {
  return "    " + LangUtf8("LangStatLogNewAddVer") + version + " (" + LangUtf8("LangStatWas") +
         ": " + was + ")";
}
std::string LinkLine(const std::string& link) { return "    Download-URL:  " + link; }
std::string UnreadableLine(const std::string& address) {
  return "    " + LangUtf8("LangStatLogPageUnreadable") + " " + address;
}
std::string NoVersionLine(const std::string& address) {
  return "    " + LangUtf8("LangStatLogPageNoVersion") + " " + address;
}
std::string NoLinkLine(const std::string& address) {
  return "    " + LangUtf8("LangStatLogPageNoLink") + " " + address;
}
std::string InstallFailedLine(const std::string& link) {
  return "    " + LangUtf8("LangStatLogInstallFailed") + " " + link;
}
std::string InstallLine(int i, const std::string& name, const std::string& percent) {
  return "  [" + LangUtf8("LangStatUpdateAddon") + "] #" + std::to_string(i) + ": " + name +
         " (" + percent + ").";
}

// What a site answers, with status 200, in place of every page it does not serve to a
// program: none of an addon page's elements, and a title of its own.
const std::string kBrowserCheck =
    "<html><head><title>Just a moment...</title></head>"
    "<body><p>Checking your browser before accessing the site.</p></body></html>";
// A download page that holds no link to an archive.
const std::string kNoDownload = "<html><body><p>Downloads are paused.</p></body></html>";

std::string FilesPage(const std::string& version) {
  return "<h3 class='text-primary-500 text-lg'>" + version + "</h3>";
}
std::string DownloadPage(const std::string& path) {
  return "<p class='text-sm'>Not started? <a href='" + path + "'>try again</a></p>";
}
std::string TitlePage(const std::string& name) {
  return "<html><head><title>" + name + " - Addons - World of Warcraft - CurseForge</title>"
         "</head><body></body></html>";
}
std::string CheckResult(int found, int total) {
  return std::to_string(found) + LangUtf8("LangStatCheckUpdateDone") + " " +
         LangUtf8("LangAddonsTotal") + std::to_string(total);
}

}  // namespace

TEST(ProgressTexts, PercentAndTimeLeft) {
  struct Case {
    int32_t i, n;
    int64_t elapsedMs;
    std::string want;
  } cases[] = {
      {1, 3, 0, "33 %"},
      {2, 3, 10, "67 %   (0 s)"},
      {3, 3, 10, "100 %   (0 s)"},
      {1, 8, 5000, "13 %"},  // 12.5 rounds up; the first row has no estimate
      {3, 8, 0, "38 %   (0 s)"},
      {1, 4, 0, "25 %"},
      {3, 4, 0, "75 %   (0 s)"},
      {3, 10, 10000, "30 %   (40 s)"},          // 5000 ms per row, 8 rows left
      {2, 100, 3000, "2 %   (4 min, 57 s)"},    // 297000 ms left
      {2, 2, 60000, "100 %   (60 s)"},          // exactly a minute stays in seconds
      {2, 2, 60001, "100 %   (1 min, 0 s)"},
      {2, 2, 1499, "100 %   (1 s)"},
      {2, 2, 2500, "100 %   (2 s)"},            // halves go to the even number
      {2, 2, 3500, "100 %   (4 s)"},
      {4, 4, 10, "100 %   (0 s)"},              // 3 ms per row (truncated), 1 row left
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckProgressText(c.i, c.n, c.elapsedMs), c.want)
        << c.i << " of " << c.n << " after " << c.elapsedMs << " ms";
  // The install run shows the percentage alone.
  EXPECT_EQ(PercentText(1, 3), "33 %");
  EXPECT_EQ(PercentText(2, 3), "67 %");
  EXPECT_EQ(PercentText(3, 3), "100 %");
  // Minutes are counted from whole seconds: 61999 ms left is 1 min, 1 s.
  EXPECT_EQ(TimeLeftText(2, 2, 61999), "   (1 min, 1 s)");
}

// A table mixing every site, changed and unchanged versions, a failing page, an address of
// no site and an unselected row: a check run of all rows, then an install run of what it
// found, then the close, which stores the result.
TEST_F(RunTest, CheckRunThenInstallRunAcrossAllSites) {
  cf.Page("/wow/addons/alpha/files", "<h3 class='text-primary-500 text-lg'>Alpha-2.0</h3>");
  cf.Page("/wow/addons/alpha/download",
          "<p class='text-sm'>Not started? <a href='/media/Alpha-2.0.zip'>try again</a></p>");
  cf.Page("/media/Alpha-2.0.zip", MakeZipBytes({{"Alpha/Alpha.toc", "## Title: Alpha 2\n"},
                                                {"Alpha_Config/c.lua", "config"}}));
  cf.Page("/wow/addons/bravo/files", "<h3 class='text-primary-500 text-lg'>Bravo-1.0</h3>");
  cf.Page("/wow/addons/delta/files", "<h3 class='text-primary-500 text-lg'>Delta-9</h3>");
  wow.Page("/downloads/info3-Charlie.html", "<div id='version'>Version: 3.1</div>");
  wow.Page("/downloads/download3-Charlie.html",
           "<div class='manuallink'><a href='/files/Charlie-3.1.zip?123'>get</a></div>");
  wow.Page("/files/Charlie-3.1.zip", MakeZipBytes({{"Charlie/Charlie.toc", "## Title: C\n"}}));
  code.Page("/elvui/elvui/raw/master/ElvUI/ElvUI.toc", "## Version: 12.34\n## Title: ElvUI\n");
  code.Page("/elvui/elvui/repository/archive.zip",
            MakeZipBytes({{"elvui-master/ElvUI/ElvUI.toc", "## Title: ElvUI\n"},
                          {"elvui-master/ElvUI_Options/o.toc", "## Title: Options\n"}}));
  code.Page("/Tukz/Tukui/raw/master/Tukui/Tukui.toc", "## Version: 20.1\n## Title: Tukui\n");
  // The Tukui archive is missing: its download fails.

  auto form = StartWindow();
  const std::string elvLink = "https://" + code.srv.host() +
                              "/elvui/elvui/repository/archive.zip?ref=master";
  const std::string tukLink = "https://" + code.srv.host() +
                              "/Tukz/Tukui/repository/archive.zip?ref=master";
  const std::string alphaLink = cf.url("/media/Alpha-2.0.zip");
  const std::string charlieLink = wow.url("/files/Charlie-3.1.zip");
  FillTable(form->Grid,
            {Row("1", cf.url("/wow/addons/alpha"), "Alpha", "1.0", "old-a", "Curseforge", "Updated"),
             Row("1", cf.url("/wow/addons/bravo"), "Bravo", "Bravo-1.0", "link-b", "Curseforge",
                 "Updated"),
             Row("1", wow.url("/downloads/info3-Charlie.html"), "Charlie", "3.0", "old-c",
                 "WoWInterface", "Ok"),
             Row("0", cf.url("/wow/addons/delta"), "Delta", "4.0", "link-d", "Curseforge",
                 "Updated"),
             Row("1", ElvUIRepoURL(), "Elv / ElvUI", "12.0", elvLink, "ElvUI", "Ok"),
             Row("1", TukuiRepoURL(), "Tukui", "20.1", tukLink, "Tukui", "New"),
             Row("1", wow.url("/downloads/info9-Gone.html"), "Gone", "1.0", "link-g",
                 "WoWInterface", "Ok"),
             Row("1", "https://unknown.invalid/x", "Unknown", "n/a", "n/a", "n/a", "Ok")});
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());  // start-up switches Update off

  ProgressRecorder progress(form->ProgressBar1);
  form->mCheckForAddonUpdates->trigger();
  EXPECT_FALSE(form->cmdCheckForAddonUpdates->isEnabled());
  EXPECT_FALSE(form->StringGrid1->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return form->TimerStatusClose->isActive() ||
                                     !form->TimerAniRun->isActive(); }));
  // The totals are shown while the overlay waits to close; the table takes input again.
  EXPECT_TRUE(form->StringGrid1->isEnabled());
  EXPECT_EQ(Utf8(form->lblStatus->text()), LangUtf8("LangStatFinished"));
  // The page that could not be read is no new version.
  EXPECT_EQ(Utf8(form->lblAddonName->text()), "3" + LangUtf8("LangStatCheckUpdateDone"));
  EXPECT_EQ(Utf8(form->lblProgress->text()), LangUtf8("LangAddonsTotal") + "8");
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)),
            "3" + LangUtf8("LangStatCheckUpdateDone") + " " + LangUtf8("LangAddonsTotal") + "8");
  EXPECT_FALSE(form->ProgressBar1->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return !form->TimerAniRun->isActive(); }));
  EXPECT_TRUE(form->cmdUpdateAddons->isEnabled());
  EXPECT_TRUE(form->mUpdateAddons->isEnabled());
  EXPECT_TRUE(form->cmdCheckForAddonUpdates->isEnabled());

  // The unselected row is neither read nor changed; its position is skipped.
  EXPECT_EQ(progress.values, (std::vector<int>{1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(cf.Hits("/wow/addons/delta"), 0);

  const TStringGrid& g = form->Grid;
  struct Want {
    std::string name, selected, version, link, status;
  } want[] = {
      {"Alpha", "1", "Alpha-2.0", alphaLink, "New"},
      {"Bravo", "1", "Bravo-1.0", "link-b", "Ok"},
      {"Charlie", "1", "3.1", charlieLink, "New"},
      {"Delta", "0", "4.0", "link-d", "Updated"},
      {"Elv / ElvUI", "1", "12.34", elvLink, "New"},
      {"Tukui", "1", "20.1", tukLink, "New"},  // unchanged and not yet installed
      {"Gone", "1", "1.0", "link-g", "Error"},  // unreadable: keeps what it had
      {"Unknown", "1", "n/a", "n/a", "Error"},
  };
  for (const auto& w : want) {
    const int r = RowOf(g, w.name);
    ASSERT_GT(r, 0) << w.name;
    EXPECT_EQ(g.Cell(1, r), w.selected) << w.name;
    EXPECT_EQ(g.Cell(4, r), w.version) << w.name;
    EXPECT_EQ(g.Cell(5, r), w.link) << w.name;
    EXPECT_EQ(g.Cell(7, r), w.status) << w.name;
  }
  // Sorted by status; the running numbers travel with their rows.
  std::vector<std::string> statuses;
  for (int r = 1; r < g.RowCount(); ++r) statuses.push_back(g.Cell(7, r));
  EXPECT_EQ(statuses, (std::vector<std::string>{"Error", "Error", "New", "New", "New", "New",
                                                "Ok", "Updated"}));
  EXPECT_EQ(g.Cell(0, RowOf(g, "Gone")), "7");
  EXPECT_EQ(g.Row(), 1);

  std::vector<std::string> block = LastBlock("LangMnuChkAddUpd");
  ASSERT_FALSE(block.empty());
  for (std::size_t k = 1; k < block.size(); ++k) {
    bool hadTime = false;
    const std::string plain = WithoutTimeText(block[k], hadTime);
    // Every progress line after the first row's carries the estimate of the time left.
    if (plain.rfind("  [" + LangUtf8("LangStatCheckUpdate") + "] #", 0) == 0) {
      EXPECT_EQ(hadTime, k > 1) << block[k];
      block[k] = plain;
    }
  }
  const std::string menu = "[" + LangUtf8("LangMnuChkAddUpd") + "] ";
  EXPECT_EQ(block, (std::vector<std::string>{
                       menu + LangUtf8("LangStatActStart"),
                       CheckLine(1, "Alpha", "13 %"),
                       VersionLine("Alpha-2.0", "1.0"),
                       LinkLine(alphaLink),
                       CheckLine(2, "Bravo", "25 %"),
                       CheckLine(3, "Charlie", "38 %"),
                       VersionLine("3.1", "3.0"),
                       LinkLine(charlieLink),
                       CheckLine(5, "Elv / ElvUI", "63 %"),
                       VersionLine("12.34", "12.0"),
                       LinkLine(elvLink),
                       CheckLine(6, "Tukui", "75 %"),
                       CheckLine(7, "Gone", "88 %"),
                       UnreadableLine(wow.url("/downloads/info9-Gone.html")),
                       CheckLine(8, "Unknown", "100 %"),
                       UnreadableLine("https://unknown.invalid/x"),
                       "  [" + LangUtf8("LangStatCheckUpdate") + LangUtf8("LangStatFinished") +
                           "] 3" + LangUtf8("LangStatCheckUpdateDone") + " " +
                           LangUtf8("LangAddonsTotal") + "8",
                       menu + LangUtf8("LangStatActEnd"),
                       kEndLine}));

  // ---- the install run of the four selected "New" rows, in table order
  progress.values.clear();
  RunAndWait(*form, [&] { form->cmdUpdateAddons->click(); });
  EXPECT_EQ(progress.values, (std::vector<int>{1, 2, 3, 4}));
  const std::string a = addons_.path();
  EXPECT_EQ(ReadFile(a + "/Alpha/Alpha.toc"), "## Title: Alpha 2\n");
  EXPECT_EQ(ReadFile(a + "/Alpha_Config/c.lua"), "config");
  EXPECT_EQ(ReadFile(a + "/Charlie/Charlie.toc"), "## Title: C\n");
  EXPECT_EQ(ReadFile(a + "/ElvUI/ElvUI.toc"), "## Title: ElvUI\n");
  EXPECT_EQ(ReadFile(a + "/ElvUI_Options/o.toc"), "## Title: Options\n");
  EXPECT_FALSE(DirExists(a + "/Tukui"));
  EXPECT_FALSE(DirExists(a + "/elvui-master"));

  struct After {
    std::string name, status;
  } after[] = {{"Alpha", "Updated"}, {"Charlie", "Updated"}, {"Elv / ElvUI", "Updated"},
               {"Tukui", "New"},     {"Bravo", "Ok"},        {"Delta", "Updated"},
               {"Gone", "Error"},    {"Unknown", "Error"}};
  for (const auto& w : after) EXPECT_EQ(g.Cell(7, RowOf(g, w.name)), w.status) << w.name;
  // The Tukui archive could not be fetched: three of the four are updated.
  EXPECT_EQ(Utf8(form->lblAddonName->text()), "3" + LangUtf8("LangStatUpdateAddonDone"));
  // After an install run Update stays off until the next check.
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());
  EXPECT_FALSE(form->mUpdateAddons->isEnabled());
  EXPECT_TRUE(form->cmdCheckForAddonUpdates->isEnabled());

  const std::string upd = "[" + LangUtf8("LangMnuUpdAdd") + "] ";
  const std::string was = "    " + LangUtf8("LangStatLogNewAddVer") + " ";
  EXPECT_EQ(LastBlock("LangMnuUpdAdd"),
            (std::vector<std::string>{
                upd + LangUtf8("LangStatActStart"),
                InstallLine(1, "Alpha", "25 %"), LinkLine(alphaLink), was + "Alpha-2.0",
                InstallLine(2, "Charlie", "50 %"), LinkLine(charlieLink), was + "3.1",
                InstallLine(3, "Elv / ElvUI", "75 %"), LinkLine(elvLink), was + "12.34",
                InstallLine(4, "Tukui", "100 %"), InstallFailedLine(tukLink),
                "  [" + LangUtf8("LangStatFinished") + "] 3" +
                    LangUtf8("LangStatUpdateAddonDone") + " " + LangUtf8("LangAddonsTotal") + "8",
                upd + LangUtf8("LangStatActEnd"), kEndLine}));

  // The close stores what the runs found.
  CloseAndWait(*form);
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  ASSERT_EQ(stored.RowCount(), 9);
  // Gone holds all its values and was "Ok" before its page failed: the file keeps "Ok", as
  // a failed read is no state of the addon. Unknown belongs to no site ("n/a"): "Error".
  for (const auto& w : after)
    EXPECT_EQ(stored.Cell(7, RowOf(stored, w.name)), w.name == "Gone" ? "Ok" : w.status)
        << w.name;
  EXPECT_EQ(stored.Cell(4, RowOf(stored, "Alpha")), "Alpha-2.0");
}

TEST_F(RunTest, InstallRunKeepsAFailedRowNewAndGoesOn) {
  const std::string good = MakeZipBytes({{"Good/Good.toc", "## Title: Good\n"}});
  cf.Page("/media/Good.zip", good);
  cf.Page("/media/Broken.zip", "this is no zip archive");
  // The archive folder keeps the last archive of each name that unpacked; the download
  // folder keeps nothing of any installation, failed or not.
  const std::string archive = AppDataFolder() + "archive";
  WriteFile(archive + "/Broken.zip", "the last Broken.zip that unpacked");
  auto filesKept = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(AppDataFolder()))
      if (e.path().string().find("/download/") != std::string::npos ||
          e.path().parent_path() == archive)
        files[e.path().lexically_relative(AppDataFolder()).string()] =
            e.is_directory() ? "<dir>" : ReadFile(e.path().string());
    return files;
  };
  const std::map<std::string, std::string> kept = {
      {"archive/Broken.zip", "the last Broken.zip that unpacked"}, {"archive/Good.zip", good}};
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", cf.url("/wow/addons/missing"), "Missing", "1", cf.url("/media/Missing.zip"),
                 "Curseforge", "New"),
             Row("1", cf.url("/wow/addons/broken"), "Broken", "1", cf.url("/media/Broken.zip"),
                 "Curseforge", "New"),
             Row("0", cf.url("/wow/addons/skipped"), "Skipped", "1", cf.url("/media/Good.zip"),
                 "Curseforge", "New"),
             Row("1", cf.url("/wow/addons/good"), "Good", "1", cf.url("/media/Good.zip"),
                 "Curseforge", "New"),
             Row("1", cf.url("/wow/addons/ok"), "Fine", "1", cf.url("/media/Good.zip"),
                 "Curseforge", "Ok")});
  ProgressRecorder progress(form->ProgressBar1);
  RunAndWait(*form, [&] { form->mUpdateAddonsClick(); });

  const TStringGrid& g = form->Grid;
  EXPECT_EQ(g.Cell(7, 1), "New");  // download failed
  EXPECT_EQ(g.Cell(7, 2), "New");  // damaged archive
  EXPECT_EQ(g.Cell(7, 3), "New");  // not selected: untouched
  EXPECT_EQ(g.Cell(7, 4), "Updated");
  EXPECT_EQ(g.Cell(7, 5), "Ok");
  EXPECT_EQ(Names(g), (std::vector<std::string>{"Missing", "Broken", "Skipped", "Good", "Fine"}));
  EXPECT_EQ(ReadFile(addons_.path() + "/Good/Good.toc"), "## Title: Good\n");
  EXPECT_EQ(cf.Hits("/media/Good.zip"), 1);  // the unselected row fetched nothing
  // The progress numbers every row handled; the totals count only the installed one.
  EXPECT_EQ(progress.values, (std::vector<int>{1, 2, 3}));
  const std::string done = "1" + LangUtf8("LangStatUpdateAddonDone");
  const std::string total = done + " " + LangUtf8("LangAddonsTotal") + "5";
  EXPECT_EQ(Utf8(form->lblAddonName->text()), done);
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), total);
  EXPECT_TRUE(Asked(Ask::Kind::Error).empty());
  const std::string upd = "[" + LangUtf8("LangMnuUpdAdd") + "] ";
  EXPECT_EQ(LastBlock("LangMnuUpdAdd"),
            (std::vector<std::string>{
                upd + LangUtf8("LangStatActStart"),
                InstallLine(1, "Missing", "33 %"), InstallFailedLine(cf.url("/media/Missing.zip")),
                InstallLine(2, "Broken", "67 %"), InstallFailedLine(cf.url("/media/Broken.zip")),
                InstallLine(3, "Good", "100 %"), LinkLine(cf.url("/media/Good.zip")),
                "    " + LangUtf8("LangStatLogNewAddVer") + " 1",
                "  [" + LangUtf8("LangStatFinished") + "] " + total,
                upd + LangUtf8("LangStatActEnd"), kEndLine}));
  EXPECT_EQ(filesKept(), kept);
  CloseAndWait(*form);
  EXPECT_EQ(filesKept(), kept);
  EXPECT_TRUE(std::filesystem::is_empty(AppDataFolder() + "download"));
}

// A disk that takes the new addon's files but cannot say they are on it: the flushes of
// the new copy's data, before it is put in place, fail.
class NewFilesNeverFlushed : public DiskSync {
 public:
  NewFilesNeverFlushed() { UseDiskSync(this); }
  ~NewFilesNeverFlushed() override { UseDiskSync(nullptr); }
  bool Flush(int fd, Kind kind, const std::string& path) override {
    const bool newData =
        kind == Kind::kFileSystem ||
        (kind == Kind::kFile && path.find("/.pellmarch-copy-") != std::string::npos);
    if (!newData) return DiskSync::Flush(fd, kind, path);
    errno = EIO;
    return false;
  }
};

TEST_F(RunTest, AnInstallWhoseFilesCannotBeFlushedKeepsTheOldAddonAndTheRowNew) {
  cf.Page("/media/Good.zip", MakeZipBytes({{"Good/Good.toc", "## Title: Good v2\n"}}));
  WriteFile(addons_.path() + "/Good/Good.toc", "## Title: Good v1\n");
  auto form = StartWindow();
  FillTable(form->Grid, {Row("1", cf.url("/wow/addons/good"), "Good", "1",
                             cf.url("/media/Good.zip"), "Curseforge", "New")});
  {
    NewFilesNeverFlushed disk;
    RunAndWait(*form, [&] { form->mUpdateAddonsClick(); });
  }
  EXPECT_EQ(form->Grid.Cell(7, 1), "New");
  EXPECT_EQ(LastBlock("LangMnuUpdAdd")[2], InstallFailedLine(cf.url("/media/Good.zip")));
  CloseAndWait(*form);
  // The old addon as it was, nothing left beside it, and the row stored as still new.
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(addons_.path()))
    entries.push_back(e.path().string());
  EXPECT_EQ(entries, (std::vector<std::string>{addons_.path() + "/Good",
                                               addons_.path() + "/Good/Good.toc"}));
  EXPECT_EQ(ReadFile(addons_.path() + "/Good/Good.toc"), "## Title: Good v1\n");
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  ASSERT_EQ(stored.RowCount(), 2);
  EXPECT_EQ(stored.Cell(7, 1), "New");
}

TEST_F(RunTest, RunsOfNothingReportZero) {
  auto form = StartWindow();
  struct Case {
    const char* what;
    std::vector<TestAddon> rows;
    bool check;
    std::string result;
  } cases[] = {
      {"check of an empty table", {}, true,
       "0" + LangUtf8("LangStatCheckUpdateDone") + " " + LangUtf8("LangAddonsTotal") + "0"},
      {"check with no row selected",
       {Row("0", cf.url("/wow/addons/x"), "X", "1", "l", "Curseforge", "Ok")}, true,
       "0" + LangUtf8("LangStatCheckUpdateDone") + " " + LangUtf8("LangAddonsTotal") + "1"},
      {"install with no selected New row",
       {Row("1", cf.url("/wow/addons/x"), "X", "1", cf.url("/x.zip"), "Curseforge", "Ok"),
        Row("0", cf.url("/wow/addons/y"), "Y", "1", cf.url("/y.zip"), "Curseforge", "New")},
       false, "0" + LangUtf8("LangStatUpdateAddonDone") + " " + LangUtf8("LangAddonsTotal") + "2"},
  };
  for (const auto& c : cases) {
    FillTable(form->Grid, c.rows);
    ProgressRecorder progress(form->ProgressBar1);
    RunAndWait(*form, [&] { c.check ? form->CheckForUpdates() : form->UpdateAddons(); });
    EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), c.result) << c.what;
    EXPECT_TRUE(progress.values.empty()) << c.what;
    // The worker wrote its start line only.
    const auto block = LastBlock(c.check ? "LangMnuChkAddUpd" : "LangMnuUpdAdd");
    EXPECT_EQ(block.size(), 4u) << c.what;
  }
  EXPECT_EQ(cf.Hits("/"), 0);
}

// Without a usable AddOns folder nothing is installed anywhere and no row becomes "Updated".
TEST_F(RunTest, InstallWithoutAnAddOnsFolderInstallsNothing) {
  cf.Page("/media/Good.zip", MakeZipBytes({{"Good/Good.toc", "## Title: Good\n"}}));
  auto form = StartWindow();
  TempDir scratch;
  for (const QString& folder : {QStringLiteral("not defined"),
                                QString::fromStdString(scratch / "gone")}) {
    AddonDir = folder;
    FillTable(form->Grid, {Row("1", cf.url("/wow/addons/good"), "Good", "1",
                               cf.url("/media/Good.zip"), "Curseforge", "New")});
    RunAndWait(*form, [&] { form->UpdateAddons(); });
    EXPECT_EQ(form->Grid.Cell(7, 1), "New") << Utf8(folder);
    EXPECT_EQ(Utf8(form->lblAddonName->text()), "0" + LangUtf8("LangStatUpdateAddonDone"));
  }
  EXPECT_FALSE(DirExists(scratch / "gone"));
  EXPECT_FALSE(DirExists("not defined"));
  EXPECT_EQ(cf.Hits("/media/"), 0);
}

// A page that cannot be read says nothing about the addon: the row keeps the version and link
// last stored, through the close into the database, and the total counts no new version. A
// later check that reads the pages again finds the real changes only.
TEST_F(RunTest, UnreadablePagesKeepTheStoredVersionAndLinkAndCountNothing) {
  const std::string alphaOld = cf.url("/media/Alpha-1.0.zip");
  const std::string bravoOld = cf.url("/media/Bravo-1.0.zip");
  const std::string charlieOld = cf.url("/media/Charlie-1.0.zip");
  // Alpha's files page is down; Bravo shows a new version but its download page is down;
  // Charlie reads well and is unchanged.
  cf.Page("/wow/addons/bravo/files", "<h3 class='text-primary-500 text-lg'>Bravo-2.0</h3>");
  cf.Page("/wow/addons/charlie/files", "<h3 class='text-primary-500 text-lg'>Charlie-1.0</h3>");
  {
    auto form = StartWindow();
    FillTable(form->Grid,
              {Row("1", cf.url("/wow/addons/alpha"), "Alpha", "Alpha-1.0", alphaOld, "Curseforge",
                   "Updated"),
               Row("1", cf.url("/wow/addons/bravo"), "Bravo", "Bravo-1.0", bravoOld, "Curseforge",
                   "Ok"),
               Row("1", cf.url("/wow/addons/charlie"), "Charlie", "Charlie-1.0", charlieOld,
                   "Curseforge", "Ok")});
    RunAndWait(*form, [&] { form->CheckForUpdates(); });
    const TStringGrid& g = form->Grid;
    struct Want {
      std::string name, version, link, status;
    } want[] = {{"Alpha", "Alpha-1.0", alphaOld, "Error"},
                {"Bravo", "Bravo-1.0", bravoOld, "Error"},
                {"Charlie", "Charlie-1.0", charlieOld, "Ok"}};
    for (const auto& w : want) {
      const int r = RowOf(g, w.name);
      EXPECT_EQ(g.Cell(4, r), w.version) << w.name;
      EXPECT_EQ(g.Cell(5, r), w.link) << w.name;
      EXPECT_EQ(g.Cell(7, r), w.status) << w.name;
    }
    const std::string total =
        "0" + LangUtf8("LangStatCheckUpdateDone") + " " + LangUtf8("LangAddonsTotal") + "3";
    EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), total);
    // The unreadable version page is not followed by a read of the download page.
    EXPECT_EQ(cf.Hits("/wow/addons/alpha/download"), 0);
    EXPECT_EQ(cf.Hits("/wow/addons/bravo/download"), 1);
    const auto block = LastBlock("LangMnuChkAddUpd");
    ASSERT_EQ(block.size(), 9u);
    bool hadTime = false;
    EXPECT_EQ(block[1], CheckLine(1, "Alpha", "33 %"));
    EXPECT_EQ(block[2], UnreadableLine(cf.url("/wow/addons/alpha")));
    EXPECT_EQ(WithoutTimeText(block[3], hadTime), CheckLine(2, "Bravo", "67 %"));
    EXPECT_EQ(block[4], UnreadableLine(cf.url("/wow/addons/bravo")));
    EXPECT_EQ(WithoutTimeText(block[5], hadTime), CheckLine(3, "Charlie", "100 %"));
    EXPECT_NE(block[6].find("] " + total), std::string::npos) << block[6];
    CloseAndWait(*form);
  }
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  EXPECT_EQ(stored.Cell(4, RowOf(stored, "Alpha")), "Alpha-1.0");
  EXPECT_EQ(stored.Cell(5, RowOf(stored, "Alpha")), alphaOld);
  EXPECT_EQ(stored.Cell(4, RowOf(stored, "Bravo")), "Bravo-1.0");
  EXPECT_EQ(stored.Cell(5, RowOf(stored, "Bravo")), bravoOld);
  EXPECT_NE(ReadFile(AppDataFolder() + "addondb.xml").find("Alpha-1.0"), std::string::npos);

  // A failed read is no state of an addon: both are stored with the status they had.
  EXPECT_EQ(stored.Cell(7, RowOf(stored, "Alpha")), "Ok");
  EXPECT_EQ(stored.Cell(7, RowOf(stored, "Bravo")), "Ok");

  // The sites are back. Bravo's new version counts; Alpha's page shows the version it had,
  // so Alpha is up to date: nothing of it is counted or logged.
  cf.Page("/wow/addons/alpha/files", "<h3 class='text-primary-500 text-lg'>Alpha-1.0</h3>");
  cf.Page("/wow/addons/bravo/download",
          "<p class='text-sm'>Not started? <a href='/media/Bravo-2.0.zip'>try again</a></p>");
  cf.Page("/media/Bravo-2.0.zip", "PK");
  auto form = StartWindow();
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  const TStringGrid& g = form->Grid;
  const std::string done = "1" + LangUtf8("LangStatCheckUpdateDone");
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), done + " " + LangUtf8("LangAddonsTotal") + "3");
  EXPECT_EQ(Utf8(form->lblAddonName->text()), done);
  const auto again = LastBlock("LangMnuChkAddUpd");
  ASSERT_EQ(again.size(), 9u);
  bool hadTime = false;
  EXPECT_EQ(WithoutTimeText(again[2], hadTime), CheckLine(2, "Bravo", "67 %"));
  EXPECT_EQ(again[3], VersionLine("Bravo-2.0", "Bravo-1.0"));
  EXPECT_EQ(again[4], LinkLine(cf.url("/media/Bravo-2.0.zip")));
  EXPECT_EQ(g.Cell(4, RowOf(g, "Alpha")), "Alpha-1.0");
  EXPECT_EQ(g.Cell(5, RowOf(g, "Alpha")), alphaOld);
  EXPECT_EQ(g.Cell(7, RowOf(g, "Alpha")), "Ok");
  EXPECT_EQ(g.Cell(4, RowOf(g, "Bravo")), "Bravo-2.0");
  EXPECT_EQ(g.Cell(5, RowOf(g, "Bravo")), cf.url("/media/Bravo-2.0.zip"));
  EXPECT_EQ(g.Cell(7, RowOf(g, "Bravo")), "New");
  EXPECT_EQ(g.Cell(7, RowOf(g, "Charlie")), "Ok");
}

// A suite whose .toc has CR LF line ends: the version it finds is the one an LF file gives,
// so after the close and a new start the stored version still equals the page's and the
// suite is not new again; the log read back holds the version line whole.
TEST_F(RunTest, ASuiteTocWithCrLfIsNotNewAgainAfterARestart) {
  code.Page("/elvui/elvui/raw/master/ElvUI/ElvUI.toc",
            "## Interface: 100200\r\n## Version: 13.74\r\n## Title: ElvUI\r\n");
  {
    auto form = StartWindow();
    FillTable(form->Grid, {Row("1", ElvUIRepoURL(), "ElvUI", "13.70", "link", "ElvUI", "Ok")});
    RunAndWait(*form, [&] { form->CheckForUpdates(); });
    EXPECT_EQ(form->Grid.Cell(4, 1), "13.74");
    EXPECT_EQ(form->Grid.Cell(7, 1), "New");
    CloseAndWait(*form);
  }
  auto form = StartWindow();  // the table and the log as the new start reads them back
  ASSERT_EQ(form->Grid.RowCount(), 2);
  EXPECT_EQ(form->Grid.Cell(4, 1), "13.74");
  form->Grid.SetCell(7, 1, "Updated");  // as after its installation
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  EXPECT_EQ(form->Grid.Cell(7, 1), "Ok");
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)),
            "0" + LangUtf8("LangStatCheckUpdateDone") + " " + LangUtf8("LangAddonsTotal") + "1");
  const std::string versionLine = VersionLine("13.74", "13.70");
  int found = 0;
  for (const std::string& line : CopyLogLines()) found += Undated(line) == versionLine;
  EXPECT_EQ(found, 1);
}

// An outage says nothing about the addons: when their pages read well again and show the
// versions stored, every row gets back the status it had before the first failed check, and
// nothing counts as new. The kept status travels with its row through the sort by status of
// every run, a sort by a column title and a removal between the checks.
TEST_F(RunTest, RowsReadWellAfterAnOutageGetBackTheirStatusFromBefore) {
  enum class Between { Nothing, TitleClick, Removal };
  struct Case {
    const char* what;
    Between between;
  } cases[] = {
      {"two failed checks", Between::Nothing},
      {"a title click between them", Between::TitleClick},
      {"a removal between them", Between::Removal},
  };
  auto form = StartWindow();
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = "/wow/addons/c" + std::to_string(++k) + "-";
    auto files = [&](const std::string& slug, const std::string& version) {
      cf.Page(p + slug + "/files", "<h3 class='text-primary-500 text-lg'>" + version + "</h3>");
    };
    auto row = [&](const std::string& slug, const std::string& name, const std::string& status) {
      return Row("1", cf.url(p + slug), name, name + "-1", "link-" + slug, "Curseforge", status);
    };
    // Kilo reads well all along and is sorted behind the failed rows after every check.
    files("kilo", "Kilo-1");
    FillTable(form->Grid, {row("kilo", "Kilo", "Ok"), row("alpha", "Alpha", "Ok"),
                           row("beta", "Beta", "New"), row("gamma", "Gamma", "Updated"),
                           row("zulu", "Zulu", "Ok")});
    const TStringGrid& g = form->Grid;

    RunAndWait(*form, [&] { form->CheckForUpdates(); });
    for (const char* name : {"Alpha", "Beta", "Gamma", "Zulu"})
      EXPECT_EQ(g.Cell(7, RowOf(g, name)), "Error") << name;
    EXPECT_EQ(Names(g), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Zulu", "Kilo"}));

    if (c.between == Between::TitleClick) {
      // Twice on the name title: descending, the failed rows stand in reverse.
      form->StringGrid1->horizontalHeader()->sectionClicked(3);
      form->StringGrid1->horizontalHeader()->sectionClicked(3);
      EXPECT_EQ(Names(g), (std::vector<std::string>{"Zulu", "Kilo", "Gamma", "Beta", "Alpha"}));
    } else if (c.between == Between::Removal) {
      form->Grid.SetRow(RowOf(g, "Alpha"));
      Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes)});
      form->pmRem->trigger();
      EXPECT_EQ(Names(g), (std::vector<std::string>{"Beta", "Gamma", "Zulu", "Kilo"}));
    }
    RunAndWait(*form, [&] { form->CheckForUpdates(); });  // still down

    // The sites are back with the versions stored; Zulu's page stays down.
    for (const char* slug : {"alpha", "beta", "gamma"}) {
      std::string name = slug;
      name[0] = static_cast<char>(name[0] - 'a' + 'A');
      files(slug, name + "-1");
    }
    RunAndWait(*form, [&] { form->CheckForUpdates(); });
    struct Want {
      const char* name;
      const char* status;
    } want[] = {{"Kilo", "Ok"}, {"Alpha", "Ok"}, {"Beta", "New"}, {"Gamma", "Ok"},
                {"Zulu", "Error"}};
    for (const auto& w : want) {
      const int r = RowOf(g, w.name);
      if (c.between == Between::Removal && std::string(w.name) == "Alpha") {
        EXPECT_EQ(r, -1);
        continue;
      }
      ASSERT_GT(r, 0) << w.name;
      EXPECT_EQ(g.Cell(7, r), w.status) << w.name;
      EXPECT_EQ(g.Cell(4, r), std::string(w.name) + "-1") << w.name;
    }
    const int total = c.between == Between::Removal ? 4 : 5;
    const std::string done = "0" + LangUtf8("LangStatCheckUpdateDone");
    const std::string result = done + " " + LangUtf8("LangAddonsTotal") + std::to_string(total);
    EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), result);
    EXPECT_EQ(Utf8(form->lblAddonName->text()), done);
    // The log tells of no new version and no download link.
    for (const std::string& line : LastBlock("LangMnuChkAddUpd")) {
      EXPECT_EQ(line.find(LangUtf8("LangStatLogNewAddVer")), std::string::npos) << line;
      EXPECT_EQ(line.find("Download-URL"), std::string::npos) << line;
    }
    // What Update would install is the row not yet installed, no more.
    EXPECT_EQ(CountNewSelectedAddons(g), 1);
  }
}

// A row added while its site was down holds "n/a" for its name, version and link. A check
// reads again whatever the row is missing: while any of it is still missing the row stays
// "Error" and counts for nothing; once all is read it is "New", counted once, and Update
// installs it. A row of no known site stays "Error" and costs no request. The close stores
// the table as it stands.
TEST_F(RunTest, ARowAddedWhileItsSiteWasDownIsMendedByALaterCheck) {
  auto form = StartWindow();
  const std::string fresh = cf.url("/wow/addons/fresh");
  const std::string nowhere = cf.url("/wow/addons/nowhere");
  FillTable(form->Grid, {Row("1", nowhere, "Nowhere", "n/a", "n/a", "n/a", "Error")});
  AddThroughTheDialog(*form, fresh);
  const TStringGrid& g = form->Grid;
  ASSERT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cell(2, 2), fresh);
  for (int c : {3, 4, 5}) EXPECT_EQ(g.Cell(c, 2), "n/a") << c;
  EXPECT_EQ(g.Cell(6, 2), "Curseforge");
  EXPECT_EQ(g.Cell(7, 2), "Error");

  const std::string link = cf.url("/media/Fresh-2.0.zip");
  cf.Page("/wow/addons/fresh/files", "<h3 class='text-primary-500 text-lg'>Fresh-2.0</h3>");
  cf.Page("/wow/addons/fresh/download",
          "<p class='text-sm'>Not started? <a href='/media/Fresh-2.0.zip'>try again</a></p>");
  cf.Page("/media/Fresh-2.0.zip", MakeZipBytes({{"Fresh/Fresh.toc", "## Title: Fresh\n"}}));
  auto done = [](int n) { return std::to_string(n) + LangUtf8("LangStatCheckUpdateDone"); };
  auto result = [&](int n) { return done(n) + " " + LangUtf8("LangAddonsTotal") + "2"; };

  // The version and the link read well, the name does not: still missing, nothing counts.
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  int r = RowOf(g, "n/a");
  ASSERT_GT(r, 0);
  EXPECT_EQ(g.Cell(7, r), "Error");
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), result(0));
  EXPECT_EQ(Utf8(form->lblAddonName->text()), done(0));
  for (const std::string& line : LastBlock("LangMnuChkAddUpd"))
    EXPECT_EQ(line.find(LangUtf8("LangStatLogNewAddVer")), std::string::npos) << line;

  // The whole page is back.
  cf.Page("/wow/addons/fresh",
          "<html><head><title>Fresh - Addons - World of Warcraft - CurseForge</title></head>"
          "<body></body></html>");
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  r = RowOf(g, "Fresh");
  ASSERT_GT(r, 0);
  EXPECT_EQ(g.Cell(4, r), "Fresh-2.0");
  EXPECT_EQ(g.Cell(5, r), link);
  EXPECT_EQ(g.Cell(7, r), "New");
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), result(1));
  EXPECT_EQ(Utf8(form->lblAddonName->text()), done(1));
  const auto block = LastBlock("LangMnuChkAddUpd");
  EXPECT_EQ(std::count(block.begin(), block.end(), VersionLine("Fresh-2.0", "n/a")), 1);
  EXPECT_EQ(std::count(block.begin(), block.end(), LinkLine(link)), 1);
  // The row of no known site: nothing can mend it, and nothing was asked for it.
  const int n = RowOf(g, "Nowhere");
  EXPECT_EQ(g.Cell(7, n), "Error");
  for (int c : {4, 5, 6}) EXPECT_EQ(g.Cell(c, n), "n/a") << c;
  EXPECT_EQ(cf.Hits("/wow/addons/nowhere"), 0);

  RunAndWait(*form, [&] { form->cmdUpdateAddons->click(); });
  EXPECT_EQ(ReadFile(addons_.path() + "/Fresh/Fresh.toc"), "## Title: Fresh\n");
  EXPECT_EQ(g.Cell(7, RowOf(g, "Fresh")), "Updated");
  EXPECT_EQ(Utf8(form->lblAddonName->text()), "1" + LangUtf8("LangStatUpdateAddonDone"));

  CloseAndWait(*form);
  // The file holds the table as it stands, the mended row whole.
  EXPECT_EQ(ReadFile(AppDataFolder() + "addondb.xml"), GridToXml(g));
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  const int s = RowOf(stored, "Fresh");
  ASSERT_GT(s, 0);
  const std::vector<std::string> want = {fresh, "Fresh", "Fresh-2.0", link, "Curseforge",
                                         "Updated"};
  for (int c = 2; c <= 7; ++c) EXPECT_EQ(stored.Cell(c, s), want[c - 2]) << c;
}

// Two addons whose site answers every page with its browser check, until their pages are
// right again: Alpha "Ok" 2.0.1, up to date, and Beta "New" 3.0, still to be installed.
class BehindABrowserCheckTest : public RunTest {
 protected:
  struct Want {
    std::string name, version, link, status;
  };

  void ServeTheCheck() {
    for (const char* slug : {"alpha", "beta"})
      for (const char* page : {"", "/files", "/download"})
        cf.Page(std::string("/wow/addons/") + slug + page, kBrowserCheck);
  }
  // The pages are right and show the versions stored.
  void ServeThePages() {
    cf.Page("/wow/addons/alpha", TitlePage("Alpha"));
    cf.Page("/wow/addons/alpha/files", FilesPage("2.0.1"));
    cf.Page("/wow/addons/alpha/download", DownloadPage("/media/Alpha-2.0.1.zip"));
    cf.Page("/media/Alpha-2.0.1.zip", MakeZipBytes({{"Alpha/Alpha.toc", "## Title: Alpha\n"}}));
    cf.Page("/wow/addons/beta", TitlePage("Beta"));
    cf.Page("/wow/addons/beta/files", FilesPage("3.0"));
    cf.Page("/wow/addons/beta/download", DownloadPage("/media/Beta-3.0.zip"));
    cf.Page("/media/Beta-3.0.zip", MakeZipBytes({{"Beta/Beta.toc", "## Title: Beta\n"}}));
  }
  void FillAlphaAndBeta(TForm1& form) {
    FillTable(form.Grid, {Row("1", alpha, "Alpha", "2.0.1", alphaLink, "Curseforge", "Ok"),
                          Row("1", beta, "Beta", "3.0", betaLink, "Curseforge", "New")});
  }
  static void ExpectRows(const TStringGrid& g, const std::vector<Want>& want) {
    ASSERT_EQ(g.RowCount(), 3);
    for (const auto& w : want) {
      const int r = RowOf(g, w.name);
      ASSERT_GT(r, 0) << w.name;
      EXPECT_EQ(g.Cell(4, r), w.version) << w.name;
      EXPECT_EQ(g.Cell(5, r), w.link) << w.name;
      EXPECT_EQ(g.Cell(7, r), w.status) << w.name;
    }
  }
  static void ExpectNothingNew(TForm1& form) {
    EXPECT_EQ(Utf8(form.StatusBar1->panelText(0)), CheckResult(0, 2));
    EXPECT_EQ(Utf8(form.lblAddonName->text()), "0" + LangUtf8("LangStatCheckUpdateDone"));
    for (const std::string& line : LastBlock("LangMnuChkAddUpd"))
      EXPECT_EQ(line.find(LangUtf8("LangStatLogNewAddVer")), std::string::npos) << line;
  }
  // Update installs Beta alone.
  void ExpectUpdateInstallsBetaAlone(TForm1& form) {
    const int alphaArchives = cf.Hits("/media/Alpha");
    RunAndWait(form, [&] { form.cmdUpdateAddons->click(); });
    EXPECT_EQ(ReadFile(addons_.path() + "/Beta/Beta.toc"), "## Title: Beta\n");
    EXPECT_FALSE(DirExists(addons_.path() + "/Alpha"));
    EXPECT_EQ(cf.Hits("/media/Alpha"), alphaArchives);
    ExpectRows(form.Grid,
               {{"Alpha", "2.0.1", alphaLink, "Ok"}, {"Beta", "3.0", betaLink, "Updated"}});
    EXPECT_EQ(Utf8(form.lblAddonName->text()), "1" + LangUtf8("LangStatUpdateAddonDone"));
  }

  // The sites' addresses are known once they are started.
  void SetUp() override {
    RunTest::SetUp();
    alpha = cf.url("/wow/addons/alpha");
    beta = cf.url("/wow/addons/beta");
    alphaLink = cf.url("/media/Alpha-2.0.1.zip");
    betaLink = cf.url("/media/Beta-3.0.zip");
    failed = {{"Alpha", "2.0.1", alphaLink, "Error"}, {"Beta", "3.0", betaLink, "Error"}};
    asTheyWere = {{"Alpha", "2.0.1", alphaLink, "Ok"}, {"Beta", "3.0", betaLink, "New"}};
  }

  std::string alpha, beta, alphaLink, betaLink;
  std::vector<Want> failed, asTheyWere;
};

// Nothing is read, so nothing is new and nothing stored is lost, in the first check and in a
// second one that meets the rows "Error". Once the pages are right the rows get back their
// status, nothing counts, and Update installs the one row that was still to be installed.
TEST_F(BehindABrowserCheckTest, APageWithoutTheAddonsElementsIsNoNewVersionAndLosesNothing) {
  ServeTheCheck();
  auto form = StartWindow();
  FillAlphaAndBeta(*form);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    RunAndWait(*form, [&] { form->CheckForUpdates(); });
    ExpectRows(form->Grid, failed);
    ExpectNothingNew(*form);
    const auto block = LastBlock("LangMnuChkAddUpd");
    for (const std::string& address : {alpha, beta})
      EXPECT_EQ(std::count(block.begin(), block.end(), NoVersionLine(address)), 1) << address;
  }
  // A page without a version is not followed by a read of the download page.
  EXPECT_EQ(cf.Hits("/wow/addons/alpha/download"), 0);
  EXPECT_EQ(cf.Hits("/wow/addons/beta/download"), 0);

  ServeThePages();
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  ExpectRows(form->Grid, asTheyWere);
  ExpectNothingNew(*form);
  ExpectUpdateInstallsBetaAlone(*form);
}

// The same site down for one session, then right in the next: the rows it left "Error" are
// stored with the status they had, as a failed read is no state of the addon, so after a
// restart or a File > Open of that file a check counts nothing and logs no new version,
// and Update installs only the row that was still to be installed.
enum class Reload { kRestart, kFileOpen };

class ErrorAcrossSessionsTest : public BehindABrowserCheckTest,
                                public ::testing::WithParamInterface<Reload> {};

TEST_P(ErrorAcrossSessionsTest, ARowThatCouldNotBeReadIsWhatItWasAfterAReload) {
  ServeTheCheck();
  auto form = StartWindow();
  FillAlphaAndBeta(*form);
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  ExpectRows(form->Grid, failed);

  if (GetParam() == Reload::kRestart) {
    CloseAndWait(*form);
    form.reset();
  } else {
    form->mSaveDB->trigger();
    ExpectRows(form->Grid, failed);  // the table goes on showing what this session found
  }
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  ExpectRows(stored, asTheyWere);

  // The next day the pages are right.
  ServeThePages();
  if (GetParam() == Reload::kRestart)
    form = StartWindow();
  else
    form->mOpenDB->trigger();
  ExpectRows(form->Grid, asTheyWere);
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  ExpectRows(form->Grid, asTheyWere);
  ExpectNothingNew(*form);
  ExpectUpdateInstallsBetaAlone(*form);

  CloseAndWait(*form);
  EXPECT_EQ(ReadFile(AppDataFolder() + "addondb.xml"), GridToXml(form->Grid));
  LoadAddonDB(stored);
  ExpectRows(stored, {{"Alpha", "2.0.1", alphaLink, "Ok"}, {"Beta", "3.0", betaLink, "Updated"}});
}

INSTANTIATE_TEST_SUITE_P(Reloads, ErrorAcrossSessionsTest,
                         ::testing::Values(Reload::kRestart, Reload::kFileOpen),
                         [](const ::testing::TestParamInfo<Reload>& info) {
                           return info.param == Reload::kRestart ? "Restart" : "FileOpen";
                         });

// Download pages whose link only leads back: to the page's own path, to "#", an empty href,
// the addon's page with a fragment. None is an archive's link: each row is "Error" with its
// version and link kept, nothing is counted, the log says the page holds no download link,
// and the next check with right pages gives the new version with the archive's link.
TEST_F(RunTest, ADownloadLinkThatLeadsBackToItsPageIsNoLink) {
  struct Addon {
    const char* slug;
    const char* name;
    std::string href;
  } addons[] = {
      {"alpha", "Alpha", "/wow/addons/alpha/download"},
      {"beta", "Beta", "#"},
      {"delta", "Delta", ""},
      {"gamma", "Gamma", "/wow/addons/gamma#files"},
  };
  std::vector<TestAddon> rows;
  for (const Addon& a : addons) {
    const std::string page = std::string("/wow/addons/") + a.slug;
    cf.Page(page + "/files", FilesPage("2.1"));
    cf.Page(page + "/download", DownloadPage(a.href));
    rows.push_back(Row("1", cf.url(page), a.name, "2.0", cf.url("/media/" + std::string(a.name) +
                                                                   "-2.0.zip"),
                       "Curseforge", "Ok"));
  }
  auto form = StartWindow();
  FillTable(form->Grid, rows);
  const TStringGrid& g = form->Grid;
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), CheckResult(0, 4));
  const auto block = LastBlock("LangMnuChkAddUpd");
  for (const Addon& a : addons) {
    SCOPED_TRACE(a.name);
    const int r = RowOf(g, a.name);
    EXPECT_EQ(g.Cell(4, r), "2.0");
    EXPECT_EQ(g.Cell(5, r), cf.url("/media/" + std::string(a.name) + "-2.0.zip"));
    EXPECT_EQ(g.Cell(7, r), "Error");
    const std::string address = cf.url(std::string("/wow/addons/") + a.slug);
    EXPECT_EQ(std::count(block.begin(), block.end(), NoLinkLine(address)), 1);
  }
  // No archive request was made from any of those links.
  EXPECT_EQ(cf.Hits("/media/"), 0);

  for (const Addon& a : addons) {
    const std::string archive = "/media/" + std::string(a.name) + "-2.1.zip";
    cf.Page(std::string("/wow/addons/") + a.slug + "/download", DownloadPage(archive));
    cf.Page(archive, "PK");
  }
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), CheckResult(4, 4));
  for (const Addon& a : addons) {
    SCOPED_TRACE(a.name);
    const int r = RowOf(g, a.name);
    EXPECT_EQ(g.Cell(4, r), "2.1");
    EXPECT_EQ(g.Cell(5, r), cf.url("/media/" + std::string(a.name) + "-2.1.zip"));
    EXPECT_EQ(g.Cell(7, r), "New");
  }
}

// The log names what failed. A suite's file answered by a browser check was read and held
// no version; an archive that answered 500 is the archive's failure, not the page's, also
// when the next check reads the link again after that failed installation; a row mended
// after an error logs its link once.
TEST_F(RunTest, TheLogTellsWhatFailed) {
  code.Page("/elvui/elvui/raw/master/ElvUI/ElvUI.toc", kBrowserCheck);
  const std::string echo = cf.url("/wow/addons/echo");
  const std::string echoLink = cf.url("/media/Echo-1.0.zip");
  cf.Page("/wow/addons/echo/files", FilesPage("1.0"));
  cf.Page("/wow/addons/echo/download", DownloadPage("/media/Echo-1.0.zip"));
  // Echo's archive answers 500 (no page is served for it).
  // Foxtrot was stored "Error" with all its values (as earlier versions stored a failed read)
  // and its archive has moved: whether its version was installed is not known, so the
  // check offers it, with its new link logged once.
  const std::string fox = cf.url("/wow/addons/foxtrot");
  const std::string foxMoved = cf.url("/media/Foxtrot-1.0-b.zip");
  cf.Page("/wow/addons/foxtrot", TitlePage("Foxtrot"));
  cf.Page("/wow/addons/foxtrot/files", FilesPage("1.0"));
  cf.Page("/wow/addons/foxtrot/download", DownloadPage("/media/Foxtrot-1.0-b.zip"));
  cf.Page("/media/Foxtrot-1.0-b.zip", "PK");
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", ElvUIRepoURL(), "Elv / ElvUI", "13.0",
                 code.url("/elvui/elvui/repository/archive.zip?ref=master"), "ElvUI", "Ok"),
             Row("1", echo, "Echo", "1.0", echoLink, "Curseforge", "New"),
             Row("1", fox, "Foxtrot", "1.0", cf.url("/media/Foxtrot-1.0.zip"), "Curseforge",
                 "Error")});
  const TStringGrid& g = form->Grid;
  RunAndWait(*form, [&] { form->UpdateAddons(); });
  EXPECT_EQ(g.Cell(7, RowOf(g, "Echo")), "New");

  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  auto block = LastBlock("LangMnuChkAddUpd");
  EXPECT_EQ(std::count(block.begin(), block.end(), NoVersionLine(ElvUIRepoURL())), 1);
  EXPECT_EQ(std::count(block.begin(), block.end(),
                       "    " + LangUtf8("LangStatLogArchiveUnreadable") + " " + echoLink),
            1);
  for (const std::string& line : block)
    EXPECT_EQ(line.find(LangUtf8("LangStatLogPageUnreadable")), std::string::npos) << line;
  EXPECT_EQ(g.Cell(7, RowOf(g, "Elv / ElvUI")), "Error");
  EXPECT_EQ(g.Cell(7, RowOf(g, "Echo")), "Error");
  EXPECT_EQ(g.Cell(5, RowOf(g, "Echo")), echoLink);
  EXPECT_EQ(std::count(block.begin(), block.end(), VersionLine("1.0", "1.0")), 1);
  EXPECT_EQ(std::count(block.begin(), block.end(), LinkLine(foxMoved)), 1);
  EXPECT_EQ(g.Cell(7, RowOf(g, "Foxtrot")), "New");
  EXPECT_EQ(g.Cell(5, RowOf(g, "Foxtrot")), foxMoved);
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), CheckResult(1, 3));

  // Echo's archive is there again, under a new address: the mended row says so once.
  const std::string echoMoved = cf.url("/media/Echo-1.0-b.zip");
  cf.Page("/wow/addons/echo/download", DownloadPage("/media/Echo-1.0-b.zip"));
  cf.Page("/media/Echo-1.0-b.zip", "PK");
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  block = LastBlock("LangMnuChkAddUpd");
  EXPECT_EQ(std::count(block.begin(), block.end(), LinkLine(echoMoved)), 1);
  EXPECT_EQ(g.Cell(7, RowOf(g, "Echo")), "New");
  EXPECT_EQ(g.Cell(5, RowOf(g, "Echo")), echoMoved);
}

// An addon added while its site answers with the browser check: the check page's title is no
// addon page's, and its version and link are not read either, so the row is stored "Error"
// with "n/a" where nothing was read. A check while the page is still wrong changes nothing; once
// the page is right the check mends every field, the name included, and counts the addon.
// The close stores the table as it stands.
TEST_F(RunTest, AnAddonAddedBehindABrowserCheckIsMendedOnceItsPageIsRight) {
  auto form = StartWindow();
  const std::string delta = cf.url("/wow/addons/delta");
  for (const char* page : {"", "/files", "/download"})
    cf.Page(std::string("/wow/addons/delta") + page, kBrowserCheck);
  AddThroughTheDialog(*form, delta);
  const TStringGrid& g = form->Grid;
  ASSERT_EQ(g.RowCount(), 2);
  const std::vector<std::string> added = {delta, "n/a", "n/a", "n/a", "Curseforge", "Error"};
  for (int c = 2; c <= 7; ++c) EXPECT_EQ(g.Cell(c, 1), added[c - 2]) << c;
  // The log block shows what was stored; so does the database saved by the adding.
  const auto block = LastBlock("LangMnuAddAddon");
  ASSERT_GE(block.size(), 5u);
  EXPECT_EQ(block[3], "  " + LangUtf8("LangStatAddStepC") + " n/a");
  EXPECT_EQ(block[4], "  " + LangUtf8("LangStatAddStepD") + " n/a");
  const std::string db = AppDataFolder() + "addondb.xml";
  EXPECT_EQ(ReadFile(db), GridToXml(g));

  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  for (int c = 2; c <= 7; ++c) EXPECT_EQ(g.Cell(c, 1), added[c - 2]) << c;
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), CheckResult(0, 1));

  const std::string link = cf.url("/media/Delta-1.0.zip");
  cf.Page("/wow/addons/delta", TitlePage("Delta"));
  cf.Page("/wow/addons/delta/files", FilesPage("Delta-1.0"));
  cf.Page("/wow/addons/delta/download", DownloadPage("/media/Delta-1.0.zip"));
  cf.Page("/media/Delta-1.0.zip", MakeZipBytes({{"Delta/Delta.toc", "## Title: Delta\n"}}));
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  const std::vector<std::string> mended = {delta, "Delta", "Delta-1.0", link, "Curseforge", "New"};
  for (int c = 2; c <= 7; ++c) EXPECT_EQ(g.Cell(c, 1), mended[c - 2]) << c;
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), CheckResult(1, 1));
  const auto checked = LastBlock("LangMnuChkAddUpd");
  EXPECT_EQ(std::count(checked.begin(), checked.end(), VersionLine("Delta-1.0", "n/a")), 1);

  CloseAndWait(*form);
  EXPECT_EQ(ReadFile(db), GridToXml(g));
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  ASSERT_EQ(stored.RowCount(), 2);
  for (int c = 2; c <= 7; ++c) EXPECT_EQ(stored.Cell(c, 1), mended[c - 2]) << c;
}

// Charlie's version page shows a new version, but its download page holds no link: the row
// keeps its version and link and is "Error". Echo holds the download page itself as its link
// (as a check of an earlier version of the program stored it): its installation fails, and
// that failure, carried with the row through a sort and a removal, has the next check read
// its link again although its version is unchanged. Then Update installs both, and a check
// after that costs Echo its version page alone again.
TEST_F(RunTest, ADownloadPageWithoutItsLinkLeavesNoLinkAndAFailedInstallHasItReadAgain) {
  const std::string charlie = cf.url("/wow/addons/charlie"), echo = cf.url("/wow/addons/echo");
  const std::string charlieOld = cf.url("/media/Charlie-5.1.zip");
  const std::string echoBad = echo + "/download";
  cf.Page("/wow/addons/charlie/files", FilesPage("5.2"));
  cf.Page("/wow/addons/charlie/download", kNoDownload);
  cf.Page("/wow/addons/echo/files", FilesPage("7.0"));
  cf.Page("/wow/addons/echo/download", kNoDownload);
  cf.Page("/wow/addons/kilo/files", FilesPage("1.0"));
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", charlie, "Charlie", "5.1", charlieOld, "Curseforge", "Ok"),
             Row("1", echo, "Echo", "7.0", echoBad, "Curseforge", "New"),
             Row("1", cf.url("/wow/addons/kilo"), "Kilo", "1.0", "link-k", "Curseforge", "Ok")});
  const TStringGrid& g = form->Grid;

  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  int r = RowOf(g, "Charlie");
  EXPECT_EQ(g.Cell(4, r), "5.1");
  EXPECT_EQ(g.Cell(5, r), charlieOld);
  EXPECT_EQ(g.Cell(7, r), "Error");
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), CheckResult(0, 3));
  auto block = LastBlock("LangMnuChkAddUpd");
  EXPECT_EQ(std::count(block.begin(), block.end(), NoLinkLine(charlie)), 1);
  // An unchanged row's link is trusted until it fails; a healthy row costs one request.
  EXPECT_EQ(g.Cell(5, RowOf(g, "Echo")), echoBad);
  EXPECT_EQ(cf.Hits("/wow/addons/echo/download"), 0);
  EXPECT_EQ(cf.Hits("/wow/addons/kilo/download"), 0);

  RunAndWait(*form, [&] { form->cmdUpdateAddons->click(); });
  EXPECT_EQ(g.Cell(7, RowOf(g, "Echo")), "New");
  EXPECT_EQ(LastBlock("LangMnuUpdAdd")[2], InstallFailedLine(echoBad));

  // Descending by name (Kilo, Echo, Charlie), then Kilo goes: Echo moves up a row.
  form->StringGrid1->horizontalHeader()->sectionClicked(3);
  form->StringGrid1->horizontalHeader()->sectionClicked(3);
  ASSERT_EQ(Names(g), (std::vector<std::string>{"Kilo", "Echo", "Charlie"}));
  form->Grid.SetRow(1);
  Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes)});
  form->pmRem->trigger();
  ASSERT_EQ(Names(g), (std::vector<std::string>{"Echo", "Charlie"}));

  // The download pages are right again.
  const std::string charlieLink = cf.url("/media/Charlie-5.2.zip");
  const std::string echoLink = cf.url("/media/Echo-7.0.zip");
  cf.Page("/wow/addons/charlie/download", DownloadPage("/media/Charlie-5.2.zip"));
  cf.Page("/media/Charlie-5.2.zip", MakeZipBytes({{"Charlie/Charlie.toc", "## Title: C\n"}}));
  cf.Page("/wow/addons/echo/download", DownloadPage("/media/Echo-7.0.zip"));
  cf.Page("/media/Echo-7.0.zip", MakeZipBytes({{"Echo/Echo.toc", "## Title: E\n"}}));
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  r = RowOf(g, "Charlie");
  EXPECT_EQ(g.Cell(4, r), "5.2");
  EXPECT_EQ(g.Cell(5, r), charlieLink);
  EXPECT_EQ(g.Cell(7, r), "New");
  r = RowOf(g, "Echo");
  EXPECT_EQ(g.Cell(4, r), "7.0");
  EXPECT_EQ(g.Cell(5, r), echoLink);
  EXPECT_EQ(g.Cell(7, r), "New");
  EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), CheckResult(1, 2));  // Echo's version is old
  block = LastBlock("LangMnuChkAddUpd");
  EXPECT_EQ(std::count(block.begin(), block.end(), LinkLine(echoLink)), 1);

  RunAndWait(*form, [&] { form->cmdUpdateAddons->click(); });
  EXPECT_EQ(ReadFile(addons_.path() + "/Charlie/Charlie.toc"), "## Title: C\n");
  EXPECT_EQ(ReadFile(addons_.path() + "/Echo/Echo.toc"), "## Title: E\n");
  EXPECT_EQ(Utf8(form->lblAddonName->text()), "2" + LangUtf8("LangStatUpdateAddonDone"));

  const int echoPages = cf.Hits("/wow/addons/echo/download");
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  EXPECT_EQ(cf.Hits("/wow/addons/echo/download"), echoPages);
  EXPECT_EQ(g.Cell(7, RowOf(g, "Echo")), "Ok");
  EXPECT_EQ(g.Cell(7, RowOf(g, "Charlie")), "Ok");
}

// While a run goes the window paints at most once per frame of the running figure, and the
// texts a status call wrote are fitted only when they are painted: whatever the worker is
// doing meanwhile, the overlay shows the row it is on, whole, soon after the call.
TEST_F(RunTest, WhileARunGoesTheOverlayShowsTheRowItIsOnFittedToItsText) {
  // Rows 2 and 3 come a moment apart (the connection stands by then), so the paint of row 3
  // falls in the frame of row 2's and has to wait for the frame's end.
  const std::string longName = "Deadly Boss Mods, Classic";
  cf.Page("/wow/addons/a/files", "<h3 class='text-primary-500 text-lg'>1.0</h3>");
  cf.Page("/wow/addons/b/files", "<h3 class='text-primary-500 text-lg'>2.0</h3>");
  cf.Page("/wow/addons/c/files", "<h3 class='text-primary-500 text-lg'>3.0</h3>");
  cf.Hold("/wow/addons/c/files");
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", cf.url("/wow/addons/a"), "Alpha", "1.0", "l", "Curseforge", "Ok"),
             Row("1", cf.url("/wow/addons/b"), "Beta", "2.0", "l", "Curseforge", "Ok"),
             Row("1", cf.url("/wow/addons/c"), longName, "3.0", "l", "Curseforge", "Ok")});
  struct Painted {
    QString text;
    int width, textWidth;
  };
  std::vector<Painted> painted;
  struct Recorder : QObject {
    std::vector<Painted>* out;
    QLabel* label;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint)
        out->push_back({label->text(), label->width(),
                        label->fontMetrics().horizontalAdvance(label->text())});
      return false;
    }
  } recorder;
  recorder.out = &painted;
  recorder.label = form->lblAddonName;
  form->lblAddonName->installEventFilter(&recorder);

  form->cmdCheckForAddonUpdates->click();
  // No running tick: it would paint and fit the texts by itself. The worker's first status
  // call cannot have run yet, as it needs this thread.
  form->TimerAniRun->stop();
  ASSERT_TRUE(WaitUntil([&] { return cf.HeldReached(); }));  // the worker waits in row 3
  const QString third = QString::fromStdString("#3: " + longName);
  EXPECT_TRUE(WaitUntil([&] { return !painted.empty() && painted.back().text == third; }));
  for (const Painted& p : painted) EXPECT_GE(p.width, p.textWidth) << Utf8(p.text);
  cf.Release();
  RunAndWait(*form, [&] { form->TimerAniRun->start(); });
  form->lblAddonName->removeEventFilter(&recorder);
}
