// addondb.xml: the addon table in the grid's XML save layout, with rotating backup copies
// addondb.xml.1 .. .24 and their counter in backupcount.ini.
//
// The text is written by hand, not through an XML library: the layout must stay byte for
// byte what earlier runs wrote (attribute escaping of & < " only, raw > and control
// characters), and files of earlier runs hold raw '<' and control characters inside
// attribute values, which a strict parser refuses; the reader of its own
// (GridFileReader.cpp, uAddonSites_database_read.cpp) accepts them.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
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
  // One walk in the order the cells are stored (row by row) finds the output's size and
  // the cell count; the column-by-column walk of the layout comes once, when writing. The
  // room reserved follows what is written, never the table's size: empty cells and rows
  // of the default height write nothing.
  std::size_t textBytes = 0;
  long long cellCount = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const std::size_t n = table.Cell(c, r).size();
      textBytes += n;
      cellCount += n > 0;
    }
  int ownHeights = 0;
  for (int r = 0; r < rows; ++r)
    if (table.HasOwnRowHeight(r)) ++ownHeights;
  for (const TGridColumn& col : table.Columns()) textBytes += col.Title.size();
  XmlWriter w(4096 + textBytes + static_cast<std::size_t>(cellCount) * 64 +
              table.Columns().size() * 256 + static_cast<std::size_t>(ownHeights) * 48);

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
