#pragma once
// The addon table StringGrid1 as data: its design (eight columns, a title row), the addon
// row, the arrays a run works on, the shared counters, and the row operations the window
// calls. Headless: the window shows the same TStringGrid through a view.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "StringGrid.h"

// Field 0 running number, 1 selected, 2 page address, 3 name, 4 version, 5 download link,
// 6 source, 7 status: the table's columns. The fields after them are no columns; they
// travel with the row as its notes in the table (field f in note slot f - FirstNoteField)
// and live for the session only:
// - 8: while the row is "Error", the status it had before the failed read that marked it,
//   empty when that is not known (a row added or loaded as "Error");
// - 9: "1" after an installation from the row's download link failed, until a check has
//   read the link again or an installation has gone through. A link loaded from the file
//   is trusted until it fails: nothing is guessed from its text.
using TAddonRow = std::array<std::string, 10>;

constexpr int32_t LastCol = 7;
constexpr int32_t FirstNoteField = 8;
constexpr int32_t StatusBeforeErrorField = 8;
constexpr int32_t InstallFailedField = 9;

// Shared values of the main-window module (main thread, except AddonList during a run).
extern std::vector<TAddonRow> AddonList;
extern std::vector<std::string> SelectionBackup;
extern uint16_t TotalAddons;
extern uint16_t AddonsToUpdate;
extern uint16_t RunCount;
extern bool AllRowsMode;
extern int32_t SavedRow;

// Translation keys of the seven column titles, columns 1 to 7.
extern const std::array<const char*, 7> kColumnTitleKeys;
// Design widths of columns 0 to 7.
extern const std::array<int, 8> kDesignColumnWidths;

// Puts the table into its design form: eight columns (the fixed number column and the seven
// column definitions, column 1 a check-box column), the title row only, one fixed column and
// row, titles from kColumnTitleKeys, the display options of start-up, and the comparison
// below as its sort comparison.
void InitAddonTable(TStringGrid& grid);
// The fixed behaviour switches that start-up gives the table whatever the file held.
void ApplyTableOptions(TStringGrid& grid);

void CountAddons(const TStringGrid& grid);
uint16_t CountNewSelectedAddons(const TStringGrid& grid);
void LoadAddonList(const TStringGrid& grid);
void WriteAddonList(TStringGrid& grid);
// The status the database stores for table row row. A row holding "n/a" in a field is
// "Error" in the file, and at every check; a row that is "Error" only because a read failed
// while every field still holds its value is stored with the status it had before that
// read (when that is known), so that a site that was down for a session leaves no trace in
// the file: after a restart or File > Open the row is what it was, and the next check finds
// whatever is new then. The table itself keeps showing "Error" for the session.
std::string StoredStatus(const TStringGrid& grid, int32_t row);
void SaveSelections(const TStringGrid& grid);
void RestoreSelections(TStringGrid& grid);
void DeleteGridRow(TStringGrid& grid, int32_t row);
void SortAddonList(TStringGrid& grid, const std::string& key);  // "State" or "Name"
void RenumberAddonList(TStringGrid& grid);
void SelectAllAddons(TStringGrid& grid);
void SelectNoAddons(TStringGrid& grid);
// The table's comparison event.
int32_t StringGrid1CompareCells(const TStringGrid& grid, int32_t ACol, int32_t ARow,
                                int32_t BCol, int32_t BRow);
