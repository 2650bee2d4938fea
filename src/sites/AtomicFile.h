#pragma once
// The one way this program replaces a file: write a temporary file in the same folder,
// flush it to disk, then rename it over the old one. A crash or a full disk leaves either
// the old file or the new one, never a truncated mix.
#include <string>
#include <string_view>

// Throws std::runtime_error (message names the path) when the file cannot be written.
// Without flushToDisk the temporary file is not flushed before the rename: a crash of the
// program still leaves the old file or the new one, but a crash of the machine may lose the
// newest content. For files rewritten very often (the activity log after every line).
void SaveFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk = true);

// Whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Creates the folder with all missing parents; false when that fails.
bool ForceDirectories(const std::string& folder);
