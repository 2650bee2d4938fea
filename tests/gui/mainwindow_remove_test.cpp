// Removing the selected rows and the right-clicked row, each after a Yes/No question.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "GuiTestSupport.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "ulanguage.h"

namespace {

// Four rows; Alpha, Charlie and Delta are ticked in column 1, and Bagger is not. Each has its own
// version and download link, so log lines can be matched to their row.
const std::vector<TestAddon> kAddons = {
    {"1", "https://cf.example/wow/addons/alpha", "Alpha", "1.0", "dl-a", "Curseforge", "Ok"},
    {"0", "https://cf.example/wow/addons/bagger", "Bagger", "2.0", "dl-b", "Curseforge", ""},
    {"1", "https://cf.example/wow/addons/charlie", "Charlie", "3.0", "dl-c", "Curseforge", "New"},
    {"1", "https://cf.example/wow/addons/delta", "Delta", "4.0", "dl-d", "Curseforge", "Ok"},
};

class RemoveTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteSettings("en", 0);
    form_ = Start();
    FillTable(form_->Grid, kAddons);
    // Saves once at start, so the database file exists and every test measures saves as a change
    // in the backup count.
    SaveAddonDB(form_->Grid);
    db_ = app_.appFolder() + "addondb.xml";
  }
  void TearDown() override {
    form_.reset();
    MainWindowTest::TearDown();
  }
  // Reads data rows only: row 0 is the title row.
  std::vector<std::string> Column(int c) {
    std::vector<std::string> out;
    for (int r = 1; r < form_->Grid.RowCount(); ++r) out.push_back(form_->Grid.Cell(c, r));
    return out;
  }
  std::vector<std::string> SavedNames() {
    TStringGrid saved;
    LoadAddonDB(saved);
    return Names(saved);
  }
  // The log lines written since `from`.
  std::vector<std::string> LogSince(std::size_t from) {
    auto lines = CopyLogLines();
    // Clamps the start to the log's length, so a start past the end yields an empty list and not
    // an iterator beyond end().
    return {lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end()};
  }
  int Backups() {
    int n = 0;
    // Counts the numbered backup files db_.1 up to db_.MaxBackupNumber that exist; one more after
    // a command means one save took place.
    for (int i = 1; i <= MaxBackupNumber; ++i) n += FileExists(db_ + "." + std::to_string(i));
    return n;
  }
  static bool AnyHolds(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<TForm1> form_;
  std::string db_;
};

}  // namespace

TEST_F(RemoveTest, SelectedRowsGoAfterYesHiddenOnesIncluded) {
  // The filter hides Charlie (selected) and Delta; both selected rows go all the same.
  form_->txtFilterText->setText("bag");
  // A height of 0 is how the filter hides a row; row 3 is Charlie.
  ASSERT_EQ(form_->Grid.RowHeight(3), 0);
  const auto logStart = CopyLogLines().size();
  const int backups = Backups();
  Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes)});
  form_->cmdRemoveAddon->click();

  const auto questions = Asked(Ask::Kind::Question);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, LangText("LangMsgBoxDelAddonTitle"));
  EXPECT_EQ(questions[0].text, LangText("LangMsgBoxDelAddonText"));
  EXPECT_EQ(Column(3), std::vector<std::string>{"Bagger"});
  EXPECT_EQ(Column(0), std::vector<std::string>{"1"});
  // Reads as removed count, text, rows left: three ticked rows go and Bagger stays, giving "3…1".
  EXPECT_EQ(form_->StatusBar1->panelText(0), "3" + LangText("LangStatRemItem") + "1");
  EXPECT_EQ(form_->txtFilterText->text(), "bag");  // the filter is left as it was
  EXPECT_EQ(SavedNames(), std::vector<std::string>{"Bagger"});
  EXPECT_EQ(Backups(), backups + 1);

  const auto log = LogSince(logStart);
  // Bottom up: Delta first, Alpha last, then the count and the end.
  std::vector<std::string> removed;
  // Keeps the per-addon removal lines and drops the summary line, which also holds the removal
  // text but carries the item text as well.
  for (const auto& l : log)
    if (l.find(LangUtf8("LangStatRem")) != std::string::npos &&
        l.find(LangUtf8("LangStatRemItem")) == std::string::npos)
      removed.push_back(l);
  ASSERT_EQ(removed.size(), 3u);
  // The rows are removed from the bottom up, so Delta (row 4) is logged first and Alpha (row 1)
  // last.
  EXPECT_NE(removed[0].find("Delta (4.0)"), std::string::npos);
  EXPECT_NE(removed[2].find("Alpha (1.0)"), std::string::npos);
  EXPECT_TRUE(AnyHolds(log, "dl-c"));
  EXPECT_TRUE(AnyHolds(log, "https://cf.example/wow/addons/charlie"));
  // The summary line writes the count after two blanks.
  EXPECT_TRUE(AnyHolds(log, "  3" + LangUtf8("LangStatRemItem")));
}

// Removing the ticked rows under a filter moves the rows below up; each keeps its own hidden
// state, so afterwards the table still shows exactly what the box says (a matching row that
// moves up to a hidden place stays shown, a row that does not match stays hidden at a shown
// place). The save stores every row shown, and so does the close.
TEST_F(RemoveTest, AfterRemovingUnderAFilterTheTableShowsWhatTheBoxSays) {
  // ticked holds the names to tick, left the names expected after removal, shown the names
  // expected visible under the filter.
  struct Case {
    QString filter;
    std::vector<std::string> ticked, left, shown;
  } cases[] = {
      {"bag", {"Alpha", "Charlie", "Delta"}, {"Bagger"}, {"Bagger"}},
      {"alpha", {"Alpha"}, {"Bagger", "Charlie", "Delta"}, {}},
      {"elta", {"Bagger"}, {"Alpha", "Charlie", "Delta"}, {"Delta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.filter));
    FillTable(form_->Grid, kAddons);
    for (int r = 1; r < form_->Grid.RowCount(); ++r) {
      // std::count is non-zero only when the row's name is in the ticked list; this overrides the
      // ticks from kAddons.
      const bool ticked = std::count(c.ticked.begin(), c.ticked.end(), form_->Grid.Cell(3, r));
      form_->Grid.SetCell(1, r, ticked ? "1" : "0");
    }
    // The filter is set after the ticks, so it hides rows regardless of their tick.
    form_->txtFilterText->setText(c.filter);
    Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes)});
    form_->cmdRemoveAddon->click();

    EXPECT_EQ(Column(3), c.left);
    EXPECT_EQ(form_->txtFilterText->text(), c.filter);
    // For "elta", Bagger goes and Delta moves from row 4 up to row 3, where Charlie was hidden;
    // Delta matches and must stay shown. For "alpha", Bagger moves into Alpha's shown row 1 and
    // must stay hidden.
    EXPECT_EQ(ExpectTheTableShowsTheFilterBox(*form_), c.shown);
    EXPECT_EQ(form_->StatusBar1->panelText(0),
              QString::number(c.ticked.size()) + LangText("LangStatRemItem") +
                  QString::number(c.left.size()));
    EXPECT_EQ(SavedNames(), c.left);
    // The saved file may hold no zero height, so rows hidden by the filter are stored as shown.
    EXPECT_EQ(Occurrences(ReadFile(db_), " height=\"0\""), 0u);
  }

  // Closing saves the last case's table, Alpha, Charlie and Delta, again without zero heights.
  CloseAndWait(*form_);
  EXPECT_EQ(Occurrences(ReadFile(db_), " height=\"0\""), 0u);
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  EXPECT_EQ(Names(stored), (std::vector<std::string>{"Alpha", "Charlie", "Delta"}));
  // No row, title row included, comes back with a height of its own.
  for (int r = 0; r < stored.RowCount(); ++r) EXPECT_FALSE(stored.HasOwnRowHeight(r)) << r;
}

TEST_F(RemoveTest, YesWithNothingSelectedStillLogsAndSaves) {
  // Clears every tick, then removes through the menu entry instead of the button.
  form_->mSelNone->trigger();
  const auto logStart = CopyLogLines().size();
  const int backups = Backups();
  Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes)});
  form_->mRemoveAddon->trigger();
  // Title row plus all four rows, with "0…4" in the status bar; the log line and the extra backup
  // show that Yes still logs and saves.
  EXPECT_EQ(form_->Grid.RowCount(), 5);
  EXPECT_EQ(form_->StatusBar1->panelText(0), "0" + LangText("LangStatRemItem") + "4");
  EXPECT_TRUE(AnyHolds(LogSince(logStart), "  0" + LangUtf8("LangStatRemItem")));
  EXPECT_EQ(Backups(), backups + 1);
}

TEST_F(RemoveTest, AnsweringNoChangesNothing) {
  // Row 2 is current so that pmRem has a row to ask about.
  form_->Grid.SetRow(2);
  const std::string before = ReadFile(db_);
  const auto logStart = CopyLogLines().size();
  const int backups = Backups();
  // One No for each command: the button's question and the popup entry's question.
  Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::No), Ask::Answer::Button(QMessageBox::No)});
  form_->cmdRemoveAddon->click();
  form_->pmRem->trigger();
  EXPECT_EQ(Asked(Ask::Kind::Question).size(), 2u);
  EXPECT_EQ(form_->Grid.RowCount(), 5);
  EXPECT_TRUE(LogSince(logStart).empty());
  // The file is byte-for-byte unchanged.
  EXPECT_EQ(ReadFile(db_), before);
  EXPECT_EQ(Backups(), backups);
}

TEST_F(RemoveTest, SingleRowGoesAfterYesWhetherSelectedOrNot) {
  struct Case {
    const char* language;
    QString title;  // the question's caption
    std::string action;  // the log block's name
  } cases[] = {
      {"en", LangText("LangPMnuRemAddon") + " Bagger?", "[" + LangUtf8("LangPMnuRemAddon") + " Bagger]"},
      {"de", "Bagger " + LangText("LangPMnuRemAddon") + "?", "[Bagger " + LangUtf8("LangPMnuRemAddon") + "]"},
      {"fr", "?", "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    FillTable(form_->Grid, kAddons);
    // "a" matches all four names; the single removal must still clear the filter text.
    form_->txtFilterText->setText("a");
    Language = c.language;
    // Sorted by status, Bagger (row 2 by number) stands first; the question names its place.
    SortAddonList(form_->Grid, "State");
    int at = 0;
    for (int r = 1; r < form_->Grid.RowCount(); ++r)
      if (form_->Grid.Cell(3, r) == "Bagger") at = r;
    ASSERT_GT(at, 0);
    // Bagger's running number is 2; a different place proves that the question shows the row's
    // place.
    ASSERT_NE(at, 2);  // its place differs from its running number
    form_->Grid.SetRow(at);
    // Forgets earlier cases' questions, so only this case's one is counted.
    Ask::clearAsked();
    const auto logStart = CopyLogLines().size();
    Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes)});
    form_->pmRem->trigger();

    const auto q = Asked(Ask::Kind::Question);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].title, c.title);
    // The place is the current grid row: with Bagger at row 1, the text starts "Bagger (#1)".
    EXPECT_EQ(q[0].text, "Bagger (#" + QString::number(at) + ")" + LangText("LangMsgBoxDelSingleAddonText"));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Charlie", "Alpha", "Delta"}));
    // The running numbers are redone after the removal.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(form_->txtFilterText->text().isEmpty());  // the filter is reset
    for (int r = 1; r < form_->Grid.RowCount(); ++r) EXPECT_GT(form_->Grid.RowHeight(r), 0);
    EXPECT_EQ(form_->StatusBar1->panelText(0), "1" + LangText("LangStatRemItem") + "3");
    const auto log = LogSince(logStart);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find(c.action), std::string::npos);
    EXPECT_TRUE(AnyHolds(log, "Bagger (2.0)"));
    EXPECT_TRUE(AnyHolds(log, "  1" + LangUtf8("LangStatRemItem")));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"Charlie", "Alpha", "Delta"}));
  }
}

// Row 0 is the title row, so there is no addon to name and no question is put.
TEST_F(RemoveTest, SingleRemovalWithTheTitleRowCurrentAsksNothing) {
  form_->Grid.SetRow(0);
  form_->RemoveSingleAddon();
  EXPECT_TRUE(Asked(Ask::Kind::Question).empty());
  EXPECT_EQ(form_->Grid.RowCount(), 5);
}

// Both removal questions as a person meets them: the real box with the warning icon, Yes and
// No, Yes the default; No keeps every row.
TEST_F(RemoveTest, TheQuestionsAreWarningBoxesWithYesAsTheDefault) {
  form_->Grid.SetRow(2);
  const std::function<void()> commands[] = {[&] { form_->cmdRemoveAddon->click(); },
                                            [&] { form_->pmRem->trigger(); }};
  // Shows real message boxes instead of answering from the scripted list.
  Ask::setScripted(false);
  for (const auto& command : commands) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QPushButton* defaultButton = nullptr;
    QAbstractButton* yes = nullptr;
    QTimer poll;
    poll.setInterval(10);
    // The box runs modally inside command(), so a 10 ms timer finds it as the active modal widget,
    // records its icon, buttons and default, and clicks No, which closes it and lets command()
    // return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // Stopped first, so a later tick cannot act on the box again while it closes.
      poll.stop();
      icon = box->icon();
      buttons = box->standardButtons();
      yes = box->button(QMessageBox::Yes);
      defaultButton = box->defaultButton();
      box->button(QMessageBox::No)->click();
    });
    poll.start();
    command();
    // Stops the timer in case no box ever appeared.
    poll.stop();
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_NE(yes, nullptr);
    EXPECT_EQ(defaultButton, yes);
  }
  // Scripted answers again for the rest of the test and the teardown.
  Ask::setScripted(true);
  // Both No answers kept all four rows, in their order.
  EXPECT_EQ(Column(3), (std::vector<std::string>{"Alpha", "Bagger", "Charlie", "Delta"}));
}
