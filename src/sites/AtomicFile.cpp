#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "ClosingDescriptor.h"
#include "DiskSync.h"

const char* const kSaveTemporaryInfix = ".tmp-";

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(err));
}

std::string ParentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool IsWorkName(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kWorkNameRandomLength &&
         name.substr(0, prefix.size()) == prefix &&
         name.find_first_not_of(kWorkNameLetters, prefix.size()) == std::string_view::npos;
}

namespace {

// Tries names infix + six random letters in the folder of base until create (which makes
// the entry, failing with EEXIST when the name is taken) answers anything but that.
template <class Create>
auto CreateUniquely(const std::string& base, const char* infix, std::string& name,
                    Create create) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 rng(std::random_device{}() ^
                                   static_cast<unsigned long long>(
                                       std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long r = rng() ^ (static_cast<unsigned long long>(counter++) << 40);
    std::string suffix(kWorkNameRandomLength, 'x');
    for (char& c : suffix) {
      c = kWorkNameLetters[r % kWorkNameLetters.size()];
      r /= kWorkNameLetters.size();
    }
    name = ParentOf(base) + infix + suffix;
    const auto made = create(name);
    if (made >= 0 || errno != EEXIST) return made;
  }
  errno = EEXIST;
  return decltype(create(name))(-1);
}

}  // namespace

int CreateUniqueBeside(const std::string& base, const char* infix, std::string& name) {
  return CreateUniquely(base, infix, name, [](const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  });
}

bool CreateUniqueFolderBeside(const std::string& base, const char* infix, std::string& name) {
  return CreateUniquely(base, infix, name, [](const std::string& path) {
           return ::mkdir(path.c_str(), 0700);
         }) == 0;
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) Fail("Cannot follow link", path, errno);
    if (static_cast<std::size_t>(n) >= target.size()) continue;  // grew meanwhile: again
    target.resize(static_cast<std::size_t>(n));
    current = !target.empty() && target.front() == '/' ? target : ParentOf(current) + target;
  }
  Fail("Cannot follow link", path, ELOOP);
}

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : path_(path), target_(FollowLinks(path)) {
  fd_ = CreateUniqueBeside(target_, kSaveTemporaryInfix, temporary_);
  if (fd_ < 0) Fail("Cannot create file", path_, errno);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool AtomicFileWriter::Append(std::string_view bytes) {
  if (fd_ < 0 || failure_ != 0) return false;
  if (!WriteAllBytes(fd_, bytes)) {
    failure_ = errno;
    return false;
  }
  size_ += bytes.size();
  return true;
}

void AtomicFileWriter::Commit(FileStamp* written) {
  if (fd_ < 0) Fail("Cannot write file", path_, EBADF);
  if (failure_ != 0) Fail("Cannot write file", path_, failure_);
  if (!FlushFile(fd_, temporary_)) Fail("Cannot write file", path_, errno);
  // The stamp of the new file; the rename keeps its inode.
  struct stat st {};
  if (written && ::fstat(fd_, &st) != 0) Fail("Cannot write file", path_, errno);
  // The close of a file just written can still report a failed write: it is checked.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Cannot write file", path_, errno);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
    Fail("Cannot replace file", path_, errno);
  temporary_.clear();  // it is the file now
  // The rename itself lasts only once the folder is on disk. When that fails the new file
  // is in place already (the old one is gone either way), but may not outlast a crash: the
  // save is reported as failed, as one whose file could not be flushed.
  if (!FlushFolder(ParentOf(target_))) Fail("Cannot write file", path_, errno);
  if (written) *written = {st.st_dev, st.st_ino, size_};
}

void SaveFileAtomically(const std::string& path, std::string_view bytes, FileStamp* written) {
  AtomicFileWriter file(path);
  file.Append(bytes);  // a failed write is reported by Commit, with its reason
  file.Commit(written);
}

namespace {

// The errno of OpenRegularFileForReading for a path that names neither a regular file nor
// a folder; open() itself never answers it for these flags.
constexpr int kNotRegular = EINVAL;

int RefusalOf(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : kNotRegular; }

}  // namespace

int OpenRegularFileForReading(const std::string& path) {
  // Looked at before the open: opening a device can already act on it (a terminal, a tape).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = RefusalOf(st);
    return -1;
  }
  // O_NONBLOCK: a named pipe put in the file's place between the look and the open must
  // not make the open wait for a writer; a regular file ignores the flag. The look is
  // repeated on what was opened.
  ClosingDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return -1;
  if (::fstat(fd.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = RefusalOf(st);
    return -1;
  }
  return fd.release();
}

bool ReadFileIfExists(const std::string& path, std::string& bytes,
                      std::optional<FileStamp>* read) {
  const int opened = OpenRegularFileForReading(path);
  if (opened < 0) {
    if (errno == ENOENT) return false;
    if (errno == kNotRegular)
      throw std::runtime_error("Cannot read file \"" + path + "\": not a regular file");
    Fail("Cannot open file", path, errno);
  }
  const ClosingDescriptor fd(opened);
  // Read straight into a string of the file's size: a large database is not copied
  // through a buffer nor moved by the string's growth. The room for one more block, which
  // the read that finds the end needs, is there from the start, or finding the end would
  // copy the whole file once more.
  constexpr std::size_t kBlock = 65536;
  std::string data;
  struct stat st {};
  try {
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      data.reserve(static_cast<std::size_t>(st.st_size) + kBlock);
      data.resize(static_cast<std::size_t>(st.st_size));
    }
  } catch (const std::exception&) {
    // A file larger than memory (a sparse one, say) is one that cannot be read.
    Fail("Cannot read file", path, ENOMEM);
  }
  std::size_t have = 0;
  for (;;) {
    if (have == data.size()) data.resize(have + kBlock);  // the file grew, or no size known
    ssize_t n = ::read(fd.get(), data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Cannot read file", path, errno);
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (read) {
    // The file that was read, with the bytes that were read from it.
    struct stat done {};
    read->reset();
    if (::fstat(fd.get(), &done) == 0 && S_ISREG(done.st_mode))
      *read = FileStamp{done.st_dev, done.st_ino, have};
  }
  data.resize(have);
  bytes = std::move(data);
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  std::string data;
  if (!ReadFileIfExists(path, data)) Fail("Cannot open file", path, ENOENT);
  return data;
}

void LinkOrCopyFile(const std::string& path, const std::string& backup) {
  const std::string source = FollowLinks(path);
  // Linked under a temporary name first, then renamed: rename replaces an existing backup
  // in one step, where link() would refuse it.
  std::string tmp;
  if (ClosingDescriptor fd(CreateUniqueBeside(backup, kSaveTemporaryInfix, tmp)); fd.get() < 0)
    Fail("Cannot create file", backup, errno);
  ::unlink(tmp.c_str());
  if (::link(source.c_str(), tmp.c_str()) != 0) {
    // The file system has no hard links (or not across these folders): copy the bytes.
    SaveFileAtomically(backup, ReadWholeFile(source));
    return;
  }
  if (std::rename(tmp.c_str(), backup.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail("Cannot replace file", backup, err);
  }
  // Where the backup already was a name of this very file, the rename did nothing (and
  // succeeded): the temporary name still stands beside it, as a third name of the file.
  struct stat left {}, kept {};
  if (::lstat(tmp.c_str(), &left) == 0 && ::lstat(backup.c_str(), &kept) == 0 &&
      left.st_dev == kept.st_dev && left.st_ino == kept.st_ino)
    ::unlink(tmp.c_str());
  // The new name is on disk only with its folder.
  if (!FlushFolder(ParentOf(backup))) Fail("Cannot write file", backup, errno);
}

bool ForceDirectories(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}
