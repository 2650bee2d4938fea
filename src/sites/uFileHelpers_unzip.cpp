// Unpacking addon archives, and the file name an archive gets from its link.
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "ClosingDescriptor.h"
#include "SiteSettings.h"
#include "TextUtil.h"
#include "ZipEntrySpans.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error(text); }

std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

struct ZipCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The parts of an entry name; both kinds of slash separate, because archives made on other
// systems may use backslashes and a name like "..\x" must not slip through as one part.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// An entry may only name a place below the target folder.
bool SafeEntryName(const std::string& name) {
  if (name.empty()) return false;
  // libzip already maps NUL bytes inside stored names to blanks; a name cut short by one
  // could otherwise stand for another file than the archive claims.
  if (name.find('\0') != std::string::npos) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  for (const std::string& part : NameParts(name))
    if (part == "..") return false;
  return true;
}

bool IsSymlinkEntry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool IsDirectoryEntry(zip_t* za, zip_uint64_t index, const std::string& name) {
  if (name.back() == '/') return true;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFDIR;
}

// A symbolic link already standing somewhere on the way to the entry would carry the write
// outside the folder.
bool PassesSymlink(const fs::path& folder, const std::string& name) {
  fs::path at = folder;
  for (const std::string& part : NameParts(name)) {
    if (part.empty() || part == ".") continue;
    at /= part;
    std::error_code ec;
    fs::file_status st = fs::symlink_status(at, ec);
    if (ec || !fs::exists(st)) return false;  // nothing deeper can exist either
    if (fs::is_symlink(st)) return true;
  }
  return false;
}

// The declared (uncompressed) size of an entry; without one the entry cannot be bounded.
zip_uint64_t DeclaredSize(zip_t* za, zip_uint64_t index, const std::string& name) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0)
    Fail("Cannot read entry \"" + name + "\": " + zip_strerror(za));
  if (!(st.valid & ZIP_STAT_SIZE)) Fail("Entry \"" + name + "\" declares no size");
  return st.size;
}

// Streams one entry into place: a temporary file beside the target, renamed over it once
// the entry has been read to its end with a correct checksum, so a damaged entry leaves any
// older file of that name as it was.
void ExtractFile(zip_t* za, zip_uint64_t index, const std::string& name, zip_uint64_t declared,
                 const fs::path& target) {
  ZipFilePtr zf(zip_fopen_index(za, index, 0));
  if (!zf) Fail("Cannot open entry \"" + name + "\": " + zip_strerror(za));

  std::string tmpl;
  ClosingDescriptor fd(CreateUniqueBeside(target.string(), ".part-", tmpl));
  if (fd.get() < 0) Fail("Cannot create file \"" + target.string() + "\": " + std::strerror(errno));

  auto abandon = [&](const std::string& why) {
    ::unlink(tmpl.c_str());
    Fail(why);
  };

  std::unique_ptr<char[]> buf(new char[65536]);
  zip_uint64_t total = 0;
  while (true) {
    zip_int64_t n = zip_fread(zf.get(), buf.get(), 65536);
    if (n < 0)
      abandon("Damaged entry \"" + name + "\": " + zip_error_strerror(zip_file_get_error(zf.get())));
    if (n == 0) break;
    total += static_cast<zip_uint64_t>(n);
    // Compressed data can expand far beyond what the directory claims; stop at once
    // rather than fill the disk and only then notice.
    if (total > declared)
      abandon("Entry \"" + name + "\" unpacks to more than the " + std::to_string(declared) +
              " bytes it declares");
    if (!WriteAllBytes(fd.get(), std::string_view(buf.get(), static_cast<std::size_t>(n))))
      abandon("Cannot write file \"" + target.string() + "\": " + std::strerror(errno));
  }
  if (total != declared) abandon("Damaged entry \"" + name + "\"");
  // The close of the file just written can still report a failed write.
  if (::close(fd.release()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    Fail("Cannot write file \"" + target.string() + "\": " + std::strerror(err));
  }
  if (zip_fclose(zf.release()) != 0) {
    ::unlink(tmpl.c_str());
    Fail("Damaged entry \"" + name + "\"");
  }
  if (std::rename(tmpl.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    Fail("Cannot replace file \"" + target.string() + "\": " + std::strerror(err));
  }
}

}  // namespace

void UnzipAll(const std::string& archiveFile, const std::string& folder) {
  UnzipAll(archiveFile, folder, CurrentSiteSettings().unpackLimitBytes);
}

void UnzipAll(const std::string& archiveFile, const std::string& folder,
              std::uint64_t limitBytes) {
  std::error_code ec;
  // An empty file would open as an empty archive; what was downloaded is then no archive.
  if (fs::is_regular_file(archiveFile, ec) && fs::file_size(archiveFile, ec) == 0 && !ec)
    Fail("Not a ZIP archive: \"" + archiveFile + "\"");

  int code = 0;
  ZipPtr za(zip_open(archiveFile.c_str(), ZIP_RDONLY, &code));
  if (!za) Fail("Cannot open archive \"" + archiveFile + "\": " + ZipErrorText(code));

  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0) Fail("Cannot read archive \"" + archiveFile + "\"");

  const fs::path base(folder);
  struct Entry {
    zip_uint64_t index;
    std::string name;
    bool directory;
    zip_uint64_t declared;
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(count));

  // Every entry is checked before the first byte is written: a hostile archive is refused
  // whole, not half unpacked.
  const std::vector<ZipEntrySpan> spans = ReadZipEntrySpans(archiveFile);
  if (spans.size() != static_cast<std::size_t>(count))
    Fail("Cannot read archive \"" + archiveFile + "\": its directory does not add up");
  const std::string overlapping = FirstOverlappingEntry(spans);
  if (!overlapping.empty())
    Fail("Archive entry \"" + overlapping + "\" shares its data with another entry");

  std::uint64_t declaredTotal = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_RAW);
    if (!raw) Fail("Cannot read archive \"" + archiveFile + "\": " + zip_strerror(za.get()));
    std::string name(raw);
    if (!SafeEntryName(name))
      Fail("Archive entry \"" + name + "\" would land outside \"" + folder + "\"");
    if (IsSymlinkEntry(za.get(), i))
      Fail("Archive entry \"" + name + "\" is a symbolic link");
    if (PassesSymlink(base, name))
      Fail("Archive entry \"" + name + "\" would be written through a symbolic link");
    const bool directory = IsDirectoryEntry(za.get(), i, name);
    const zip_uint64_t declared = directory ? 0 : DeclaredSize(za.get(), i, name);
    if (declared > limitBytes - declaredTotal)
      Fail("Archive \"" + archiveFile + "\" unpacks to more than " + std::to_string(limitBytes) +
           " bytes");
    declaredTotal += declared;
    entries.push_back({i, name, directory, declared});
  }

  for (const Entry& e : entries) {
    fs::path target = base / e.name;
    if (e.directory) {
      fs::create_directories(target, ec);
      if (!fs::is_directory(target, ec))
        Fail("Cannot create folder \"" + target.string() + "\"");
      continue;
    }
    fs::path parent = target.parent_path();
    fs::create_directories(parent, ec);
    if (!fs::is_directory(parent, ec)) Fail("Cannot create folder \"" + parent.string() + "\"");
    ExtractFile(za.get(), e.index, e.name, e.declared, target);
  }
}

std::string LastUrlSegment(const std::string& text) {
  auto slash = text.rfind('/');
  if (slash == std::string::npos) return text::TrimControl(text);
  return text::TrimControl(std::string_view(text).substr(slash + 1));
}
