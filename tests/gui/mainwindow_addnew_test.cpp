// The add-addon dialog: its four searches against loopback result pages, the result marks,
// the list of entries, direct-address mode and the hand-over; and adding entries through
// the main window, each read from its site, logged and saved.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <filesystem>

#include "AddNewFixture.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "ulanguage.h"

// ---------------------------------------------------------------- the four searches

TEST_F(AddNewTest, FourSearchFormsReadTheirResultPages) {
  const std::string cf = Cf(), wow = Wow();
  // Engine pages: links with the redirect prefix and escaped addresses, links to sub-pages
  // the expression drops, one address found twice, and a lower-case escape kept as it is.
  engine_.srv.server().Get("/html/", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string q = req.get_param_value("q");
    std::string body;
    if (q.find("/wow/addons/") != std::string::npos) {
      body = ResultLink("result__a", EngineLink("https://" + cf + "/wow/addons/bagger"),
                        "Bagger - Addons - World of Warcraft - CurseForge") +
             ResultLink("result__a", EngineLink("https://" + cf + "/wow/addons/bagger/files"),
                        "Files - Bagger - Addons - World of Warcraft") +
             ResultLink("result__a", EngineLink("https://" + cf + "/wow/addons/dbm") + "%2db",
                        "Deadly Boss Mods... - Addons - World of Warcraft") +
             ResultLink("result__a", EngineLink("https://" + cf + "/wow/addons/bank?page=2"),
                        "Bank - Addons - World of Warcraft") +
             ResultLink("result__a", EngineLink("https://" + cf + "/wow/addons/quest/download"),
                        cf + "/wow/addons/quest") +
             ResultLink("other", EngineLink("https://" + cf + "/wow/addons/ad"), "Sponsored") +
             ResultLink("result__a", EngineLink("https://" + cf + "/wow/addons/bagger"),
                        "Bagger");
    } else {
      body = ResultLink("result__a", EngineLink("https://" + wow + "/downloads/info123-Bags.html"),
                        "Bags : WoWInterface") +
             ResultLink("result__a", EngineLink("https://" + wow + "/downloads/info456-Bank.html"),
                        "Bank Tracker - WoWInterface") +
             ResultLink("result__a",
                        EngineLink("https://" + wow + "/downloads/info789.html?comment=1"),
                        "Comments : WoWInterface") +
             ResultLink("result__a", EngineLink("https://" + wow + "/downloads/cat12.html"),
                        "Bags & Inventory : WoWInterface");
    }
    res.set_content(Page(body), "text/html");
  });
  cf_.srv.Serve("/wow/addons/search",
                Page(ResultLink("my-auto", "/wow/addons/bagger", "Bagger") +
                     ResultLink("my-auto", "/wow/addons/bank-tracker", "Bank &amp; Tracker") +
                     ResultLink("my-auto", "/members/someone", "Someone")));
  wow_.srv.Serve("/downloads/search.php",
                 Page(ResultLink("addonLink", "info123-Bags.html", "Bags") +
                      ResultLink("addonLink", " info456-Bank.html\n", "Bank") +
                      ResultLink("addonLink", "cat1.html", "Category")));
  Open();

  struct Case {
    const char* name;
    bool engine;
    int site;
    RecordingServer* server;
    std::string target;  // the request as the server received it
    Rows rows;
  } cases[] = {
      {"engine, CurseForge", true, 0, &engine_,
       "/html/?keyword=Bags+%26+%231%2Fx&q=site:" + cf + "/wow/addons/+Bags+%26+%231%2Fx",
       {{"Bagger ", "https://" + cf + "/wow/addons/bagger"},
        {"Deadly Boss Mods...", "https://" + cf + "/wow/addons/dbm%2db"},
        {cf + "/wow/addons/quest", ""},
        {"Bagger", "https://" + cf + "/wow/addons/bagger"}}},
      {"engine, WoWInterface", true, 1, &engine_,
       "/html/?keyword=Bags+%26+%231%2Fx&q=site:" + wow + "/downloads/+Bags+%26+%231%2Fx",
       {{"Bags", "https://" + wow + "/downloads/info123-Bags.html"},
        {"", "https://" + wow + "/downloads/info456-Bank.html"}}},
      {"site, CurseForge", false, 0, &cf_, "/wow/addons/search?search=Bags+%26+%231%2Fx",
       {{"Bagger", "https://" + cf + "/wow/addons/bagger"},
        {"Bank & Tracker", "https://" + cf + "/wow/addons/bank-tracker"}}},
      {"site, WoWInterface", false, 1, &wow_,
       "/downloads/search.php?search=Bags+%26+%231%2Fx",
       {{"Bags", "https://" + wow + "/downloads/info123-Bags.html"},
        {"Bank", "https://" + wow + "/downloads/info456-Bank.html"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = c.server->Targets().size();
    Search(" \tBags & #1/x ", c.engine, c.site);
    EXPECT_EQ(GridRows(), c.rows);
    const auto targets = c.server->Targets();
    // The WoWInterface site is visited once before it answers the search.
    const std::size_t want = c.server == &wow_ ? 2 : 1;
    ASSERT_EQ(targets.size(), before + want);
    for (std::size_t i = before; i < targets.size(); ++i) EXPECT_EQ(targets[i], c.target);
    EXPECT_EQ(dlg_->lblResults->text(),
              "0/" + QString::number(c.rows.size()) + LangText("LangAddNewlblResults"));
    EXPECT_EQ(dlg_->StringGridResult->currentRow(), 0);
    EXPECT_EQ(dlg_->txtSearch->text(), " \tBags & #1/x ");  // the text stays
    EXPECT_TRUE(Asked(Ask::Kind::Information).empty());
  }
}

TEST_F(AddNewTest, FailingFetchShowsItsMessageAndLeavesTheGridEmpty) {
  // The WoWInterface site answers its first visit with an error, then the page.
  std::atomic<int> visits{0};
  wow_.srv.server().Get("/downloads/search.php", [&](const httplib::Request&, httplib::Response& res) {
    if (visits++ == 0) {
      res.status = 503;
      res.set_content("busy", "text/plain");
    } else {
      res.set_content(Page(ResultLink("addonLink", "info1-A.html", "A")), "text/html");
    }
  });
  cf_.srv.Status("/wow/addons/search", 500);
  Open();

  Search("a", false, 1);
  ASSERT_EQ(Asked(Ask::Kind::Information).size(), 1u);
  EXPECT_FALSE(Asked(Ask::Kind::Information)[0].text.isEmpty());
  EXPECT_EQ(GridRows(), (Rows{{"A", "https://" + Wow() + "/downloads/info1-A.html"}}));

  Ask::clearAsked();
  Search("a", false, 0);
  const auto boxes = Asked(Ask::Kind::Information);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains("500")) << Utf8(boxes[0].text);
  EXPECT_EQ(dlg_->ResultRows(), 0);
  EXPECT_TRUE(dlg_->lblResults->text().isEmpty());
  EXPECT_TRUE(dlg_->isVisible());
}

TEST_F(AddNewTest, EmptyTextDoesNothingAndTheDemoTextFillsFortyRowsWithoutFetching) {
  Open();
  dlg_->txtSearch->clear();
  dlg_->cmdSearch->click();
  EXPECT_EQ(dlg_->ResultRows(), 0);

  dlg_->txtSearch->setText("##DEMO##");
  QTest::keyClick(dlg_->txtSearch, Qt::Key_Return);  // Enter runs the search, not OK
  EXPECT_TRUE(dlg_->isVisible());
  ASSERT_EQ(dlg_->ResultRows(), 40);
  EXPECT_TRUE(dlg_->txtSearch->text().isEmpty());
  for (int i = 1; i <= 40; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dlg_->ResultCell(2, i), "DEMO Addon-Entry No. " + QString::number(i));
    const QString url = dlg_->ResultCell(3, i);
    if (i % 2) {
      EXPECT_EQ(url, QString::fromStdString("https://" + Cf() + "/wow/addons/recount"));
    } else {
      EXPECT_TRUE(url.startsWith(QString::fromStdString("https://" + Wow() + "/downloads/info")));
      EXPECT_TRUE(url.endsWith(".html"));
    }
  }
  EXPECT_EQ(dlg_->lblResults->text(), "0/40" + LangText("LangAddNewlblResults"));
  EXPECT_TRUE(cf_.Targets().empty());
  EXPECT_TRUE(wow_.Targets().empty());
  EXPECT_TRUE(engine_.Targets().empty());
}

// ---------------------------------------------------------------- marks and the list

TEST_F(AddNewTest, CheckedResultsMoveIntoTheListOnceEach) {
  const std::string cf = Cf();
  cf_.srv.Serve("/wow/addons/search",
                Page(ResultLink("my-auto", "/wow/addons/my addon", "My Addon") +
                     ResultLink("my-auto", "/wow/addons/bagger", "Bagger") +
                     ResultLink("my-auto", "/wow/addons/bagger", "Bagger again") +
                     ResultLink("my-auto", "/wow/addons/bank", "Bank")));
  Open();
  Search("b", false, 0);
  ASSERT_EQ(dlg_->ResultRows(), 4);
  EXPECT_FALSE(dlg_->cmdAddAll->isEnabled());

  // Hint over a name: the address and the key text; none over the address column.
  dlg_->StringGridResultMouseMove(CellPoint(2, 2));
  EXPECT_EQ(dlg_->StringGridResult->viewport()->toolTip(),
            QString::fromStdString("https://" + cf + "/wow/addons/bagger") + "\r\n" +
                LangText("LangAddNewGrpResultHint"));
  dlg_->StringGridResultMouseMove(CellPoint(3, 2));
  EXPECT_TRUE(dlg_->StringGridResult->viewport()->toolTip().isEmpty());

  // Left click on a name or address toggles its mark; the check box toggles through the
  // grid; clicks on the number column toggle nothing.
  Press(Qt::LeftButton, 2, 2);
  Press(Qt::LeftButton, 3, 3);
  Press(Qt::LeftButton, 0, 4);
  dlg_->StringGridResult->item(3, 1)->setCheckState(Qt::Checked);  // the user ticks row 4
  EXPECT_EQ(dlg_->lblResults->text(), "3/4" + LangText("LangAddNewlblResults"));
  Press(Qt::LeftButton, 2, 4);  // and unticks it by its name
  EXPECT_EQ(dlg_->ResultCell(1, 4), "0");
  EXPECT_EQ(SelectedResultCount, 2);
  EXPECT_TRUE(dlg_->cmdAddAll->isEnabled());
  EXPECT_EQ(dlg_->StringGridResult->currentRow(), 3);

  // Right click opens the page with blanks as %20, and toggles nothing.
  Press(Qt::RightButton, 2, 1);
  const auto urls = Asked(Ask::Kind::Url);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].text, QString::fromStdString("https://" + cf + "/wow/addons/my%20addon"));
  EXPECT_EQ(dlg_->ResultCell(1, 1), "0");

  // An address already listed, in other letter case, is not added again.
  dlg_->ListBox1->addItem(QString::fromStdString("HTTPS://" + cf + "/WOW/addons/BANK"));
  Press(Qt::LeftButton, 2, 4);
  dlg_->cmdAddAll->click();
  EXPECT_EQ(Entries(), (QStringList{QString::fromStdString("HTTPS://" + cf + "/WOW/addons/BANK"),
                                    QString::fromStdString("https://" + cf + "/wow/addons/bagger")}));
  EXPECT_EQ(dlg_->lblAddNew->text(), "2" + LangText("LangAddNewlblAddNew"));
  EXPECT_EQ(dlg_->ResultRows(), 0);
  EXPECT_TRUE(dlg_->lblResults->text().isEmpty());
  EXPECT_FALSE(dlg_->cmdAddAll->isEnabled());

  // A click on an entry removes it; removing the last one empties the entry line.
  for (int left = 1; left >= 0; --left) {
    const QPoint p = dlg_->ListBox1->visualItemRect(dlg_->ListBox1->item(0)).center();
    QTest::mouseClick(dlg_->ListBox1->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(dlg_->ListBox1->count(), left);
  }
  EXPECT_TRUE(dlg_->lblAddNew->text().isEmpty());
}

TEST_F(AddNewTest, ElvUIAndTukuiGoIntoTheListOnceAndSwitchTheSearchOff) {
  Open();
  dlg_->SetItemIndex(2);
  EXPECT_FALSE(dlg_->txtSearch->isEnabled());
  EXPECT_FALSE(dlg_->chkDirectURL->isEnabled());
  EXPECT_FALSE(dlg_->StringGridResult->isEnabled());
  dlg_->SetItemIndex(0);
  EXPECT_TRUE(dlg_->txtSearch->isEnabled());
  EXPECT_TRUE(dlg_->chkSearchEng->isEnabled());
  dlg_->SetItemIndex(2);
  dlg_->SetItemIndex(3);
  dlg_->SetItemIndex(1);
  dlg_->SetItemIndex(3);
  EXPECT_EQ(Entries(), (QStringList{"ElvUI", "Tukui"}));
  EXPECT_EQ(dlg_->lblAddNew->text(), "2" + LangText("LangAddNewlblAddNew"));
}

TEST_F(AddNewTest, DirectAddressModeAcceptsEachAddressOnce) {
  Open();
  dlg_->chkDirectURL->setChecked(true);
  EXPECT_FALSE(dlg_->RadioGroup1->isVisible());
  EXPECT_FALSE(dlg_->grpResult->isVisible());
  EXPECT_FALSE(dlg_->Splitter1->isVisible());
  EXPECT_FALSE(dlg_->chkSearchEng->isVisible());
  EXPECT_EQ(dlg_->grpSearch->title(), LangText("LangReqBoxAddonUrlText"));

  const QString page = QString::fromStdString("https://" + Cf() + "/wow/addons/bagger");
  struct Case {
    QString typed;
    bool accepted;
  } cases[] = {
      {" \t" + page + "  ", true},  // taken without the blanks around it
      {page.toUpper(), false},      // already listed in other letter case
      {"  " + page, false},
      {"www.example.org/x:1", false},  // no "http"
      {"http:example", false},         // no "/"
      {"http//example/x", false},      // no ":"
      {"", false},
      {"ftp://x/http", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    const int before = dlg_->ListBox1->count();
    dlg_->txtSearch->setText(c.typed);
    QTest::keyClick(dlg_->txtSearch, Qt::Key_Return);
    EXPECT_EQ(dlg_->ListBox1->count(), before + (c.accepted ? 1 : 0));
    EXPECT_EQ(dlg_->txtSearch->palette().color(QPalette::Base) == QColor(255, 0, 0), !c.accepted);
    EXPECT_EQ(dlg_->txtSearch->text(), c.accepted ? QString() : c.typed);
  }
  EXPECT_EQ(Entries(), (QStringList{page, "ftp://x/http"}));
  EXPECT_EQ(dlg_->lblAddNew->text(), "2" + LangText("LangAddNewlblAddNew"));

  // The mode carries over to the next opening, with an empty list and CurseForge chosen.
  dlg_->reject();
  Open();
  EXPECT_TRUE(dlg_->chkDirectURL->isChecked());
  EXPECT_EQ(dlg_->grpSearch->title(), LangText("LangReqBoxAddonUrlText"));
  EXPECT_EQ(dlg_->ListBox1->count(), 0);
  EXPECT_EQ(dlg_->ItemIndex(), 0);
  EXPECT_FALSE(dlg_->grpResult->isVisible());

  dlg_->chkDirectURL->setChecked(false);
  EXPECT_TRUE(dlg_->RadioGroup1->isVisible());
  EXPECT_TRUE(dlg_->grpResult->isVisible());
  EXPECT_TRUE(dlg_->Splitter1->isVisible());
  EXPECT_EQ(dlg_->grpSearch->title(), LangText("LangAddNewGrpSearch"));
}

// ---------------------------------------------------------------- hand-over and adding

TEST_F(AddNewTest, CancelAndEmptyOkChangeNothing) {
  const std::string db = app_.appFolder() + "addondb.xml";
  const std::string before = ReadFile(db);
  const auto logBefore = CopyLogLines().size();
  bool okKeptOpen = false;
  Ask::setDialogDriver([&](QDialog*) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dlg_; }));
    dlg_->ButtonPanel1->button(QDialogButtonBox::Ok)->click();  // empty list: stays open
    okKeptOpen = dlg_->isVisible();
    dlg_->SetItemIndex(2);
    dlg_->ButtonPanel1->button(QDialogButtonBox::Cancel)->click();
  });
  form_->cmdAddNewAddon->click();
  EXPECT_TRUE(okKeptOpen);
  EXPECT_FALSE(dlg_->isVisible());
  EXPECT_FALSE(form_->AddDialogConfirmed);
  EXPECT_TRUE(form_->NewAddonUrls.isEmpty());
  EXPECT_EQ(form_->Grid.RowCount(), 1);
  EXPECT_EQ(form_->StatusBar1->panelText(0), LangText("LangStatStart") + "0");
  EXPECT_FALSE(form_->ProgressBar1->isVisible());
  EXPECT_EQ(CopyLogLines().size(), logBefore);
  EXPECT_EQ(ReadFile(db), before);
  EXPECT_FALSE(FileExists(db + ".1"));
}

TEST_F(AddNewTest, ThreeEntriesGiveThreeRowsLogBlocksAndSavesThenOneInstallRun) {
  const std::string cf = Cf(), wow = Wow(), code = code_.srv.host();
  code_.srv.Serve("/elvui/elvui/raw/master/ElvUI/ElvUI.toc",
                  "## Interface: 100200\n## Version: 13.50\n## Title: ElvUI\n", "text/plain");
  cf_.srv.Serve("/wow/addons/bagger",
                "<html><head><title>Bagger - Addons - World of Warcraft - CurseForge</title>"
                "</head><body></body></html>");
  cf_.srv.Serve("/wow/addons/bagger/files",
                Page("<h3 class=\"text-primary-500 text-lg\">2.1.0</h3>"));
  cf_.srv.Serve("/wow/addons/bagger/download",
                Page("<p class=\"text-sm\"><a href=\"/api/bagger.zip\">here</a></p>"));
  cf_.srv.Redirect("/api/bagger.zip", "/files/bagger-2.1.0.zip");
  cf_.srv.Serve("/files/bagger-2.1.0.zip", "PK", "application/zip");
  // The WoWInterface page is gone: every reader answers "n/a".
  const std::string gone = "https://" + wow + "/downloads/info9-Gone.html";
  const std::string bagger = "https://" + cf + "/wow/addons/bagger";

  FillTable(form_->Grid, {{"1", "https://" + cf + "/wow/addons/old", "Old", "1", "l", "Curseforge", "New"}});
  SaveAddonDB(form_->Grid);
  const std::string db = app_.appFolder() + "addondb.xml";
  auto backups = [&] {
    int n = 0;
    for (int i = 1; i <= MaxBackupNumber; ++i) n += FileExists(db + "." + std::to_string(i));
    return n;
  };
  const int backupsBefore = backups();
  DirectInstallOn = true;

  // A timer of the window keeps running while the pages are read, and sees each step.
  QTimer tick;
  tick.setInterval(0);
  QStringList seen;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const QString t = form_->StatusBar1->panelText(0);
    if (seen.isEmpty() || seen.back() != t) seen << t;
  });
  Ask::setDialogDriver([&](QDialog*) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dlg_; }));
    tick.start();
    dlg_->SetItemIndex(2);
    dlg_->SetItemIndex(0);
    dlg_->chkDirectURL->setChecked(true);
    for (const std::string& a : {bagger, gone}) {
      dlg_->txtSearch->setText(QString::fromStdString(a));
      dlg_->cmdSearch->click();
    }
    dlg_->ListBox1->item(0)->setText("eLVui");  // the word in any letter case
    dlg_->ButtonPanel1->button(QDialogButtonBox::Ok)->click();
  });
  form_->cmdAddNewAddon->click();
  tick.stop();
  // Direct install: the install run goes on its worker once the last entry is in, with its
  // own progress bar over the three selected "New" rows; it ends with its totals shown.
  EXPECT_TRUE(form_->ProgressBar1->isVisible());
  EXPECT_EQ(form_->ProgressBar1->maximum(), 3);
  ASSERT_TRUE(WaitUntil([&] { return form_->TimerStatusClose->isActive(); }));
  for (const char* step : {"LangStatAddStepB", "LangStatAddStepC", "LangStatAddStepD"})
    EXPECT_EQ(seen.count(LangText(step)), 3) << step;

  const TStringGrid& g = form_->Grid;
  ASSERT_EQ(g.RowCount(), 5);
  const std::vector<std::vector<std::string>> want = {
      {"2", "1", "https://" + code + "/elvui/elvui", "Elv / ElvUI", "13.50",
       "https://" + code + "/elvui/elvui/repository/archive.zip?ref=master", "ElvUI", "New"},
      {"3", "1", bagger, "Bagger", "2.1.0", "https://" + cf + "/files/bagger-2.1.0.zip",
       "Curseforge", "New"},
      {"4", "1", gone, "n/a", "n/a", "n/a", "WoWInterface", "Error"},
  };
  for (int r = 2; r <= 4; ++r)
    for (int c = 0; c <= 7; ++c)
      EXPECT_EQ(g.Cell(c, r), want[r - 2][c]) << "row " << r << " column " << c;
  EXPECT_EQ(g.Row(), 1);  // the install run's end makes the first addon row current
  EXPECT_FALSE(form_->ProgressBar1->isVisible());
  EXPECT_TRUE(form_->NewAddonUrls.isEmpty());

  // One log block per entry, with the address, name, version, link and the running total.
  const auto lines = CopyLogLines();
  const std::string start = "[" + LangUtf8("LangMnuAddAddon") + "]";
  std::vector<std::string> blocks;
  for (const auto& l : lines)
    if (l.find(start) != std::string::npos && l.find(LangUtf8("LangStatActStart")) != std::string::npos)
      blocks.push_back(l);
  EXPECT_EQ(blocks.size(), 3u);
  auto logged = [&](const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(logged("https://" + cf + "/files/bagger-2.1.0.zip"));
  EXPECT_TRUE(logged("n/a" + LangUtf8("LangStatAddFinish")));
  EXPECT_TRUE(logged(LangUtf8("LangAddonsTotal") + "4"));
  // One install run, begun after the last entry's block: it handles the three selected "New"
  // rows (none of whose archives installs here) and leaves the "Error" row alone.
  const std::string install = "[" + LangUtf8("LangMnuUpdAdd") + "] " + LangUtf8("LangStatActStart");
  std::vector<std::size_t> installStarts, addEnds;
  const std::string addEnd = start + " " + LangUtf8("LangStatActEnd");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(install) != std::string::npos) installStarts.push_back(i);
    if (lines[i].find(addEnd) != std::string::npos) addEnds.push_back(i);
  }
  ASSERT_EQ(installStarts.size(), 1u);
  ASSERT_EQ(addEnds.size(), 3u);
  EXPECT_GT(installStarts[0], addEnds.back());
  EXPECT_EQ(Utf8(form_->lblAddonName->text()), "0" + LangUtf8("LangStatUpdateAddonDone"));
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(g.Cell(7, r), r == 4 ? "Error" : "New") << r;
  form_->TimerStatusCloseTimer();  // the overlay closes, the commands come back

  // Three saves, each with its backup; the file holds all four rows.
  EXPECT_EQ(backups(), backupsBefore + 3);
  TStringGrid saved;
  LoadAddonDB(saved);
  EXPECT_EQ(Names(saved), (std::vector<std::string>{"Old", "Elv / ElvUI", "Bagger", "n/a"}));

  // Direct install off: no install run after adding.
  DirectInstallOn = false;
  Ask::setDialogDriver([&](QDialog*) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dlg_; }));
    dlg_->SetItemIndex(3);
    dlg_->ButtonPanel1->button(QDialogButtonBox::Ok)->click();
  });
  form_->cmdAddNewAddon->click();
  EXPECT_FALSE(form_->TimerAniRun->isActive());  // no run started
  EXPECT_EQ(g.Cell(6, 5), "Tukui");
  EXPECT_EQ(g.Row(), 5);  // the row added last is the current row
  EXPECT_TRUE(form_->cmdUpdateAddons->isEnabled());  // an addition enables Update
  CloseAndWait(*form_);
  LoadAddonDB(saved);
  EXPECT_EQ(saved.RowCount(), 6);
}

TEST_F(AddNewTest, FailedSaveEndsTheAddingWithTheErrorBoxAndNoInstallRun) {
  // A folder where the database file belongs: the first save fails.
  const std::string db = app_.appFolder() + "addondb.xml";
  std::filesystem::remove(db);
  std::filesystem::create_directories(db + "/blocked");
  DirectInstallOn = true;
  Ask::setDialogDriver([&](QDialog*) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dlg_; }));
    dlg_->SetItemIndex(2);
    dlg_->SetItemIndex(3);
    dlg_->ButtonPanel1->button(QDialogButtonBox::Ok)->click();
  });
  form_->cmdAddNewAddon->click();

  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 1u);
  EXPECT_EQ(form_->Grid.RowCount(), 2);  // the second entry was not read
  EXPECT_EQ(form_->Grid.Cell(6, 1), "ElvUI");
  EXPECT_FALSE(form_->TimerAniRun->isActive());  // no install run
  EXPECT_FALSE(form_->ProgressBar1->isVisible());
  EXPECT_TRUE(form_->NewAddonUrls.isEmpty());
  EXPECT_TRUE(form_->cmdAddNewAddon->isEnabled());
  EXPECT_TRUE(DirExists(db + "/blocked"));
}

TEST_F(AddNewTest, EachShowingOfTheDialogStartsItAfresh) {
  Open();
  dlg_->SetItemIndex(1);
  dlg_->SetItemIndex(2);
  dlg_->txtSearch->setText("##DEMO##");
  dlg_->SetItemIndex(1);
  dlg_->cmdSearch->click();
  ASSERT_EQ(dlg_->ResultRows(), 40);
  ASSERT_EQ(dlg_->ListBox1->count(), 1);

  // Closed and shown again (coming back to the open dialog keeps both: see
  // mainwindow_addnew_shown_test.cpp).
  dlg_->reject();
  Open();
  EXPECT_EQ(dlg_->ResultRows(), 0);
  EXPECT_TRUE(dlg_->lblResults->text().isEmpty());
  EXPECT_EQ(dlg_->ListBox1->count(), 0);
  EXPECT_EQ(dlg_->ItemIndex(), 0);
  EXPECT_EQ(dlg_->windowTitle(), LangText("LangMnuAddAddon"));
}

TEST(AddNewSearchText, BlanksBecomePlusAndAddressCharactersAreEncoded) {
  const struct {
    const char* typed;
    const char* query;
  } cases[] = {
      {"  deadly boss  mods \t", "deadly+boss++mods"},
      {"   ", ""},
      {"Bags & Bank", "Bags+%26+Bank"},
      {"#1 Tracker", "%231+Tracker"},
      {"a+b 100% ?/", "a%2Bb+100%25+%3F%2F"},
      {"tab\tinside", "tab%09inside"},
      {"K\xC3\xA4se", "K%C3%A4se"},
      {"name=x;y:z-~", "name=x;y:z-~"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchQuery(c.typed), c.query) << c.typed;
}
