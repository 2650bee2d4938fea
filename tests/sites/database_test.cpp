/*
 * Exercises the addon database's file layer from both ends: GridToXml and GridFromXml turn a
 * TStringGrid into the file's text and back, and SaveAddonDB and LoadAddonDB add the database file
 * in the folder a live ScopedAppFolder provides, its numbered backups and the counter kept in
 * backupcount.ini. Helpers build the program's start-up table, append rows, wrap a design or cells
 * part into a small file, and edit the first-start fixture by replacing a text once. Results are
 * checked through the grid's accessors or by comparing whole serialisations, so a byte-for-byte
 * fixture match also pins the layout. A Repaints observer counts the repaint and change notices
 * each load or save sends.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "IniFile.h"
#include "StringGrid.h"
#include "TestFiles.h"
#include "uAddonSites.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file from the fixtures folder beside this source, found through __FILE__; tests
// compare serialisations against this text byte for byte.
std::string Fixture(const std::string& name) {
  return ReadFile((fs::path(__FILE__).parent_path() / "fixtures" / name).string());
}

// The addon table as the program sets it up at start-up: the number column, seven column
// definitions with the check-box column first, the title row, and the start-up switches.
void InitTable(TStringGrid& g) {
  // Cleared first so the table starts from nothing, because tests call this, directly or through
  // TwoRowTable, on tables that already hold rows.
  g.Clear();
  const char* titles[] = {"LangColSelect",      "LangColAddonUrl",         "LangColAddonName",
                          "LangColAddonVersion", "LangColAddonDownloadUrl", "LangColAddonSource",
                          "LangColAddonStatus"};
  // Widths pair with titles by index; the loading test expects definition 1 to read back as 175.
  const int widths[] = {60, 175, 125, 75, 150, 150, 75};
  std::vector<TGridColumn> cols;
  // Only definition 0 gets the check-box flag, the third field after title and width.
  for (int i = 0; i < 7; ++i) cols.push_back({titles[i], widths[i], i == 0});
  // With the one fixed column set below, the seven definitions give eight cell columns: cell
  // column 0 is the number column and definition i shows as cell column i + 1, so the check-box
  // definition holds AddRow's second field.
  g.SetColumns(cols);
  // One row only, the title row; a load of a missing database keeps exactly this count.
  g.SetRowCount(1);
  g.SetFixedCols(1);
  g.SetFixedRows(1);
  // Every option is switched off before the nine are switched on, so the options part of the file
  // depends only on this list and not on whatever the grid held before.
  for (int o = 0; o < GridOptionCount; ++o) g.SetOption(static_cast<GridOption>(o), false);
  for (GridOption o : {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                       goDrawFocusSelected, goColSizing, goRowSelect, goDblClickAutoSize,
                       goSmoothScroll})
    g.SetOption(o, true);
}

// Appends one row below the last and fills cell columns 0 to 7 from fields; fields must hold at
// least eight entries, since the loop reads fields[0] to fields[7] unchecked.
void AddRow(TStringGrid& g, const std::vector<std::string>& fields) {
  int r = g.RowCount();
  g.SetRowCount(r + 1);
  for (int c = 0; c < 8; ++c) g.SetCell(c, r, fields[c]);
}

// Start-up table plus two rows, three rows in all; the second row's name, version and download
// texts carry &, <, >, double quote and apostrophe, so the fixture shows how each is written and
// read.
void TwoRowTable(TStringGrid& g) {
  InitTable(g);
  AddRow(g, {"1", "1", "https://www.curseforge.com/wow/addons/quest-ledger", "Quest Ledger",
             "2.4.1", "https://www.curseforge.com/wow/addons/quest-ledger/download/3301/file",
             "Curseforge", "Ok"});
  AddRow(g, {"2", "0", "https://www.wowinterface.com/downloads/info2210-MapPins.html",
             "Map Pins & <Notes> \"Deluxe\" it's", "v1.0 > v0.9",
             "https://cdn.wowinterface.com/downloads/file2210/MapPins.zip?a=1&b=2", "WoWInterface",
             "New"});
}

// Counts repaint and change notices apart; file tests expect one repaint per load or save attempt,
// even a failed one, and at most one change notice for a whole load.
struct Repaints : GridObserver {
  int repaints = 0;
  int changes = 0;
  void GridRepaint() override { ++repaints; }
  void GridChanged() override { ++changes; }
};

// The file name is appended straight to appFolder(), which therefore ends in a separator; backups
// are this name plus "." and their number.
std::string Db(const ScopedAppFolder& app) { return app.appFolder() + "addondb.xml"; }

std::string StoredCounter(const ScopedAppFolder& app) {
  IniFile ini;
  ini.Load(app.appFolder() + "backupcount.ini");
  std::string v;
  return ini.Get("BackupCounter", "CurrentBackup", v) ? v : "<none>";
}

// A minimal file of this layout with the given cells part.
std::string SmallFile(const std::string& gridAttrs, const std::string& saveoptions,
                      const std::string& inner) {
  // gridAttrs and saveoptions are pasted inside their tags, so each must begin with a space or be
  // empty; inner must end in a newline to keep the layout. An empty gridAttrs gives a grid without
  // a version, which the reader rejects.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <grid" + gridAttrs +
         ">\n    <saveoptions" + saveoptions + "/>\n" + inner + "  </grid>\n</CONFIG>\n";
}

// A version 3 file with create, content and a three-column plain design; cellcount is passed apart
// from the cells so a test can state fewer cells than it lists, and cells beyond the stated count
// are then left out.
std::string CellsFile(int rowcount, const std::string& cells, int cellcount) {
  return SmallFile(" version=\"3\"", " create=\"True\" position=\"False\" content=\"True\"",
                   "    <design columncount=\"3\" rowcount=\"" + std::to_string(rowcount) +
                       "\" fixedcols=\"1\" fixedrows=\"1\"/>\n    <content>\n      <cells "
                       "cellcount=\"" +
                       std::to_string(cellcount) + "\">\n" + cells + "      </cells>\n    </content>\n");
}

// Only std::runtime_error is caught and turned into its message; any other exception leaves this
// helper. "<no error>" cannot collide with a real message, which is never wrapped in angle
// brackets by these tests.
std::string ErrorOf(TStringGrid& g, const std::string& xml) {
  try {
    GridFromXml(g, xml);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace

// ---------------------------------------------------------------- writing

TEST(DatabaseWrite, TwoRowTableMatchesTheLayoutByteForByte) {
  TStringGrid g;
  TwoRowTable(g);
  std::string expected = Fixture("addondb_two_rows.xml");
  // An empty fixture would let a broken serialisation pass unnoticed, so the whole test stops
  // here.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(GridToXml(g), expected);

  // The folder exists only from here on, so the serialisation above depends on no file;
  // SaveAddonDB then writes into this folder and must produce the same bytes.
  ScopedAppFolder app;
  SaveAddonDB(g);
  EXPECT_EQ(ReadFile(Db(app)), expected);
}

TEST(DatabaseWrite, ControlCharactersAndGreaterThanGoOutRaw) {
  TStringGrid g;
  InitTable(g);
  // Tab, newline, carriage return, '>', a control byte and an apostrophe go one each into cells 2
  // to 7 of row 1.
  AddRow(g, {"1", "1", "a\tb", "c\nd", "e\rf", "g>h", "\x01", "'"});
  std::string xml = GridToXml(g);
  // Each search includes the closing quote, "/>" and newline, so the value must end exactly there
  // with nothing escaped or added.
  EXPECT_NE(xml.find("text=\"a\tb\"/>\n"), std::string::npos);
  EXPECT_NE(xml.find("text=\"c\nd\"/>\n"), std::string::npos);
  EXPECT_NE(xml.find("text=\"e\rf\"/>\n"), std::string::npos);
  EXPECT_NE(xml.find("text=\"g>h\"/>\n"), std::string::npos);
  EXPECT_NE(xml.find("text=\"\x01\"/>\n"), std::string::npos);
  EXPECT_NE(xml.find("text=\"'\"/>\n"), std::string::npos);
}

TEST(DatabaseWrite, HiddenRowsAreListedWithTheirHeight) {
  TStringGrid g;
  TwoRowTable(g);
  // A third row so that hidden rows 1 and 3 are not neighbours and the list must name each by its
  // index.
  AddRow(g, {"3", "1", "u", "n", "v", "d", "s", "Ok"});
  g.SetRowHeight(1, 0);
  g.SetRowHeight(3, 0);
  std::string xml = GridToXml(g);
  // The rows element lies between columns and options; its children are numbered from row1 while
  // index holds the grid row, and rowcount counts only the listed rows, two here.
  EXPECT_NE(xml.find("      </columns>\n"
                     "      <rows rowcount=\"2\">\n"
                     "        <row1 index=\"1\" height=\"0\"/>\n"
                     "        <row2 index=\"3\" height=\"0\"/>\n"
                     "      </rows>\n"
                     "      <options>\n"),
            std::string::npos)
      << xml;
}

// ---------------------------------------------------------------- reading

TEST(DatabaseRead, FixtureLoadsIntoTheTable) {
  TStringGrid g;
  // The grid is sized larger first, with text in row 8, so the test shows a load replaces counts
  // and cells rather than merging into them.
  g.SetRowCount(9);
  g.SetColCount(4);
  g.SetCell(3, 8, "old");
  GridFromXml(g, Fixture("addondb_two_rows.xml"));
  // Three rows: the title row and the two fixture rows; row 8 and its text are gone.
  EXPECT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.ColCount(), 8);
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  ASSERT_EQ(g.Columns().size(), 7u);
  EXPECT_TRUE(g.Columns()[0].CheckBox);
  EXPECT_FALSE(g.Columns()[1].CheckBox);
  EXPECT_EQ(g.Columns()[1].Width, 175);
  EXPECT_EQ(g.Columns()[6].Title, "LangColAddonStatus");
  // Markup characters written escaped by the fixture come back as plain text.
  EXPECT_EQ(g.Cell(3, 2), "Map Pins & <Notes> \"Deluxe\" it's");
  EXPECT_EQ(g.Cell(5, 2), "https://cdn.wowinterface.com/downloads/file2210/MapPins.zip?a=1&b=2");
  EXPECT_EQ(g.Cell(0, 0), "");
  EXPECT_TRUE(g.Option(goRowSelect));
  EXPECT_FALSE(g.Option(goEditing));
  EXPECT_EQ(g.ColorName(), "clWindow");
  // Written again, it is the same file.
  EXPECT_EQ(GridToXml(g), Fixture("addondb_two_rows.xml"));
}

TEST(DatabaseRead, MarkupCharactersSurviveSaveAndLoad) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Reading normalises line ends first, so "\r\n" becomes one newline, then turns tab, newline and
  // carriage return into a space each; "\r\r\n" thus gives two spaces and "crlf\r\nend" one. Other
  // bytes, and "&amp;" itself, round-trip unchanged.
  const Case cases[] = {
      {"a & b", "a & b"},       {"x<y", "x<y"},          {"say \"hi\"", "say \"hi\""},
      {"&amp;", "&amp;"},       {"t\tab", "t ab"},       {"l\nf", "l f"},
      {"c\rr", "c r"},          {"crlf\r\nend", "crlf end"}, {"\r\r\n", "  "},
      {"bell\x07", "bell\x07"}, {"\xC3\xA4\xE2\x82\xAC", "\xC3\xA4\xE2\x82\xAC"},
      {"a>b'c", "a>b'c"},
  };
  TStringGrid g;
  InitTable(g);
  // Case i goes into cell column 2 of row i + 1, since row 0 is the title row.
  for (const Case& tc : cases) AddRow(g, {"n", "1", tc.in, "", "", "", "", ""});
  ScopedAppFolder app;
  SaveAddonDB(g);
  TStringGrid back;
  LoadAddonDB(back);
  // Same row count shows no row was dropped or added by characters inside the text.
  ASSERT_EQ(back.RowCount(), g.RowCount());
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(back.Cell(2, static_cast<int>(i) + 1), cases[i].out) << "case " << i;
}

TEST(DatabaseRead, EarlierFilesWithRawCharactersLoad) {
  TStringGrid g;
  // Files of an earlier kind: a raw '<' in a value, single-quoted attributes, named and numeric
  // character references, and a raw control byte all load.
  GridFromXml(g, CellsFile(2,
                           "        <cell1 column=\"1\" row=\"1\" text=\"a<b\"/>\n"
                           "        <cell2 column='2' row='1' text='it&apos;s \"x\" &#65;&#x42;'/>\n"
                           "        <cell3 column=\"0\" row=\"1\" text=\"\x1F\"/>\n",
                           3));
  EXPECT_EQ(g.Cell(1, 1), "a<b");
  // &apos; becomes an apostrophe, &#65; and &#x42; become the letters A and B, decimal and
  // hexadecimal alike.
  EXPECT_EQ(g.Cell(2, 1), "it's \"x\" AB");
  EXPECT_EQ(g.Cell(0, 1), "\x1F");
}

TEST(DatabaseRead, CommentsAndInstructionsAreSkipped) {
  TStringGrid g;
  // A comment inside the cells list, before the only cell, must not count as a cell.
  std::string xml = CellsFile(2, "        <!-- a note -->\n        <cell1 column=\"1\" row=\"1\" text=\"v\"/>\n", 1);
  // Inserted after the XML declaration and before the root: a comment and a processing
  // instruction.
  xml.insert(xml.find("<CONFIG>"), "<!-- head -->\n<?pi stuff?>\n");
  // Three leading bytes before the declaration and a comment after the root's end are also
  // skipped.
  GridFromXml(g, "\xEF\xBB\xBF" + xml + "<!-- tail -->\n");
  EXPECT_EQ(g.Cell(1, 1), "v");
}

TEST(DatabaseRead, VersionRules) {
  struct Case {
    const char* attrs;
    bool valid;
  };
  // The version must be present and read as a whole number of zero or more; any such value loads,
  // including 0 and 7.
  const Case cases[] = {{"", false},         {" version=\"abc\"", false},
                        {" version=\"-1\"", false}, {" version=\"7\"", true},
                        {" version=\"0\"", true},   {" version=\"3\"", true}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.attrs);
    TStringGrid g;
    // A 3 by 3 table first, so a rejected file can be seen to leave the counts alone.
    g.SetColCount(3);
    g.SetRowCount(3);
    std::string xml = SmallFile(tc.attrs, " create=\"True\"",
                                "    <design columncount=\"4\" rowcount=\"2\"/>\n");
    if (tc.valid) {
      GridFromXml(g, xml);
      EXPECT_EQ(g.RowCount(), 2);
      EXPECT_EQ(g.ColCount(), 4);
    } else {
      // The whole message is compared: GridFromXml names no file, unlike LoadAddonDB.
      EXPECT_EQ(ErrorOf(g, xml), "Not a valid grid file");
      EXPECT_EQ(g.RowCount(), 3);  // the table stays as it was
      EXPECT_EQ(g.ColCount(), 3);
    }
  }
}

TEST(DatabaseRead, CellsOutsideTheTableAreSkipped) {
  TStringGrid g;
  // Rowcount 2 gives rows 0 and 1, and the plain design three columns 0 to 2; cellcount 6 leaves
  // cell7 unread.
  GridFromXml(g, CellsFile(2,
                           "        <cell1 column=\"1\" row=\"1\" text=\"in\"/>\n"
                           "        <cell2 column=\"1\" row=\"2\" text=\"beyond rowcount\"/>\n"
                           "        <cell3 column=\"3\" row=\"0\" text=\"beyond columns\"/>\n"
                           "        <cell4 column=\"-1\" row=\"0\" text=\"negative\"/>\n"
                           "        <cell5 row=\"0\" text=\"no column\"/>\n"
                           "        <cell6 column=\"2\" row=\"0\"/>\n"
                           "        <cell7 column=\"2\" row=\"1\" text=\"past cellcount\"/>\n",
                           6));
  EXPECT_EQ(g.RowCount(), 2);
  EXPECT_EQ(g.ColCount(), 3);
  EXPECT_EQ(g.Cell(1, 1), "in");
  // cell6 has no text attribute and sets nothing, cell5 has no column and cell4 a negative one.
  EXPECT_EQ(g.Cell(2, 0), "");
  // cell7 would land here but lies past the stated cellcount of 6.
  EXPECT_EQ(g.Cell(2, 1), "");
}

TEST(DatabaseRead, LowerNumberWinsForTheSameCell) {
  TStringGrid g;
  // Both entries name cell (1, 1); the lower element number wins whatever the order.
  GridFromXml(g, CellsFile(2,
                           "        <cell1 column=\"1\" row=\"1\" text=\"first\"/>\n"
                           "        <cell2 column=\"1\" row=\"1\" text=\"second\"/>\n",
                           2));
  EXPECT_EQ(g.Cell(1, 1), "first");
}

TEST(DatabaseRead, WithoutCreateTheTableStaysEmpty) {
  TStringGrid g;
  TwoRowTable(g);
  std::string xml = Fixture("addondb_two_rows.xml");
  // The create attribute is cut from the saveoptions tag of an otherwise valid file.
  auto at = xml.find(" create=\"True\"");
  ASSERT_NE(at, std::string::npos);
  xml.erase(at, std::string(" create=\"True\"").size());
  GridFromXml(g, xml);
  // Without create the load empties the table to no rows, columns or definitions, rather than
  // leaving the two-row table in place.
  EXPECT_EQ(g.RowCount(), 0);
  EXPECT_EQ(g.ColCount(), 0);
  EXPECT_TRUE(g.Columns().empty());
}

TEST(DatabaseRead, DesignDefaultsAndOddValues) {
  TStringGrid g;
  // create and content in other letter cases, design values that are missing or unreadable, rows
  // listed past their count and an option set to a word other than true.
  std::string xml = SmallFile(
      " version=\"3\"", " create=\"TRUE\" content=\"true\"",
      "    <design isdefaultrowheight=\"1\" defaultrowheight=\"30\" defaultcolwidth=\"99\" "
      "color=\"noColour\">\n"
      "      <columns columnsenabled=\"True\" columncount=\"3\">\n"
      "        <column0>\n          <width value=\"wide\"/>\n          <buttonstyle value=\"4\"/>\n        </column0>\n"
      "        <column1>\n          <width value=\"80\"/>\n"
      "          <title>\n            <caption value=\"Second\"/>\n          </title>\n        </column1>\n"
      "      </columns>\n"
      "      <rows rowcount=\"2\">\n        <row1 index=\"2\" height=\"0\"/>\n"
      "        <row2 index=\"99\" height=\"0\"/>\n        <row3 index=\"3\" height=\"0\"/>\n      </rows>\n"
      "      <options>\n        <goEditing value=\"true\"/>\n        <goTabs value=\"yes\"/>\n      </options>\n"
      "    </design>\n");
  GridFromXml(g, xml);
  // No rowcount, fixedcols or fixedrows in the design, so the grid's plain defaults apply: five
  // rows, one fixed column and row.
  EXPECT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  // Three definitions plus the fixed column give four cell columns.
  EXPECT_EQ(g.ColCount(), 4);
  ASSERT_EQ(g.Columns().size(), 3u);
  // "wide" is no number, so column 0 keeps the default width of 64.
  EXPECT_EQ(g.Columns()[0].Width, 64);
  // A buttonstyle value of 4 reads back as a check box.
  EXPECT_TRUE(g.Columns()[0].CheckBox);
  // A definition without a caption gets "title " and its position.
  EXPECT_EQ(g.Columns()[0].Title, "title 0");
  EXPECT_EQ(g.Columns()[1].Title, "Second");
  EXPECT_EQ(g.Columns()[1].Width, 80);
  EXPECT_EQ(g.Columns()[2].Title, "title 2");
  EXPECT_EQ(g.DefaultRowHeight(), 30);
  EXPECT_EQ(g.DefaultColWidth(), 99);  // isdefaultcolwidth missing: the stored width counts
  // "noColour" is no known colour name, so the colour stays clWindow.
  EXPECT_EQ(g.ColorName(), "clWindow");
  // row1 hides row 2; row2 names row 99, past the five rows, and is skipped.
  EXPECT_EQ(g.RowHeight(2), 0);
  EXPECT_FALSE(g.HasOwnRowHeight(3));  // row3 lies past the rows' count
  EXPECT_TRUE(g.Option(goEditing));
  // Only the value "true", in any letter case, switches an option on; "yes" leaves goTabs off, and
  // options not listed stay off.
  EXPECT_FALSE(g.Option(goTabs));
  EXPECT_FALSE(g.Option(goRowSelect));
}

TEST(DatabaseRead, BadButtonStyleIsAnError) {
  TStringGrid g;
  std::string xml = SmallFile(
      " version=\"3\"", " create=\"True\"",
      "    <design>\n      <columns columnsenabled=\"True\" columncount=\"1\">\n"
      "        <column0>\n          <buttonstyle value=\"box\"/>\n        </column0>\n"
      "      </columns>\n    </design>\n");
  // Unlike width, a buttonstyle that is not a number stops the load, and the message quotes the
  // bad value.
  EXPECT_NE(ErrorOf(g, xml).find("box"), std::string::npos);
}

TEST(DatabaseRead, NotWellFormedFilesThrow) {
  // Each file breaks a different rule of well-formed XML: empty text, no element, a wrong end tag,
  // an unclosed root, a second root, an unquoted or unterminated value, a repeated attribute, an
  // unknown or bare entity, no space between attributes and an unclosed comment.
  const char* bad[] = {
      "",
      "just text",
      "<CONFIG><grid version=\"3\"></CONFIG>",
      "<CONFIG><grid version=\"3\"/>",
      "<CONFIG><grid version=\"3\"/></CONFIG><second/>",
      "<CONFIG><grid version=3/></CONFIG>",
      "<CONFIG><grid version=\"3/></CONFIG>",
      "<CONFIG><grid version=\"3\" version=\"4\"/></CONFIG>",
      "<CONFIG><grid version=\"a &bogus; b\"/></CONFIG>",
      "<CONFIG><grid version=\"a & b\"/></CONFIG>",
      "<CONFIG><grid version=\"3\"x=\"1\"/></CONFIG>",
      "<CONFIG><!-- open </CONFIG>",
  };
  std::string deep = "<CONFIG>";
  // 200,000 opening tags never closed; this too must come back as an XML error message.
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  std::vector<std::string> all(std::begin(bad), std::end(bad));
  all.push_back(deep);
  for (const std::string& xml : all) {
    SCOPED_TRACE(xml.substr(0, 80));
    TStringGrid g;
    // Every message must contain "XML error", whichever rule failed.
    std::string err = ErrorOf(g, xml);
    EXPECT_NE(err.find("XML error"), std::string::npos) << err;
  }
}

// ---------------------------------------------------------------- files

TEST(DatabaseFile, MissingFileIsCreatedFromTheUnchangedTable) {
  ScopedAppFolder app;
  TStringGrid g;
  InitTable(g);
  // Observer attached after InitTable so only notices from the load are counted.
  Repaints obs;
  g.SetObserver(&obs);
  LoadAddonDB(g);
  // With no database, the load writes the unchanged start-up table as the new file, matching the
  // first-start fixture.
  EXPECT_EQ(ReadFile(Db(app)), Fixture("addondb_first_start.xml"));
  EXPECT_EQ(g.RowCount(), 1);
  EXPECT_EQ(obs.repaints, 1);
  // Creating the file is not a save over an old one, so neither a counter nor a backup appears.
  EXPECT_FALSE(FileExists(app.appFolder() + "backupcount.ini"));
  EXPECT_FALSE(FileExists(Db(app) + ".1"));
}

TEST(DatabaseFile, FirstSaveOverExistingFileMakesBackupOne) {
  ScopedAppFolder app;
  TStringGrid g;
  InitTable(g);
  // The counter is written only when a backup is taken.
  SaveAddonDB(g);  // no file yet: no backup
  EXPECT_FALSE(FileExists(Db(app) + ".1"));
  EXPECT_FALSE(FileExists(app.appFolder() + "backupcount.ini"));
  std::string before = ReadFile(Db(app));
  TwoRowTable(g);
  SaveAddonDB(g);
  // The second save keeps the first file as backup 1 before writing the new table.
  EXPECT_EQ(ReadFile(Db(app) + ".1"), before);
  EXPECT_EQ(StoredCounter(app), "1");
  EXPECT_EQ(ReadFile(Db(app)), Fixture("addondb_two_rows.xml"));
}

TEST(DatabaseFile, BackupsRotateThroughTwentyFour) {
  ScopedAppFolder app;
  TStringGrid g;
  InitTable(g);
  SaveAddonDB(g);
  for (int save = 1; save <= 26; ++save) {
    // A row is added each round so every saved file differs from the one before.
    AddRow(g, {std::to_string(save), "1", "", "", "", "", "", ""});
    std::string before = ReadFile(Db(app));
    SaveAddonDB(g);
    // Backups cycle 1 to 24: save 24 gives 24, save 25 gives (24 % 24) + 1 = 1, save 26 gives 2.
    int expected = (save - 1) % 24 + 1;
    ASSERT_EQ(StoredCounter(app), std::to_string(expected)) << "save " << save;
    // Each backup holds the file as it stood just before that save.
    ASSERT_EQ(ReadFile(Db(app) + "." + std::to_string(expected)), before) << "save " << save;
  }
  EXPECT_FALSE(FileExists(Db(app) + ".25"));
  EXPECT_FALSE(FileExists(Db(app) + ".0"));
}

TEST(DatabaseFile, StoredCounterValues) {
  struct Case {
    const char* counterFile;  // nullptr: no backupcount.ini
    const char* next;
  };
  // The next number comes from the lowest byte of the stored value: a byte of 24 goes back to 1,
  // any other byte b goes to b + 1, with 255 going to 0. So 25 gives 26, 256 (byte 0) gives 1 and
  // -1 (byte 255) gives 0; a value that is not a number, or a missing section, counts as 0.
  // Section and key names match in any letter case.
  const Case cases[] = {
      {nullptr, "1"},
      {"[BackupCounter]\nCurrentBackup=24\n", "1"},
      {"[BackupCounter]\nCurrentBackup=23\n", "24"},
      {"[BackupCounter]\nCurrentBackup=25\n", "26"},
      {"[BackupCounter]\nCurrentBackup=254\n", "255"},
      {"[BackupCounter]\nCurrentBackup=255\n", "0"},
      {"[BackupCounter]\nCurrentBackup=256\n", "1"},   // lowest byte 0
      {"[BackupCounter]\nCurrentBackup=280\n", "1"},   // lowest byte 24
      {"[BackupCounter]\nCurrentBackup=-1\n", "0"},    // lowest byte 255
      {"[BackupCounter]\nCurrentBackup=x\n", "1"},
      {"[Other]\nCurrentBackup=7\n", "1"},
      {"[backupcounter]\ncurrentbackup=7\n", "8"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.counterFile ? tc.counterFile : "none");
    ScopedAppFolder app;
    // The old database is not XML; the backup takes its bytes as they are.
    WriteFile(Db(app), "old db");
    if (tc.counterFile) WriteFile(app.appFolder() + "backupcount.ini", tc.counterFile);
    TStringGrid g;
    InitTable(g);
    SaveAddonDB(g);
    EXPECT_EQ(StoredCounter(app), tc.next);
    // The backup of the old file carries the new counter's number.
    EXPECT_EQ(ReadFile(Db(app) + "." + tc.next), "old db");
  }
  // From 255 the count goes on with 0, then 1.
  ScopedAppFolder app;
  WriteFile(app.appFolder() + "backupcount.ini", "[BackupCounter]\nCurrentBackup=255\n");
  TStringGrid g;
  InitTable(g);
  WriteFile(Db(app), "db");
  // First save: 255 becomes 0 and the old bytes go to backup 0; the second save then takes 1.
  SaveAddonDB(g);
  SaveAddonDB(g);
  EXPECT_EQ(StoredCounter(app), "1");
  EXPECT_EQ(ReadFile(Db(app) + ".0"), "db");
}

TEST(DatabaseFile, FailedBackupCopyDoesNotStopTheSave) {
  ScopedAppFolder app;
  WriteFile(Db(app), "old");
  WriteFile(Db(app) + ".1/blocker", "");  // the backup name is taken by a folder
  TStringGrid g;
  TwoRowTable(g);
  // The backup cannot be made since a folder holds its name, yet the save goes on.
  SaveAddonDB(g);
  // The counter still advances to 1 although no backup 1 was written.
  EXPECT_EQ(StoredCounter(app), "1");
  EXPECT_EQ(ReadFile(Db(app)), Fixture("addondb_two_rows.xml"));
}

TEST(DatabaseFile, FailedWriteKeepsThePreviousFile) {
  ScopedAppFolder app;
  TStringGrid g;
  InitTable(g);
  SaveAddonDB(g);
  const std::string before = ReadFile(Db(app));
  // 200 rows of eight filled cells make the file larger than the 8,192-byte limit set below, so
  // the write cannot finish.
  for (int i = 1; i <= 200; ++i) AddRow(g, {std::to_string(i), "1", "x", "y", "z", "w", "v", "New"});
  Repaints obs;
  g.SetObserver(&obs);

  // Even root cannot write past the file size limit: the new file stops short of its end.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 8192;
  // Exceeding RLIMIT_FSIZE sends SIGXFSZ, whose default action ends the process; with the signal
  // ignored the write fails with an error instead, which SaveAddonDB must report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    SaveAddonDB(g);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  // Limit and handler are restored before any check so the reads and fixture loads below are not
  // capped.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  // The error names the database file.
  EXPECT_NE(error.find("addondb.xml"), std::string::npos) << error;
  // The failed write leaves the previous database in place, byte for byte.
  EXPECT_EQ(ReadFile(Db(app)), before);
  // The backup is taken before the write, so it exists although the write failed.
  EXPECT_EQ(ReadFile(Db(app) + ".1"), before);
  // One repaint for the save attempt, failed or not.
  EXPECT_EQ(obs.repaints, 1);
  // No file with ".tmp" in its name may remain in the folder after the failed save.
  for (const auto& e : fs::directory_iterator(app.appFolder()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(DatabaseFile, FailedLoadStillRepaintsAndNamesTheFile) {
  ScopedAppFolder app;
  // The root and grid are never closed, so the file is not well-formed.
  WriteFile(Db(app), "<CONFIG><grid version=\"3\">");
  TStringGrid g;
  TwoRowTable(g);
  Repaints obs;
  g.SetObserver(&obs);
  try {
    LoadAddonDB(g);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // LoadAddonDB adds the file name to the parser's message.
    EXPECT_NE(std::string(e.what()).find("addondb.xml"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("XML error"), std::string::npos) << e.what();
  }
  EXPECT_EQ(obs.repaints, 1);
  // No change notice: the failed load did not touch the table.
  EXPECT_EQ(obs.changes, 0);
  TStringGrid before;
  TwoRowTable(before);
  EXPECT_EQ(GridToXml(g), GridToXml(before));  // the table stays as it was

  // Well-formed but the grid has no version.
  WriteFile(Db(app), "<CONFIG><grid/></CONFIG>");
  try {
    LoadAddonDB(g);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // This rejection is passed on with the bare message, without the file name.
    EXPECT_STREQ(e.what(), "Not a valid grid file");
  }
  // The second failed load also repaints once, two in all.
  EXPECT_EQ(obs.repaints, 2);
}

TEST(DatabaseFile, HiddenRowsComeBackHidden) {
  ScopedAppFolder app;
  TStringGrid g;
  TwoRowTable(g);
  AddRow(g, {"3", "0", "u", "n", "v", "d", "s", "Error"});
  // Only row 2 is hidden; rows 1 and 3 keep the default height.
  g.SetRowHeight(2, 0);
  SaveAddonDB(g);
  TStringGrid back;
  Repaints obs;
  back.SetObserver(&obs);
  LoadAddonDB(back);
  EXPECT_EQ(obs.repaints, 1);
  // The whole load sends a single change notice, however many cells it fills.
  EXPECT_EQ(obs.changes, 1);  // one notice for the whole load
  EXPECT_EQ(back.RowCount(), 4);
  EXPECT_EQ(back.RowHeight(2), 0);
  // Rows not listed in the file come back without a height of their own.
  EXPECT_FALSE(back.HasOwnRowHeight(1));
  EXPECT_FALSE(back.HasOwnRowHeight(3));
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(back.Cell(c, r), g.Cell(c, r)) << c << "," << r;
  EXPECT_EQ(GridToXml(back), GridToXml(g));
}

TEST(DatabaseRead, DefaultSizesMarkedNotSetAreAutomatic) {
  TStringGrid g;
  // Non-default sizes first, so a reader that left them alone would be caught.
  g.SetDefaultRowHeight(40);
  g.SetDefaultColWidth(90);
  // isdefaultcolwidth and isdefaultrowheight set to "0" make the stored 99 and 30 count for
  // nothing.
  GridFromXml(g, SmallFile(" version=\"3\"", " create=\"True\"",
                           "    <design defaultcolwidth=\"99\" isdefaultcolwidth=\"0\" "
                           "defaultrowheight=\"30\" isdefaultrowheight=\"0\" color=\"clBtnFace\"/>\n"));
  // The sizes fall back to the automatic values, not to 40 and 90 or to 30 and 99.
  EXPECT_EQ(g.DefaultRowHeight(), TStringGrid::kAutoDefaultRowHeight);
  EXPECT_EQ(g.DefaultColWidth(), TStringGrid::kAutoDefaultColWidth);
  EXPECT_EQ(g.ColorName(), "clBtnFace");
  EXPECT_EQ(g.ColCount(), 5);  // no column definitions: the plain defaults
  EXPECT_EQ(g.RowCount(), 5);
}

// ---------------------------------------------------------------- sizes and wide files

TEST(DatabaseRead, CountsTheFileCannotBackMakeItDamaged) {
  struct Case {
    const char* name;
    const char* design;
  };
  // Each design states counts a file of a few hundred bytes cannot back: 11 million rows, 2
  // billion columns, 10 million definitions, fixed columns whose sum with seven definitions
  // overflows int, fixed columns or rows more than there are, and 1,000 by 1,000 cells.
  const Case cases[] = {
      {"rows", "    <design rowcount=\"11000000\"/>\n"},
      {"plain columns", "    <design columncount=\"2000000000\"/>\n"},
      {"column definitions",
       "    <design>\n      <columns columnsenabled=\"True\" columncount=\"10000000\"/>\n"
       "    </design>\n"},
      {"fixed columns overflowing the count",
       "    <design fixedcols=\"2147483647\">\n"
       "      <columns columnsenabled=\"True\" columncount=\"7\"/>\n    </design>\n"},
      {"fixed columns beyond the columns", "    <design columncount=\"3\" fixedcols=\"4\"/>\n"},
      {"fixed rows beyond the rows", "    <design rowcount=\"2\" fixedrows=\"3\"/>\n"},
      {"rows times columns", "    <design rowcount=\"1000\" columncount=\"1000\"/>\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // g takes the load and before stays untouched as the reference.
    TStringGrid g, before;
    TwoRowTable(g);
    TwoRowTable(before);
    std::string xml = SmallFile(" version=\"3\"", " create=\"True\"", tc.design);
    EXPECT_NE(ErrorOf(g, xml).find("damaged grid file"), std::string::npos) << ErrorOf(g, xml);
    // A rejected file leaves the table exactly as it was.
    EXPECT_EQ(GridToXml(g), GridToXml(before));
  }
}

// ---------------------------------------------------------------- what a file may hold

namespace {

// Replaces only the first match. On a missing text the ASSERT records a failure and returns from
// this helper alone, so the calling test goes on with s unchanged.
void ReplaceOnce(std::string& s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

// The first-start file with each text replaced once; elements go in by replacing the tag
// they stand in front of.
using Change = std::pair<std::string, std::string>;
// Changes apply in order, each to the result of the ones before, so a later change can match text
// an earlier one put in.
std::string FirstStartWith(const std::vector<Change>& changes) {
  std::string xml = Fixture("addondb_first_start.xml");
  for (const auto& [from, to] : changes) ReplaceOnce(xml, from, to);
  return xml;
}

std::string N(long long n) { return std::to_string(n); }

// Edits the first rowcount="1", the design's count in the first-start file, which holds only the
// title row.
Change RowCount(int n) { return {"rowcount=\"1\"", "rowcount=\"" + N(n) + "\""}; }
// Edits the first columncount="7", the count on the columns element holding the seven definitions.
Change ColumnCount(int n) { return {"columncount=\"7\"", "columncount=\"" + N(n) + "\""}; }

// Concatenates element(0) to element(count - 1); a count of zero or less gives an empty string.
std::string Repeated(int count, const std::function<std::string(int)>& element) {
  std::string out;
  for (int i = 0; i < count; ++i) out += element(i);
  return out;
}

// Column elements column7, column8 ... after the seven of the file.
Change MoreColumns(int count, const std::string& inside) {
  // Numbering goes on from column7 since the file already has column0 to column6; an empty inside
  // gives a self-closing element.
  return {"      </columns>", Repeated(count, [&](int i) {
                                const std::string name = "column" + N(i + 7);
                                return inside.empty()
                                           ? "<" + name + "/>"
                                           : "<" + name + ">" + inside + "</" + name + ">";
                              }) + "      </columns>"};
}

// count cells; cell(j) gives the column, row and text of cell j.
struct CellAt {
  int column, row;
  std::string text;
};
// Cells are numbered from 1 and cellcount equals count; the part goes just before the grid's end
// tag, which the reader accepts in any order among the parts. Texts go in unescaped, so callers
// pass only plain text.
Change WithCells(int count, const std::function<CellAt(int)>& cell) {
  std::string cells = "<content><cells cellcount=\"" + N(count) + "\">";
  for (int j = 1; j <= count; ++j) {
    const CellAt c = cell(j);
    cells += "<cell" + N(j) + " column=\"" + N(c.column) + "\" row=\"" + N(c.row) + "\" text=\"" +
             c.text + "\"/>";
  }
  return {"  </grid>", cells + "</cells></content>\n  </grid>"};
}

// Row elements giving rows 1 to count a height of their own, or all of them row 1.
Change WithRowHeights(int count, int height, bool allRowOne = false) {
  // Inserted before the options tag; element j names row j, or row 1 for every element when
  // allRowOne is set, all with the given height.
  return {"      <options>", "<rows rowcount=\"" + N(count) + "\">" + Repeated(count, [&](int i) {
                               return "<row" + N(i + 1) + " index=\"" +
                                      N(allRowOne ? 1 : i + 1) + "\" height=\"" + N(height) +
                                      "\"/>";
                             }) + "</rows>\n      <options>"};
}

// A comment that makes the file long, for counts that a file's length alone would back.
std::string Padded(std::string xml) {
  // 1,048,576 spaces: enough length for the 1,000,000 columns or 200,000 rows below at a byte
  // each.
  ReplaceOnce(xml, "<CONFIG>\n", "<CONFIG>\n<!--" + std::string(1024 * 1024, ' ') + "-->\n");
  return xml;
}

}  // namespace

TEST(DatabaseRead, StatedSizesThatTheFileDoesNotDescribeMakeItDamaged) {
  // Every file here is long enough to back its counts at a byte per row, column or cell,
  // but holds next to nothing for them; loading one took memory many times its size, and
  // saving it again wrote the missing parts out in full. The elements of the last cases
  // would back the stated rows if each of them counted; only distinct ones that give a
  // row a height or a cell a text do.
  const int many = 6000, far = 75000;
  struct Case {
    const char* name;
    std::string xml;
  };
  const Case cases[] = {
      {"plain columncount",
       Padded(FirstStartWith({{"columnsenabled=\"True\"", "columnsenabled=\"False\""},
                              {"columncount=\"8\"", "columncount=\"1000000\""}}))},
      {"columns columncount", Padded(FirstStartWith({ColumnCount(60000)}))},
      {"rowcount", Padded(FirstStartWith({RowCount(200000)}))},
      {"fixedcols", Padded(FirstStartWith({{"fixedcols=\"1\"", "fixedcols=\"1000000\""}}))},
      {"a cell far beyond the described ones",
       Padded(FirstStartWith({RowCount(200000), WithCells(1,
                                                          [](int) {
                                                            // One non-empty cell in the last of 200,000 rows
                                                            // stands for sixteen cells at most, however far it
                                                            // lies.
                                                            return CellAt{3, 199999, "x"};
                                                          })}))},
      {"column elements without anything in them",
       FirstStartWith({ColumnCount(many), MoreColumns(many - 7, "")})},
      {"rows far beyond the ones with a height of their own",
       FirstStartWith({RowCount(200000), WithRowHeights(many, 0)})},
      {"one row's height given many times",
       FirstStartWith({RowCount(far), WithRowHeights(many, 0, true)})},
      {"row elements of the default height",
       FirstStartWith({RowCount(far), WithRowHeights(many, TStringGrid::kAutoDefaultRowHeight)})},
      {"empty cells", FirstStartWith({RowCount(far), WithCells(many,
                                                               [](int j) {
                                                                 // Empty texts back nothing, as the writer never
                                                                 // writes empty cells.
                                                                 return CellAt{0, j, ""};
                                                               })})},
      {"one cell given many times",
       FirstStartWith({RowCount(far), WithCells(many,
                                                [](int) {
                                                  // Six thousand entries for one cell count as one.
                                                  return CellAt{1, 1, "x"};
                                                })})},
      {"cells outside the table",
       FirstStartWith({RowCount(far), WithCells(many,
                                                [](int j) {
                                                  // Column 8 lies past cell columns 0 to 7, so these
                                                  // cells are skipped and count for nothing.
                                                  return CellAt{8, j, "x"};
                                                })})},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TStringGrid g, before;
    TwoRowTable(g);
    TwoRowTable(before);
    const std::string err = ErrorOf(g, tc.xml);
    EXPECT_NE(err.find("damaged grid file"), std::string::npos)
        << err << "; loaded " << g.RowCount() << " x " << g.ColCount();
    // A failure prints only the message below, not both serialisations.
    EXPECT_TRUE(GridToXml(g) == GridToXml(before)) << "the table changed";
  }
}

TEST(DatabaseRead, FilesThatDescribeWhatTheyStateLoadAndSaveAsTheyWere) {
  // The other side of the bound: files of the writer's kind whose rows and columns are
  // described (a cell in every row, a value in every column element), or that state only
  // a few rows or columns more than they describe, load; and what a save of the loaded
  // table writes loads again into the same table.
  const int many = 6000;
  struct Case {
    const char* name;
    std::string xml;
    int rows, cols;
  };
  const Case cases[] = {
      {"a running number in every row",
       FirstStartWith({RowCount(many + 1),
                       WithCells(many, [](int j) { return CellAt{0, j, N(j)}; })}),
       many + 1, 8},
      {"a width in every column element",
       FirstStartWith({ColumnCount(many), MoreColumns(many - 7, "<width value=\"9\"/>")}), 1,
       many + 1},
      {"some empty rows after the described ones",
       FirstStartWith({RowCount(40), WithCells(2, [](int j) { return CellAt{0, j, N(j)}; })}),
       40, 8},
      {"some column elements missing", FirstStartWith({ColumnCount(12)}), 1, 13},
      {"a hidden row", FirstStartWith({RowCount(3), WithRowHeights(1, 0)}), 3, 8},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TStringGrid g;
    ASSERT_EQ(ErrorOf(g, tc.xml), "<no error>");
    EXPECT_EQ(g.RowCount(), tc.rows);
    EXPECT_EQ(g.ColCount(), tc.cols);
    const std::string saved = GridToXml(g);
    TStringGrid back;
    // What the save writes must itself load and serialise to the same text.
    ASSERT_EQ(ErrorOf(back, saved), "<no error>");
    EXPECT_EQ(GridToXml(back), saved);
  }
}

namespace {

// Everything of a table that the database file stores, compared; the first difference
// among the cells is named, not every one.
void ExpectSameTable(const TStringGrid& back, const TStringGrid& saved) {
  // Counts are asserted first since the loops below index both tables by saved's counts.
  ASSERT_EQ(back.RowCount(), saved.RowCount());
  ASSERT_EQ(back.ColCount(), saved.ColCount());
  EXPECT_EQ(back.FixedCols(), saved.FixedCols());
  EXPECT_EQ(back.FixedRows(), saved.FixedRows());
  ASSERT_EQ(back.Columns().size(), saved.Columns().size());
  for (std::size_t i = 0; i < saved.Columns().size(); ++i) {
    EXPECT_EQ(back.Columns()[i].Title, saved.Columns()[i].Title) << "column " << i;
    EXPECT_EQ(back.Columns()[i].Width, saved.Columns()[i].Width) << "column " << i;
    EXPECT_EQ(back.Columns()[i].CheckBox, saved.Columns()[i].CheckBox) << "column " << i;
  }
  long long differing = 0;
  std::string first;
  for (int r = 0; r < saved.RowCount(); ++r) {
    if (back.HasOwnRowHeight(r) != saved.HasOwnRowHeight(r) ||
        back.RowHeight(r) != saved.RowHeight(r)) {
      // The post-increment is zero only for the first difference, so only that one is named while
      // all are counted.
      if (differing++ == 0) first = "height of row " + std::to_string(r);
    }
    for (int c = 0; c < saved.ColCount(); ++c)
      if (back.Cell(c, r) != saved.Cell(c, r) && differing++ == 0)
        first = "cell " + std::to_string(c) + "," + std::to_string(r);
  }
  EXPECT_EQ(differing, 0) << "first: " << first;
  EXPECT_EQ(back.DefaultRowHeight(), saved.DefaultRowHeight());
  EXPECT_EQ(back.DefaultColWidth(), saved.DefaultColWidth());
  EXPECT_EQ(back.ColorName(), saved.ColorName());
  for (int o = 0; o < GridOptionCount; ++o)
    EXPECT_EQ(back.Option(static_cast<GridOption>(o)), saved.Option(static_cast<GridOption>(o)))
        << kGridOptionNames[o];
}

std::vector<TGridColumn> NamedColumns(int count) {
  std::vector<TGridColumn> cols;
  for (int i = 0; i < count; ++i)
    cols.push_back({"column " + std::to_string(i), 20 + i % 150, i == 0});
  return cols;
}

void AddonTableOfEmptyRows(TStringGrid& g, int rows) {
  InitTable(g);
  // Rows after the title row stay empty; a count of 0 removes the title row too.
  g.SetRowCount(rows);
}

}  // namespace

TEST(DatabaseFile, EveryTableTheWriterMakesLoadsBackTheSame) {
  // Tables of every shape the writer can be given, saved and loaded through the files:
  // sparse and empty ones too, whose rows and columns the file holds next to nothing for,
  // since the writer leaves out empty cells and rows of the default height. Each must come
  // back as it was; a refusal would make the start-up replace the user's database with
  // an empty table.
  struct Case {
    const char* name;
    std::function<void(TStringGrid&)> build;
  };
  const Case cases[] = {
      {"the title row alone", [](TStringGrid& g) { InitTable(g); }},
      {"no rows at all", [](TStringGrid& g) { AddonTableOfEmptyRows(g, 0); }},
      {"400 rows of 12 columns, one cell in each",
       [](TStringGrid& g) {
         // Eleven definitions plus the fixed column give twelve cell columns, so column r % 12
         // puts one cell in every row.
         g.SetColumns(NamedColumns(11));
         g.SetFixedCols(1);
         g.SetRowCount(400);
         g.SetFixedRows(1);
         for (int r = 0; r < 400; ++r) g.SetCell(r % 12, r, "v" + N(r));
       }},
      {"2,000 empty rows of one plain column",
       [](TStringGrid& g) {
         g.SetColCount(1);
         g.SetRowCount(2000);
       }},
      {"2,000 empty rows of one defined column",
       [](TStringGrid& g) {
         g.SetColumns({{"only", 90, false}});
         g.SetRowCount(2000);
       }},
      {"one column with a cell in every row",
       [](TStringGrid& g) {
         g.SetColumns({{"only", 90, true}});
         g.SetRowCount(3000);
         for (int r = 0; r < 3000; ++r) g.SetCell(0, r, N(r % 2));
       }},
      {"3,000 defined columns of 20 empty rows",
       [](TStringGrid& g) {
         g.SetColumns(NamedColumns(3000));
         g.SetFixedCols(1);
         g.SetRowCount(20);
         g.SetFixedRows(1);
       }},
      {"5,000 plain columns of 10 empty rows",
       [](TStringGrid& g) {
         g.SetColCount(5000);
         g.SetRowCount(10);
         g.SetFixedCols(1);
         g.SetFixedRows(1);
       }},
      {"every row hidden, no cells",
       [](TStringGrid& g) {
         AddonTableOfEmptyRows(g, 5001);
         // Every row, the title row too, is hidden.
         for (int r = 0; r < 5001; ++r) g.SetRowHeight(r, 0);
       }},
      {"70,000 hidden rows and nothing else",
       [](TStringGrid& g) {
         AddonTableOfEmptyRows(g, 70001);
         // Rows 1 to 70,000 hidden; the title row keeps its height and no cell holds text.
         for (int r = 1; r <= 70000; ++r) g.SetRowHeight(r, 0);
       }},
      {"very wide cells and titles",
       [](TStringGrid& g) {
         InitTable(g);
         // A 65,536-character title ending in characters that must be escaped.
         g.SetColumnTitle(2, std::string(64 * 1024, 'T') + "&<\"");
         g.SetRowCount(3);
         for (int r = 1; r < 3; ++r)
           for (int c = 0; c < 8; ++c)
             g.SetCell(c, r, std::string(256 * 1024 + c, static_cast<char>('a' + c)) + "&<\">");
       }},
      {"135 empty rows of the addon table", [](TStringGrid& g) { AddonTableOfEmptyRows(g, 135); }},
      {"136 empty rows of the addon table", [](TStringGrid& g) { AddonTableOfEmptyRows(g, 136); }},
      {"65,550 empty rows of the addon table",
       [](TStringGrid& g) { AddonTableOfEmptyRows(g, 65550); }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ScopedAppFolder app;
    TStringGrid saved;
    tc.build(saved);
    SaveAddonDB(saved);
    TStringGrid back;
    // Loaded into a filled table, so rows left over from it would show in the comparison.
    TwoRowTable(back);
    try {
      LoadAddonDB(back);
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << "refused: " << e.what();
      // A refused load leaves back as the two-row table, so comparing it would only add noise.
      continue;
    }
    ExpectSameTable(back, saved);
    EXPECT_TRUE(GridToXml(back) == GridToXml(saved)) << "saved again, the file differs";
  }
}

TEST(DatabaseRead, TheBoundLiesWhereTheFileStopsBackingTheTable) {
  // The first-start file with more and more empty rows: past a fixed allowance of table
  // cells, every further row must be paid for by what the file describes, each column
  // definition, row height and non-empty cell standing for up to sixteen cells.
  struct Case {
    const char* name;
    int rows;
    std::vector<Change> more;
    bool loads;
  };
  // Row j gets its number in cell column 0, a non-empty cell per row.
  auto numbers = [](int j) { return CellAt{0, j, N(j)}; };
  const Case cases[] = {
      {"nothing but the columns", 65550, {}, true},
      {"nothing but the columns, a row more", 65551, {}, false},
      {"1,000 hidden rows", 67550, {WithRowHeights(1000, 0)}, true},
      {"1,000 hidden rows, a row more", 67551, {WithRowHeights(1000, 0)}, false},
      {"1,000 running numbers", 67550, {WithCells(1000, numbers)}, true},
      {"1,000 running numbers, a row more", 67551, {WithCells(1000, numbers)}, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<Change> changes = tc.more;
    // The row count is edited after the other changes.
    changes.push_back(RowCount(tc.rows));
    TStringGrid g;
    TwoRowTable(g);
    const std::string err = ErrorOf(g, FirstStartWith(changes));
    if (tc.loads) {
      // At the bound the file loads with exactly the stated rows.
      EXPECT_EQ(err, "<no error>");
      EXPECT_EQ(g.RowCount(), tc.rows);
    } else {
      EXPECT_NE(err.find("damaged grid file"), std::string::npos) << err;
      // Three rows: the two-row table is untouched.
      EXPECT_EQ(g.RowCount(), 3);
    }
  }
}

TEST(DatabaseFile, DamagedFileLeavesTableAndFileAsTheyWere) {
  ScopedAppFolder app;
  // The first states 11 million rows it cannot back; the second is never closed.
  const std::string damaged[] = {
      "<CONFIG><grid version=\"3\"><saveoptions create=\"True\" content=\"True\"/>"
      "<design rowcount=\"11000000\"/></grid></CONFIG>",
      "<CONFIG><grid version=\"3\"><saveoptions create=\"True\"/><design/>",
  };
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes);
    WriteFile(Db(app), bytes);
    TStringGrid g;
    TwoRowTable(g);
    Repaints obs;
    g.SetObserver(&obs);
    try {
      LoadAddonDB(g);
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("addondb.xml"), std::string::npos) << e.what();
    }
    // No change notice: neither file touched the table.
    EXPECT_EQ(obs.changes, 0);
    EXPECT_EQ(obs.repaints, 1);
    // A damaged file stays as it is, unlike a missing one, which the load creates.
    EXPECT_EQ(ReadFile(Db(app)), bytes);
    // What a later save writes is the table as it was, not an emptied one.
    SaveAddonDB(g);
    EXPECT_EQ(ReadFile(Db(app)), Fixture("addondb_two_rows.xml"));
  }
}

TEST(DatabaseRead, ColumnsGoWhereTheirIndexSays) {
  // Each column is put at its index among the ones before it; an index out of that range
  // leaves it at the end.
  std::string columns;
  // Trace: [A], then B at 0 gives [B A], C at 1 gives [B C A], D at 9 goes to the end [B C A D], E
  // at -1 also [B C A D E], F at 2 gives [B C F A D E].
  const char* indices[] = {"0", "0", "1", "9", "-1", "2"};
  for (int i = 0; i < 6; ++i)
    columns += "        <column" + std::to_string(i) + ">\n          <index value=\"" +
               indices[i] + "\"/>\n          <title>\n            <caption value=\"" +
               std::string(1, static_cast<char>('A' + i)) + "\"/>\n          </title>\n        </column" +
               std::to_string(i) + ">\n";
  TStringGrid g;
  GridFromXml(g, SmallFile(" version=\"3\"", " create=\"True\"",
                           "    <design>\n      <columns columnsenabled=\"True\" columncount=\"6\">\n" +
                               columns + "      </columns>\n    </design>\n"));
  std::string order;
  for (const TGridColumn& c : g.Columns()) order += c.Title;
  // A; B before it; C at 1; D and E at the end; F at 2.
  EXPECT_EQ(order, "BCFADE");
}

TEST(DatabaseRead, WideFilesLoad) {
  // Shapes whose cost once grew with the square of the file: many columns looked up by
  // name, every column moved to the front, and a tag with very many attributes.
  const int n = 20000;
  {
    TStringGrid wide;
    std::vector<TGridColumn> cols;
    for (int i = 0; i < n; ++i) cols.push_back({"c" + std::to_string(i), 10 + i % 50, i == 3});
    wide.SetColumns(cols);
    wide.SetFixedCols(1);
    wide.SetRowCount(2);
    // Column n is the last of the n + 1 cell columns.
    wide.SetCell(n, 1, "last");
    TStringGrid back;
    GridFromXml(back, GridToXml(wide));
    EXPECT_EQ(GridToXml(back), GridToXml(wide));
  }
  {
    std::string columns;
    for (int i = 0; i < n; ++i)
      columns += "<column" + std::to_string(i) + "><index value=\"0\"/><title><caption value=\"" +
                 std::to_string(i) + "\"/></title></column" + std::to_string(i) + ">";
    TStringGrid g;
    GridFromXml(g, SmallFile(" version=\"3\"", " create=\"True\"",
                             "<design><columns columnsenabled=\"True\" columncount=\"" +
                                 std::to_string(n) + "\">" + columns + "</columns></design>"));
    ASSERT_EQ(g.Columns().size(), static_cast<std::size_t>(n));
    EXPECT_EQ(g.Columns().front().Title, std::to_string(n - 1));
    EXPECT_EQ(g.Columns().back().Title, "0");
  }
  {
    std::string attrs;
    // 100,000 attributes named a0 to a99999, all unknown to the reader.
    for (int i = 0; i < 5 * n; ++i) attrs += " a" + std::to_string(i) + "=\"\"";
    TStringGrid g;
    // Unknown attributes are accepted, however many.
    GridFromXml(g, "<CONFIG><grid version=\"3\"" + attrs + "/></CONFIG>");
    // a77777 is already among them, so adding it again repeats an attribute.
    std::string err = ErrorOf(g, "<CONFIG><grid version=\"3\"" + attrs + " a77777=\"x\"/></CONFIG>");
    EXPECT_NE(err.find("attribute a77777 given twice"), std::string::npos) << err;
  }
}

// ---------------------------------------------------------------- links

namespace {
// With follow false, lstat describes a link itself; a failure is recorded with the path and a
// zeroed struct is returned.
struct stat StatOf(const std::string& path, bool follow = true) {
  struct stat st {};
  EXPECT_EQ(follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st), 0) << path;
  return st;
}
}  // namespace

TEST(DatabaseFile, BackupIsTheOldFileItself) {
  ScopedAppFolder app;
  TStringGrid g;
  InitTable(g);
  SaveAddonDB(g);
  const ino_t old = StatOf(Db(app)).st_ino;
  const std::string before = ReadFile(Db(app));
  TwoRowTable(g);
  SaveAddonDB(g);
  // The backup shares the old file's inode: the old file gained a second name.
  EXPECT_EQ(StatOf(Db(app) + ".1").st_ino, old);  // a second name, no copy
  // The database name now points at a different inode, so the new content went into a new file put
  // in place of the old one.
  EXPECT_NE(StatOf(Db(app)).st_ino, old);
  EXPECT_EQ(ReadFile(Db(app) + ".1"), before);
  EXPECT_EQ(ReadFile(Db(app)), Fixture("addondb_two_rows.xml"));
}

TEST(DatabaseFile, SavesWriteThroughALinkedDatabase) {
  struct Case {
    const char* name;
    bool relative;
    bool otherFileSystem;  // the target in /dev/shm, where a hard link cannot reach
  };
  const Case cases[] = {{"absolute", false, false},
                        {"relative", true, false},
                        {"other file system", false, true}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    if (tc.otherFileSystem && !DirExists("/dev/shm")) continue;
    ScopedAppFolder app;
    std::unique_ptr<TempDir> shm;
    TempDir synced;
    // Default target in its own temporary folder, outside the app folder.
    std::string target = synced / "db.xml";
    if (tc.otherFileSystem) {
      // mkdtemp replaces the six X characters to make a new, unique folder.
      char tmpl[] = "/dev/shm/pellmarch-db-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      target = std::string(tmpl) + "/db.xml";
    }
    TStringGrid g;
    InitTable(g);
    WriteFile(target, GridToXml(g));
    // The app folder may not exist yet; the link must be created inside it.
    fs::create_directories(app.appFolder());
    const std::string linkText =
        tc.relative ? fs::relative(target, app.appFolder()).string() : target;
    fs::create_symlink(linkText, Db(app));
    const std::string before = ReadFile(target);

    TwoRowTable(g);
    SaveAddonDB(g);
    // The save keeps the database a link with unchanged text rather than replacing it by a plain
    // file.
    EXPECT_TRUE(fs::is_symlink(Db(app)));
    EXPECT_EQ(fs::read_symlink(Db(app)).string(), linkText);
    // The new content lands in the link's target.
    EXPECT_EQ(ReadFile(target), Fixture("addondb_two_rows.xml"));
    // The backup is a plain file holding the target's old content, even across file systems.
    EXPECT_FALSE(fs::is_symlink(Db(app) + ".1"));
    EXPECT_EQ(ReadFile(Db(app) + ".1"), before);
    // No file with ".tmp" in its name may be left next to the target.
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path()))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    TStringGrid back;
    // Loading through the link returns the saved table.
    LoadAddonDB(back);
    EXPECT_EQ(GridToXml(back), GridToXml(g));
    if (tc.otherFileSystem) fs::remove_all(fs::path(target).parent_path());
  }
}

TEST(DatabaseRead, CellOrderAndElementOrderDoNotMatter) {
  // The same table in files that list their cells out of order, and their parts in an
  // order of their own: of two entries for a cell the lower number wins, of two elements
  // with one number the first.
  const std::string cell[] = {
      "<cell1 column=\"1\" row=\"1\" text=\"a\"/>",
      "<cell2 column=\"2\" row=\"1\" text=\"b\"/>",
      "<cell3 column=\"1\" row=\"1\" text=\"loses to cell1\"/>",
      "<cell4 column=\"2\" row=\"2\" text=\"d\"/>",
      "<cell4 column=\"1\" row=\"2\" text=\"second cell4\"/>",
  };
  // All three orders keep cell[3] ahead of cell[4], so the first of the two cell4 elements is
  // always the one holding "d".
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4}, {2, 3, 0, 4, 1}, {3, 4, 2, 1, 0}};
  const std::string save = "<saveoptions create=\"True\" content=\"True\"/>";
  const std::string design = "<design columncount=\"3\" rowcount=\"3\"/>";
  for (const auto& order : orders) {
    std::string cells = "<content><cells cellcount=\"4\">";
    for (int i : order) cells += cell[i];
    cells += "</cells></content>";
    // Each cell order is also tried with the saveoptions, design and content parts in four orders.
    for (const std::string& parts : {save + design + cells, save + cells + design,
                                     cells + design + save, design + cells + save}) {
      SCOPED_TRACE(parts);
      TStringGrid g;
      // cellcount 4 covers numbers 1 to 4; cell3 loses to the lower-numbered cell1 in every order.
      GridFromXml(g, "<CONFIG><grid version=\"3\">" + parts + "</grid></CONFIG>");
      ASSERT_EQ(g.RowCount(), 3);
      EXPECT_EQ(g.Cell(1, 1), "a");
      EXPECT_EQ(g.Cell(2, 1), "b");
      EXPECT_EQ(g.Cell(2, 2), "d");
      // The second cell4 is ignored, so this cell stays empty.
      EXPECT_EQ(g.Cell(1, 2), "");
    }
  }
}
