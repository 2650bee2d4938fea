#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "RecordingDiskSync.h"
#include "TestFiles.h"
#include "uAddonSites.h"

namespace {

const std::string kStartLine(60, '=');
const std::string kBlockEnd(60, '-');

// Every test gets its own per-user folder, a fixed clock and a box handler that records the
// texts. The log is global state: each test opens and closes it itself.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogClock([] { return LogClockTime{2019, 3, 5, 8, 4, 9}; });
    SetErrorBoxHandler([this](const std::string& text) {
      std::lock_guard<std::mutex> lock(boxMutex_);
      boxes_.push_back(text);
    });
  }
  void TearDown() override {
    CloseLog();
    SetLogClock(nullptr);
    SetErrorBoxHandler(nullptr);
  }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> lock(boxMutex_);
    return boxes_;
  }
  std::string LogPath() const { return app_.appFolder() + "logfiles/pmr.log"; }
  std::string ArchiveFolder() const { return app_.appFolder() + "logfiles/archive/"; }
  std::string SavingBox() const { return SavingBoxFor(LogPath()); }
  static std::string SavingBoxFor(const std::string& logPath) {
    return "Saving of Logfile " + logPath +
           " failed! Please check the File/Filesystem for errors.";
  }
  std::string LoadingBox() const {
    return "Loading of Logfile " + LogPath() + " failed! Please check the File for errors.";
  }

  ScopedAppFolder app_;
  std::mutex boxMutex_;
  std::vector<std::string> boxes_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// A log file of exactly size bytes made of whole lines (the last one may be shorter).
std::string OldLog(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "[1-1-19 10:00:00] old line " + std::to_string(i) + "\n";
  text.resize(size);
  return text;
}

std::map<std::string, std::string> ReadZip(const std::string& path) {
  std::map<std::string, std::string> entries;
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    entries[st.name] = data;
  }
  zip_close(za);
  return entries;
}

}  // namespace

TEST(LogDateTimeText, ShortDateAndLongTimeWithDateAloneAtMidnight) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* expected;
  };
  const Case cases[] = {
      {2019, 3, 5, 8, 4, 9, "5-3-19 08:04:09"},
      {2000, 12, 31, 23, 59, 59, "31-12-00 23:59:59"},
      {2105, 10, 15, 0, 1, 0, "15-10-05 00:01:00"},
      {2021, 1, 1, 0, 0, 1, "1-1-21 00:00:01"},
      {2021, 1, 1, 12, 0, 0, "1-1-21 12:00:00"},
      {2021, 1, 1, 0, 0, 0, "1-1-21"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogDateTimeText(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expected) << c.expected;
}

TEST_F(LogTest, FirstStartCreatesFoldersAndEmptyLogThenStartLineReachesFileWithFirstEntry) {
  ASSERT_FALSE(DirExists(app_.appFolder()));
  OpenLog();
  EXPECT_TRUE(DirExists(ArchiveFolder()));
  ASSERT_TRUE(FileExists(LogPath()));
  EXPECT_EQ(ReadFile(LogPath()), "");
  EXPECT_EQ(CopyLogLines(), std::vector<std::string>{kStartLine});

  WriteLog("[Start]", "Pellmarch 3.1.0");
  const std::string entry = "[5-3-19 08:04:09] [Start] Pellmarch 3.1.0";
  EXPECT_EQ(ReadFile(LogPath()), kStartLine + "\n" + entry + "\n");
  EndLogBlock();
  EXPECT_EQ(ReadFile(LogPath()), kStartLine + "\n" + entry + "\n" + kBlockEnd + "\n");
  EXPECT_EQ(CopyLogLines(), (std::vector<std::string>{kStartLine, entry, kBlockEnd}));
  EXPECT_TRUE(Boxes().empty());

  CloseLog();
  EXPECT_TRUE(CopyLogLines().empty());
  EXPECT_EQ(ReadFile(LogPath()), kStartLine + "\n" + entry + "\n" + kBlockEnd + "\n");
  WriteLog("after", "close");  // no list any more: nothing happens
  EXPECT_EQ(ReadFile(LogPath()), kStartLine + "\n" + entry + "\n" + kBlockEnd + "\n");
}

TEST_F(LogTest, EmptyTextsGiveTwoBlanksAndMidnightGivesDateAlone) {
  OpenLog();
  WriteLog("", "second");
  WriteLog("", "");
  SetLogClock([] { return LogClockTime{2020, 11, 22, 0, 0, 0}; });
  WriteLog("[Check]", "begin");
  SetLogClock([] { return LogClockTime{2020, 11, 22, 0, 0, 1}; });
  WriteLog("  inner", "x");
  const std::vector<std::string> expected{kStartLine,
                                          "[5-3-19 08:04:09]  second",
                                          "[5-3-19 08:04:09]  ",
                                          "[22-11-20] [Check] begin",
                                          "[22-11-20 00:00:01]   inner x"};
  EXPECT_EQ(CopyLogLines(), expected);
  EXPECT_EQ(ReadFile(LogPath()), Joined(expected));
}

TEST_F(LogTest, RealClockGivesTheLocalDateTime) {
  SetLogClock(nullptr);
  OpenLog();
  auto localText = [] {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return LogDateTimeText(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                           t.tm_sec);
  };
  const std::string before = localText();
  WriteLog("a", "b");
  const std::string after = localText();
  std::vector<std::string> lines = CopyLogLines();
  ASSERT_EQ(lines.size(), 2u);
  // The line was written between the two readings of the clock.
  EXPECT_TRUE(lines[1] == "[" + before + "] a b" || lines[1] == "[" + after + "] a b")
      << lines[1];
}

TEST_F(LogTest, ExistingLogIsReadBackWithEveryLineEnding) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},  // last line without ending counts
      {"a\n\nb\n", {"a", "", "b"}},
      {"\r\r", {"", ""}},
      {"\n\r", {"", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    WriteFile(LogPath(), c.file);
    OpenLog();
    std::vector<std::string> expected = c.lines;
    expected.push_back(kStartLine);
    EXPECT_EQ(CopyLogLines(), expected) << testing::PrintToString(c.file);
    EXPECT_EQ(ReadFile(LogPath()), c.file) << "the start line is not written at once";
    CloseLog();
    EXPECT_EQ(ReadFile(LogPath()), Joined(expected));
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LogTest, LogOfExactlyTheLimitIsKept) {
  const std::string old = OldLog(2097152);
  WriteFile(LogPath(), old);
  OpenLog();
  EXPECT_FALSE(FileExists(ArchiveFolder() + "pmr.log.zip"));
  std::vector<std::string> lines = CopyLogLines();
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "[1-1-19 10:00:00] old line 0");
  EXPECT_EQ(lines.back(), kStartLine);
  EXPECT_EQ(ReadFile(LogPath()), old);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LogTest, LogOverTheLimitIsArchivedAndStartsAgain) {
  const std::string old = OldLog(2097153);
  WriteFile(LogPath(), old);
  OpenLog();

  const std::string archive = ArchiveFolder() + "pmr.log.zip";
  // The entry is named by the log's full path, kept without the leading "/".
  EXPECT_EQ(ReadZip(archive), (std::map<std::string, std::string>{{LogPath().substr(1), old}}));
  const std::string archived =
      "[5-3-19 08:04:09] Archived 2097153 Bytes in " + archive;
  EXPECT_EQ(ReadFile(LogPath()), archived + "\n");
  EXPECT_EQ(CopyLogLines(), (std::vector<std::string>{archived, kStartLine}));

  WriteLog("[Start]", "x");
  EXPECT_EQ(ReadFile(LogPath()),
            archived + "\n" + kStartLine + "\n[5-3-19 08:04:09] [Start] x\n");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LogTest, TheArchiveIsOnDiskBeforeTheLogItHoldsStartsAgain) {
  using Kind = DiskSync::Kind;
  const std::string old = OldLog(2097153);
  const std::string archive = ArchiveFolder() + "pmr.log.zip";
  const std::string logFolder = app_.appFolder() + "logfiles";
  for (const bool flushFails : {false, true}) {
    SCOPED_TRACE(flushFails ? "the archive's flush fails" : "the archive's flush works");
    std::filesystem::remove_all(app_.appFolder());  // each case from an empty folder
    WriteFile(LogPath(), old);
    // Whether the archive and its folder had been flushed when the new log's own flush
    // came (it comes before the new log is renamed over the old one).
    bool archiveFlushed = false, folderFlushed = false, logFlushedAfter = false;
    bool logFlushedBefore = false;
    {
      RecordingDiskSync sync([&](const RecordingDiskSync::Flushed& f) {
        if (f.kind == Kind::kFile && f.path == archive) {
          archiveFlushed = true;
          return !flushFails;
        }
        if (f.kind == Kind::kFolder && f.path + "/" == ArchiveFolder()) folderFlushed = true;
        if (f.kind == Kind::kFile && f.path.rfind(logFolder + "/.tmp-", 0) == 0)
          (archiveFlushed && folderFlushed ? logFlushedAfter : logFlushedBefore) = true;
        return true;
      });
      OpenLog();
    }
    if (flushFails) {
      // An archive that may not be on disk is a failed archiving: the old log is kept.
      EXPECT_EQ(Boxes(), std::vector<std::string>{LoadingBox()});
      EXPECT_TRUE(ReadFile(app_.appFolder() + "logfiles/pmr.log.unreadable") == old);
    } else {
      EXPECT_TRUE(logFlushedAfter);
      EXPECT_FALSE(logFlushedBefore);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(ReadZip(archive).size(), 1u);
    }
    CloseLog();
    std::lock_guard<std::mutex> lock(boxMutex_);
    boxes_.clear();
  }
}

TEST_F(LogTest, ArchiveTakesTheFirstFreeName) {
  struct Case {
    std::vector<std::string> present;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "pmr.log.zip"},
      {{"pmr.log.zip"}, "pmr.log.1.zip"},
      {{"pmr.log.zip", "pmr.log.1.zip"}, "pmr.log.2.zip"},
      {{"pmr.log.zip", "pmr.log.2.zip"}, "pmr.log.1.zip"},
  };
  const std::string old = OldLog(2097153);
  for (const Case& c : cases) {
    ScopedAppFolder app;  // a fresh folder per case
    const std::string archiveFolder = app.appFolder() + "logfiles/archive/";
    for (const std::string& p : c.present) WriteFile(archiveFolder + p, "earlier archive");
    WriteFile(app.appFolder() + "logfiles/pmr.log", old);
    OpenLog();
    std::vector<std::string> lines = CopyLogLines();
    CloseLog();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[5-3-19 08:04:09] Archived 2097153 Bytes in " + archiveFolder +
                            c.expected);
    EXPECT_EQ(ReadZip(archiveFolder + c.expected).size(), 1u) << c.expected;
    for (const std::string& p : c.present)
      EXPECT_EQ(ReadFile(archiveFolder + p), "earlier archive") << p;
  }
}

TEST_F(LogTest, ArchiveFailureShowsLoadingBoxAndKeepsTheOldLog) {
  const std::string old = OldLog(2097153);
  WriteFile(LogPath(), old);
  // A regular file where the archive folder must be: the archive cannot be written.
  WriteFile(app_.appFolder() + "logfiles/archive", "in the way");
  OpenLog();
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadingBox()});
  EXPECT_EQ(CopyLogLines(), std::vector<std::string>{kStartLine});
  // The old log is set aside, not overwritten by the next save.
  EXPECT_EQ(ReadFile(app_.appFolder() + "logfiles/pmr.log.unreadable"), old);
  WriteLog("[Start]", "x");
  EXPECT_EQ(ReadFile(LogPath()), kStartLine + "\n[5-3-19 08:04:09] [Start] x\n");
  EXPECT_EQ(ReadFile(app_.appFolder() + "logfiles/pmr.log.unreadable"), old);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(LogTest, UnreadableLogShowsLoadingBoxAndIsSetAside) {
  // pmr.log is a folder: its size cannot be taken and it cannot be read.
  WriteFile(LogPath() + "/inside", "kept");
  WriteFile(app_.appFolder() + "logfiles/pmr.log.unreadable", "from before");
  OpenLog();
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadingBox()});
  EXPECT_EQ(CopyLogLines(), std::vector<std::string>{kStartLine});
  EXPECT_EQ(ReadFile(app_.appFolder() + "logfiles/pmr.log.unreadable"), "from before");
  EXPECT_EQ(ReadFile(app_.appFolder() + "logfiles/pmr.log.1.unreadable/inside"), "kept");
  WriteLog("[Start]", "x");
  EXPECT_EQ(ReadFile(LogPath()), kStartLine + "\n[5-3-19 08:04:09] [Start] x\n");
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(LogTest, UnwritableLogFolderShowsSavingBoxAfterTheLockIsReleased) {
  // A regular file where the logfiles folder must be.
  WriteFile(app_.appFolder() + "logfiles", "in the way");
  // The handler reads the log itself: shown under the lock, this would hang. It also sees
  // that the line was already added.
  std::vector<std::size_t> sizesSeen;
  SetErrorBoxHandler([&](const std::string& text) {
    std::lock_guard<std::mutex> lock(boxMutex_);
    boxes_.push_back(text);
    sizesSeen.push_back(CopyLogLines().size());
  });

  OpenLog();  // the empty log cannot be created
  EXPECT_EQ(Boxes(), std::vector<std::string>{SavingBox()});
  WriteLog("[Start]", "x");
  EndLogBlock();
  WriteLog("[End]", "y");
  EXPECT_EQ(Boxes(), std::vector<std::string>(4, SavingBox()));
  EXPECT_EQ(sizesSeen, (std::vector<std::size_t>{1, 2, 3, 4}));
  // The lines stay in the list for the about window.
  EXPECT_EQ(CopyLogLines(),
            (std::vector<std::string>{kStartLine, "[5-3-19 08:04:09] [Start] x", kBlockEnd,
                                      "[5-3-19 08:04:09] [End] y"}));
  CloseLog();
  EXPECT_EQ(Boxes(), std::vector<std::string>(5, SavingBox()));
  EXPECT_EQ(ReadFile(app_.appFolder() + "logfiles"), "in the way");
}

TEST_F(LogTest, LinesOfTwoThreadsStandWholeInFileAndList) {
  OpenLog();
  constexpr int kLines = 300;
  const std::string payload(40, 'p');
  std::atomic<bool> stop{false};
  std::atomic<int> badCopies{0};
  // The about window copies the list while the writers run.
  std::thread reader([&] {
    while (!stop) {
      for (const std::string& l : CopyLogLines())
        if (l != kStartLine && l != kBlockEnd && l.find(payload + "|end") == std::string::npos)
          ++badCopies;
    }
  });
  auto writer = [&](const std::string& who) {
    for (int i = 0; i < kLines; ++i) {
      WriteLog("  " + who, std::to_string(i) + " " + payload + "|end");
      if (i % 50 == 49) EndLogBlock();
    }
  };
  std::thread worker(writer, "worker");
  writer("main");
  worker.join();
  stop = true;
  reader.join();

  std::vector<std::string> lines = CopyLogLines();
  EXPECT_EQ(ReadFile(LogPath()), Joined(lines));
  EXPECT_EQ(badCopies.load(), 0);
  ASSERT_EQ(lines.size(), 1u + 2 * kLines + 2 * (kLines / 50));
  EXPECT_EQ(lines[0], kStartLine);
  std::map<std::string, int> next{{"main", 0}, {"worker", 0}};
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == kBlockEnd) continue;
    // Each writer's lines appear once each, whole, in the order it wrote them.
    bool matched = false;
    for (auto& [who, n] : next) {
      if (lines[i] == "[5-3-19 08:04:09]   " + who + " " + std::to_string(n) + " " + payload +
                          "|end") {
        ++n;
        matched = true;
        break;
      }
    }
    ASSERT_TRUE(matched) << lines[i];
  }
  EXPECT_EQ(next["main"], kLines);
  EXPECT_EQ(next["worker"], kLines);
  EXPECT_TRUE(Boxes().empty());
}

namespace {

// What a reader that opened the log file earlier sees now, from its start.
std::string ReadThrough(int fd) {
  std::string text;
  char buf[4096];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// Holds the file open that a path names now (so its inode cannot be reused) and tells
// whether the path still names it.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool StillAt(const std::string& path) const {
    struct stat held {}, now {};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &now) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
  }
  std::string Content() const { return ReadThrough(fd_); }

 private:
  int fd_;
};

// Writes past `bytes` in any file fail for the life of the object (root included).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = bytes;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool set() const { return set_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool set_ = false;
};

}  // namespace

// Each line goes to the end of the one log file: a reader that holds the file open (as a
// follower of the log would) sees every line, and the path keeps naming that file. Only a
// file that is not exactly the list (other line endings, no final line feed) is written
// whole once, by the first line.
TEST_F(LogTest, LinesAreAddedToTheEndOfTheOneFile) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the log file at the start; none: no file
    bool wholeOnce;                     // the first line replaces the file
  };
  const Case cases[] = {
      {"first start", std::nullopt, false},
      {"log of whole lines", std::string("[1-1-19 10:00:00] a\n[1-1-19 10:00:01] b\n"), false},
      {"empty log", std::string(), false},
      {"other line endings", std::string("a\r\nb\rc"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppFolder app;
    const std::string path = app.appFolder() + "logfiles/pmr.log";
    if (c.before) WriteFile(path, *c.before);
    OpenLog();
    std::optional<HeldFile> held;
    held.emplace(path);
    WriteLog("[Start]", "one");
    if (c.wholeOnce) {
      EXPECT_EQ(ReadFile(path), Joined(CopyLogLines()));
      held.emplace(path);
    }
    EndLogBlock();
    WriteLog("  [Check]", std::string(300, 'y'));
    const std::string expected = Joined(CopyLogLines());
    CloseLog();
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_TRUE(held->StillAt(path));
    EXPECT_EQ(held->Content(), expected);
  }
  EXPECT_TRUE(Boxes().empty());
}

// Whatever another program did to the file between two lines, the next line leaves the
// file holding exactly the list again.
TEST_F(LogTest, AFileChangedBetweenTwoLinesIsWrittenWholeByTheNext) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
  };
  const Case cases[] = {
      {"removed", [](const std::string& p) { fs::remove(p); }},
      {"replaced by another file",
       [](const std::string& p) {
         WriteFile(p + ".new", "another file\n");
         fs::rename(p + ".new", p);
       }},
      {"replaced by a file of the same length",
       [](const std::string& p) {
         WriteFile(p + ".new", std::string(fs::file_size(p), 'z'));
         fs::rename(p + ".new", p);
       }},
      {"cut short in place",
       [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
      {"grown by another writer",
       [](const std::string& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(::write(fd, "half a li", 9), 9);
         ::close(fd);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppFolder app;
    const std::string path = app.appFolder() + "logfiles/pmr.log";
    OpenLog();
    WriteLog("[Start]", "before");
    c.change(path);
    WriteLog("  [Check]", "after");
    EXPECT_EQ(ReadFile(path), Joined(CopyLogLines()));
    WriteLog("  [Check]", "and on");
    EXPECT_EQ(ReadFile(path), Joined(CopyLogLines()));
    CloseLog();
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LogTest, AFolderInTheFilesPlaceShowsTheSavingBoxUntilItIsGone) {
  OpenLog();
  WriteLog("[Start]", "before");
  std::filesystem::remove(LogPath());
  std::filesystem::create_directory(LogPath());
  WriteLog("  [Check]", "while the folder stands there");
  EXPECT_EQ(Boxes(), std::vector<std::string>{SavingBox()});
  std::filesystem::remove(LogPath());
  WriteLog("  [Check]", "after");
  const std::vector<std::string> lines = CopyLogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(ReadFile(LogPath()), Joined(lines));
  EXPECT_EQ(Boxes().size(), 1u);
}

// A write that stops part-way through a line (a full disk, a file size limit) leaves the
// file with its earlier lines whole and no broken line after them; the saving box is shown,
// and the next write (the next line, or the close) makes the file the whole list again.
TEST_F(LogTest, AWriteThatStopsMidLineLeavesWholeLinesAndIsMendedByTheNextWrite) {
  struct Case {
    const char* name;
    bool closeNext;  // mended by the close instead of by a next line
  };
  for (const Case& c : {Case{"next line", false}, Case{"close", true}}) {
    SCOPED_TRACE(c.name);
    ScopedAppFolder app;
    const std::string path = app.appFolder() + "logfiles/pmr.log";
    OpenLog();
    WriteLog("[Start]", "fits");
    const std::string before = ReadFile(path);
    {
      // Room for 20 more bytes: the next line begins but cannot end, and no whole copy of
      // the list fits either.
      FileSizeLimit limit(before.size() + 20);
      ASSERT_TRUE(limit.set());
      WriteLog("  [Check]", std::string(80, 'w'));
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Boxes(), std::vector<std::string>{SavingBoxFor(path)});
    EXPECT_EQ(CopyLogLines().size(), 3u);  // the line stays in the list

    std::vector<std::string> lines;
    if (c.closeNext) {
      lines = CopyLogLines();
      CloseLog();
    } else {
      WriteLog("  [Check]", "room again");
      lines = CopyLogLines();
      ASSERT_EQ(lines.size(), 4u);
      CloseLog();
    }
    EXPECT_EQ(ReadFile(path), Joined(lines));
    EXPECT_EQ(Boxes().size(), 1u);
    std::lock_guard<std::mutex> lock(boxMutex_);
    boxes_.clear();
  }
}

TEST_F(LogTest, LinesReachTheDiskWhenTheLogClosesNotWithEachLine) {
  // An appended line is not flushed on its own (that would cost a disk flush per line);
  // closing flushes the file, and a flush that fails there is a failed save.
  for (const bool flushFails : {false, true}) {
    SCOPED_TRACE(flushFails ? "the flush fails" : "the flush works");
    OpenLog();
    WriteLog("first", "line");
    std::vector<std::string> fileAtFlush;
    RecordingDiskSync sync([&](const RecordingDiskSync::Flushed& f) {
      if (f.kind == DiskSync::Kind::kFile) fileAtFlush.push_back(ReadFile(LogPath()));
      return !flushFails;
    });
    WriteLog("second", "line");
    EndLogBlock();
    EXPECT_TRUE(fileAtFlush.empty());
    EXPECT_TRUE(Boxes().empty());
    const std::string text = CopyLogText();
    CloseLog();
    EXPECT_EQ(sync.Paths(DiskSync::Kind::kFile), std::vector<std::string>{LogPath()});
    EXPECT_EQ(fileAtFlush, std::vector<std::string>{text});
    EXPECT_EQ(Boxes(), flushFails ? std::vector<std::string>{SavingBox()}
                                  : std::vector<std::string>{});
    std::lock_guard<std::mutex> lock(boxMutex_);
    boxes_.clear();
  }
}

TEST_F(LogTest, ALineThatHoldsLineBreaksStaysOneLineOfTheList) {
  OpenLog();
  WriteLog("two\nlines", "and\r\nmore");
  WriteLog("[Start]", "x");
  const std::vector<std::string> lines = CopyLogLines();
  EXPECT_EQ(lines, (std::vector<std::string>{kStartLine, "[5-3-19 08:04:09] two\nlines and\r\nmore",
                                             "[5-3-19 08:04:09] [Start] x"}));
  EXPECT_EQ(ReadFile(LogPath()), Joined(lines));
}

TEST(ErrorBox, DefaultWritesTextToStderrAndHandlerReplacesIt) {
  std::vector<std::string> seen;
  SetErrorBoxHandler([&](const std::string& t) { seen.push_back(t); });
  ShowErrorBox("to the handler");
  SetErrorBoxHandler(nullptr);
  testing::internal::CaptureStderr();
  ShowErrorBox("to stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
  EXPECT_EQ(seen, std::vector<std::string>{"to the handler"});
}
