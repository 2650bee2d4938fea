// The add dialog as the player meets it, shown by the main window: Enter in the search box
// only ever searches.
#include <QDialogButtonBox>
#include <QPushButton>

#include "AddNewFixture.h"
#include "uAddonTable.h"
#include "ulanguage.h"

namespace {

bool IsRed(const QLineEdit* box) {
  return box->palette().color(QPalette::Base) == QColor(255, 0, 0);
}

}  // namespace

TEST_F(AddNewTest, EnterInTheSearchBoxSearchesAndNeverPressesOk) {
  const std::string cf = Cf();
  cf_.srv.Serve("/wow/addons/search",
                Page(ResultLink("my-auto", "/wow/addons/bagger", "Bagger") +
                     ResultLink("my-auto", "/wow/addons/bank", "Bank")));
  const QString listed = QString::fromStdString("https://" + cf + "/wow/addons/listed");
  const QString fresh = QString::fromStdString("https://" + cf + "/wow/addons/fresh");
  struct Case {
    const char* name;
    bool direct;
    QString typed;
    Qt::Key key;
    int resultRows;       // in the grid after the key
    QStringList entries;  // the list after the key
    bool red;
  } cases[] = {
      {"site search", false, "bag", Qt::Key_Return, 2, {"ElvUI", listed}, false},
      {"demo fill, keypad Enter", false, "##DEMO##", Qt::Key_Enter, 40, {"ElvUI", listed}, false},
      {"rejected address", true, "no address", Qt::Key_Return, 0, {"ElvUI", listed}, true},
      {"address already listed", true, listed.toUpper(), Qt::Key_Enter, 0, {"ElvUI", listed}, true},
      {"accepted address", true, fresh, Qt::Key_Return, 0, {"ElvUI", listed, fresh}, false},
  };
  DirectInstallOn = false;  // an OK that slipped through shows as added rows
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int rowsBefore = form_->Grid.RowCount();
    bool stayedOpen = false;
    Ask::setDialogDriver([&](QDialog*) {
      ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dlg_; }));
      for (auto b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
        EXPECT_FALSE(dlg_->ButtonPanel1->button(b)->isDefault()) << b;
      // A list with entries: OK would hand it over.
      dlg_->SetItemIndex(2);
      dlg_->SetItemIndex(0);
      dlg_->chkDirectURL->setChecked(true);
      dlg_->txtSearch->setText(listed);
      dlg_->cmdSearch->click();
      dlg_->chkDirectURL->setChecked(c.direct);
      ASSERT_EQ(dlg_->ListBox1->count(), 2);

      dlg_->txtSearch->setText(c.typed);
      dlg_->txtSearch->setFocus();
      ASSERT_TRUE(WaitUntil([&] { return dlg_->txtSearch->hasFocus(); }));
      QTest::keyClick(dlg_->txtSearch, c.key);
      QApplication::processEvents();
      stayedOpen = dlg_->isVisible();
      EXPECT_EQ(dlg_->ResultRows(), c.resultRows);
      EXPECT_EQ(Entries(), c.entries);
      EXPECT_EQ(IsRed(dlg_->txtSearch), c.red);
    });  // a dialog left open is cancelled
    form_->cmdAddNewAddon->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(form_->AddDialogConfirmed);
    EXPECT_EQ(form_->Grid.RowCount(), rowsBefore);
  }
  // A search went out for the site search only.
  EXPECT_EQ(cf_.Targets().size(), 1u);
}
