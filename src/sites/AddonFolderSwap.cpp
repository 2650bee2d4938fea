#include "AddonFolderSwap.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "AtomicFile.h"
#include "ClosingDescriptor.h"
#include "DiskSync.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

const char* const kCopyPrefix = ".pellmarch-copy-";
const char* const kAsidePrefix = ".pellmarch-aside-";
const char* const kRecordPrefix = ".pellmarch-name-";

bool Rename(const fs::path& from, const fs::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// The six letters of a work name of this version (prefix and six letters of the work-name
// alphabet, as FreeWorkName and WriteAsideRecord make them), or "" for any other name: a
// folder of the user's called .pellmarch-copy-mine is no work name.
std::string WorkLetters(const std::string& own, const char* prefix) {
  if (!IsWorkName(own, prefix)) return {};
  return own.substr(own.size() - kWorkNameRandomLength);
}

enum class Entry { kFolder, kFile, kOther };

// What stands at path, a link never followed: the installer makes only real folders and
// plain files in the AddOns folder, so anything else there is not its own.
Entry EntryAt(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Entry::kOther;
  if (S_ISDIR(st.st_mode)) return Entry::kFolder;
  if (S_ISREG(st.st_mode)) return Entry::kFile;
  return Entry::kOther;
}

// A name no entry of dir has at this moment, of the form prefix + six random letters.
// Only this program's one installation at a time makes such names, so it stays free.
std::string FreeWorkName(const fs::path& dir, const char* prefix) {
  std::string name;
  if (ClosingDescriptor fd(CreateUniqueBeside((dir / "x").string(), prefix, name)); fd.get() < 0)
    return {};
  ::unlink(name.c_str());
  return name;
}

// The record that names the addon an aside folder holds: a new file, its bytes and its
// name in the folder flushed to disk before the caller moves the folder aside, so an aside
// folder never exists without its complete record, not even after the machine stopped.
// Answers the record's path ("" on failure) and sets aside to the folder name that goes
// with it.
std::string WriteAsideRecord(const fs::path& dir, const std::string& name, fs::path& aside) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string record;
    const int fd = CreateUniqueBeside((dir / "x").string(), kRecordPrefix, record);
    if (fd < 0) return {};
    const bool written = WriteAllBytes(fd, name) && FlushFile(fd, record);
    if (::close(fd) != 0 || !written) {
      ::unlink(record.c_str());
      return {};
    }
    aside = dir / (kAsidePrefix + WorkLetters(fs::path(record).filename().string(), kRecordPrefix));
    if (PathExists(aside.string())) {
      ::unlink(record.c_str());  // an aside folder of that name is there already: new letters
      continue;
    }
    if (FlushFolder(dir.string())) return record;
    ::unlink(record.c_str());
    return {};
  }
  return {};
}

// The addon name a record holds; "" when the record is not one this program wrote or
// holds no plain folder name. A record must never lead a folder out of the AddOns folder
// nor give it a name no one chose, so only a regular file is read (a link is never
// followed, a pipe never waited on), and only a name as WriteAsideRecord writes it is
// taken: the name alone, with no line end, so a final line feed is refused like any other
// control character.
std::string ReadAsideRecord(const fs::path& record) {
  struct stat st;
  if (::lstat(record.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const ClosingDescriptor fd(
      ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return {};
  // One byte more than a name may have tells a record that is too long.
  char buf[NAME_MAX + 1];
  std::size_t got = 0;
  bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  while (ok && got < sizeof buf) {
    const ssize_t n = ::read(fd.get(), buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (!ok || got == 0 || got > NAME_MAX) return {};
  const std::string name(buf, got);
  if (name == "." || name == "..") return {};
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7F) return {};
  }
  return name;
}

enum class Exchange { kDone, kUnsupported, kFailed };

std::atomic<bool> g_exchangeAllowed{true};

// Swaps two folders in one step: at no moment is either name missing.
Exchange ExchangeFolders(const fs::path& a, const fs::path& b) {
  if (!g_exchangeAllowed) return Exchange::kUnsupported;
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
    return Exchange::kDone;
  // Older kernels and some file systems (network shares among them) lack the exchange.
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return Exchange::kUnsupported;
  return Exchange::kFailed;
}

// An aside folder is the addon itself when its namesake is missing (it is put back), and a
// finished replacement's leftover when the namesake is there (it is deleted). True when
// the aside folder is gone.
bool SettleAside(const fs::path& target, const fs::path& aside) {
  if (!PathExists(aside.string())) return true;
  if (!PathExists(target.string())) return Rename(aside, target);
  return RemoveTree(aside.string());
}

// What a swap leaves to delete once the AddOns folder is on disk: the old folder (under a
// work name) and, after two renames, its name record.
struct Leftover {
  std::string folder;
  std::string record;
};

// The old folder is moved aside and the new one moved in: two renames, between which the
// addon is missing for a moment. A crash there leaves the old folder aside with its name
// record, and SettleInterruptedSwaps puts it back.
bool SwapByTwoRenames(const fs::path& fresh, const fs::path& target, const std::string& name,
                      Leftover& left) {
  fs::path aside;
  const std::string record = WriteAsideRecord(target.parent_path(), name, aside);
  if (record.empty()) return false;
  if (!Rename(target, aside)) {
    ::unlink(record.c_str());
    return false;
  }
  if (!Rename(fresh, target)) {
    // The record stays while the old folder is still aside, so that the next settling
    // puts it back if this rename fails too.
    if (Rename(aside, target)) ::unlink(record.c_str());
    return false;
  }
  left = {aside.string(), record};
  return true;
}

// Puts the new copy fresh in place of target. On failure fresh is still the new copy and
// the old folder, if any, stands where it stood.
bool SwapIn(const fs::path& fresh, const fs::path& target, const std::string& name,
            Leftover& left) {
  if (!PathExists(target.string())) return Rename(fresh, target);
  switch (ExchangeFolders(fresh, target)) {
    case Exchange::kDone:
      left.folder = fresh.string();  // now the old folder
      return true;
    case Exchange::kUnsupported:
      return SwapByTwoRenames(fresh, target, name, left);
    case Exchange::kFailed:
      break;
  }
  return false;
}

// Up to this many new files and folders are flushed one by one; more, with one syncfs.
constexpr std::size_t kFlushEachUpTo = 32;

// Puts the copied files of the new addon folders on disk, so that the renames that follow
// never make an addon a folder of empty files.
// An fsync of every new file and folder costs a journal commit each, which for an addon of
// thousands of files takes many times what one syncfs of the AddOns file system does (and
// more than the plain tools with a sync after them). So a large addon takes the syncfs. Its
// price is that it also writes out what else is unwritten on that file system (the
// activity log's new lines among it, which would add a flush of the log to every small
// addon of an install run), and that a write error of any file there fails the
// installation, which is then simply done again (kernels before 5.8 report no write errors
// from syncfs at all). A small addon's few files are therefore flushed each on its own,
// which writes nothing of anybody else's.
bool FlushNewCopies(const std::string& addons, const CopiedTree& made) {
  if (made.files.size() + made.folders.size() > kFlushEachUpTo)
    return FlushFileSystemOf(addons);
  for (const std::string& file : made.files)
    if (!FlushFileAt(file)) return false;
  for (const std::string& folder : made.folders)
    if (!FlushFolder(folder)) return false;
  return true;
}

}  // namespace

void AllowFolderExchange(bool allowed) { g_exchangeAllowed = allowed; }

bool ReplaceAddonFolders(const std::vector<NewAddonFolder>& folders, const std::string& addons,
                         bool sourcesAreSpent) {
  const fs::path dir(addons);
  // Fresh work names each time: whatever an earlier replacement left behind, deletable or
  // not, stands in nobody's way.
  std::vector<std::string> copies;
  CopiedTree made;
  auto dropCopiesFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < copies.size(); ++i) RemoveTree(copies[i]);
  };
  for (const NewAddonFolder& folder : folders) {
    const std::string fresh = FreeWorkName(dir, kCopyPrefix);
    if (fresh.empty()) {
      dropCopiesFrom(0);
      return false;
    }
    copies.push_back(fresh);
    const bool copied = CopyFolderTree(folder.source, fresh, &made);
    // Deleted before the flush, the source's data is dropped from memory, never written.
    if (sourcesAreSpent) RemoveTree(folder.source);
    if (!copied) {
      dropCopiesFrom(0);
      return false;
    }
  }
  if (copies.empty()) return true;
  if (!FlushNewCopies(addons, made)) {
    dropCopiesFrom(0);
    return false;
  }

  std::vector<Leftover> leftovers;
  std::size_t swapped = 0;
  for (; swapped < folders.size(); ++swapped) {
    Leftover left;
    if (!SwapIn(copies[swapped], dir / folders[swapped].name, folders[swapped].name, left))
      break;
    leftovers.push_back(left);
  }
  const bool allSwapped = swapped == folders.size();
  dropCopiesFrom(swapped);  // the copies that never got in place
  if (swapped == 0) return false;
  // The old folders are deleted only once the swaps are on disk: a machine stopping before
  // that may come back with the old names, and the old folders must then still be whole.
  // Unflushed, they stay for the next settling, and the answer is false although the new
  // folders stand in place: they may not outlast a crash.
  if (!FlushFolder(addons)) return false;
  for (const Leftover& left : leftovers) {
    // One that cannot be deleted is settled later.
    if (!left.folder.empty() && RemoveTree(left.folder) && !left.record.empty())
      ::unlink(left.record.c_str());
  }
  return allSwapped;
}

bool ReplaceAddonFolder(const std::string& source, const std::string& addons,
                        const std::string& name) {
  return ReplaceAddonFolders({{source, name}}, addons, false);
}

void SettleInterruptedSwaps(const std::string& addons) {
  std::vector<std::string> names;
  if (!ListEntryNames(addons, names)) return;
  const fs::path dir(addons);
  std::vector<std::string> records;
  for (const std::string& own : names) {
    const fs::path path = dir / own;
    std::string rest;
    if (!WorkLetters(own, kCopyPrefix).empty()) {
      // A copy folder, or the name taken for one with the copy not yet begun (a file).
      if (EntryAt(path) != Entry::kOther) RemoveTree(path.string());
    } else if (!(rest = WorkLetters(own, kAsidePrefix)).empty()) {
      if (EntryAt(path) != Entry::kFolder) continue;
      const std::string addon = ReadAsideRecord(dir / (kRecordPrefix + rest));
      if (!addon.empty()) SettleAside(dir / addon, path);
    } else if (!WorkLetters(own, kRecordPrefix).empty()) {
      records.push_back(own);
    }
  }
  // A record outlives its aside folder only by a moment (or, when the write of the record
  // was interrupted, it never had one). Records are plain files; a folder or a link of
  // that name is not one.
  for (const std::string& own : records) {
    const fs::path record = dir / own;
    if (!PathExists((dir / (kAsidePrefix + WorkLetters(own, kRecordPrefix))).string()) &&
        EntryAt(record) == Entry::kFile)
      ::unlink(record.c_str());
  }
}
