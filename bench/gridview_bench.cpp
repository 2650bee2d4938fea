// The table view's cost as the table grows, through the real window (offscreen): the
// window's start with a database of 25,000 and of 100,000 columns, and the row filter
// applied and cleared on 5,000 and on 20,000 rows. The sizes take their rounds in turn;
// the best round of each decides. Work that grows linearly gives a ratio of 4 for four
// times the size; one pass of the view's layout per column or row gives 16. Goal: each
// ratio at most 5. Exits 1 when a goal is missed.
#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFolder.h"
#include "BenchTiming.h"
#include "StringGrid.h"
#include "TestFiles.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uMain.h"

namespace {

constexpr int kRounds = 3;
constexpr double kGoal = 5.0;

// addondb.xml of a table with cols columns as this program writes it: each column its own
// width and title, a few rows of cells.
void WriteWideDatabase(int cols) {
  TStringGrid wide;
  std::vector<TGridColumn> defs;
  defs.reserve(static_cast<std::size_t>(cols));
  for (int i = 0; i < cols; ++i)
    defs.push_back({"column " + std::to_string(i), 40 + i % 61, i == 0});
  wide.SetColumns(std::move(defs));
  wide.SetFixedCols(1);
  wide.SetRowCount(4);
  wide.SetFixedRows(1);
  for (int r = 1; r < 4; ++r) {
    wide.SetCell(0, r, std::to_string(r));
    wide.SetCell(1, r, "1");
    for (int c = 2; c < cols; c += 97) wide.SetCell(c, r, "cell " + std::to_string(c));
  }
  WriteFile(AppDataFolder() + "addondb.xml", GridToXml(wide));
}

// One start of the window on the database in place, until it has been laid out and shown.
double StartWindow(int expectedCols) {
  std::unique_ptr<TForm1> form;
  const double seconds = bench::Seconds([&] {
    form = std::make_unique<TForm1>();
    form->show();
    QApplication::processEvents();
  });
  if (form->Grid.ColCount() != expectedCols + 1) {
    std::printf("window start: the table has %d columns, not %d\n", form->Grid.ColCount(),
                expectedCols + 1);
    std::exit(1);
  }
  return seconds;
}

void FillRows(TStringGrid& grid, int rows) {
  GridUpdate update(grid);
  grid.SetRowCount(rows + 1);
  for (int r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    const TAddonRow cells{n, r % 3 ? "1" : "0", "https://www.curseforge.com/wow/addons/a" + n,
                          "Addon " + n, "1." + n, "https://example.org/a" + n + ".zip",
                          "Curseforge", r % 5 ? "Ok" : "New"};
    for (int c = 0; c <= LastCol; ++c) grid.SetCell(c, r, cells[static_cast<std::size_t>(c)]);
  }
}

// Types a filter that hides nearly every row into the filter box, then empties the box.
double ApplyAndClearFilter(TForm1& form, int rows) {
  FillRows(form.Grid, rows);
  CountAddons(form.Grid);
  QApplication::processEvents();
  int shown = -1;
  const double seconds = bench::Seconds([&] {
    form.txtFilterText->setText(QStringLiteral("addon 12"));
    QApplication::processEvents();
    shown = 0;
    for (int r = 1; r <= rows; ++r) shown += form.Grid.RowHeight(r) > 0 ? 1 : 0;
    form.txtFilterText->setText(QString());
    QApplication::processEvents();
  });
  for (int r = 1; r <= rows; ++r)
    if (form.Grid.RowHeight(r) != form.Grid.RowHeight(0)) {
      std::printf("filter: row %d is not shown again after the clear\n", r);
      std::exit(1);
    }
  if (shown <= 0 || shown >= rows / 10) {
    std::printf("filter: %d of %d rows shown, expected a few\n", shown, rows);
    std::exit(1);
  }
  return seconds;
}

// Rounds of the small and the large size in turn; prints both and answers the verdict on
// the ratio of their best rounds.
int Growth(const char* name, const char* unit, int small, int large,
           const std::function<double(int)>& round) {
  bench::Rounds s, l;
  for (int i = 0; i < kRounds; ++i) {
    s.Add(round(small));
    l.Add(round(large));
  }
  std::printf("%s\n", name);
  const std::string smallName = "  " + std::to_string(small) + " " + unit;
  const std::string largeName = "  " + std::to_string(large) + " " + unit;
  bench::PrintRounds(smallName.c_str(), s);
  bench::PrintRounds(largeName.c_str(), l);
  const std::string goal = std::string(name) + ", " + std::to_string(large) + " / " +
                           std::to_string(small) + " " + unit;
  return bench::Verdict(goal.c_str(), l.Min() / s.Min(), kGoal);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ScopedAppFolder appFolder;
  TempDir addons;
  Ask::setScripted(true);
  Ask::setFallbackFolder(QString::fromStdString(addons.path()));
  GnomeAnimationsOn = false;
  WriteConfig(20, 20, 600, 800, 60, 175, 125, 75, 150, 150, 75, 0, 0, "en", addons.path());

  int missed = 0;
  missed |= Growth("window start on a wide database", "columns", 25000, 100000, [](int cols) {
    WriteWideDatabase(cols);
    return StartWindow(cols);
  });

  // The filter's rows come from a database of the eight standard columns.
  std::remove((AppDataFolder() + "addondb.xml").c_str());
  auto form = std::make_unique<TForm1>();
  form->show();
  QApplication::processEvents();
  missed |= Growth("row filter applied and cleared", "rows", 5000, 20000,
                   [&](int rows) { return ApplyAndClearFilter(*form, rows); });
  return missed;
}
