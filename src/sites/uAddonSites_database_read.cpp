// Reading addondb.xml's text into the addon table: the file is read in one pass
// (GridFileReader), the sizes it states are checked against what it describes before
// anything is sized by them, and the table is built apart and handed over only when all of
// it was read.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "GridFileReader.h"
#include "StringGrid.h"
#include "TextUtil.h"
#include "uAddonSites.h"

namespace {

// Colour names the table accepts; anything else in the file is ignored.
bool IsColorName(const std::string& name) {
  static const char* const kNames[] = {
      "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
      "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clLtGray",
      "clDkGray", "clWhite", "clCream", "clMoneyGreen", "clSkyBlue", "clMedGray", "clNone",
      "clDefault", "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption",
      "clMenu", "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText",
      "clActiveBorder", "clInactiveBorder", "clAppWorkspace", "clHighlight",
      "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText", "clBtnText",
      "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText",
      "clInfoBk", "clHotLight", "clGradientActiveCaption", "clGradientInactiveCaption",
      "clMenuHighlight", "clMenuBar", "clForm"};
  for (const char* n : kNames)
    if (name.size() == std::char_traits<char>::length(n)) {
      bool same = true;
      for (std::size_t i = 0; same && i < name.size(); ++i)
        same = std::tolower(static_cast<unsigned char>(name[i])) ==
               std::tolower(static_cast<unsigned char>(n[i]));
      if (same) return true;
    }
  // A numeric colour: decimal or "$" followed by hex digits.
  std::string_view v = name;
  int base = 10;
  if (!v.empty() && v[0] == '$') {
    v.remove_prefix(1);
    base = 16;
  }
  if (v.empty()) return false;
  long long value = 0;
  auto res = std::from_chars(v.data(), v.data() + v.size(), value, base);
  return res.ec == std::errc() && res.ptr == v.data() + v.size();
}


int IntOf(const XmlValue& v, int fallback) {
  int out = 0;
  if (v && text::ParseInt32(*v, out)) return out;
  return fallback;
}

bool IsTrue(const XmlValue& v) {
  if (!v || v->size() != 4) return false;
  static const char kTrue[] = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = (*v)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return true;
}

// Records ordered by their element number, the first of each number kept. Files this
// program writes list them in order already; only others pay for the sort.
template <class Record>
void ByNumberFirstKept(std::vector<Record>& list) {
  auto byNumber = [](const Record& a, const Record& b) { return a.number < b.number; };
  if (!std::is_sorted(list.begin(), list.end(), byNumber))
    std::stable_sort(list.begin(), list.end(), byNumber);
  list.erase(std::unique(list.begin(), list.end(),
                         [](const Record& a, const Record& b) { return a.number == b.number; }),
             list.end());
}

[[noreturn]] void Damaged(const std::string& what) {
  throw DamagedGridFile("damaged grid file: " + what);
}

// What a file may make the table hold. A count costs a few bytes whatever its value, while
// every cell of the table costs memory (and its row and column a place in the view), so
// the size is bounded by what the file describes, plus a fixed allowance for what the
// writer never describes:
// - The writer emits an element of its own for each column definition, each non-empty
//   cell and each row with a height of its own. Each of these (only distinct ones that
//   land in the table count) pays for kTableCellsPerDescription cells. So a table up to
//   that many columns wide whose rows each hold a cell or a height loads however long it
//   is, and one up to that many rows long whose columns are defined however wide it is.
// - Empty rows of the default height and columns without a definition cost the writer
//   nothing: a table of 2,000 empty rows is saved in the same few lines as one without
//   rows. Such cells are paid for by a fixed allowance of kUndescribedTableCells, a cap on
//   what a file can make the reader allocate beyond what it describes (about 16 MiB),
//   so a tiny file stating a million rows or columns is still refused.
// - Column definitions are each written in full, so only a few may lack an element.
// A table within these bounds saves into a file that describes at least as much again,
// so every file the writer makes of it loads.
constexpr long long kTableCellsPerDescription = 16;
constexpr long long kUndescribedTableCells = 1 << 19;
constexpr long long kMissingColumnsAllowed = 64;

long long TableCellsBacked(long long descriptions) {
  return kTableCellsPerDescription * descriptions + kUndescribedTableCells;
}

// The sizes the design states, checked against what the file describes before anything
// is sized by them.
struct DesignSizes {
  bool definitions = false;
  int columns = 0;  // column definitions, or the plain column count without them
  int rows = 0;
  int fixedCols = 0;
  int fixedRows = 0;
  long long describedColumns = 0;  // column elements that hold a value
  long long TableColumns() const {
    return definitions ? static_cast<long long>(fixedCols) + columns : columns;
  }
};

bool Describes(const GridFileColumn& c) { return c.index || c.width || c.buttonstyle || c.caption; }

void CheckTableCells(const DesignSizes& d, long long describedCells, long long describedRows) {
  const long long backed = TableCellsBacked(d.describedColumns + describedCells + describedRows);
  // Empty rows and columns still cost their place in the table and the view.
  const long long rows = std::max(1, d.rows), cols = std::max(1LL, d.TableColumns());
  if (rows > backed || cols > backed / rows)
    Damaged(std::to_string(d.rows) + " rows of " + std::to_string(d.TableColumns()) +
            " columns stated, " + std::to_string(describedCells) + " cells, " +
            std::to_string(describedRows) + " row heights and " +
            std::to_string(d.describedColumns) + " columns described");
}

DesignSizes CheckedSizes(GridFile& f, bool content) {
  DesignSizes d;
  d.definitions = IsTrue(f.columnsEnabled);
  d.columns = std::max(0, d.definitions ? IntOf(f.columnsCount, 0) : IntOf(f.columnCount, 5));
  d.rows = std::max(0, IntOf(f.rowCount, 5));
  d.fixedCols = std::max(0, IntOf(f.fixedCols, 1));
  d.fixedRows = std::max(0, IntOf(f.fixedRows, 1));
  // A default fixed count larger than the table is cut to it, as the table does itself;
  // one that the file states is wrong.
  if (!d.definitions && f.fixedCols && d.fixedCols > d.columns)
    Damaged("more fixed columns than columns");
  if (f.fixedRows && d.fixedRows > d.rows) Damaged("more fixed rows than rows");
  if (d.TableColumns() > std::numeric_limits<int>::max()) Damaged("too many columns");
  if (d.definitions) {
    ByNumberFirstKept(f.columns);
    d.describedColumns = std::count_if(f.columns.begin(), f.columns.end(), Describes);
    if (d.columns - d.describedColumns > kMissingColumnsAllowed)
      Damaged(std::to_string(d.columns) + " columns stated, " + std::to_string(d.describedColumns) +
              " described");
  }
  // Before the cells and rows are sorted out: no fewer of them can back more than all of
  // them.
  ByNumberFirstKept(f.rows);
  CheckTableCells(d, content ? static_cast<long long>(f.cells.size()) : 0,
                  static_cast<long long>(f.rows.size()));
  return d;
}

// Where each column ends up when column i is inserted at position at[i] (0 <= at[i] <= i)
// among the ones before it. Worked backwards: the last column inserted takes the
// (at[i] + 1)-th place that is still free. A Fenwick tree over the free places keeps
// this at n log n where moving every column into place would be quadratic.
std::vector<int> InsertionPlaces(const std::vector<int>& at) {
  const int n = static_cast<int>(at.size());
  std::vector<int> tree(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    tree[i] += 1;
    if (int up = i + (i & -i); up <= n) tree[up] += tree[i];
  }
  int top = 1;
  while (top * 2 <= n) top *= 2;
  std::vector<int> place(static_cast<std::size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    int want = at[i] + 1, pos = 0;
    for (int step = top; step > 0; step /= 2)
      if (pos + step <= n && tree[pos + step] < want) {
        pos += step;
        want -= tree[pos];
      }
    place[i] = pos;  // the free place pos + 1, counted from 1
    for (int j = pos + 1; j <= n; j += j & -j) tree[j] -= 1;
  }
  return place;
}

std::vector<TGridColumn> ColumnDefinitions(std::vector<GridFileColumn>& records, int count) {
  ByNumberFirstKept(records);
  std::vector<TGridColumn> defs(static_cast<std::size_t>(count));
  std::vector<int> at(static_cast<std::size_t>(count));
  std::size_t next = 0;
  static const GridFileColumn kMissing;
  for (int i = 0; i < count; ++i) {
    while (next < records.size() && records[next].number < i) ++next;
    const GridFileColumn& el =
        next < records.size() && records[next].number == i ? records[next] : kMissing;
    TGridColumn& col = defs[static_cast<std::size_t>(i)];
    if (el.width) col.Width = IntOf(el.width, 64);
    int style = 0;
    if (el.buttonstyle && !text::ParseInt32(*el.buttonstyle, style))
      throw std::runtime_error("\"" + std::string(*el.buttonstyle) + "\" is not a valid integer value");
    col.CheckBox = style == 4;
    col.Title = el.caption ? std::string(*el.caption) : "title " + std::to_string(i);
    // The column goes to the position its index names; an index outside the columns
    // added so far leaves it at the end.
    const int pos = IntOf(el.index, i);
    at[static_cast<std::size_t>(i)] = pos >= 0 && pos < i ? pos : i;
  }
  const std::vector<int> place = InsertionPlaces(at);
  std::vector<TGridColumn> ordered(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    ordered[static_cast<std::size_t>(place[static_cast<std::size_t>(i)])] =
        std::move(defs[static_cast<std::size_t>(i)]);
  return ordered;
}

// The design part into a table without rows and columns.
void RestoreDesign(TStringGrid& t, GridFile& f, const DesignSizes& d) {
  if (d.definitions) {
    t.SetColumns(ColumnDefinitions(f.columns, d.columns));
  } else {
    t.SetColCount(d.columns);
  }
  t.SetFixedCols(d.fixedCols);
  t.SetRowCount(d.rows);
  t.SetFixedRows(d.fixedRows);

  if (IntOf(f.isDefaultRowHeight, 1) != 0)
    t.SetDefaultRowHeight(IntOf(f.defaultRowHeight, -1));
  else
    t.SetDefaultRowHeight(-1);
  if (IntOf(f.isDefaultColWidth, 1) != 0)
    t.SetDefaultColWidth(IntOf(f.defaultColWidth, -1));
  else
    t.SetDefaultColWidth(-1);

  if (!f.color) {
    t.SetColorName("clWindow");
  } else if (IsColorName(std::string(*f.color))) {
    t.SetColorName(std::string(*f.color));
  }

  ByNumberFirstKept(f.rows);
  for (const GridFileRow& el : f.rows) {
    const int r = IntOf(el.index, -1);
    if (r >= 0 && r < t.RowCount()) t.SetRowHeight(r, IntOf(el.height, t.DefaultRowHeight()));
  }

  for (int o = 0; o < GridOptionCount; ++o)
    t.SetOption(static_cast<GridOption>(o), IsTrue(f.options[o]));
}

// The cells that end up non-empty in a table of the given size, in their number order.
// Of two elements with one number the first counts, of two for one cell the lower number
// (so the first one in this order); cells outside the table are skipped.
std::vector<const GridFileCell*> TableCells(std::vector<GridFileCell>& cells,
                                            const DesignSizes& d) {
  ByNumberFirstKept(cells);
  const int cols = static_cast<int>(d.TableColumns()), rows = d.rows;
  // The sizes are checked against the number of cells by now, so this stays within it.
  std::vector<bool> taken(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  std::vector<const GridFileCell*> kept;
  for (const GridFileCell& cell : cells) {
    if (cell.column < 0 || cell.row < 0 || cell.column >= cols || cell.row >= rows) continue;
    const std::size_t at = static_cast<std::size_t>(cell.row) * cols + cell.column;
    if (taken[at]) continue;
    taken[at] = true;
    if (cell.text && !cell.text->empty()) kept.push_back(&cell);
  }
  return kept;
}

}  // namespace

void GridFromXml(TStringGrid& table, const std::string& xml) {
  // Everything is read into a table of its own first: the given table changes only once
  // the whole file has been read, so a damaged file leaves it as it was, and a later save
  // cannot write an emptied table over the user's database.
  TStringGrid fresh;
  // What the design part would set stays as the table has it when the file has none.
  fresh.SetDefaultRowHeight(table.DefaultRowHeight());
  fresh.SetDefaultColWidth(table.DefaultColWidth());
  for (int o = 0; o < GridOptionCount; ++o)
    fresh.SetOption(static_cast<GridOption>(o), table.Option(static_cast<GridOption>(o)));
  fresh.SetColorName(table.ColorName());

  GridFileReader reader(xml);
  GridFile file = reader.Read();
  if (IntOf(file.version, -1) == -1) throw std::runtime_error("Not a valid grid file");
  // Without the design the table stays without rows and columns, and no cell fits in it.
  if (IsTrue(file.create)) {
    const bool content = IsTrue(file.content);
    const DesignSizes d = CheckedSizes(file, content);
    std::vector<const GridFileCell*> cells;
    if (content) cells = TableCells(file.cells, d);
    // The table is within the bound of all row and cell elements by now; what counts is
    // how many rows and cells they really give a height or a text.
    RestoreDesign(fresh, file, d);
    long long ownHeights = 0;
    for (int r = 0; r < fresh.RowCount(); ++r) ownHeights += fresh.HasOwnRowHeight(r);
    CheckTableCells(d, static_cast<long long>(cells.size()), ownHeights);
    for (const GridFileCell* cell : cells)
      fresh.SetCell(cell->column, cell->row, std::string(*cell->text));
  }

  GridUpdate update(table);
  table.TakeContentFrom(std::move(fresh));
}
