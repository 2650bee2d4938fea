// The runs' own cost, through the real window and its worker (offscreen) against one loopback
// server, with a goal for each figure; exits 1 when one is missed:
//
// - a check run of 1,000 rows with a fresh log against 1,000 plain GetAddonVersion calls: at
//   most 1.5;
// - the same check run with a log of nearly 2 MiB in place against the fresh-log run: at most
//   1.1, the log's size does not matter;
// - an install run of 200 archives against 200 plain InstallAddon calls: at most 1.25;
// - what a 200-row check run with a log of nearly 2 MiB writes: at most 4 times the bytes its
//   own lines take in the log;
// - the idle memory of the window with 1,000 rows and a log of nearly 2 MiB, less the same
//   with an empty log: at most 2.5 MB.
//
// How a time is taken. The plain calls run on a thread started for the round, as the run's
// worker is, so each side makes its own HTTP client and connection in every round, and one
// server with the same threads answers both. A run's round lasts from its command until its
// end handler has run (this program's application object sees the end handler's end, and
// every status call, as the main thread handles them), a round of plain calls from the start
// of their thread until it has ended. Within a round, a run's row begins when the main
// thread takes up its status call, a plain row when its call begins; the rows serve the
// breakdowns only.
//
// Why the figures can be trusted. Each round, after a warm-up round that is not counted,
// times every side once, one right after the other, in turns that change from round to
// round. A round's ratio sets the whole round of one side against the whole round of the
// other, so every row of both is in it, and a cost that falls on some rows only (a save now
// and then, a lock held for a while, rows that grow slower along the run) is in it too: it
// comes back in every round. A slow spell of the machine (another process, the host of a
// virtual machine) that outlasts a round falls on both sides and cancels in their ratio; one
// that hits a single side of a round moves that round's ratio only. Besides spells, a
// process as a whole can be fast or slow at the run's side (where its threads land), so the
// rounds come from kProcesses processes of their own. A figure is the mean of the middle
// half of the ratios of all rounds of all processes: the rounds a spell hit on one side, and
// those of a process whose threads landed badly, fall into the quarters left out at either
// end, while a cost of the run's own lies in every ratio and so in the middle half too. A
// change of the machine that lasts minutes and weighs on a run more than on the plain calls
// (a busier host of a virtual machine, on which a thread wakes up more slowly: the run hands
// every row to the main thread and back) does not cancel and falls on whole processes: it
// can move a figure by a few per cent from one full run to the next, so a figure near its
// goal wants a second run. The work folders lie on a file system in memory (/dev/shm) when
// there is one: the disk's flushes come at times of their own, and install_bench measures
// installing to a disk. The archives are a small addon's (some 120 KB unpacked in 21 files),
// the pages a short one each.
//
// The check run's row is then taken apart at the moments that can be seen from outside the
// program: the worker begins the row's log line (through the log's clock seam), the main
// thread takes up the status call and ends it, the server takes up the page request. Each
// span is set against the same span of a plain call, and a log line is timed on its own; what
// the synchronous status call costs the worker (handing it to the main thread, its time
// there, handing it back) is printed as a share of the row. The breakdowns give the median of
// each span, a usual row, and its mean, which adds up to the whole round.
//
// The bytes are counted by /proc/self/io's wchar: every byte the process hands to write(),
// whatever the file system makes of it (write_bytes, the pages dirtied on a disk-backed file
// system, is shown beside it). The memory is the resident set (VmRSS) of a child process of
// this program, started for each side, once its window has been up and idle for 1.5 s; the
// figure after malloc_trim is shown beside it.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <linux/magic.h>
#include <malloc.h>
#include <sys/statfs.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchTiming.h"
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
// Lua files in an addon's archive (see AddonArchive).
constexpr int kArchiveFiles = 20;
// Rounds measured, after one that warms up and is not counted.
constexpr int kCheckRounds = 12;
constexpr int kInstallRounds = 12;
// Processes that each measure every run (see the header).
constexpr int kProcesses = 12;
constexpr int kWriteRounds = 3;
constexpr int kMemoryRounds = 5;
// Nearly 2 MiB: below the size at which the start archives the log.
constexpr std::size_t kLargeLog = 2000000;

constexpr double kCheckGoal = 1.5;
constexpr double kLargeLogGoal = 1.1;
constexpr double kInstallGoal = 1.25;
constexpr double kWrittenGoal = 4.0;
constexpr double kIdleMemoryGoalMB = 2.5;

// Seconds on the steady clock, comparable between threads.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One round of one side: when it began and ended, and when each of its rows began (for a
// run: when the main thread took up the row's status call, and when it was done with it).
struct Round {
  double start = 0, end = 0;
  std::vector<double> rowStart, callEnd;
  double Seconds() const { return end - start; }
};

// A side's rounds: the whole rounds, and for the breakdown a round's parts: the lead (until
// the first row's start), the rows (from one row's start to the next) and the tail (from the
// last row's start to the round's end).
class Side {
 public:
  void Add(const Round& r) {
    if (r.rowStart.empty()) std::abort();  // every round here has its rows
    whole_.Add(r.end - r.start);
    lead_.Add(r.rowStart.front() - r.start);
    for (std::size_t i = 1; i < r.rowStart.size(); ++i)
      rows_.Add(r.rowStart[i] - r.rowStart[i - 1]);
    tail_.Add(r.end - r.rowStart.back());
  }
  const bench::Rounds& Rows() const { return rows_; }
  void Print(const char* name) const {
    std::printf("  %-30s whole rounds: min %.3f s, median %.3f s, max %.3f s (medians: lead "
                "%.1f ms, row %.1f us, tail %.1f ms)\n",
                name, whole_.Min(), whole_.Median(), whole_.Max(), lead_.Median() * 1e3,
                rows_.Median() * 1e6, tail_.Median() * 1e3);
  }

 private:
  bench::Rounds whole_, lead_, rows_, tail_;
};

// The application object: it sees every event the main thread handles, so it times the
// status calls of a run (the event that carries a worker's call to the main thread) and
// sees the end handler's end at once, without a polling timer that would wake the main
// thread or add its interval to the run.
class RunWatch : public QApplication {
 public:
  using QApplication::QApplication;

  // Gives the command (which starts a run), handles the window's events until the run's end
  // handler has run, then closes the overlay at once instead of five seconds later.
  Round Run(TForm1& form, const std::function<void()>& command) {
    Round round;
    QEventLoop loop;
    QTimer limit;  // a run that never ends stops the benchmark instead of hanging it
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
      std::fprintf(stderr, "a run did not end within 10 minutes\n");
      std::abort();
    });
    limit.start(600000);
    form_ = &form;
    round_ = &round;
    loop_ = &loop;
    round.start = Now();
    command();
    if (loop_) loop.exec();
    round_ = nullptr;
    form_ = nullptr;
    form.TimerStatusCloseTimer();
    return round;
  }

 protected:
  bool notify(QObject* receiver, QEvent* e) override {
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, e);
    // Only the events the event loop itself hands out; those sent while one is handled
    // are part of it.
    const bool outermost = depth_ == 0 && round_ != nullptr;
    const bool statusCall = outermost && e->type() == QEvent::MetaCall &&
                            receiver->inherits("TMainThreadCall");
    if (statusCall) round_->rowStart.push_back(Now());
    ++depth_;
    const bool handled = QApplication::notify(receiver, e);
    --depth_;
    if (statusCall) round_->callEnd.push_back(Now());
    // The end handler starts the close timer as one of its last steps.
    if (outermost && loop_ && form_->TimerStatusClose->isActive()) {
      round_->end = Now();
      loop_->quit();
      loop_ = nullptr;
    }
    return handled;
  }

 private:
  int depth_ = 0;
  TForm1* form_ = nullptr;
  Round* round_ = nullptr;
  QEventLoop* loop_ = nullptr;
};

// Runs call(i) for i = 1 to rows on a thread of its own, started for the round as a run's
// worker is, and takes the time when each call begins.
Round PlainRound(int rows, const std::function<void(int)>& call) {
  Round round;
  round.rowStart.reserve(static_cast<std::size_t>(rows));
  round.start = Now();
  std::thread worker([&] {
    for (int i = 1; i <= rows; ++i) {
      round.rowStart.push_back(Now());
      call(i);
    }
  });
  worker.join();
  round.end = Now();
  return round;
}

// When the server took up each page request of a round, by addon number.
class RequestTimes {
 public:
  explicit RequestTimes(int rows) : at_(static_cast<std::size_t>(rows) + 1, 0.0) {}
  void Record(int addon) {
    const double now = Now();
    std::lock_guard<std::mutex> lock(lock_);
    if (addon >= 0 && addon < static_cast<int>(at_.size())) at_[addon] = now;
  }
  double At(int addon) {
    std::lock_guard<std::mutex> lock(lock_);
    return at_[addon];
  }

 private:
  std::mutex lock_;
  std::vector<double> at_;
};

// When a worker began each log line, through the log's clock seam (which the log calls
// under its lock as it builds a line); the lines of the main thread are left out. The real
// local time is answered, so the log stays as it would be.
class LogLineTimes {
 public:
  LogLineTimes() : main_(std::this_thread::get_id()) {
    SetLogClock([this] {
      if (std::this_thread::get_id() != main_) {
        std::lock_guard<std::mutex> lock(lock_);
        at_.push_back(Now());
      }
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      return LogClockTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     local.tm_sec};
    });
  }
  ~LogLineTimes() { SetLogClock(nullptr); }
  LogLineTimes(const LogLineTimes&) = delete;
  LogLineTimes& operator=(const LogLineTimes&) = delete;

  // The times since the last call, in the order the lines were written.
  std::vector<double> Take() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<double> taken;
    taken.swap(at_);
    return taken;
  }

 private:
  const std::thread::id main_;
  std::mutex lock_;
  std::vector<double> at_;
};

// A row of the check run, of unchanged versions, taken apart at the moments that can be
// seen from outside: the worker begins the row's log line, the main thread takes up the
// status call and ends it, the server takes up the page request; the answer leads to the
// next row's log line. A plain call's row has its start, the request and the next start.
// Pooled over rounds; every row but the last, whose next row is the end handler.
struct RowSpans {
  bench::Rounds answerToLine;   // plain: from the request to the next call's start
  bench::Rounds lineToCall;     // the log line written and the call handed to the main thread
  bench::Rounds inCall;         // the main thread inside the status call
  bench::Rounds callToRequest;  // plain: from the call's start to the request

  void AddRun(const Round& r, const std::vector<double>& lines, RequestTimes& requests) {
    // The worker's lines: the run's start line, then one per row.
    if (lines.size() != r.rowStart.size() + 1) std::abort();
    for (std::size_t i = 0; i + 1 < r.rowStart.size(); ++i) {
      const double request = requests.At(static_cast<int>(i) + 1);
      lineToCall.Add(r.rowStart[i] - lines[i + 1]);
      inCall.Add(r.callEnd[i] - r.rowStart[i]);
      callToRequest.Add(request - r.callEnd[i]);
      answerToLine.Add(lines[i + 2] - request);
    }
  }
  void AddPlain(const Round& r, RequestTimes& requests) {
    for (std::size_t i = 0; i + 1 < r.rowStart.size(); ++i) {
      const double request = requests.At(static_cast<int>(i) + 1);
      callToRequest.Add(request - r.rowStart[i]);
      answerToLine.Add(r.rowStart[i + 1] - request);
    }
  }
};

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

void HandleEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// "name: min 1 B  median 2 B  max 3 B"
void PrintValues(const char* name, const bench::Rounds& r, const char* unit, int decimals) {
  std::printf("  %-34s min %.*f %s  median %.*f %s  max %.*f %s\n", name, decimals, r.Min(),
              unit, decimals, r.Median(), unit, decimals, r.Max(), unit);
}

// Two sides of a round one right after the other, the first one first in every other round.
void InTurn(int round, const std::function<void()>& first, const std::function<void()>& second) {
  if (round % 2 == 0) {
    first();
    second();
  } else {
    second();
    first();
  }
}

// "name, each round: min 1.1  median 1.2  max 1.3"
void PrintRatios(const char* name, const bench::Rounds& r) {
  std::printf("  %s, each round: min %.3f  median %.3f  max %.3f\n", name, r.Min(), r.Median(),
              r.Max());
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

// The mean time of a progress line as the check run's worker writes it, on a thread of its
// own, into a fresh log.
double LogLineSeconds(int lines) {
  ResetLog(0);
  bench::Rounds each;
  std::thread writer([&] {
    for (int i = 1; i <= lines; ++i) {
      const std::string name = "Addon " + std::to_string(i);
      each.Add(bench::Seconds([&] {
        WriteLog("  [Checking for updates]", "#" + std::to_string(i) + ": " + name +
                                                 " (50 %   (1 s)).");
      }));
    }
  });
  writer.join();
  ResetLog(0);
  return each.Mean();
}

// An addon's archive of about the size a small addon has: its folder with the .toc and
// kArchiveFiles Lua files of some 6 KB of varied text each (about 120 KB unpacked).
std::string AddonArchive(int i) {
  const std::string folder = "A" + std::to_string(i) + "/";
  std::vector<ZipEntry> entries{{folder + "A.toc", "## Title: A\n## Version: 1\n"}};
  for (int f = 1; f <= kArchiveFiles; ++f) {
    std::string lua;
    for (int line = 0; lua.size() < 6000; ++line)
      lua += "local value" + std::to_string(line) + " = GetSetting(\"" + folder +
             std::to_string(f * 977 + line * 31) + "\")\n";
    entries.push_back({folder + "file" + std::to_string(f) + ".lua", lua});
  }
  return MakeZipBytes(entries);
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
  const std::string command =
      "'" + self + "' --idle-memory " + std::to_string(logBytes) + " 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return r;
  if (std::fscanf(child, "%ld %ld", &r.idle, &r.trimmed) != 2) r = Resident{};
  pclose(child);
  return r;
}

bool MeasureIdleMemory(const std::string& self) {
  bench::Rounds emptyIdle, largeIdle, emptyTrimmed, largeTrimmed, diffIdle, diffTrimmed;
  for (int round = 0; round < kMemoryRounds; ++round) {
    const Resident e = RunIdleMemoryChild(self, 0);
    const Resident l = RunIdleMemoryChild(self, kLargeLog);
    if (e.idle < 0 || l.idle < 0) {
      std::printf("idle memory: the child process gave no figures\n");
      return false;
    }
    emptyIdle.Add(e.idle / 1024.0);
    largeIdle.Add(l.idle / 1024.0);
    emptyTrimmed.Add(e.trimmed / 1024.0);
    largeTrimmed.Add(l.trimmed / 1024.0);
    diffIdle.Add((l.idle - e.idle) * 1024.0 / 1e6);
    diffTrimmed.Add((l.trimmed - e.trimmed) * 1024.0 / 1e6);
  }
  std::printf("idle memory, window with %d rows (own process each), log empty / %zu bytes\n",
              kCheckRows, kLargeLog);
  PrintValues("empty log: resident", emptyIdle, "MiB", 3);
  PrintValues("empty log: after malloc_trim", emptyTrimmed, "MiB", 3);
  PrintValues("large log: resident", largeIdle, "MiB", 3);
  PrintValues("large log: after malloc_trim", largeTrimmed, "MiB", 3);
  PrintValues("difference: resident", diffIdle, "MB", 3);
  PrintValues("difference: after malloc_trim", diffTrimmed, "MB", 3);
  return bench::Verdict("idle memory, large log - empty log (MB, resident, median)",
                        diffIdle.Median(), kIdleMemoryGoalMB) == 0;
}


// Prints a figure against its goal; true when it is met.
bool Met(const char* name, double value, double goal) {
  return bench::Verdict(name, value, goal) == 0;
}

// What one process of the runs found: the ratios of its rounds, the worst bytes of a check
// run against its lines, and the share of a check run's row that its status call takes.
struct Figures {
  bench::Rounds check, largeLog, install;
  double written = 0, statusShare = 0;
};

constexpr char kFiguresTag[] = "FIGURES";
constexpr char kRatiosTag[] = "RATIOS";

// Child mode: the runs against the plain calls in this process, a report of them, and last
// lines of its rounds' ratios and its other figures for the parent.
int RunsChild(RunWatch& app) {
  Figures figures;
  ScopedAppFolder appFolder;
  TempDir addons;
  TempDir plainAddons;
  Ask::setScripted(true);
  Ask::setFallbackFolder(QString::fromStdString(addons.path()));

  RequestTimes pageRequests(kCheckRows);
  TestServer site(TestServer::kHttp);
  site.server().Get(R"(/wow/addons/a(\d+)/files)",
                    [&](const httplib::Request& req, httplib::Response& res) {
                      pageRequests.Record(std::stoi(req.matches[1].str()));
                      res.set_content("<h3 class='text-primary-500 text-lg'>v-" +
                                          req.matches[1].str() + "</h3>",
                                      "text/html");
                    });
  std::vector<std::string> archives(kInstallRows + 1);
  for (int i = 1; i <= kInstallRows; ++i) archives[i] = AddonArchive(i);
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
    return app.Run(*form, [&] { form->CheckForUpdates(); });
  };
  auto plainReads = [&] {
    return PlainRound(kCheckRows, [&](int i) {
      if (GetAddonVersion(address(i)) != "v-" + std::to_string(i)) std::abort();
    });
  };
  Side fresh, large, plain;
  RowSpans freshSpans, plainSpans;
  LogLineTimes logLines;
  bench::Rounds& checkRatios = figures.check;
  bench::Rounds& largeRatios = figures.largeLog;
  for (int round = 0; round <= kCheckRounds; ++round) {
    Round p, f, l;
    // Each span of a row is taken right after its round, before the next one's requests.
    auto plainSide = [&] {
      p = plainReads();
      if (round > 0) plainSpans.AddPlain(p, pageRequests);
    };
    auto freshSide = [&] {
      logLines.Take();
      f = checkRun(kCheckRows, 0);
      if (round > 0) freshSpans.AddRun(f, logLines.Take(), pageRequests);
    };
    auto largeSide = [&] { l = checkRun(kCheckRows, kLargeLog); };
    // The runs take turns after the plain calls: each follows them in every other round.
    plainSide();
    InTurn(round, freshSide, largeSide);
    if (round == 0) continue;  // the warm-up
    plain.Add(p);
    fresh.Add(f);
    large.Add(l);
    checkRatios.Add(f.Seconds() / p.Seconds());
    largeRatios.Add(l.Seconds() / f.Seconds());
  }
  std::printf("check run of %d rows (%d rounds after a warm-up)\n", kCheckRows, kCheckRounds);
  fresh.Print("run, fresh log");
  large.Print("run, log of nearly 2 MiB");
  plain.Print("plain GetAddonVersion calls");
  PrintRatios("fresh-log run / plain calls", checkRatios);
  PrintRatios("2 MiB log run / fresh-log run", largeRatios);
  const double logLine = LogLineSeconds(kCheckRows);
  {
    // Medians show a usual row; means add up to the whole round, what comes now and then
    // (a paint the next status call waits for) included.
    const auto us = [](const bench::Rounds& r) {
      return std::to_string(static_cast<int>(r.Median() * 1e6 + 0.5)) + " / " +
             std::to_string(static_cast<int>(r.Mean() * 1e6 + 0.5)) + " us";
    };
    std::printf("  a row (median / mean): %s in the run, %s of the plain calls; in the run's "
                "row:\n",
                us(fresh.Rows()).c_str(), us(plain.Rows()).c_str());
    std::printf("    page answer to the row's log line    %s (plain: to the next call %s)\n",
                us(freshSpans.answerToLine).c_str(), us(plainSpans.answerToLine).c_str());
    std::printf("    log line, status call handed over    %s (a log line alone: %.0f us)\n",
                us(freshSpans.lineToCall).c_str(), logLine * 1e6);
    std::printf("    main thread in the status call       %s\n", us(freshSpans.inCall).c_str());
    std::printf("    call's end to the page request       %s (plain: from the call's start "
                "%s)\n",
                us(freshSpans.callToRequest).c_str(), us(plainSpans.callToRequest).c_str());
    const double row = fresh.Rows().Mean();
    const double handOver = std::max(0.0, freshSpans.lineToCall.Mean() - logLine);
    const double handBack =
        std::max(0.0, freshSpans.callToRequest.Mean() - plainSpans.callToRequest.Mean());
    const double inCall = freshSpans.inCall.Mean();
    const double status = handOver + inCall + handBack;
    std::printf("  the synchronous status call takes %.0f us of a row (%.0f %%, means): %.0f us "
                "handing it over, %.0f us on the main thread, %.0f us handing it back\n",
                status * 1e6, 100 * status / row, handOver * 1e6, inCall * 1e6, handBack * 1e6);
    figures.statusShare = status / row;
  }
  std::printf("  check run (fresh log) / GetAddonVersion calls: %.3f; check run (2 MiB log) / "
              "check run (fresh log): %.3f (means of the middle halves)\n",
              checkRatios.MiddleMean(), largeRatios.MiddleMean());
  std::printf("  peak memory so far: %ld KiB\n", PeakKilobytes());

  // ---- what a check run writes. wchar counts every byte this process hands to write()
  // (the log's appends and whole saves, whatever the file system does with them, plus the
  // event loop's 8-byte wake-ups); write_bytes counts the pages it dirtied in the page cache
  // of a disk-backed file system (0 on tmpfs), so it is shown beside it.
  bench::Rounds written, dirtied, lineBytes;
  double worst = 0;
  for (int round = 0; round < kWriteRounds; ++round) {
    checkTable(kWriteRows);
    ResetLog(kLargeLog);
    const auto logBefore = fs::file_size(LogFileName());
    const long long wcharBefore = IoCounter("wchar");
    const long long dirtiedBefore = IoCounter("write_bytes");
    app.Run(*form, [&] { form->CheckForUpdates(); });
    const double handed = static_cast<double>(IoCounter("wchar") - wcharBefore);
    const double lines = static_cast<double>(fs::file_size(LogFileName()) - logBefore);
    written.Add(handed);
    dirtied.Add(static_cast<double>(IoCounter("write_bytes") - dirtiedBefore));
    lineBytes.Add(lines);
    worst = std::max(worst, handed / lines);
  }
  std::printf("bytes written by a check run of %d rows with a log of nearly 2 MiB\n",
              kWriteRows);
  PrintValues("the run's lines in the log", lineBytes, "B", 0);
  PrintValues("handed to write() (wchar)", written, "B", 0);
  PrintValues("pages dirtied (write_bytes)", dirtied, "B", 0);
  figures.written = worst;

  // ---- install run of 200 archives
  Side install, plainInstall;
  bench::Rounds installInCall;
  bench::Rounds& installRatios = figures.install;
  for (int round = 0; round <= kInstallRounds; ++round) {
    Round run, calls;
    auto runSide = [&] {
      FillRows(form->Grid, kInstallRows, [&](int r) {
        return TAddonRow{std::to_string(r), "1", address(r), "Addon " + std::to_string(r),
                         "v-" + std::to_string(r), link(r), "Curseforge", "New"};
      });
      ResetLog(0);
      run = app.Run(*form, [&] { form->UpdateAddons(); });
      for (int r = 1; r <= kInstallRows; ++r)
        if (form->Grid.Cell(7, r) != "Updated") std::abort();
    };
    auto plainSide = [&] {
      calls = PlainRound(kInstallRows, [&](int i) {
        if (!InstallAddon(link(i), plainAddons.path())) std::abort();
      });
    };
    InTurn(round, runSide, plainSide);
    if (round == 0) continue;  // the warm-up
    install.Add(run);
    plainInstall.Add(calls);
    installRatios.Add(run.Seconds() / calls.Seconds());
    for (std::size_t i = 0; i < run.rowStart.size(); ++i)
      installInCall.Add(run.callEnd[i] - run.rowStart[i]);
  }
  std::printf("install run of %d archives, fresh log (%d rounds after a warm-up)\n",
              kInstallRows, kInstallRounds);
  install.Print("run");
  plainInstall.Print("plain InstallAddon calls");
  PrintRatios("install run / plain calls", installRatios);
  std::printf("  the main thread inside the synchronous status call: %.0f us of the run's row "
              "(%.1f %%, means)\n",
              installInCall.Mean() * 1e6, 100 * installInCall.Mean() / install.Rows().Mean());
  std::printf("  install run / InstallAddon calls: %.3f (mean of the middle half)\n",
              installRatios.MiddleMean());
  std::printf("  peak memory so far: %ld KiB\n", PeakKilobytes());

  form->Grid.SetRowCount(1);
  form->close();
  while (!form->closedForGood()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  form.reset();

  for (const auto& [name, ratios] : {std::pair{"check", &figures.check},
                                     {"large", &figures.largeLog},
                                     {"install", &figures.install}}) {
    std::printf("%s %s", kRatiosTag, name);
    for (const double r : ratios->Values()) std::printf(" %.6f", r);
    std::printf("\n");
  }
  std::printf("%s %.6f %.6f\n", kFiguresTag, figures.written, figures.statusShare);
  return 0;
}

// Runs RunsChild in a process of its own; its report goes to this one's output, indented.
// False when the child gave no figures.
bool RunInChild(const std::string& self, Figures& figures) {
  FILE* child = popen(("'" + self + "' --runs 2>/dev/null").c_str(), "r");
  if (!child) return false;
  bool found = false;
  char line[4096];
  while (std::fgets(line, sizeof line, child)) {
    if (std::strncmp(line, kFiguresTag, std::strlen(kFiguresTag)) == 0) {
      found = std::sscanf(line + std::strlen(kFiguresTag), "%lf %lf", &figures.written,
                          &figures.statusShare) == 2;
      continue;
    }
    if (std::strncmp(line, kRatiosTag, std::strlen(kRatiosTag)) == 0) {
      std::istringstream in(line + std::strlen(kRatiosTag));
      std::string name;
      in >> name;
      bench::Rounds& ratios = name == "check"   ? figures.check
                              : name == "large" ? figures.largeLog
                                                : figures.install;
      for (double r; in >> r;) ratios.Add(r);
      continue;
    }
    std::printf("  %s", line);
  }
  return pclose(child) == 0 && found && figures.check.Count() == kCheckRounds &&
         figures.largeLog.Count() == kCheckRounds && figures.install.Count() == kInstallRounds;
}

double MedianOf(const std::vector<Figures>& all, double Figures::*figure) {
  bench::Rounds values;
  for (const Figures& f : all) values.Add(f.*figure);
  return values.Median();
}

// The ratios of all rounds of all processes, with their spread; answers the mean of their
// middle half.
double AllRounds(const char* name, const std::vector<Figures>& all,
                 bench::Rounds Figures::*ratios) {
  bench::Rounds pooled;
  for (const Figures& f : all)
    for (const double r : (f.*ratios).Values()) pooled.Add(r);
  std::printf("  %s, %zu rounds: min %.3f  median %.3f  max %.3f  mean of the middle half "
              "%.3f\n",
              name, pooled.Count(), pooled.Min(), pooled.Median(), pooled.Max(),
              pooled.MiddleMean());
  return pooled.MiddleMean();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  RunWatch app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--idle-memory") == 0)
    return IdleMemoryChild(static_cast<std::size_t>(std::atoll(argv[2])));
  if (argc == 2 && std::strcmp(argv[1], "--runs") == 0) return RunsChild(app);

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  struct statfs shm {};
  if (statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC) {
    setenv("TMPDIR", "/dev/shm", 1);  // the children's work folders
    std::printf("work folders in /dev/shm (a file system in memory)\n");
  } else {
    std::printf("work folders on the disk (no /dev/shm): the install figure includes its "
                "flushes\n");
  }
  std::vector<Figures> all;
  for (int p = 1; p <= kProcesses; ++p) {
    std::printf("process %d of %d\n", p, kProcesses);
    std::fflush(stdout);
    Figures f;
    if (!RunInChild(self, f)) {
      std::printf("process %d gave no figures\n", p);
      return 1;
    }
    all.push_back(f);
  }
  std::printf("the figures of the %d processes (the mean of the middle half of each one's "
              "rounds' ratios):\n",
              kProcesses);
  double worstWritten = 0;
  for (std::size_t p = 0; p < all.size(); ++p) {
    const Figures& f = all[p];
    std::printf("  process %zu: check %.3f, 2 MiB log %.3f, install %.3f, bytes %.3f, status call "
                "%.0f %% of a check row\n",
                p + 1, f.check.MiddleMean(), f.largeLog.MiddleMean(), f.install.MiddleMean(),
                f.written, 100 * f.statusShare);
    worstWritten = std::max(worstWritten, f.written);
  }
  std::printf("the rounds' ratios of all processes:\n");
  const double check = AllRounds("check run (fresh log) / GetAddonVersion calls", all,
                                 &Figures::check);
  const double largeLog = AllRounds("check run (2 MiB log) / check run (fresh log)", all,
                                    &Figures::largeLog);
  const double install = AllRounds("install run / InstallAddon calls", all, &Figures::install);
  std::printf("the synchronous status call takes %.0f %% of a check run's row (median of the "
              "processes)\n",
              100 * MedianOf(all, &Figures::statusShare));
  bool met = true;
  met &= Met("check run (fresh log) / GetAddonVersion calls, all rounds' middle half", check,
             kCheckGoal);
  met &= Met("check run (2 MiB log) / check run (fresh log), all rounds' middle half", largeLog,
             kLargeLogGoal);
  met &= Met("install run / InstallAddon calls, all rounds' middle half", install,
             kInstallGoal);
  met &= Met("bytes written (wchar) / the run's lines' bytes, worst round of all", worstWritten,
             kWrittenGoal);

  // ---- idle memory, each side in a process of its own
  met &= MeasureIdleMemory(self);
  return met ? 0 : 1;
}
