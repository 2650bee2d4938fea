/*
 * Provides the file helpers for tests. TempDir makes a unique folder with mkdtemp and deletes it,
 * with everything in it, when destroyed. ScopedAppFolder owns one TempDir and points
 * XDG_CONFIG_HOME at it while it lives. MakeZip builds archives with libzip, and MakeZipBytes
 * returns those bytes by writing into a scratch TempDir and reading the file back. The plain
 * helpers fail in different ways: WriteFile throws, ReadFile returns an empty string, and the two
 * exists checks answer false on any filesystem error.
 */
#include "TestFiles.h"

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp fills in the trailing XXXXXX inside the buffer, so the buffer must be writable and the
  // final path is read back from tmpl.
  std::string tmpl = (fs::temp_directory_path() / "pellmarch-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable before removing.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Directory links are skipped so permissions are only added inside the tree. The error_code
    // overloads keep the destructor from throwing; an error ends the walk, but remove_all below
    // still runs.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The recursive iterator does not visit its own root, so the root gets its permissions here.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

ScopedAppFolder::ScopedAppFolder() {
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) {
    old_ = v;
    hadOld_ = true;
  }
  // The flag 1 overwrites any earlier value. dir_ is a member, so its folder already exists when
  // the constructor body runs.
  setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
}

ScopedAppFolder::~ScopedAppFolder() {
  if (hadOld_) {
    setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

std::string ScopedAppFolder::appFolder() const { return dir_.path() + "/Pellmarch/"; }

void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) throw std::runtime_error("zip_open failed for " + path);
  for (const ZipEntry& e : entries) {
    zip_int64_t idx;
    if (e.kind == ZipEntry::kDir) {
      idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      // libzip does not copy this buffer and reads it only inside zip_close, so entries must stay
      // alive until then; it does, because the caller's vector outlives this call.
      zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
      idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
      // When adding fails, libzip has not taken over the source, so it must be freed here to avoid
      // a leak.
      if (idx < 0) zip_source_free(src);
    }
    if (idx < 0) {
      zip_discard(za);
      throw std::runtime_error("cannot add zip entry " + e.name);
    }
    // The upper 16 bits of the external attributes hold the Unix mode. S_IFLNK marks the entry as
    // a link whose data is the target path.
    if (e.kind == ZipEntry::kSymlink) {
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  // A failed close leaves the archive open, so zip_discard releases it without writing anything.
  if (zip_close(za) != 0) {
    zip_discard(za);
    throw std::runtime_error("zip_close failed for " + path);
  }
}

std::string MakeZipBytes(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  MakeZip(dir / "a.zip", entries);
  return ReadFile(dir / "a.zip");
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool DirExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}
