// A check run of the suites through the window, with .toc files laid out as the suites' own
// are today: the title line comes first.
#include "RunTestSites.h"

// The version is found after the title, so the suite is new; a .toc that holds no version
// makes the row "Error" and leaves its stored version and link, and the next check with the
// version back finds it again.
TEST_F(RunTest, SuiteTocWithTheTitleFirstIsCheckedAndOneWithoutAVersionIsAnError) {
  code.Page("/elvui/elvui/raw/master/ElvUI/ElvUI.toc",
            "## Interface: 110002\r\n## Title: |cff1784d1ElvUI|r\r\n## Version: 13.80\r\n"
            "## Notes: User interface\r\n");
  code.Page("/Tukz/Tukui/raw/master/Tukui/Tukui.toc", "## Interface: 110002\n## Title: Tukui\n");
  auto form = StartWindow();
  FillTable(form->Grid,
            {Row("1", ElvUIRepoURL(), "Elv / ElvUI", "13.70", "elv-link", "ElvUI", "Ok"),
             Row("1", TukuiRepoURL(), "Tukui", "20.1", "tuk-link", "Tukui", "Ok")});
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  const TStringGrid& g = form->Grid;
  const int elv = RowOf(g, "Elv / ElvUI"), tuk = RowOf(g, "Tukui");
  EXPECT_EQ(g.Cell(4, elv), "13.80");
  EXPECT_EQ(g.Cell(7, elv), "New");
  EXPECT_EQ(g.Cell(4, tuk), "20.1");
  EXPECT_EQ(g.Cell(5, tuk), "tuk-link");
  EXPECT_EQ(g.Cell(7, tuk), "Error");

  code.Page("/Tukz/Tukui/raw/master/Tukui/Tukui.toc",
            "## Title: Tukui\n## Version: 20.2\n## Interface: 110002\n");
  RunAndWait(*form, [&] { form->CheckForUpdates(); });
  EXPECT_EQ(g.Cell(4, RowOf(g, "Tukui")), "20.2");
  EXPECT_EQ(g.Cell(7, RowOf(g, "Tukui")), "New");
  CloseAndWait(*form);
}
