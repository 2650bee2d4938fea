// One copy per application folder: the lock, the box of a turned-away start, the raise of the
// running window, and the program itself started twice as child processes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "TestFiles.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uSingleInstance.h"
#include "ulanguage.h"

namespace {

namespace fs = std::filesystem;

// Everything under a folder, with the bytes and the modification time of each file: two
// snapshots are equal only when nothing was created, removed, written or touched.
struct Entry {
  char type;  // 'f' file, 'd' folder, 'l' link, 'o' other
  std::string bytes;
  long long mtimeNs;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const std::string& root) {
  Snapshot out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    Entry entry;
    entry.type = S_ISREG(st.st_mode) ? 'f' : S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : 'o';
    if (entry.type == 'f') entry.bytes = ReadFile(e.path());
    entry.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    out[fs::relative(e.path(), root).string()] = entry;
  }
  return out;
}

std::string Describe(const Snapshot& before, const Snapshot& after) {
  std::string out;
  for (const auto& [path, e] : after) {
    auto it = before.find(path);
    if (it == before.end()) out += "new: " + path + "\n";
    else if (!(it->second == e)) out += "changed: " + path + "\n";
  }
  for (const auto& [path, e] : before)
    if (!after.count(path)) out += "gone: " + path + "\n";
  return out;
}

// A process id that no process has: a child that has already ended and been reaped.
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A lock file as a copy of the program on this machine leaves it.
std::string LockContent(long long pid, const std::string& program) {
  return std::to_string(pid) + "\n" + program + "\n" + QSysInfo::machineHostName().toStdString() +
         "\n";
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class SingleInstanceTest : public MainWindowTest {
 protected:
  QString folder() const { return QString::fromStdString(app_.appFolder()); }
  std::string lockPath() const { return app_.appFolder() + "pellmarch.lock"; }
};

}  // namespace

TEST_F(SingleInstanceTest, LockDecidesWhetherThisCopyMayRun) {
  const std::string self = std::to_string(QCoreApplication::applicationPid());
  struct Case {
    const char* name;
    std::function<void(const std::string& lock)> before;  // what the folder holds
    SingleInstance::Outcome expected;
  };
  const Case cases[] = {
      {"a folder that holds no lock", [](const std::string&) {}, SingleInstance::Outcome::First},
      {"a lock left by a copy that was killed",
       [](const std::string& lock) { WriteFile(lock, LockContent(DeadPid(), "pellmarch")); },
       SingleInstance::Outcome::First},
      {"a lock whose process id now belongs to another program",
       [](const std::string& lock) { WriteFile(lock, LockContent(::getppid(), "pellmarch")); },
       SingleInstance::Outcome::First},
      {"a lock file that holds nothing readable",
       [](const std::string& lock) { WriteFile(lock, ""); }, SingleInstance::Outcome::First},
      {"a folder standing where the lock goes",
       [](const std::string& lock) { fs::create_directories(lock); },
       SingleInstance::Outcome::Unguarded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(app_.appFolder());
    fs::create_directories(app_.appFolder());
    c.before(lockPath());
    {
      SingleInstance instance(folder());
      EXPECT_EQ(instance.outcome(), c.expected);
      if (c.expected == SingleInstance::Outcome::First) {
        EXPECT_EQ(FirstLine(ReadFile(lockPath())), self);  // taken over, now this copy's
      }
    }
    // A copy that ends gives the lock back.
    if (c.expected == SingleInstance::Outcome::First) {
      EXPECT_FALSE(FileExists(lockPath()));
    }
  }
}

TEST_F(SingleInstanceTest, SecondCopyIsRefusedWhileTheFirstLivesAndWritesNothing) {
  // The folder does not exist yet: the first copy makes it, with nothing but its lock.
  auto first = std::make_unique<SingleInstance>(folder());
  ASSERT_EQ(first->outcome(), SingleInstance::Outcome::First);
  EXPECT_EQ(Take(app_.base().path()).size(), 2u) << "the folder and its lock only";

  const Snapshot before = Take(app_.base().path());
  for (int attempt = 0; attempt < 2; ++attempt) {
    SingleInstance second(folder());
    EXPECT_EQ(second.outcome(), SingleInstance::Outcome::AlreadyRunning);
  }
  EXPECT_EQ(Describe(before, Take(app_.base().path())), "");

  first.reset();
  SingleInstance next(folder());
  EXPECT_EQ(next.outcome(), SingleInstance::Outcome::First);
}

TEST_F(SingleInstanceTest, BoxTextFollowsTheStoredLanguageWithoutWritingAnything) {
  struct Case {
    const char* name;
    std::function<void()> before;
    const char* expected;
  };
  const Case cases[] = {
      {"German settings", [this] { WriteSettings("de"); }, "Pellmarch l\xC3\xA4uft bereits."},
      {"English settings", [this] { WriteSettings("en"); }, "Pellmarch is already running."},
      {"no settings file", [] {}, "Pellmarch is already running."},
      {"a language without a catalogue", [this] { WriteSettings("fr"); },
       "Pellmarch is already running."},
      {"a settings file that cannot be read",
       [this] { fs::create_directories(app_.appFolder() + "config.ini"); },
       "Pellmarch is already running."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLanguage("de");  // whatever was in force before must not decide it
    fs::remove_all(app_.appFolder());
    fs::create_directories(app_.appFolder());
    c.before();
    const Snapshot before = Take(app_.base().path());
    EXPECT_EQ(AlreadyRunningText().toStdString(), c.expected);
    EXPECT_EQ(Describe(before, Take(app_.base().path())), "");
  }
  SetLanguage("en");
}

TEST_F(SingleInstanceTest, TurnedAwayStartRaisesTheRunningWindowAndSaysSo) {
  WriteSettings("de");
  QWidget running;
  running.setWindowTitle("running");
  running.showMinimized();
  QWidget other;
  other.setWindowTitle("other");
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(WaitUntil([&] { return other.isActiveWindow(); }));

  SingleInstance first(folder());
  ASSERT_EQ(first.outcome(), SingleInstance::Outcome::First);
  ASSERT_TRUE(first.ListenForRaise([&] { BringToFront(&running); }));

  // Reached through another spelling of the same folder: a link to it.
  const std::string link = addons_ / "link-to-settings";
  fs::create_directory_symlink(app_.appFolder(), link);
  SingleInstance second(QString::fromStdString(link + "/"));
  ASSERT_EQ(second.outcome(), SingleInstance::Outcome::AlreadyRunning);
  EXPECT_EQ(TurnAwaySecondCopy(second), 0);

  const auto boxes = Asked(Ask::Kind::Information);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title.toStdString(), "Pellmarch");
  EXPECT_EQ(boxes[0].text.toStdString(), "Pellmarch l\xC3\xA4uft bereits.");
  EXPECT_TRUE(WaitUntil([&] {
    return running.isVisible() && !running.isMinimized() && running.isActiveWindow();
  })) << "visible " << running.isVisible() << ", minimised " << running.isMinimized();
  SetLanguage("en");
}

// The program itself, as a person starts it twice: the second start ends by itself and leaves
// every file of the first as it was; after the first is killed, its lock does not stop the
// next start.
TEST_F(SingleInstanceTest, ProgramStartedTwiceOnOneFolder) {
  WriteSettings("en", 0);
  {
    TStringGrid g;
    InitAddonTable(g);
    FillTable(g, {{"1", "https://www.curseforge.com/wow/addons/alpha", "Alpha", "1.0",
                   "https://x/a.zip", "Curseforge", "Ok"}});
    SaveAddonDB(g);
  }
  // The killed copies cannot remove their raise channel's socket from the temporary folder.
  struct RemoveChannel {
    QString path;
    ~RemoveChannel() { QFile::remove(path); }
  } removeChannel{QDir::tempPath() + u'/' + SingleInstance::ChannelName(folder())};

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(app_.base().path()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  const auto start = [&](QProcess& p, const char* program) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromUtf8(program), {});
    return p.waitForStarted(10000);
  };
  const std::string log = app_.appFolder() + "logfiles/pmr.log";
  const auto startsInLog = [&] {
    int n = 0;
    const std::string text = ReadFile(log);
    for (std::size_t at = 0; (at = text.find(std::string(60, '='), at)) != std::string::npos;
         at += 60)
      ++n;
    return n;
  };
  const auto runningWith = [&](const QProcess& p, int starts) {
    return WaitUntil([&] {
      const std::string text = ReadFile(log);
      return p.state() == QProcess::Running && startsInLog() == starts &&
             text.rfind(std::string(60, '-')) > text.rfind(std::string(60, '='));
    });
  };
  const auto lockHolder = [&] { return FirstLine(ReadFile(lockPath())); };

  QProcess first;
  ASSERT_TRUE(start(first, PELLMARCH_PROGRAM));
  ASSERT_TRUE(runningWith(first, 1)) << ReadFile(log);
  EXPECT_EQ(lockHolder(), std::to_string(first.processId()));
  Pump(500);
  const Snapshot before = Take(app_.base().path());
  Pump(300);
  ASSERT_EQ(Describe(before, Take(app_.base().path())), "") << "the first copy is not idle";

  QProcess second;
  ASSERT_TRUE(start(second, PELLMARCH_SCRIPTED_PROGRAM));
  const bool ended = second.waitForFinished(30000);
  if (!ended) second.kill(), second.waitForFinished(5000);
  ASSERT_TRUE(ended) << "the second copy kept running";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput().toStdString(),
            "ASK Information Pellmarch | Pellmarch is already running.\n");
  EXPECT_EQ(Describe(before, Take(app_.base().path())), "");
  EXPECT_EQ(first.state(), QProcess::Running);

  // Killed without a chance to clean up: its lock stays behind.
  const std::string killed = lockHolder();
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(lockHolder(), killed);

  QProcess next;
  ASSERT_TRUE(start(next, PELLMARCH_PROGRAM));
  EXPECT_TRUE(runningWith(next, 2)) << ReadFile(log);
  EXPECT_TRUE(WaitUntil([&] { return lockHolder() == std::to_string(next.processId()); }));
  next.kill();
  next.waitForFinished(10000);
}
