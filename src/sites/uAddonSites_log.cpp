// The activity log: dated lines kept in memory and written whole to logfiles/pmr.log after
// every line, a large old log zipped away at start, and the error boxes of this subsystem.
//
// The main thread and a worker thread both write the log, and the about window copies it,
// so one lock guards the line list and the file. Error boxes may block until the user
// closes them (the window marshals them to the main thread), so they are never shown while
// the lock is held: failures are noted under the lock and shown after it is released.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "AppFolder.h"
#include "AtomicFile.h"
#include "uAddonSites.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeparatorLength = 60;

std::mutex g_logLock;
// Exists only while the log is open.
std::unique_ptr<std::vector<std::string>> g_logLines;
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

// Writes the whole list, each line ended by LF. Caller holds g_logLock. False on failure.
bool SaveLocked(const std::vector<std::string>& lines) {
  try {
    if (!ForceDirectories(LogFolder())) return false;
    std::string text;
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 1;
    text.reserve(size);
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
    }
    // Written whole after every line: a flush to disk each time would cost more than the
    // line's own work. The rename still keeps the log whole.
    SaveFileAtomically(LogFileName(), text, /*flushToDisk=*/false);
    return true;
  } catch (...) {
    return false;
  }
}

// CR, LF and CR LF each end a line; a last line without an ending still counts.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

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
    g_logLines = std::make_unique<std::vector<std::string>>();
    std::vector<std::string>& lines = *g_logLines;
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
          lines.push_back("[" + NowText() + "] Archived " + std::to_string(size) +
                          " Bytes in " + archiveFile);
          // Written once as the new line and once more as the archiving's own write of the
          // fresh log; each failed write shows its box.
          if (!SaveLocked(lines)) boxes.push_back(SavingBoxText());
          if (!SaveLocked(lines)) boxes.push_back(SavingBoxText());
        } catch (...) {
          failed = true;
        }
      }
      if (!failed) {
        try {
          lines = SplitLines(ReadWholeFile(logFile));
        } catch (...) {
          failed = true;
        }
      }
      if (failed) {
        boxes.push_back(LoadingBoxText());
        KeepUnreadableLog(logFile);
      }
    } else if (!SaveLocked(lines)) {
      boxes.push_back(SavingBoxText());
    }

    // Reaches the file with the next line written.
    lines.push_back(RepeatChar('=', kSeparatorLength));
  }
  for (const std::string& text : boxes) ShowErrorBox(text);
}

namespace {

// Adds one line and writes the file under the lock; the saving box follows after release.
void AddLine(const std::function<std::string()>& makeLine) {
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!g_logLines) return;  // closed: there is no list to add to
    g_logLines->push_back(makeLine());
    failed = !SaveLocked(*g_logLines);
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
    failed = !SaveLocked(*g_logLines);
  }
  if (failed) ShowErrorBox(SavingBoxText());
}

void CloseLog() {
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!g_logLines) return;
    failed = !SaveLocked(*g_logLines);
    g_logLines.reset();
  }
  if (failed) ShowErrorBox(SavingBoxText());
}

std::vector<std::string> CopyLogLines() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_logLines ? *g_logLines : std::vector<std::string>();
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
