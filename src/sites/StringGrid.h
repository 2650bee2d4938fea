#pragma once
// A toolkit-neutral string grid: cells, row and column counts, the fixed row and column,
// column definitions, row heights, the rows' notes, the 24 behaviour switches, the current
// cell and the sort order. The main window's table view shows this object; the database file stores it.
//
// Main thread only. Observers are told after a change; inside BeginUpdate/EndUpdate the
// notices are held back and one GridChanged() is sent at the end.
#include <array>
#include <functional>
#include <string>
#include <vector>

enum GridOption : int {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
  goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goAutoAddRows, goTabs,
  goRowSelect, goAlwaysShowEditor, goThumbTracking, goColSpanning, goRelaxedRowSelect,
  goDblClickAutoSize, goSmoothScroll, goAutoAddRowsSkipContentCheck, goRowHighlight,
  goScrollToLastCol, goScrollToLastRow,
  GridOptionCount
};

// The switch names in the order above, as the database file writes them.
extern const std::array<const char*, GridOptionCount> kGridOptionNames;

struct TGridColumn {
  std::string Title;
  int Width = 64;
  bool CheckBox = false;  // check-box column: "1" ticked, "0" not
};

class GridObserver {
 public:
  virtual ~GridObserver() = default;
  virtual void GridChanged() {}                     // anything may have changed
  virtual void GridCellChanged(int /*col*/, int /*row*/) {}
  virtual void GridRowHeightChanged(int /*row*/) {}
  virtual void GridCurrentChanged() {}              // current row or column
  virtual void GridRepaint() {}                     // paint again, nothing else changed
};

class TStringGrid {
 public:
  static constexpr int kAutoDefaultRowHeight = 24;
  static constexpr int kAutoDefaultColWidth = 64;

  TStringGrid();

  // Structure. With column definitions, ColCount() is FixedCols() + Columns().size();
  // without, it is the plain count set by SetColCount.
  int RowCount() const { return rowCount_; }
  void SetRowCount(int n);
  int ColCount() const;
  void SetColCount(int n);  // only without column definitions
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int n);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int n);
  void Clear();  // no rows, no columns, no definitions, fixed 0
  // Removes one row; the rows below move up by one as whole rows, with their cells, heights
  // and notes, so nothing of the removed row stays behind on the row that takes its place.
  // The current row keeps its index while it still exists.
  void DeleteRow(int row);
  // Takes over from's columns, counts, cells, row heights, default sizes, switches and
  // colour in one step; the observer, the sorting and the enabled state stay, and the
  // current cell is reset as by Clear().
  void TakeContentFrom(TStringGrid&& from);

  const std::vector<TGridColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<TGridColumn> columns);
  // Definition of grid column c, or nullptr for a fixed column / without definitions.
  const TGridColumn* ColumnFor(int c) const;
  void SetColumnTitle(int index, const std::string& title);  // index into Columns()
  int ColWidth(int c) const;
  void SetColWidth(int c, int width);

  // Cells; reading outside the grid gives "", writing outside is ignored.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);

  // Row heights; 0 hides a row. A row given the default height has no height of its own.
  int RowHeight(int row) const;
  void SetRowHeight(int row, int height);
  bool HasOwnRowHeight(int row) const;

  // Texts of the program's own kept with a row for the session, each in a numbered slot
  // from 0: they move with their row when the rows are sorted or a row above is deleted,
  // are not shown and are not stored by the database file. Rows made by SetRowCount start
  // without any; a slot never set reads as the empty text.
  const std::string& RowNote(int row, int slot = 0) const;
  void SetRowNote(int row, std::string note, int slot = 0);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int h);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int w);

  bool Option(GridOption o) const { return options_[o]; }
  void SetOption(GridOption o, bool on);

  std::string ColorName() const { return color_; }
  void SetColorName(const std::string& c) { color_ = c; }

  // Current cell; -1 when there is none.
  int Row() const { return row_; }
  int Col() const { return col_; }
  void SetRow(int r);
  void SetCol(int c);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);

  // Sorting. The comparison answers <0, 0, >0 for cell (aCol, aRow) against (bCol, bRow);
  // it reads SortAscending() itself. Whole rows move, with their heights.
  using CompareCells = std::function<int(int aCol, int aRow, int bCol, int bRow)>;
  void SetOnCompareCells(CompareCells cmp) { compare_ = std::move(cmp); }
  bool SortAscending() const { return sortAscending_; }
  void SetSortAscending(bool asc) { sortAscending_ = asc; }
  int LastSortedCol() const { return lastSortedCol_; }
  void SortRows(int col, int fromRow, int toRow);
  // A click on the title of column col: flips the order when col was sorted last by a
  // title click, else ascending; then sorts rows FixedRows()..RowCount()-1.
  void TitleClick(int col);

  void Repaint();
  void BeginUpdate();
  void EndUpdate();

  void SetObserver(GridObserver* o) { observer_ = o; }

 private:
  void Relayout(int newCols);
  void NotifyChanged();

  int rowCount_ = 0;
  int plainColCount_ = 0;
  int fixedCols_ = 0;
  int fixedRows_ = 0;
  int storedCols_ = 0;  // stride of cells_
  std::vector<TGridColumn> columns_;
  std::vector<int> fixedColWidths_;  // widths of columns without a definition
  std::vector<std::string> cells_;   // row-major, storedCols_ per row
  std::vector<int> rowHeights_;      // -1: default height
  std::vector<std::vector<std::string>> rowNotes_;  // per row, by slot
  int defaultRowHeight_ = kAutoDefaultRowHeight;
  int defaultColWidth_ = kAutoDefaultColWidth;
  std::array<bool, GridOptionCount> options_{};
  std::string color_ = "clWindow";
  int row_ = -1;
  int col_ = -1;
  bool enabled_ = true;
  CompareCells compare_;
  bool sortAscending_ = true;
  int lastSortedCol_ = -1;
  int updateDepth_ = 0;
  bool pending_ = false;
  GridObserver* observer_ = nullptr;
};

// Holds a grid's notices back for the life of the object, so a bulk change reaches the
// view as one GridChanged() instead of one notice per cell.
class GridUpdate {
 public:
  explicit GridUpdate(TStringGrid& grid) : grid_(grid) { grid_.BeginUpdate(); }
  ~GridUpdate() { grid_.EndUpdate(); }
  GridUpdate(const GridUpdate&) = delete;
  GridUpdate& operator=(const GridUpdate&) = delete;

 private:
  TStringGrid& grid_;
};
