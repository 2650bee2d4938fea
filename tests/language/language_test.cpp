// The interface language: catalogues against the key list, the switch between the
// catalogues, the composed texts, and key reads on another thread during switches.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <ostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "ulanguage.h"

// Filled by main() from CatalogueFolders() before any test runs, so it holds the folders the
// process started with, whatever the tests later set.
extern QStringList gDefaultCatalogueFolders;

// Readable failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The line break the composed texts are joined with; the checks below split on it or rebuild the
// expected texts with it.
const QString kCrLf = QStringLiteral("\r\n");

// Shorthand for turning the std::string paths of the test helpers into Qt strings.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// One message of a Linguist file: its id attribute, the text of its translation element, and
// whether that translation carries type="unfinished".
struct TsMessage {
  QString id;
  QString translation;
  bool unfinished = false;
};

// The messages of a Linguist file, in file order.
std::vector<TsMessage> ReadTs(const QString& path) {
  QFile file(path);
  // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void; a
  // failed open is recorded and the function still returns.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader xml(&file);
  std::vector<TsMessage> messages;
  while (!xml.atEnd()) {
    xml.readNext();
    // Each message element starts a new entry with an empty translation; a translation met before
    // any message is passed over by the !messages.empty() guard.
    if (xml.isStartElement() && xml.name() == u"message") {
      messages.push_back({xml.attributes().value("id").toString(), QString(), false});
    } else if (xml.isStartElement() && xml.name() == u"translation" && !messages.empty()) {
      // The flag is read before readElementText, which moves the reader past the start element,
      // after which its attributes are no longer at hand.
      messages.back().unfinished = xml.attributes().value("type") == u"unfinished";
      messages.back().translation = xml.readElementText();
    }
  }
  // A malformed file fails here even when every message read before the error passed.
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return messages;
}

// Compiles an id-based catalogue pellmarch_<lang>.qm into folder from id/text pairs.
void CompileCatalogue(const std::string& folder, const std::string& lang,
                      const std::vector<std::pair<std::string, std::string>>& texts) {
  // A Linguist file with one unnamed context; ids and texts are pasted into the XML as they are,
  // so callers pass only text without XML special characters.
  std::string ts =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n"
      "<context><name></name>\n";
  // Each pair becomes one message whose id also serves as its source text.
  for (const auto& [id, text] : texts)
    ts += "<message id=\"" + id + "\"><source>" + id + "</source><translation>" + text +
          "</translation></message>\n";
  ts += "</context>\n</TS>\n";
  // The .ts is written beside the .qm it yields, both named pellmarch_<lang>, the name under which
  // SetLanguage(lang) finds a catalogue in a folder.
  const std::string tsPath = folder + "/pellmarch_" + lang + ".ts";
  WriteFile(tsPath, ts);
  QProcess lrelease;
  // -idbased compiles the messages by their id, the same key that LangText looks up.
  lrelease.start(QStringLiteral(PELLMARCH_LRELEASE),
                 {"-idbased", "-silent", Q(tsPath), "-qm", Q(folder + "/pellmarch_" + lang + ".qm")});
  // An ASSERT in a helper ends only the helper, so callers that must stop on its failure wrap it
  // in ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(lrelease.waitForFinished(60000));
  ASSERT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().toStdString();
}

// Switches the process-wide language as a side effect and leaves lang active, so a test that calls
// it twice ends in the second language.
std::map<std::string, QString> TextsOf(const QString& lang) {
  SetLanguage(lang);
  std::map<std::string, QString> texts;
  for (const char* key : TranslationKeys()) texts[key] = LangText(key);
  return texts;
}

class LanguageTest : public ::testing::Test {
 protected:
  // Every fixture test starts from the built catalogues, whatever folders an earlier test set; the
  // active language itself is not reset here.
  void SetUp() override { SetCatalogueFolders({QStringLiteral(PELLMARCH_BUILD_CATALOGUE_DIR)}); }

  // Back to the built-in texts, whatever an earlier test of this process switched to: a
  // catalogue that holds none of the keys leaves every key with its own name.
  void SwitchToBuiltInTexts() {
    // A real catalogue has to be loaded: the tests below show that a code with no catalogue keeps
    // the texts already in force.
    CompileCatalogue(scratch_.path(), "zz", {{"PellmarchNoSuchKey", "unused"}});
    SetCatalogueFolders({Q(scratch_.path())});
    SetLanguage("zz");
    ASSERT_EQ(LangText("LangMnuFile"), "LangMnuFile");
  }

  // Gives each test an application folder of its own; the composed texts embed its path, which
  // ends in a slash.
  ScopedAppFolder appFolder_;
  TempDir scratch_;
};

TEST(LanguageKeys, AreUniqueLangNamesAndMatchTheKeyListFile) {
  const auto& keys = TranslationKeys();
  // The count ties this test to the key list, so adding or removing a key means changing this
  // number and keys.txt together.
  EXPECT_EQ(keys.size(), 119u);
  std::set<std::string> unique;
  for (const char* key : keys) {
    EXPECT_EQ(std::strncmp(key, "Lang", 4), 0) << key;
    EXPECT_TRUE(unique.insert(key).second) << "twice: " << key;
  }
  // The mixed-case names keep their case.
  for (const char* key : {"LanglblAttentionMain", "LangcmdConfirm", "LangAddNewlblResults"})
    EXPECT_EQ(unique.count(key), 1u) << key;

  // One key per line, blank lines skipped; comparing whole vectors checks the order of
  // TranslationKeys() as well as its members.
  std::ifstream list(PELLMARCH_CATALOGUE_SOURCE_DIR "/keys.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) listed.push_back(line);
  EXPECT_EQ(listed, std::vector<std::string>(keys.begin(), keys.end()));
}

// Both source catalogues are checked against the keys both ways: no unknown or repeated id, none
// unfinished or blank, and no key missing.
TEST(LanguageCatalogues, HoldEveryKeyOnceWithAFinishedText) {
  std::set<QString> keys;
  for (const char* key : TranslationKeys()) keys.insert(QString::fromLatin1(key));
  for (const char* lang : {"en", "de"}) {
    SCOPED_TRACE(lang);
    const auto messages =
        ReadTs(QStringLiteral(PELLMARCH_CATALOGUE_SOURCE_DIR "/pellmarch_") + lang + ".ts");
    std::set<QString> ids;
    for (const TsMessage& m : messages) {
      EXPECT_TRUE(ids.insert(m.id).second) << "twice: " << m.id.toStdString();
      EXPECT_EQ(keys.count(m.id), 1u) << "not a key: " << m.id.toStdString();
      EXPECT_FALSE(m.unfinished) << m.id.toStdString();
      // A translation of blanks only counts as empty.
      EXPECT_FALSE(m.translation.trimmed().isEmpty()) << m.id.toStdString();
    }
    for (const QString& key : keys) EXPECT_EQ(ids.count(key), 1u) << "missing: " << key.toStdString();
  }
}

TEST_F(LanguageTest, CompiledCataloguesGiveEveryKeyARealText) {
  const auto en = TextsOf("en");
  const auto de = TextsOf("de");
  int same = 0;
  for (const char* key : TranslationKeys()) {
    // A text equal to the key's name shows the compiled catalogue lacked that key, since a missing
    // key reads as its own name.
    EXPECT_NE(en.at(key), QString::fromLatin1(key));
    EXPECT_NE(de.at(key), QString::fromLatin1(key));
    if (en.at(key) == de.at(key)) ++same;
  }
  // A few words are the same in both languages ("Name", "Status"); nearly all texts differ.
  EXPECT_LE(same, 10);
  EXPECT_EQ(en.at("LangMnuFile"), "File");
  EXPECT_EQ(de.at("LangMnuFile"), "Datei");
  // The German texts survive the compilation as UTF-8.
  EXPECT_EQ(de.at("LangMnuInfo"), QString::fromUtf8("Über Pellmarch"));
  EXPECT_TRUE(de.at("LangMnuAddAddon").contains(QString::fromUtf8("hinzufügen")));
}

// Callers join these texts to numbers, names and folders without adding blanks, so the blanks
// belong to the texts and must survive in both catalogues.
TEST_F(LanguageTest, TextsJoinedToValuesCarryTheirBlanks) {
  // blankBefore and blankAfter say whether the text must begin or end with one space.
  struct Case {
    const char* key;
    bool blankBefore;
    bool blankAfter;
  };
  const Case cases[] = {
      {"LangStatusbarAddonText", false, true},   // + folder
      {"LangAddonsTotal", false, true},          // + count
      {"LangStatStart", false, true},            // + count
      {"LangStatCheckUpdate", false, true},      // + addon name
      {"LangStatUpdateAddon", false, true},      // + addon name
      {"LangStatLogNewAddVer", false, true},     // + version
      {"LangStatFiltered", true, true},          // count + text + count
      {"LangStatRemItem", true, true},           // count + text + count
      {"LangStatCheckUpdateDone", true, false},  // count + text
      {"LangStatUpdateAddonDone", true, false},  // count + text
      {"LangStatAddFinish", true, false},        // name + text
      {"LangMsgBoxDelSingleAddonText", true, false},
      {"LangAddNewlblResults", true, false},
      {"LangAddNewlblAddNew", true, false},
  };
  for (const char* lang : {"en", "de"}) {
    SetLanguage(lang);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(lang) + " " + c.key);
      const QString text = LangText(c.key);
      // Two characters at least, so looking past a leading blank below stays within the text.
      ASSERT_GE(text.size(), 2);
      EXPECT_EQ(text.front() == u' ', c.blankBefore);
      EXPECT_EQ(text.back() == u' ', c.blankAfter);
      // At most one blank on the leading side: with a leading blank expected, the second character
      // must not be one; without, the first.
      EXPECT_NE(text.at(c.blankBefore ? 1 : 0), u' ');
    }
    // "3" + text + "10" + "." reads as a sentence.
    const QString filtered = "3" + LangText("LangStatFiltered") + "10.";
    // Two spaces would mean a text carried a blank that its caller also adds.
    EXPECT_FALSE(filtered.contains("  "));
  }
}

// The composed texts are taken in German, must differ in English and come back equal after the
// switch back, so they are rebuilt at each switch.
TEST_F(LanguageTest, SwitchingChangesTheTextsBothWays) {
  SetLanguage("de");
  EXPECT_EQ(LangText("LangColSelect"), "Auswahl");
  EXPECT_EQ(LangUtf8("LangMnuInfo"), "Über Pellmarch");
  const QString deInfo = VersionInfoText();
  const QString deShort = ShortInfoText();
  const QString deLine = VersionLine();

  SetLanguage("en");
  EXPECT_EQ(LangText("LangColSelect"), "Select");
  // The version line itself does not depend on the language; only the translated tail of
  // VersionInfoText changes.
  EXPECT_EQ(VersionLine(), deLine);
  EXPECT_NE(VersionInfoText(), deInfo);
  EXPECT_NE(ShortInfoText(), deShort);
  EXPECT_EQ(VersionInfoText(), VersionLine() + LangText("LangVersionInfoText"));

  SetLanguage("de");
  EXPECT_EQ(LangText("LangColSelect"), "Auswahl");
  EXPECT_EQ(VersionInfoText(), deInfo);
  EXPECT_EQ(ShortInfoText(), deShort);
  EXPECT_EQ(VersionLine(), deLine);
}

TEST_F(LanguageTest, VersionLineIsProductLineAndOneCopyrightLine) {
  for (const char* lang : {"en", "de"}) {
    SetLanguage(lang);
    const QStringList parts = VersionLine().split(kCrLf);
    ASSERT_EQ(parts.size(), 5) << VersionLine().toStdString();
    EXPECT_EQ(parts[0], "Pellmarch 3.1.0 (Ostrevel)");
    EXPECT_TRUE(parts[1].isEmpty());
    EXPECT_FALSE(parts[2].isEmpty());
    EXPECT_FALSE(parts[2].contains(u'\r') || parts[2].contains(u'\n'));
    EXPECT_TRUE(parts[3].isEmpty());
    EXPECT_TRUE(parts[4].isEmpty());
  }
}

TEST_F(LanguageTest, ShortInfoPutsTheFolderRightAfterTheBeginAndTwoBreaksBeforeTheEnd) {
  const QString folder = Q(appFolder_.appFolder());
  ASSERT_TRUE(folder.endsWith(u'/'));
  for (const char* lang : {"en", "de"}) {
    SCOPED_TRACE(lang);
    SetLanguage(lang);
    const QString begin = LangText("LangShortInfoBegin");
    const QString end = LangText("LangShortInfoEnd");
    // The exact joining order: version line, begin text, folder, two breaks, end text.
    EXPECT_EQ(ShortInfoText(), VersionLine() + begin + folder + kCrLf + kCrLf + end);
    // No line break between the begin text and the folder, exactly two after the folder.
    EXPECT_FALSE(begin.endsWith(u'\n') || begin.endsWith(u'\r'));
    EXPECT_FALSE(end.startsWith(u'\n') || end.startsWith(u'\r'));
    EXPECT_EQ(ErrorLoadDBText(),
              LangText("LangErrorLoadDBBegin") + folder + LangText("LangErrorLoadDBEnd"));
  }
}

TEST_F(LanguageTest, WithoutCataloguesKeysReadTheirNames) {
  // SetCatalogueFolders({}) alone would keep the texts already loaded, so the built-in texts are
  // brought back first.
  SwitchToBuiltInTexts();
  SetCatalogueFolders({});
  SetLanguage("en");
  for (const char* key : TranslationKeys()) EXPECT_EQ(LangText(key), QString::fromLatin1(key));
  const QString folder = Q(appFolder_.appFolder());
  // Even with only key names, the folder still sits between the two halves.
  EXPECT_EQ(ErrorLoadDBText(), "LangErrorLoadDBBegin" + folder + "LangErrorLoadDBEnd");
  EXPECT_EQ(ShortInfoText(),
            VersionLine() + "LangShortInfoBegin" + folder + kCrLf + kCrLf + "LangShortInfoEnd");
  EXPECT_EQ(VersionInfoText(), VersionLine() + "LangVersionInfoText");
  EXPECT_TRUE(VersionLine().startsWith("Pellmarch 3.1.0 (Ostrevel)\r\n\r\n"));
}

TEST_F(LanguageTest, CodeWithoutCatalogueKeepsTheTextsAndRebuildsTheComposedOnes) {
  SetLanguage("de");
  const auto de = TextsOf("de");
  const QString oldFolder = Q(appFolder_.appFolder());
  const QString deError = ErrorLoadDBText();

  ScopedAppFolder otherFolder;  // the composed texts must pick up the folder of this moment
  // No catalogue for fr is found in the built folder, so every key keeps its German text; the
  // composed texts are still built again, with the new folder.
  SetLanguage("fr");
  for (const char* key : TranslationKeys()) EXPECT_EQ(LangText(key), de.at(key)) << key;
  const QString newFolder = Q(otherFolder.appFolder());
  EXPECT_NE(newFolder, oldFolder);
  EXPECT_EQ(ErrorLoadDBText(),
            de.at("LangErrorLoadDBBegin") + newFolder + de.at("LangErrorLoadDBEnd"));
  // Differs from before only through the folder.
  EXPECT_NE(ErrorLoadDBText(), deError);
  EXPECT_TRUE(ShortInfoText().contains(newFolder));
}

// Qt's own widgets (message-box buttons, the folder dialog) speak the program's language; a
// code the program has no catalogue for leaves them as they were, like the program's texts.
TEST_F(LanguageTest, QtOwnTextsFollowTheSwitch) {
  struct Case {
    const char* lang;
    const char* cancel;
    const char* choose;
  };
  // fr after de shows that an unknown code keeps Qt's German texts too, instead of going back to
  // Qt's English ones.
  const Case cases[] = {{"de", "Abbrechen", "&Auswählen"}, {"en", "Cancel", "&Choose"},
                        {"de", "Abbrechen", "&Auswählen"}, {"fr", "Abbrechen", "&Auswählen"}};
  for (const Case& c : cases) {
    SetLanguage(c.lang);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel))
        << c.lang;
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Choose"), QString::fromUtf8(c.choose))
        << c.lang;
  }
  // Leaves the process in English for later tests, since SetUp resets only the folders.
  SetLanguage("en");
}

TEST_F(LanguageTest, CatalogueWithoutAKeyGivesThatKeyItsName) {
  // This catalogue holds a single key, so every other key must read as its own name.
  CompileCatalogue(scratch_.path(), "xx", {{"LangMnuFile", "Fichier"}});
  SetCatalogueFolders({Q(scratch_.path()), QStringLiteral(PELLMARCH_BUILD_CATALOGUE_DIR)});
  SetLanguage("de");
  // German is made active first so that a text carried over from it would show.
  ASSERT_EQ(LangText("LangColSelect"), "Auswahl");
  SetLanguage("xx");
  EXPECT_EQ(LangText("LangMnuFile"), "Fichier");
  EXPECT_EQ(LangText("LangColSelect"), "LangColSelect");  // not the German text of before
}

TEST_F(LanguageTest, FirstFolderHoldingTheCatalogueWins) {
  TempDir first;
  CompileCatalogue(first.path(), "de", {{"LangMnuFile", "Erste Datei"}});
  // The first folder does not exist and is passed over; the second holds a de catalogue that
  // shadows the built one.
  SetCatalogueFolders({Q(scratch_.path() + "/missing"), Q(first.path()),
                       QStringLiteral(PELLMARCH_BUILD_CATALOGUE_DIR)});
  SetLanguage("de");
  EXPECT_EQ(LangText("LangMnuFile"), "Erste Datei");
  // A damaged file is passed over for the next folder.
  WriteFile(first / "pellmarch_de.qm", "not a catalogue");
  // Setting the same code again loads it afresh, so the damaged file is noticed.
  SetLanguage("de");
  EXPECT_EQ(LangText("LangMnuFile"), "Datei");
}

TEST_F(LanguageTest, CodeIsNeverAPathToACatalogueElsewhere) {
  // <scratch>/cat is the catalogue folder; <scratch>/evil.qm lies outside it and would be
  // reached by the code "x/../../evil" through <scratch>/cat/pellmarch_x/.
  ASSERT_NO_FATAL_FAILURE(SwitchToBuiltInTexts());
  // Renamed away from the pellmarch_ pattern so the only catalogue lies outside the catalogue
  // folder.
  CompileCatalogue(scratch_.path(), "evil", {{"LangMnuFile", "Evil"}});
  ASSERT_TRUE(QFile::rename(Q(scratch_ / "pellmarch_evil.qm"), Q(scratch_ / "evil.qm")));
  // Creates the folder pellmarch_x, so the path through it exists on disk.
  WriteFile(scratch_ / "cat/pellmarch_x/placeholder", "");
  SetCatalogueFolders({Q(scratch_ / "cat")});
  // Climbs with slashes or backslashes, the empty code and a code with dots; any catalogue loaded
  // would turn the text into something other than the key's name.
  for (const char* code : {"x/../../evil", "../evil", "x\\..\\evil", "", "de.."}) {
    SetLanguage(code);
    EXPECT_EQ(LangText("LangMnuFile"), "LangMnuFile") << code;
  }
}

TEST(LanguageFolders, DefaultsAreBesideTheProgramThenTheInstalledOnes) {
  ASSERT_EQ(gDefaultCatalogueFolders.size(), 2);
  EXPECT_EQ(gDefaultCatalogueFolders[0],
            QCoreApplication::applicationDirPath() + "/translations");
  EXPECT_EQ(gDefaultCatalogueFolders[1], PELLMARCH_INSTALL_CATALOGUE_DIR);
  // This test uses no fixture; the fixture's SetUp puts the built folder back for the tests after
  // it.
  SetCatalogueFolders({"/a", "/b"});
  EXPECT_EQ(CatalogueFolders(), QStringList({"/a", "/b"}));
}

TEST_F(LanguageTest, ReaderOnAnotherThreadSeesOnlyWholeTexts) {
  // en first, then de, which stays active when the reader starts.
  const auto en = TextsOf("en");
  const auto de = TextsOf("de");
  const std::vector<const char*> keys = {
      "LangMnuChkAddUpd", "LangMnuUpdAdd",        "LangStatActStart", "LangStatCheckUpdate",
      "LangStatUpdateAddon", "LangStatLogNewAddVer", "LangStatWas",      "LangShortHelp"};

  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::atomic<int> wrong{0};
  // Written only by the read that lifts wrong from 0 to 1, and read only after join, so the two
  // threads never touch it at once.
  std::string firstWrong;
  std::thread reader([&] {
    while (!stop.load()) {
      for (const char* key : keys) {
        const QString text = LangText(key);
        // A text equal to neither language's text is a torn or mixed read; fetch_add returns the
        // old count, so only the first such read records its message.
        if (text != en.at(key) && text != de.at(key) && wrong.fetch_add(1) == 0)
          firstWrong = std::string(key) + " read \"" + text.toStdString() + "\"";
        reads.fetch_add(1);
      }
    }
  });
  // Even rounds switch to de, odd ones to en, with the reader running all the while.
  for (int i = 0; i < 200; ++i) SetLanguage(i % 2 == 0 ? "de" : "en");
  // Let the reader run at least one round, however the threads were scheduled.
  while (reads.load() < static_cast<long>(keys.size())) std::this_thread::yield();
  // Stopping only after the reader's first full round means at least one read of every key is
  // checked.
  stop = true;
  reader.join();
  EXPECT_EQ(wrong.load(), 0) << firstWrong;
  EXPECT_EQ(LangText("LangStatWas"), en.at("LangStatWas"));  // the last switch was to "en"
}

}  // namespace
