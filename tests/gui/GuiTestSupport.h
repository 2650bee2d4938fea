#pragma once
// The fixture of the main-window tests: a per-test application folder, an AddOns folder,
// scripted boxes, and helpers to fill the table and wait for the window.
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "uDialogSeam.h"
#include "uMain.h"

struct TestAddon {
  std::string selected;  // "1" or "0"
  std::string url;
  std::string name;
  std::string version;
  std::string link;
  std::string source;
  std::string status;
};

// Replaces the table's rows by these addons, numbered from 1.
void FillTable(TStringGrid& grid, const std::vector<TestAddon>& addons);
// The names in column 3, row 1 on.
std::vector<std::string> Names(const TStringGrid& grid);
// How often `what` stands in text (overlapping ones counted too); e.g. the rows a saved
// database holds hidden are its ` height="0"` attributes.
std::size_t Occurrences(const std::string& text, const std::string& what);
// Checks that the table shows what the filter box says: each data row is shown, in the grid
// and in its view, exactly when one of its columns 1 to 7 holds the box's text (case folded),
// and the box's label is bold blue exactly while the box holds a text. Answers the names of
// the rows shown, top to bottom.
std::vector<std::string> ExpectTheTableShowsTheFilterBox(TForm1& form);
// Handles events until pred() holds or about 20 s have passed; answers pred().
bool WaitUntil(const std::function<bool()>& pred);
// Handles events for about ms milliseconds.
void Pump(int ms);

std::string Utf8(const QString& s);

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // config.ini for a start that is not a first start.
  void WriteSettings(const std::string& language = "en", int animations = 0,
                     const std::string& folder = "");
  struct Settings {
    int32_t left, top, height, width;
    int32_t cols[7];
    int32_t animations, directInstall;
    std::string language, folder;
  };
  Settings ReadSettings();

  // The main window with its start-up run (boxes answered from the queue).
  std::unique_ptr<TForm1> Start();
  // Closes the window and waits until it has closed for good.
  void CloseAndWait(TForm1& form);

  std::vector<Ask::Record> Asked(Ask::Kind kind);

  ScopedAppFolder app_;
  TempDir addons_;
};
