/*
 * Finds where each entry of a ZIP archive lies by reading only the archive's own directory
 * structures through positioned reads. FindDirectory scans the file's tail backwards for the
 * end-of-central-directory record and follows the ZIP64 locator when that record's fields are
 * saturated. ReadZipEntrySpans then walks each central header, widens its sizes with ApplyZip64,
 * and reads the entry's local header to find where its data ends. FirstOverlappingEntry sorts
 * those spans to detect shared bytes. Every inconsistency throws std::runtime_error through
 * Damaged.
 */
#include "ZipEntrySpans.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "ClosingDescriptor.h"

namespace {

constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

[[noreturn]] void Damaged(const std::string& file, const std::string& what) {
  throw std::runtime_error("Damaged archive \"" + file + "\": " + what);
}

// Little-endian read, built from the highest byte down: bytes 0x50 0x4b at `at` with bytes 2 give
// 0x4b50. Bounds are the caller's to check.
std::uint64_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

class File {
 public:
  explicit File(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_.get() < 0 || ::fstat(fd_.get(), &st) != 0)
      throw std::runtime_error("Cannot read archive \"" + path + "\": " + std::strerror(errno));
    size_ = static_cast<std::uint64_t>(st.st_size);
  }

  std::uint64_t size() const { return size_; }

  // Exactly count bytes from offset; a range past the end means the archive is damaged.
  std::string Read(std::uint64_t offset, std::uint64_t count) const {
    // Compared as count against size_ - offset so that a huge offset plus count cannot wrap past
    // the check.
    if (offset > size_ || count > size_ - offset) Damaged(path_, "a record lies past the end");
    std::string out(static_cast<std::size_t>(count), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      // An interrupted read is retried, while a zero return (the file shrank) ends in an error
      // rather than a short result.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("Cannot read archive \"" + path_ + "\"");
      done += static_cast<std::size_t>(n);
    }
    return out;
  }

 private:
  std::string path_;
  ClosingDescriptor fd_;
  std::uint64_t size_ = 0;
};

struct Directory {
  std::uint64_t entries, offset, size;
};

// The end-of-central-directory record is the last one whose comment fits the file.
Directory FindDirectory(const File& f, const std::string& path) {
  if (f.size() < kEndRecordSize) Damaged(path, "too short for a ZIP archive");
  // The comment length is 16-bit, so the record starts within the last 22 + 65535 bytes; a
  // 1000-byte file is read whole.
  const std::uint64_t tailSize = std::min<std::uint64_t>(f.size(), kEndRecordSize + 0xffff);
  const std::uint64_t tailStart = f.size() - tailSize;
  const std::string tail = f.Read(tailStart, tailSize);
  // Starts at the last place a full 22-byte record fits and counts down through 0; the
  // post-decrement test stops without wrapping the unsigned index.
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    if (Le(tail, at, 4) != kEndRecord) continue;
    // A signature whose stated comment would run past the file's end is taken as data, not the
    // record.
    if (at + kEndRecordSize + Le(tail, at + 20, 2) > tail.size()) continue;
    Directory d{Le(tail, at + 10, 2), Le(tail, at + 16, 4), Le(tail, at + 12, 4)};
    // Any field at its 16- or 32-bit maximum means the real values are in the ZIP64 end record.
    if (d.entries != 0xffff && d.offset != 0xffffffff && d.size != 0xffffffff) return d;
    // ZIP64: the locator stands right before the end record.
    const std::uint64_t recordAt = tailStart + at;
    if (recordAt < 20) Damaged(path, "ZIP64 locator missing");
    const std::string locator = f.Read(recordAt - 20, 20);
    if (Le(locator, 0, 4) != kZip64Locator) Damaged(path, "ZIP64 locator missing");
    const std::string record = f.Read(Le(locator, 8, 8), 56);
    if (Le(record, 0, 4) != kZip64EndRecord) Damaged(path, "ZIP64 end record missing");
    // Entries, offset and size are pulled in Directory's field order, not file order.
    return {Le(record, 32, 8), Le(record, 48, 8), Le(record, 40, 8)};
  }
  Damaged(path, "no end of central directory");
}

// Sizes and offset of a central header, widened by its ZIP64 extra field where it says so.
void ApplyZip64(const std::string& extra, std::uint64_t& uncompressed, std::uint64_t& compressed,
                std::uint64_t& offset, const std::string& path) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint64_t id = Le(extra, at, 2), len = Le(extra, at + 2, 2);
    // A block whose length overruns the extra field ends the search, leaving the 32-bit values as
    // they are.
    if (at + 4 + len > extra.size()) break;
    if (id == kZip64ExtraId) {
      std::size_t p = at + 4;
      const std::size_t stop = p + len;
      // Only the saturated fields are present, in this order: with only offset saturated, the
      // first 8 bytes are the offset.
      for (std::uint64_t* field : {&uncompressed, &compressed, &offset}) {
        if (*field != 0xffffffff) continue;
        if (p + 8 > stop) Damaged(path, "short ZIP64 field");
        *field = Le(extra, p, 8);
        p += 8;
      }
      return;
    }
    at += 4 + len;
  }
}

}  // namespace

std::vector<ZipEntrySpan> ReadZipEntrySpans(const std::string& archiveFile) {
  File f(archiveFile);
  const Directory dir = FindDirectory(f, archiveFile);
  const std::string cd = f.Read(dir.offset, dir.size);

  std::vector<ZipEntrySpan> spans;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < dir.entries; ++i) {
    if (at + kCentralHeaderSize > cd.size() || Le(cd, at, 4) != kCentralHeader)
      Damaged(archiveFile, "central directory cut short");
    const std::size_t nameLen = Le(cd, at + 28, 2), extraLen = Le(cd, at + 30, 2),
                      commentLen = Le(cd, at + 32, 2);
    // Each length is at most 65535, so the sum cannot wrap size_t before it is checked.
    const std::size_t next = at + kCentralHeaderSize + nameLen + extraLen + commentLen;
    if (next > cd.size()) Damaged(archiveFile, "central directory cut short");
    std::uint64_t compressed = Le(cd, at + 20, 4), uncompressed = Le(cd, at + 24, 4),
                  offset = Le(cd, at + 42, 4);
    ApplyZip64(cd.substr(at + kCentralHeaderSize + nameLen, extraLen), uncompressed, compressed,
               offset, archiveFile);
    std::string name = cd.substr(at + kCentralHeaderSize, nameLen);

    const std::string local = f.Read(offset, kLocalHeaderSize);
    if (Le(local, 0, 4) != kLocalHeader) Damaged(archiveFile, "entry \"" + name + "\" has no header");
    // The local name and extra lengths can differ from the central ones, so the data start comes
    // from the local header.
    const std::uint64_t dataStart = offset + kLocalHeaderSize + Le(local, 26, 2) + Le(local, 28, 2);
    // Written as a subtraction so that dataStart plus compressed cannot overflow.
    if (dataStart > f.size() || compressed > f.size() - dataStart)
      Damaged(archiveFile, "entry \"" + name + "\" lies past the end");
    // The span begins at the local header, so overlapping headers count as shared bytes too.
    spans.push_back({std::move(name), offset, dataStart + compressed});
    at = next;
  }
  return spans;
}

std::string FirstOverlappingEntry(std::vector<ZipEntrySpan> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const ZipEntrySpan& a, const ZipEntrySpan& b) { return a.begin < b.begin; });
  // Checking neighbours suffices: if span i overlaps any later span, the span right after i in
  // begin order starts before i ends.
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].begin < spans[i - 1].end) return spans[i].name;
  return {};
}
