// The addon table's design and its row operations, on a headless grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "uAddonTable.h"

namespace {

// Counts each observer notice by kind, so a test can check how many notices a grid operation
// sends.
struct Recorder : GridObserver {
  int changed = 0, cells = 0, heights = 0, current = 0, repaints = 0;
  void GridChanged() override { ++changed; }
  void GridCellChanged(int, int) override { ++cells; }
  void GridRowHeightChanged(int) override { ++heights; }
  void GridCurrentChanged() override { ++current; }
  void GridRepaint() override { ++repaints; }
};

TAddonRow Row(int number, const std::string& selected, const std::string& name,
              const std::string& status) {
  std::string n = std::to_string(number);
  return {n, selected, "https://site.test/addon" + n, name, "v" + n, "https://site.test/f" + n,
          "Curseforge", status};
}

class AddonTable : public ::testing::Test {
 protected:
  // The table code works on globals that outlive each test, so they are reset here before the grid
  // is given its design form with only the title row.
  void SetUp() override {
    AddonList.clear();
    SelectionBackup.clear();
    AllRowsMode = true;
    TotalAddons = 0;
    InitAddonTable(grid);
  }
  void TearDown() override {
    // The observer is detached first because Recorder objects live on a test's stack and are
    // already gone when TearDown runs.
    grid.SetObserver(nullptr);
    AddonList.clear();
    SelectionBackup.clear();
    AllRowsMode = true;
  }

  void Append(const TAddonRow& row) {
    // The grid grows one row at a time, so the n-th appended addon lands in grid row n and row 0
    // stays the title row.
    int r = grid.RowCount();
    grid.SetRowCount(r + 1);
    for (int c = 0; c <= LastCol; ++c) grid.SetCell(c, r, row[c]);
  }
  void Fill(const std::vector<TAddonRow>& rows) {
    for (const auto& row : rows) Append(row);
  }
  // n rows numbered 1..n, named "a1".."an", all selected, status "Ok".
  void FillNumbered(int n) {
    for (int i = 1; i <= n; ++i) Append(Row(i, "1", "a" + std::to_string(i), "Ok"));
  }
  TAddonRow RowAt(int r) const {
    TAddonRow row;
    for (int c = 0; c <= LastCol; ++c) row[c] = grid.Cell(c, r);
    return row;
  }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> out;
    // Starts at row 1, so the title row is never part of a column.
    for (int r = 1; r < grid.RowCount(); ++r) out.push_back(grid.Cell(c, r));
    return out;
  }
  using Strings = std::vector<std::string>;

  TStringGrid grid;
};

TEST_F(AddonTable, InitGivesTheDesignForm) {
  // Start from a grid that a loaded file left in another shape.
  grid.Clear();
  grid.SetColCount(3);
  grid.SetRowCount(9);
  grid.SetOption(goEditing, true);
  grid.SetOption(goRangeSelect, true);
  grid.SetSortAscending(false);
  InitAddonTable(grid);

  // There are eight columns, but Columns() holds seven definitions: column 0, the fixed number
  // column, has none, and only column 1 is a checkbox.
  EXPECT_EQ(grid.ColCount(), 8);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_TRUE(grid.SortAscending());
  ASSERT_EQ(grid.Columns().size(), 7u);
  const int widths[8] = {64, 60, 175, 125, 75, 150, 150, 75};
  const char* titles[7] = {"LangColSelect",           "LangColAddonUrl",
                           "LangColAddonName",        "LangColAddonVersion",
                           "LangColAddonDownloadUrl", "LangColAddonSource",
                           "LangColAddonStatus"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(grid.ColWidth(c), widths[c]) << "column " << c;
  EXPECT_EQ(grid.ColumnFor(0), nullptr);
  for (int c = 1; c < 8; ++c) {
    const TGridColumn* def = grid.ColumnFor(c);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Title, titles[c - 1]);
    EXPECT_EQ(def->CheckBox, c == 1) << "column " << c;
  }
}

TEST_F(AddonTable, OptionsAreTheFixedSet) {
  // Every option is switched on first, so the check also shows that ApplyTableOptions turns off
  // the options outside its set.
  for (int o = 0; o < GridOptionCount; ++o) grid.SetOption(static_cast<GridOption>(o), true);
  ApplyTableOptions(grid);
  const std::vector<std::string> on = {"goFixedVertLine", "goFixedHorzLine",    "goVertLine",
                                       "goHorzLine",      "goDrawFocusSelected", "goColSizing",
                                       "goRowSelect",     "goDblClickAutoSize", "goSmoothScroll"};
  for (int o = 0; o < GridOptionCount; ++o) {
    bool expected = std::find(on.begin(), on.end(), kGridOptionNames[o]) != on.end();
    EXPECT_EQ(grid.Option(static_cast<GridOption>(o)), expected) << kGridOptionNames[o];
  }
}

TEST_F(AddonTable, TitleRowOnly) {
  CountAddons(grid);
  EXPECT_EQ(TotalAddons, 0);
  EXPECT_EQ(CountNewSelectedAddons(grid), 0);

  // With only the title row, loading still copies row 0, giving one entry. Writing empties
  // AddonList and adds no rows.
  LoadAddonList(grid);
  EXPECT_EQ(AddonList.size(), 1u);
  WriteAddonList(grid);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_TRUE(AddonList.empty());

  SelectAllAddons(grid);
  SelectNoAddons(grid);
  RenumberAddonList(grid);
  SortAddonList(grid, "State");
  EXPECT_EQ(grid.RowCount(), 1);
  for (int c = 0; c <= LastCol; ++c) EXPECT_EQ(grid.Cell(c, 0), "") << "column " << c;
}

TEST_F(AddonTable, CountAddonsIsRowsBelowTheTitle) {
  FillNumbered(3);
  CountAddons(grid);
  EXPECT_EQ(TotalAddons, 3);
}

TEST_F(AddonTable, DeleteMiddleRowMovesRowsUpWithTheirNumbers) {
  FillNumbered(4);
  TAddonRow third = RowAt(3), fourth = RowAt(4);
  // Deleting row 2 of 4 moves rows 3 and 4 up to 2 and 3 with their numbers "3" and "4". Only
  // RenumberAddonList rewrites column 0 to 1..3.
  DeleteGridRow(grid, 2);
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(RowAt(2), third);
  EXPECT_EQ(RowAt(3), fourth);
  EXPECT_EQ(Column(0), (Strings{"1", "3", "4"}));
  RenumberAddonList(grid);
  EXPECT_EQ(Column(0), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Column(3), (Strings{"a1", "a3", "a4"}));
}

TEST_F(AddonTable, DeleteLastRowLeavesNoTextsBehind) {
  FillNumbered(3);
  TAddonRow second = RowAt(2);
  DeleteGridRow(grid, 3);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(RowAt(2), second);
  // Growing the grid again shows that the freed row comes back empty, not with the deleted row's
  // texts.
  grid.SetRowCount(4);
  EXPECT_EQ(RowAt(3), TAddonRow{});
}

TEST_F(AddonTable, DeleteOutsideTheAddonRowsChangesNothing) {
  FillNumbered(2);
  // Only rows 1..2 hold addons: -1 is outside the grid, 0 is the title row, and 3 equals RowCount.
  for (int bad : {-1, 0, 3, 100}) {
    DeleteGridRow(grid, bad);
    EXPECT_EQ(grid.RowCount(), 3) << "row " << bad;
    EXPECT_EQ(Column(3), (Strings{"a1", "a2"})) << "row " << bad;
  }
}

TEST_F(AddonTable, LoadAndWriteCarryTheRunsChanges) {
  FillNumbered(3);
  grid.SetCell(3, 0, "title text");
  // AddonList copies the title row too, so AddonList[r] is grid row r.
  LoadAddonList(grid);
  ASSERT_EQ(AddonList.size(), 4u);
  EXPECT_EQ(AddonList[0][3], "title text");
  EXPECT_EQ(AddonList[2], RowAt(2));

  AddonList[2][4] = "v9";
  AddonList[2][7] = "New";
  AddonList[0][3] = "not written back";
  grid.SetRow(3);
  WriteAddonList(grid);

  EXPECT_TRUE(AddonList.empty());
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Cell(3, 0), "title text");
  EXPECT_EQ(grid.Cell(4, 2), "v9");
  EXPECT_EQ(grid.Cell(7, 2), "New");
  EXPECT_EQ(Column(3), (Strings{"a1", "a2", "a3"}));
  EXPECT_EQ(grid.Row(), 1);
}

TEST_F(AddonTable, BulkOperationsSendOneNotice) {
  // With 500 rows, a load and write together send one GridChanged notice and no per-cell or
  // row-height notices. The second block then checks that the selection and numbering helpers send
  // no per-cell notices either.
  FillNumbered(500);
  Recorder rec;
  grid.SetObserver(&rec);
  LoadAddonList(grid);
  WriteAddonList(grid);
  EXPECT_EQ(rec.changed, 1);
  EXPECT_EQ(rec.cells, 0);
  EXPECT_EQ(rec.heights, 0);
  EXPECT_EQ(grid.RowCount(), 501);

  rec = Recorder{};
  RenumberAddonList(grid);
  SaveSelections(grid);
  RestoreSelections(grid);
  SelectAllAddons(grid);
  EXPECT_EQ(rec.cells, 0);
}

TEST_F(AddonTable, StatusSortOrdersByBytes) {
  Fill({Row(1, "1", "a", "Updated"), Row(2, "1", "b", ""), Row(3, "1", "c", "New"),
        Row(4, "1", "d", "Error"), Row(5, "1", "e", "Ok"), Row(6, "1", "f", "New")});
  // Byte order gives "" < "Error" < "New" < "Ok" < "Updated", so the "Ok" row, number 5, ends at
  // grid row 5. Its zero height must be found there after the sort. The order of the two "New"
  // rows is not checked.
  grid.SetRowHeight(5, 0);  // row of "Ok": its height travels with it
  grid.TitleClick(7);
  // Two clicks leave the grid descending; SortAddonList still sorts ascending, sets SortAscending
  // back to true and records column 7 as sorted last.
  grid.TitleClick(7);  // now descending; SortAddonList sorts ascending all the same
  SortAddonList(grid, "State");
  EXPECT_EQ(Column(7), (Strings{"", "Error", "New", "New", "Ok", "Updated"}));
  EXPECT_EQ(Column(0)[0], "2");
  EXPECT_EQ(Column(0)[1], "4");
  EXPECT_EQ(Column(0)[4], "5");
  EXPECT_EQ(Column(0)[5], "1");
  EXPECT_EQ(grid.RowHeight(5), 0);
  EXPECT_TRUE(grid.SortAscending());
  EXPECT_EQ(grid.LastSortedCol(), 7);
}

TEST_F(AddonTable, SortByName) {
  // In byte order 'A' (0x41) comes before 'a' (0x61), so "Alpha" sorts first.
  Fill({Row(1, "1", "beta", "Ok"), Row(2, "1", "Alpha", "Ok"), Row(3, "1", "alpha", "Ok")});
  SortAddonList(grid, "Name");
  EXPECT_EQ(Column(3), (Strings{"Alpha", "alpha", "beta"}));
  EXPECT_EQ(Column(0), (Strings{"2", "3", "1"}));
}

TEST_F(AddonTable, SortWithOtherKeyOrDuringSingleRowRunChangesNothing) {
  Fill({Row(1, "1", "b", "Ok"), Row(2, "1", "a", "New")});
  // Key names are case-sensitive and only "Name" and "State" sort. With AllRowsMode false, even
  // those two leave the rows as they are.
  SortAddonList(grid, "name");
  SortAddonList(grid, "Status");
  EXPECT_EQ(Column(3), (Strings{"b", "a"}));
  AllRowsMode = false;
  SortAddonList(grid, "Name");
  SortAddonList(grid, "State");
  EXPECT_EQ(Column(3), (Strings{"b", "a"}));
}

struct SortCase {
  const char* what;
  int col;
  std::vector<std::string> cells;
  std::vector<std::string> ascending;
};

TEST_F(AddonTable, TitleClickSortsWithTheTablesComparison) {
  // In the number cases, "x" and " 1" count as 0, so " 1" lands between -1 and 2. Versions compare
  // as text, so "1.10" sorts before "1.2" because '1' < '2' at the third byte. The last name
  // starts with a byte above every ASCII byte, so it sorts last.
  const std::vector<SortCase> cases = {
      {"selected: unticked first", 1, {"1", "0", "1", "0"}, {"0", "0", "1", "1"}},
      {"number: numeric", 0, {"10", "9", "2", "100"}, {"2", "9", "10", "100"}},
      {"number: not a number is 0", 0, {"5", "x", "-3"}, {"-3", "x", "5"}},
      {"number: blanks make no number", 0, {"2", " 1", "-1"}, {"-1", " 1", "2"}},
      {"number: full 32-bit range", 0,
       {"2147483647", "-2147483648", "0"}, {"-2147483648", "0", "2147483647"}},
      {"name: bytes, uppercase first", 3,
       {"b", "a", "B", "9", "10"}, {"10", "9", "B", "a", "b"}},
      {"name: prefix first, high bytes last", 3,
       {"\xC3\xA9t\xC3\xA9", "abc", "ab", "z"}, {"ab", "abc", "z", "\xC3\xA9t\xC3\xA9"}},
      {"version: numbers as text", 4, {"1.10", "1.9", "1.2"}, {"1.10", "1.2", "1.9"}},
  };
  for (const SortCase& sc : cases) {
    SCOPED_TRACE(sc.what);
    // A new grid has no column sorted last, so the first click sorts ascending.
    grid = TStringGrid();  // no column sorted last yet
    InitAddonTable(grid);
    for (std::size_t i = 0; i < sc.cells.size(); ++i) {
      TAddonRow row = Row(static_cast<int>(i + 1), "1", "n", "Ok");
      row[sc.col] = sc.cells[i];
      Append(row);
    }
    grid.TitleClick(sc.col);
    EXPECT_EQ(Column(sc.col), sc.ascending);
    // A second click on the same title reverses the order.
    grid.TitleClick(sc.col);
    EXPECT_EQ(Column(sc.col), Strings(sc.ascending.rbegin(), sc.ascending.rend()));
  }
}

TEST_F(AddonTable, ClickOnAnotherTitleSortsAscending) {
  Fill({Row(1, "0", "b", "New"), Row(2, "1", "a", "Ok"), Row(3, "1", "c", "Error")});
  // Two clicks leave column 3 descending, yet the click on column 7 sorts ascending because it is
  // a different column.
  grid.TitleClick(3);
  grid.TitleClick(3);
  EXPECT_EQ(Column(3), (Strings{"c", "b", "a"}));
  grid.TitleClick(7);
  EXPECT_EQ(Column(7), (Strings{"Error", "New", "Ok"}));
  EXPECT_EQ(grid.Cell(0, 0), "");  // title row stays in place
}

TEST_F(AddonTable, CompareCellsAnswersSignAndFollowsOrder) {
  Fill({Row(1, "1", "a", "Ok"), Row(2, "0", "b", "Ok")});
  // The comparison answers only a sign. Row 1 against row 2 is negative for names "a" and "b",
  // positive for the selections "1" and "0", and 0 for the equal statuses. Descending order flips
  // the signs but keeps 0.
  EXPECT_LT(StringGrid1CompareCells(grid, 3, 1, 3, 2), 0);
  EXPECT_GT(StringGrid1CompareCells(grid, 1, 1, 1, 2), 0);
  EXPECT_EQ(StringGrid1CompareCells(grid, 7, 1, 7, 2), 0);
  grid.SetSortAscending(false);
  EXPECT_GT(StringGrid1CompareCells(grid, 3, 1, 3, 2), 0);
  EXPECT_LT(StringGrid1CompareCells(grid, 1, 1, 1, 2), 0);
  EXPECT_EQ(StringGrid1CompareCells(grid, 7, 1, 7, 2), 0);
}

TEST_F(AddonTable, SaveAndRestoreSelectionsRoundTrip) {
  Fill({Row(1, "1", "a", "Ok"), Row(2, "0", "b", "Ok"), Row(3, "1", "c", "Ok"),
        Row(4, "0", "d", "Ok")});
  grid.SetCell(1, 0, "title");
  Strings before = Column(1);
  SaveSelections(grid);
  // The backup has one entry per grid row, title included: four addons plus the title gives 5.
  EXPECT_EQ(SelectionBackup.size(), 5u);
  SelectNoAddons(grid);
  grid.SetCell(1, 2, "1");
  EXPECT_EQ(Column(1), (Strings{"0", "1", "0", "0"}));
  EXPECT_EQ(grid.Cell(1, 0), "title");

  Recorder rec;
  grid.SetObserver(&rec);
  RestoreSelections(grid);
  EXPECT_EQ(Column(1), before);
  EXPECT_EQ(grid.Cell(1, 0), "title");
  EXPECT_TRUE(SelectionBackup.empty());
  // Either a repaint or a change notice satisfies the check; which one is sent is not tested.
  EXPECT_GE(rec.repaints + rec.changed, 1);
}

TEST_F(AddonTable, RestoreWithEmptyBackupOnlyRepaints) {
  FillNumbered(3);
  Recorder rec;
  grid.SetObserver(&rec);
  RestoreSelections(grid);
  // An empty backup leads to exactly one repaint and no cell or change notices.
  EXPECT_EQ(rec.repaints, 1);
  EXPECT_EQ(rec.changed, 0);
  EXPECT_EQ(rec.cells, 0);
  EXPECT_EQ(Column(1), (Strings{"1", "1", "1"}));
}

TEST_F(AddonTable, RestoreWritesOnlyRowsThatExist) {
  FillNumbered(3);
  SaveSelections(grid);
  SelectNoAddons(grid);
  // The backup was taken with three addons. After a deletion only rows 1..2 are restored, and the
  // grid is not grown back.
  DeleteGridRow(grid, 3);
  RestoreSelections(grid);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(Column(1), (Strings{"1", "1"}));
  EXPECT_TRUE(SelectionBackup.empty());
}

TEST_F(AddonTable, SelectAllAndNoneTouchOnlyAddonRows) {
  Fill({Row(1, "0", "a", "Ok"), Row(2, "1", "b", "Ok")});
  grid.SetCell(1, 0, "title");
  Recorder rec;
  grid.SetObserver(&rec);
  SelectAllAddons(grid);
  EXPECT_EQ(Column(1), (Strings{"1", "1"}));
  // Each select call sends one repaint, so the count reaches 2 after the second call.
  EXPECT_EQ(rec.repaints, 1);
  SelectNoAddons(grid);
  EXPECT_EQ(Column(1), (Strings{"0", "0"}));
  EXPECT_EQ(rec.repaints, 2);
  EXPECT_EQ(grid.Cell(1, 0), "title");
}

TEST_F(AddonTable, CountNewSelectedAddonsNeedsBothExactly) {
  // The title row holds "1" and "New" to show that row 0 is left out. Only rows 1 and 7 match
  // exactly: row 4's "new", row 5's " 1" and row 6's "New " do not match.
  grid.SetCell(1, 0, "1");
  grid.SetCell(7, 0, "New");  // the title row never counts
  Fill({Row(1, "1", "a", "New"), Row(2, "0", "b", "New"), Row(3, "1", "c", "Ok"),
        Row(4, "1", "d", "new"), Row(5, " 1", "e", "New"), Row(6, "1", "f", "New "),
        Row(7, "1", "g", "New")});
  EXPECT_EQ(CountNewSelectedAddons(grid), 2);
}

TEST_F(AddonTable, RenumberWritesRowNumbers) {
  Fill({Row(7, "1", "a", "Ok"), Row(3, "1", "b", "Ok"), Row(3, "1", "c", "Ok")});
  // The duplicate numbers and the 7 are replaced by 1..3, and the empty title cell stays empty.
  grid.SetCell(0, 0, "");
  RenumberAddonList(grid);
  EXPECT_EQ(Column(0), (Strings{"1", "2", "3"}));
  EXPECT_EQ(grid.Cell(0, 0), "");
}

// A row hidden by the filter stays hidden with its addon wherever the rows move: through the
// run's array and back, up after a removal (the removed row's height goes with it), along
// with a sort; a row made later at a place that held a hidden row starts shown.
TEST_F(AddonTable, RowHeightsTravelWithTheirRowsAndNoOtherRowInherits) {
  // Rows a2 and a4 are hidden with height 0, and a5 gets height 7, so moves can be traced by name.
  FillNumbered(5);
  grid.SetRowHeight(2, 0);
  grid.SetRowHeight(4, 0);
  grid.SetRowHeight(5, 7);
  auto heightsByName = [&] {
    std::vector<std::string> out;
    for (int r = 1; r < grid.RowCount(); ++r)
      out.push_back(grid.Cell(3, r) + "=" +
                    (grid.HasOwnRowHeight(r) ? std::to_string(grid.RowHeight(r)) : "default"));
    return out;
  };

  // Deleting row 1 moves each row, with its height, up one place.
  DeleteGridRow(grid, 1);
  EXPECT_EQ(heightsByName(), (Strings{"a2=0", "a3=default", "a4=0", "a5=7"}));
  DeleteGridRow(grid, 3);  // a hidden row goes with its height; a5 moves up with its own
  EXPECT_EQ(heightsByName(), (Strings{"a2=0", "a3=default", "a5=7"}));
  grid.TitleClick(3);
  grid.TitleClick(3);  // by name, descending
  EXPECT_EQ(heightsByName(), (Strings{"a5=7", "a3=default", "a2=0"}));

  LoadAddonList(grid);
  AddonList[3][7] = "New";  // the run changes texts, not the rows
  WriteAddonList(grid);
  EXPECT_EQ(heightsByName(), (Strings{"a5=7", "a3=default", "a2=0"}));

  DeleteGridRow(grid, 3);
  // Growing back after the deletion gives the new rows the default height, not that of the row
  // deleted there.
  grid.SetRowCount(5);
  EXPECT_EQ(heightsByName(), (Strings{"a5=7", "a3=default", "=default", "=default"}));
}

// The status a row had before a failed check is a note of the row: it goes wherever the
// row goes (into the run's array and back, up after a removal, along with a sort) and never
// lands on another row, not even on a row made later at the same place.
TEST_F(AddonTable, RowNotesTravelWithTheirRowsAndNoOtherRowInherits) {
  Fill({Row(1, "1", "a1", "Ok"), Row(2, "1", "a2", "Error"), Row(3, "1", "a3", "Error"),
        Row(4, "1", "a4", "New")});
  // Gives each row its own note so every move can be traced by name.
  for (int r = 1; r <= 4; ++r) grid.SetRowNote(r, "note" + std::to_string(r));
  auto notesByName = [&] {
    std::vector<std::string> out;
    for (int r = 1; r < grid.RowCount(); ++r)
      out.push_back(grid.Cell(3, r) + "=" + grid.RowNote(r));
    return out;
  };

  LoadAddonList(grid);
  ASSERT_EQ(AddonList.size(), 5u);
  // Loading copies each row's note into the StatusBeforeErrorField slot of its array entry.
  // Writing copies it back, so the edit and the clear below reach the grid.
  for (int r = 1; r <= 4; ++r)
    EXPECT_EQ(AddonList[r][StatusBeforeErrorField], "note" + std::to_string(r)) << r;
  AddonList[2][StatusBeforeErrorField] = "changed";
  AddonList[4][StatusBeforeErrorField].clear();
  WriteAddonList(grid);
  EXPECT_EQ(notesByName(), (Strings{"a1=note1", "a2=changed", "a3=note3", "a4="}));

  DeleteGridRow(grid, 1);
  EXPECT_EQ(notesByName(), (Strings{"a2=changed", "a3=note3", "a4="}));
  // After a2 becomes "Ok", the statuses a3 Error, a4 New and a2 Ok sort as Error < New < Ok.
  grid.SetCell(7, 1, "Ok");
  SortAddonList(grid, "State");
  EXPECT_EQ(notesByName(), (Strings{"a3=note3", "a4=", "a2=changed"}));
  grid.TitleClick(3);
  grid.TitleClick(3);  // by name, descending
  EXPECT_EQ(notesByName(), (Strings{"a4=", "a3=note3", "a2=changed"}));

  // Rows that go and come back at the same places start without a note.
  DeleteGridRow(grid, 3);
  // Shrinking to 2 and growing to 4 gives rows 2 and 3 fresh, with no notes.
  grid.SetRowCount(2);
  grid.SetRowCount(4);
  EXPECT_EQ(notesByName(), (Strings{"a4=", "=", "="}));

  // The database file knows nothing of notes: a table loaded from it has none.
  grid.SetRowNote(1, "kept");
  TStringGrid fresh;
  InitAddonTable(fresh);
  fresh.SetRowCount(2);
  // Taking the content of a freshly made table drops the note set just before it. Rows outside the
  // grid answer an empty note.
  grid.TakeContentFrom(std::move(fresh));
  EXPECT_EQ(grid.RowNote(1), "");
  EXPECT_EQ(grid.RowNote(-1), "");
  EXPECT_EQ(grid.RowNote(9), "");
}

}  // namespace

// The file stores a failed read of a row that still holds every value as the status the row
// had before it; "Error" stays where a field holds "n/a" or the earlier status is not known.
TEST_F(AddonTable, StoredStatusIsTheOneBeforeAFailedReadOfARowThatHoldsAllItsValues) {
  struct Case {
    const char* what;
    std::string status, before;
    // Index of the cell set to "n/a": 3 name, 4 version, 5 link, 6 source.
    int naField;  // a field holding "n/a", 0 for none
    std::string stored;
  } cases[] = {
      {"read failed, was Ok", "Error", "Ok", 0, "Ok"},
      {"read failed, was New", "Error", "New", 0, "New"},
      {"read failed, earlier status not known", "Error", "", 0, "Error"},
      {"no version", "Error", "Ok", 4, "Error"},
      {"no link", "Error", "New", 5, "Error"},
      {"no name", "Error", "Ok", 3, "Error"},
      {"no known site", "Error", "Ok", 6, "Error"},
      {"not Error", "Updated", "Ok", 0, "Updated"},
  };
  // Each case appends its own row, so r is new for every case and the cases do not affect each
  // other.
  for (const Case& k : cases) {
    TAddonRow row = Row(1, "1", "a1", k.status);
    if (k.naField != 0) row[k.naField] = "n/a";
    Append(row);
    const int r = grid.RowCount() - 1;
    // The third argument chooses the note slot, counted from FirstNoteField.
    grid.SetRowNote(r, k.before, StatusBeforeErrorField - FirstNoteField);
    // For example, in "no version" the status is Error, the earlier status is Ok and field 4 holds
    // "n/a", so the stored status stays "Error".
    EXPECT_EQ(StoredStatus(grid, r), k.stored) << k.what;
    EXPECT_EQ(grid.Cell(7, r), k.status) << k.what;  // the table shows what it showed
  }
}
