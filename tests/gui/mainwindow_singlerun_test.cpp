// Runs of one right-clicked row, failures inside a worker, and what closing and the language
// switch do while a run goes.
#include <QAction>
#include <QCoreApplication>

#include <atomic>
#include <stdexcept>

#include "AppFolder.h"
#include "RunTestSites.h"
#include "uGridView.h"

namespace {

const char* const kCheckBox = "Error in Procedure while checking Array for Addon Updates.";
const char* const kInstallBox = "Error in Procedure while use Array to update Addons.";

std::vector<std::string> Column(const TStringGrid& g, int col) {
  std::vector<std::string> out;
  for (int r = 1; r < g.RowCount(); ++r) out.push_back(g.Cell(col, r));
  return out;
}

// A log clock that fails on the worker thread from its nth reading on.
void FailWorkerClockFrom(int nth, std::atomic<int>& calls) {
  calls = 0;
  SetLogClock([nth, &calls]() -> LogClockTime {
    if (QThread::currentThread() != QCoreApplication::instance()->thread() && ++calls >= nth)
      throw std::runtime_error("clock failed");
    return {2026, 3, 4, 5, 6, 7};
  });
}

}  // namespace

TEST_F(RunTest, SingleRowCheckReadsOnlyThatRowAndRestoresTheTable) {
  cf.Page("/wow/addons/charlie/files", "<h3 class='text-primary-500 text-lg'>2.0</h3>");
  cf.Page("/wow/addons/charlie/download", "<p class='text-sm'><a href='/c.zip'>x</a></p>");
  cf.Page("/c.zip", "zip bytes");
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("0", cf.url("/wow/addons/alpha"), "Alpha", "1", "la", "Curseforge", "Updated"),
             Row("1", cf.url("/wow/addons/bravo"), "Bravo", "1", "lb", "Curseforge", "Updated"),
             Row("1", cf.url("/wow/addons/charlie"), "Charlie", "1.0", "lc", "Curseforge", "Ok")});
  form->Grid.SetRow(3);
  RunAndWait(*form, [&] { form->pmCheckForUpdate->trigger(); });

  const TStringGrid& g = form->Grid;
  EXPECT_EQ(cf.Hits("/wow/addons/alpha") + cf.Hits("/wow/addons/bravo"), 0);
  // Not sorted (a sort by status would have moved Charlie up), the selections are back, the
  // checked row is current, and only the checked row changed.
  EXPECT_EQ(Names(g), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(Column(g, 1), (std::vector<std::string>{"0", "1", "1"}));
  EXPECT_EQ(Column(g, 7), (std::vector<std::string>{"Updated", "Updated", "New"}));
  EXPECT_EQ(g.Cell(4, 3), "2.0");
  EXPECT_EQ(g.Cell(5, 3), cf.url("/c.zip"));
  EXPECT_EQ(g.Row(), 3);
  EXPECT_TRUE(AllRowsMode);
  EXPECT_TRUE(SelectionBackup.empty());
  EXPECT_TRUE(AddonList.empty());
  EXPECT_EQ(Utf8(form->lblAddonName->text()), "1" + LangUtf8("LangStatCheckUpdateDone"));
  EXPECT_TRUE(form->cmdUpdateAddons->isEnabled());
}

TEST_F(RunTest, SingleRowInstallChecksThenInstallsTheRowAgain) {
  cf.Page("/wow/addons/alpha/files", "<h3 class='text-primary-500 text-lg'>Alpha-1</h3>");
  cf.Page("/media/Alpha-1.zip", MakeZipBytes({{"Alpha/Alpha.toc", "## Title: Alpha\n"}}));
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", cf.url("/wow/addons/bravo"), "Bravo", "1", cf.url("/media/B.zip"),
                 "Curseforge", "New"),
             Row("0", cf.url("/wow/addons/alpha"), "Alpha", "Alpha-1", cf.url("/media/Alpha-1.zip"),
                 "Curseforge", "Updated"),
             Row("1", "https://unknown.invalid/u", "Unknown", "n/a", "n/a", "n/a", "Error")});
  form->Grid.SetRow(2);
  RunAndWait(*form, [&] { form->pmUpdate->trigger(); });

  const TStringGrid& g = form->Grid;
  // "Updated", then "Ok" through the check (same version), forced to "New", installed.
  EXPECT_EQ(g.Cell(7, 2), "Updated");
  EXPECT_EQ(ReadFile(addons_.path() + "/Alpha/Alpha.toc"), "## Title: Alpha\n");
  EXPECT_EQ(cf.Hits("/media/Alpha-1.zip"), 1);
  EXPECT_EQ(cf.Hits("/wow/addons/bravo") + cf.Hits("/media/B.zip"), 0);
  EXPECT_EQ(Names(g), (std::vector<std::string>{"Bravo", "Alpha", "Unknown"}));
  EXPECT_EQ(Column(g, 1), (std::vector<std::string>{"1", "0", "1"}));
  EXPECT_EQ(Column(g, 7), (std::vector<std::string>{"New", "Updated", "Error"}));
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(Utf8(form->lblAddonName->text()), "1" + LangUtf8("LangStatUpdateAddonDone"));
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());  // the last run was the install
  // One check block with the row alone, then one install block with it.
  EXPECT_EQ(LastBlock("LangMnuChkAddUpd").size(), 1u + 1 + 3);
  const auto install = LastBlock("LangMnuUpdAdd");
  ASSERT_EQ(install.size(), 1u + 3 + 3);
  EXPECT_EQ(install[1], "  [" + LangUtf8("LangStatUpdateAddon") + "] #1: Alpha (100 %).");

  // A row the check marks "Error" is not forced to "New": the install handles nothing.
  form->Grid.SetRow(3);
  RunAndWait(*form, [&] { form->pmUpdate->trigger(); });
  EXPECT_EQ(Column(g, 7), (std::vector<std::string>{"New", "Updated", "Error"}));
  EXPECT_EQ(Utf8(form->lblAddonName->text()), "0" + LangUtf8("LangStatUpdateAddonDone"));
  EXPECT_EQ(Column(g, 1), (std::vector<std::string>{"1", "0", "1"}));
  EXPECT_EQ(g.Row(), 3);
  EXPECT_EQ(cf.Hits("/media/B.zip"), 0);
}

// Any failure inside the worker's rows ends in the run's error box, shown on the main thread,
// and a normal end of the run: the rows handled before keep what they got and the command
// set comes back.
TEST_F(RunTest, AFailureInsideTheWorkerEndsTheRunNormally) {
  cf.Page("/wow/addons/a/files", "<h3 class='text-primary-500 text-lg'>A-2</h3>");
  cf.Page("/wow/addons/a/download", "<p class='text-sm'><a href='/a.zip'>x</a></p>");
  cf.Page("/a.zip", MakeZipBytes({{"A/A.toc", "a"}}));
  cf.Page("/wow/addons/b/files", "<h3 class='text-primary-500 text-lg'>B-2</h3>");
  std::atomic<int> calls{0};
  struct Case {
    const char* what;
    bool check;
    int failAt;  // the worker's log line that fails
    const char* box;
    std::vector<std::string> versions, statuses;
  } cases[] = {
      // Lines: start, row 1 progress, version, link, then row 2's progress line fails.
      {"check", true, 5, kCheckBox, {"A-2", "1"}, {"New", "Ok"}},
      {"install", false, 1, kInstallBox, {"1", "1"}, {"New", "New"}},
  };
  auto form = StartWindow();
  for (const auto& c : cases) {
    FillTable(form->Grid,
              {Row("1", cf.url("/wow/addons/a"), "A", "1", cf.url("/a.zip"), "Curseforge",
                   c.check ? "Ok" : "New"),
               Row("1", cf.url("/wow/addons/b"), "B", "1", cf.url("/a.zip"), "Curseforge",
                   c.check ? "Ok" : "New")});
    Ask::clearAsked();
    std::vector<bool> onMainThread;
    Ask::setOnAsk([&](const Ask::Record&) {
      onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    FailWorkerClockFrom(c.failAt, calls);
    RunAndWait(*form, [&] { c.check ? form->CheckForUpdates() : form->UpdateAddons(); });
    SetLogClock(nullptr);
    Ask::setOnAsk(nullptr);

    const auto boxes = Asked(Ask::Kind::Error);
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(Utf8(boxes[0].title), "Error") << c.what;
    EXPECT_EQ(Utf8(boxes[0].text), c.box) << c.what;
    EXPECT_EQ(onMainThread, std::vector<bool>{true}) << c.what;
    EXPECT_EQ(Column(form->Grid, 4), c.versions) << c.what;
    EXPECT_EQ(Column(form->Grid, 7), c.statuses) << c.what;
    EXPECT_TRUE(form->cmdCheckForAddonUpdates->isEnabled()) << c.what;
    EXPECT_TRUE(form->StringGrid1->isEnabled()) << c.what;
    EXPECT_TRUE(AddonList.empty()) << c.what;
    EXPECT_EQ(RunCount, 0) << c.what;
  }
  EXPECT_FALSE(DirExists(addons_.path() + "/A"));
}

// A close request during a run waits for the run and its overlay, then stores the run's
// result; the language entries stay usable meanwhile and the worker's later lines follow
// the switch.
TEST_F(RunTest, ClosingDuringARunWaitsAndThenSavesTheResult) {
  cf.Page("/wow/addons/a/files", "<h3 class='text-primary-500 text-lg'>A-2</h3>");
  cf.Page("/wow/addons/a/download", "<p class='text-sm'><a href='/a.zip'>x</a></p>");
  cf.Page("/a.zip", "zip");
  cf.Page("/wow/addons/b/files", "<h3 class='text-primary-500 text-lg'>B-1</h3>");
  cf.Hold("/wow/addons/a/files");
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", cf.url("/wow/addons/a"), "A", "1", "l", "Curseforge", "Ok"),
             Row("1", cf.url("/wow/addons/b"), "B", "B-1", "l", "Curseforge", "Ok")});
  const std::string englishCheck = LangUtf8("LangStatCheckUpdate");
  form->cmdCheckForAddonUpdates->click();
  ASSERT_TRUE(WaitUntil([&] { return cf.HeldReached(); }));

  form->close();
  form->mDE->trigger();
  Pump(300);
  EXPECT_FALSE(form->closedForGood());
  EXPECT_TRUE(form->isVisible());
  const std::string germanCheck = LangUtf8("LangStatCheckUpdate");
  ASSERT_NE(germanCheck, englishCheck);
  cf.Release();
  ASSERT_TRUE(WaitUntil([&] { return form->closedForGood(); }));

  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  EXPECT_EQ(Column(stored, 4), (std::vector<std::string>{"A-2", "B-1"}));
  EXPECT_EQ(Column(stored, 7), (std::vector<std::string>{"New", "Ok"}));

  // The log: row 1's line before the switch, row 2's after it, then the run's end, and the
  // program's end line only after that.
  std::vector<std::string> lines;
  for (const std::string& l : {ReadFile(LogFileName())}) {
    std::string::size_type start = 0, end;
    while ((end = l.find('\n', start)) != std::string::npos) {
      lines.push_back(Undated(l.substr(start, end - start)));
      start = end + 1;
    }
  }
  auto find = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const int row1 = find("  [" + englishCheck + "] #1: A (50 %).");
  const int row2 = find("  [" + germanCheck + "] #2: B (100 %");
  const int runEnd = find("[" + LangUtf8("LangMnuChkAddUpd") + "] " + LangUtf8("LangStatActEnd"));
  const int programEnd = find(LangUtf8("LangStatLogEnd"));
  EXPECT_GE(row1, 0);
  EXPECT_GT(row2, row1);
  EXPECT_GT(runEnd, row2);
  EXPECT_GT(programEnd, runEnd);
}
