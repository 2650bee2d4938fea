#pragma once
// One copy of the program per application folder. Two copies on the same folder would each
// load addondb.xml and save their own list over the other's, and rewrite the log in turn, so
// a second start is turned away before it reads or writes any of the program's files: it asks
// the running copy to come to the front, says that the program is already running, and ends.
//
// The guard is the lock file pellmarch.lock in the application folder (InstanceLock). A
// running copy holds a native file lock on it for as long as it lives, and that alone decides:
// a start is turned away only while a living process holds that lock. Any other lock file is
// taken over at once, whatever it says (the id of a copy that crashed or was killed, a process
// id that now belongs to another program or to a copy on another folder, the host name of
// another machine, or of this one before it was renamed), whoever owns it and whatever its
// mode; where it may not be replaced, holding its lock is this copy's guard. Anything else in
// its place (a named pipe, a link, a device) is no lock: it is never read, and it is removed.
// Starts that meet one stale lock at the same moment take it in turn: one of them keeps the
// folder. Where no lock can be judged or made (no lock file in a folder that refuses writing,
// a file that may not even be read, a folder in the lock's place) the start goes on unguarded.
//
// The running copy also listens on a local socket named after the folder, in the user's
// runtime folder (the temporary folder when there is no usable one), through which a later
// start asks it to bring its window forward.
#include <QString>

#include <functional>
#include <memory>

class InstanceLock;
class QLocalServer;
class QWidget;

class SingleInstance {
 public:
  enum class Outcome {
    First,           // the lock is this copy's, held until the object goes
    AlreadyRunning,  // another living copy holds it
    Unguarded,       // no lock could be judged or made (no folder, no permission)
  };

  // Takes the lock of the folder (ending in "/"), creating the folder when it is missing.
  // Nothing else is written, and nothing at all when another copy holds the lock.
  explicit SingleInstance(const QString& appFolder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Outcome outcome() const { return outcome_; }

  // The running copy: calls onRaise on the main thread whenever a later start asks for the
  // window. False when the channel could not be opened (later starts then only show their
  // box).
  bool ListenForRaise(std::function<void()> onRaise);

  // A turned-away start: asks the running copy to bring its window forward; false when it
  // could not be reached within timeoutMs (a channel nobody listens on answers at once).
  bool AskRunningCopyToRaise(int timeoutMs = 2000) const;

  static QString LockFileName();  // "pellmarch.lock"
  // The name of the raise channel of a folder: the same for every spelling of its path.
  static QString ChannelName(const QString& appFolder);
  // Where that channel's socket lives: in the runtime folder, else the temporary folder;
  // empty when there is no such place.
  static QString ChannelPath(const QString& appFolder);

 private:
  QString folder_;
  std::unique_ptr<InstanceLock> lock_;
  Outcome outcome_ = Outcome::Unguarded;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onRaise_;
};

// Shows the window, un-minimised, above the others and active.
void BringToFront(QWidget* window);

// The text of the box of a turned-away start: in the language of config.ini, which is only
// read (English when the file cannot be read or names a language without a catalogue).
QString AlreadyRunningText();

// What a second start does: asks the running copy to raise its window, shows the box
// (through the dialog seam) and answers the program's exit code.
int TurnAwaySecondCopy(const SingleInstance& instance);
