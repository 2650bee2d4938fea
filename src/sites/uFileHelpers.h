#pragma once
// Archive and file-name routines used by the installer and the activity log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Unpacks every entry below folder, keeping relative paths and replacing files of the same
// name. Throws std::runtime_error when the file is no readable ZIP archive, when an entry is
// damaged, or when any entry would land outside folder (absolute names, "..", symbolic
// links): such an archive is refused before anything is written.
// Files are made with mode 0666 and folders with 0777, less the process's umask. An archive
// whose entries share bytes, or whose declared sizes add up to more than limitBytes, is
// refused before anything is written, and an entry that yields more than it declares stops
// the unpacking there. The two-argument form takes the limit from SiteSettings.
void UnzipAll(const std::string& archiveFile, const std::string& folder);
void UnzipAll(const std::string& archiveFile, const std::string& folder, std::uint64_t limitBytes);

// Whether anything stands at path, a dangling symbolic link included (links are not followed).
bool PathExists(const std::string& path);

// The names of every entry directly inside folder, in the order the folder lists them.
// False when the folder cannot be listed or the listing stops part-way; names then holds
// what was listed until then.
bool ListEntryNames(const std::string& folder, std::vector<std::string>& names);

// Removes path with everything in it when it exists; a symbolic link is removed itself,
// never followed. True when nothing stands there afterwards.
bool RemoveTree(const std::string& path);

// Copies the folder tree source to target, which must not exist yet. Folders are made with
// mode 0777 and files with 0666, less the process's umask, whatever the source's modes;
// symbolic links are left out, so nothing outside source is copied. False when anything
// (a pipe or device among the files included) cannot be copied; what was copied stays.
// made, when given, gets the paths of the files and folders (target included) it made.
struct CopiedTree {
  std::vector<std::string> files, folders;
};
bool CopyFolderTree(const std::string& source, const std::string& target,
                    CopiedTree* made = nullptr);

// Creates the ZIP archive archiveName holding each listed file under its path as listed,
// less any leading "/" (absolute entry names are not allowed in ZIP archives). The archive
// and its folder are flushed to disk before it returns. Throws std::runtime_error on failure.
void ZipFiles(const std::string& archiveName, const std::vector<std::string>& files);

// name when no file of that name exists, else stem + "." + N + extension for the first free
// N from 1 (the extension is the part of the file's own name from its last ".").
std::string UniqueFileName(const std::string& name);

// The text after its last "/", bytes 0..32 trimmed at both ends.
std::string LastUrlSegment(const std::string& text);

// count copies of ch; "" for count <= 0.
std::string RepeatChar(char ch, int32_t count);
