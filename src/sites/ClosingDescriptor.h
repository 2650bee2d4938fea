#pragma once
// An open file descriptor that is closed on every way out of the scope that holds it, an
// exception included, for the opens whose close can tell nothing that matters (a read, a
// flush that has answered already). The close keeps errno as it was, so a failure that
// was just reported still reads right after the scope ends.
//
// Where the close's answer counts (a write that must be complete on disk), take the
// descriptor back with release() and check that close where it happens.
#include <unistd.h>

#include <cerrno>

class ClosingDescriptor {
 public:
  explicit ClosingDescriptor(int fd) noexcept : fd_(fd) {}
  ~ClosingDescriptor() {
    if (fd_ < 0) return;
    const int err = errno;
    ::close(fd_);
    errno = err;
  }
  ClosingDescriptor(const ClosingDescriptor&) = delete;
  ClosingDescriptor& operator=(const ClosingDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  // Hands the descriptor over to the caller, who closes it.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};
