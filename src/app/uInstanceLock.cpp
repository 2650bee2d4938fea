#include "uInstanceLock.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long a start goes on meeting lock files that come and go (other copies starting on
// the folder at the same moment) before it counts the folder as taken.
constexpr auto kTakeOver = std::chrono::seconds(2);
// How long a start waits for another that is removing an entry from the lock's place.
// That takes a few system calls; a start that holds it longer was stopped, and must not stop
// every later start with it.
constexpr auto kFolderWait = std::chrono::seconds(2);
constexpr auto kFolderPoll = std::chrono::milliseconds(2);

// O_NONBLOCK: should the entry turn into a named pipe between looking and opening, the open
// does not wait for a writer. O_NOCTTY: nor does a terminal become ours.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Try { Got, Held, Failed };

// flock(LOCK_EX) without waiting; errno tells why it failed.
Try LockNow(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::Got;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Try::Held : Try::Failed;
  }
}

}  // namespace

InstanceLock::InstanceLock(const std::string& folder, const std::string& name) : name_(name) {
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may not be listed can still hold the lock; only it cannot be flocked.
  if (folder_ < 0) folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ >= 0) state_ = Take();
}

InstanceLock::~InstanceLock() {
  if (held_ >= 0) {
    // Still held while it goes, so no start can take it over in between and lose it again.
    // A stale file kept where nothing may be removed stays.
    if (StillNamed(held_)) ::unlinkat(folder_, name_.c_str(), 0);
    ::close(held_);
  }
  if (folder_ >= 0) ::close(folder_);
}

InstanceLock::State InstanceLock::Take() {
  const auto giveUp = Clock::now() + kTakeOver;
  while (Clock::now() < giveUp) {
    struct stat st {};
    Step step;
    if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return State::Unavailable;
      step = Create();
    } else if (S_ISREG(st.st_mode)) {
      step = JudgeRegularFile();
    } else {
      // A copy only ever makes a regular file: anything else there is no copy's lock. It is
      // never opened, only removed.
      if (!RemoveOtherEntry(st.st_dev, st.st_ino, st.st_mode)) return State::Unavailable;
      step = Step::Again;
    }
    switch (step) {
      case Step::Held: return State::Held;
      case Step::HeldByAnother: return State::HeldByAnother;
      case Step::Unavailable: return State::Unavailable;
      case Step::Again: break;
    }
  }
  return State::HeldByAnother;
}

InstanceLock::Step InstanceLock::Create() {
  const int fd = ::openat(folder_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
  if (fd < 0) return errno == EEXIST ? Step::Again : Step::Unavailable;
  // Readable by everyone whatever the umask: a later start of another user (one with sudo,
  // or without it after one) must be able to judge it.
  static_cast<void>(::fchmod(fd, 0644));
  switch (LockNow(fd)) {
    case Try::Got:
      break;
    case Try::Held:
      // Another start took it over before this one locked it: that start keeps the folder.
      ::close(fd);
      return Step::Again;
    case Try::Failed:
      // A file system without locks: no guard at all. The file is this start's own.
      if (StillNamed(fd)) ::unlinkat(folder_, name_.c_str(), 0);
      ::close(fd);
      return Step::Unavailable;
  }
  // Removed in between by a copy that does not keep to this order (an older one).
  if (!StillNamed(fd)) {
    ::close(fd);
    return Step::Again;
  }
  WriteId(fd);
  held_ = fd;
  return Step::Held;
}

InstanceLock::Step InstanceLock::JudgeRegularFile() {
  int fd = ::openat(folder_, name_.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) {
    // Gone or turned into something else meanwhile: judged again. Any other failure (no
    // read right): it cannot be judged, and so it is left alone.
    return errno == ENOENT || errno == ELOOP || errno == ENXIO ? Step::Again
                                                                : Step::Unavailable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Step::Again;
  }
  Try got = LockNow(fd);
  if (got == Try::Failed && errno == EBADF) {
    // A file system that locks a file exclusively only through a descriptor that may write
    // (NFS, where flock becomes a lock on the server).
    const int writable = ::openat(folder_, name_.c_str(), O_WRONLY | kOpenFlags);
    struct stat same {};
    if (writable >= 0 && ::fstat(writable, &same) == 0 && SameFile(same, st)) {
      ::close(fd);
      fd = writable;
      got = LockNow(fd);
    } else if (writable >= 0) {
      ::close(writable);
    }
  }
  switch (got) {
    case Try::Got:
      break;
    case Try::Held: {
      // A living process holds it, unless it has just given it back and removed it.
      const bool named = StillNamed(fd);
      ::close(fd);
      return named ? Step::HeldByAnother : Step::Again;
    }
    case Try::Failed:
      ::close(fd);
      return Step::Unavailable;
  }
  // Given back, or taken over and replaced, between the open and the lock.
  if (!StillNamed(fd)) {
    ::close(fd);
    return Step::Again;
  }
  return TakeOver(fd);
}

// fd is the stale file, flocked by this process and still named: nobody else can remove or
// take it now.
InstanceLock::Step InstanceLock::TakeOver(int fd) {
  // One that may be written simply becomes this process's lock; not one with other names
  // too, whose other names are not the lock's to rewrite.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_nlink == 1 && WriteId(fd)) {
    held_ = fd;
    return Step::Held;
  }
  // One that may not (another user's, mode 0444) is replaced by a file of this process's own
  // where the folder allows, which the next start of this user can take over in turn.
  if (::unlinkat(folder_, name_.c_str(), 0) == 0) {
    ::close(fd);
    return Step::Again;
  }
  // Nothing may be removed here (a folder that may not be written, a read-only mount): the
  // stale file stays as it is, and holding its flock is this process's lock.
  held_ = fd;
  return Step::Held;
}

bool InstanceLock::RemoveOtherEntry(dev_t dev, ino_t ino, mode_t mode) {
  // A folder may hold the user's files: never removed.
  if (S_ISDIR(mode)) return false;
  // Without the folder's lock two starts could both remove "the" entry, the second one the
  // lock the first has just made in its place.
  if (!LockFolder()) return false;
  struct stat now {};
  bool ok = true;
  if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
    // Only the entry that was judged; whatever stands there instead is judged again.
    if (now.st_dev == dev && now.st_ino == ino && (now.st_mode & S_IFMT) == (mode & S_IFMT))
      ok = ::unlinkat(folder_, name_.c_str(), 0) == 0;
  } else {
    ok = errno == ENOENT;
  }
  ::flock(folder_, LOCK_UN);
  return ok;
}

bool InstanceLock::LockFolder() {
  const auto giveUp = Clock::now() + kFolderWait;
  for (;;) {
    switch (LockNow(folder_)) {
      case Try::Got:
        return true;
      case Try::Failed:
        return false;  // a folder opened only by its path, a file system without such locks
      case Try::Held:
        break;
    }
    if (Clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(kFolderPoll);
  }
}

bool InstanceLock::StillNamed(int fd) const {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 &&
         ::fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(opened, named);
}

// The holder's process id, program and host, one a line, as QLockFile wrote them; for people
// only, it decides nothing. False when the file may not be written.
bool InstanceLock::WriteId(int fd) const {
  int out = fd;
  if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    out = ::openat(folder_, name_.c_str(), O_WRONLY | kOpenFlags);
    struct stat a {}, b {};
    if (out >= 0 && (::fstat(out, &a) != 0 || ::fstat(fd, &b) != 0 || !SameFile(a, b))) {
      ::close(out);
      return false;
    }
    if (out < 0) return false;
  }
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::string id = std::to_string(::getpid()) + "\npellmarch\n" + host + "\n";
  bool written = ::ftruncate(out, 0) == 0;
  for (std::size_t at = 0; written && at < id.size();) {
    const ssize_t n = ::pwrite(out, id.data() + at, id.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else at += static_cast<std::size_t>(n);
  }
  if (out != fd) ::close(out);
  return written;
}
