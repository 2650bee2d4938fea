// Start-up with a named pipe or an endless device in the place of one of the program's own
// files. Opening a pipe for reading waits for a writer and a device like /dev/zero never
// ends, so a start that read them as files would hang; the test's time limit makes that a
// failure. Each is taken for a file that cannot be read, with that file's own recovery, and
// is still in its place after the close.
#include <QApplication>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "ulanguage.h"

namespace fs = std::filesystem;

namespace {

enum class Stand { kPipe, kLinkToZero };

struct SpecialFileCase {
  const char* name;
  const char* file;  // below the application folder
  Stand stand;
};

void PrintTo(const SpecialFileCase& c, std::ostream* os) { *os << c.name; }

void MakeStand(const std::string& path, Stand stand) {
  fs::create_directories(fs::path(path).parent_path());
  if (stand == Stand::kPipe)
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  else
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
}

// The pipe or the link is still there, as it was made.
bool StillStands(const std::string& path, Stand stand) {
  std::error_code ec;
  if (stand == Stand::kLinkToZero)
    return fs::is_symlink(path, ec) && fs::read_symlink(path, ec) == "/dev/zero";
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

class SpecialFileStartTest : public MainWindowTest,
                             public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(SpecialFileStartTest, IsTakenForAnUnreadableFileAndLeftInPlace) {
  const SpecialFileCase& c = GetParam();
  const std::string file = c.file;
  const std::string path = app_.appFolder() + file;
  if (file != "config.ini") WriteSettings("en", 0);
  if (file != "addondb.xml") {
    TStringGrid g;
    InitAddonTable(g);
    FillTable(g, {{"1", "https://www.curseforge.com/wow/addons/alpha", "Alpha", "1.0",
                   "https://x/a.zip", "Curseforge", "Ok"}});
    SaveAddonDB(g);
  }
  MakeStand(path, c.stand);

  auto form = Start();
  const auto errors = Asked(Ask::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].text.contains(QString::fromStdString(path))) << Utf8(errors[0].text);
  EXPECT_TRUE(Asked(Ask::Kind::Question).empty());  // never taken for a first start
  EXPECT_EQ(form->StatusBar1->panelText(0),
            LangText("LangStatStart") + (file == "addondb.xml" ? "0" : "1"));

  if (file == "addondb.xml") {
    // The list may be behind it: no fresh database is promised or written.
    EXPECT_NE(errors[0].text, ErrorLoadDBText());
    EXPECT_EQ(form->Grid.RowCount(), 1);
  } else {
    EXPECT_EQ(Names(form->Grid), std::vector<std::string>{"Alpha"});
  }
  if (file == "logfiles/pmr.log") {
    // Set aside as an unreadable log; a fresh one holds this start's lines.
    EXPECT_EQ(Utf8(errors[0].text),
              "Loading of Logfile " + LogFileName() + " failed! Please check the File for errors.");
    EXPECT_EQ(ReadFile(path).rfind(std::string(60, '=') + "\n", 0), 0u);
  }

  CloseAndWait(*form);
  EXPECT_EQ(Asked(Ask::Kind::Error).size(), 1u);
  const std::string keptAt =
      file == "logfiles/pmr.log" ? app_.appFolder() + "logfiles/pmr.log.unreadable" : path;
  EXPECT_TRUE(StillStands(keptAt, c.stand)) << keptAt;
  if (file == "addondb.xml") {
    EXPECT_FALSE(FileExists(path + ".1"));  // no rotation ran
  }
  struct stat zero {};
  ASSERT_EQ(::stat("/dev/zero", &zero), 0);
  EXPECT_TRUE(S_ISCHR(zero.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpecialFileStartTest,
    ::testing::Values(SpecialFileCase{"SettingsPipe", "config.ini", Stand::kPipe},
                      SpecialFileCase{"DatabasePipe", "addondb.xml", Stand::kPipe},
                      SpecialFileCase{"LogPipe", "logfiles/pmr.log", Stand::kPipe},
                      SpecialFileCase{"SettingsLinkToZero", "config.ini", Stand::kLinkToZero},
                      SpecialFileCase{"DatabaseLinkToZero", "addondb.xml", Stand::kLinkToZero},
                      SpecialFileCase{"LogLinkToZero", "logfiles/pmr.log", Stand::kLinkToZero}),
    [](const ::testing::TestParamInfo<SpecialFileCase>& info) {
      return std::string(info.param.name);
    });
