#pragma once
// Where each entry of a ZIP archive lies in the file, read from the archive's own central
// directory. The unpacker uses it to refuse archives whose entries share bytes: a few
// kilobytes of such an archive can stand for gigabytes of output.
#include <cstdint>
#include <string>
#include <vector>

struct ZipEntrySpan {
  std::string name;       // as stored in the central directory
  std::uint64_t begin;    // offset of the entry's local header
  std::uint64_t end;      // one past the last byte of its compressed data
};

// The spans of every entry in central-directory order. Throws std::runtime_error when the
// file cannot be read or its directory structures are damaged (ZIP64 archives included).
std::vector<ZipEntrySpan> ReadZipEntrySpans(const std::string& archiveFile);

// The name of the first entry whose bytes overlap another's, or "" when none do.
std::string FirstOverlappingEntry(std::vector<ZipEntrySpan> spans);
