#include "DiskSync.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "ClosingDescriptor.h"

namespace {

DiskSync g_realSync;
// Read by the install run's worker thread too.
std::atomic<DiskSync*> g_sync{&g_realSync};

// Flushes what path names, opened read-only (fsync and syncfs need no write access).
bool OpenAndFlush(const std::string& path, DiskSync::Kind kind, int extraFlags) {
  const std::string name = path.empty() ? std::string(".") : path;
  // The flush has answered once the close comes; the close keeps the flush's errno.
  const ClosingDescriptor fd(
      ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags));
  if (fd.get() < 0) return false;
  return g_sync.load()->Flush(fd.get(), kind, path);
}

}  // namespace

bool DiskSync::Flush(int fd, Kind kind, const std::string&) {
  for (;;) {
    const int rc = kind == Kind::kFileSystem ? ::syncfs(fd) : ::fsync(fd);
    if (rc == 0) return true;
    if (errno != EINTR) return false;
  }
}

void UseDiskSync(DiskSync* sync) { g_sync = sync ? sync : &g_realSync; }

bool FlushFile(int fd, const std::string& path) {
  return g_sync.load()->Flush(fd, DiskSync::Kind::kFile, path);
}

bool FlushFileAt(const std::string& path) {
  return OpenAndFlush(path, DiskSync::Kind::kFile, 0);
}

bool FlushFolder(const std::string& folder) {
  return OpenAndFlush(folder, DiskSync::Kind::kFolder, O_DIRECTORY);
}

bool FlushFileSystemOf(const std::string& path) {
  return OpenAndFlush(path, DiskSync::Kind::kFileSystem, 0);
}
