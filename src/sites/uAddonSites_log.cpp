// The activity log: dated lines kept in memory and in logfiles/pmr.log, a large old log
// zipped away at start, and the error boxes of this subsystem.
//
// The file always holds exactly the list. Each new line is appended to it, one write of the
// line and its line feed, so a line costs what its own bytes cost however long the log has
// grown; the whole list is written (through an atomic replace) only where the file may
// differ from it: at the start, after the archiving, and after an append that failed or
// found the file not as it was left. A crash can cost at most the last half-written line.
// Appended lines reach the disk itself when the log is closed (a whole save flushes at
// once), so a machine that stops while the program runs can lose the lines since then.
//
// The main thread and a worker thread both write the log, and the about window copies it,
// so one lock guards the line list and the file. Error boxes may block until the user
// closes them (the window marshals them to the main thread), so they are never shown while
// the lock is held: failures are noted under the lock and shown after it is released.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "AppFolder.h"
#include "AtomicFile.h"
#include "DiskSync.h"
#include "LineText.h"
#include "uAddonSites.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeparatorLength = 60;

std::mutex g_logLock;
// The list; exists only while the log is open.
std::unique_ptr<LineText> g_logLines;
// The log file as this module left it, whose bytes are the start of the list's text; empty
// where the file may hold anything else (nothing written yet, a failed write, a file read
// with other line endings), so that the next write saves the list whole.
std::optional<FileStamp> g_fileHolds;
std::function<LogClockTime()> g_clock;  // empty: the real clock; guarded by g_logLock

std::mutex g_boxLock;
ErrorBoxHandler g_boxHandler;  // empty: write to stderr

LogClockTime RealClock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Caller holds g_logLock.
std::string NowText() {
  LogClockTime t = g_clock ? g_clock() : RealClock();
  return LogDateTimeText(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string SavingBoxText() {
  return "Saving of Logfile " + LogFileName() +
         " failed! Please check the File/Filesystem for errors.";
}

std::string LoadingBoxText() {
  return "Loading of Logfile " + LogFileName() + " failed! Please check the File for errors.";
}

// Writes the whole list, each line ended by LF, in place of the file. Caller holds
// g_logLock. False on failure.
bool SaveWholeLocked() {
  g_fileHolds.reset();
  try {
    if (!ForceDirectories(LogFolder())) return false;
    FileStamp written;
    SaveFileAtomically(LogFileName(), g_logLines->Text(), &written);
    g_fileHolds = written;
    return true;
  } catch (...) {
    return false;
  }
}

// Appends the lines that the file does not hold yet, when the path still names the file as
// this module left it. Caller holds g_logLock. False when the file has to be written whole:
// it was removed, replaced, cut or grown by someone else, or the write failed.
bool AppendMissingLocked() {
  if (!g_fileHolds) return false;
  FileStamp& holds = *g_fileHolds;
  const std::string& text = g_logLines->Text();
  // Without O_CREAT: a removed log is written whole again, with its earlier lines.
  // O_NONBLOCK: a pipe put in its place must not stop the program.
  const int fd = ::open(LogFileName().c_str(),
                        O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool appended =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && holds.size <= text.size() &&
      FileStamp{st.st_dev, st.st_ino, static_cast<unsigned long long>(st.st_size)} == holds;
  if (appended) {
    appended = WriteAllBytes(fd, std::string_view(text).substr(holds.size));
    if (!appended) {
      // A write that stopped part-way (a full disk) leaves part of a line: cut the file
      // back to the whole lines it held, so that it ends whole even if the whole save after
      // this fails too. Cutting needs no room on the disk.
      const int cut = ::ftruncate(fd, static_cast<off_t>(holds.size));
      static_cast<void>(cut);  // failing as well, it leaves the mending to the whole save
    }
  }
  if (::close(fd) != 0) appended = false;
  if (!appended) {
    g_fileHolds.reset();  // the file may now hold anything
    return false;
  }
  holds.size = text.size();
  return true;
}

// Makes the file hold exactly the list: by appending where it can, else whole.
bool WriteFileLocked() { return AppendMissingLocked() || SaveWholeLocked(); }

// Puts the appended lines on disk. Appends are not flushed one by one (a disk flush per
// line would cost more than the line), so this comes once, when the log is closed.
// Caller holds g_logLock. False when the file cannot be flushed.
bool FlushFileLocked() { return FlushFileAt(LogFileName()); }

// A log that could not be archived or read would be replaced by the first save of this
// session. Move it aside instead, so its content survives and the new log starts clean.
void KeepUnreadableLog(const std::string& logFile) {
  std::error_code ec;
  fs::rename(logFile, UniqueFileName(LogFolder() + "pmr.log.unreadable"), ec);
}

}  // namespace

std::string LogFolder() { return AppDataFolder() + "logfiles/"; }

std::string LogFileName() { return LogFolder() + "pmr.log"; }

std::string LogDateTimeText(int year, int month, int day, int hour, int minute, int second) {
  char buf[64];
  int yy = ((year % 100) + 100) % 100;
  if (hour == 0 && minute == 0 && second == 0) {
    std::snprintf(buf, sizeof buf, "%d-%d-%02d", day, month, yy);
  } else {
    std::snprintf(buf, sizeof buf, "%d-%d-%02d %02d:%02d:%02d", day, month, yy, hour, minute,
                  second);
  }
  return buf;
}

void SetLogClock(std::function<LogClockTime()> clock) {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_clock = std::move(clock);
}

void OpenLog() {
  std::vector<std::string> boxes;  // shown in order once the lock is released
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logLines = std::make_unique<LineText>();
    g_fileHolds.reset();
    const std::string logFile = LogFileName();
    const std::string archiveFolder = LogFolder() + "archive/";
    const std::vector<std::string> fileList{logFile};

    // Not reported here: the next write of the file reports a missing folder.
    ForceDirectories(LogFolder());
    ForceDirectories(archiveFolder);

    std::error_code ec;
    if (fs::exists(fs::symlink_status(logFile, ec))) {
      bool failed = false;
      // A size that cannot be taken counts as small: loading is tried and reports it.
      std::uintmax_t size = fs::file_size(logFile, ec);
      if (!ec && size > static_cast<std::uintmax_t>(LogArchiveSize)) {
        try {
          std::string archiveFile = UniqueFileName(archiveFolder + "pmr.log.zip");
          ZipFiles(archiveFile, fileList);
          g_logLines->Add("[" + NowText() + "] Archived " + std::to_string(size) +
                          " Bytes in " + archiveFile);
          // Written once as the new line and once more as the archiving's own write of the
          // fresh log; each failed write shows its box.
          if (!SaveWholeLocked()) boxes.push_back(SavingBoxText());
          if (!SaveWholeLocked()) boxes.push_back(SavingBoxText());
        } catch (...) {
          failed = true;
        }
      }
      if (!failed) {
        try {
          std::string bytes;
          std::optional<FileStamp> read;
          if (!ReadFileIfExists(logFile, bytes, &read)) throw std::runtime_error("gone");
          // Lines are appended to a file only when it is the list's text byte for byte;
          // other line endings are written whole with the next line.
          const bool asText = read && LineText::InLineForm(bytes);
          *g_logLines = LineText::FromFileText(std::move(bytes));
          g_fileHolds = asText ? read : std::nullopt;
        } catch (...) {
          failed = true;
        }
      }
      if (failed) {
        boxes.push_back(LoadingBoxText());
        KeepUnreadableLog(logFile);
        g_fileHolds.reset();
      }
    } else if (!SaveWholeLocked()) {
      boxes.push_back(SavingBoxText());
    }

    // Reaches the file with the next line written.
    g_logLines->Add(RepeatChar('=', kSeparatorLength));
  }
  for (const std::string& text : boxes) ShowErrorBox(text);
}

namespace {

// Adds one line and writes it to the file under the lock; the saving box follows after
// release.
void AddLine(const std::function<std::string()>& makeLine) {
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!g_logLines) return;  // closed: there is no list to add to
    g_logLines->Add(makeLine());
    failed = !WriteFileLocked();
  }
  if (failed) ShowErrorBox(SavingBoxText());
}

}  // namespace

void WriteLog(const std::string& first, const std::string& second) {
  AddLine([&] { return "[" + NowText() + "] " + first + " " + second; });
}

void EndLogBlock() {
  AddLine([] { return RepeatChar(LogSeparatorChar, kSeparatorLength); });
}

void SaveLog() {
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!g_logLines) return;
    failed = !SaveWholeLocked();
  }
  if (failed) ShowErrorBox(SavingBoxText());
}

void CloseLog() {
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!g_logLines) return;
    // Writes only what the file lacks: nothing after a last line that reached it, the
    // whole list after a write that failed.
    failed = !WriteFileLocked() || !FlushFileLocked();
    g_logLines.reset();
    g_fileHolds.reset();
  }
  if (failed) ShowErrorBox(SavingBoxText());
}

std::vector<std::string> CopyLogLines() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_logLines ? g_logLines->Lines() : std::vector<std::string>();
}

std::string CopyLogText() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_logLines ? g_logLines->Text() : std::string();
}

void SetErrorBoxHandler(ErrorBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_boxLock);
  g_boxHandler = std::move(handler);
}

void ShowErrorBox(const std::string& text) {
  ErrorBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_boxLock);
    handler = g_boxHandler;
  }
  if (handler) {
    handler(text);
  } else {
    std::cerr << text << std::endl;
  }
}
