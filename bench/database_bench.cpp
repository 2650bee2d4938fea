// Saving and loading the addon database: SaveAddonDB followed by LoadAddonDB of a table of
// 5,000 and of 20,000 addon rows. The start-up and every add or remove pay for this, so it
// has to grow linearly and stay far below a second. Prints the 20k/5k ratio (linear work
// gives 4), the 20k time itself, and for comparison the in-memory part alone (GridToXml and
// GridFromXml, no files).
#include <cstdio>
#include <cstdlib>
#include <string>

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
    SaveAddonDB(table);
  }
  // One save and one load, timed.
  double Round() {
    setenv("XDG_CONFIG_HOME", app.base().path().c_str(), 1);  // this subject's folder
    TStringGrid loaded;
    InitAddonTable(loaded);
    double t = bench::Seconds([&] {
      SaveAddonDB(table);
      LoadAddonDB(loaded);
    });
    if (loaded.RowCount() != rows + 1 || loaded.Cell(3, rows) != table.Cell(3, rows)) {
      std::printf("database: the loaded table differs from the saved one\n");
      std::exit(1);
    }
    return t;
  }
  int rows;
  ScopedAppFolder app;
  TStringGrid table;
};

// Best time of the text conversion alone, there and back.
double ToXmlAndBack(int rows) {
  TStringGrid table;
  FillTable(table, rows);
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    TStringGrid back;
    best = std::min(best, bench::Seconds([&] { GridFromXml(back, GridToXml(table)); }));
  }
  return best;
}

}  // namespace

int main() {
  // The two sizes of the goal take their rounds in turn, so a slow moment of the machine or
  // a heap grown by the larger table weighs on both alike; the best round of each counts.
  double small = 1e300, large = 1e300;
  {
    Subject s5(5000), s20(20000);
    for (int i = 0; i < kRounds; ++i) {
      small = std::min(small, s5.Round());
      large = std::min(large, s20.Round());
    }
  }
  // A third size, alone, tells a cache effect (the 5,000-row file still fits the
  // processor's caches) from work that really grows faster than the table.
  double larger = 1e300;
  {
    Subject s40(40000);
    for (int i = 0; i < kRounds; ++i) larger = std::min(larger, s40.Round());
  }
  std::printf("database: save+load 5,000 rows %.0f ms, 20,000 rows %.0f ms (best of %d)\n",
              small * 1000, large * 1000, kRounds);
  bench::Verdict("database 20k/5k", large / small, 4.5);
  std::printf("database: 40,000 rows %.0f ms, 40k/20k ratio %.3f (linear work gives 2)\n",
              larger * 1000, larger / large);
  std::printf("database: GridToXml + GridFromXml alone, 20,000 rows %.0f ms\n",
              ToXmlAndBack(20000) * 1000);
  std::printf("ABSOLUTE database 20k: %.3f s (goal < 1 s) %s\n", large,
              large < 1.0 ? "met" : "NOT MET");
  return 0;
}
