// Saving and loading the addon database: SaveAddonDB followed by LoadAddonDB of tables of
// 5,000, 20,000 and 40,000 addon rows, taking their rounds in turn so that every size is
// measured under the same conditions. The start-up and every add or remove pay for this,
// so it has to grow linearly and stay far below a second. Goals: the 20k/5k ratio (linear
// work gives 4) and the 20k time itself. Then the reader alone on wide files of n and 4n
// columns or attributes, shapes whose cost once grew with the square of the file: a
// linear reader gives a ratio near 4, a quadratic one 16. Exits 1 when a goal is missed.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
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

}  // namespace

int main() {
  int missed = 0;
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
