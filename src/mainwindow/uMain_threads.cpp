#include "uMain_threads.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <optional>

#include "AddonFields.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uMain.h"
#include "ulanguage.h"

// ---------------------------------------------------------------- progress texts
std::string PercentText(int64_t i, int64_t n) {
  // Floating point as the display always had it: 1 of 8 is 12.5 and shows 13.
  const double percent = static_cast<double>(i) / (static_cast<double>(n) * 0.01);
  return std::to_string(static_cast<int64_t>(std::floor(percent + 0.5))) + " %";
}

std::string TimeLeftText(int32_t i, int32_t n, int64_t elapsedMs) {
  if (i < 2) return std::string();
  // Every row before this one counts, selected or not, and so does every row from here on.
  const int64_t per = elapsedMs / (i - 1);
  const uint64_t left = static_cast<uint64_t>(per) * static_cast<uint64_t>(n - i + 1);
  if (left > 60000) {
    const uint64_t minutes = left / 60000;
    const uint64_t seconds = left / 1000 - minutes * 60;
    return "   (" + std::to_string(minutes) + " min, " + std::to_string(seconds) + " s)";
  }
  // Halves go to the even number (2.5 s shows 2, 3.5 s shows 4): the default rounding mode.
  const double seconds = std::nearbyint(static_cast<double>(left) / 1000.0);
  return "   (" + std::to_string(static_cast<int64_t>(seconds)) + " s)";
}

std::string CheckProgressText(int32_t i, int32_t n, int64_t elapsedMs) {
  return PercentText(i, n) + TimeLeftText(i, n, elapsedMs);
}

// ---------------------------------------------------------------- the thread pattern
TAddUpdThread::TAddUpdThread() {
  setStackSize(4194304);
  // The thread object lives on the main thread, so this runs there once run() has returned.
  connect(this, &QThread::finished, this, [this] { Terminated(); });
}

void TAddUpdThread::Start() { start(); }

void TAddUpdThread::run() {
  Execute();
  // Releases everything the worker wrote to the termination handler, which takes the lock.
  std::lock_guard<std::mutex> end(endLock_);
}

void TAddUpdThread::Terminated() {
  { std::lock_guard<std::mutex> end(endLock_); }
  if (OnTerminate) OnTerminate(this);
  deleteLater();
}

namespace {

// Made while the program starts, on the main thread, before any worker exists: a worker only
// ever uses it, so the sanitizer sees its construction happen before every use. It lives as
// long as the program.
TMainThreadCall* const g_mainThreadCall = new TMainThreadCall;

}  // namespace

void RunOnMainThread(const std::function<void()>& f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  g_mainThreadCall->Run(f);
}

void TMainThreadCall::Run(const std::function<void()>& f) {
  std::lock_guard<std::mutex> turn(turn_);
  std::unique_lock<std::mutex> lock(lock_);
  pending_ = &f;
  finished_ = false;
  lock.unlock();
  QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
  lock.lock();
  done_.wait(lock, [this] { return finished_; });
}

void TMainThreadCall::RunPending() {
  const std::function<void()>* call = nullptr;
  {
    std::lock_guard<std::mutex> lock(lock_);
    call = pending_;
    pending_ = nullptr;
  }
  // The worker waits for the end of the call whatever happens inside it.
  try {
    if (call) (*call)();
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    finished_ = true;
  }
  done_.notify_one();
}

void TAddUpdThread::ShowStatus() {
  if (OnShowStatus)
    OnShowStatus(CurrPosValue, QString::fromStdString(AddonStatusValue),
                 QString::fromStdString(AddonNameValue),
                 QString::fromStdString(AddonProgressValue));
}

void TAddUpdThread::ReportStatus() {
  Synchronize([this] { ShowStatus(); });
}

void TAddUpdThread::ShowWorkerError(const char* text) {
  Synchronize([text] { Ask::error(Form1, QStringLiteral("Error"), QString::fromLatin1(text)); });
}

// ---------------------------------------------------------------- check run
TChkAddUpdThread::TChkAddUpdThread(bool CreateSuspended) {
  if (!CreateSuspended) Start();
}

namespace {

// The log line for a field the check needed and did not read: a page that could not be read,
// one that was read and did not hold the field, or an archive whose link the download page
// held and whose request failed (then the line names the link).
struct NotRead {
  const char* key;
  std::string text;
};

NotRead WhyNotRead(const FieldRead& read, const char* notOnPageKey, const std::string& address) {
  switch (read.outcome) {
    case FieldOutcome::NotOnPage:
      return {notOnPageKey, address};
    case FieldOutcome::ArchiveUnreadable:
      return {"LangStatLogArchiveUnreadable", read.archive};
    default:
      return {"LangStatLogPageUnreadable", address};
  }
}

}  // namespace

// A row whose pages tell nothing about the addon keeps the version and link last stored (the
// ones installed, or still to be installed), is marked "Error" and is not counted, and the
// next check reads it again. The status from before the first failed read stays with the
// row, so a later good read that finds nothing new gives it back: after an outage an
// up-to-date row is "Ok" again and is not offered for installing. The database stores that
// status for such a row (see StoredStatus), so this holds after a restart too.
void TChkAddUpdThread::MarkError(TAddonRow& row, const char* logKey, const std::string& text) {
  WriteLog("    " + LangUtf8(logKey), text);
  if (row[7] != "Error") row[StatusBeforeErrorField] = row[7];
  row[7] = "Error";
}

// A row that found its version: counted, logged and marked as one to install.
void TChkAddUpdThread::MarkNew(TAddonRow& row, const std::string& version,
                               const std::string& link) {
  ++RunCount;
  WriteLog("    " + LangUtf8("LangStatLogNewAddVer") + version,
           "(" + LangUtf8("LangStatWas") + ": " + row[4] + ")");
  row[4] = version;
  row[5] = link;
  WriteLog("    Download-URL: ", row[5]);
  row[7] = "New";
  row[StatusBeforeErrorField].clear();
}

// What counts as read is the rule of AddonFields: a field not read never replaces a stored
// value. A healthy row costs its version page alone; the rest is read where the row needs
// it: the link for a new version, for a link the row lacks and after an installation from
// the stored link failed; the name where the row lacks one. An "Error" row has every field
// read again once its version page is right, so that a value taken from a page that held
// none of the addon's (a site's browser check read while adding) is mended. A new version
// counts only once its download link has been read as well; the status then follows what
// the row holds.
void TChkAddUpdThread::CheckRow(TAddonRow& row, const std::string& address) {
  // No reader knows the address; there is nothing to fetch that could mend the row.
  if (row[2] == kNotAvailable || row[6] == kNotAvailable) {
    MarkError(row, "LangStatLogPageUnreadable", address);
    return;
  }
  const FieldRead version = ReadVersionField(address);
  if (!version.Found()) {
    const NotRead why = WhyNotRead(version, "LangStatLogPageNoVersion", address);
    MarkError(row, why.key, why.text);
    return;
  }
  const bool wasError = row[7] == "Error";
  std::optional<NotRead> missing;  // the first field needed and not read
  if (wasError || row[3] == kNotAvailable) {
    const FieldRead name = ReadNameField(address);
    if (name.Found())
      row[3] = name.value;
    else if (row[3] == kNotAvailable)
      missing = WhyNotRead(name, "LangStatLogPageNoName", address);
  }
  // A stored version of "n/a" differs from every version read: it was never known.
  const bool changed = version.value != row[4];
  const bool linkNeeded =
      changed || row[5] == kNotAvailable || !row[InstallFailedField].empty();
  std::string link = row[5];
  if (linkNeeded || wasError) {
    const FieldRead read = ReadLinkField(address);
    if (read.Found()) {
      link = read.value;
      row[InstallFailedField].clear();
    } else if (linkNeeded && !missing) {
      missing = WhyNotRead(read, "LangStatLogPageNoLink", address);
    }
  }
  if (missing) {
    MarkError(row, missing->key, missing->text);
    return;
  }
  // Marked before this session or while being added: whether this version was ever
  // installed is not known, so it is offered, counted and logged as one to install.
  if (changed || (wasError && row[StatusBeforeErrorField].empty())) {
    MarkNew(row, version.value, link);
    return;
  }
  if (link != row[5]) {  // the same version from a link read anew
    row[5] = link;
    WriteLog("    Download-URL: ", row[5]);
  }
  if (!wasError) return;  // nothing new: "Ok" stays "Ok", "New" stays "New"
  row[7] = row[StatusBeforeErrorField];
  row[StatusBeforeErrorField].clear();
}

void TChkAddUpdThread::Execute() {
  try {
    RunCount = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::string menu = "[" + LangUtf8("LangMnuChkAddUpd") + "]";
    WriteLog(menu, LangUtf8("LangStatActStart"));

    const int32_t n = static_cast<int32_t>(AddonList.size()) - 1;
    for (int32_t i = 1; i <= n; ++i) {
      TAddonRow& row = AddonList[i];
      if (row[1] == "1" && row[7] == "Updated") row[7] = "Ok";
    }

    for (int32_t i = 1; i <= n; ++i) {
      TAddonRow& row = AddonList[i];
      if (row[1] != "1") continue;
      const std::string address = row[2];
      const std::string name = row[3];
      const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();

      CurrPosValue = i;
      AddonStatusValue = LangUtf8("LangStatCheckUpdate");
      AddonNameValue = name;
      AddonProgressValue = CheckProgressText(i, n, elapsed);
      WriteLog("  [" + AddonStatusValue + "]",
               "#" + std::to_string(i) + ": " + name + " (" + AddonProgressValue + ").");
      ReportStatus();

      CheckRow(row, address);
    }
  } catch (...) {
    ShowWorkerError("Error in Procedure while checking Array for Addon Updates.");
  }
}

// ---------------------------------------------------------------- install run
TDoAddUpdThread::TDoAddUpdThread(bool CreateSuspended, std::string addonsFolder)
    : addonsFolder_(std::move(addonsFolder)) {
  if (!CreateSuspended) Start();
}

void TDoAddUpdThread::Execute() {
  try {
    RunCount = 0;
    WriteLog("[" + LangUtf8("LangMnuUpdAdd") + "]", LangUtf8("LangStatActStart"));
    // The progress counts every row handled; RunCount only those installed.
    int32_t handled = 0;
    for (std::size_t i = 1; i < AddonList.size(); ++i) {
      TAddonRow& row = AddonList[i];
      if (row[1] != "1" || row[7] != "New") continue;
      ++handled;
      const std::string link = row[5];
      const std::string name = row[3];

      CurrPosValue = handled;
      AddonStatusValue = LangUtf8("LangStatUpdateAddon");
      AddonNameValue = name;
      AddonProgressValue = PercentText(handled, AddonsToUpdate);
      WriteLog("  [" + AddonStatusValue + "]", "#" + std::to_string(handled) + ": " + name +
                                                   " (" + AddonProgressValue + ").");
      ReportStatus();

      if (!InstallAddon(link, addonsFolder_)) {
        WriteLog("    " + LangUtf8("LangStatLogInstallFailed"), link);
        row[InstallFailedField] = "1";  // the next check reads the link again
        continue;
      }
      ++RunCount;
      row[7] = "Updated";
      row[InstallFailedField].clear();
      WriteLog("    Download-URL: ", link);
      WriteLog("    " + LangUtf8("LangStatLogNewAddVer"), row[4]);
    }
  } catch (...) {
    ShowWorkerError("Error in Procedure while use Array to update Addons.");
  }
}
