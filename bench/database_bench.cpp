// Saving and loading the addon database: SaveAddonDB followed by LoadAddonDB of tables of
// 5,000, 20,000 and 40,000 addon rows, taking their rounds in turn so that every size is
// measured under the same conditions. The start-up and every add or remove pay for this,
// so it has to grow linearly and stay far below a second. Goals: the 20k/5k ratio (linear
// work gives 4) and the 20k time itself. Then the reader alone on wide files of n and 4n
// columns or attributes, shapes whose cost once grew with the square of the file: a
// linear reader gives a ratio near 4, a quadratic one 16. First of all, in child processes
// of their own: files of 1 MB and 10 MB that state far more than they hold, each of which
// must load or be refused within 2 s and 100 MB at 1 MB. Exits 1 when a goal is missed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppFolder.h"
#include "BenchTiming.h"
#include "ChildRun.h"
#include "StringGrid.h"
#include "TestFiles.h"
#include "uAddonSites.h"
#include "uAddonTable.h"

namespace {

constexpr int kRounds = 9;

void FillTable(TStringGrid& grid, int rows) {
  InitAddonTable(grid);
  grid.BeginUpdate();
  grid.SetRowCount(rows + 1);
  for (int r = 1; r <= rows; ++r) {
    std::string n = std::to_string(r);
    grid.SetCell(0, r, n);
    grid.SetCell(1, r, r % 4 ? "1" : "0");
    grid.SetCell(2, r, "https://www.curseforge.com/wow/addons/addon-" + n);
    grid.SetCell(3, r, "Addon & Friends <" + n + ">");
    grid.SetCell(4, r, "addon-" + n + "-v10.2." + std::to_string(r % 97) + ".zip");
    grid.SetCell(5, r, "https://www.curseforge.com/wow/addons/addon-" + n + "/download/" +
                           std::to_string(4000000 + r) + "/file");
    grid.SetCell(6, r, "Curseforge");
    grid.SetCell(7, r, r % 5 ? "Ok" : "New");
    if (r % 50 == 0) grid.SetRowHeight(r, 0);  // some rows hidden by a filter
  }
  grid.EndUpdate();
}

// One table of a given size in a per-user folder of its own, saved once beforehand so that
// every timed save also rotates a backup copy.
struct Subject {
  explicit Subject(int n) : rows(n) {
    FillTable(table, rows);
    setenv("XDG_CONFIG_HOME", app.base().path().c_str(), 1);
    SaveAddonDB(table);
  }
  // One save and one load, timed.
  void Round() {
    setenv("XDG_CONFIG_HOME", app.base().path().c_str(), 1);  // this subject's folder
    TStringGrid loaded;
    InitAddonTable(loaded);
    times.Add(bench::Seconds([&] {
      SaveAddonDB(table);
      LoadAddonDB(loaded);
    }));
    if (loaded.RowCount() != rows + 1 || loaded.Cell(3, rows) != table.Cell(3, rows)) {
      std::printf("database: the loaded table differs from the saved one\n");
      std::exit(1);
    }
  }
  int rows;
  ScopedAppFolder app;
  TStringGrid table;
  bench::Rounds times;
};

// Best time of the text conversion alone, there and back.
double ToXmlAndBack(int rows) {
  TStringGrid table;
  FillTable(table, rows);
  bench::Rounds r;
  for (int i = 0; i < kRounds; ++i) {
    TStringGrid back;
    r.Add(bench::Seconds([&] { GridFromXml(back, GridToXml(table)); }));
  }
  return r.Min();
}

std::string Design(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <grid version=\"3\">\n"
         "    <saveoptions create=\"True\" position=\"False\" content=\"True\"/>\n" +
         inner + "  </grid>\n</CONFIG>\n";
}

// A table of n columns as this program saves it.
std::string SavedWideTable(int n) {
  TStringGrid wide;
  std::vector<TGridColumn> cols;
  for (int i = 0; i < n; ++i) cols.push_back({"column " + std::to_string(i), 64, false});
  wide.SetColumns(cols);
  wide.SetFixedCols(1);
  wide.SetRowCount(2);
  wide.SetCell(n, 1, "last");
  return GridToXml(wide);
}

// n column elements, each moved to the front by its index.
std::string ColumnsToTheFront(int n) {
  std::string columns;
  for (int i = 0; i < n; ++i)
    columns += "<column" + std::to_string(i) + "><index value=\"0\"/></column" +
               std::to_string(i) + ">\n";
  return Design("<design><columns columnsenabled=\"True\" columncount=\"" + std::to_string(n) +
                "\">\n" + columns + "</columns></design>\n");
}

// One start tag with n attributes.
std::string ManyAttributes(int n) {
  std::string attrs;
  for (int i = 0; i < n; ++i) attrs += " a" + std::to_string(i) + "=\"v\"";
  return Design("<design" + attrs + "/>\n");
}

// Reads the texts of n and 4n alternately; answers the goal's verdict on the ratio.
int ReaderGrowth(const char* name, std::string (*make)(int), int n) {
  const std::string small = make(n), large = make(4 * n);
  bench::Pair best = bench::BestOf(
      5,
      [&] {
        TStringGrid g;
        GridFromXml(g, large);
      },
      [&] {
        TStringGrid g;
        GridFromXml(g, small);
      });
  std::printf("reader, %s: %d in %.0f ms, %d in %.0f ms (best of 5)\n", name, n,
              best.floor * 1000, 4 * n, best.measured * 1000);
  const std::string goal = std::string("reader 4n/n, ") + name;
  return bench::Verdict(goal.c_str(), best.Ratio(), 6.0);
}

// ---------------------------------------------------------------- hostile files

// The file of a first start: the number column, seven column definitions, the title row.
std::string FirstStartFile() {
  TStringGrid g;
  InitAddonTable(g);
  return GridToXml(g);
}

void ReplaceOnce(std::string& s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  if (at == std::string::npos) {
    std::printf("database: \"%s\" not found in the file being built\n", from.c_str());
    std::exit(1);
  }
  s.replace(at, from.size(), to);
}

// A comment after <CONFIG> brings the file to the given size.
std::string PaddedTo(std::string xml, std::size_t bytes) {
  const std::string open = "<CONFIG>\n", comment = "<!---->\n";
  if (xml.size() + comment.size() < bytes) {
    std::string pad(bytes - xml.size() - comment.size(), ' ');
    ReplaceOnce(xml, open, open + "<!--" + pad + "-->\n");
  }
  return xml;
}

// Counts as large as the length of the file would once let through.
std::string PlainColumns(std::size_t bytes) {
  std::string xml = FirstStartFile();
  ReplaceOnce(xml, "columnsenabled=\"True\"", "columnsenabled=\"False\"");
  ReplaceOnce(xml, "columncount=\"8\"", "columncount=\"" + std::to_string(bytes - 4096) + "\"");
  return PaddedTo(xml, bytes);
}

std::string ColumnDefinitions(std::size_t bytes) {
  std::string xml = FirstStartFile();
  ReplaceOnce(xml, "columncount=\"7\"", "columncount=\"" + std::to_string(bytes - 4096) + "\"");
  return PaddedTo(xml, bytes);
}

std::string Rows(std::size_t bytes) {
  std::string xml = FirstStartFile();
  ReplaceOnce(xml, "rowcount=\"1\"", "rowcount=\"" + std::to_string(bytes / 8 - 512) + "\"");
  return PaddedTo(xml, bytes);
}

std::string FixedColumns(std::size_t bytes) {
  std::string xml = FirstStartFile();
  ReplaceOnce(xml, "fixedcols=\"1\"", "fixedcols=\"" + std::to_string(bytes - 4096) + "\"");
  return PaddedTo(xml, bytes);
}

// Every column stated by an element of its own, as short as it can be: without anything
// in it, or with one value, which describes the column; and eight rows, which the
// described columns pay for. What a save writes for each column is many times that.
std::string ColumnElements(std::size_t bytes, bool valued) {
  std::string columns;
  int n = 0;
  while (columns.size() + 4096 < bytes) {
    const std::string name = "column" + std::to_string(n++);
    columns += valued ? "<" + name + "><width value=\"1\"/></" + name + ">" : "<" + name + "/>";
  }
  std::string xml = FirstStartFile();
  const std::size_t from = xml.find("      <columns ");
  const std::size_t to = xml.find("      <options>");
  xml.replace(from, to - from,
              "<columns columnsenabled=\"True\" columncount=\"" + std::to_string(n) + "\">" +
                  columns + "</columns>\n");
  ReplaceOnce(xml, "rowcount=\"1\"", "rowcount=\"8\"");
  return xml;
}
std::string BareColumnElements(std::size_t bytes) { return ColumnElements(bytes, false); }
std::string ValuedColumnElements(std::size_t bytes) { return ColumnElements(bytes, true); }

// One short cell in each row of the number column.
std::string OneCellPerRow(std::size_t bytes) {
  std::string cells;
  int n = 0;
  while (cells.size() + 4096 < bytes) {
    ++n;
    cells += "<cell" + std::to_string(n) + " column=\"0\" row=\"" + std::to_string(n) +
             "\" text=\"x\"/>";
  }
  std::string xml = FirstStartFile();
  ReplaceOnce(xml, "rowcount=\"1\"", "rowcount=\"" + std::to_string(n + 1) + "\"");
  ReplaceOnce(xml, "  </grid>", "<content><cells cellcount=\"" + std::to_string(n) + "\">" + cells +
                                    "</cells></content>\n  </grid>");
  return xml;
}

// Rows that only a height of their own describes.
std::string RowHeightsOnly(std::size_t bytes) {
  std::string rows;
  int n = 0;
  while (rows.size() + 4096 < bytes) {
    ++n;
    rows += "<row" + std::to_string(n) + " index=\"" + std::to_string(n) + "\" height=\"0\"/>";
  }
  std::string xml = FirstStartFile();
  ReplaceOnce(xml, "rowcount=\"1\"", "rowcount=\"" + std::to_string(n + 1) + "\"");
  ReplaceOnce(xml, "      <options>", "<rows rowcount=\"" + std::to_string(n) + "\">" + rows +
                                          "</rows>\n      <options>");
  return xml;
}

// Row heights, and as many rows more as they and the fixed allowance of empty cells pay
// for: the most memory a file of hidden rows may make the reader take.
std::string RowHeightsAndAllowance(std::size_t bytes) {
  std::string xml = RowHeightsOnly(bytes);
  const std::size_t at = xml.find("rowcount=\"") + 10;
  const long long heights = std::stoll(xml.substr(at));
  const long long rows = ((1LL << 19) + 16 * (heights - 1 + 7)) / 8;
  xml.replace(at, xml.find('"', at) - at, std::to_string(rows));
  return xml;
}

// For comparison: a table of addons as the program saves it.
std::string SavedAddons(std::size_t bytes) {
  TStringGrid g;
  FillTable(g, 100);
  const std::size_t perRow = GridToXml(g).size() / 100;
  FillTable(g, static_cast<int>(bytes / perRow));
  return GridToXml(g);
}

// Loads the file as the start-up does and, when it loaded, saves the table again.
std::string LoadAndSave() {
  const std::string path = AppDataFolder() + "addondb.xml";
  auto kilobytes = [&] { return std::to_string(std::filesystem::file_size(path) / 1024) + " KB"; };
  const std::string read = kilobytes();
  TStringGrid table;
  InitAddonTable(table);
  try {
    LoadAddonDB(table);
  } catch (const std::runtime_error& e) {
    std::string why = e.what();
    if (why.compare(0, path.size(), path) == 0) why.erase(0, path.size() + 2);
    return read + " refused (" + why + ")";
  }
  SaveAddonDB(table);
  return read + " loaded " + std::to_string(table.RowCount()) + " x " +
         std::to_string(table.ColCount()) + ", saved " + kilobytes();
}

int HostileFiles() {
  struct Case {
    const char* name;
    std::string (*make)(std::size_t);
  };
  const Case cases[] = {
      {"plain columncount", PlainColumns},
      {"columns columncount", ColumnDefinitions},
      {"rowcount", Rows},
      {"fixedcols", FixedColumns},
      {"bare column elements", BareColumnElements},
      {"valued column elements", ValuedColumnElements},
      {"one cell per row", OneCellPerRow},
      {"row heights only", RowHeightsOnly},
      {"row heights and the empty rows they allow", RowHeightsAndAllowance},
      {"saved addon table", SavedAddons},
  };
  constexpr double kSecondsGoal = 2.0, kMegabytesGoal = 100.0;
  int missed = 0;
  for (std::size_t megabytes : {1, 10}) {
    for (const Case& c : cases) {
      ScopedAppFolder app;
      const bench::ChildResult r = bench::RunInChild(
          [&] {
            WriteFile(app.appFolder() + "addondb.xml", c.make(megabytes << 20));
          },
          LoadAndSave, 300, 12ull << 30);
      char name[96];
      std::snprintf(name, sizeof name, "hostile %zu MB, %s", megabytes, c.name);
      if (!r.finished) {
        std::printf("%s: %s\n", name, r.failure.c_str());
        missed |= megabytes == 1;
        continue;
      }
      std::printf("%s: %.3f s, grew %.1f MB (peak %.1f MB): %s\n", name, r.seconds, r.grownMb,
                  r.peakMb, r.outcome.c_str());
      if (megabytes == 1) {
        const std::string goal = std::string(name);
        missed |= bench::Verdict((goal + ", seconds").c_str(), r.seconds, kSecondsGoal);
        missed |= bench::Verdict((goal + ", MB").c_str(), r.grownMb, kMegabytesGoal);
      }
    }
  }
  return missed;
}

}  // namespace

int main() {
  // Before anything else, so that the children start from a small process.
  int missed = HostileFiles();
  {
    std::vector<std::unique_ptr<Subject>> subjects;
    for (int n : {5000, 20000, 40000}) subjects.push_back(std::make_unique<Subject>(n));
    for (int i = 0; i < kRounds; ++i)
      for (auto& s : subjects) s->Round();
    for (auto& s : subjects) {
      const std::string name = "database: save+load " + std::to_string(s->rows) + " rows";
      bench::PrintRounds(name.c_str(), s->times);
    }
    const double small = subjects[0]->times.Min(), large = subjects[1]->times.Min(),
                 larger = subjects[2]->times.Min();
    missed |= bench::Verdict("database 20k/5k", large / small, 4.5);
    std::printf("database: 40k/20k ratio %.3f (linear work gives 2)\n", larger / large);
    missed |= bench::Verdict("database 20k seconds", large, 1.0);
  }
  std::printf("database: GridToXml + GridFromXml alone, 20,000 rows %.0f ms\n",
              ToXmlAndBack(20000) * 1000);
  missed |= ReaderGrowth("columns of a saved table", SavedWideTable, 25000);
  missed |= ReaderGrowth("columns moved to the front", ColumnsToTheFront, 7500);
  missed |= ReaderGrowth("attributes of one tag", ManyAttributes, 100000);
  return missed;
}
