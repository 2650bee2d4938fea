/*
 * Tests the one-based string helpers and the sortable string grid. Copy, Pos and ParseInt32 are
 * checked against case tables. The grid tests set sizes, cells and row heights, then use title
 * clicks and column definitions to check two things: sorting carries whole rows, and definitions
 * shift past fixed columns.
 */
#include <gtest/gtest.h>

#include "StringGrid.h"
#include "TextUtil.h"

TEST(TextUtil, CopyFollowsOneBasedRules) {
  // An index below 1 counts as 1 and a count past the end is cut to the tail, so (abcdef, -5, 2)
  // gives "ab" and (abcdef, 4, 99) gives "def"; an index past the length, or a count of zero or
  // less, gives "".
  struct Case { const char* s; long long index, count; const char* want; } cases[] = {
      {"abcdef", 1, 3, "abc"}, {"abcdef", 0, 2, "ab"},   {"abcdef", -5, 2, "ab"},
      {"abcdef", 4, 99, "def"}, {"abcdef", 2, 0, ""},    {"abcdef", 2, -3, ""},
      {"abcdef", 7, 1, ""},     {"", 1, 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text::Copy(c.s, c.index, c.count), c.want) << c.s << " " << c.index << " " << c.count;
}

TEST(TextUtil, PosReplaceTrimAndIntegers) {
  // Pos is one-based and gives 0 when not found: "cd" first starts at the third character of
  // "abcdcd".
  EXPECT_EQ(text::Pos("cd", "abcdcd"), 3u);
  EXPECT_EQ(text::Pos("x", "abc"), 0u);
  EXPECT_EQ(text::ReplaceAll("aXbXXc", "X", "--"), "a--b----c");
  // Matches are taken left to right without overlap, so "aaaa" becomes "bb".
  EXPECT_EQ(text::ReplaceAll("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(text::TrimControl(" \t\r\nname.zip \x01"), "name.zip");
}

TEST(TextUtil, ParseInt32TakesOneOptionalSign) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // A sign is taken once and only in front; blanks, trailing letters, a bare sign and values
  // beyond 32 bits are refused. The minimum is written as -2147483647 - 1 because 2147483648 alone
  // does not fit an int.
  const Case cases[] = {
      {"-42", true, -42},         {"+7", true, 7},           {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"12a", false, 0},          {" 1", false, 0},          {"99999999999", false, 0},
      {"+-5", false, 0},          {"-+5", false, 0},         {"++5", false, 0},
      {"--5", false, 0},          {"+", false, 0},           {"-", false, 0},
      {"", false, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.text);
    int v = 12345;
    EXPECT_EQ(text::ParseInt32(tc.text, v), tc.ok);
    EXPECT_EQ(v, tc.ok ? tc.value : 12345);  // a refused text leaves the output alone
  }
}

TEST(StringGrid, SortMovesWholeRowsWithHeights) {
  TStringGrid g;
  g.SetColCount(3);
  g.SetRowCount(4);
  g.SetFixedRows(1);
  const char* names[] = {"title", "c", "a", "b"};
  for (int r = 0; r < 4; ++r) {
    g.SetCell(0, r, std::to_string(r));
    g.SetCell(2, r, names[r]);
  }
  // Row 1 holds "c"; its zero height must travel with it when the sort moves the row.
  g.SetRowHeight(1, 0);  // "c" hidden
  // Fixed row 0 stays put while rows 1 to 3 sort by column 2 to a, b, c; column 0 shows which row
  // each came from.
  g.TitleClick(2);
  EXPECT_EQ(g.Cell(2, 0), "title");
  EXPECT_EQ(g.Cell(2, 1), "a");
  EXPECT_EQ(g.Cell(0, 1), "2");
  EXPECT_EQ(g.Cell(2, 3), "c");
  EXPECT_EQ(g.RowHeight(3), 0);
  EXPECT_FALSE(g.HasOwnRowHeight(1));
  g.TitleClick(2);  // same column again: descending
  EXPECT_EQ(g.Cell(2, 1), "c");
  EXPECT_EQ(g.RowHeight(1), 0);
}

TEST(StringGrid, ColumnDefinitionsFollowFixedColumns) {
  TStringGrid g;
  g.SetColumns({{"A", 60, true}, {"B", 175, false}});
  EXPECT_EQ(g.ColCount(), 2);
  // The new fixed column goes in front, so the two definitions move to columns 1 and 2 and the
  // count becomes 3.
  g.SetFixedCols(1);
  EXPECT_EQ(g.ColCount(), 3);
  g.SetRowCount(2);
  g.SetCell(2, 1, "x");
  EXPECT_EQ(g.Cell(2, 1), "x");
  EXPECT_EQ(g.ColWidth(1), 60);
  EXPECT_TRUE(g.ColumnFor(1)->CheckBox);
  EXPECT_EQ(g.ColumnFor(0), nullptr);
  // Reads outside the grid give ""; the write at 9,9 must not fail.
  EXPECT_EQ(g.Cell(5, 5), "");
  g.SetCell(9, 9, "ignored");
}
