// The add dialog as the player meets it, shown by the main window: Enter in the search box
// only ever searches, what was collected stays while the dialog is open, and the result grid
// keeps its row numbers in view and paints a marked row bold as a whole.
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <atomic>
#include <functional>
#include <map>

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

TEST_F(AddNewTest, ComingBackToTheOpenDialogKeepsTheListAndTheResults) {
  const std::string wow = Wow();
  cf_.srv.Serve("/wow/addons/search",
                Page(ResultLink("my-auto", "/wow/addons/bagger", "Bagger") +
                     ResultLink("my-auto", "/wow/addons/bank", "Bank")));
  // The WoWInterface site refuses its first visit (a message box), then answers.
  std::atomic<int> visits{0};
  wow_.srv.server().Get("/downloads/search.php", [&](const httplib::Request&,
                                                     httplib::Response& res) {
    if (visits++ % 2 == 0) {
      res.status = 503;
      res.set_content("busy", "text/plain");
    } else {
      res.set_content(Page(ResultLink("addonLink", "info1-Bags.html", "Bags")), "text/html");
    }
  });
  QWidget browser;  // stands in for the browser a right click opens
  browser.resize(300, 200);
  auto activate = [](QWidget* w) {
    QApplication::setActiveWindow(w);
    return WaitUntil([&] { return QApplication::activeWindow() == w; });
  };
  // What a real box or browser does: it takes the activation while it is up.
  Ask::setOnAsk([&](const Ask::Record& r) {
    if (r.kind == Ask::Kind::Information) {
      QMessageBox box(QMessageBox::Information, {}, r.text, QMessageBox::Ok, dlg_);
      box.show();
      EXPECT_TRUE(activate(&box));
      box.close();
    } else if (r.kind == Ask::Kind::Url) {
      browser.show();
      EXPECT_TRUE(activate(&browser));
    }
  });

  // The search of the first way leaves its one result; every way keeps it and the list.
  const Rows bags{{"Bags", "https://" + wow + "/downloads/info1-Bags.html"}};
  struct Away {
    const char* name;
    std::function<void()> go;
  } ways[] = {
      {"a search's message box", [&] { Search("bags", false, 1); }},
      {"the browser of a right click", [&] { Press(Qt::RightButton, 2, 1); }},
      {"another window of the program", [&] { EXPECT_TRUE(activate(form_.get())); }},
  };
  Ask::setDialogDriver([&](QDialog*) {
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dlg_; }));
    dlg_->SetItemIndex(2);
    dlg_->SetItemIndex(1);
    const QStringList entries{"ElvUI"};
    for (auto& w : ways) {
      SCOPED_TRACE(w.name);
      w.go();
      EXPECT_FALSE(dlg_->isActiveWindow());  // the dialog really was left
      ASSERT_TRUE(activate(dlg_));
      QApplication::processEvents();
      EXPECT_EQ(GridRows(), bags);
      EXPECT_EQ(Entries(), entries);
      EXPECT_EQ(dlg_->lblAddNew->text(), "1" + LangText("LangAddNewlblAddNew"));
      EXPECT_EQ(dlg_->ItemIndex(), 1);
      EXPECT_EQ(dlg_->windowTitle(), LangText("LangMnuAddAddon"));
    }
    dlg_->ButtonPanel1->button(QDialogButtonBox::Ok)->click();
  });
  DirectInstallOn = false;
  form_->cmdAddNewAddon->click();
  EXPECT_TRUE(form_->AddDialogConfirmed);
  ASSERT_EQ(form_->Grid.RowCount(), 2);
  EXPECT_EQ(form_->Grid.Cell(6, 1), "ElvUI");
}

TEST_F(AddNewTest, RowNumbersStayInViewAndResultsStartAtTheLeft) {
  const std::string wide(40, 'W');
  cf_.srv.Serve("/wow/addons/search",
                Page(ResultLink("my-auto", "/wow/addons/" + wide + "1", "Bagger " + wide) +
                     ResultLink("my-auto", "/wow/addons/" + wide + "2", "Bank " + wide) +
                     ResultLink("my-auto", "/wow/addons/" + wide + "3", "Quest " + wide)));
  Open();
  QTableWidget* grid = dlg_->StringGridResult;
  QScrollBar* across = grid->horizontalScrollBar();
  // The text drawn 4 px inside the grid's left edge, level with a result row.
  auto numberShown = [&](int row) {
    QApplication::processEvents();
    const int y = grid->viewport()->mapTo(grid, QPoint(0, grid->rowViewportPosition(row - 1) +
                                                              grid->rowHeight(row - 1) / 2)).y();
    const QPoint at(grid->contentsRect().left() + 4, y);
    QWidget* w = grid->childAt(at);
    if (w == grid->viewport()) {
      return Utf8(grid->indexAt(grid->viewport()->mapFrom(grid, at)).data().toString());
    }
    if (QHeaderView* h = grid->verticalHeader(); w == h || w == h->viewport()) {
      const int section = h->logicalIndexAt(h->viewport()->mapFrom(grid, at).y());
      return Utf8(h->model()->headerData(section, Qt::Vertical).toString());
    }
    return std::string("(nothing)");
  };

  // Each of these empties the results; the next results show from the left.
  struct Reset {
    const char* name;
    std::function<void()> run;
  } resets[] = {
      {"a new search", [&] { Search("bag", false, 0); }},
      {"adding the checked results", [&] {
         Press(Qt::LeftButton, 2, 1);
         dlg_->cmdAddAll->click();
       }},
      {"switching to direct addresses and back", [&] {
         dlg_->chkDirectURL->setChecked(true);
         dlg_->chkDirectURL->setChecked(false);
       }},
  };
  Search("bag", false, 0);
  // A press on a row number neither marks the row nor makes it current.
  Press(Qt::LeftButton, 0, 3);
  EXPECT_EQ(dlg_->ResultCell(1, 3), "0");
  EXPECT_EQ(grid->currentRow(), 0);
  for (const auto& r : resets) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(dlg_->ResultRows(), 3);
    ASSERT_GT(across->maximum(), 0);  // wider than the grid
    across->setValue(across->maximum());
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(numberShown(row), std::to_string(row));
    r.run();
    EXPECT_EQ(across->value(), 0);
    Search("bag", false, 0);
    EXPECT_EQ(across->value(), 0);
    EXPECT_EQ(numberShown(1), "1");
  }
}

TEST_F(AddNewTest, AMarkChangeRepaintsTheWholeRow) {
  cf_.srv.Serve("/wow/addons/search",
                Page(ResultLink("my-auto", "/wow/addons/bagger", "Bagger") +
                     ResultLink("my-auto", "/wow/addons/bank", "Bank Tracker") +
                     ResultLink("my-auto", "/wow/addons/quest", "Quest")));
  Open();
  Search("b", false, 0);
  QTableWidget* grid = dlg_->StringGridResult;
  ASSERT_EQ(dlg_->ResultRows(), 3);
  const int row = 2;
  auto cellRect = [&](int col) {  // the part of the cell in view
    return grid->visualRect(grid->model()->index(row - 1, col)) & grid->viewport()->rect();
  };
  // What the window shows of a cell (its backing store, as last painted) and what the
  // cell paints from the grid's state now.
  auto shown = [&](int col) {
    const QRect cell = cellRect(col);
    const QPoint at = grid->viewport()->mapTo(dlg_, cell.topLeft());
    return dlg_->screen()
        ->grabWindow(dlg_->winId(), at.x(), at.y(), cell.width(), cell.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  auto paintsNow = [&](int col) {
    return grid->viewport()->grab(cellRect(col)).toImage().convertToFormat(QImage::Format_RGB32);
  };
  auto checkBoxPoint = [&] {
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = cellRect(1);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    return grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid)
        .center();
  };
  std::map<std::string, QImage> names;  // the name cell as painted, by mark

  struct Click {
    const char* name;
    std::function<QPoint()> at;
    const char* mark;  // the row's mark after the click
  } clicks[] = {
      {"the name marks", [&] { return CellPoint(2, row); }, "1"},
      {"the name unmarks", [&] { return CellPoint(2, row); }, "0"},
      {"the check box marks", checkBoxPoint, "1"},
      {"the check box unmarks", checkBoxPoint, "0"},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, c.at());
    Pump(100);  // the repaints that follow, with the pointer left where it is
    ASSERT_EQ(dlg_->ResultCell(1, row), c.mark);
    EXPECT_EQ(grid->currentRow(), row - 1);
    names[c.mark] = paintsNow(2);
    for (int col = 1; col <= 3; ++col) {
      ASSERT_FALSE(cellRect(col).isEmpty()) << "column " << col;
      EXPECT_TRUE(shown(col) == paintsNow(col)) << "column " << col;
    }
  }
  EXPECT_EQ(SelectedResultCount, 0);
  EXPECT_FALSE(names["1"] == names["0"]);  // bold and plain text look different
}
