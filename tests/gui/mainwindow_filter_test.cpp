// The row filter panel and its text box.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "RunTestSites.h"
#include "uAddonTable.h"
#include "uGridView.h"
#include "ulanguage.h"

namespace {

const std::vector<TestAddon> kAddons = {
    {"1", "ElvUI", "ElvUI", "13.01", "l1", "ElvUI", "Ok"},
    {"0", "https://www.curseforge.com/wow/addons/dbm", "Deadly Boss Mods", "9.2.5", "l2",
     "Curseforge", ""},
    {"1", "https://www.wowinterface.com/downloads/info9-Details.html", "Details", "2.3", "l3",
     "WoWInterface", "New"},
    {"0", "https://www.curseforge.com/wow/addons/weak", "WeakAuras", "4.0", "l4", "Curseforge",
     "Ok"},
};

std::vector<int> ShownRows(const TStringGrid& g) {
  std::vector<int> out;
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.RowHeight(r) > 0) out.push_back(r);
  return out;
}

class FilterTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteSettings("en", 0);
    form_ = Start();
    FillTable(form_->Grid, kAddons);
    CountAddons(form_->Grid);
    QApplication::processEvents();
  }
  void TearDown() override {
    form_.reset();
    MainWindowTest::TearDown();
  }
  QString Filtered(int n) {
    return QString::number(n) + LangText("LangStatFiltered") + QString::number(TotalAddons) + ".";
  }
  void Esc() { QTest::keyClick(form_->txtFilterText, Qt::Key_Escape); }
  std::unique_ptr<TForm1> form_;
};

}  // namespace

TEST_F(FilterTest, TypingFiltersCaseFoldedAndCounts) {
  form_->cmdFilter->click();
  ASSERT_TRUE(form_->panFilter->isVisible());
  EXPECT_TRUE(form_->txtFilterText->hasFocus());
  QTest::keyClicks(form_->txtFilterText, "elv");
  EXPECT_EQ(ShownRows(form_->Grid), (std::vector<int>{1}));
  EXPECT_EQ(form_->StatusBar1->panelText(0), Filtered(1));
  EXPECT_TRUE(FilterActive);
  EXPECT_TRUE(form_->StringGrid1->gridModel()->filterActive());
  EXPECT_TRUE(form_->lblFilter->font().bold());
  EXPECT_EQ(form_->lblFilter->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  const int titleHeight = form_->Grid.RowHeight(0);
  EXPECT_EQ(form_->Grid.RowHeight(1), titleHeight);

  QTest::keyClicks(form_->txtFilterText, " ui");  // "elv ui": the name has no blank
  EXPECT_TRUE(ShownRows(form_->Grid).empty());
  EXPECT_EQ(form_->StatusBar1->panelText(0), Filtered(0));
}

TEST_F(FilterTest, SelectionColumnTakesPartAndRowOneBecomesCurrent) {
  form_->Grid.SetRow(3);
  form_->txtFilterText->setText("0");  // unselected rows, and every "0" elsewhere
  EXPECT_EQ(ShownRows(form_->Grid), (std::vector<int>{1, 2, 4}));  // 13.01 holds a 0
  EXPECT_EQ(form_->Grid.Row(), 1);
  form_->txtFilterText->setText("details");
  EXPECT_EQ(ShownRows(form_->Grid), (std::vector<int>{3}));
  EXPECT_EQ(form_->Grid.Row(), 1);  // even though row 1 is hidden
}

TEST_F(FilterTest, EscEmptiesFirstAndClosesSecond) {
  form_->mFilter->trigger();
  QTest::keyClicks(form_->txtFilterText, "details");
  ASSERT_EQ(ShownRows(form_->Grid).size(), 1u);
  Esc();
  EXPECT_TRUE(form_->txtFilterText->text().isEmpty());
  EXPECT_EQ(ShownRows(form_->Grid).size(), 4u);
  EXPECT_TRUE(form_->panFilter->isVisible());
  EXPECT_FALSE(FilterActive);
  EXPECT_FALSE(form_->lblFilter->font().bold());
  EXPECT_NE(form_->lblFilter->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(form_->StatusBar1->panelText(0), LangText("LangStatStart") + "4");
  Esc();
  EXPECT_FALSE(form_->panFilter->isVisible());
}

TEST_F(FilterTest, LeavingTheBoxHidesThePanelButKeepsTheFilter) {
  form_->cmdFilter->click();
  QTest::keyClicks(form_->txtFilterText, "weak");
  form_->StringGrid1->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(form_->panFilter->isVisible());
  EXPECT_EQ(ShownRows(form_->Grid), (std::vector<int>{4}));
  EXPECT_TRUE(FilterActive);

  form_->cmdFilter->click();  // opening again shows the old text
  EXPECT_TRUE(form_->panFilter->isVisible());
  EXPECT_EQ(form_->txtFilterText->text(), "weak");
  form_->cmdFilter->click();
  EXPECT_FALSE(form_->panFilter->isVisible());
  EXPECT_EQ(ShownRows(form_->Grid), (std::vector<int>{4}));
}

TEST_F(FilterTest, ClearButtonResetsAndHeaderClickHidesThePanel) {
  form_->cmdFilter->click();
  QTest::keyClicks(form_->txtFilterText, "mods");
  QTest::mouseClick(form_->txtFilterTextButton, Qt::LeftButton);
  EXPECT_TRUE(form_->txtFilterText->text().isEmpty());
  EXPECT_EQ(ShownRows(form_->Grid).size(), 4u);
  EXPECT_FALSE(FilterActive);
  EXPECT_TRUE(form_->panFilter->isVisible());

  QTest::mouseClick(form_->imgGradient, Qt::LeftButton, {}, QPoint(700, 20));
  EXPECT_FALSE(form_->panFilter->isVisible());
}

TEST_F(FilterTest, ResetKeepsARemovalMessage) {
  form_->txtFilterText->setText("elv");
  const QString removal = "ElvUI " + LangText("LangStatRemItem");
  form_->StatusBar1->setPanelText(0, removal);
  form_->ResetFilter();
  EXPECT_EQ(form_->StatusBar1->panelText(0), removal);
  EXPECT_EQ(ShownRows(form_->Grid).size(), 4u);
}

// A filter set before a run holds through it: at the run's end the table shows exactly the
// rows whose texts, as the run left them, hold the box's text, while the box, its label, the
// run's totals and the row the run made current stay as they are. Each step types a filter
// and then runs: a check of the ticked rows, an install of the ticked "New" rows, a check of
// the right-clicked row alone.
TEST_F(RunTest, ARunEndsWithTheTableShowingWhatTheFilterBoxSays) {
  cf.Page("/wow/addons/alpha/files", "<h3 class='text-primary-500 text-lg'>Alpha-2.0</h3>");
  cf.Page("/wow/addons/alpha/download",
          "<p class='text-sm'>Not started? <a href='/media/Alpha-2.0.zip'>try again</a></p>");
  cf.Page("/media/Alpha-2.0.zip", MakeZipBytes({{"Alpha/Alpha.toc", "## Title: Alpha 2\n"}}));
  cf.Page("/wow/addons/bravo/files", "<h3 class='text-primary-500 text-lg'>1.0</h3>");
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", cf.url("/wow/addons/alpha"), "Alpha", "1.0", "old-a", "Curseforge", "Ok"),
             Row("1", cf.url("/wow/addons/bravo"), "Bravo", "1.0", "l-b", "Curseforge", "Ok"),
             Row("0", cf.url("/wow/addons/charlie"), "Charlie", "3.0", "l-c", "Curseforge", "New"),
             Row("0", cf.url("/wow/addons/delta"), "Delta", "4.0", "l-d", "Curseforge",
                 "Updated")});
  const std::string total = " " + LangUtf8("LangAddonsTotal") + "4";
  struct Step {
    const char* what;
    QString filter;
    std::function<void()> run;
    std::vector<std::string> shownBefore, shownAfter;
    std::string totals;   // the status bar's message at the end
    std::string current;  // the addon in the current row at the end
  };
  const Step steps[] = {
      {"a check of the ticked rows", "alpha", [&] { form->mCheckForAddonUpdates->trigger(); },
       {"Alpha"}, {"Alpha"}, "1" + LangUtf8("LangStatCheckUpdateDone") + total, "Alpha"},
      // The installed row is "Updated" now and no longer holds "new".
      {"an install of the ticked New rows", "new", [&] { form->cmdUpdateAddons->click(); },
       {"Alpha", "Charlie"}, {"Charlie"}, "1" + LangUtf8("LangStatUpdateAddonDone") + total,
       "Alpha"},
      // The check turns "Updated" into "Ok"; the checked row stays current, hidden or not.
      {"a check of the right-clicked row", "updated",
       [&] {
         form->Grid.SetRow(RowOf(form->Grid, "Alpha"));
         form->pmCheckForUpdate->trigger();
       },
       {"Alpha", "Delta"}, {"Delta"}, "0" + LangUtf8("LangStatCheckUpdateDone") + total, "Alpha"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    form->txtFilterText->setText(s.filter);
    ASSERT_EQ(ExpectTheTableShowsTheFilterBox(*form), s.shownBefore);
    RunAndWait(*form, s.run);
    EXPECT_EQ(form->txtFilterText->text(), s.filter);
    EXPECT_EQ(ExpectTheTableShowsTheFilterBox(*form), s.shownAfter);
    EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), s.totals);
    EXPECT_EQ(Utf8(form->lblProgress->text()), LangUtf8("LangAddonsTotal") + "4");
    EXPECT_EQ(form->Grid.Cell(3, form->Grid.Row()), s.current);
  }
  EXPECT_EQ(ReadFile(addons_.path() + "/Alpha/Alpha.toc"), "## Title: Alpha 2\n");
}
