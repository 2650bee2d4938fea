#pragma once
// Archive and file-name routines used by the installer and the activity log.
#include <cstdint>
#include <string>
#include <vector>

// Unpacks every entry below folder, keeping relative paths and replacing files of the same
// name. Throws std::runtime_error when the file is no readable ZIP archive, when an entry is
// damaged, or when any entry would land outside folder (absolute names, "..", symbolic
// links): such an archive is refused before anything is written.
void UnzipAll(const std::string& archiveFile, const std::string& folder);

// Creates the ZIP archive archiveName holding each listed file under its path as listed,
// less any leading "/" (absolute entry names are not allowed in ZIP archives).
// Throws std::runtime_error on failure.
void ZipFiles(const std::string& archiveName, const std::vector<std::string>& files);

// name when no file of that name exists, else stem + "." + N + extension for the first free
// N from 1 (the extension is the part of the file's own name from its last ".").
std::string UniqueFileName(const std::string& name);

// The text after its last "/", bytes 0..32 trimmed at both ends.
std::string LastUrlSegment(const std::string& text);

// count copies of ch; "" for count <= 0.
std::string RepeatChar(char ch, int32_t count);
