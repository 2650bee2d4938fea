// The table's right-click menu and the two browser commands.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include "GuiTestSupport.h"
#include "SiteSettings.h"
#include "uAddonTable.h"
#include "uGridView.h"
#include "ulanguage.h"

namespace {

// Two rows for the popup tests: the first is ticked ("1") and has a status; the second is not
// ticked, has an empty status, and has blanks, an "&" and a "#" in its address and name, which the
// browser commands must carry through.
const std::vector<TestAddon> kAddons = {
    {"1", "https://www.curseforge.com/wow/addons/alpha", "Alpha", "1.0", "l1", "Curseforge", "Ok"},
    {"0", "https://www.example.org/my addon page", "Deadly Boss Mods & #1", "9.2", "l2",
     "Curseforge", ""},
};

class PopupTest : public MainWindowTest {
 protected:
  // Starts the window in English, fills the table, then pumps events so the view is laid out
  // before CellPoint asks it for cell rectangles.
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteSettings("en", 0);
    form_ = Start();
    FillTable(form_->Grid, kAddons);
    QApplication::processEvents();
  }
  void TearDown() override {
    // Hides any menu a test left open before the form it belongs to is destroyed.
    if (form_) form_->popmnuMain->hide();
    form_.reset();
    MainWindowTest::TearDown();
  }
  // Viewport point of grid cell (col, row).
  QPoint CellPoint(int col, int row) {
    // Grid rows count the title row as row 0 and the view's model has no title row, so grid row 1
    // is model row 0; the column numbers are the same in both.
    auto* m = form_->StringGrid1->model();
    return form_->StringGrid1->visualRect(m->index(row - 1, col)).center();
  }
  void RightClick(int col, int row) {
    // Only a press is sent; the handler reacts to the press, and processEvents lets the menu it
    // opens appear before the checks.
    QTest::mousePress(form_->StringGrid1->viewport(), Qt::RightButton, {}, CellPoint(col, row));
    QApplication::processEvents();
  }
  std::unique_ptr<TForm1> form_;
};

}  // namespace

TEST_F(PopupTest, RightClickOnASelectedRowFillsTheMenu) {
  // Preset so that the check below proves a right-click on a row empties the change-log text.
  PopupAddonChanges = "old";
  RightClick(5, 1);
  EXPECT_EQ(form_->Grid.Row(), 1);
  EXPECT_EQ(form_->Grid.Col(), 5);
  EXPECT_EQ(PopupAddonName, "Alpha");
  EXPECT_EQ(PopupAddonVersion, "1.0");
  EXPECT_EQ(PopupAddonURL, "https://www.curseforge.com/wow/addons/alpha");
  EXPECT_TRUE(PopupAddonChanges.isEmpty());
  EXPECT_EQ(form_->pmAddonName->text(), "Alpha   1.0");
  EXPECT_EQ(form_->popmnuMain->defaultAction(), form_->pmAddonName);
  EXPECT_EQ(form_->pmCheckForUpdate->text(), LangText("LangPMnuChkAddUpd") + " Alpha");
  EXPECT_EQ(form_->pmUpdate->text(), LangText("LangPMnuUpdAdd") + " Alpha");
  EXPECT_EQ(form_->pmRem->text(), LangText("LangPMnuRemAddon") + " Alpha");
  EXPECT_TRUE(form_->pmCheckForUpdate->isVisible());
  EXPECT_TRUE(form_->pmUpdate->isVisible());
  EXPECT_TRUE(form_->pmSplit3->isVisible());
  EXPECT_TRUE(form_->popmnuMain->isVisible());
}

TEST_F(PopupTest, UnselectedRowInGermanHidesRunEntriesAndPutsTheNameFirst) {
  // Switches to German, which puts the addon name before the command text; row 2 is the unticked
  // row, so the run entries must be hidden.
  form_->mDE->trigger();
  RightClick(3, 2);
  EXPECT_EQ(form_->Grid.Row(), 2);
  EXPECT_EQ(form_->pmRem->text(), "Deadly Boss Mods & #1 " + LangText("LangPMnuRemAddon"));
  EXPECT_FALSE(form_->pmCheckForUpdate->isVisible());
  EXPECT_FALSE(form_->pmUpdate->isVisible());
  EXPECT_FALSE(form_->pmSplit3->isVisible());
  EXPECT_TRUE(form_->pmSplit2->isVisible());
  EXPECT_TRUE(form_->pmRem->isVisible());
  EXPECT_TRUE(form_->pmWebSearch->isVisible());
}

TEST_F(PopupTest, RightClickOutsideTheRowsOpensNothing) {
  // A right-click on a real row first fills the texts, so their emptiness afterwards proves the
  // handler cleared them.
  RightClick(3, 1);
  form_->popmnuMain->hide();
  ASSERT_FALSE(PopupAddonName.isEmpty());
  // Below the last row: no cell; the four texts are emptied and no menu opens.
  const QPoint below(10, form_->StringGrid1->viewport()->height() - 2);
  // Calls the handler directly, with a point two pixels above the viewport's bottom edge, under
  // both rows.
  form_->StringGrid1MouseDown(Qt::RightButton, below);
  EXPECT_TRUE(PopupAddonName.isEmpty());
  EXPECT_TRUE(PopupAddonVersion.isEmpty());
  EXPECT_TRUE(PopupAddonURL.isEmpty());
  EXPECT_FALSE(form_->popmnuMain->isVisible());
  // Any other button does nothing at all.
  PopupAddonName = "kept";
  form_->StringGrid1MouseDown(Qt::LeftButton, CellPoint(3, 2));
  EXPECT_EQ(PopupAddonName, "kept");
}

// The title row is a widget of its own; a right-click there still reaches the handler,
// which empties the four texts (the change-log window reads them) and opens nothing.
TEST_F(PopupTest, RightClickOnTheTitleRowEmptiesTheTextsAndOpensNothing) {
  // Makes row 2 current and fills the texts, so the title click below has something to empty and a
  // row to keep.
  RightClick(3, 2);
  form_->popmnuMain->hide();
  PopupAddonChanges = "change log of the last row";
  ASSERT_FALSE(PopupAddonName.isEmpty());

  QHeaderView* titles = form_->StringGrid1->horizontalHeader();
  // Aims five pixels into the title of column 3, the name column, at half the header's height.
  const QPoint onName(titles->sectionViewportPosition(3) + 5, titles->height() / 2);
  QTest::mousePress(titles->viewport(), Qt::RightButton, {}, onName);
  // The release is sent as well, because a completed click on a title is what could sort the rows.
  QTest::mouseRelease(titles->viewport(), Qt::RightButton, {}, onName);
  QApplication::processEvents();
  EXPECT_TRUE(PopupAddonName.isEmpty());
  EXPECT_TRUE(PopupAddonVersion.isEmpty());
  EXPECT_TRUE(PopupAddonURL.isEmpty());
  EXPECT_TRUE(PopupAddonChanges.isEmpty());
  EXPECT_FALSE(form_->popmnuMain->isVisible());
  EXPECT_EQ(form_->Grid.Row(), 2);  // the current row stays
  // A right-click is no title click: the rows keep their order.
  EXPECT_EQ(Names(form_->Grid), (std::vector<std::string>{"Alpha", "Deadly Boss Mods & #1"}));
}

TEST_F(PopupTest, BrowserCommandsEncodeOnlyBlanks) {
  SiteSettings s = CurrentSiteSettings();
  // A loopback prefix, so the search address can be compared exactly.
  s.webSearchPrefix = "https://search.example/search?q=";
  SetSiteSettings(s);
  RightClick(3, 2);
  form_->popmnuMain->hide();
  form_->pmOpenWebsite->trigger();
  form_->pmWebSearch->trigger();
  auto urls = Asked(Ask::Kind::Url);
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].text, "https://www.example.org/my%20addon%20page");
  // Only the blanks become %20: "Deadly Boss Mods & #1" keeps its "&" and its "#" as they are.
  EXPECT_EQ(urls[1].text, "https://search.example/search?q=Deadly%20Boss%20Mods%20&%20#1");

  form_->Grid.SetRow(0);  // no data row current: nothing opens
  form_->OpenAddonWebsite();
  form_->SearchAddonOnWeb();
  // Still two URLs: with row 0 current, neither command asked for another.
  EXPECT_EQ(Asked(Ask::Kind::Url).size(), 2u);
}
