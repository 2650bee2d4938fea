// One copy per application folder: the lock, the box of a turned-away start, the raise of the
// running window, many starts at once through the guard in processes of their own, and the
// program itself started as child processes.
#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QSysInfo>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <csignal>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

// A lock file as QLockFile writes it: process id, program name, host name, machine id, boot
// id, one a line (older writers stop after the host name).
std::string LockLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A lock file as a copy of the program on this machine leaves it.
std::string LockContent(long long pid, const std::string& program) {
  return LockLines({std::to_string(pid), program, QSysInfo::machineHostName().toStdString()});
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The environment of the program started as a child: the settings folder under `config`, its
// own runtime folder, offscreen.
QProcessEnvironment ProgramEnvironment(const std::string& config, const std::string& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Starts the program; `as` are the words that run it as another user or with a mount of its
// own (setpriv, unshare), which end by executing it, so that it keeps their process id. Its
// standard error goes to the test's, or is kept for the test to read.
bool StartProgram(QProcess& p, const char* program, const QProcessEnvironment& env,
                  const QStringList& as = {}, bool keepStandardError = false) {
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(keepStandardError ? QProcess::SeparateChannels
                                            : QProcess::ForwardedErrorChannel);
  QStringList words = as;
  words << QString::fromUtf8(program);
  p.start(words.takeFirst(), words);
  return p.waitForStarted(10000);
}

// The start lines in the log of the folder: a line of 60 "=" for every start.
int StartsInLog(const std::string& appFolder) {
  int n = 0;
  const std::string text = ReadFile(appFolder + "logfiles/pmr.log");
  for (std::size_t at = 0; (at = text.find(std::string(60, '='), at)) != std::string::npos;
       at += 60)
    ++n;
  return n;
}

// Waits until the log of the folder holds `starts` starts, the last one with its block ended:
// the window of that start is up and idle. False at once when p ends instead.
bool WindowUp(const QProcess& p, const std::string& appFolder, int starts) {
  const auto up = [&] {
    const std::string text = ReadFile(appFolder + "logfiles/pmr.log");
    return StartsInLog(appFolder) == starts &&
           text.rfind(std::string(60, '-')) > text.rfind(std::string(60, '='));
  };
  WaitUntil([&] { return p.state() != QProcess::Running || up(); });
  return p.state() == QProcess::Running && up();
}

void EndProcess(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.kill();
  p.waitForFinished(10000);
}

// Waits until nothing under root changes for a while: the running copies there are idle.
Snapshot Still(const std::string& root) {
  Snapshot now = Take(root);
  for (int look = 0; look < 20; ++look) {
    Pump(300);
    Snapshot later = Take(root);
    if (later == now) break;
    now = std::move(later);
  }
  return now;
}

// A start that a living copy turns away: it ends by itself with the one box and changes no
// file under root.
void ExpectTurnedAway(const QProcessEnvironment& env, const std::string& root,
                      const QStringList& as = {}) {
  const Snapshot before = Still(root);
  QProcess turned;
  ASSERT_TRUE(StartProgram(turned, PELLMARCH_SCRIPTED_PROGRAM, env, as));
  const bool ended = turned.waitForFinished(30000);
  EndProcess(turned);
  ASSERT_TRUE(ended) << "the start was not turned away";
  EXPECT_EQ(turned.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(turned.exitCode(), 0);
  EXPECT_EQ(turned.readAllStandardOutput().toStdString(),
            "ASK Information Pellmarch | Pellmarch is already running.\n");
  EXPECT_EQ(Describe(before, Take(root)), "");
}

// Root may write every file, so a start that must meet a file it may not write runs as the
// unprivileged user nobody when the tests run as root. These are the words that start it so
// (none for any other user, who meets such files as they are).
QStringList AsAnotherUser() {
  if (::geteuid() != 0) return {};
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// Makes path the starting user's (see AsAnotherUser).
void GiveToTheStartingUser(const std::string& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
  }
}

// The words that start the program with a mount of its own on which the folder is read-only,
// but for its subfolder logfiles, so that the window can still write its log. Empty where
// mounting is refused here.
QStringList InAReadOnlyMount(const std::string& folder) {
  const QStringList words = {
      "unshare", "--mount", "--propagation", "private", "sh", "-c",
      "mount --bind \"$1\" \"$1\" && mount --bind \"$1/logfiles\" \"$1/logfiles\" && "
      "mount -o remount,bind,ro \"$1\" || exit 77; shift; exec \"$@\"",
      "sh", QString::fromStdString(folder)};
  QProcess trial;
  trial.setProcessChannelMode(QProcess::MergedChannels);
  trial.start(words.first(), words.mid(1) << "true");
  if (!trial.waitForFinished(10000) || trial.exitStatus() != QProcess::NormalExit ||
      trial.exitCode() != 0)
    return {};
  return words;
}

// Takes writing in the folder away from the starting user (see AsAnotherUser) and from the
// test's user alike.
void ForbidWritingIn(const std::string& folder) {
  ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), ::getegid()), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
}

class SingleInstanceTest : public MainWindowTest {
 protected:
  QString folder() const { return QString::fromStdString(app_.appFolder()); }
  std::string lockPath() const { return app_.appFolder() + "pellmarch.lock"; }
};

}  // namespace

TEST_F(SingleInstanceTest, LockDecidesWhetherThisCopyMayRun) {
  const std::string self = std::to_string(QCoreApplication::applicationPid());
  // A file of the user's outside the folder, which no lock may write or remove.
  const TempDir elsewhere;
  const std::string usersFile = elsewhere / "kept.txt";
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
      {"a stale lock that is another name of the user's file too",
       [&](const std::string& lock) { fs::create_hard_link(usersFile, lock); },
       SingleInstance::Outcome::First},
      // No copy makes anything but a regular file: these are no lock, are never opened, and
      // make way for this copy's lock.
      {"a named pipe in the lock's place",
       [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); },
       SingleInstance::Outcome::First},
      {"a link to /dev/zero in the lock's place",
       [](const std::string& lock) { fs::create_symlink("/dev/zero", lock); },
       SingleInstance::Outcome::First},
      {"a link to a file of the user's in the lock's place",
       [&](const std::string& lock) { fs::create_symlink(usersFile, lock); },
       SingleInstance::Outcome::First},
      {"a link that leads nowhere in the lock's place",
       [&](const std::string& lock) { fs::create_symlink(elsewhere / "missing", lock); },
       SingleInstance::Outcome::First},
      {"a folder standing where the lock goes",
       [](const std::string& lock) { fs::create_directories(lock); },
       SingleInstance::Outcome::Unguarded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(app_.appFolder());
    fs::create_directories(app_.appFolder());
    WriteFile(usersFile, "the user's file");
    c.before(lockPath());
    {
      SingleInstance instance(folder());
      EXPECT_EQ(instance.outcome(), c.expected);
      if (c.expected == SingleInstance::Outcome::First) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockPath())));
        EXPECT_EQ(FirstLine(ReadFile(lockPath())), self);  // taken over, now this copy's
      }
    }
    // A copy that ends gives the lock back.
    if (c.expected == SingleInstance::Outcome::First) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(lockPath())));
    }
    EXPECT_EQ(ReadFile(usersFile), "the user's file");
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere / "missing"))) << "made through a link";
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

// A lock held by another process turns the start away whatever the file holds, and the file
// is left as it is: the lock of an older copy, which took it through QLockFile, and a lock
// whose holder has not yet written its id into it. Once the holder is gone, the next start
// takes the folder.
TEST_F(SingleInstanceTest, LockHeldByAnotherProcessTurnsTheStartAway) {
  struct Holder {
    std::function<void()> end;
  };
  struct Case {
    const char* name;
    std::function<Holder(const std::string& lock)> hold;  // answers once the lock is held
  };
  const Case cases[] = {
      {"an older copy, through QLockFile",
       [](const std::string& lock) {
         auto probe = std::make_shared<QProcess>();
         probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
         probe->start(PELLMARCH_INSTANCE_PROBE, {"qlockfile", QString::fromStdString(lock)});
         EXPECT_TRUE(probe->waitForReadyRead(10000) &&
                     probe->readAllStandardOutput() == "held\n");
         return Holder{[probe] { EndProcess(*probe); }};
       }},
      {"a process that has locked the file but written nothing into it",
       [](const std::string& lock) {
         int ready[2];
         EXPECT_EQ(::pipe(ready), 0);
         const pid_t holder = ::fork();
         if (holder == 0) {
           const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
           if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
           if (::write(ready[1], "1", 1) != 1) ::_exit(1);
           ::pause();
           ::_exit(0);
         }
         ::close(ready[1]);
         char c = 0;
         EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the holder could not take its lock";
         ::close(ready[0]);
         return Holder{[holder] {
           ::kill(holder, SIGKILL);
           ::waitpid(holder, nullptr, 0);
         }};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(app_.appFolder());
    fs::create_directories(app_.appFolder());
    const Holder holder = c.hold(lockPath());
    const Snapshot before = Take(app_.base().path());
    ASSERT_EQ(before.count("Pellmarch/pellmarch.lock"), 1u);
    {
      SingleInstance start(folder());
      EXPECT_EQ(start.outcome(), SingleInstance::Outcome::AlreadyRunning);
    }
    EXPECT_EQ(Describe(before, Take(app_.base().path())), "");
    holder.end();  // killed: the file stays behind
    SingleInstance next(folder());
    EXPECT_EQ(next.outcome(), SingleInstance::Outcome::First);
    EXPECT_EQ(FirstLine(ReadFile(lockPath())), std::to_string(QCoreApplication::applicationPid()));
  }
}

// Many copies started at the same moment over a lock that no copy holds, each in a process
// of its own: in every trial one of them takes the folder and every other is turned away, and
// the one that took it holds it: a start after them is turned away too.
TEST_F(SingleInstanceTest, ManyStartsAtOnceOverAStaleLockLetExactlyOneIn) {
  constexpr int kStarts = 12;
  constexpr int kTrials = 100;
  struct Case {
    const char* name;
    std::string lock;
    mode_t mode;
    bool anotherUser;  // the starts run as a user who may not write the lock (see above)
  };
  const Case cases[] = {
      {"a lock left by a copy on another machine",
       LockLines({std::to_string(DeadPid()), "pellmarch", "another-machine"}), 0644, false},
      {"a lock of mode 0444, left by a copy that was killed",
       LockContent(DeadPid(), "pellmarch"), 0444, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir base;
    fs::permissions(base.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    const std::string appFolder = base / "Pellmarch/";
    fs::create_directory(appFolder);
    const std::string lock = appFolder + "pellmarch.lock";
    WriteFile(lock, c.lock);
    ASSERT_EQ(::chmod(lock.c_str(), c.mode), 0);
    if (c.anotherUser) {
      GiveToTheStartingUser(appFolder);
      GiveToTheStartingUser(lock);
    }
    // The probe puts the lock back as it is now before every trial.
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList words = c.anotherUser ? AsAnotherUser() : QStringList();
    words << PELLMARCH_INSTANCE_PROBE << "starts" << QString::fromStdString(appFolder)
          << QString::number(kStarts) << QString::number(kTrials);
    probe.start(words.takeFirst(), words);
    ASSERT_TRUE(probe.waitForFinished(100000));
    ASSERT_EQ(probe.exitCode(), 0);
    const QList<QByteArray> trials = probe.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(trials.size(), kTrials);
    std::string failures;
    for (const QByteArray& letters : trials) {
      const QByteArray starts = letters.left(kStarts);
      if (starts.count('F') != 1 || starts.count('A') != kStarts - 1 ||
          letters.mid(kStarts) != "+A")
        failures += letters.toStdString() + "\n";
    }
    EXPECT_EQ(failures, "") << "F took the folder, A was turned away, U went on unguarded; "
                               "after the +: the start after them";
  }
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
  const TempDir runtime;  // takes the channel sockets the killed copies leave
  const QProcessEnvironment env = ProgramEnvironment(app_.base().path(), runtime.path());
  const std::string log = app_.appFolder() + "logfiles/pmr.log";
  const auto lockHolder = [&] { return FirstLine(ReadFile(lockPath())); };

  QProcess first;
  ASSERT_TRUE(StartProgram(first, PELLMARCH_PROGRAM, env));
  ASSERT_TRUE(WindowUp(first, app_.appFolder(), 1)) << ReadFile(log);
  EXPECT_EQ(lockHolder(), std::to_string(first.processId()));
  ExpectTurnedAway(env, app_.base().path());
  EXPECT_EQ(first.state(), QProcess::Running);

  // Killed without a chance to clean up: its lock stays behind.
  const std::string killed = lockHolder();
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(lockHolder(), killed);

  QProcess next;
  ASSERT_TRUE(StartProgram(next, PELLMARCH_PROGRAM, env));
  EXPECT_TRUE(WindowUp(next, app_.appFolder(), 2)) << ReadFile(log);
  EXPECT_TRUE(WaitUntil([&] { return lockHolder() == std::to_string(next.processId()); }));
  EndProcess(next);
}

// Whatever a lock file says, only a living copy that holds it turns a start away. Each lock
// below is held by no copy on its folder: the start goes on as if there were none, takes the
// lock over and then turns the next start away itself.
TEST_F(SingleInstanceTest, ProgramTakesOverALockNoCopyHolds) {
  const std::string host = QSysInfo::machineHostName().toStdString();
  const std::string machineId = QSysInfo::machineUniqueId().toStdString();
  const std::string bootId = QSysInfo::bootUniqueId().toStdString();

  // A copy of the program running on another settings folder (the fixture's own).
  WriteSettings("en", 0);
  const TempDir otherRuntime;
  QProcess other;
  ASSERT_TRUE(StartProgram(other, PELLMARCH_PROGRAM,
                           ProgramEnvironment(app_.base().path(), otherRuntime.path())));
  ASSERT_TRUE(WindowUp(other, app_.appFolder(), 1));
  const std::string otherLock = ReadFile(lockPath());
  ASSERT_EQ(FirstLine(otherLock), std::to_string(other.processId()));
  // Some other program that runs under the name of this one.
  const TempDir helperFolder;
  const std::string helperProgram = helperFolder / "pellmarch";
  fs::copy_file("/bin/sleep", helperProgram);
  QProcess helper;
  helper.start(QString::fromStdString(helperProgram), {"120"});
  ASSERT_TRUE(helper.waitForStarted(10000));
  const std::string helperPid = std::to_string(helper.processId());

  struct Case {
    const char* name;
    std::string lock;
  };
  const Case cases[] = {
      {"a folder restored from another machine",
       LockLines({std::to_string(DeadPid()), "pellmarch", "another-machine",
                  "0123456789abcdef0123456789abcdef", "11111111-2222-3333-4444-555555555555"})},
      {"a lock from before the machine was renamed, without machine ids",
       LockLines({std::to_string(DeadPid()), "pellmarch", host + "-old"})},
      {"the lock of a copy that runs on another settings folder", otherLock},
      {"a process id now used by another program named pellmarch",
       LockLines({helperPid, "pellmarch", host, machineId, bootId})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedAppFolder rowApp;
    const std::string appFolder = rowApp.appFolder();
    WriteSettings("en", 0);
    WriteFile(appFolder + "pellmarch.lock", c.lock);
    const TempDir runtime;
    const QProcessEnvironment env = ProgramEnvironment(rowApp.base().path(), runtime.path());

    QProcess start;
    ASSERT_TRUE(StartProgram(start, PELLMARCH_SCRIPTED_PROGRAM, env));
    EXPECT_TRUE(WindowUp(start, appFolder, 1)) << start.readAllStandardOutput().toStdString();
    EXPECT_EQ(start.readAllStandardOutput().toStdString(), "") << "a box was shown";
    EXPECT_EQ(FirstLine(ReadFile(appFolder + "pellmarch.lock")),
              std::to_string(start.processId()));
    if (start.state() == QProcess::Running) ExpectTurnedAway(env, rowApp.base().path());
    EXPECT_EQ(start.state(), QProcess::Running);
    EndProcess(start);
  }
  EXPECT_EQ(other.state(), QProcess::Running) << "a copy on another folder was disturbed";
  EXPECT_EQ(ReadFile(lockPath()), otherLock);
  EndProcess(helper);
  EndProcess(other);
}

// Stale locks that cannot simply be taken over, and entries in the lock's place that are no
// lock at all. The program starts each time, promptly, reads nothing from them and shows no
// box; wherever it could keep a lock it turns the next start away. Only a lock it cannot even
// judge leaves it unguarded, with the file left as it was.
TEST_F(SingleInstanceTest, ProgramStartsOverALockItMayNotReplaceOrThatIsNoFile) {
  enum class Runs { AsItself, AsAnotherUser, InAReadOnlyMount };
  enum class Then {
    Ours,         // the lock is a file of the start's own, with its id
    KeptAsItWas,  // the stale file stays, unchanged, and its lock is the start's guard
    Unguarded,    // the file stays, unchanged, and the start says that it is unguarded
  };
  const bool root = ::geteuid() == 0;
  const std::string stale = LockContent(DeadPid(), "pellmarch");
  int pipeEnd = -1;  // the test's own end of the named pipe, with bytes waiting in it
  struct Case {
    const char* name;
    Runs runs;
    bool needsRoot;  // to leave a file of another user
    std::function<void(const std::string& appFolder, const std::string& lock)> prepare;
    Then then;
  };
  const Case cases[] = {
      {"another user's stale lock of mode 0644, left by a start with sudo", Runs::AsAnotherUser,
       true, [&](const std::string&, const std::string& lock) { WriteFile(lock, stale); },
       Then::Ours},
      {"a stale lock of mode 0444", Runs::AsAnotherUser, false,
       [&](const std::string&, const std::string& lock) {
         WriteFile(lock, stale);
         GiveToTheStartingUser(lock);
         ASSERT_EQ(::chmod(lock.c_str(), 0444), 0);
       },
       Then::Ours},
      {"a stale lock in a folder the start may not write", Runs::AsAnotherUser, false,
       [&](const std::string& appFolder, const std::string& lock) {
         WriteFile(lock, stale);
         ASSERT_EQ(::chmod(lock.c_str(), 0444), 0);
         ForbidWritingIn(appFolder);
       },
       Then::KeptAsItWas},
      {"a stale lock on a read-only mount", Runs::InAReadOnlyMount, false,
       [&](const std::string&, const std::string& lock) { WriteFile(lock, stale); },
       Then::KeptAsItWas},
      {"a stale lock the start may not even read", Runs::AsAnotherUser, false,
       [&](const std::string&, const std::string& lock) {
         WriteFile(lock, stale);
         ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
       },
       Then::Unguarded},
      {"a named pipe with bytes waiting in it", Runs::AsItself, false,
       [&](const std::string&, const std::string& lock) {
         ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
         pipeEnd = ::open(lock.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         ASSERT_GE(pipeEnd, 0);
         ASSERT_EQ(::write(pipeEnd, "bytes", 5), 5);
       },
       Then::Ours},
      {"a link to /dev/zero", Runs::AsItself, false,
       [&](const std::string&, const std::string& lock) {
         fs::create_symlink("/dev/zero", lock);
       },
       Then::Ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) {
      std::printf("not run (needs root to leave another user's file): %s\n", c.name);
      continue;
    }
    const ScopedAppFolder rowApp;
    const std::string appFolder = rowApp.appFolder();
    const std::string lock = appFolder + "pellmarch.lock";
    // Everything a start needs that is no first start; the starting user's where that is
    // another user.
    fs::permissions(rowApp.base().path(), fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    const std::string addonsFolder = rowApp.base() / "AddOns";
    fs::create_directories(addonsFolder);
    WriteSettings("en", 0, addonsFolder);
    {
      TStringGrid g;
      InitAddonTable(g);
      SaveAddonDB(g);
    }
    fs::create_directories(appFolder + "logfiles/archive");
    const TempDir runtime;
    if (c.runs == Runs::AsAnotherUser) {
      for (const std::string& path :
           {appFolder, appFolder + "config.ini", appFolder + "addondb.xml",
            appFolder + "logfiles", appFolder + "logfiles/archive", addonsFolder, runtime.path()})
        GiveToTheStartingUser(path);
    }
    c.prepare(appFolder, lock);
    struct stat lockBefore {};
    ::lstat(lock.c_str(), &lockBefore);

    QStringList as;
    if (c.runs == Runs::AsAnotherUser) as = AsAnotherUser();
    if (c.runs == Runs::InAReadOnlyMount) {
      as = InAReadOnlyMount(appFolder);
      if (as.isEmpty()) {
        std::printf("not run (mounting is refused here): %s\n", c.name);
        continue;
      }
    }
    const QProcessEnvironment env = ProgramEnvironment(rowApp.base().path(), runtime.path());
    QProcess start;
    ASSERT_TRUE(StartProgram(start, PELLMARCH_SCRIPTED_PROGRAM, env, as, true));
    EXPECT_TRUE(WindowUp(start, appFolder, 1)) << start.readAllStandardError().toStdString();
    EXPECT_EQ(start.readAllStandardOutput().toStdString(), "") << "a box was shown";

    struct stat lockNow {};
    ASSERT_EQ(::lstat(lock.c_str(), &lockNow), 0);
    if (c.then == Then::Ours) {
      EXPECT_TRUE(S_ISREG(lockNow.st_mode));
      EXPECT_EQ(FirstLine(ReadFile(lock)), std::to_string(start.processId()));
    } else {
      // The same file, neither written nor touched (the test's user may not read it either).
      EXPECT_EQ(lockNow.st_ino, lockBefore.st_ino);
      EXPECT_EQ(lockNow.st_mode, lockBefore.st_mode);
      EXPECT_EQ(lockNow.st_size, lockBefore.st_size);
      EXPECT_EQ(lockNow.st_mtim.tv_sec, lockBefore.st_mtim.tv_sec);
      EXPECT_EQ(lockNow.st_mtim.tv_nsec, lockBefore.st_mtim.tv_nsec);
    }
    if (pipeEnd >= 0) {
      int waiting = -1;
      EXPECT_EQ(::ioctl(pipeEnd, FIONREAD, &waiting), 0);
      EXPECT_EQ(waiting, 5) << "the start read from the pipe";
      ::close(pipeEnd);
      pipeEnd = -1;
    }
    if (c.then != Then::Unguarded && start.state() == QProcess::Running) {
      ExpectTurnedAway(env, rowApp.base().path(),
                       c.runs == Runs::AsAnotherUser ? as : QStringList());
    }
    EXPECT_EQ(start.state(), QProcess::Running);
    EndProcess(start);
    const std::string said = start.readAllStandardError().toStdString();
    EXPECT_EQ(said.find("cannot take the lock file") != std::string::npos,
              c.then == Then::Unguarded)
        << said;
  }
}

// The raise channel is a socket in the user's own runtime folder, which nobody else can
// enter, or in the temporary folder when there is no usable runtime folder; never in "/".
TEST_F(SingleInstanceTest, RaiseChannelLivesInTheRuntimeFolder) {
  WriteSettings("en", 0);
  const QString channel = SingleInstance::ChannelName(folder());
  const std::string user = ::getpwuid(::geteuid())->pw_name;
  enum class Tmp { Unset, Missing, Folder };  // TMPDIR
  struct Case {
    const char* name;
    bool runtimeUsable;  // else its default in the temporary folder belongs to another user
    Tmp tmpdir;
  };
  const Case cases[] = {
      {"TMPDIR unset", true, Tmp::Unset},
      {"TMPDIR naming a folder that does not exist", true, Tmp::Missing},
      {"no usable runtime folder", false, Tmp::Folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir runtime, tmp;
    QProcessEnvironment env = ProgramEnvironment(app_.base().path(), runtime.path());
    env.remove("TMPDIR");
    if (c.tmpdir != Tmp::Unset)
      env.insert("TMPDIR", QString::fromStdString(c.tmpdir == Tmp::Missing ? tmp / "missing"
                                                                            : tmp.path()));
    if (!c.runtimeUsable) {
      env.remove("XDG_RUNTIME_DIR");
      const std::string squatted = tmp / ("runtime-" + user);
      fs::create_directory(squatted);
      ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
    }
    const std::string expected = (c.runtimeUsable ? runtime.path() : tmp.path()) + "/" +
                                 channel.toStdString();
    // Where a channel must not be; removed again should it be there.
    struct Elsewhere {
      std::vector<std::string> paths;
      ~Elsewhere() {
        for (const auto& p : paths) ::unlink(p.c_str());
      }
    } elsewhere{{"/" + channel.toStdString(), "/tmp/" + channel.toStdString()}};
    if (!c.runtimeUsable) elsewhere.paths.push_back(runtime / channel.toStdString());

    QProcess first;
    ASSERT_TRUE(StartProgram(first, PELLMARCH_PROGRAM, env));
    ASSERT_TRUE(WindowUp(first, app_.appFolder(), 1));
    struct stat st {};
    EXPECT_TRUE(WaitUntil([&] { return ::lstat(expected.c_str(), &st) == 0; })) << expected;
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(expected));
    EXPECT_TRUE(probe.waitForConnected(5000)) << "nobody listens on " << expected;
    probe.abort();
    for (const auto& p : elsewhere.paths) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
    ExpectTurnedAway(env, app_.base().path());
    EndProcess(first);
    fs::remove_all(app_.appFolder() + "logfiles");
  }
}
