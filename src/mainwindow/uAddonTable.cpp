#include "uAddonTable.h"

#include <algorithm>
#include <cstring>

#include "TextUtil.h"
#include "uAddonSites.h"

std::vector<TAddonRow> AddonList;
std::vector<std::string> SelectionBackup;
uint16_t TotalAddons = 0;
uint16_t AddonsToUpdate = 0;
uint16_t RunCount = 0;
bool AllRowsMode = true;
int32_t SavedRow = 0;

const std::array<const char*, 7> kColumnTitleKeys = {
    "LangColSelect",           "LangColAddonUrl",    "LangColAddonName", "LangColAddonVersion",
    "LangColAddonDownloadUrl", "LangColAddonSource", "LangColAddonStatus"};

const std::array<int, 8> kDesignColumnWidths = {64, 60, 175, 125, 75, 150, 150, 75};

namespace {

// Runs a clean-up step on every way out of a scope, exceptions included.
template <typename F>
class AtExit {
 public:
  explicit AtExit(F f) : f_(std::move(f)) {}
  ~AtExit() { f_(); }
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;

 private:
  F f_;
};

int32_t CellNumber(const std::string& text) {
  int value = 0;
  return text::ParseInt32(text, value) ? value : 0;
}

int32_t CompareBytes(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  int r = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);  // memcmp compares unsigned bytes
  if (r != 0) return r < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Fields of an addon row, columns and notes together.
constexpr int32_t kRowFieldCount = static_cast<int32_t>(std::tuple_size_v<TAddonRow>);

void SetSelectColumn(TStringGrid& grid, const char* value) {
  {
    GridUpdate block(grid);
    for (int r = 1; r < grid.RowCount(); ++r) grid.SetCell(1, r, value);
  }
  grid.Repaint();
}

}  // namespace

void InitAddonTable(TStringGrid& grid) {
  GridUpdate block(grid);
  grid.Clear();
  std::vector<TGridColumn> columns(kColumnTitleKeys.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i].Title = kColumnTitleKeys[i];
    columns[i].Width = kDesignColumnWidths[i + 1];
    columns[i].CheckBox = i == 0;
  }
  grid.SetColumns(std::move(columns));
  grid.SetFixedCols(1);
  grid.SetColWidth(0, kDesignColumnWidths[0]);
  grid.SetRowCount(1);
  grid.SetFixedRows(1);
  grid.SetSortAscending(true);
  ApplyTableOptions(grid);
  grid.SetOnCompareCells([&grid](int aCol, int aRow, int bCol, int bRow) {
    return StringGrid1CompareCells(grid, aCol, aRow, bCol, bRow);
  });
}

void ApplyTableOptions(TStringGrid& grid) {
  static constexpr GridOption kOn[] = {goFixedVertLine, goFixedHorzLine,     goVertLine,
                                       goHorzLine,      goDrawFocusSelected, goColSizing,
                                       goRowSelect,     goDblClickAutoSize,  goSmoothScroll};
  GridUpdate block(grid);
  for (int o = 0; o < GridOptionCount; ++o) {
    auto option = static_cast<GridOption>(o);
    grid.SetOption(option, std::find(std::begin(kOn), std::end(kOn), option) != std::end(kOn));
  }
}

void CountAddons(const TStringGrid& grid) {
  TotalAddons = static_cast<uint16_t>(std::max(0, grid.RowCount() - 1));
}

uint16_t CountNewSelectedAddons(const TStringGrid& grid) {
  uint16_t count = 0;
  for (int r = 1; r < grid.RowCount(); ++r)
    if (grid.Cell(1, r) == "1" && grid.Cell(7, r) == "New") ++count;
  return count;
}

void LoadAddonList(const TStringGrid& grid) {
  try {
    AddonList.resize(static_cast<std::size_t>(std::max(0, grid.RowCount())));
    for (int r = 0; r < grid.RowCount(); ++r) {
      for (int c = 0; c <= LastCol; ++c) AddonList[r][c] = grid.Cell(c, r);
      for (int f = FirstNoteField; f < kRowFieldCount; ++f)
        AddonList[r][f] = grid.RowNote(r, f - FirstNoteField);
    }
  } catch (...) {
    ShowErrorBox("Error in Procedure LoadAddonList.");
  }
}

void WriteAddonList(TStringGrid& grid) {
  // The array is emptied however the rebuild ends; a failure still reaches the caller.
  AtExit clear([] { AddonList.clear(); });
  GridUpdate block(grid);
  // Element r is table row r: the table takes no input while the array is out, so each row
  // gets back the height it had, and a row the filter hid stays hidden with its addon.
  std::vector<int> heights(static_cast<std::size_t>(std::max(0, grid.RowCount())));
  for (int r = 0; r < grid.RowCount(); ++r) heights[r] = grid.RowHeight(r);
  for (int r = grid.RowCount() - 1; r >= 1; --r) DeleteGridRow(grid, r);
  for (std::size_t r = 1; r < AddonList.size(); ++r) {
    int row = static_cast<int>(r);
    grid.SetRow(row - 1);
    grid.SetRowCount(row + 1);
    for (int c = 0; c <= LastCol; ++c) grid.SetCell(c, row, AddonList[r][c]);
    for (int f = FirstNoteField; f < kRowFieldCount; ++f)
      grid.SetRowNote(row, AddonList[r][f], f - FirstNoteField);
    if (r < heights.size()) grid.SetRowHeight(row, heights[r]);
  }
  grid.SetRow(grid.RowCount() > 1 ? 1 : 0);
}

std::string StoredStatus(const TStringGrid& grid, int32_t row) {
  const std::string& status = grid.Cell(7, row);
  const std::string& before = grid.RowNote(row, StatusBeforeErrorField - FirstNoteField);
  if (status != "Error" || before.empty()) return status;
  for (int c = 1; c <= 6; ++c)
    if (grid.Cell(c, row) == kNotAvailable) return status;
  return before;
}

void SaveSelections(const TStringGrid& grid) {
  try {
    SelectionBackup.resize(static_cast<std::size_t>(std::max(0, grid.RowCount())));
    for (int r = 0; r < grid.RowCount(); ++r) SelectionBackup[r] = grid.Cell(1, r);
  } catch (...) {
    ShowErrorBox("Error in Procedure SaveSelections.");
  }
}

void RestoreSelections(TStringGrid& grid) {
  // Repaint and empty the backup on every way out, in this order.
  AtExit finish([&grid] {
    grid.Repaint();
    SelectionBackup.clear();
  });
  GridUpdate block(grid);
  for (std::size_t r = 0; r < SelectionBackup.size() && static_cast<int>(r) < grid.RowCount();
       ++r)
    grid.SetCell(1, static_cast<int>(r), SelectionBackup[r]);
}

void DeleteGridRow(TStringGrid& grid, int32_t row) {
  // Only addon rows can go: the title row stays, and an index past the end must not take
  // the last row with it. The rows below move up whole: a row the filter hides stays hidden
  // with its addon, and no other addon takes over its hidden place.
  if (row < 1 || row >= grid.RowCount()) return;
  grid.DeleteRow(row);
}

void SortAddonList(TStringGrid& grid, const std::string& key) {
  int col;
  if (key == "State") {
    col = 7;
  } else if (key == "Name") {
    col = 3;
  } else {
    return;
  }
  // A single-row run is ending: its handler puts the current row back on SavedRow, which
  // must still name the same addon.
  if (!AllRowsMode) return;
  grid.SetSortAscending(true);
  grid.SortRows(col, 1, grid.RowCount() - 1);
}

void RenumberAddonList(TStringGrid& grid) {
  GridUpdate block(grid);
  for (int r = 1; r < grid.RowCount(); ++r) grid.SetCell(0, r, std::to_string(r));
}

void SelectAllAddons(TStringGrid& grid) { SetSelectColumn(grid, "1"); }

void SelectNoAddons(TStringGrid& grid) { SetSelectColumn(grid, "0"); }

int32_t StringGrid1CompareCells(const TStringGrid& grid, int32_t ACol, int32_t ARow,
                                int32_t BCol, int32_t BRow) {
  int32_t result;
  if (ACol == 0 || ACol == 1) {
    // Compared, not subtracted: the difference of two 32-bit numbers can overflow.
    int32_t a = CellNumber(grid.Cell(ACol, ARow));
    int32_t b = CellNumber(grid.Cell(BCol, BRow));
    result = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    result = CompareBytes(grid.Cell(ACol, ARow), grid.Cell(BCol, BRow));
  }
  return grid.SortAscending() ? result : -result;
}
