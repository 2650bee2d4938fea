// What the main window does with input that comes while adding reads the new addons' pages:
// a command clicked meanwhile is dropped, not run then or afterwards, and a close waits until
// the adding is over.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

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

  std::unique_ptr<TForm1> form_;
};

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
