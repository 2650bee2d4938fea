// The change-log, about and short-help windows, opened through the main window's commands.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "SiteSettings.h"
#include "TestServer.h"
#include "TestSites.h"
#include "uAddonChanges.h"
#include "uAddonSites.h"
#include "uGridView.h"
#include "uHelp.h"
#include "uInfo.h"
#include "ulanguage.h"

namespace {

// A memo shows a CR LF as one line break.
QString AsShown(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// The main window with the three dialogs created as the program's entry creates them.
class DialogsTest : public MainWindowTest {
 protected:
  // Runs before every test. The window's site settings are saved here so they can be put back
  // later, and the row texts a right-click leaves in the globals are cleared so no earlier test's
  // values can pass a check.
  void SetUp() override {
    MainWindowTest::SetUp();
    savedSites_ = CurrentSiteSettings();
    // No row texts left over from an earlier right-click.
    PopupAddonName.clear();
    PopupAddonVersion.clear();
    PopupAddonURL.clear();
    PopupAddonChanges.clear();
    // Written before Start so that the window comes up in English with settings that are known in
    // advance.
    WriteSettings("en", 0);
    form_ = Start();
    // Each dialog takes the window as its parent, so resetting form_ in TearDown destroys all
    // three of them along with it.
    frmInfo = new TfrmInfo(form_.get());
    frmHelp = new TfrmHelp(form_.get());
    frmAddonChanges = new TfrmAddonChanges(form_.get());
  }
  void TearDown() override {
    // Hides a popup menu that a failed right-click step may have left open, before its window is
    // destroyed.
    if (form_) form_->popmnuMain->hide();
    form_.reset();  // the dialogs go with their parent
    // Once the window is gone, the globals would point at freed dialogs; nulling them keeps a
    // later test from reaching them.
    frmInfo = nullptr;
    frmHelp = nullptr;
    frmAddonChanges = nullptr;
    // Restored after the window is destroyed, so loopback hosts set by ChangeLogSites cannot reach
    // the next test.
    SetSiteSettings(savedSites_);
    MainWindowTest::TearDown();
  }

  // Right-clicks the row in the table and picks the change-log entry of its menu.
  void ShowChangesOf(int row) {
    // The model's rows start at the first addon, while the table counts addons from 1, hence row -
    // 1. The click lands in the centre of that row's cell in model column 3.
    auto* m = form_->StringGrid1->model();
    const QPoint p = form_->StringGrid1->visualRect(m->index(row - 1, 3)).center();
    // The right-click makes the row current and opens the popup menu. processEvents lets both
    // happen before the menu is hidden, so the change-log action acts on this row.
    QTest::mousePress(form_->StringGrid1->viewport(), Qt::RightButton, {}, p);
    QApplication::processEvents();
    form_->popmnuMain->hide();
    // The checks that follow read the dialog right after this call, so they rely on the page
    // having been read and shown by the time trigger returns.
    form_->pmAddonChanges->trigger();
  }

  SiteSettings savedSites_;
  std::unique_ptr<TForm1> form_;
};

// The two addon sites on loopback HTTPS servers of their own (so their domains differ),
// with pages shaped like the sites' addon pages.
struct ChangeLogSites {
  // The two servers give the two sites different hosts. The settings at the end of the constructor
  // point each site at its own server.
  TestServer wow{TestServer::kHttps};
  TestServer cf{TestServer::kHttps};
  // Counted on the server's thread and read on the test thread, hence atomic.
  std::atomic<int> wowReads{0};

  ChangeLogSites() {
    // The handler sees each request to the WoWInterface server before routing. It returns
    // Unhandled, so the registered pages are still served, and the handler only counts the
    // request.
    wow.server().set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++wowReads;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // A word processor's list markup, pasted into the change log twice.
    wow.Serve("/downloads/info4711-Bagger.html",
              "<html><head><title>Bagger : World of Warcraft AddOns</title></head><body>\n"
              "<div id=\"version\">Version: 2.4.1</div>\n"
              "<div id=\"changelog\"><div class=\"postmessage\">2.4.1\n"
              "<![if !supportLists]>/* list */>Sorting fixed\n"
              "<![if !supportLists]>/* list */>Bank tab</div></div>\n"
              "<div class=\"postmessage\">A comment further down</div>\n"
              "</body></html>");
    // A log without list markup. It fills the memo before the cases that find nothing, so each of
    // those has something to replace.
    wow.Serve("/downloads/info15-Plain.html",
              "<html><body><div id=\"changelog\"><div class=\"postmessage\">First release"
              "</div></div></body></html>");
    // The changelog block is present but holds no post, so this page yields no log.
    wow.Serve("/downloads/info16-Silent.html",
              "<html><body><div id=\"changelog\"></div></body></html>");
    // Answers 404, so the read fails.
    wow.Status("/downloads/info17-Gone.html", 404);
    // As the test's expected text shows, the two paragraphs join with no break, and the marker
    // becomes CR LF CR LF. The charset tag is there so the Ü arrives as UTF-8.
    cf.Serve("/wow/addons/quest-tracker/files",
             "<html><head><meta charset=\"utf-8\"></head><body><h3 class=\"text-primary-500 text-lg\">QuestTracker-10.2.5</h3>\n"
             "<div class=\"user-content min max-h-30 overflow-auto block\">"
             "<p>10.2.5</p><p>Über-frames fixed<![if !vml]>/* shape */>and moved</p></div>"
             "</body></html>");
    // Started only after every page is registered.
    wow.Start();
    cf.Start();
    // The loopback adjustments are applied first; the two hosts are then replaced by the servers'
    // own.
    SiteSettings s = LoopbackSiteSettings(CurrentSiteSettings());
    s.wowinterfaceHost = wow.host();
    s.curseforgeHost = cf.host();
    SetSiteSettings(s);
  }
};

}  // namespace

// ---------------------------------------------------------------- change log

TEST_F(DialogsTest, ChangeLogOfTheRightClickedRowIsReadFromItsPage) {
  // Declared inside the test so the servers live through every call below and stop at the test's
  // end, before TearDown restores the settings.
  ChangeLogSites sites;
  // The Curseforge row stores the addon's base address, and its log comes from the only path
  // served, base plus /files. The label still shows the stored address.
  FillTable(form_->Grid,
            {{"1", sites.wow.url("/downloads/info4711-Bagger.html"), "Bagger", "2.4.0", "l",
              "WoWInterface", "Ok"},
             {"0", sites.cf.url("/wow/addons/quest-tracker"), "Quest Tracker <b>", "?", "l",
              "Curseforge", ""}});
  QApplication::processEvents();
  struct Case {
    int row;
    std::string name, version, url;
    QString log;
  } cases[] = {
      {1, "Bagger", "2.4.0", sites.wow.url("/downloads/info4711-Bagger.html"),
       "2.4.1\n\r\n\r\nSorting fixed\n\r\n\r\nBank tab"},
      {2, "Quest Tracker <b>", "?", sites.cf.url("/wow/addons/quest-tracker"),
       "10.2.5Über-frames fixed\r\n\r\nand moved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowChangesOf(c.row);
    auto* w = frmAddonChanges;
    // The global keeps the page's CR LFs. The memo shows each CR LF as one break, so
    // "fixed\r\n\r\nand" is shown as "fixed\n\nand".
    EXPECT_EQ(PopupAddonChanges, c.log);
    EXPECT_EQ(w->memAddonChanges->toPlainText(), AsShown(c.log));
    EXPECT_EQ(w->windowTitle(), LangText("LangPMnuAddonChanges"));
    // The name comes back with its markup unchanged, as the cell held it.
    EXPECT_EQ(Utf8(w->lblAddonName->text()), c.name);
    EXPECT_EQ(Utf8(w->lblAddonVersion->text()), c.version);
    EXPECT_EQ(Utf8(w->lblAddonURL->text()), c.url);
    EXPECT_EQ(w->lblShortVersionInfo->text(), LangText("LangLblShortVersionInfo"));
    EXPECT_TRUE(w->memAddonChanges->isReadOnly());
  }
  // Each showing is recorded once, titled by the dialog's object name, so two rows give two
  // records.
  auto shown = Asked(Ask::Kind::Dialog);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "frmAddonChanges");

  // Every showing reads the page again.
  const int before = sites.wowReads;
  // Row 1's log is already in the memo. A count of one shows that the page was fetched again
  // rather than kept.
  ShowChangesOf(1);
  EXPECT_EQ(sites.wowReads - before, 1);
}

TEST_F(DialogsTest, ChangeLogThatCannotBeFoundShowsTheNothingFoundText) {
  ChangeLogSites sites;
  // Rows 1 to 4 each give no log: a page without posts, a 404, an ElvUI entry, and an address on
  // an unknown host with n/a texts.
  FillTable(form_->Grid,
            {{"1", sites.wow.url("/downloads/info16-Silent.html"), "Silent", "1", "l",
              "WoWInterface", ""},
             {"1", sites.wow.url("/downloads/info17-Gone.html"), "Gone", "1", "l", "WoWInterface",
              "Error"},
             {"1", ElvUIRepoURL(), "Elv / ElvUI", "13.0", "l", "ElvUI", ""},
             {"1", "https://unknown.example/addon", "n/a", "n/a", "n/a", "n/a", "Error"},
             {"1", sites.wow.url("/downloads/info15-Plain.html"), "Plain", "1", "l",
              "WoWInterface", ""}});
  QApplication::processEvents();
  // A log found first, so each empty answer has to replace it.
  ShowChangesOf(5);
  // Stops here if the found log is missing, since otherwise the empty cases would prove nothing.
  ASSERT_EQ(frmAddonChanges->memAddonChanges->toPlainText(), "First release");
  for (int row = 1; row <= 4; ++row) {
    SCOPED_TRACE(row);
    ShowChangesOf(row);
    EXPECT_TRUE(PopupAddonChanges.isEmpty());
    EXPECT_EQ(frmAddonChanges->memAddonChanges->toPlainText(), LangText("LangNothingFound"));
    // Even when nothing is found, the labels take the right-clicked row's texts.
    EXPECT_EQ(frmAddonChanges->lblAddonName->text(), PopupAddonName);
  }
  // Row 4 is the last one shown, and its version cell holds n/a.
  EXPECT_EQ(frmAddonChanges->lblAddonVersion->text(), "n/a");
  // A failed read is reported only through the nothing-found text in the memo.
  EXPECT_TRUE(Asked(Ask::Kind::Error).empty());  // no box for a failed read
}

// ---------------------------------------------------------------- about and short help

TEST_F(DialogsTest, EveryDialogCommandShowsItsWindowCentred) {
  struct Case {
    std::function<void()> fire;
    const char* dialog;
  } cases[] = {
      {[&] { form_->cmdInfo->click(); }, "frmInfo"},
      {[&] { form_->mInfo->trigger(); }, "frmInfo"},
      {[&] { form_->cmdHelp->click(); }, "frmHelp"},
      {[&] { form_->mShortHelp->trigger(); }, "frmHelp"},
      {[&] { form_->pmAddonChanges->trigger(); }, "frmAddonChanges"},
  };
  // Each window is really shown, and measured once it is up with its frame.
  QPoint offset;
  // The driver is called with each dialog as it is shown. Waiting until the dialog is active means
  // its frame geometry includes the window frame when it is measured.
  Ask::setDialogDriver([&](QDialog* d) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == d; }));
    offset = d->frameGeometry().topLeft() -
             CenteredDialogPos(form_->frameGeometry(), d->frameGeometry().size());
    // Rejecting closes the dialog, so the command returns and the next case can fire.
    d->reject();
  });
  for (const auto& c : cases) {
    Ask::clearAsked();
    // -1, -1 cannot be mistaken for a measured zero, so a case whose driver never runs fails the
    // offset check.
    offset = {-1, -1};
    c.fire();
    auto shown = Asked(Ask::Kind::Dialog);
    ASSERT_EQ(shown.size(), 1u) << c.dialog;
    EXPECT_EQ(shown[0].title, c.dialog);
    EXPECT_EQ(offset, QPoint(0, 0)) << c.dialog;
  }
  // Cleared so later tests do not get this driver.
  Ask::setDialogDriver(nullptr);
}

TEST_F(DialogsTest, AboutWindowShowsTheLogOfARunAndTheWholeLicence) {
  // A run's worker writes its block while the main thread writes too.
  std::thread worker([] {
    WriteLog("[Check for updates]", "start");
    WriteLog("   Bagger", "2.4.1");
    WriteLog("[Check for updates]", "end");
    // Closes the worker's block. The check further down expects a line of 60 dashes after its end
    // line.
    EndLogBlock();
  });
  // Twenty main-thread lines, written while the worker writes its block.
  for (int i = 0; i < 20; ++i) WriteLog("main", std::to_string(i));
  worker.join();

  form_->cmdInfo->click();
  auto* w = frmInfo;
  QString expectedLog;
  // The memo holds every log line in CopyLogLines order, each ended by a newline.
  for (const auto& line : CopyLogLines()) expectedLog += QString::fromStdString(line) + "\n";
  EXPECT_EQ(w->memActLog->toPlainText(), expectedLog);
  EXPECT_TRUE(w->memActLog->toPlainText().split('\n').contains(QString(60, '=')));
  const QString logText = w->memActLog->toPlainText();
  // The main thread's lines may fall between the worker's; the worker's own come in order,
  // its separator after its end line.
  const qsizetype start = logText.indexOf("] [Check for updates] start\n");
  const qsizetype bagger = logText.indexOf("]    Bagger 2.4.1\n");
  const qsizetype end = logText.indexOf("] [Check for updates] end\n");
  EXPECT_TRUE(start >= 0 && bagger > start && end > bagger) << Utf8(logText);
  // The search starts at the end line, so it finds a dash separator only if one follows that line.
  EXPECT_GT(logText.indexOf("\n" + QString(60, '-') + "\n", end), end) << Utf8(logText);

  const std::string system = ReadFile("/usr/share/common-licenses/GPL-3");
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(Utf8(TfrmInfo::LicenceText()), system);
  EXPECT_EQ(w->memGPL->toPlainText(), QString::fromStdString(system));
  // 674 lines, each ended by a newline, give 675 blocks; the last block is empty.
  EXPECT_EQ(w->memGPL->document()->blockCount(), 674 + 1);  // the last line's break opens one more

  // A line written after the showing appears at the next one.
  WriteLog("[Add addon]", "later");
  form_->mInfo->trigger();
  EXPECT_TRUE(w->memActLog->toPlainText().endsWith("] [Add addon] later\n"));
}

TEST_F(DialogsTest, AboutWindowFollowsTheLanguageAndOpensOnItsFirstTab) {
  auto* w = frmInfo;
  // Tabs in their fixed order: short information, version, log, licence.
  ASSERT_EQ(w->PageControl1->count(), 4);
  EXPECT_EQ(w->PageControl1->widget(0), w->TabTitleA);
  EXPECT_EQ(w->PageControl1->widget(1), w->TabTitleC);
  EXPECT_EQ(w->PageControl1->widget(2), w->TabTitleD);
  EXPECT_EQ(w->PageControl1->widget(3), w->TabTitleB);

  for (const char* lang : {"en", "de"}) {
    SCOPED_TRACE(lang);
    (std::string(lang) == "de" ? form_->mDE : form_->mEN)->trigger();
    // Left on the licence tab, so the check below shows that showing the window returns to the
    // first tab.
    w->PageControl1->setCurrentWidget(w->TabTitleB);  // left on the licence last time
    form_->mInfo->trigger();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabTitleA);
    EXPECT_EQ(w->windowTitle(), LangText("LangMnuInfo"));
    const std::pair<QWidget*, const char*> tabs[] = {{w->TabTitleA, "LangInfoTabTitleA"},
                                                     {w->TabTitleB, "LangInfoTabTitleB"},
                                                     {w->TabTitleC, "LangInfoTabTitleC"},
                                                     {w->TabTitleD, "LangInfoTabTitleD"}};
    for (const auto& [tab, key] : tabs)
      EXPECT_EQ(w->PageControl1->tabText(w->PageControl1->indexOf(tab)), LangText(key)) << key;
    EXPECT_EQ(w->lblVersion->text(), VersionLine());
    EXPECT_EQ(w->memShortInfo->toPlainText(), AsShown(ShortInfoText()));
    EXPECT_EQ(w->memVersion->toPlainText(), AsShown(VersionInfoText()));
    EXPECT_EQ(w->memGPL->toPlainText(), TfrmInfo::LicenceText());
    for (QPlainTextEdit* memo : {w->memShortInfo, w->memVersion, w->memActLog, w->memGPL})
      EXPECT_TRUE(memo->isReadOnly());
  }
  // German texts really differ from the English ones (the catalogues are in use).
  EXPECT_EQ(w->windowTitle(), "Über Pellmarch");
  // The short information names the program's folder.
  EXPECT_TRUE(w->memShortInfo->toPlainText().contains(QString::fromStdString(app_.appFolder())));
}

TEST_F(DialogsTest, ShortHelpFollowsTheLanguage) {
  auto* w = frmHelp;
  QString englishHelp;
  for (const char* lang : {"en", "de"}) {
    SCOPED_TRACE(lang);
    (std::string(lang) == "de" ? form_->mDE : form_->mEN)->trigger();
    (std::string(lang) == "de" ? form_->cmdHelp->click() : form_->mShortHelp->trigger());
    EXPECT_EQ(w->windowTitle(), LangText("LangMnuHelp"));
    EXPECT_EQ(w->lblVersion->text(), VersionLine());
    EXPECT_EQ(w->lblShortHelp->text(), LangText("LangMnuShortHelp"));
    EXPECT_EQ(w->memShortHelp->toPlainText(), AsShown(LangText("LangShortHelp")));
    EXPECT_TRUE(w->memShortHelp->isReadOnly());
    // Keeps the English text from the first pass to compare with the German one.
    if (englishHelp.isEmpty()) englishHelp = w->memShortHelp->toPlainText();
  }
  EXPECT_EQ(w->windowTitle(), "Hilfe");
  EXPECT_NE(w->memShortHelp->toPlainText(), englishHelp);
}

TEST_F(DialogsTest, InfoAndHelpStayAvailableWhileTheWindowIsLocked) {
  // Locks the window's commands as a run does. The checks below show that the info and help
  // commands stay enabled.
  form_->DisableCommandSet();  // as during a run
  form_->StringGrid1->setEnabled(false);
  EXPECT_TRUE(form_->cmdInfo->isEnabled());
  EXPECT_TRUE(form_->cmdHelp->isEnabled());
  EXPECT_TRUE(form_->mInfo->isEnabled());
  EXPECT_TRUE(form_->mShortHelp->isEnabled());
  form_->cmdInfo->click();
  form_->cmdHelp->click();
  // Both clicks opened their dialogs while the window was locked.
  EXPECT_EQ(Asked(Ask::Kind::Dialog).size(), 2u);
}
