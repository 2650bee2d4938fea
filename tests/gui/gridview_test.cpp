// The table view over the string grid: the painting rules, the model kept in step with the
// grid, title-click sorting, the right button, and the row filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "uGridView.h"

namespace {

using Row = std::array<std::string, 8>;

const QColor kFace(200, 200, 200);  // stands in for the system's button face
const QColor kYellow(255, 255, 0);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kNone;  // the view's own background

// The addon table's shape: number column, check-box column, six text columns, title row.
void MakeAddonGrid(TStringGrid& g, const std::vector<Row>& rows) {
  g.BeginUpdate();
  g.Clear();
  g.SetRowCount(1);
  g.SetFixedRows(1);
  g.SetColumns({{"Select", 60, true},
                {"URL", 175, false},
                {"Name", 125, false},
                {"Version", 75, false},
                {"Download", 150, false},
                {"Source", 150, false},
                {"Status", 75, false}});
  g.SetFixedCols(1);  // after the definitions: without them the grid clamps it to 0 columns
  g.SetRowCount(static_cast<int>(rows.size()) + 1);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 8; ++c) g.SetCell(c, static_cast<int>(r) + 1, rows[r][c]);
  g.EndUpdate();
}

Row AddonRow(int n, const std::string& sel, const std::string& name, const std::string& status,
             const std::string& version = "1.0") {
  return {std::to_string(n), sel, "https://example.org/" + name, name, version,
          "https://example.org/" + name + ".zip", "Curseforge", status};
}

// ---------------------------------------------------------------------------------------
// Painting rules

struct LookCase {
  const char* what;
  int col, row;
  bool current, filter;
  QColor background, foreground;
  bool bold, italic;
  bool centred;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.what; }

class PrepareCanvasTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(PrepareCanvasTest, FollowsTheRulesInOrder) {
  TStringGrid g;
  MakeAddonGrid(g, {
                       AddonRow(1, "1", "One", "New"),      // 1 odd, selected, new
                       AddonRow(2, "1", "Two", "Ok"),       // 2 even, selected, ok
                       AddonRow(3, "0", "Three", "New"),    // 3 odd, unselected, new
                       AddonRow(4, "0", "Four", "Error"),   // 4 even, unselected, error
                       AddonRow(5, "1", "Five", "Updated"), // 5 odd
                       AddonRow(6, "1", "Six", "Error"),    // 6 even
                       AddonRow(7, "1", "Seven", ""),       // 7 odd, empty status
                       AddonRow(8, "", "Eight", "New"),     // 8 even, neither "1" nor "0"
                   });
  const LookCase& c = GetParam();
  CellLook look = StringGrid1PrepareCanvas(g, c.col, c.row, c.current, c.filter, kFace);
  EXPECT_EQ(look.background, c.background) << c.what;
  EXPECT_EQ(look.foreground, c.foreground) << c.what;
  EXPECT_EQ(look.bold, c.bold) << c.what;
  EXPECT_EQ(look.italic, c.italic) << c.what;
  EXPECT_EQ(bool(look.alignment & Qt::AlignHCenter), c.centred) << c.what;
  EXPECT_EQ(bool(look.alignment & Qt::AlignLeft), !c.centred) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PrepareCanvasTest,
    ::testing::Values(
        LookCase{"selected New: number cell yellow", 0, 1, false, false, kYellow, kBlack, true, false, true},
        LookCase{"selected New: name yellow", 3, 1, false, false, kYellow, kBlack, true, false, false},
        LookCase{"selected New: status yellow, centred", 7, 1, false, false, kYellow, kBlack, true, false, true},
        LookCase{"current row: blue, white, style stays", 3, 1, true, false, kBlue, kWhite, true, false, false},
        LookCase{"current row wins over stripe", 3, 2, true, false, kBlue, kWhite, true, false, false},
        LookCase{"selected Ok keeps the stripe, bold black", 3, 2, false, false, kFace, kBlack, true, false, false},
        LookCase{"number column never striped", 0, 2, false, false, kNone, kBlack, true, false, true},
        LookCase{"unselected New: no colour, grey italic", 3, 3, false, false, kNone, kGrey, false, true, false},
        LookCase{"unselected Error: stripe, grey italic", 7, 4, false, false, kFace, kGrey, false, true, true},
        LookCase{"unselected number cell: grey italic", 0, 4, false, false, kNone, kGrey, false, true, true},
        LookCase{"selected Updated: lime", 5, 5, false, false, kLime, kBlack, true, false, false},
        LookCase{"selected Error: red over the stripe", 2, 6, false, false, kRed, kBlack, true, false, false},
        LookCase{"selected empty status: plain, bold", 4, 7, false, false, kNone, kBlack, true, false, false},
        LookCase{"neither ticked nor unticked: black regular", 3, 8, false, false, kFace, kBlack, false, false, false},
        LookCase{"title with filter: blue bold", 3, 0, false, true, kNone, kBlue, true, false, false},
        LookCase{"title without filter: black regular", 3, 0, false, false, kNone, kBlack, false, false, false},
        LookCase{"title of the number column centred", 0, 0, false, true, kNone, kBlue, true, false, true},
        LookCase{"title of the status column centred", 7, 0, false, false, kNone, kBlack, false, false, true},
        LookCase{"filter does not touch data rows", 3, 3, false, true, kNone, kGrey, false, true, false}),
    [](const ::testing::TestParamInfo<LookCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// ---------------------------------------------------------------------------------------
// The view on screen (offscreen platform)

class GridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Row> rows = {
        AddonRow(1, "1", "ElvUI", "New", "13.40"),
        AddonRow(2, "0", "Tukui", "Ok", "20.1"),
        AddonRow(3, "1", "Deadly Boss Mods", "Updated", "10.0.7"),
        AddonRow(4, "0", "Ärger Meter", "Error", "2.2"),
        AddonRow(5, "1", "bagnon", "Ok", "9.9"),
    };
    rows[0][2] = "https://github.com/elvui/elvui";
    rows[0][6] = "ElvUI";
    rows[1][6] = "Tukui";
    MakeAddonGrid(grid, rows);
  }

  void Show(TAddonGridView& view) {
    view.resize(1000, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  // Centre of the cell (grid col, grid row) in viewport coordinates.
  static QPoint CellCentre(const TAddonGridView& view, int col, int row) {
    return view.visualRect(view.gridModel()->index(row - 1, col)).center();
  }

  static QColor PixelAt(const TAddonGridView& view, QPoint p) {
    QImage img = const_cast<TAddonGridView&>(view).viewport()->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    return img.pixelColor(int(p.x() * dpr), int(p.y() * dpr));
  }

  // A text-free spot of a cell: near its right edge, mid height.
  static QPoint EmptySpot(const TAddonGridView& view, int col, int row) {
    QRect r = view.visualRect(view.gridModel()->index(row - 1, col));
    return {r.right() - 3, r.center().y()};
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int r = 1; r < grid.RowCount(); ++r) out.push_back(grid.Cell(3, r));
    return out;
  }

  TStringGrid grid;
};

TEST_F(GridViewTest, ModelShowsTheGridWithTheTitleRowAsHeader) {
  TAddonGridView view(grid);
  TAddonGridModel* m = view.gridModel();
  EXPECT_EQ(m->rowCount(), 5);
  EXPECT_EQ(m->columnCount(), 8);
  EXPECT_EQ(m->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
  EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "");
  EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "1");
  EXPECT_EQ(m->data(m->index(3, 3), Qt::DisplayRole).toString(), "Ärger Meter");
  EXPECT_EQ(m->data(m->index(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(m->data(m->index(1, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(m->data(m->index(0, 3), Qt::CheckStateRole).isValid());

  // A cell written into the grid shows at once, with a notice for the whole row.
  QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
  grid.SetCell(3, 2, "Tukui Classic");
  EXPECT_EQ(m->data(m->index(1, 3), Qt::DisplayRole).toString(), "Tukui Classic");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex(), m->index(1, 0));
  EXPECT_EQ(changed[0][1].toModelIndex(), m->index(1, 7));

  // Rows added to the grid appear; the widths survive the model's reset.
  grid.SetColWidth(3, 211);
  grid.SetRowCount(7);
  grid.SetCell(3, 6, "New one");
  EXPECT_EQ(m->rowCount(), 6);
  EXPECT_EQ(m->data(m->index(5, 3), Qt::DisplayRole).toString(), "New one");
  EXPECT_EQ(view.columnWidth(3), 211);
  EXPECT_EQ(view.columnWidth(2), 175);
}

TEST_F(GridViewTest, OnlyTheCheckBoxColumnCanBeChanged) {
  TAddonGridView view(grid);
  TAddonGridModel* m = view.gridModel();
  for (int c = 0; c < 8; ++c) {
    Qt::ItemFlags f = m->flags(m->index(0, c));
    EXPECT_EQ(bool(f & Qt::ItemIsUserCheckable), c == 1) << c;
    EXPECT_FALSE(f & Qt::ItemIsEditable) << c;
  }
  EXPECT_TRUE(m->setData(m->index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(grid.Cell(1, 1), "0");
  EXPECT_TRUE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(grid.Cell(1, 1), "1");
  EXPECT_FALSE(m->setData(m->index(0, 3), "Other", Qt::EditRole));
  EXPECT_FALSE(m->setData(m->index(0, 3), Qt::Checked, Qt::CheckStateRole));
  EXPECT_FALSE(m->setData(m->index(0, 1), "0", Qt::EditRole));
  EXPECT_EQ(grid.Cell(3, 1), "ElvUI");
  EXPECT_EQ(grid.Cell(1, 1), "1");
}

TEST_F(GridViewTest, ClickOnTheCheckBoxTogglesClickElsewhereOnlySelects) {
  TAddonGridView view(grid);
  Show(view);
  // A click on the name makes the row current and leaves the tick alone.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 3, 2));
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(grid.Col(), 3);
  EXPECT_EQ(grid.Cell(1, 2), "0");
  EXPECT_EQ(view.currentIndex().row(), 1);

  // A click on the check box toggles it, also in a row that was not current.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 1, 4));
  EXPECT_EQ(grid.Cell(1, 4), "1");
  EXPECT_EQ(grid.Row(), 4);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 1, 4));
  EXPECT_EQ(grid.Cell(1, 4), "0");
  // Space toggles only while the current cell is the check box.
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(grid.Cell(1, 4), "1");
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 3, 4));
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(grid.Cell(1, 4), "1");
}

TEST_F(GridViewTest, PaintsStatusColoursAndTheCurrentRow) {
  TAddonGridView view(grid);
  Show(view);
  grid.SetRow(3);  // row 3 "Updated" is current
  QApplication::processEvents();
  // Row 1: selected and New, yellow across all its cells, the number cell included.
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 0, 1)), kYellow);
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 3, 1)), kYellow);
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 7, 1)), kYellow);
  // The current row: data cells blue; the number cell keeps the status colour.
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 3, 3)), kBlue);
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 7, 3)), kBlue);
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 0, 3)), kLime);
  // Unselected Error row 4: no red anywhere.
  EXPECT_NE(PixelAt(view, EmptySpot(view, 3, 4)), kRed);

  // Making row 1 current turns it blue and gives row 3 its lime back.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 3, 1));
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 3, 1)), kBlue);
  EXPECT_EQ(PixelAt(view, EmptySpot(view, 3, 3)), kLime);
}

TEST_F(GridViewTest, TitlesTurnBlueAndBoldWhileTheFilterIsActive) {
  TAddonGridView view(grid);
  TAddonGridModel* m = view.gridModel();
  QSignalSpy headers(m, &QAbstractItemModel::headerDataChanged);
  view.setFilterActive(true);
  EXPECT_EQ(headers.count(), 1);
  EXPECT_EQ(m->headerData(3, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), kBlue);
  EXPECT_TRUE(m->headerData(3, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  view.setFilterActive(false);
  EXPECT_EQ(m->headerData(3, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), kBlack);
  EXPECT_FALSE(m->headerData(3, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  auto align = m->headerData(7, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
  EXPECT_TRUE(align & Qt::AlignHCenter);
}

TEST_F(GridViewTest, TitleClickSortsThroughTheGridAndASecondClickReverses) {
  grid.SetOnCompareCells([this](int ac, int ar, int bc, int br) {
    int r = grid.Cell(ac, ar).compare(grid.Cell(bc, br));
    return grid.SortAscending() ? r : -r;
  });
  grid.SetRowHeight(5, 0);  // "bagnon" hidden by a filter travels with its row
  TAddonGridView view(grid);
  Show(view);
  QHeaderView* h = view.horizontalHeader();
  const QPoint title3(h->sectionViewportPosition(3) + h->sectionSize(3) / 2, h->height() / 2);

  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Deadly Boss Mods", "ElvUI", "Tukui", "bagnon",
                                               "Ärger Meter"}));
  EXPECT_TRUE(grid.SortAscending());
  EXPECT_EQ(view.gridModel()->data(view.gridModel()->index(0, 3), Qt::DisplayRole).toString(),
            "Deadly Boss Mods");
  EXPECT_TRUE(view.isRowHidden(3));  // bagnon, now on grid row 4
  EXPECT_FALSE(view.isRowHidden(4));

  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title3);
  EXPECT_FALSE(grid.SortAscending());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ärger Meter", "bagnon", "Tukui", "ElvUI",
                                               "Deadly Boss Mods"}));
  EXPECT_TRUE(view.isRowHidden(1));
  EXPECT_FALSE(view.isRowHidden(3));
  EXPECT_EQ(view.gridModel()->rowCount(), 5);

  // A single height set outside a bulk change reaches the view as well.
  grid.SetRowHeight(3, 0);
  EXPECT_TRUE(view.isRowHidden(2));
  grid.SetRowHeight(3, 40);
  EXPECT_FALSE(view.isRowHidden(2));
  EXPECT_EQ(view.rowHeight(2), 40);
}

TEST_F(GridViewTest, RightButtonOnlyReportsThePoint) {
  TAddonGridView view(grid);
  Show(view);
  grid.SetRow(1);
  QSignalSpy right(&view, &TAddonGridView::rightButtonPressed);
  const QPoint p = CellCentre(view, 3, 4);
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, p);
  ASSERT_EQ(right.count(), 1);
  EXPECT_EQ(right[0][0].toPoint(), p);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(view.currentIndex().row(), 0);

  int col = 0, row = 0;
  view.cellAt(p, col, row);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 4);
  view.cellAt(QPoint(5, view.viewport()->height() - 2), col, row);  // below the last row
  EXPECT_EQ(col, -1);
  EXPECT_EQ(row, -1);

  // What a handler does with it: the grid's current row moves, and the view follows.
  grid.SetCol(3);
  grid.SetRow(4);
  EXPECT_EQ(view.currentIndex().row(), 3);
  EXPECT_TRUE(view.selectionModel()->isRowSelected(3, {}));
  grid.SetRow(-1);
  EXPECT_FALSE(view.currentIndex().isValid());
}

TEST_F(GridViewTest, FollowsEnabledStateAndColumnWidths) {
  TAddonGridView view(grid);
  Show(view);
  grid.SetEnabled(false);
  EXPECT_FALSE(view.isEnabled());
  grid.SetEnabled(true);
  EXPECT_TRUE(view.isEnabled());

  grid.SetRow(2);
  QSignalSpy reset(view.gridModel(), &QAbstractItemModel::modelReset);
  view.horizontalHeader()->resizeSection(4, 111);  // as a drag on the title border does
  EXPECT_EQ(grid.ColWidth(4), 111);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(view.currentIndex().row(), 1);
  grid.SetColWidth(5, 222);
  EXPECT_EQ(view.columnWidth(5), 222);
}

// ---------------------------------------------------------------------------------------
// Row filter

TEST_F(GridViewTest, FilterHidesRowsWithoutTheTextCaseFolded) {
  TAddonGridView view(grid);
  EXPECT_EQ(FilterAddonList(grid, "elv"), 1u);
  EXPECT_EQ(grid.RowHeight(1), grid.RowHeight(0));
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(grid.RowHeight(r), 0) << r;
  EXPECT_FALSE(view.isRowHidden(0));
  for (int m = 1; m < 5; ++m) EXPECT_TRUE(view.isRowHidden(m)) << m;

  EXPECT_EQ(FilterAddonList(grid, "ELV"), 1u);  // the filter text is folded too
  EXPECT_EQ(FilterAddonList(grid, "elv ui"), 0u);
  EXPECT_EQ(FilterAddonList(grid, "ärger"), 1u);  // beyond ASCII
  EXPECT_FALSE(view.isRowHidden(3));
  EXPECT_EQ(FilterAddonList(grid, "boss mods"), 1u);

  ShowAllRows(grid);
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(grid.RowHeight(r), grid.RowHeight(0)) << r;
  for (int m = 0; m < 5; ++m) EXPECT_FALSE(view.isRowHidden(m)) << m;
}

TEST_F(GridViewTest, FilterOnZeroAndOneSeesTheSelectionColumnButNotTheNumber) {
  TAddonGridView view(grid);
  // "1": selected rows 1, 3, 5, plus unselected row 2 for its version "20.1".
  EXPECT_EQ(FilterAddonList(grid, "1"), 4u);
  EXPECT_EQ(grid.RowHeight(4), 0);
  // "0": unselected rows 2 and 4, plus row 1 ("13.40") and row 3 ("10.0.7").
  EXPECT_EQ(FilterAddonList(grid, "0"), 4u);
  EXPECT_EQ(grid.RowHeight(5), 0);
  // "5" is only the running number of row 5: column 0 is not searched.
  EXPECT_EQ(FilterAddonList(grid, "5"), 0u);
}

TEST_F(GridViewTest, NoMatchHidesEverythingAndRowOneIsCurrent) {
  TAddonGridView view(grid);
  grid.SetRow(4);
  EXPECT_EQ(FilterAddonList(grid, "zzz"), 0u);
  for (int m = 0; m < 5; ++m) EXPECT_TRUE(view.isRowHidden(m)) << m;
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(view.currentIndex().row(), 0);

  // Same filter again changes no height; row 1 is still made current.
  grid.SetRow(3);
  EXPECT_EQ(FilterAddonList(grid, "zzz"), 0u);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(view.currentIndex().row(), 0);
}

TEST_F(GridViewTest, ShownRowsTakeTheTitleRowHeight) {
  grid.SetRowHeight(0, 31);
  TAddonGridView view(grid);
  EXPECT_EQ(FilterAddonList(grid, "tukui"), 1u);
  EXPECT_EQ(grid.RowHeight(2), 31);
  EXPECT_EQ(view.rowHeight(1), 31);
  ShowAllRows(grid);
  EXPECT_EQ(view.rowHeight(0), 31);
  EXPECT_EQ(view.rowHeight(4), 31);

  TStringGrid empty;
  MakeAddonGrid(empty, {});
  EXPECT_EQ(FilterAddonList(empty, "x"), 0u);
  EXPECT_EQ(empty.Row(), -1);
  ShowAllRows(empty);
}

TEST(GridViewLarge, FiveThousandRowsLoadAndFilterWithoutWidgetsPerRow) {
  std::vector<Row> rows;
  for (int i = 1; i <= 5000; ++i)
    rows.push_back(AddonRow(i, i % 2 ? "1" : "0", "Addon " + std::to_string(i), "Ok"));
  TStringGrid grid;
  MakeAddonGrid(grid, rows);
  TAddonGridView view(grid);
  view.resize(900, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(view.gridModel()->rowCount(), 5000);

  // "addon 12" matches 12, 120-129, 1200-1299: 1 + 10 + 100 rows.
  EXPECT_EQ(FilterAddonList(grid, "addon 12"), 111u);
  int hidden = 0;
  for (int m = 0; m < 5000; ++m) hidden += view.isRowHidden(m) ? 1 : 0;
  EXPECT_EQ(hidden, 5000 - 111);
  EXPECT_FALSE(view.isRowHidden(11));
  EXPECT_TRUE(view.isRowHidden(12));
  QApplication::processEvents();
  EXPECT_TRUE(view.viewport()->findChildren<QWidget*>().isEmpty());

  ShowAllRows(grid);
  hidden = 0;
  for (int m = 0; m < 5000; ++m) hidden += view.isRowHidden(m) ? 1 : 0;
  EXPECT_EQ(hidden, 0);
  view.scrollToBottom();
  QApplication::processEvents();
  EXPECT_TRUE(view.viewport()->findChildren<QWidget*>().isEmpty());
}

// The rows the view shows, as grid rows.
std::vector<int> ShownGridRows(const TAddonGridView& view) {
  std::vector<int> out;
  for (int m = 0; m < view.gridModel()->rowCount(); ++m)
    if (!view.isRowHidden(m)) out.push_back(m + 1);
  return out;
}

TEST(GridViewLarge, FilterOnManyRowsLaysOutWhatShowsAndARebuildKeepsTheRest) {
  constexpr int kRows = 3000;
  constexpr int kTitle = 31;  // shown rows take the title row's height, not the default 24
  std::vector<Row> rows;
  for (int i = 1; i <= kRows; ++i)
    rows.push_back(AddonRow(i, "1", "Addon " + std::to_string(i), "Ok"));
  TStringGrid grid;
  MakeAddonGrid(grid, rows);
  grid.SetRowHeight(0, kTitle);
  TAddonGridView view(grid);
  view.resize(900, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QHeaderView* vh = view.verticalHeader();
  const QScrollBar* bar = view.verticalScrollBar();
  // What the person scrolls through: the shown rows one under the other, and no more.
  auto expectScrollRange = [&](int length) {
    QApplication::processEvents();  // the view fits its scroll bar after a change
    EXPECT_EQ(vh->length(), length);
    EXPECT_EQ(bar->maximum(), std::max(0, length - view.viewport()->height()));
  };

  // "addon 12" matches rows 12, 120-129 and 1200-1299.
  std::vector<int> matching = {12};
  for (int r = 120; r <= 129; ++r) matching.push_back(r);
  for (int r = 1200; r <= 1299; ++r) matching.push_back(r);
  ASSERT_EQ(FilterAddonList(grid, "addon 12"), 111u);
  EXPECT_EQ(ShownGridRows(view), matching);
  for (int r : matching) EXPECT_EQ(view.rowHeight(r - 1), kTitle) << r;
  EXPECT_EQ(view.rowViewportPosition(120 - 1), kTitle);  // right under row 12
  EXPECT_EQ(view.rowViewportPosition(1299 - 1), 110 * kTitle - bar->value());
  expectScrollRange(111 * kTitle);

  // A row added while filtered resets the model, and with it every row of the view; the
  // view takes the hidden rows from the grid again. The new row has the default height.
  grid.SetRowCount(kRows + 2);
  grid.SetCell(3, kRows + 1, "Added later");
  std::vector<int> withAdded = matching;
  withAdded.push_back(kRows + 1);
  EXPECT_EQ(ShownGridRows(view), withAdded);
  EXPECT_EQ(view.rowHeight(1200 - 1), kTitle);
  expectScrollRange(111 * kTitle + grid.DefaultRowHeight());

  // Cleared: every row back, at the title row's height, the last one reachable.
  ShowAllRows(grid);
  EXPECT_EQ(ShownGridRows(view).size(), static_cast<std::size_t>(kRows + 1));
  for (int m = 0; m <= kRows; ++m)
    if (view.rowHeight(m) != kTitle) ADD_FAILURE() << "row " << m + 1 << ": " << view.rowHeight(m);
  expectScrollRange((kRows + 1) * kTitle);
  view.scrollToBottom();
  QApplication::processEvents();
  const QRect last = view.visualRect(view.gridModel()->index(kRows, 3));
  EXPECT_TRUE(view.viewport()->rect().contains(last)) << last.top() << ".." << last.bottom();
  EXPECT_TRUE(view.updatesEnabled());
}

TEST(GridViewLarge, WideTableLaysOutEveryWidthAndKeepsADraggedOne) {
  constexpr int kCols = 3000;
  TStringGrid grid;
  std::vector<TGridColumn> defs;
  for (int i = 0; i < kCols; ++i) defs.push_back({"column " + std::to_string(i), 20 + i % 37, i == 0});
  grid.SetColumns(defs);
  grid.SetFixedCols(1);
  grid.SetRowCount(3);
  grid.SetFixedRows(1);
  grid.SetCell(kCols, 2, "last");
  TAddonGridView view(grid);
  view.resize(900, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QHeaderView* hh = view.horizontalHeader();

  // Every column as wide as the grid says, each starting where the one before it ends.
  auto expectLaidOut = [&] {
    int x = 0;
    int wrong = -1;
    for (int c = 0; c < grid.ColCount() && wrong < 0; ++c) {
      if (view.columnWidth(c) != grid.ColWidth(c) || hh->sectionPosition(c) != x) wrong = c;
      x += grid.ColWidth(c);
    }
    EXPECT_EQ(wrong, -1) << "column " << wrong << ": width " << view.columnWidth(wrong)
                         << " at " << hh->sectionPosition(wrong);
    QApplication::processEvents();  // the view fits its scroll bar after a change
    EXPECT_EQ(hh->length(), x);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), x - view.viewport()->width());
  };
  expectLaidOut();

  // The user drags a border: the grid keeps the width, the columns after it move along.
  const int after = hh->sectionPosition(1501);
  view.horizontalHeader()->resizeSection(1500, grid.ColWidth(1500) + 200);
  EXPECT_EQ(grid.ColWidth(1500), 20 + 1499 % 37 + 200);
  EXPECT_EQ(hh->sectionPosition(1501), after + 200);

  // Titles written into the grid re-sync the view, which keeps the dragged width; a width
  // set in the grid (as from the settings) reaches the view.
  grid.SetColumnTitle(4, "Name");
  grid.SetColWidth(2999, 333);
  EXPECT_EQ(view.columnWidth(1500), grid.ColWidth(1500));
  EXPECT_EQ(view.columnWidth(2999), 333);
  expectLaidOut();
}

// Notes that a widget was painted.
class PaintSeen : public QObject {
 public:
  explicit PaintSeen(QWidget* w) { w->installEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

TEST_F(GridViewTest, PaintsAgainAfterABulkChangeWhileItsWindowPaintedNothing) {
  QWidget window;
  auto* view = new TAddonGridView(grid, &window);
  window.resize(1000, 400);
  view->resize(1000, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.setUpdatesEnabled(false);
  EXPECT_EQ(FilterAddonList(grid, "elv"), 1u);
  ShowAllRows(grid);
  window.setUpdatesEnabled(true);
  QApplication::processEvents();

  // The table is painted when its content changes again.
  PaintSeen rows(view->viewport());
  PaintSeen titles(view->horizontalHeader()->viewport());
  grid.SetCell(3, 2, "Tukui Classic");
  grid.SetColumnTitle(2, "Addon name");
  QApplication::processEvents();
  EXPECT_TRUE(rows.painted);
  EXPECT_TRUE(titles.painted);
  delete view;  // before the fixture's grid goes
}

}  // namespace

int main(int argc, char** argv) {
  // Never a window on a real desktop, also when the test list is read at build time.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
