// Rows of the retired addon site: the notice at start, the conversion into CurseForge rows and
// the check run that follows it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "SiteSettings.h"
#include "TestServer.h"
#include "TestSites.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uGridView.h"
#include "uHelp.h"
#include "uInfo.h"
#include "ulanguage.h"

namespace {

class RetiredSiteTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    savedSites_ = CurrentSiteSettings();
    // CurseForge on a loopback HTTPS server, where a check of the converted rows reads.
    cf_.Serve("/wow/addons/bagger/files",
              "<html><body><h3 class=\"text-primary-500 text-lg\">Bagger-3.0.1</h3></body></html>");
    cf_.Serve("/wow/addons/bagger/download",
              "<html><body><p class=\"text-sm\">If your download does not start, "
              "<a href=\"/media/bagger-3.0.1.zip\">try again</a></p></body></html>");
    cf_.Serve("/media/bagger-3.0.1.zip", "PK", "application/zip");
    cf_.Serve("/wow/addons/quest-tracker/files",
              "<html><body><h3 class=\"text-primary-500 text-lg\">QT-10.2</h3></body></html>");
    cf_.Serve("/wow/addons/quest-tracker/download",
              "<html><body><p class=\"text-sm\"><a href=\"/media/qt-10.2.zip\">try again</a></p>"
              "</body></html>");
    cf_.Serve("/media/qt-10.2.zip", "PK", "application/zip");
    cf_.Start();
    SiteSettings s = LoopbackSiteSettings(CurrentSiteSettings());
    s.curseforgeHost = cf_.host();
    SetSiteSettings(s);
    WriteSettings("en", 0);
  }
  void TearDown() override {
    SetSiteSettings(savedSites_);
    MainWindowTest::TearDown();
  }

  void SaveDatabase(const std::vector<TestAddon>& addons) {
    TStringGrid g;
    InitAddonTable(g);
    FillTable(g, addons);
    SaveAddonDB(g);
  }
  static TStringGrid StoredDatabase() {
    TStringGrid g;
    InitAddonTable(g);
    LoadAddonDB(g);
    return g;
  }
  std::string Cf(const std::string& slug) const {
    return "https://" + cf_.host() + "/wow/addons/" + slug;
  }

  // The twelve controls that a locked window switches off.
  static std::vector<bool> CommandSetStates(const TForm1& f) {
    return {f.cmdCheckForAddonUpdates->isEnabled(), f.cmdAddNewAddon->isEnabled(),
            f.cmdRemoveAddon->isEnabled(), f.cmdFilter->isEnabled(),
            f.mFile->menuAction()->isEnabled(), f.mEdit->menuAction()->isEnabled(),
            f.mAddons->menuAction()->isEnabled(), f.mSelectAddonDirectory->isEnabled(),
            f.mShowGnomeAnimations->isEnabled(), f.mSaveOptions->isEnabled(),
            f.cmdUpdateAddons->isEnabled(), f.mUpdateAddons->isEnabled()};
  }

  TestServer cf_{TestServer::kHttps};
  SiteSettings savedSites_;
};

struct ConversionCase {
  TestAddon row;
  std::string url;  // column 2 after the conversion
  bool converted;
};

// Rows of the retired site in the shapes its addresses took, and rows that only look alike.
std::vector<ConversionCase> Cases(const std::string& cfHost) {
  const std::string cf = "https://" + cfHost + "/wow/addons/";
  return {
      {{"1", "https://www.curse.com/addons/wow/bagger/", "Bagger", "2.0", "https://old/b.zip",
        "Curse", "Ok"},
       cf + "bagger", true},
      {{"1", "http://mods.curse.com/addons/wow/quest-tracker", "Quest Tracker", "10.1",
        "https://old/q.zip", "Curse", "Updated"},
       cf + "quest-tracker", true},
      {{"0", "https://www.curse.com/addons/wow/double//", "Double", "1", "l", "Curse", "New"},
       cf + "double/", true},
      {{"0", "http://mods.curse.com/addons/wow/mods.helper", "Helper", "1", "l", "Curse", ""},
       cf + "www.helper", true},
      {{"0", "http://mods.example.org/addon/", "Elsewhere", "1", "l", "Curse", "Error"},
       "https://www.example.org/addon", true},
      {{"0", "", "Empty", "1", "l", "Curse", ""}, "", true},
      {{"0", "http://mods.curse.com/addons/wow/a/", "Lower", "1", "l", "curse", "Ok"},
       "http://mods.curse.com/addons/wow/a/", false},
      {{"0", "http://mods.curse.com/addons/wow/b/", "Upper", "1", "l", "CURSE", "Ok"},
       "http://mods.curse.com/addons/wow/b/", false},
      {{"0", "http://mods.curse.com/addons/wow/c/", "Forge", "1", "l", "Curseforge", "Ok"},
       "http://mods.curse.com/addons/wow/c/", false},
      {{"0", "http://mods.curse.com/addons/wow/d/", "Wow", "1", "l", "WoWInterface", "Ok"},
       "http://mods.curse.com/addons/wow/d/", false},
      {{"0", "ElvUI", "ElvUI", "13", "l", "ElvUI", "Ok"}, "ElvUI", false},
      {{"0", "Tukui", "Tukui", "20", "l", "Tukui", "Ok"}, "Tukui", false},
      {{"0", "http://mods.curse.com/addons/wow/e/", "None", "n/a", "n/a", "n/a", "Error"},
       "http://mods.curse.com/addons/wow/e/", false},
  };
}

std::vector<TestAddon> Rows(const std::vector<ConversionCase>& cases) {
  std::vector<TestAddon> rows;
  for (const auto& c : cases) rows.push_back(c.row);
  return rows;
}

int RowOf(const TStringGrid& g, const std::string& name) {
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.Cell(3, r) == name) return r;
  return -1;
}

// A check run counts as over once the table takes input again and the overlay timers rest.
bool NoRunGoing(const TForm1& f) {
  return f.StringGrid1->isEnabled() && !f.TimerAniRun->isActive() &&
         !f.TimerStatusClose->isActive();
}

}  // namespace

TEST_F(RetiredSiteTest, WithoutRetiredRowsTheWindowStartsUnlocked) {
  auto cases = Cases(cf_.host());
  std::vector<TestAddon> rows;
  for (const auto& c : cases)
    if (!c.converted) rows.push_back(c.row);  // "curse", "CURSE", "Curseforge", ...
  SaveDatabase(rows);
  auto form = Start();
  EXPECT_FALSE(form->panAttention->isVisible());
  EXPECT_TRUE(form->StringGrid1->isEnabled());
  EXPECT_EQ(CommandSetStates(*form),
            (std::vector<bool>{true, true, true, true, true, true, true, true, true, true,
                               false, false}));  // Update stays off after a start
}

TEST_F(RetiredSiteTest, NoticeLocksTheWindowAndTheButtonConvertsTheRowsAndChecks) {
  const auto cases = Cases(cf_.host());
  SaveDatabase(Rows(cases));
  auto form = Start();

  // Locked: the notice in the middle, the command set and the table off.
  ASSERT_TRUE(form->panAttention->isVisible());
  EXPECT_EQ(form->panAttention->size(), QSize(660, 288));
  const QSize area = form->centralWidget()->size();
  EXPECT_EQ(form->panAttention->pos(), QPoint((area.width() - 660) / 2, (area.height() - 288) / 2));
  EXPECT_EQ(form->lblAttentionMain->text(), LangText("LanglblAttentionMain"));
  EXPECT_EQ(form->lblAttentionDesc->text(), LangText("LanglblAttentionDesc"));
  EXPECT_EQ(form->cmdConfirm->text(), LangText("LangcmdConfirm"));
  EXPECT_FALSE(form->StringGrid1->isEnabled());
  EXPECT_EQ(CommandSetStates(*form), std::vector<bool>(12, false));
  // What lies outside the command set keeps working.
  for (QAction* a : {form->mInfo, form->mShortHelp, form->mDE, form->mEN, form->mDirectInstall})
    EXPECT_TRUE(a->isEnabled()) << Utf8(a->text());
  EXPECT_TRUE(form->cmdInfo->isEnabled());
  EXPECT_TRUE(form->cmdHelp->isEnabled());

  QTest::mouseClick(form->cmdConfirm, Qt::LeftButton);

  // The rows as the check run takes them over: converted, selections as they were.
  EXPECT_FALSE(form->panAttention->isVisible());
  const TStringGrid& g = form->Grid;
  ASSERT_EQ(g.RowCount(), static_cast<int>(cases.size()) + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const int r = static_cast<int>(i) + 1;
    SCOPED_TRACE(c.row.name);
    EXPECT_EQ(g.Cell(1, r), c.row.selected);
    EXPECT_EQ(g.Cell(2, r), c.url);
    EXPECT_EQ(g.Cell(3, r), c.row.name);
    EXPECT_EQ(g.Cell(4, r), c.converted ? "?" : c.row.version);
    EXPECT_EQ(g.Cell(5, r), c.converted ? "?" : c.row.link);
    EXPECT_EQ(g.Cell(6, r), c.converted ? "Curseforge" : c.row.source);
    EXPECT_EQ(g.Cell(7, r), c.converted ? "" : c.row.status);
  }

  ASSERT_TRUE(WaitUntil([&] { return NoRunGoing(*form); }));
  EXPECT_FALSE(form->panAttention->isVisible());
  EXPECT_TRUE(form->cmdCheckForAddonUpdates->isEnabled());
  EXPECT_TRUE(form->mAddons->menuAction()->isEnabled());
  // Converted rows that were not selected keep their "?" through the check.
  for (const char* name : {"Double", "Helper", "Elsewhere", "Empty"}) {
    const int r = RowOf(g, name);
    ASSERT_GT(r, 0) << name;
    EXPECT_EQ(g.Cell(4, r), "?") << name;
    EXPECT_EQ(g.Cell(5, r), "?") << name;
    EXPECT_EQ(g.Cell(7, r), "") << name;
  }
  if (LastRunWasCheck) {
    // The check read the converted rows' pages: a version never equals "?".
    const int bagger = RowOf(g, "Bagger");
    EXPECT_EQ(g.Cell(4, bagger), "Bagger-3.0.1");
    EXPECT_EQ(g.Cell(5, bagger), cf_.url("/media/bagger-3.0.1.zip"));
    EXPECT_EQ(g.Cell(7, bagger), "New");
    const int qt = RowOf(g, "Quest Tracker");
    EXPECT_EQ(g.Cell(4, qt), "QT-10.2");
    EXPECT_EQ(g.Cell(7, qt), "New");
    const std::string log = ReadFile(LogFileName());
    EXPECT_NE(log.find(LangUtf8("LangStatLogNewAddVer") + "Bagger-3.0.1 (" +
                       LangUtf8("LangStatWas") + ": ?)"),
              std::string::npos);
  }

  // The conversion reaches the database with the closing.
  const std::vector<std::string> shownUrls = [&] {
    std::vector<std::string> urls;
    for (int r = 1; r < g.RowCount(); ++r) urls.push_back(g.Cell(2, r) + "|" + g.Cell(6, r));
    return urls;
  }();
  CloseAndWait(*form);
  const TStringGrid stored = StoredDatabase();
  ASSERT_EQ(stored.RowCount(), g.RowCount());
  for (int r = 1; r < stored.RowCount(); ++r) {
    EXPECT_EQ(stored.Cell(2, r) + "|" + stored.Cell(6, r), shownUrls[static_cast<std::size_t>(r - 1)]);
    EXPECT_NE(stored.Cell(6, r), "Curse");
  }
  const std::string log = ReadFile(LogFileName());
  EXPECT_NE(log.find("] " + LangUtf8("LangStatLogEnd")), std::string::npos) << log;
}

TEST_F(RetiredSiteTest, ClosingWithoutConvertingKeepsTheRowsAndTheNoticeComesBack) {
  const auto cases = Cases(cf_.host());
  SaveDatabase(Rows(cases));
  {
    auto form = Start();
    ASSERT_TRUE(form->panAttention->isVisible());
    CloseAndWait(*form);
  }
  const TStringGrid stored = StoredDatabase();
  ASSERT_EQ(stored.RowCount(), static_cast<int>(cases.size()) + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    EXPECT_EQ(stored.Cell(2, r), cases[i].row.url);
    EXPECT_EQ(stored.Cell(4, r), cases[i].row.version);
    EXPECT_EQ(stored.Cell(6, r), cases[i].row.source);
  }
  auto again = Start();
  EXPECT_TRUE(again->panAttention->isVisible());
  EXPECT_FALSE(again->StringGrid1->isEnabled());
}

// The notice's title is set in a large font; in either language it must be read whole, with
// the description below it and the button below that.
TEST_F(RetiredSiteTest, NoticeTextsAreWholeInBothLanguages) {
  SaveDatabase(Rows(Cases(cf_.host())));
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    WriteSettings(language, 0);
    auto form = Start();
    ASSERT_TRUE(form->panAttention->isVisible());
    const QLabel* title = form->lblAttentionMain;
    const QLabel* desc = form->lblAttentionDesc;
    // The room each text needs when it is broken into lines at its label's width.
    const auto needed = [](const QLabel* l) {
      return l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 100000), Qt::TextWordWrap,
                                           l->text());
    };
    EXPECT_LE(needed(title).height(), title->height()) << title->text().toStdString();
    EXPECT_LE(needed(desc).height(), desc->height()) << desc->text().toStdString();
    EXPECT_GE(desc->y(), title->y() + title->height());
    EXPECT_LE(desc->y() + desc->height(), form->cmdConfirm->y());
    EXPECT_LE(title->x() + title->width(), form->panAttention->width() - 24);
    CloseAndWait(*form);
  }
}

// Until the button is pressed nothing may unlock the window: not a language switch (which
// re-titles and repaints the table), not a repaint, not the about or help window.
TEST_F(RetiredSiteTest, TheLockHoldsThroughLanguageSwitchesRepaintsAndHelpWindows) {
  SaveDatabase(Rows(Cases(cf_.host())));
  auto form = Start();
  ASSERT_TRUE(form->panAttention->isVisible());
  frmInfo = new TfrmInfo(form.get());
  frmHelp = new TfrmHelp(form.get());
  // The windows from the Help menu are really shown, and closed again once they are up.
  Ask::setDialogDriver([](QDialog* d) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == d; }));
    d->reject();
  });
  struct Reset {
    ~Reset() {
      Ask::setDialogDriver(nullptr);
      frmInfo = nullptr;  // they go with their parent
      frmHelp = nullptr;
    }
  } reset;

  const auto expectLocked = [&](const char* after) {
    SCOPED_TRACE(after);
    QApplication::processEvents();
    EXPECT_TRUE(form->panAttention->isVisible());
    EXPECT_FALSE(form->StringGrid1->isEnabled());
    EXPECT_EQ(CommandSetStates(*form), std::vector<bool>(12, false));
    // A right-click on a selected row opens no menu and changes no tick.
    auto* m = form->StringGrid1->model();
    const QPoint cell = form->StringGrid1->visualRect(m->index(0, 3)).center();
    QTest::mousePress(form->StringGrid1->viewport(), Qt::RightButton, {}, cell);
    QTest::mouseRelease(form->StringGrid1->viewport(), Qt::RightButton, {}, cell);
    const QPoint tick = form->StringGrid1->visualRect(m->index(0, 1)).center();
    QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {}, tick);
    QApplication::processEvents();
    EXPECT_FALSE(form->popmnuMain->isVisible());
    EXPECT_EQ(form->Grid.Cell(1, 1), "1");
    form->popmnuMain->hide();
  };

  form->mDE->trigger();
  expectLocked("German");
  form->mEN->trigger();
  expectLocked("English");
  form->Grid.Repaint();
  expectLocked("repaint");
  form->mInfo->trigger();
  expectLocked("about window");
  form->cmdHelp->click();
  expectLocked("help window");
  EXPECT_FALSE(form->TimerAniRun->isActive());  // no run was started under the notice

  // The button still unlocks it.
  QTest::mouseClick(form->cmdConfirm, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return NoRunGoing(*form); }));
  EXPECT_TRUE(form->StringGrid1->isEnabled());
  EXPECT_TRUE(form->cmdCheckForAddonUpdates->isEnabled());
}
