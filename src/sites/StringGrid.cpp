/*
 * Stores the cells in one row-major vector of rowCount_ × storedCols_ strings, with row heights
 * and row notes in parallel per-row vectors that every row operation resizes, erases or reorders
 * together. The column count comes either from plainColCount_ or from fixedCols_ plus the
 * definitions, and Relayout brings the cell stride and fixedColWidths_ in line with it whenever
 * either changes. Setters report through NotifyChanged or a narrower observer call; while
 * updateDepth_ is above zero they only set pending_, which the outermost EndUpdate turns into a
 * single GridChanged.
 */
#include "StringGrid.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

const std::array<const char*, GridOptionCount> kGridOptionNames = {
    "goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
    "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving",
    "goEditing", "goAutoAddRows", "goTabs", "goRowSelect", "goAlwaysShowEditor",
    "goThumbTracking", "goColSpanning", "goRelaxedRowSelect", "goDblClickAutoSize",
    "goSmoothScroll", "goAutoAddRowsSkipContentCheck", "goRowHighlight", "goScrollToLastCol",
    "goScrollToLastRow"};

namespace {
// Shared empty string, so Cell and RowNote can return a reference for any out-of-range read.
const std::string kEmpty;
}

TStringGrid::TStringGrid() = default;

int TStringGrid::ColCount() const {
  return columns_.empty() ? plainColCount_ : fixedCols_ + static_cast<int>(columns_.size());
}

void TStringGrid::NotifyChanged() {
  if (updateDepth_ > 0) {
    pending_ = true;
    return;
  }
  if (observer_) observer_->GridChanged();
}

// Moves the first min(old, new) cells of each row into a new vector of the new stride; cells past
// that are dropped and new ones start empty. Example: 3 rows going from 4 to 2 stored columns keep
// cells 0 and 1 of each row, and cells_ shrinks from 12 to 6 strings.
void TStringGrid::Relayout(int newCols) {
  newCols = std::max(0, newCols);
  if (newCols != storedCols_) {
    std::vector<std::string> cells(static_cast<std::size_t>(rowCount_) * newCols);
    int keep = std::min(storedCols_, newCols);
    for (int r = 0; r < rowCount_; ++r)
      for (int c = 0; c < keep; ++c)
        cells[static_cast<std::size_t>(r) * newCols + c] =
            std::move(cells_[static_cast<std::size_t>(r) * storedCols_ + c]);
    cells_ = std::move(cells);
    storedCols_ = newCols;
  }
  // fixedColWidths_ only grows here, so a width set on a column that is removed is still there if
  // the column returns.
  if (static_cast<int>(fixedColWidths_.size()) < newCols)
    fixedColWidths_.resize(newCols, -1);
  // With no columns left, col_ becomes -1, meaning there is no current column.
  if (col_ >= newCols) col_ = newCols - 1;
}

void TStringGrid::SetRowCount(int n) {
  n = std::max(0, n);
  if (n == rowCount_) return;
  // Because each row is one contiguous block, resizing keeps existing rows in place; added rows
  // get empty cells, height -1 (default) and no notes.
  cells_.resize(static_cast<std::size_t>(n) * storedCols_);
  rowHeights_.resize(n, -1);
  rowNotes_.resize(n);
  rowCount_ = n;
  if (fixedRows_ > n) fixedRows_ = n;
  // A current row past the new end moves to the last row, or to -1 when no row remains.
  if (row_ >= n) row_ = n - 1;
  NotifyChanged();
}

void TStringGrid::SetColCount(int n) {
  // Ignored while definitions exist, because the count then follows the definitions.
  if (!columns_.empty()) return;
  plainColCount_ = std::max(0, n);
  if (fixedCols_ > plainColCount_) fixedCols_ = plainColCount_;
  Relayout(plainColCount_);
  NotifyChanged();
}

void TStringGrid::SetFixedCols(int n) {
  // With definitions the fixed columns come on top of them; their sum must stay an int.
  const int room = std::numeric_limits<int>::max() - static_cast<int>(columns_.size());
  fixedCols_ = std::clamp(n, 0, room);
  // Without definitions, the fixed columns are part of the plain count and cannot exceed it.
  if (columns_.empty() && fixedCols_ > plainColCount_) fixedCols_ = plainColCount_;
  Relayout(ColCount());
  NotifyChanged();
}

void TStringGrid::SetFixedRows(int n) {
  fixedRows_ = std::clamp(n, 0, rowCount_);
  NotifyChanged();
}

// Options, default sizes, colour, enabled state, sort settings, comparison and observer are kept.
void TStringGrid::Clear() {
  rowCount_ = 0;
  plainColCount_ = 0;
  fixedCols_ = 0;
  fixedRows_ = 0;
  storedCols_ = 0;
  columns_.clear();
  fixedColWidths_.clear();
  cells_.clear();
  rowHeights_.clear();
  rowNotes_.clear();
  row_ = col_ = -1;
  NotifyChanged();
}

void TStringGrid::DeleteRow(int row) {
  if (row < 0 || row >= rowCount_) return;
  // The row's storedCols_ cells are one block, so a single erase moves every later row up by a
  // whole row.
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row) * storedCols_;
  cells_.erase(first, first + storedCols_);
  rowHeights_.erase(rowHeights_.begin() + row);
  rowNotes_.erase(rowNotes_.begin() + row);
  --rowCount_;
  if (fixedRows_ > rowCount_) fixedRows_ = rowCount_;
  if (row_ >= rowCount_) row_ = rowCount_ - 1;
  NotifyChanged();
}

// The counts are copied before the vectors are moved; from.Clear() then leaves the source as a
// consistent empty grid and sends the source's own observer a notice, if it has one.
void TStringGrid::TakeContentFrom(TStringGrid&& from) {
  rowCount_ = from.rowCount_;
  plainColCount_ = from.plainColCount_;
  fixedCols_ = from.fixedCols_;
  fixedRows_ = from.fixedRows_;
  storedCols_ = from.storedCols_;
  columns_ = std::move(from.columns_);
  fixedColWidths_ = std::move(from.fixedColWidths_);
  cells_ = std::move(from.cells_);
  rowHeights_ = std::move(from.rowHeights_);
  rowNotes_ = std::move(from.rowNotes_);
  defaultRowHeight_ = from.defaultRowHeight_;
  defaultColWidth_ = from.defaultColWidth_;
  options_ = from.options_;
  color_ = std::move(from.color_);
  row_ = col_ = -1;
  from.Clear();
  NotifyChanged();
}

void TStringGrid::SetColumns(std::vector<TGridColumn> columns) {
  columns_ = std::move(columns);
  // Keeps fixedCols_ + definitions within the int range, as SetFixedCols does.
  fixedCols_ = std::min(fixedCols_, std::numeric_limits<int>::max() - static_cast<int>(columns_.size()));
  // When definitions are dropped, the current stride becomes the plain count, so the stored cells
  // survive.
  if (columns_.empty()) plainColCount_ = storedCols_;
  Relayout(ColCount());
  NotifyChanged();
}

// Grid column c maps to definition c - fixedCols_: with 1 fixed column, column 3 reads
// columns_[2].
const TGridColumn* TStringGrid::ColumnFor(int c) const {
  if (columns_.empty() || c < fixedCols_) return nullptr;
  auto i = static_cast<std::size_t>(c - fixedCols_);
  return i < columns_.size() ? &columns_[i] : nullptr;
}

void TStringGrid::SetColumnTitle(int index, const std::string& title) {
  if (index < 0 || index >= static_cast<int>(columns_.size())) return;
  columns_[index].Title = title;
  NotifyChanged();
}

// Priority: the definition's width, then a width of the column's own (zero or more), then the
// default.
int TStringGrid::ColWidth(int c) const {
  if (const TGridColumn* def = ColumnFor(c)) return def->Width;
  if (c >= 0 && c < static_cast<int>(fixedColWidths_.size()) && fixedColWidths_[c] >= 0)
    return fixedColWidths_[c];
  return defaultColWidth_;
}

void TStringGrid::SetColWidth(int c, int width) {
  if (c < 0 || c >= ColCount()) return;
  // A defined column keeps its width in its definition; any other column keeps it in
  // fixedColWidths_, grown with -1 entries as needed.
  if (!columns_.empty() && c >= fixedCols_) {
    columns_[c - fixedCols_].Width = width;
  } else {
    if (static_cast<int>(fixedColWidths_.size()) <= c) fixedColWidths_.resize(c + 1, -1);
    fixedColWidths_[c] = width;
  }
  NotifyChanged();
}

const std::string& TStringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= storedCols_ || row >= rowCount_) return kEmpty;
  return cells_[static_cast<std::size_t>(row) * storedCols_ + col];
}

// Outside an update, only the narrower GridCellChanged notice is sent, not GridChanged.
void TStringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0 || col >= storedCols_ || row >= rowCount_) return;
  cells_[static_cast<std::size_t>(row) * storedCols_ + col] = std::move(text);
  if (updateDepth_ > 0) {
    pending_ = true;
  } else if (observer_) {
    observer_->GridCellChanged(col, row);
  }
}

int TStringGrid::RowHeight(int row) const {
  if (row < 0 || row >= rowCount_ || rowHeights_[row] < 0) return defaultRowHeight_;
  return rowHeights_[row];
}

void TStringGrid::SetRowHeight(int row, int height) {
  if (row < 0 || row >= rowCount_) return;
  // Storing -1 for the default height lets the row follow later default changes, and negative
  // heights become 0, hiding the row. Example with default 24: 24 is stored as -1, -5 as 0, 30 as
  // 30.
  int stored = height == defaultRowHeight_ ? -1 : std::max(0, height);
  if (rowHeights_[row] == stored) return;
  rowHeights_[row] = stored;
  if (updateDepth_ > 0) {
    pending_ = true;
  } else if (observer_) {
    observer_->GridRowHeightChanged(row);
  }
}

bool TStringGrid::HasOwnRowHeight(int row) const {
  return row >= 0 && row < rowCount_ && rowHeights_[row] >= 0;
}

const std::string& TStringGrid::RowNote(int row, int slot) const {
  if (row < 0 || row >= rowCount_ || slot < 0) return kEmpty;
  const std::vector<std::string>& notes = rowNotes_[row];
  return static_cast<std::size_t>(slot) < notes.size() ? notes[slot] : kEmpty;
}

void TStringGrid::SetRowNote(int row, std::string note, int slot) {
  if (row < 0 || row >= rowCount_ || slot < 0) return;
  std::vector<std::string>& notes = rowNotes_[row];
  // A row's slot list grows only when a non-empty note is set past its end.
  if (static_cast<std::size_t>(slot) >= notes.size()) {
    if (note.empty()) return;  // an empty note is what a slot never set reads as
    notes.resize(static_cast<std::size_t>(slot) + 1);
  }
  notes[slot] = std::move(note);
}

// A height of zero or less restores 24. Rows whose own height now equals the new default go back
// to -1, so a row at the default height again has no height of its own.
void TStringGrid::SetDefaultRowHeight(int h) {
  defaultRowHeight_ = h > 0 ? h : kAutoDefaultRowHeight;
  for (int& stored : rowHeights_)
    if (stored == defaultRowHeight_) stored = -1;
  NotifyChanged();
}

void TStringGrid::SetDefaultColWidth(int w) {
  defaultColWidth_ = w > 0 ? w : kAutoDefaultColWidth;
  NotifyChanged();
}

void TStringGrid::SetOption(GridOption o, bool on) {
  if (options_[o] == on) return;
  options_[o] = on;
  NotifyChanged();
}

void TStringGrid::SetRow(int r) {
  // -1 remains reachable and means no current row. Inside an update, a change sends nothing and
  // does not set pending_.
  r = std::clamp(r, -1, rowCount_ - 1);
  if (r == row_) return;
  row_ = r;
  if (updateDepth_ == 0 && observer_) observer_->GridCurrentChanged();
}

void TStringGrid::SetCol(int c) {
  c = std::clamp(c, -1, ColCount() - 1);
  if (c == col_) return;
  col_ = c;
  if (updateDepth_ == 0 && observer_) observer_->GridCurrentChanged();
}

void TStringGrid::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  NotifyChanged();
}

// Rows outside the grid are clamped away; with fewer than two rows left, or a column outside
// ColCount(), nothing is done and nothing is reported.
void TStringGrid::SortRows(int col, int fromRow, int toRow) {
  fromRow = std::max(fromRow, 0);
  toRow = std::min(toRow, rowCount_ - 1);
  if (fromRow >= toRow || col < 0 || col >= ColCount()) return;
  std::vector<int> order(static_cast<std::size_t>(toRow - fromRow + 1));
  // order holds the row indexes fromRow..toRow; stable_sort keeps rows that compare equal in their
  // present order.
  std::iota(order.begin(), order.end(), fromRow);
  auto cmp = compare_;
  if (!cmp) {
    // The fallback compares the cells' bytes and negates the result for descending order; a
    // comparison set through SetOnCompareCells gets no such negation.
    cmp = [this](int ac, int ar, int bc, int br) {
      int r = Cell(ac, ar).compare(Cell(bc, br));
      return sortAscending_ ? r : -r;
    };
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return cmp(col, a, col, b) < 0; });
  // The range's cells, heights and notes are taken out first because the loop writes into the same
  // rows it reads. Example: rows 2..4 sorted to order {4, 2, 3} put old row 4 at 2, old row 2 at 3
  // and old row 3 at 4.
  std::vector<std::string> cells(cells_.begin() + static_cast<std::ptrdiff_t>(fromRow) * storedCols_,
                                 cells_.begin() + static_cast<std::ptrdiff_t>(toRow + 1) * storedCols_);
  std::vector<int> heights(rowHeights_.begin() + fromRow, rowHeights_.begin() + toRow + 1);
  std::vector<std::vector<std::string>> notes(
      std::make_move_iterator(rowNotes_.begin() + fromRow),
      std::make_move_iterator(rowNotes_.begin() + toRow + 1));
  for (std::size_t i = 0; i < order.size(); ++i) {
    int src = order[i] - fromRow;
    int dst = fromRow + static_cast<int>(i);
    for (int c = 0; c < storedCols_; ++c)
      cells_[static_cast<std::size_t>(dst) * storedCols_ + c] =
          std::move(cells[static_cast<std::size_t>(src) * storedCols_ + c]);
    rowHeights_[dst] = heights[src];
    rowNotes_[dst] = std::move(notes[src]);
  }
  NotifyChanged();
}

// Example: two clicks on column 2 sort it ascending, then descending; a click on column 3
// afterwards starts ascending again. Only this method sets lastSortedCol_.
void TStringGrid::TitleClick(int col) {
  if (col == lastSortedCol_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortAscending_ = true;
  }
  lastSortedCol_ = col;
  SortRows(col, fixedRows_, rowCount_ - 1);
}

void TStringGrid::Repaint() {
  if (updateDepth_ > 0) {
    pending_ = true;
    return;
  }
  if (observer_) observer_->GridRepaint();
}

void TStringGrid::BeginUpdate() { ++updateDepth_; }

// An EndUpdate without a matching BeginUpdate is ignored. Only the outermost one sends anything,
// and it sends one GridChanged whatever kinds of notices were held back, cell and row-height
// changes included.
void TStringGrid::EndUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0 && pending_) {
    pending_ = false;
    if (observer_) observer_->GridChanged();
  }
}
