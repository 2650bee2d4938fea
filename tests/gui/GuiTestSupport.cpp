/*
 * Implements the main-window test helpers: filling and reading the addon grid, checking that the
 * grid, its view and the label follow the filter box, and event loops bounded in time. SetUp puts
 * the scripted Ask boxes and the shared options back to their start values before each test, and
 * Start and CloseAndWait open and close the window around a test.
 */
#include "GuiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uGridView.h"

// The rows are the addons plus header row 0, so three addons give rows 1 to 3, numbered "1" to
// "3".
void FillTable(TStringGrid& grid, const std::vector<TestAddon>& addons) {
  grid.SetRowCount(static_cast<int>(addons.size()) + 1);
  int r = 1;
  for (const auto& a : addons) {
    grid.SetCell(0, r, std::to_string(r));
    grid.SetCell(1, r, a.selected);
    grid.SetCell(2, r, a.url);
    grid.SetCell(3, r, a.name);
    grid.SetCell(4, r, a.version);
    grid.SetCell(5, r, a.link);
    grid.SetCell(6, r, a.source);
    grid.SetCell(7, r, a.status);
    ++r;
  }
}

std::vector<std::string> Names(const TStringGrid& grid) {
  std::vector<std::string> out;
  for (int r = 1; r < grid.RowCount(); ++r) out.push_back(grid.Cell(3, r));
  return out;
}

// Resuming at at + 1 counts overlapping matches: "aa" in "aaa" gives 2.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> ExpectTheTableShowsTheFilterBox(TForm1& form) {
  const QString text = form.txtFilterText->text().toLower();
  const TStringGrid& g = form.Grid;
  std::vector<std::string> shown;
  for (int r = 1; r < g.RowCount(); ++r) {
    bool match = false;
    // Stops at the first matching column; an empty box text matches every row.
    for (int c = 1; c < g.ColCount() && !match; ++c)
      match = QString::fromStdString(g.Cell(c, r)).toLower().contains(text);
    EXPECT_EQ(g.RowHeight(r) > 0, match) << "row " << r << " " << g.Cell(3, r);
    EXPECT_EQ(form.StringGrid1->isRowHidden(r - 1), !match) << "row " << r << " " << g.Cell(3, r);
    if (match) shown.push_back(g.Cell(3, r));
  }
  // The filter is active only while the box holds text, and the label is then bold and pure blue.
  const bool filtering = !text.isEmpty();
  EXPECT_EQ(FilterActive, filtering);
  EXPECT_EQ(form.StringGrid1->gridModel()->filterActive(), filtering);
  EXPECT_EQ(form.lblFilter->font().bold(), filtering);
  EXPECT_EQ(form.lblFilter->palette().color(QPalette::WindowText) == QColor(0, 0, 255), filtering);
  return shown;
}

bool WaitUntil(const std::function<bool()>& pred) {
  QElapsedTimer t;
  t.start();
  // Pauses 5 ms between event slices for up to 20 s; the final pred() call lets a success at the
  // limit still count.
  while (!pred() && t.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return pred();
}

// Unlike WaitUntil, this runs for the whole time with no early exit.
void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

std::string Utf8(const QString& s) { return s.toStdString(); }

// Resets the scripted boxes, the recorded questions and the shared options, so nothing an earlier
// test left reaches this one; the folder dialog's fallback answer is this test's AddOns folder.
void MainWindowTest::SetUp() {
  Ask::setScripted(true);
  Ask::clearAnswers();
  Ask::clearAsked();
  Ask::setOnAsk(nullptr);
  Ask::setFallbackFolder(QString::fromStdString(addons_.path()));
  Language = QStringLiteral("en");
  AddonDir = QString::fromLatin1(kAddonsFolderNotDefined);
  GnomeAnimationsOn = true;
  DirectInstallOn = true;
  LastRunWasCheck = false;
  FilterActive = false;
}

void MainWindowTest::TearDown() {
  Ask::setOnAsk(nullptr);
  Ask::clearAnswers();
}

void MainWindowTest::WriteSettings(const std::string& language, int animations,
                                   const std::string& folder) {
  // An empty folder means this test's AddOns folder.
  WriteConfig(20, 20, 600, 800, 60, 175, 125, 75, 150, 150, 75, animations, 1, language,
              folder.empty() ? addons_.path() : folder);
}

MainWindowTest::Settings MainWindowTest::ReadSettings() {
  Settings s{};
  ReadConfig(s.left, s.top, s.height, s.width, s.cols[0], s.cols[1], s.cols[2], s.cols[3],
             s.cols[4], s.cols[5], s.cols[6], s.animations, s.directInstall, s.language,
             s.folder);
  return s;
}

std::unique_ptr<TForm1> MainWindowTest::Start() {
  auto form = std::make_unique<TForm1>();
  form->show();
  QApplication::setActiveWindow(form.get());
  return form;
}

void MainWindowTest::CloseAndWait(TForm1& form) {
  form.close();
  // Fails the test if closedForGood does not hold within WaitUntil's 20 s limit.
  ASSERT_TRUE(WaitUntil([&] { return form.closedForGood(); }));
}

// Answers the records of the given kind, in the order Ask::asked lists them.
std::vector<Ask::Record> MainWindowTest::Asked(Ask::Kind kind) {
  std::vector<Ask::Record> out;
  for (const auto& r : Ask::asked())
    if (r.kind == kind) out.push_back(r);
  return out;
}
