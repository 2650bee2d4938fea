/*
 * Tests the settings store: ReadConfig and WriteConfig keep thirteen integers, a language and an
 * AddOns folder in config.ini under the application folder, and IniFile parses, queries and
 * rewrites INI text. Read and Write turn the long argument lists of those two calls into a Config
 * struct and a 13-element array, so integer positions in every test follow their parameter order.
 * Each test first creates a ScopedAppFolder, builds file paths from it, and may seed config.ini
 * with WriteFile. It then calls the code under test and compares the file text or the values read
 * back.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "IniFile.h"
#include "TestFiles.h"
#include "uAddonSites.h"

namespace fs = std::filesystem;

namespace {

// Index 0-3 are the Window keys, 4-10 Column1 to Column7, 11 GnomeAnimations and 12 DirectInstall,
// as the file written in FreshFileHasSectionsAndKeysInOrder shows.
struct Config {
  std::array<int32_t, 13> ints{};
  std::string language, folder;
};

// Exceptions from ReadConfig pass through unchanged, which FailuresNameTheFile and
// OnlyAMissingFileIsAFirstStart depend on.
Config Read() {
  Config c;
  // Junk in the outputs: ReadConfig must set every one of them.
  c.ints.fill(-777);
  // Both strings get the same junk, so an expected "" or "not defined" proves ReadConfig overwrote
  // each one.
  c.language = c.folder = "junk";
  auto& i = c.ints;
  ReadConfig(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12],
             c.language, c.folder);
  return c;
}

// Takes the values in the same order as Read hands them out, so an array read back can be written
// again unchanged.
void Write(const std::array<int32_t, 13>& i, const std::string& lang, const std::string& dir) {
  WriteConfig(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12],
              lang, dir);
}

// These are the values ReadConfig gives with no file, e.g. Column1 (index 4) is 60, and the value
// set the rewrite tests save.
const std::array<int32_t, 13> kDefaults = {20, 20, 600, 800, 60, 175, 125, 75, 150, 150, 75, 1, 1};

}  // namespace

TEST(Settings, MissingFileGivesTheDefaults) {
  // No file is seeded here, so this is the missing-file path.
  ScopedAppFolder app;
  Config c = Read();
  EXPECT_EQ(c.ints, kDefaults);
  EXPECT_EQ(c.language, "en");
  EXPECT_EQ(c.folder, "not defined");
  EXPECT_FALSE(FileExists(app.appFolder() + "config.ini"));  // reading creates nothing
}

TEST(Settings, FreshFileHasSectionsAndKeysInOrder) {
  ScopedAppFolder app;  // the application folder does not exist yet
  // The -5 and the 0 at index 11 check that negative and zero values survive the save. The
  // expected text lists the sections in a fixed order, with a blank line before every section
  // after the first.
  Write({-5, 7, 610, 820, 61, 176, 126, 76, 151, 152, 77, 0, 1}, "de", "/games/wow/AddOns");
  EXPECT_EQ(ReadFile(app.appFolder() + "config.ini"),
            "[Window]\nWindowPosLeft=-5\nWindowPosTop=7\nWindowHeight=610\nWindowWidth=820\n"
            "\n[Table]\nColumn1=61\nColumn2=176\nColumn3=126\nColumn4=76\nColumn5=151\n"
            "Column6=152\nColumn7=77\n"
            "\n[Options]\nGnomeAnimations=0\nDirectInstall=1\n"
            "\n[Localization]\nLanguage=de\n"
            "\n[Path]\nAppDataPath=/games/wow/AddOns\n");
  // Reading back the freshly written file must return exactly the values given to Write.
  Config c = Read();
  EXPECT_EQ(c.ints, (std::array<int32_t, 13>{-5, 7, 610, 820, 61, 176, 126, 76, 151, 152, 77, 0, 1}));
  EXPECT_EQ(c.language, "de");
  EXPECT_EQ(c.folder, "/games/wow/AddOns");
}

TEST(Settings, ReadingRules) {
  struct Case {
    const char* name;
    const char* file;
    int index;               // which integer to check, -1 for none
    int32_t expected;
    const char* language;    // expected language
    const char* folder;      // expected AddOns folder
  };
  // Each key that is absent or rejected falls back to its default. In "not a number", WindowHeight
  // stays 600, while WindowWidth=1024 on the next line is still read. Quotes are stripped only as
  // a matching pair. 99999999999 exceeds the int32 maximum 2147483647, so 800 is kept.
  const Case cases[] = {
      {"not a number", "[Window]\nWindowHeight=abc\nWindowWidth=1024\n", 2, 600, "en",
       "not defined"},
      {"number after non-number", "[Window]\nWindowHeight=abc\nWindowWidth=1024\n", 3, 1024,
       "en", "not defined"},
      {"empty folder is empty", "[Path]\nAppDataPath=\n", -1, 0, "en", ""},
      {"empty language is empty", "[Localization]\nLanguage=\n", -1, 0, "", "not defined"},
      {"double quotes", "[Path]\nAppDataPath=\"/a b/AddOns\"\n", -1, 0, "en", "/a b/AddOns"},
      {"single quotes", "[Localization]\nLanguage='de'\n", -1, 0, "de", "not defined"},
      {"mismatched quotes stay", "[Path]\nAppDataPath=\"/x'\n", -1, 0, "en", "\"/x'"},
      {"lone quote stays", "[Path]\nAppDataPath=\"\n", -1, 0, "en", "\""},
      {"quoted integer", "[Table]\nColumn3=\"140\"\n", 6, 140, "en", "not defined"},
      {"names ignore case", "[WINDOW]\nwindowposleft=33\n[path]\nAPPDATAPATH=/d\n", 0, 33, "en",
       "/d"},
      {"CR LF lines", "[Window]\r\nWindowPosTop=44\r\n[Localization]\r\nLanguage=de\r\n", 1, 44,
       "de", "not defined"},
      {"blanks around", "[Options]\nGnomeAnimations = 0 \n", 11, 0, "en", "not defined"},
      {"key in another section", "[Table]\nWindowHeight=900\n", 2, 600, "en", "not defined"},
      {"out of 32-bit range", "[Window]\nWindowWidth=99999999999\n", 3, 800, "en",
       "not defined"},
      {"doubled sign", "[Window]\nWindowWidth=+-5\n", 3, 800, "en", "not defined"},
  };
  // A new folder for each case keeps one case's file from reaching the next.
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ScopedAppFolder app;
    WriteFile(app.appFolder() + "config.ini", tc.file);
    Config c = Read();
    if (tc.index >= 0) {
      EXPECT_EQ(c.ints[tc.index], tc.expected);
    }
    EXPECT_EQ(c.language, tc.language);
    EXPECT_EQ(c.folder, tc.folder);
  }
}

TEST(Settings, RewriteKeepsForeignLinesAndUpdatesInPlace) {
  ScopedAppFolder app;
  // The seed has CR LF ends, lower-case names, a foreign key, a foreign section and comments
  // around the owned keys.
  WriteFile(app.appFolder() + "config.ini",
            "; my notes\r\n"
            "[window]\r\n"
            "windowposleft=1\r\n"
            "Extra=keep me\r\n"
            "\r\n"
            "[Mine]\r\n"
            "Colour=blue\r\n"
            "\r\n"
            "[Options]\r\n"
            "GnomeAnimations=1\r\n"
            "# trailing comment\r\n");
  // Expected: owned keys are updated in place and keep their spelling (windowposleft=20). Missing
  // keys go after the section's last key, ahead of the blank line or comment. Absent sections are
  // appended in their fixed order. The seed's CR LF ends come back as LF.
  Write(kDefaults, "en", "/w");
  EXPECT_EQ(ReadFile(app.appFolder() + "config.ini"),
            "; my notes\n"
            "[window]\n"
            "windowposleft=20\n"
            "Extra=keep me\n"
            "WindowPosTop=20\n"
            "WindowHeight=600\n"
            "WindowWidth=800\n"
            "\n"
            "[Mine]\n"
            "Colour=blue\n"
            "\n"
            "[Options]\n"
            "GnomeAnimations=1\n"
            "DirectInstall=1\n"
            "# trailing comment\n"
            "\n[Table]\nColumn1=60\nColumn2=175\nColumn3=125\nColumn4=75\nColumn5=150\n"
            "Column6=150\nColumn7=75\n"
            "\n[Localization]\nLanguage=en\n"
            "\n[Path]\nAppDataPath=/w\n");
  // Written once more, nothing moves.
  std::string first = ReadFile(app.appFolder() + "config.ini");
  // A second identical save must leave the text unchanged, so appending happens only once.
  Write(kDefaults, "en", "/w");
  EXPECT_EQ(ReadFile(app.appFolder() + "config.ini"), first);
}

// Lines the program does not own come back byte for byte from every save, whatever their
// carriage returns and blanks, also as a last line without a line end. The files hold all
// fifteen values already, as written by the save, so nothing else moves.
TEST(Settings, ForeignLinesSurviveEverySaveByteForByte) {
  // The Window section exactly as a save writes it with kDefaults.
  const std::string window =
      "[Window]\nWindowPosLeft=20\nWindowPosTop=20\nWindowHeight=600\nWindowWidth=800\n";
  const std::string rest =
      "\n[Table]\nColumn1=60\nColumn2=175\nColumn3=125\nColumn4=75\nColumn5=150\n"
      "Column6=150\nColumn7=75\n"
      "\n[Options]\nGnomeAnimations=1\nDirectInstall=1\n"
      "\n[Localization]\nLanguage=en\n"
      "\n[Path]\nAppDataPath=/w\n";
  struct Case {
    const char* name;
    std::string foreign;  // the foreign lines with their line ends, as in the file
    bool last;            // at the end of the file, else inside the Window section
  };
  // These cases cover CR runs, a CR in mid-line, trailing blanks and a last line without LF, all
  // of which must come back unchanged.
  const Case cases[] = {
      {"CR CR LF", "; note\r\r\n", false},
      {"CR CR CR LF", "; note\r\r\r\n", false},
      {"key of its own, CR CR LF", "Extra=x\r\r\n", false},
      {"CR alone inside", "; a\rb\n", false},
      {"CR alone, then CR LF", "; a\rb\r\r\n", false},
      {"trailing blanks", "; note \t \n", false},
      {"blanks only", "  \t\n", false},
      {"CR CR LF as the last line", "; end\r\r\n", true},
      {"no final line end", "; end", true},
      {"lone CR at the end", "; end\r", true},
      {"CR CR at the end", "; end\r\r", true},
      {"section of its own without final line end", "\n[Mine]\nColour=blue", true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ScopedAppFolder app;
    // Foreign lines go either after the whole file or between the Window section and the rest.
    const std::string file = tc.last ? window + rest + tc.foreign : window + tc.foreign + rest;
    WriteFile(app.appFolder() + "config.ini", file);
    // Three saves each compare against the seed, so no save may add or change a byte.
    for (int save = 1; save <= 3; ++save) {
      Write(kDefaults, "en", "/w");
      EXPECT_EQ(ReadFile(app.appFolder() + "config.ini"), file) << "save " << save;
    }
  }
  // A last line without a line end gets one when a missing section has to follow it.
  ScopedAppFolder app;
  // The sections in rest are missing, so the save must append them. The lone CR ending the last
  // line becomes LF before them.
  WriteFile(app.appFolder() + "config.ini", window + "; end\r");
  for (int save = 1; save <= 2; ++save) {
    Write(kDefaults, "en", "/w");
    EXPECT_EQ(ReadFile(app.appFolder() + "config.ini"), window + "; end\n" + rest)
        << "save " << save;
  }
}

TEST(Settings, AnimationsOffIsWrittenAsZero) {
  ScopedAppFolder app;
  auto v = kDefaults;
  // Index 11 is GnomeAnimations. Searching with a newline on both sides matches the whole line,
  // not a prefix such as "=00".
  v[11] = 0;
  Write(v, "en", "not defined");
  EXPECT_NE(ReadFile(app.appFolder() + "config.ini").find("\nGnomeAnimations=0\n"),
            std::string::npos);
  EXPECT_EQ(Read().ints[11], 0);
}

TEST(Settings, FailuresNameTheFile) {
  {
    // The application folder is a plain file, so nothing can be written below it.
    ScopedAppFolder app;
    WriteFile(app.base() / "Pellmarch", "not a folder");
    try {
      // WriteConfig must throw std::runtime_error, and its message must contain config.ini.
      Write(kDefaults, "en", "x");
      FAIL() << "WriteConfig did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("config.ini"), std::string::npos) << e.what();
    }
  }
  {
    ScopedAppFolder app;
    // Creating a file below config.ini makes config.ini itself a folder, so reading it has to
    // fail.
    WriteFile(app.appFolder() + "config.ini/inner", "");  // config.ini is a folder
    try {
      Read();
      FAIL() << "ReadConfig did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("config.ini"), std::string::npos) << e.what();
    }
  }
}

TEST(IniFileDoc, SetAppendsAfterLastKeyAndGetIsRaw) {
  IniFile ini;
  // Get matches section and key names without regard to case and trims blanks, but keeps quotes,
  // so ` "q" ` reads as `"q"`. A key is found only inside its own section.
  ini.Parse("[A]\nk=1\n;c\n\n[B]\nx = \"q\" \n");
  std::string v;
  ASSERT_TRUE(ini.Get("b", "X", v));
  EXPECT_EQ(v, "\"q\"");
  EXPECT_FALSE(ini.Get("A", "x", v));
  EXPECT_FALSE(ini.Get("C", "k", v));
  // A new key goes after the section's last key line, ahead of ";c". An existing key keeps its
  // spelling. A missing section is appended with a blank line before it. Untouched lines such as
  // `x = "q" ` stay byte for byte.
  ini.Set("a", "n", "2");
  ini.Set("A", "K", "3");
  ini.Set("C", "z", "");
  EXPECT_EQ(ini.Text(), "[A]\nk=3\nn=2\n;c\n\n[B]\nx = \"q\" \n\n[C]\nz=\n");
  ASSERT_TRUE(ini.Get("C", "z", v));
  EXPECT_EQ(v, "");
}

TEST(Settings, OnlyAMissingFileIsAFirstStart) {
  {
    // The per-user folder is a plain file: the path runs through it. That is no missing
    // settings file, and the defaults must not be answered for it.
    ScopedAppFolder app;
    WriteFile(app.base() / "Pellmarch", "a file in the folder's place");
    EXPECT_THROW(Read(), std::runtime_error);
  }
  {
    // A folder that refuses reading. Root reads it whatever its permissions, so then the
    // read runs in a child process as the unprivileged user nobody.
    ScopedAppFolder app;
    WriteFile(app.appFolder() + "config.ini", "[Window]\nWindowPosLeft=5\n");
    // Removing every permission makes config.ini unreadable while it still exists.
    fs::permissions(app.appFolder(), fs::perms::none);
    if (::geteuid() != 0) {
      EXPECT_THROW(Read(), std::runtime_error);
    } else {
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Groups and gid are dropped before the uid, because after leaving root the process may no
        // longer change them. Each exit code is explained by the message after waitpid.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
          ::_exit(3);
        try {
          Read();
        } catch (const std::runtime_error&) {
          ::_exit(0);
        } catch (...) {
          ::_exit(2);
        }
        ::_exit(1);  // the defaults came back: taken for a first start
      }
      int status = 0;
      // The parent waits for the child and requires a normal exit, so a crash in the child fails
      // the test.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read as a first start, 2: other error, 3: no user switch";
    }
    // Restores access so the folder and its file can be reached again after the test.
    fs::permissions(app.appFolder(), fs::perms::owner_all);
  }
}

TEST(Settings, WritesGoThroughALinkedSettingsFile) {
  ScopedAppFolder app;
  TempDir synced;
  const std::string target = synced / "config.ini";
  WriteFile(target, "; kept\n[Window]\nWindowPosLeft=5\n");
  fs::create_directories(app.appFolder());
  // config.ini in the application folder is a symbolic link to a file in another folder.
  fs::create_symlink(target, app.appFolder() + "config.ini");
  EXPECT_EQ(Read().ints[0], 5);
  auto v = kDefaults;
  v[0] = 77;
  Write(v, "de", "/games/AddOns");
  // The save must write through the link and leave it a link, not replace it with a plain file.
  EXPECT_TRUE(fs::is_symlink(app.appFolder() + "config.ini"));
  const std::string text = ReadFile(target);
  // rfind with position 0 is a prefix test: it returns 0 only if the text starts with the comment
  // and the updated key.
  EXPECT_EQ(text.rfind("; kept\n[Window]\nWindowPosLeft=77\n", 0), 0u) << text;
  Config c = Read();
  EXPECT_EQ(c.ints[0], 77);
  EXPECT_EQ(c.language, "de");
  EXPECT_EQ(c.folder, "/games/AddOns");
}
