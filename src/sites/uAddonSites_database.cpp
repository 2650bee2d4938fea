// addondb.xml: the addon table in the grid's XML save layout, with rotating backup copies
// addondb.xml.1 .. .24 and their counter in backupcount.ini.
//
// The text is written by hand, not through an XML library: the layout must stay byte for
// byte what earlier runs wrote (attribute escaping of & < " only, raw > and control
// characters), and files of earlier runs hold raw '<' and control characters inside
// attribute values, which a strict parser refuses. The small reader below accepts them.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppFolder.h"
#include "AtomicFile.h"
#include "GridFileReader.h"
#include "IniFile.h"
#include "StringGrid.h"
#include "TextUtil.h"
#include "uAddonSites.h"

namespace {

// ---------------------------------------------------------------- writing

class XmlWriter {
 public:
  explicit XmlWriter(std::size_t reserve) {
    out_.reserve(reserve);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  }

  // "<name" at the current depth; attributes follow; then Close() or Open().
  void Start(std::string_view name) {
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_ += '<';
    out_ += name;
  }
  void StartNumbered(std::string_view name, long long n) {
    Start(name);
    AppendNumber(n);
  }
  void Attr(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendEscaped(value);
    out_ += '"';
  }
  void Attr(std::string_view name, long long value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendNumber(value);
    out_ += '"';
  }
  void Close() { out_ += "/>\n"; }            // empty-element tag
  void Open() {                                // element with children
    out_ += ">\n";
    ++depth_;
  }
  void End(std::string_view name) {
    --depth_;
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }
  void EndNumbered(std::string_view name, long long n) {
    --depth_;
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_ += "</";
    out_ += name;
    AppendNumber(n);
    out_ += ">\n";
  }
  // <name value="..."/>
  void ValueElement(std::string_view name, std::string_view value) {
    Start(name);
    Attr("value", value);
    Close();
  }
  void ValueElement(std::string_view name, long long value) {
    Start(name);
    Attr("value", value);
    Close();
  }

  std::string Take() { return std::move(out_); }

 private:
  void AppendNumber(long long n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
  }
  // Only these three are escaped; '>' and control characters go out raw, as the files of
  // earlier runs have them.
  void AppendEscaped(std::string_view v) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const char* rep = nullptr;
      switch (v[i]) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '"': rep = "&quot;"; break;
        default: continue;
      }
      out_.append(v.data() + start, i - start);
      out_ += rep;
      start = i + 1;
    }
    out_.append(v.data() + start, v.size() - start);
  }

  std::string out_;
  int depth_ = 0;
};

const char* Bool(bool b) { return b ? "True" : "False"; }

// ---------------------------------------------------------------- reading

bool IsColorName(const std::string& name);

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

// The sizes the design states, checked before anything is sized by them. Every row and
// column of the table costs at least a byte of the file that describes it, so a count the
// file's own length cannot back is a damaged file, not a request for gigabytes.
struct DesignSizes {
  bool definitions = false;
  int columns = 0;  // column definitions, or the plain column count without them
  int rows = 0;
  int fixedCols = 0;
  int fixedRows = 0;
};

DesignSizes CheckedSizes(const GridFile& f, std::size_t fileBytes) {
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
  const long long bytes = static_cast<long long>(fileBytes);
  const long long totalCols =
      d.definitions ? static_cast<long long>(d.fixedCols) + d.columns : d.columns;
  if (totalCols > std::numeric_limits<int>::max() || totalCols > bytes || d.rows > bytes ||
      (totalCols > 0 && d.rows > bytes / totalCols))
    Damaged(std::to_string(d.rows) + " rows of " + std::to_string(totalCols) +
            " columns in a file of " + std::to_string(bytes) + " bytes");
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
void RestoreDesign(TStringGrid& t, GridFile& f, std::size_t fileBytes) {
  const DesignSizes d = CheckedSizes(f, fileBytes);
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

// Puts the cells into the table: while the file is read when its design part came first,
// as in every file this program writes, else afterwards from the reader's list. Of two
// entries for one cell the lower number wins, of two elements with one number the first;
// cells outside the table are skipped.
class CellLoader : public GridCellSink {
 public:
  CellLoader(TStringGrid& table, std::size_t fileBytes) : table_(table), bytes_(fileBytes) {}

  bool CellsStart(GridFile& soFar) override {
    if (IntOf(soFar.version, -1) == -1) return false;  // that error comes first, at the end
    if (!soFar.saveOptionsSeen || (IsTrue(soFar.create) && !soFar.designClosed)) return false;
    Build(soFar);
    builtEarly_ = true;
    return true;
  }

  void Cell(const GridFileCell& cell) override {
    if (!content_) return;
    if (inOrder_ && cell.number > last_) {
      last_ = cell.number;
      streamed_.push_back(cell.number);
      Put(cell);
    } else {
      inOrder_ = false;  // from here on the numbers are sorted out at the end
      late_.push_back(cell);
    }
  }

  // After the whole file has been read.
  void Finish(GridFile& file) {
    Build(file);
    if (!content_) return;
    std::vector<GridFileCell>& rest = builtEarly_ ? late_ : file.cells;
    ByNumberFirstKept(rest);
    for (const GridFileCell& cell : rest)
      if (!std::binary_search(streamed_.begin(), streamed_.end(), cell.number)) Put(cell);
  }

 private:
  void Build(GridFile& file) {
    if (built_) return;
    built_ = true;
    if (IsTrue(file.create)) RestoreDesign(table_, file, bytes_);
    content_ = IsTrue(file.content);
    cols_ = table_.ColCount();
    rows_ = table_.RowCount();
    // The sizes are checked against the file's length by now, so this stays within it.
    if (content_) winner_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_),
                                 std::numeric_limits<long long>::max());
  }

  void Put(const GridFileCell& cell) {
    if (cell.column < 0 || cell.row < 0 || cell.column >= cols_ || cell.row >= rows_) return;
    long long& winner = winner_[static_cast<std::size_t>(cell.row) * cols_ + cell.column];
    if (cell.number >= winner) return;
    winner = cell.number;
    table_.SetCell(cell.column, cell.row, cell.text ? std::string(*cell.text) : std::string());
  }

  TStringGrid& table_;
  std::size_t bytes_;
  bool built_ = false;
  bool builtEarly_ = false;
  bool content_ = false;
  int cols_ = 0, rows_ = 0;
  std::vector<long long> winner_;    // per table cell: the number that set it
  std::vector<long long> streamed_;  // numbers taken while reading, ascending
  std::vector<GridFileCell> late_;   // cells after the numbers went out of order
  bool inOrder_ = true;
  long long last_ = 0;
};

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

// Repaints the table when the load or save leaves, however it leaves.
class RepaintOnExit {
 public:
  explicit RepaintOnExit(TStringGrid& g) : g_(g) {}
  ~RepaintOnExit() { g_.Repaint(); }
  RepaintOnExit(const RepaintOnExit&) = delete;
  RepaintOnExit& operator=(const RepaintOnExit&) = delete;

 private:
  TStringGrid& g_;
};

std::string DatabasePath() { return AppDataFolder() + "addondb.xml"; }

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void WriteDatabase(const TStringGrid& table, const std::string& path) {
  std::string xml = GridToXml(table);
  ForceDirectories(AppDataFolder());
  SaveFileAtomically(path, xml);
}

// Copies addondb.xml to the next backup number and records that number. Best effort: a
// failure here must never keep the database itself from being saved.
void RotateBackup(const std::string& dbPath) {
  const std::string counterPath = AppDataFolder() + "backupcount.ini";
  IniFile counter;
  int stored = 0;
  try {
    counter.Load(counterPath);
    std::string raw;
    if (!counter.Get("BackupCounter", "CurrentBackup", raw) || !text::ParseInt32(raw, stored))
      stored = 0;
  } catch (const std::exception&) {
    stored = 0;
  }
  int n = static_cast<unsigned char>(static_cast<unsigned>(stored) & 0xFFu);
  if (n == MaxBackupNumber) n = 0;
  n = (n + 1) % 256;
  try {
    // A second name of the old file, not a copy: the save then renames the new file into
    // place, and the backup keeps the old bytes without reading or writing them.
    LinkOrCopyFile(dbPath, dbPath + "." + std::to_string(n));
  } catch (const std::exception&) {
    // The backup is a convenience; the save goes on without it.
  }
  try {
    counter.Set("BackupCounter", "CurrentBackup", std::to_string(n));
    counter.Save(counterPath);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string GridToXml(const TStringGrid& table) {
  const int rows = table.RowCount();
  const int cols = table.ColCount();
  std::size_t textBytes = 0;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) textBytes += table.Cell(c, r).size();
  XmlWriter w(4096 + textBytes + static_cast<std::size_t>(rows) * cols * 56);

  w.Start("CONFIG");
  w.Open();
  w.Start("grid");
  w.Attr("version", 3);
  w.Open();
  w.Start("saveoptions");
  w.Attr("create", "True");
  w.Attr("position", "False");
  w.Attr("content", "True");
  w.Close();

  w.Start("design");
  w.Attr("columncount", cols);
  w.Attr("rowcount", rows);
  w.Attr("fixedcols", table.FixedCols());
  w.Attr("fixedrows", table.FixedRows());
  w.Attr("defaultcolwidth", table.DefaultColWidth());
  w.Attr("isdefaultcolwidth", 0);
  w.Attr("defaultrowheight", table.DefaultRowHeight());
  w.Attr("isdefaultrowheight", 0);
  w.Attr("color", table.ColorName());
  w.Open();

  const auto& columns = table.Columns();
  if (!columns.empty()) {
    w.Start("columns");
    w.Attr("columnsenabled", "True");
    w.Attr("columncount", static_cast<long long>(columns.size()));
    w.Open();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TGridColumn& col = columns[i];
      w.StartNumbered("column", static_cast<long long>(i));
      w.Open();
      w.ValueElement("index", static_cast<long long>(i));
      w.ValueElement("width", col.Width);
      w.ValueElement("buttonstyle", col.CheckBox ? 4 : 0);
      w.Start("title");
      w.Open();
      w.ValueElement("caption", col.Title);
      w.End("title");
      w.EndNumbered("column", static_cast<long long>(i));
    }
    w.End("columns");
  }

  int ownHeights = 0;
  for (int r = 0; r < rows; ++r)
    if (table.HasOwnRowHeight(r)) ++ownHeights;
  if (ownHeights > 0) {
    w.Start("rows");
    w.Attr("rowcount", ownHeights);
    w.Open();
    int k = 0;
    for (int r = 0; r < rows; ++r) {
      if (!table.HasOwnRowHeight(r)) continue;
      w.StartNumbered("row", ++k);
      w.Attr("index", r);
      w.Attr("height", table.RowHeight(r));
      w.Close();
    }
    w.End("rows");
  }

  w.Start("options");
  w.Open();
  for (int o = 0; o < GridOptionCount; ++o)
    w.ValueElement(kGridOptionNames[o], Bool(table.Option(static_cast<GridOption>(o))));
  w.End("options");
  w.End("design");

  long long cellCount = 0;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      if (!table.Cell(c, r).empty()) ++cellCount;
  if (cellCount > 0) {
    w.Start("content");
    w.Open();
    w.Start("cells");
    w.Attr("cellcount", cellCount);
    w.Open();
    long long k = 0;
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) {
        const std::string& t = table.Cell(c, r);
        if (t.empty()) continue;
        w.StartNumbered("cell", ++k);
        w.Attr("column", c);
        w.Attr("row", r);
        w.Attr("text", t);
        w.Close();
      }
    w.End("cells");
    w.End("content");
  }

  w.End("grid");
  w.End("CONFIG");
  return w.Take();
}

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

  CellLoader cells(fresh, xml.size());
  GridFileReader reader(xml, &cells);
  GridFile file = reader.Read();
  if (IntOf(file.version, -1) == -1) throw std::runtime_error("Not a valid grid file");
  cells.Finish(file);

  GridUpdate update(table);
  table.TakeContentFrom(std::move(fresh));
}

void LoadAddonDB(TStringGrid& table) {
  RepaintOnExit repaint(table);
  const std::string path = DatabasePath();
  std::string xml;
  if (!ReadFileIfExists(path, xml)) {
    WriteDatabase(table, path);
    return;
  }
  try {
    GridFromXml(table, xml);
  } catch (const DamagedGridFile& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

void SaveAddonDB(TStringGrid& table) {
  RepaintOnExit repaint(table);
  const std::string path = DatabasePath();
  if (PathExists(path)) RotateBackup(path);
  WriteDatabase(table, path);
}
