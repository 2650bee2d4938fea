// The window's commands: database and option entries, the language switch, the command
// set, showing a dialog centred, resizing, sorting and the legend.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <thread>
#include <QToolButton>

#include "AtomicFile.h"
#include "GuiTestSupport.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uGridView.h"
#include "ulanguage.h"

namespace {

const std::vector<TestAddon> kAddons = {
    {"1", "https://www.curseforge.com/wow/addons/bravo", "Bravo", "1.0", "l1", "Curseforge", "Ok"},
    {"0", "https://www.curseforge.com/wow/addons/charlie", "Charlie", "2.0", "l2", "Curseforge", ""},
    {"1", "https://www.curseforge.com/wow/addons/alpha", "Alpha", "3.0", "l3", "Curseforge", "New"},
};

}  // namespace

TEST_F(MainWindowTest, MenuSavesAndLoadsTheDatabase) {
  WriteSettings("en", 0);
  auto form = Start();
  FillTable(form->Grid, kAddons);
  form->mSaveDB->trigger();
  EXPECT_EQ(form->StatusBar1->panelText(0),
            LangText("LangStatSavedDB") + " " + LangText("LangAddonsTotal") + "3");

  form->Grid.SetRowCount(2);
  form->mOpenDB->trigger();
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
  EXPECT_EQ(TotalAddons, 3);
  EXPECT_EQ(form->StatusBar1->panelText(0),
            LangText("LangStatLoadedDB") + " " + LangText("LangAddonsTotal") + "3");
  EXPECT_TRUE(Asked(Ask::Kind::Error).empty());
}

// A damaged file from the menu shows its error and leaves the table as it was, columns and
// rows, in the grid and in the view; the close then stores that table, and the damaged file
// goes into the backups.
TEST_F(MainWindowTest, LoadingADamagedDatabaseFromTheMenuKeepsTheTable) {
  WriteSettings("en", 0);
  auto form = Start();
  FillTable(form->Grid, kAddons);
  form->StatusBar1->setPanelText(0, "before");
  const std::string damaged = "<?xml version=\"1.0\"?><CONFIG><grid version=\"3\"><saveoptions";
  WriteFile(app_.appFolder() + "addondb.xml", damaged);

  form->mOpenDB->trigger();
  auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].text.isEmpty());
  EXPECT_EQ(form->StatusBar1->panelText(0), "before");  // the rest of the handler is skipped
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Grid.ColCount(), 8);
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
  EXPECT_EQ(form->StringGrid1->model()->columnCount(), 8);
  EXPECT_EQ(form->StringGrid1->model()->rowCount(), 3);

  CloseAndWait(*form);
  TStringGrid reloaded;
  InitAddonTable(reloaded);
  LoadAddonDB(reloaded);
  EXPECT_EQ(reloaded.ColCount(), 8);
  EXPECT_EQ(Names(reloaded), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
  EXPECT_EQ(ReadFile(app_.appFolder() + "addondb.xml.1"), damaged);
}

// A good file from the menu replaces the table in the grid and the view, and the table keeps
// working as the window's (sorting by a title click); a missing file is created from the
// table as it stands, which stays.
TEST_F(MainWindowTest, LoadingFromTheMenuTakesOverTheFileOrCreatesIt) {
  WriteSettings("en", 0);
  auto form = Start();
  {
    TStringGrid g;
    InitAddonTable(g);
    FillTable(g, kAddons);
    SaveAddonDB(g);
  }
  form->mOpenDB->trigger();
  EXPECT_TRUE(Asked(Ask::Kind::Error).empty());
  EXPECT_EQ(form->StringGrid1->model()->rowCount(), 3);
  form->StringGrid1->horizontalHeader()->sectionClicked(3);
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(form->StringGrid1->model()->index(0, 3).data().toString(), "Alpha");

  std::remove((app_.appFolder() + "addondb.xml").c_str());
  form->Grid.SetRowCount(2);
  form->mOpenDB->trigger();
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Alpha"}));
  TStringGrid created;
  InitAddonTable(created);
  LoadAddonDB(created);
  EXPECT_EQ(Names(created), (std::vector<std::string>{"Alpha"}));
}

// What the database stores never depends on the filter: File > Save under a filter stores
// every row shown and leaves the table as the box says. File > Open shows the loaded rows as
// the box says, whatever heights the file held (rows an older save stored hidden, a title
// row of height 0, which would hide every row shown at its height); a missing file is made
// from the table with its rows shown. The close stores them shown too.
TEST_F(MainWindowTest, SavingAndOpeningUnderAFilterStoreRowsShownAndShowWhatTheBoxSays) {
  WriteSettings("en", 0);
  auto form = Start();
  const std::string database = app_.appFolder() + "addondb.xml";
  FillTable(form->Grid, kAddons);
  form->txtFilterText->setText("bravo");
  form->mSaveDB->trigger();
  EXPECT_EQ(form->StatusBar1->panelText(0),
            LangText("LangStatSavedDB") + " " + LangText("LangAddonsTotal") + "3");
  EXPECT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 0u);
  EXPECT_EQ(ExpectTheTableShowsTheFilterBox(*form), (std::vector<std::string>{"Bravo"}));

  struct Case {
    const char* what;
    QString filter;
    std::vector<int> hiddenInFile;  // rows the file holds at height 0, the title row 0
    std::vector<std::string> shown;
  } cases[] = {
      {"rows stored hidden, empty box", "", {1, 3}, {"Bravo", "Charlie", "Alpha"}},
      {"rows stored hidden, a filter", "charlie", {2}, {"Charlie"}},
      {"a title row of height 0", "", {0}, {"Bravo", "Charlie", "Alpha"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TStringGrid g;
      InitAddonTable(g);
      FillTable(g, kAddons);
      for (int r : c.hiddenInFile) g.SetRowHeight(r, 0);
      SaveAddonDB(g);
    }
    ASSERT_EQ(Occurrences(ReadFile(database), " height=\"0\""), c.hiddenInFile.size());
    form->txtFilterText->setText(c.filter);
    form->Grid.SetRowCount(2);
    form->mOpenDB->trigger();
    EXPECT_TRUE(Asked(Ask::Kind::Error).empty());
    EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
    EXPECT_EQ(form->txtFilterText->text(), c.filter);
    EXPECT_EQ(ExpectTheTableShowsTheFilterBox(*form), c.shown);
    EXPECT_EQ(form->Grid.RowHeight(0), form->Grid.DefaultRowHeight());
    EXPECT_EQ(form->StatusBar1->panelText(0),
              LangText("LangStatLoadedDB") + " " + LangText("LangAddonsTotal") + "3");
  }

  std::remove(database.c_str());
  form->txtFilterText->setText("alpha");
  form->mOpenDB->trigger();
  EXPECT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 0u);
  EXPECT_EQ(ExpectTheTableShowsTheFilterBox(*form), (std::vector<std::string>{"Alpha"}));

  CloseAndWait(*form);
  EXPECT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 0u);
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  EXPECT_EQ(Names(stored), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
  for (int r = 0; r < stored.RowCount(); ++r) EXPECT_FALSE(stored.HasOwnRowHeight(r)) << r;
}

TEST_F(MainWindowTest, LanguageEntriesApplyAllTextsAndStoreTheChoice) {
  WriteSettings("en", 0);
  auto form = Start();
  SetLanguage("en");
  const QString englishFile = LangText("LangMnuFile");

  form->mDE->trigger();
  EXPECT_EQ(Language, "de");
  EXPECT_TRUE(form->mDE->isChecked());
  EXPECT_FALSE(form->mEN->isChecked());
  EXPECT_EQ(ReadSettings().language, "de");
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatSavedSettings"));
  EXPECT_EQ(form->StatusBar2->panelText(0), LangText("LangStatusbarAddonText") + AddonDir);

  const std::pair<QString, const char*> texts[] = {
      {form->mFile->title(), "LangMnuFile"},
      {form->mOpenDB->text(), "LangMnuOpen"},
      {form->mUpdateAddons->text(), "LangMnuUpdAdd"},
      {form->mLanguage->title(), "LangMnuLanguage"},
      {form->mSaveOptions->text(), "LangMnuSaveSettings"},
      {form->lblCheckForAddonUpdates->text(), "LangDescChkAddUpd"},
      {form->lblInfo->text(), "LangMnuInfo"},
      {form->cmdFilter->toolTip(), "LangLblFilter"},
      {form->cmdHelp->toolTip(), "LangMnuShortHelp"},
      {form->grpExplanation->title(), "LangGrpExpl"},
      {form->lblError->text(), "LangLblError"},
      {form->grpFilter->title(), "LangGrpFilter"},
      {form->txtFilterText->toolTip(), "LangFilterTextHint"},
      {form->txtFilterTextButton->toolTip(), "LangFilterTextButtonHint"},
      {form->pmOpenWebsite->text(), "LangPMnuOpenWebsite"},
      {form->pmRem->text(), "LangPMnuRemAddon"},
      {form->cmdConfirm->text(), "LangcmdConfirm"},
      {form->SelectAddonDirectoryDialog.Title, "LangSelAddonDirDialog"},
  };
  for (const auto& [shown, key] : texts) EXPECT_EQ(shown, LangText(key)) << key;
  for (std::size_t i = 0; i < kColumnTitleKeys.size(); ++i) {
    EXPECT_EQ(form->Grid.Columns()[i].Title, LangUtf8(kColumnTitleKeys[i]));
    EXPECT_EQ(form->StringGrid1->model()->headerData(static_cast<int>(i) + 1, Qt::Horizontal,
                                                     Qt::DisplayRole).toString(),
              LangText(kColumnTitleKeys[i]));
  }
  EXPECT_EQ(form->txtFilterTextButton->text(), "x");  // fixed
  EXPECT_EQ(form->windowTitle(), "Pellmarch 3.1.0");   // fixed
  const QString germanFile = form->mFile->title();

  form->mEN->trigger();
  EXPECT_EQ(Language, "en");
  EXPECT_FALSE(form->mDE->isChecked());
  EXPECT_TRUE(form->mEN->isChecked());
  EXPECT_EQ(form->mFile->title(), englishFile);
  EXPECT_EQ(ReadSettings().language, "en");
#ifdef PELLMARCH_TEST_CATALOGUE_DIR
  EXPECT_NE(germanFile, englishFile);  // with the catalogues, the two really differ
#endif

  // Choosing the language already set stores the settings again.
  form->StatusBar1->setPanelText(0, "x");
  form->mEN->trigger();
  EXPECT_TRUE(form->mEN->isChecked());
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatSavedSettings"));

  // An unknown code leaves both marks as they were.
  Language = "fr";
  form->ApplyLanguage();
  EXPECT_TRUE(form->mEN->isChecked());
  EXPECT_FALSE(form->mDE->isChecked());
}

TEST_F(MainWindowTest, OptionTogglesFlipTheMarkAndStoreAtOnce) {
  WriteSettings("en", 1);
  auto form = Start();
  ASSERT_TRUE(form->mShowGnomeAnimations->isChecked());
  form->mShowGnomeAnimations->trigger();
  EXPECT_FALSE(GnomeAnimationsOn);
  EXPECT_FALSE(form->mShowGnomeAnimations->isChecked());
  EXPECT_EQ(ReadSettings().animations, 0);
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatSavedSettings"));
  form->mShowGnomeAnimations->trigger();
  EXPECT_TRUE(GnomeAnimationsOn);
  EXPECT_TRUE(form->mShowGnomeAnimations->isChecked());
  EXPECT_EQ(ReadSettings().animations, 1);

  ASSERT_TRUE(form->mDirectInstall->isChecked());
  form->mDirectInstall->trigger();
  EXPECT_FALSE(DirectInstallOn);
  EXPECT_FALSE(form->mDirectInstall->isChecked());
  EXPECT_EQ(ReadSettings().directInstall, 0);
}

TEST_F(MainWindowTest, ChoosingTheFolderSetsBothStatusTextsAndWaitsForTheNextSave) {
  WriteSettings("en", 0);
  auto form = Start();
  const QString before = AddonDir;

  Ask::setNextAnswers({Ask::Answer::Cancel()});
  form->StatusBar2->setPanelText(0, "");
  form->mSelectAddonDirectory->trigger();
  EXPECT_EQ(AddonDir, before);
  EXPECT_EQ(form->StatusBar2->panelText(0), LangText("LangStatusbarAddonText") + before);
  EXPECT_EQ(form->StatusBar1->panelText(0), LangText("LangStatSetDirectory"));

  TempDir other;
  Ask::setNextAnswers({Ask::Answer::Folder(QString::fromStdString(other.path()))});
  form->mSelectAddonDirectory->trigger();
  EXPECT_EQ(Utf8(AddonDir), other.path());
  EXPECT_EQ(Utf8(form->StatusBar2->panelText(0)),
            Utf8(LangText("LangStatusbarAddonText")) + other.path());
  auto folders = Asked(Ask::Kind::Folder);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[1].title, LangText("LangSelAddonDirDialog"));
  EXPECT_EQ(ReadSettings().folder, addons_.path());  // not stored yet
  form->mSaveOptions->trigger();
  EXPECT_EQ(ReadSettings().folder, other.path());
}

// The message after choosing the folder points at the line that shows it, which lies above
// the message line.
TEST_F(MainWindowTest, TheFolderMessagePointsUpToTheFolderLine) {
  WriteSettings("en", 0);
  auto form = Start();
  ASSERT_LT(form->StatusBar2->geometry().bottom(), form->StatusBar1->geometry().top());
  struct Case {
    QAction* language;
    const char* text;
  };
  const Case cases[] = {
      {form->mEN, "The AddOns folder in use is shown above; it is stored with the settings."},
      {form->mDE,
       "Der verwendete AddOns-Ordner steht oben; er wird mit den Einstellungen gespeichert."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.language->trigger();
    Ask::setNextAnswers({Ask::Answer::Cancel()});
    form->mSelectAddonDirectory->trigger();
    EXPECT_EQ(Utf8(form->StatusBar1->panelText(0)), c.text);
  }
}

TEST_F(MainWindowTest, CommandSetSwitchesItsTwelveControls) {
  WriteSettings("en", 0);
  auto form = Start();
  std::vector<QWidget*> buttons = {form->cmdCheckForAddonUpdates, form->cmdAddNewAddon,
                                   form->cmdRemoveAddon, form->cmdFilter};
  std::vector<QAction*> entries = {form->mFile->menuAction(), form->mEdit->menuAction(),
                                   form->mAddons->menuAction(), form->mSelectAddonDirectory,
                                   form->mShowGnomeAnimations, form->mSaveOptions};
  std::vector<QAction*> outsideEntries = {form->mDE, form->mEN, form->mDirectInstall,
                                          form->mShortHelp, form->mInfo,
                                          form->mOptions->menuAction(), form->mHelp->menuAction()};
  std::vector<QWidget*> outsideButtons = {form->cmdHelp, form->cmdInfo};

  // After start-up: all on but Update.
  for (auto* b : buttons) EXPECT_TRUE(b->isEnabled()) << Utf8(b->objectName());
  for (auto* a : entries) EXPECT_TRUE(a->isEnabled()) << Utf8(a->objectName());
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());
  EXPECT_FALSE(form->mUpdateAddons->isEnabled());

  LastRunWasCheck = true;
  form->DisableCommandSet();
  for (auto* b : buttons) EXPECT_FALSE(b->isEnabled()) << Utf8(b->objectName());
  for (auto* a : entries) EXPECT_FALSE(a->isEnabled()) << Utf8(a->objectName());
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());
  EXPECT_FALSE(form->mUpdateAddons->isEnabled());
  for (auto* a : outsideEntries) EXPECT_TRUE(a->isEnabled()) << Utf8(a->objectName());
  for (auto* b : outsideButtons) EXPECT_TRUE(b->isEnabled()) << Utf8(b->objectName());

  form->EnableCommandSet();  // after a check run Update comes on too
  for (auto* b : buttons) EXPECT_TRUE(b->isEnabled());
  for (auto* a : entries) EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(form->cmdUpdateAddons->isEnabled());
  EXPECT_TRUE(form->mUpdateAddons->isEnabled());

  LastRunWasCheck = false;  // after an install run it stays off
  form->DisableCommandSet();
  form->EnableCommandSet();
  EXPECT_TRUE(form->cmdCheckForAddonUpdates->isEnabled());
  EXPECT_FALSE(form->cmdUpdateAddons->isEnabled());
  EXPECT_FALSE(form->mUpdateAddons->isEnabled());
}

TEST(DialogCentring, HalvesTowardZero) {
  struct Case {
    QRect form;
    QSize dialog;
    QPoint expected;
  };
  const Case cases[] = {
      {{100, 50, 400, 300}, {200, 100}, {200, 150}},
      {{100, 50, 400, 300}, {405, 310}, {98, 45}},  // -5 / 2 = -2, -10 / 2 = -5
      {{10, 10, 100, 100}, {101, 99}, {10, 10}},    // -1 / 2 = 0, 1 / 2 = 0
      {{-30, -20, 801, 601}, {200, 100}, {270, 230}},
      {{0, 0, 300, 200}, {1000, 900}, {-350, -350}},
  };
  for (const auto& c : cases) EXPECT_EQ(CenteredDialogPos(c.form, c.dialog), c.expected);
}

TEST_F(MainWindowTest, ShowingADialogCentredPlacesItOverTheWindow) {
  WriteSettings("en", 0);
  auto form = Start();
  QDialog dialog(form.get());
  dialog.setObjectName("probe");
  dialog.resize(300, 200);
  QRect shownAt;
  Ask::setDialogDriver([&](QDialog* d) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == d; }));
    shownAt = d->frameGeometry();
    d->reject();
  });
  form->ShowDialogCentred(&dialog);
  Ask::setDialogDriver(nullptr);
  EXPECT_EQ(shownAt.topLeft(), CenteredDialogPos(form->frameGeometry(), shownAt.size()));
  auto shown = Asked(Ask::Kind::Dialog);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "probe");
}

// As a person sees it: really shown, each dialog's frame is centred on the window's frame, at
// its first showing (before which its frame and, when it was never sized, its size are not
// yet known) as at the next.
TEST_F(MainWindowTest, ShownDialogsAreCentredFromTheirFirstShowing) {
  WriteSettings("en", 0);
  auto form = Start();
  form->show();
  ASSERT_TRUE(WaitUntil([&] { return form->windowHandle() && form->isVisible(); }));
  QDialog sized(form.get());
  sized.resize(300, 200);
  QDialog laidOut(form.get());
  auto* layout = new QVBoxLayout(&laidOut);
  layout->addWidget(new QLabel(QString(80, QChar('x')), &laidOut));
  layout->addWidget(new QLineEdit(&laidOut));
  std::vector<std::string> seen;
  Ask::setDialogDriver([&](QDialog* d) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == d; }));
    const QRect outer = d->frameGeometry();
    const QPoint want = CenteredDialogPos(form->frameGeometry(), outer.size());
    seen.push_back(std::to_string(outer.x() - want.x()) + "," + std::to_string(outer.y() - want.y()));
    d->reject();
  });
  for (int showing = 0; showing < 2; ++showing)
    for (QDialog* d : {&sized, &laidOut}) form->ShowDialogCentred(d);
  Ask::setDialogDriver(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>(4, "0,0"));
}

TEST_F(MainWindowTest, ResizingRepaintsTheHeaderAndFitsTheStatusBars) {
  WriteSettings("en", 0);
  auto form = Start();
  form->resize(1001, 700);
  QApplication::processEvents();
  const int w = form->centralWidget()->width();
  EXPECT_EQ(form->imgGradient->width(), w);
  EXPECT_EQ(form->imgGradient->height(), 56);
  const QImage pic = form->imgGradient->Picture.toImage();
  ASSERT_EQ(pic.size(), QSize(w, 56));
  EXPECT_EQ(QColor(pic.pixel(0, 0)), QColor(226, 224, 226));
  EXPECT_EQ(QColor(pic.pixel(w - 1, 55)), QColor(172, 170, 172));  // the line at the bottom
  const QColor middle(pic.pixel(w / 2, 27));
  EXPECT_LT(middle.red(), 226);
  EXPECT_GT(middle.red(), 209);
  EXPECT_EQ(form->StatusBar1->panelWidth(0), 500);
  EXPECT_EQ(form->StatusBar1->panelWidth(1), 500);
  EXPECT_EQ(form->ProgressBar1->width(), 470);
  EXPECT_EQ(form->StatusBar1->height(), 15);
  EXPECT_EQ(form->StringGrid1->y(), 56);
  EXPECT_EQ(form->StringGrid1->y() + form->StringGrid1->height(), form->StatusBar2->y());

  form->resize(850, 650);
  QApplication::processEvents();
  EXPECT_EQ(form->StatusBar1->panelWidth(0), 425);
  EXPECT_EQ(form->ProgressBar1->width(), 395);
  EXPECT_EQ(form->imgGradient->Picture.width(), form->centralWidget()->width());
}

TEST_F(MainWindowTest, ButtonRowFollowsTheDesign) {
  WriteSettings("en", 0);
  auto form = Start();
  const QToolButton* row[] = {form->cmdCheckForAddonUpdates, form->cmdUpdateAddons,
                              form->cmdAddNewAddon, form->cmdRemoveAddon,
                              form->cmdFilter, form->cmdHelp, form->cmdInfo};
  const int lefts[] = {12, 81, 150, 207, 276, 345, 402};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(row[i]->geometry(), QRect(lefts[i], 6, 45, 32)) << i;
    EXPECT_FALSE(row[i]->icon().isNull()) << i;
  }
  // Centred under its button (to the pixel: an odd width cannot split evenly).
  EXPECT_LE(std::abs(form->lblHelp->geometry().center().x() - form->cmdHelp->geometry().center().x()), 1);
  EXPECT_EQ(form->lblHelp->y(), 38);
  EXPECT_EQ(form->grpExplanation->pos(), QPoint(form->cmdHelp->x(), 56));
  EXPECT_EQ(form->panFilter->pos(), QPoint(form->cmdFilter->x(), 56));
  EXPECT_EQ(form->minimumSize(), QSize(800, 600));
  EXPECT_EQ(form->mSaveDB->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(form->mSelNone->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
  EXPECT_EQ(form->mUpdateAddons->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
}

// At the smallest window, in both languages, each caption is whole (the dots of "Über"
// included) inside the header strip, and neighbouring captions stay clearly apart: more than
// the blank between two words of one caption.
TEST_F(MainWindowTest, ButtonCaptionsStayWholeAndApartInBothLanguages) {
  WriteSettings("en", 0);
  auto form = Start();
  form->resize(form->minimumSize());
  QApplication::processEvents();
  QLabel* const captions[] = {form->lblCheckForAddonUpdates, form->lblUpdateAddons,
                              form->lblAddNewAddon, form->lblRemoveAddon, form->lblFilter,
                              form->lblHelp, form->lblInfo};
  for (QAction* language : {form->mDE, form->mEN}) {
    language->trigger();
    QApplication::processEvents();
    int previousRight = -1000;
    for (QLabel* l : captions) {
      SCOPED_TRACE(Utf8(Language) + " " + Utf8(l->text()));
      const QFontMetrics fm(l->font());
      EXPECT_LE(fm.height(), 10);  // the small font: 10 pixels from accent to descender
      // The ink of the text where the label draws it (centred, at the top of its contents).
      const QRect contents = l->contentsRect();
      const QRect ink = fm.boundingRect(l->text()).translated(
          contents.left() + (contents.width() - fm.horizontalAdvance(l->text())) / 2,
          contents.top() + fm.ascent());
      EXPECT_TRUE(l->rect().contains(ink)) << ink.top() << " " << ink.left();
      const QRect inStrip = ink.translated(l->pos());
      EXPECT_TRUE(QRect(0, 0, form->imgGradient->width(), 55).contains(inStrip));
      EXPECT_GE(inStrip.left() - previousRight, 2 * fm.horizontalAdvance(u' '));
      previousRight = inStrip.right();
    }
  }
}

// The folder dialog opens at the AddOns folder in use, or at the home folder while there is
// none (or it has gone), never at the working folder of the process.
TEST_F(MainWindowTest, FolderDialogOpensAtTheAddonsFolderOrHome) {
  WriteSettings("en", 0);
  auto form = Start();
  const QString gone = QString::fromStdString(addons_.path()) + "/gone";
  struct Case {
    QString addonDir;
    QString startsAt;
  };
  const Case cases[] = {{QString::fromStdString(addons_.path()), QString::fromStdString(addons_.path())},
                        {kAddonsFolderNotDefined, QDir::homePath()},
                        {gone, QDir::homePath()}};
  for (const Case& c : cases) {
    AddonDir = c.addonDir;
    Ask::clearAsked();
    Ask::setNextAnswers({Ask::Answer::Cancel()});
    form->mSelectAddonDirectory->trigger();
    const auto folders = Asked(Ask::Kind::Folder);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].text, c.startsAt) << Utf8(c.addonDir);
  }
}

// The language in force is told by its entry at a glance, in both styles: its flag carries a
// mark that changes many pixels strongly, not only a faint frame.
TEST_F(MainWindowTest, CheckedLanguageEntryStandsOutInEveryStyle) {
  WriteSettings("en", 0);
  auto form = Start();
  for (const char* styleName : {"Fusion", "Windows"}) {
    SCOPED_TRACE(styleName);
    std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(styleName)));
    ASSERT_TRUE(style);
    QMenu* menu = form->mLanguage;
    menu->setStyle(style.get());
    auto entryImage = [&] {
      menu->popup(QPoint(0, 0));
      QApplication::processEvents();
      // The front of the entry, where the check and the flag are; the caption after them
      // changes with the language.
      QRect front = menu->actionGeometry(form->mDE);
      front.setWidth(36);
      const QImage image = menu->grab(front).toImage();
      menu->hide();
      return image.convertToFormat(QImage::Format_RGB32);
    };
    form->mDE->trigger();
    ASSERT_TRUE(form->mDE->isChecked());
    const QImage checked = entryImage();
    form->mEN->trigger();
    ASSERT_FALSE(form->mDE->isChecked());
    const QImage unchecked = entryImage();
    ASSERT_EQ(checked.size(), unchecked.size());
    int strong = 0;
    for (int y = 0; y < checked.height(); ++y)
      for (int x = 0; x < checked.width(); ++x) {
        const QColor a = checked.pixelColor(x, y);
        const QColor b = unchecked.pixelColor(x, y);
        const int diff = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                   std::abs(a.blue() - b.blue())});
        if (diff > 100) ++strong;
      }
    EXPECT_GE(strong, 40);  // a faint frame alone changes about 15
    menu->setStyle(nullptr);
  }
}

TEST_F(MainWindowTest, ClicksOnTheNameTitleSortBothWays) {
  WriteSettings("en", 0);
  auto form = Start();
  FillTable(form->Grid, kAddons);
  QApplication::processEvents();
  QHeaderView* header = form->StringGrid1->horizontalHeader();
  const QPoint onName(header->sectionViewportPosition(3) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Charlie", "Bravo", "Alpha"}));

  form->mSortName->trigger();
  EXPECT_EQ(Names(form->Grid), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(form->Grid.Cell(0, r), std::to_string(r));
}

TEST_F(MainWindowTest, SelectAllAndNoneFromTheEditMenu) {
  WriteSettings("en", 0);
  auto form = Start();
  FillTable(form->Grid, kAddons);
  form->mSelAll->trigger();
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(form->Grid.Cell(1, r), "1");
  form->mSelNone->trigger();
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(form->Grid.Cell(1, r), "0");
}

TEST_F(MainWindowTest, LegendShowsOverTheHelpButtonUnlessTheFilterPanelIsOpen) {
  WriteSettings("en", 0);
  auto form = Start();
  QEvent enter(QEvent::Enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(form->cmdHelp, &enter);
  EXPECT_TRUE(form->grpExplanation->isVisible());
  QApplication::sendEvent(form->cmdHelp, &leave);
  EXPECT_FALSE(form->grpExplanation->isVisible());

  form->cmdFilter->click();
  ASSERT_TRUE(form->panFilter->isVisible());
  QApplication::sendEvent(form->cmdHelp, &enter);
  EXPECT_FALSE(form->grpExplanation->isVisible());
  EXPECT_EQ(form->grpExplanation->size(), QSize(278, 122));
}

TEST_F(MainWindowTest, AFailedSaveShowsItsMessageAndTheWindowGoesOn) {
  WriteSettings("en", 0);
  auto form = Start();
  // A folder where the settings file belongs: it can no longer be replaced.
  const std::string config = app_.appFolder() + "config.ini";
  std::remove(config.c_str());
  ASSERT_TRUE(ForceDirectories(config + "/"));
  form->StatusBar1->setPanelText(0, "before");
  form->mSaveOptions->trigger();
  auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].text.isEmpty());
  EXPECT_EQ(form->StatusBar1->panelText(0), "before");

  // Closing still stores the table and ends the log although the settings fail.
  FillTable(form->Grid, kAddons);
  CloseAndWait(*form);
  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 2u);
  TStringGrid reloaded;
  InitAddonTable(reloaded);
  LoadAddonDB(reloaded);
  EXPECT_EQ(reloaded.RowCount(), 4);
  const std::string log = ReadFile(LogFileName());
  EXPECT_NE(log.find(LangUtf8("LangStatLogEnd") + "  "), std::string::npos);
}

TEST_F(MainWindowTest, LogErrorBoxFromAWorkerIsShownOnTheMainThreadWhileItWaits) {
  WriteSettings("en", 0);
  auto form = Start();
  std::atomic<bool> done{false};
  std::atomic<bool> onMainThread{false};
  Ask::setOnAsk([&](const Ask::Record&) {
    onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  });
  std::thread worker([&] {
    ShowErrorBox("the log could not be saved");
    done = true;  // only after the box was answered
  });
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  worker.join();
  auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "the log could not be saved");
  EXPECT_TRUE(onMainThread);
}
