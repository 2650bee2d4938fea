// Saving and loading the addon database with 20,000 rows: the start-up and every add or
// remove pay for this, so it has to stay far below a second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "StringGrid.h"
#include "TestFiles.h"
#include "uAddonSites.h"

namespace {

void BigTable(TStringGrid& g, int rows) {
  std::vector<TGridColumn> cols;
  for (int i = 0; i < 7; ++i) cols.push_back({"Title " + std::to_string(i), 100, i == 0});
  g.SetColumns(cols);
  g.SetFixedCols(1);
  g.SetRowCount(rows + 1);
  for (int r = 1; r <= rows; ++r) {
    std::string n = std::to_string(r);
    g.SetCell(0, r, n);
    g.SetCell(1, r, r % 2 ? "1" : "0");
    g.SetCell(2, r, "https://www.curseforge.com/wow/addons/addon-number-" + n);
    g.SetCell(3, r, "Addon & Friends <" + n + ">");
    g.SetCell(4, r, "v" + n + ".0.1");
    g.SetCell(5, r, "https://www.curseforge.com/wow/addons/addon-number-" + n + "/download/1/file");
    g.SetCell(6, r, "Curseforge");
    g.SetCell(7, r, "Ok");
  }
}

void BM_SaveAndLoad20000(benchmark::State& state) {
  ScopedAppFolder app;
  TStringGrid g;
  BigTable(g, 20000);
  for (auto _ : state) {
    SaveAddonDB(g);
    TStringGrid back;
    LoadAddonDB(back);
    benchmark::DoNotOptimize(back.RowCount());
  }
}
BENCHMARK(BM_SaveAndLoad20000)->Unit(benchmark::kMillisecond);

void BM_ToXmlAndBack20000(benchmark::State& state) {
  TStringGrid g;
  BigTable(g, 20000);
  for (auto _ : state) {
    std::string xml = GridToXml(g);
    TStringGrid back;
    GridFromXml(back, xml);
    benchmark::DoNotOptimize(back.RowCount());
  }
}
BENCHMARK(BM_ToXmlAndBack20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
