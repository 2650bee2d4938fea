// Start-up and closing of the main window against the real settings, database and log files.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "GuiTestSupport.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uGridView.h"
#include "ulanguage.h"

namespace {

const std::vector<TestAddon> kThreeAddons = {
    {"1", "https://www.curseforge.com/wow/addons/alpha", "Alpha", "1.0", "https://x/a.zip",
     "Curseforge", "Ok"},
    {"0", "https://www.wowinterface.com/downloads/info1-Bravo.html", "Bravo", "2.1",
     "https://x/b.zip", "WoWInterface", "New"},
    {"1", "ElvUI", "ElvUI", "13.0", "https://x/e.zip", "ElvUI", "Updated"},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(MainWindowTest, FirstStartAsksLanguageThenFolderUntilOneIsChosen) {
  struct Seen {
    Ask::Kind kind;
    QString title;
    QString text;
    QString language;
    bool configExists;
    std::string storedLanguage;
    std::string storedFolder;
    QString qtYes;  // Qt's own text of the Yes button at that moment
  };
  std::vector<Seen> seen;
  const std::string config = app_.appFolder() + "config.ini";
  Ask::setOnAsk([&](const Ask::Record& r) {
    Seen s{r.kind, r.title, r.text, Language, FileExists(config), {}, {},
           QCoreApplication::translate("QPlatformTheme", "&Yes")};
    if (s.configExists) {
      auto st = ReadSettings();
      s.storedLanguage = st.language;
      s.storedFolder = st.folder;
    }
    seen.push_back(s);
  });
  // Round 1: "No" (German), OK, folder dialog cancelled. Round 2: "Yes", OK, a folder.
  Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::No), Ask::Answer::Button(QMessageBox::Ok),
                       Ask::Answer::Cancel(), Ask::Answer::Button(QMessageBox::Yes),
                       Ask::Answer::Button(QMessageBox::Ok),
                       Ask::Answer::Folder(QString::fromStdString(addons_.path()))});
  auto form = Start();
  Ask::setOnAsk(nullptr);

  ASSERT_EQ(seen.size(), 6u);
  const Ask::Kind order[] = {Ask::Kind::Question, Ask::Kind::Information, Ask::Kind::Folder,
                             Ask::Kind::Question, Ask::Kind::Information, Ask::Kind::Folder};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(seen[i].kind, order[i]) << i;
  EXPECT_EQ(seen[0].title, "Language selection");
  EXPECT_TRUE(seen[0].text.contains("Deutsch/German"));
  EXPECT_FALSE(seen[0].configExists);  // nothing stored before the first answer
  EXPECT_EQ(seen[1].title, "First Start");
  EXPECT_EQ(seen[2].text, QDir::homePath());  // the folder dialog starts at home
  EXPECT_EQ(seen[1].language, "de");  // German is in force before the first-start message
  // The first round was stored before the question came back.
  EXPECT_TRUE(seen[3].configExists);
  EXPECT_EQ(seen[3].storedLanguage, "de");
  EXPECT_EQ(seen[3].storedFolder, "not defined");
  EXPECT_EQ(seen[4].language, "en");
  // Qt's own buttons speak German after the first answer, except in the language question,
  // whose fixed text asks for "Yes" or "No".
  EXPECT_NE(seen[1].qtYes, "&Yes");
  EXPECT_EQ(seen[0].qtYes, "&Yes");
  EXPECT_EQ(seen[3].qtYes, "&Yes");

  EXPECT_EQ(Utf8(AddonDir), addons_.path());
  EXPECT_EQ(Language, "en");
  auto st = ReadSettings();
  EXPECT_EQ(st.folder, addons_.path());
  EXPECT_EQ(st.language, "en");
  // Without a settings file the window takes the defaults.
  EXPECT_EQ(form->x(), 20);
  EXPECT_EQ(form->y(), 20);
  EXPECT_EQ(form->width(), 800);
  EXPECT_EQ(form->height(), 600);
  EXPECT_EQ(form->StatusBar2->panelText(0), LangText("LangStatusbarAddonText") + AddonDir);

  // The message of the first round was the German text of its key.
  SetLanguage("de");
  EXPECT_EQ(seen[1].text, LangText("LangFirstStart"));
  SetLanguage("en");
}

TEST_F(MainWindowTest, FirstStartWithSettingsFileKeepsItsOtherValues) {
  WriteConfig(40, 50, 610, 820, 61, 176, 126, 76, 151, 151, 76, 0, 0, "en", "not defined");
  Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes), Ask::Answer::Button(QMessageBox::Ok),
                       Ask::Answer::Folder(QString::fromStdString(addons_.path()))});
  auto form = Start();
  EXPECT_EQ(Asked(Ask::Kind::Question).size(), 1u);
  EXPECT_EQ(form->width(), 820);
  EXPECT_EQ(form->Grid.ColWidth(2), 176);
  EXPECT_FALSE(GnomeAnimationsOn);
  EXPECT_FALSE(DirectInstallOn);
  EXPECT_FALSE(form->mShowGnomeAnimations->isChecked());
  EXPECT_FALSE(form->mDirectInstall->isChecked());
}

TEST_F(MainWindowTest, RestartRestoresGeometryWidthsLanguageAndTable) {
  WriteSettings("en", 0);
  {
    auto form = Start();
    EXPECT_TRUE(Ask::asked().empty());
    form->move(33, 44);
    form->resize(900, 700);
    form->Grid.SetColWidth(3, 210);
    form->Grid.SetColWidth(7, 90);
    form->mDE->trigger();
    FillTable(form->Grid, kThreeAddons);
    CloseAndWait(*form);
  }
  Language = "en";
  auto form = Start();
  EXPECT_TRUE(Ask::asked().empty());
  EXPECT_EQ(form->x(), 33);
  EXPECT_EQ(form->y(), 44);
  EXPECT_EQ(form->width(), 900);
  EXPECT_EQ(form->height(), 700);
  EXPECT_EQ(form->Grid.ColWidth(3), 210);
  EXPECT_EQ(form->Grid.ColWidth(7), 90);
  EXPECT_EQ(form->StringGrid1->columnWidth(3), 210);
  EXPECT_EQ(Language, "de");
  EXPECT_TRUE(form->mDE->isChecked());
  EXPECT_FALSE(form->mEN->isChecked());
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Alpha", "Bravo", "ElvUI"}));
  EXPECT_EQ(form->Grid.Cell(7, 2), "New");
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatStart") + "3");
  // The Update command is off after every start.
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());
  EXPECT_FALSE(form->mUpdateAddons->isEnabled());
}

TEST_F(MainWindowTest, DamagedDatabaseStartsEmptyAndKeepsTheFileAsNewestBackup) {
  WriteSettings("en", 0);
  const std::string damaged = "<?xml version=\"1.0\"?><CONFIG><grid><content><cells>";
  WriteFile(app_.appFolder() + "addondb.xml", damaged);
  auto form = Start();

  auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].title, "Error");
  EXPECT_TRUE(errors[0].text.contains(QString::fromStdString(app_.appFolder())));
  EXPECT_EQ(errors[0].text, ErrorLoadDBText());

  EXPECT_EQ(form->Grid.RowCount(), 1);
  EXPECT_EQ(form->Grid.ColCount(), 8);
  for (std::size_t i = 0; i < kColumnTitleKeys.size(); ++i)
    EXPECT_EQ(form->Grid.Columns()[i].Title, LangUtf8(kColumnTitleKeys[i]));
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatStart") + "0");

  // addondb.xml now holds the empty table; the damaged file is the newest backup.
  TStringGrid reloaded;
  InitAddonTable(reloaded);
  LoadAddonDB(reloaded);
  EXPECT_EQ(reloaded.RowCount(), 1);
  const std::string count = ReadFile(app_.appFolder() + "backupcount.ini");
  bool found = false;
  for (int n = 1; n <= MaxBackupNumber; ++n) {
    const std::string backup = app_.appFolder() + "addondb.xml." + std::to_string(n);
    if (FileExists(backup) && ReadFile(backup) == damaged) {
      found = true;
      EXPECT_NE(count.find(std::to_string(n)), std::string::npos) << count;
    }
  }
  EXPECT_TRUE(found);
}

// A database this program wrote loads at the next start, however little of its table the
// file holds: a table with many empty rows (the writer leaves them out) was once refused
// as damaged, and the recovery then stored an empty table over it.
TEST_F(MainWindowTest, SavedTableOfEmptyRowsLoadsAtTheNextStartAndIsStoredAgainUnchanged) {
  WriteSettings("en", 0);
  std::string saved;
  {
    auto form = Start();
    FillTable(form->Grid, kThreeAddons);
    form->Grid.SetRowCount(form->Grid.RowCount() + 2000);
    CloseAndWait(*form);
    saved = ReadFile(app_.appFolder() + "addondb.xml");
    ASSERT_NE(saved.find("rowcount=\"2004\""), std::string::npos);
  }
  auto form = Start();
  EXPECT_TRUE(Asked(Ask::Kind::Error).empty());
  EXPECT_EQ(form->Grid.RowCount(), 2004);
  EXPECT_EQ(form->StringGrid1->model()->rowCount(), 2003);  // the title row is the header
  EXPECT_EQ(form->Grid.Cell(3, 2), "Bravo");
  CloseAndWait(*form);
  EXPECT_EQ(ReadFile(app_.appFolder() + "addondb.xml"), saved);
}

TEST_F(MainWindowTest, DamagedDatabaseOnFirstStartFallsBackToTheStoredLanguage) {
  WriteFile(app_.appFolder() + "addondb.xml", "this is not a table file");
  Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::No), Ask::Answer::Button(QMessageBox::Ok),
                       Ask::Answer::Folder(QString::fromStdString(addons_.path()))});
  auto form = Start();
  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 1u);
  // No settings file held a language, so the recovery goes back to English.
  EXPECT_EQ(Language, "en");
  EXPECT_TRUE(form->mEN->isChecked());
  EXPECT_EQ(form->mFile->title(), LangText("LangMnuFile"));
}

TEST_F(MainWindowTest, StartWritesTheLogStartLines) {
  WriteSettings("en", 0);
  {
    TStringGrid g;
    InitAddonTable(g);
    FillTable(g, kThreeAddons);
    SaveAddonDB(g);
  }
  auto form = Start();
  const auto lines = Lines(ReadFile(LogFileName()));
  ASSERT_GE(lines.size(), 3u);
  const std::size_t n = lines.size();
  EXPECT_EQ(lines[n - 3], std::string(60, '='));
  EXPECT_TRUE(EndsWith(lines[n - 2], "] " + LangUtf8("LangStatLogStart") + " " +
                                         LangUtf8("LangStatStart") + "3"))
      << lines[n - 2];
  EXPECT_EQ(lines[n - 1], std::string(60, '-'));
}

TEST_F(MainWindowTest, ClosingShowsAllRowsAndStoresTableSettingsAndLogEnd) {
  WriteSettings("en", 0);
  auto form = Start();
  FillTable(form->Grid, kThreeAddons);
  form->txtFilterText->setText("bravo");  // hides rows 1 and 3
  ASSERT_EQ(form->Grid.RowHeight(1), 0);
  form->resize(850, 640);
  CloseAndWait(*form);

  TStringGrid reloaded;
  InitAddonTable(reloaded);
  LoadAddonDB(reloaded);
  ASSERT_EQ(reloaded.RowCount(), 4);
  for (int r = 1; r < 4; ++r) EXPECT_GT(reloaded.RowHeight(r), 0) << r;
  EXPECT_EQ(Names(reloaded), (std::vector<std::string>{"Alpha", "Bravo", "ElvUI"}));

  auto st = ReadSettings();
  EXPECT_EQ(st.width, 850);
  EXPECT_EQ(st.height, 640);
  EXPECT_EQ(st.folder, addons_.path());

  const auto lines = Lines(ReadFile(LogFileName()));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(EndsWith(lines.back(), "] " + LangUtf8("LangStatLogEnd") + "  ")) << lines.back();
}

TEST_F(MainWindowTest, ClosingWaitsForARunAndItsOverlay) {
  WriteSettings("en", 0);
  auto form = Start();
  form->TimerAniRun->start();  // a run is going, or its totals are still shown
  EXPECT_FALSE(form->close());
  Pump(400);
  EXPECT_FALSE(form->closedForGood());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(FileExists(app_.appFolder() + "addondb.xml.1"));  // nothing stored yet
  form->TimerAniRun->stop();
  ASSERT_TRUE(WaitUntil([&] { return form->closedForGood(); }));
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, ClosingWithAnimationsWaitsForTheWave) {
  WriteSettings("en", 1);
  auto form = Start();
  EXPECT_TRUE(GnomeAnimationsOn);
  EXPECT_TRUE(form->TimerAniWave->isActive());  // the greeting wave
  ASSERT_TRUE(WaitUntil([&] { return !form->TimerAniWave->isActive(); }));
  EXPECT_FALSE(form->panGnomeWave->isVisible());
  EXPECT_EQ(WaveTicks, 0);

  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->TimerAniWave->isActive());  // the farewell wave
  ASSERT_TRUE(WaitUntil([&] { return WaveTicks > 0; }));
  EXPECT_FALSE(form->closedForGood());
  ASSERT_TRUE(WaitUntil([&] { return form->closedForGood(); }));
  EXPECT_FALSE(form->TimerAniWave->isActive());
  EXPECT_EQ(WaveTicks, 0);
}

TEST_F(MainWindowTest, ExitEntryClosesTheWindow) {
  WriteSettings("en", 0);
  auto form = Start();
  form->mExit->trigger();
  ASSERT_TRUE(WaitUntil([&] { return form->closedForGood(); }));
  EXPECT_TRUE(FileExists(app_.appFolder() + "addondb.xml"));
}

TEST_F(MainWindowTest, ColumnTitlesFollowTheLanguageNotTheFile) {
  WriteSettings("de", 0);
  {
    TStringGrid g;
    InitAddonTable(g);
    g.SetColumnTitle(2, "Name as saved");
    FillTable(g, kThreeAddons);
    SaveAddonDB(g);
  }
  auto form = Start();
  ASSERT_EQ(Language, "de");
  for (std::size_t i = 0; i < kColumnTitleKeys.size(); ++i)
    EXPECT_EQ(form->Grid.Columns()[i].Title, LangUtf8(kColumnTitleKeys[i]));
  form->Grid.SetColumnTitle(2, "Stale");
  form->mOpenDB->trigger();
  EXPECT_EQ(form->Grid.Columns()[2].Title, LangUtf8("LangColAddonName"));
}

// A settings file that cannot be read (here a folder stands in its place) is reported, and
// the rest of the start still runs with the default settings: texts, table, database. The
// close then leaves the settings alone and stores the table that was read.
TEST_F(MainWindowTest, UnreadableSettingsStillBuildTheWindowAndLoadTheDatabase) {
  {
    TStringGrid g;
    InitAddonTable(g);
    SetLanguage("en");  // titles as the window writes them, for the byte check below
    for (std::size_t i = 0; i < kColumnTitleKeys.size(); ++i)
      g.SetColumnTitle(static_cast<int>(i), LangUtf8(kColumnTitleKeys[i]));
    FillTable(g, kThreeAddons);
    SaveAddonDB(g);
  }
  const std::string config = app_.appFolder() + "config.ini";
  const std::string database = app_.appFolder() + "addondb.xml";
  ASSERT_TRUE(ForceDirectories(config));
  const std::string databaseBefore = ReadFile(database);

  auto form = Start();
  auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].text.contains("config.ini")) << Utf8(errors[0].text);
  EXPECT_TRUE(Asked(Ask::Kind::Question).empty());  // not taken for a first start
  EXPECT_TRUE(Asked(Ask::Kind::Folder).empty());

  // The texts are in place, in the default language.
  EXPECT_EQ(Language, "en");
  EXPECT_TRUE(form->mEN->isChecked());
  EXPECT_EQ(form->Grid.Columns()[1].Title, LangUtf8("LangColAddonUrl"));
  EXPECT_NE(form->Grid.Columns()[1].Title, "LangColAddonUrl");
  EXPECT_EQ(form->lblUpdateAddons->text(), LangText("LangDescUpdAdd"));
  EXPECT_FALSE(form->lblUpdateAddons->text().isEmpty());
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());
  EXPECT_FALSE(form->mUpdateAddons->isEnabled());
  // The defaults stand in for the settings.
  EXPECT_EQ(form->width(), 800);
  EXPECT_EQ(form->Grid.ColWidth(2), 175);
  EXPECT_EQ(AddonDir, kAddonsFolderNotDefined);
  // The database was loaded.
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Alpha", "Bravo", "ElvUI"}));
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatStart") + "3");

  CloseAndWait(*form);
  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 1u);  // the close did not even try config.ini
  EXPECT_TRUE(std::filesystem::is_directory(config));
  EXPECT_TRUE(std::filesystem::is_empty(config));
  EXPECT_EQ(ReadFile(database), databaseBefore);
}

// A database file that cannot be read is not the damaged file of the start-up recovery: it
// may still hold the whole list, so nothing is written over it, neither at start nor at close.
TEST_F(MainWindowTest, UnreadableDatabaseIsReportedAndNeverWrittenOver) {
  WriteSettings("en", 0);
  const std::string database = app_.appFolder() + "addondb.xml";
  ASSERT_TRUE(ForceDirectories(database));
  WriteFile(database + "/keep.txt", "the user's list");

  auto form = Start();
  auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].text.contains("addondb.xml")) << Utf8(errors[0].text);
  EXPECT_NE(errors[0].text, ErrorLoadDBText());  // no promise of a fresh database
  EXPECT_EQ(form->Grid.RowCount(), 1);
  EXPECT_EQ(form->Grid.ColCount(), 8);
  EXPECT_EQ(form->Grid.Columns()[2].Title, LangUtf8("LangColAddonName"));
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatStart") + "0");

  // Settings changed from the menu are still stored; the database is not.
  form->mShowGnomeAnimations->trigger();
  CloseAndWait(*form);
  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 1u);
  EXPECT_EQ(ReadFile(database + "/keep.txt"), "the user's list");
  EXPECT_FALSE(FileExists(app_.appFolder() + "backupcount.ini"));  // no rotation ran
  EXPECT_FALSE(FileExists(database + ".1"));
  EXPECT_EQ(ReadSettings().animations, 1);
}

// Files the user may not read (here both, no read permission): each is reported, and neither
// is written over, at start or at close. Root reads every file, so as root the test runs
// itself again as another user, whose run does the work.
TEST_F(MainWindowTest, FilesWithoutReadPermissionAreNeverWrittenOver) {
  if (geteuid() == 0) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {"--reuid=65534", "--regid=65534", "--clear-groups",
                 QCoreApplication::applicationFilePath(),
                 "--gtest_filter=MainWindowTest.FilesWithoutReadPermissionAreNeverWrittenOver"});
    ASSERT_TRUE(child.waitForFinished(90000));
    const std::string out = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  WriteSettings("de", 0);
  {
    TStringGrid g;
    InitAddonTable(g);
    FillTable(g, kThreeAddons);
    SaveAddonDB(g);
  }
  const std::string config = app_.appFolder() + "config.ini";
  const std::string database = app_.appFolder() + "addondb.xml";
  const std::string configBefore = ReadFile(config);
  const std::string databaseBefore = ReadFile(database);
  ASSERT_EQ(chmod(config.c_str(), 0), 0);
  ASSERT_EQ(chmod(database.c_str(), 0), 0);

  auto form = Start();
  const auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].text.contains("config.ini")) << Utf8(errors[0].text);
  EXPECT_TRUE(errors[1].text.contains("addondb.xml")) << Utf8(errors[1].text);
  EXPECT_TRUE(Asked(Ask::Kind::Question).empty());
  EXPECT_EQ(form->Grid.RowCount(), 1);

  // Saving on the user's command does not replace them either: the box says why.
  form->mSaveOptions->trigger();
  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 3u);
  form->mSaveDB->trigger();
  ASSERT_EQ(Asked(Ask::Kind::Error).size(), 4u);
  EXPECT_TRUE(Asked(Ask::Kind::Error)[3].text.contains("cannot be read"));
  CloseAndWait(*form);
  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 4u);

  ASSERT_EQ(chmod(config.c_str(), 0600), 0);
  ASSERT_EQ(chmod(database.c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(config), configBefore);
  EXPECT_EQ(ReadFile(database), databaseBefore);
  EXPECT_FALSE(FileExists(database + ".1"));
}

namespace {

// Every entry below root with what it holds (files by their bytes, folders as "<dir>",
// links as "-> target"), links not followed.
std::map<std::string, std::string> FolderContents(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) out[rel] = "<dir>";
    else out[rel] = ReadFile(it->path().string());
  }
  return out;
}

}  // namespace

// A kill between the two renames of a replacement (on a file system that cannot exchange
// two folders) leaves the addon's folder aside, with the record of its name beside it. The
// game must find the addon again after the next start, without waiting for an install:
// the folder is settled as soon as the window knows it, however it came to know it.
TEST_F(MainWindowTest, AnAddonLeftAsideIsPutBackOnceTheFolderIsKnown) {
  const std::map<std::string, std::string> leftAside = {
      {".pellmarch-aside-Ab12Cd", "<dir>"},
      {".pellmarch-aside-Ab12Cd/A.toc", "## Title: A\n"},
      {".pellmarch-aside-Ab12Cd/libs", "<dir>"},
      {".pellmarch-aside-Ab12Cd/libs/x.lua", "print('x')\n"},
      {".pellmarch-name-Ab12Cd", "A"},
      {"C", "<dir>"},
      {"C/C.toc", "## Title: C\n"}};
  const std::map<std::string, std::string> putBack = {
      {"A", "<dir>"},           {"A/A.toc", "## Title: A\n"}, {"A/libs", "<dir>"},
      {"A/libs/x.lua", "print('x')\n"}, {"C", "<dir>"},      {"C/C.toc", "## Title: C\n"}};
  enum Way { kStoredSettings, kFirstStart, kMenu };
  for (const Way way : {kStoredSettings, kFirstStart, kMenu}) {
    SCOPED_TRACE(way == kStoredSettings ? "stored settings"
                  : way == kFirstStart  ? "first start"
                                        : "chosen from the menu");
    std::filesystem::remove_all(app_.appFolder());
    std::filesystem::remove_all(addons_.path());
    for (const auto& [path, bytes] : leftAside)
      if (bytes == "<dir>") std::filesystem::create_directories(addons_ / path);
      else WriteFile(addons_ / path, bytes);
    TempDir otherFolder;

    if (way == kStoredSettings) WriteSettings();
    if (way == kFirstStart)
      Ask::setNextAnswers({Ask::Answer::Button(QMessageBox::Yes),
                           Ask::Answer::Button(QMessageBox::Ok),
                           Ask::Answer::Folder(QString::fromStdString(addons_.path()))});
    if (way == kMenu) WriteSettings("en", 0, otherFolder.path());
    auto form = Start();
    if (way == kMenu) {
      EXPECT_EQ(FolderContents(addons_.path()), leftAside);  // not the folder in use yet
      Ask::setNextAnswers({Ask::Answer::Folder(QString::fromStdString(addons_.path()))});
      form->mSelectAddonDirectory->trigger();
      ASSERT_EQ(Utf8(AddonDir), addons_.path());
    }
    EXPECT_EQ(FolderContents(addons_.path()), putBack);
    CloseAndWait(*form);
    EXPECT_EQ(FolderContents(addons_.path()), putBack);
  }
}

// Work files that killed saves, downloads, log archivings and addon replacements left are
// cleared at the start; the user's files that merely look like them are not touched.
TEST_F(MainWindowTest, StartClearsTheWorkFilesOfKilledRunsAndNothingElse) {
  WriteSettings();
  // In the AddOns folder: a killed replacement's copy, beside the user's own folders and a
  // link whose names only look like a replacement's work names.
  WriteFile(addons_ / ".pellmarch-copy-Ab12Cd/A.toc", "half a copy");
  TempDir linked;
  WriteFile(linked / "mine.lua", "named by a link");
  const std::map<std::string, std::string> addonsKept = {
      {".pellmarch-copy-mine", "<dir>"},
      {".pellmarch-copy-mine/notes.txt", "the user's own copy"},
      {".pellmarch-copy-abcde", "<dir>"},
      {".pellmarch-copy-abcde/x.lua", "five letters"},
      {".pellmarch-copy-abcdefg", "<dir>"},
      {".pellmarch-copy-abcdefg/x.lua", "seven letters"},
      {".pellmarch-copy-Lk9Lk9", "-> " + linked.path()},
      {".pellmarch-aside-mine", "<dir>"},
      {".pellmarch-aside-mine/A.toc", "an aside folder of the user's"},
      {".pellmarch-name-mine", "A"},
      {".pellmarch-new-MyNotes", "<dir>"},
      {".pellmarch-new-MyNotes/notes.txt", "the user's notes"},
      {".pellmarch-old-C", "<dir>"},
      {".pellmarch-old-C/C.toc", "## Title: C, kept by the user\n"},
      {".pellmarch-old-Journal", "<dir>"},
      {".pellmarch-old-Journal/2026.txt", "the user's journal"},
      {"C", "<dir>"},
      {"C/C.toc", "## Title: C\n"}};
  for (const auto& [name, bytes] : addonsKept) {
    if (bytes == "<dir>") std::filesystem::create_directories(addons_ / name);
    else if (bytes.rfind("-> ", 0) == 0)
      std::filesystem::create_symlink(bytes.substr(3), addons_ / name);
    else WriteFile(addons_ / name, bytes);
  }
  const std::string root = app_.appFolder();
  const std::string archive(3 << 20, 'z');  // a half-downloaded archive of some size
  const std::vector<std::string> workFiles = {
      ".tmp-Ab12Cd", "download/.tmp-Qw3rTy", "logfiles/.tmp-9x8Y7z",
      "logfiles/archive/pmr.log.zip.3ouvfc", "logfiles/archive/pmr.log.1.zip.k0bg6b"};
  for (const std::string& name : workFiles) WriteFile(root + name, archive);
  WriteFile(root + "download/.unpack-Ab12Cd/A/A.toc", "## Title: A\n");
  const std::map<std::string, std::string> lookalikes = {
      {"notes.tmp-old", "notes"},
      {".tmp-ab", "short"},
      {"download/.tmp-abcdef.txt", "text"},
      {"download/.tmp-abcdef/kept.txt", "a folder of the user's"},
      {"logfiles/archive/pmr.log.zip", "PK archive"},
      {"logfiles/archive/pmr.log.1.zip", "PK archive 1"}};
  for (const auto& [name, bytes] : lookalikes) WriteFile(root + name, bytes);

  auto form = Start();
  for (const std::string& name : workFiles) EXPECT_FALSE(FileExists(root + name)) << name;
  EXPECT_FALSE(DirExists(root + "download/.unpack-Ab12Cd"));
  for (const auto& [name, bytes] : lookalikes) EXPECT_EQ(ReadFile(root + name), bytes) << name;
  EXPECT_EQ(FolderContents(addons_.path()), addonsKept);
  EXPECT_EQ(form->Grid.RowCount(), 1);  // the start itself went on as always
  EXPECT_TRUE(Asked(Ask::Kind::Error).empty());

  CloseAndWait(*form);
  for (const auto& [name, bytes] : lookalikes) EXPECT_EQ(ReadFile(root + name), bytes) << name;
  EXPECT_EQ(FolderContents(addons_.path()), addonsKept);
  EXPECT_EQ(ReadFile(linked / "mine.lua"), "named by a link");
  EXPECT_TRUE(FileExists(root + "addondb.xml"));
  EXPECT_TRUE(FileExists(root + "logfiles/pmr.log"));
}

// A database saved while a filter hid rows (by an earlier version, from the File menu or by
// an adding) holds those rows at height 0, and a damaged or hand-written one may give the
// title row, the measure every shown row takes, the height 0. At the start no filter is
// set, so every row is shown, the title row at the default height, and every save from
// then on stores no row hidden.
TEST_F(MainWindowTest, RowsStoredHiddenAreShownAtTheStartAndSavedShown) {
  struct Case {
    const char* what;
    std::vector<int> hiddenRows;
  };
  for (const Case& c : {Case{"rows saved hidden", {1, 3}}, Case{"a title row at height 0", {0, 2}}}) {
    SCOPED_TRACE(c.what);
    WriteSettings("en", 0);
    const std::string database = app_.appFolder() + "addondb.xml";
    {
      TStringGrid g;
      InitAddonTable(g);
      FillTable(g, kThreeAddons);
      for (int r : c.hiddenRows) g.SetRowHeight(r, 0);
      SaveAddonDB(g);
    }
    ASSERT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 2u);

    auto form = Start();
    QApplication::processEvents();
    ASSERT_EQ(Names(form->Grid), (std::vector<std::string>{"Alpha", "Bravo", "ElvUI"}));
    EXPECT_EQ(form->Grid.RowHeight(0), form->Grid.DefaultRowHeight());
    for (int r = 1; r < 4; ++r) {
      EXPECT_EQ(form->Grid.RowHeight(r), form->Grid.RowHeight(0)) << r;
      EXPECT_FALSE(form->StringGrid1->isRowHidden(r - 1)) << r;
    }
    EXPECT_EQ(ExpectTheTableShowsTheFilterBox(*form),
              (std::vector<std::string>{"Alpha", "Bravo", "ElvUI"}));
    EXPECT_FALSE(form->panFilter->isVisible());
    EXPECT_TRUE(form->txtFilterText->text().isEmpty());
    EXPECT_FALSE(FilterActive);
    EXPECT_FALSE(form->lblFilter->font().bold());
    EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatStart") + "3");

    form->mSaveDB->trigger();
    EXPECT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 0u);
    CloseAndWait(*form);
    EXPECT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 0u);
    TStringGrid stored;
    InitAddonTable(stored);
    LoadAddonDB(stored);
    ASSERT_EQ(Names(stored), (std::vector<std::string>{"Alpha", "Bravo", "ElvUI"}));
    for (int r = 0; r < stored.RowCount(); ++r) EXPECT_FALSE(stored.HasOwnRowHeight(r)) << r;
  }
}
