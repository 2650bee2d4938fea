// What the main window does with input that comes while adding reads the new addons' pages:
// a command clicked meanwhile is dropped, not run then or afterwards, and a close waits until
// the adding is over. The row filter takes no input then, nor while a run goes.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <thread>

#include "RunTestSites.h"
#include "uAddNew.h"

namespace {

class AddingInputTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    form_ = StartWindow();
    frmAddNew = new TfrmAddNew(form_.get());
    DirectInstallOn = false;
    cf.Page("/wow/addons/bagger",
            "<html><head><title>Bagger - Addons - World of Warcraft - CurseForge</title>"
            "</head><body></body></html>");
    cf.Page("/wow/addons/bagger/files", "<h3 class='text-primary-500 text-lg'>2.1.0</h3>");
    cf.Page("/wow/addons/bagger/download",
            "<p class='text-sm'><a href='/media/bagger-2.1.0.zip'>here</a></p>");
    cf.Page("/media/bagger-2.1.0.zip", "PK");
    FillTable(form_->Grid, {Row("1", cf.url("/wow/addons/old"), "Old", "1", "l", "Curseforge",
                                "Ok")});
  }
  void TearDown() override {
    Ask::setDialogDriver(nullptr);
    if (form_) {
      if (frmAddNew->isVisible()) frmAddNew->reject();
      form_.reset();  // the dialog goes with its parent
    }
    frmAddNew = nullptr;
    RunTest::TearDown();
  }

  // Adds Bagger by its address through the shown dialog. While the first page of the adding
  // is being read, `meanwhile` runs on another thread (the main thread is inside the read).
  void AddBaggerWhile(const std::function<void()>& meanwhile) {
    cf.Hold("/wow/addons/bagger");
    std::thread other([&] {
      const bool reached = WaitFor([&] { return cf.HeldReached(); });
      if (reached) meanwhile();
      cf.Release();
    });
    Ask::setDialogDriver([&](QDialog* d) {
      ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == d; }));
      frmAddNew->chkDirectURL->setChecked(true);
      frmAddNew->txtSearch->setText(QString::fromStdString(cf.url("/wow/addons/bagger")));
      frmAddNew->cmdSearch->click();
      frmAddNew->ButtonPanel1->button(QDialogButtonBox::Ok)->click();
    });
    form_->cmdAddNewAddon->click();
    other.join();
  }

  static bool WaitFor(const std::function<bool()>& pred) {
    for (int i = 0; i < 2000 && !pred(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pred();
  }

  // A click on a button as it arrives from the window system: queued, handled when the main
  // thread next looks at its events. Made on the main thread, posted from any.
  struct Click {
    QWidget* target;
    QPointF at, global;
    void Post() const {
      QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                          Qt::LeftButton, Qt::LeftButton, {}));
      QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                          global, Qt::LeftButton, Qt::NoButton,
                                                          {}));
    }
  };
  static Click ClickOn(QWidget* w) {
    return {w, QPointF(w->rect().center()), QPointF(w->mapToGlobal(w->rect().center()))};
  }

  // Everything a person can do to the filter: the "x" button, Esc, Ctrl+F, and typing a
  // text that matches no row into the box.
  void TouchTheFilter() {
    QTest::mouseClick(form_->txtFilterTextButton, Qt::LeftButton);
    QTest::keyClick(form_->txtFilterText, Qt::Key_Escape);
    QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(form_->txtFilterText, "zzz");
  }

  // The rows at height 0, in the table and in its view.
  std::vector<std::string> HiddenRows() const {
    std::vector<std::string> out;
    for (int r = 1; r < form_->Grid.RowCount(); ++r) {
      EXPECT_EQ(form_->Grid.RowHeight(r) == 0, form_->StringGrid1->isRowHidden(r - 1)) << r;
      if (form_->Grid.RowHeight(r) == 0) out.push_back(form_->Grid.Cell(3, r));
    }
    return out;
  }

  std::unique_ptr<TForm1> form_;
};

std::vector<std::string> StoredHiddenRows() {
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  std::vector<std::string> out;
  for (int r = 1; r < stored.RowCount(); ++r)
    if (stored.RowHeight(r) == 0) out.push_back(stored.Cell(3, r));
  return out;
}

}  // namespace

TEST_F(AddingInputTest, ACommandClickedWhileAddingIsDropped) {
  const Click clicks[] = {ClickOn(form_->cmdRemoveAddon), ClickOn(form_->cmdCheckForAddonUpdates)};
  AddBaggerWhile([&] {
    for (const Click& c : clicks) c.Post();
  });
  Pump(200);
  // Neither the removal's question nor a check run came, during the adding or after it.
  EXPECT_TRUE(Asked(Ask::Kind::Question).empty());
  EXPECT_FALSE(form_->TimerAniRun->isActive());
  EXPECT_EQ(Names(form_->Grid), (std::vector<std::string>{"Old", "Bagger"}));
  EXPECT_EQ(form_->Grid.Cell(7, 2), "New");
  // The window takes commands again, Update included after the added addon.
  EXPECT_TRUE(form_->StringGrid1->isEnabled());
  for (QToolButton* w : {form_->cmdRemoveAddon, form_->cmdAddNewAddon,
                         form_->cmdCheckForAddonUpdates, form_->cmdUpdateAddons, form_->cmdFilter})
    EXPECT_TRUE(w->isEnabled()) << Utf8(w->objectName());
  EXPECT_TRUE(form_->mAddons->menuAction()->isEnabled());
  EXPECT_TRUE(form_->mUpdateAddons->isEnabled());
}

TEST_F(AddingInputTest, ACloseWhileAddingWaitsUntilTheAddingIsOver) {
  TForm1* form = form_.get();
  AddBaggerWhile([form] { QMetaObject::invokeMethod(form, "close", Qt::QueuedConnection); });
  ASSERT_TRUE(WaitUntil([&] { return form_->closedForGood(); }));
  // The added row and its log block come before the close's save and its end line.
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  EXPECT_EQ(Names(stored), (std::vector<std::string>{"Old", "Bagger"}));
  const std::string log = ReadFile(LogFileName());
  const auto added = log.find("] [" + LangUtf8("LangMnuAddAddon") + "] " +
                              LangUtf8("LangStatActEnd"));
  const auto end = log.find("] " + LangUtf8("LangStatLogEnd"));
  ASSERT_NE(added, std::string::npos) << log;
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_LT(added, end) << log;
}

// While a page is read the filter takes no input: a filter changed then would hide rows
// under the adding. A filter the person had set before holds, for the added row too: the
// table shows what the box says, and the saves after each entry store every row shown, as a
// row stored hidden would come back hidden under an empty box. The close stores them shown.
TEST_F(AddingInputTest, TheFilterTakesNoInputWhileAddingAndHoldsForTheAddedRow) {
  struct Case {
    const char* what;
    QString before;  // the filter text when Add is clicked
    std::vector<std::string> shownBefore, shownAfter;
  };
  const Case cases[] = {
      {"no filter", "", {"Old", "Spare"}, {"Old", "Spare", "Bagger"}},
      {"a filter the added row does not match", "old", {"Old"}, {"Old"}},
      {"a filter the added row matches", "bag", {}, {"Bagger"}},
  };
  const std::string database = app_.appFolder() + "addondb.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillTable(form_->Grid, {Row("1", cf.url("/wow/addons/old"), "Old", "1", "l", "Curseforge", "Ok"),
                            Row("0", cf.url("/wow/addons/spare"), "Spare", "3", "l", "Curseforge",
                                "Ok")});
    form_->ToggleFilterPanel();  // the panel is open
    form_->txtFilterText->setText(c.before);
    ASSERT_EQ(ExpectTheTableShowsTheFilterBox(*form_), c.shownBefore);

    TForm1* form = form_.get();
    AddBaggerWhile([&] {
      QMetaObject::invokeMethod(form, [&] { TouchTheFilter(); }, Qt::QueuedConnection);
    });
    ASSERT_EQ(Names(form_->Grid), (std::vector<std::string>{"Old", "Spare", "Bagger"}));
    EXPECT_EQ(form_->txtFilterText->text(), c.before);
    EXPECT_EQ(ExpectTheTableShowsTheFilterBox(*form_), c.shownAfter);
    EXPECT_EQ(HiddenRows().size(), 3 - c.shownAfter.size());
    EXPECT_EQ(form_->Grid.Row(), 3);  // the added row is current, shown or not
    EXPECT_EQ(form_->StatusBar1->panelText(0), "Bagger" + LangText("LangStatAddFinish") + " " +
                                                   LangText("LangAddonsTotal") + "3");
    EXPECT_TRUE(StoredHiddenRows().empty());
    EXPECT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 0u);

    // Afterwards the filter is the person's again.
    EXPECT_TRUE(form_->txtFilterText->isEnabled());
    EXPECT_TRUE(form_->txtFilterTextButton->isEnabled());
    form_->txtFilterText->clear();
    QTest::keyClicks(form_->txtFilterText, "bag");
    EXPECT_EQ(HiddenRows(), (std::vector<std::string>{"Old", "Spare"}));
    QTest::keyClick(form_->txtFilterText, Qt::Key_Escape);
    EXPECT_TRUE(HiddenRows().empty());
    form_->panFilter->hide();
  }

  form_->txtFilterText->setText("old");
  CloseAndWait(*form_);
  EXPECT_EQ(Occurrences(ReadFile(database), " height=\"0\""), 0u);
  TStringGrid stored;
  InitAddonTable(stored);
  LoadAddonDB(stored);
  EXPECT_EQ(Names(stored), (std::vector<std::string>{"Old", "Spare", "Bagger"}));
  for (int r = 0; r < stored.RowCount(); ++r) EXPECT_FALSE(stored.HasOwnRowHeight(r)) << r;
}

// A run works on a copy of the table and writes it back at its end; a filter changed while
// it goes would hide rows under it that its end shows again under the filter's text.
TEST_F(AddingInputTest, TheFilterTakesNoInputWhileARunGoes) {
  cf.Page("/wow/addons/old/files", "<h3 class='text-primary-500 text-lg'>1</h3>");
  cf.Hold("/wow/addons/old/files");
  form_->TimerStatusClose->setInterval(1000);  // time to type while the totals show
  form_->cmdFilter->click();
  form_->cmdCheckForAddonUpdates->click();
  ASSERT_TRUE(WaitUntil([&] { return cf.HeldReached(); }));
  form_->panFilter->hide();
  QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(form_->panFilter->isVisible());  // Ctrl+F is off with the Edit menu
  TouchTheFilter();
  Pump(100);
  EXPECT_TRUE(form_->txtFilterText->text().isEmpty());
  EXPECT_TRUE(HiddenRows().empty());
  EXPECT_FALSE(FilterActive);
  cf.Release();

  // While the totals show, the run is not over yet.
  ASSERT_TRUE(WaitUntil([&] { return form_->TimerStatusClose->isActive(); }));
  TouchTheFilter();
  EXPECT_TRUE(form_->txtFilterText->text().isEmpty());
  EXPECT_TRUE(HiddenRows().empty());

  ASSERT_TRUE(WaitUntil([&] { return !form_->TimerAniRun->isActive(); }));
  EXPECT_TRUE(form_->txtFilterText->isEnabled());
  EXPECT_TRUE(form_->txtFilterTextButton->isEnabled());
}
