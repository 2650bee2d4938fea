// The runs' own cost, through the real window and its worker (offscreen) against one loopback
// server, with a goal for each figure; exits 1 when one is missed:
//
// - a check run of 1,000 rows with a fresh log against 1,000 plain GetAddonVersion calls on one
//   thread: the ratio of the medians at most 1.5;
// - the same check run with a log of nearly 2 MiB in place against the fresh-log run: at most
//   1.1, the log's size does not matter;
// - an install run of 200 archives against 200 plain InstallAddon calls: at most 1.25;
// - what a 200-row check run with a log of nearly 2 MiB writes: at most 4 times the bytes its
//   own lines take in the log;
// - the idle memory of the window with 1,000 rows and a log of nearly 2 MiB, less the same
//   with an empty log: at most 2.5 MB.
//
// The rounds of the compared sides are interleaved, so a slow spell of the machine falls on
// both; the time goals compare medians. The bytes are counted by /proc/self/io's wchar: every
// byte the process hands to write(), whatever the file system makes of it (write_bytes, the
// pages dirtied on a disk-backed file system, is shown beside it). The memory is the resident
// set (VmRSS) of a child process of this program, started for each side, once its window has
// been up and idle for 1.5 s; the figure after malloc_trim is shown beside it. Prints
// min/median/max of each side and every figure against its goal.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SiteSettings.h"
#include "StringGrid.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uMain.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCheckRows = 1000;
constexpr int kInstallRows = 200;
constexpr int kWriteRows = 200;
constexpr int kCheckRounds = 9;
constexpr int kInstallRounds = 5;
constexpr int kWriteRounds = 3;
constexpr int kMemoryRounds = 3;
// Nearly 2 MiB: below the size at which the start archives the log.
constexpr std::size_t kLargeLog = 2000000;

constexpr double kCheckGoal = 1.5;
constexpr double kLargeLogGoal = 1.1;
constexpr double kInstallGoal = 1.25;
constexpr double kWrittenGoal = 4.0;
constexpr double kIdleMemoryGoalMB = 2.5;

struct Figures {
  std::vector<double> values;
  double Min() const { return *std::min_element(values.begin(), values.end()); }
  double Max() const { return *std::max_element(values.begin(), values.end()); }
  double Median() const {
    std::vector<double> s = values;
    std::sort(s.begin(), s.end());
    const std::size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* name, const Figures& f, const char* unit = "s", int decimals = 3) {
  std::printf("  %-34s min %.*f %s  median %.*f %s  max %.*f %s\n", name, decimals, f.Min(),
              unit, decimals, f.Median(), unit, decimals, f.Max(), unit);
}

bool Goal(const char* name, double value, double goal) {
  const bool met = value <= goal;
  std::printf("GOAL %s: %.3f (goal <= %.2f) %s\n", name, value, goal, met ? "met" : "NOT MET");
  return met;
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One counter of /proc/self/io (all threads of the process together).
long long IoCounter(const char* name) {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == std::string(name) + ":") return value;
  return -1;
}

// The resident set of this process in KiB, from /proc/self/status.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Handles the window's events until the run has ended (its close timer is on), then closes
// the overlay at once instead of five seconds later.
void WaitForRun(TForm1& form) {
  // An event loop as the program's own: the main thread sleeps until there is work.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);  // the end is seen within 5 ms of a run of about a second
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (form.TimerStatusClose->isActive()) loop.quit();
  });
  poll.start();
  loop.exec();
  form.TimerStatusCloseTimer();
}

void HandleEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A log of whole 100-byte lines, at most bytes long.
void WriteLogFileOf(std::size_t bytes) {
  const std::string line(99, 'x');
  std::string text;
  text.reserve(bytes + 100);
  while (text.size() + 100 <= bytes) text += line + "\n";
  WriteFile(LogFileName(), text);
}

// A new log: the old one goes, or a log of the given size takes its place.
void ResetLog(std::size_t bytesInPlace) {
  CloseLog();
  std::error_code ec;
  fs::remove(LogFileName(), ec);
  if (bytesInPlace > 0) WriteLogFileOf(bytesInPlace);
  OpenLog();
}

void FillRows(TStringGrid& grid, int rows, const std::function<TAddonRow(int)>& row) {
  grid.SetRowCount(rows + 1);
  for (int r = 1; r <= rows; ++r) {
    const TAddonRow cells = row(r);
    for (int c = 0; c <= LastCol; ++c) grid.SetCell(c, r, cells[c]);
  }
}

// ---------------------------------------------------------------- idle memory
// Child mode: the program's start with 1,000 rows in its database and a log of the given
// size, idle for a while; prints the resident set before and after handing the allocator's
// free memory back to the system.
int IdleMemoryChild(std::size_t logBytes) {
  ScopedAppFolder appFolder;
  TempDir addons;
  Ask::setScripted(true);
  WriteConfig(20, 20, 600, 800, 60, 175, 125, 75, 150, 150, 75, 0, 0, "en", addons.path());
  {
    TStringGrid grid;
    InitAddonTable(grid);
    FillRows(grid, kCheckRows, [](int r) {
      const std::string n = std::to_string(r);
      return TAddonRow{n, "1", "https://www.curseforge.com/wow/addons/a" + n, "Addon " + n,
                       "v-" + n, "https://www.curseforge.com/media/a" + n + ".zip",
                       "Curseforge", "Ok"};
    });
    SaveAddonDB(grid);
  }
  if (logBytes > 0) WriteLogFileOf(logBytes);
  long idle = 0, trimmed = 0;
  {
    auto form = std::make_unique<TForm1>();
    form->show();
    HandleEventsFor(1500);
    idle = ResidentKilobytes();
    malloc_trim(0);
    trimmed = ResidentKilobytes();
    if (form->Grid.RowCount() != kCheckRows + 1) std::abort();
    form->close();
    while (!form->closedForGood()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  std::printf("%ld %ld\n", idle, trimmed);
  return 0;
}

struct Resident {
  long idle = -1, trimmed = -1;
};

Resident RunIdleMemoryChild(const std::string& self, std::size_t logBytes) {
  Resident r;
  const std::string command = "'" + self + "' --idle-memory " + std::to_string(logBytes);
  FILE* child = popen(command.c_str(), "r");
  if (!child) return r;
  if (std::fscanf(child, "%ld %ld", &r.idle, &r.trimmed) != 2) r = Resident{};
  pclose(child);
  return r;
}

bool MeasureIdleMemory(const std::string& self) {
  Figures emptyIdle, largeIdle, emptyTrimmed, largeTrimmed, diffIdle, diffTrimmed;
  for (int round = 0; round < kMemoryRounds; ++round) {
    const Resident e = RunIdleMemoryChild(self, 0);
    const Resident l = RunIdleMemoryChild(self, kLargeLog);
    if (e.idle < 0 || l.idle < 0) {
      std::printf("idle memory: the child process gave no figures\n");
      return false;
    }
    emptyIdle.values.push_back(e.idle / 1024.0);
    largeIdle.values.push_back(l.idle / 1024.0);
    emptyTrimmed.values.push_back(e.trimmed / 1024.0);
    largeTrimmed.values.push_back(l.trimmed / 1024.0);
    diffIdle.values.push_back((l.idle - e.idle) * 1024.0 / 1e6);
    diffTrimmed.values.push_back((l.trimmed - e.trimmed) * 1024.0 / 1e6);
  }
  std::printf("idle memory, window with %d rows (own process each), log empty / %zu bytes\n",
              kCheckRows, kLargeLog);
  Print("empty log: resident", emptyIdle, "MiB");
  Print("empty log: after malloc_trim", emptyTrimmed, "MiB");
  Print("large log: resident", largeIdle, "MiB");
  Print("large log: after malloc_trim", largeTrimmed, "MiB");
  Print("difference: resident", diffIdle, "MB");
  Print("difference: after malloc_trim", diffTrimmed, "MB");
  return Goal("idle memory, large log - empty log (MB, resident, median)", diffIdle.Median(),
              kIdleMemoryGoalMB);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--idle-memory") == 0)
    return IdleMemoryChild(static_cast<std::size_t>(std::atoll(argv[2])));

  ScopedAppFolder appFolder;
  TempDir addons;
  TempDir plainAddons;
  Ask::setScripted(true);
  Ask::setFallbackFolder(QString::fromStdString(addons.path()));

  TestServer site(TestServer::kHttp);
  site.server().Get(R"(/wow/addons/a(\d+)/files)",
                    [](const httplib::Request& req, httplib::Response& res) {
                      res.set_content("<h3 class='text-primary-500 text-lg'>v-" +
                                          req.matches[1].str() + "</h3>",
                                      "text/html");
                    });
  std::vector<std::string> archives(kInstallRows + 1);
  for (int i = 1; i <= kInstallRows; ++i)
    archives[i] = MakeZipBytes({{"A" + std::to_string(i) + "/A.toc", "## Title: A\n"},
                                {"A" + std::to_string(i) + "/core.lua", std::string(4096, 'l')}});
  site.server().Get(R"(/media/a(\d+)\.zip)", [&](const httplib::Request& req,
                                                   httplib::Response& res) {
    res.set_content(archives[std::stoi(req.matches[1].str())], "application/zip");
  });
  site.Start();
  SiteSettings settings;
  settings.curseforgeHost = site.host();
  SetSiteSettings(settings);
  auto address = [&](int i) { return site.url("/wow/addons/a" + std::to_string(i)); };
  auto link = [&](int i) { return site.url("/media/a" + std::to_string(i) + ".zip"); };

  WriteConfig(20, 20, 600, 800, 60, 175, 125, 75, 150, 150, 75, 0, 0, "en", addons.path());
  auto form = std::make_unique<TForm1>();
  form->show();
  bool met = true;

  // ---- check runs: every version is unchanged, so each row is one page read.
  auto checkTable = [&](int rows) {
    FillRows(form->Grid, rows, [&](int r) {
      return TAddonRow{std::to_string(r), "1", address(r), "Addon " + std::to_string(r),
                       "v-" + std::to_string(r), link(r), "Curseforge", "Ok"};
    });
  };
  auto checkRun = [&](int rows, std::size_t logInPlace) {
    checkTable(rows);
    ResetLog(logInPlace);
    return Seconds([&] {
      form->CheckForUpdates();
      WaitForRun(*form);
    });
  };
  Figures fresh, large, plain;
  for (int round = 0; round < kCheckRounds; ++round) {
    fresh.values.push_back(checkRun(kCheckRows, 0));
    plain.values.push_back(Seconds([&] {
      for (int i = 1; i <= kCheckRows; ++i)
        if (GetAddonVersion(address(i)) != "v-" + std::to_string(i)) std::abort();
    }));
    large.values.push_back(checkRun(kCheckRows, kLargeLog));
  }
  std::printf("check run of %d rows\n", kCheckRows);
  Print("run, fresh log", fresh);
  Print("run, log of nearly 2 MiB", large);
  Print("plain GetAddonVersion calls", plain);
  met &= Goal("check run (fresh log) / GetAddonVersion calls", fresh.Median() / plain.Median(),
              kCheckGoal);
  met &= Goal("check run (2 MiB log) / check run (fresh log)", large.Median() / fresh.Median(),
              kLargeLogGoal);
  std::printf("  (check run with 2 MiB log / GetAddonVersion calls: %.3f)\n",
              large.Median() / plain.Median());
  std::printf("  peak memory so far: %ld KiB\n", PeakKilobytes());

  // ---- what a check run writes. wchar counts every byte this process hands to write()
  // (the log's appends and whole saves, whatever the file system does with them, plus the
  // event loop's 8-byte wake-ups); write_bytes counts the pages it dirtied in the page cache
  // of a disk-backed file system (0 on tmpfs), so it is shown beside it.
  Figures written, dirtied, lineBytes;
  for (int round = 0; round < kWriteRounds; ++round) {
    checkTable(kWriteRows);
    ResetLog(kLargeLog);
    const auto logBefore = fs::file_size(LogFileName());
    const long long wcharBefore = IoCounter("wchar");
    const long long dirtiedBefore = IoCounter("write_bytes");
    form->CheckForUpdates();
    WaitForRun(*form);
    written.values.push_back(static_cast<double>(IoCounter("wchar") - wcharBefore));
    dirtied.values.push_back(static_cast<double>(IoCounter("write_bytes") - dirtiedBefore));
    lineBytes.values.push_back(static_cast<double>(fs::file_size(LogFileName()) - logBefore));
  }
  std::printf("bytes written by a check run of %d rows with a log of nearly 2 MiB\n",
              kWriteRows);
  Print("the run's lines in the log", lineBytes, "B", 0);
  Print("handed to write() (wchar)", written, "B", 0);
  Print("pages dirtied (write_bytes)", dirtied, "B", 0);
  double worst = 0;
  for (std::size_t i = 0; i < written.values.size(); ++i)
    worst = std::max(worst, written.values[i] / lineBytes.values[i]);
  met &= Goal("bytes written (wchar) / the run's lines' bytes, worst round", worst,
              kWrittenGoal);

  // ---- install run of 200 archives
  Figures install, plainInstall;
  for (int round = 0; round < kInstallRounds; ++round) {
    FillRows(form->Grid, kInstallRows, [&](int r) {
      return TAddonRow{std::to_string(r), "1", address(r), "Addon " + std::to_string(r),
                       "v-" + std::to_string(r), link(r), "Curseforge", "New"};
    });
    ResetLog(0);
    install.values.push_back(Seconds([&] {
      form->UpdateAddons();
      WaitForRun(*form);
    }));
    for (int r = 1; r <= kInstallRows; ++r)
      if (form->Grid.Cell(7, r) != "Updated") std::abort();
    plainInstall.values.push_back(Seconds([&] {
      for (int i = 1; i <= kInstallRows; ++i)
        if (!InstallAddon(link(i), plainAddons.path())) std::abort();
    }));
  }
  std::printf("install run of %d archives, fresh log\n", kInstallRows);
  Print("run", install);
  Print("plain InstallAddon calls", plainInstall);
  met &= Goal("install run / InstallAddon calls", install.Median() / plainInstall.Median(),
              kInstallGoal);
  std::printf("  peak memory so far: %ld KiB\n", PeakKilobytes());

  form->Grid.SetRowCount(1);
  form->close();
  while (!form->closedForGood()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  form.reset();

  // ---- idle memory, each side in a process of its own
  met &= MeasureIdleMemory(fs::read_symlink("/proc/self/exe").string());
  return met ? 0 : 1;
}
