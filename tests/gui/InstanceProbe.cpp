// pellmarch_instance_probe: the single-instance guard in processes of its own, for the tests
// that need several of them at once or a lock held the way an older copy held it.
//
//   pellmarch_instance_probe starts FOLDER COUNT TRIALS
//     Runs TRIALS trials over the lock file that FOLDER (ending in "/") holds now. In each, the
//     lock is put back as it was (its bytes and mode, this user's) and COUNT processes forked
//     that wait at one gate; once it opens, each takes the guard of FOLDER at the same moment.
//     Prints one line per trial, one letter per process as it answers: F (this one took the
//     folder), A (already running) or U (unguarded); then "+" and the letter of one more
//     start made after all have answered. The processes end only after that, so that every
//     lock taken is still held while the others judge it.
//   pellmarch_instance_probe qlockfile PATH
//     Takes PATH through QLockFile, as copies of the program before the guard's own lock did,
//     prints "held" and holds it until standard input ends.
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "uSingleInstance.h"

namespace {

char Letter(SingleInstance::Outcome outcome) {
  switch (outcome) {
    case SingleInstance::Outcome::First: return 'F';
    case SingleInstance::Outcome::AlreadyRunning: return 'A';
    case SingleInstance::Outcome::Unguarded: return 'U';
  }
  return '?';
}

// Blocks until every writer of fd has closed it.
void WaitForEnd(int fd) {
  char c;
  while (::read(fd, &c, 1) > 0) {
  }
}

// One trial: answers the letters, or "" when the processes could not be run.
std::string Trial(const QString& folder, int count) {
  int gate[2], answers[2], hold[2];
  if (::pipe(gate) != 0 || ::pipe(answers) != 0 || ::pipe(hold) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t child = ::fork();
    if (child < 0) break;
    if (child == 0) {
      ::close(gate[1]);
      ::close(answers[0]);
      ::close(hold[1]);
      WaitForEnd(gate[0]);
      {
        const SingleInstance instance(folder);
        const char letter = Letter(instance.outcome());
        if (::write(answers[1], &letter, 1) != 1) ::_exit(2);
        WaitForEnd(hold[0]);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(answers[1]);
  ::close(hold[0]);
  ::close(gate[1]);  // opens the gate for all at once
  std::string letters;
  char c;
  // Every process answers once; one that ended without its answer ends the reading.
  while (letters.size() < children.size() && ::read(answers[0], &c, 1) == 1) letters += c;
  ::close(answers[0]);
  if (static_cast<int>(letters.size()) == count) {
    // While they all still run: the one that took the folder holds it, so a start now is
    // turned away.
    const SingleInstance later(folder);
    letters += '+';
    letters += Letter(later.outcome());
  }
  ::close(hold[1]);
  bool ended = true;
  for (pid_t child : children) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ended = false;
  }
  return ended && static_cast<int>(children.size()) == count ? letters : std::string();
}

int Starts(const QString& folder, int count, int trials) {
  const std::string lock = QFile::encodeName(folder + SingleInstance::LockFileName()).toStdString();
  struct stat st {};
  std::string bytes;
  {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 2;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
  }
  {
    // Everything the guard touches the first time it runs (the file system layer, the host
    // name, ...) is set up before the processes part, so that all of them reach the lock at
    // the same moment.
    const QTemporaryDir scratch;
    const SingleInstance warmUp(scratch.path() + u'/');
  }
  for (int trial = 0; trial < trials; ++trial) {
    if (trial > 0) {
      ::unlink(lock.c_str());
      const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
          ::fchmod(fd, st.st_mode & 07777) != 0)
        return 2;
      ::close(fd);
    }
    const std::string letters = Trial(folder, count);
    if (letters.empty()) return 2;
    std::printf("%s\n", letters.c_str());
    std::fflush(stdout);
  }
  return 0;
}

int HoldThroughQLockFile(const QString& path) {
  QLockFile lock(path);
  if (!lock.tryLock(0)) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  WaitForEnd(STDIN_FILENO);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "starts") == 0)
    return Starts(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 3 && std::strcmp(argv[1], "qlockfile") == 0)
    return HoldThroughQLockFile(QString::fromLocal8Bit(argv[2]));
  std::fprintf(stderr, "usage: %s starts FOLDER COUNT TRIALS | qlockfile PATH\n", argv[0]);
  return 2;
}
