#pragma once
// The lock file of one folder, taken by one process at a time: the guard under
// SingleInstance. Plain POSIX, no Qt.
//
// Who holds the lock: the process that holds flock(LOCK_EX) on the file the lock's name
// names, for as long as that descriptor stays open. Nothing else decides: not what the file
// says, not its age, owner or mode. A file nobody holds is stale and is taken over at once.
// Copies of the program that took their lock through QLockFile held it the same way, so they
// are recognised too.
//
// Judging needs no write right (the file is opened read-only) and reads nothing: only a
// regular file is ever opened, so a named pipe, a device or a link in the lock's place
// cannot stop or feed the start. Such an entry is no lock of any copy.
//
// Only the file that was judged is ever removed. A stale file is removed only while this
// process holds its flock and the name still names it; a starting copy that has just made
// its file but not yet locked it may lose it so to another start, finds it held when it
// tries its own lock, and is turned away, so one of them keeps the folder. An entry that is
// not a regular file has no flock to hold: it is removed under a short flock on the folder
// itself, which the starts that meet such an entry take in turn, waited for no longer than
// a moment.
//
// Where the stale file may not be written or removed (another user's, mode 0444, a folder
// that may not be written, a read-only mount) its flock alone is this process's lock. Where
// nothing can be judged, removed or made, the lock is Unavailable and nothing is removed.
#include <string>

#include <sys/types.h>

class InstanceLock {
 public:
  enum class State {
    Held,           // this process holds the lock until the object goes
    HeldByAnother,  // a living process holds it
    Unavailable,    // no lock can be judged or made here
  };

  // Takes the lock named `name` in the folder `folder` (which must exist).
  InstanceLock(const std::string& folder, const std::string& name);
  // Gives a held lock back: its file is removed while still held, if the name still names it.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State state() const { return state_; }

 private:
  enum class Step { Held, HeldByAnother, Unavailable, Again };

  State Take();
  Step Create();
  Step JudgeRegularFile();
  Step TakeOver(int fd);
  bool RemoveOtherEntry(dev_t dev, ino_t ino, mode_t mode);
  bool LockFolder();
  bool StillNamed(int fd) const;
  bool WriteId(int fd) const;

  std::string name_;
  int folder_ = -1;
  int held_ = -1;
  State state_ = State::Unavailable;
};
