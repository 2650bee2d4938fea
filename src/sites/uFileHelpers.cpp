// Packing files into a ZIP archive, copying a folder tree, finding a free file name, and
// repeating a character.
// Unpacking lives in uFileHelpers_unzip.cpp.
#include "uFileHelpers.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <system_error>

#include "AtomicFile.h"
#include "ClosingDescriptor.h"
#include "DiskSync.h"

namespace fs = std::filesystem;

namespace {

// ZIP readers expect relative entry names; a leading "/" makes some tools refuse the entry
// or write it outside the folder they unpack into. The path stays recognisable without it.
std::string EntryName(const std::string& path) {
  std::string::size_type start = path.find_first_not_of('/');
  return start == std::string::npos ? std::string() : path.substr(start);
}

[[noreturn]] void ZipFail(zip_t* za, const std::string& archiveName, const std::string& what) {
  std::string message = "Cannot write ZIP archive \"" + archiveName + "\": " + what;
  if (za) {
    message += ": ";
    message += zip_strerror(za);
    zip_discard(za);
  }
  throw std::runtime_error(message);
}

bool CopyRegularFile(const fs::path& from, const fs::path& to) {
  const ClosingDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (out < 0) return false;
  bool ok = true;
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAllBytes(out, std::string_view(buf, static_cast<std::size_t>(n)));
  }
  // The copy's close can report a failed write.
  return ::close(out) == 0 && ok;
}

}  // namespace

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool ListEntryNames(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    names.push_back(it->path().filename().string());
  }
  return !ec;
}

bool RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return !ec && !PathExists(path);
}

bool CopyFolderTree(const std::string& source, const std::string& target, CopiedTree* made) {
  if (::mkdir(target.c_str(), 0777) != 0) return false;
  if (made) made->folders.push_back(target);
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return false;
    const fs::path to = fs::path(target) / it->path().filename();
    if (fs::is_symlink(st)) continue;
    if (fs::is_directory(st)) {
      if (!CopyFolderTree(it->path().string(), to.string(), made)) return false;
    } else if (fs::is_regular_file(st)) {
      if (!CopyRegularFile(it->path(), to)) return false;
      if (made) made->files.push_back(to.string());
    } else {
      return false;
    }
  }
  return !ec;
}

void ZipFiles(const std::string& archiveName, const std::vector<std::string>& files) {
  if (files.empty()) {
    // libzip writes nothing for an archive without entries; an empty archive is just the
    // end-of-central-directory record.
    static const char kEmptyZip[22] = {'P', 'K', 5, 6};
    SaveFileAtomically(archiveName, std::string_view(kEmptyZip, sizeof kEmptyZip));
    return;
  }
  int err = 0;
  zip_t* za = zip_open(archiveName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    zip_error_t error;
    zip_error_init_with_code(&error, err);
    std::string what = zip_error_strerror(&error);
    zip_error_fini(&error);
    ZipFail(nullptr, archiveName, what);
  }
  for (const std::string& file : files) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) ZipFail(za, archiveName, "no such file " + file);
    // Length 0: the whole file.
    zip_source_t* src = zip_source_file(za, file.c_str(), 0, 0);
    if (!src) ZipFail(za, archiveName, "cannot read " + file);
    std::string name = EntryName(file);
    if (zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(src);
      ZipFail(za, archiveName, "cannot add " + file);
    }
  }
  // The files are read here; libzip writes a temporary file and renames it into place, so a
  // failure leaves no half-written archive behind.
  if (zip_close(za) != 0) ZipFail(za, archiveName, "cannot finish");
  // libzip's rename is not flushed: the archive and its name are put on disk here, since the
  // caller goes on to replace the files it holds.
  if (!FlushFileAt(archiveName) || !FlushFolder(fs::path(archiveName).parent_path().string()))
    ZipFail(nullptr, archiveName, std::strerror(errno));
}

// Any directory entry counts as taken, a dangling symbolic link included: writing there
// would replace or follow something that is not ours.
std::string UniqueFileName(const std::string& name) {
  if (!PathExists(name)) return name;
  // The extension belongs to the file's own name only: in "a.b/c" the dot is a folder's.
  std::string::size_type slash = name.rfind('/');
  std::string::size_type ownStart = slash == std::string::npos ? 0 : slash + 1;
  std::string::size_type dot = name.rfind('.');
  std::string stem = name, extension;
  if (dot != std::string::npos && dot >= ownStart) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  for (long long n = 1;; ++n) {
    std::string candidate = stem + "." + std::to_string(n) + extension;
    if (!PathExists(candidate)) return candidate;
  }
}

std::string RepeatChar(char ch, int32_t count) {
  if (count <= 0) return {};
  return std::string(static_cast<std::size_t>(count), ch);
}
