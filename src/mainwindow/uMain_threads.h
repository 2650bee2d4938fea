#pragma once
// The two worker threads of the main window: the check run (TChkAddUpdThread) and the install
// run (TDoAddUpdThread), and the progress texts they show.
//
// Both follow one pattern. The thread is created suspended; its status event and its
// termination handler are attached before Start(). The worker works on AddonList only and
// reports each step through ShowStatus, which runs on the main thread while the worker waits.
// When the worker body has returned, the termination handler runs on the main thread and the
// thread object frees itself afterwards, so nobody may use the pointer once the handler ran.
//
// The hand-overs between the threads go through std::mutex and std::condition_variable and
// carry nothing through Qt's event queue but the wake-up, so that ThreadSanitizer (which
// cannot see Qt's own futex-based locks) sees every happens-before the program relies on.
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "uAddonTable.h"

// ---------------------------------------------------------------- progress texts
// The percentage of row i of n, rounded half upward and followed by " %" ("33 %").
std::string PercentText(int64_t i, int64_t n);
// The estimate of the time left when row i of n begins, elapsedMs after the run began:
// "   (40 s)" or "   (4 min, 57 s)". Empty for the first row.
std::string TimeLeftText(int32_t i, int32_t n, int64_t elapsedMs);
// The check run's progress text of row i of n: percentage and time left.
std::string CheckProgressText(int32_t i, int32_t n, int64_t elapsedMs);

// ---------------------------------------------------------------- the worker threads
// The status event: position, status text, addon name, progress text.
using TStatusAddUpdEvent =
    std::function<void(int32_t, const QString&, const QString&, const QString&)>;
using TStatusChkAddUpdEvent = TStatusAddUpdEvent;
using TStatusDoAddUpdEvent = TStatusAddUpdEvent;
// The termination handler; it is given the thread that ended.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Runs f on the main thread and returns once it has run there; on the main thread itself (or
// without an application object) f simply runs. A worker waits meanwhile; calls from several
// threads take turns. Only a wake-up goes through Qt's event queue (queued by method name, so
// it is built inside Qt); the call itself and its end travel under std locks.
void RunOnMainThread(const std::function<void()>& f);

class TMainThreadCall : public QObject {
  Q_OBJECT
 public:
  // Any thread but the one this object lives on.
  void Run(const std::function<void()>& f);

 private:
  Q_INVOKABLE void RunPending();

  std::mutex turn_;  // one caller at a time
  std::mutex lock_;
  std::condition_variable done_;
  const std::function<void()>* pending_ = nullptr;
  bool finished_ = false;
};

class TAddUpdThread : public QThread {
 public:
  ~TAddUpdThread() override = default;

  // Starts a thread created suspended.
  void Start();

  TStatusAddUpdEvent OnShowStatus;
  TNotifyEvent OnTerminate;

 protected:
  // The thread frees itself after its termination handler has run. The derived classes
  // start it (when not created suspended) once they are complete.
  TAddUpdThread();
  // The worker body; runs on the worker thread.
  virtual void Execute() = 0;
  // Runs f on the main thread (RunOnMainThread) while the worker waits.
  void Synchronize(const std::function<void()>& f) { RunOnMainThread(f); }
  // Calls OnShowStatus with the four fields, on the main thread; the worker waits.
  void ReportStatus();
  // The fixed English error box of the run, on the main thread; the worker waits until
  // it has been closed.
  void ShowWorkerError(const char* text);

  int32_t CurrPosValue = 0;
  std::string AddonStatusValue;
  std::string AddonNameValue;
  std::string AddonProgressValue;

 private:
  void run() override;
  void ShowStatus();   // main thread
  void Terminated();   // main thread, once run() has returned
  // Marks the end of the worker body for the main thread.
  std::mutex endLock_;
};

class TChkAddUpdThread : public TAddUpdThread {
 public:
  explicit TChkAddUpdThread(bool CreateSuspended);

 protected:
  void Execute() override;

 private:
  // Reads one selected row's version page and, where the row needs them, its name and
  // download link (an "Error" row, a link that failed to install, a field the row lacks),
  // and records what was read; the row's status follows from that.
  void CheckRow(TAddonRow& row, const std::string& address);
  void MarkError(TAddonRow& row, const char* logKey, const std::string& text);
  void MarkNew(TAddonRow& row, const std::string& version, const std::string& link);
};

class TDoAddUpdThread : public TAddUpdThread {
 public:
  // The AddOns folder is taken when the run starts: the worker does not read the window's
  // globals while the main thread may change them.
  TDoAddUpdThread(bool CreateSuspended, std::string addonsFolder);

 protected:
  void Execute() override;

 private:
  const std::string addonsFolder_;
};
