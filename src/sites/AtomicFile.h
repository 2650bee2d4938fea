#pragma once
// The one way this program replaces a file: write a temporary file in the same folder,
// flush it to disk, then rename it over the old one. A crash or a full disk leaves either
// the old file or the new one, never a truncated mix.
//
// A path that is a symbolic link is written through: the temporary file goes beside the
// link's final target and is renamed over that target, so the link stays and keeps
// pointing at the file the user chose (a synced or backed-up folder, say).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The file that a path named when it was written or read (its device and inode) and its
// length then. A path that still names a regular file with this stamp names the same file,
// neither replaced nor cut or grown since.
struct FileStamp {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  unsigned long long size = 0;
  bool operator==(const FileStamp&) const = default;
};

// The name of a save's temporary file begins with this (six random letters follow).
extern const char* const kSaveTemporaryInfix;  // ".tmp-"

// Throws std::runtime_error (message names the path) when the file cannot be written.
// The new file gets mode 0666 as limited by the process umask, applied by the kernel, and
// is flushed to disk before the rename; its folder is flushed after it. A failure of that
// last flush throws too, though the new file is then in place already.
// written, when given, is set to its stamp.
void SaveFileAtomically(const std::string& path, std::string_view bytes,
                        FileStamp* written = nullptr);

// The same for bytes that come in pieces (a download): the temporary file is made at once,
// each piece is appended to it, and Commit puts it in place as SaveFileAtomically does. A
// writer that goes without Commit (a failed download) removes its temporary file, so the
// file at path is never touched.
class AtomicFileWriter {
 public:
  // Throws std::runtime_error when the temporary file cannot be made.
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False when the piece could not be written; the writer can then only be dropped.
  bool Append(std::string_view bytes);
  // Flushes the file, renames it over path and flushes the folder; throws
  // std::runtime_error, as SaveFileAtomically does, when any of that fails.
  void Commit(FileStamp* written = nullptr);

 private:
  std::string path_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  unsigned long long size_ = 0;
  int failure_ = 0;  // errno of the first failed append
};

// Opens a regular file (a link to one is followed) for reading, and never waits: a named
// pipe, a device or a socket in its place is refused before it is read, since reading one
// could block for ever or never end. Answers the descriptor, or -1 with errno set (EISDIR
// for a folder, EINVAL for any other kind of file that is not a regular one).
int OpenRegularFileForReading(const std::string& path);

// Whole file as bytes; throws std::runtime_error when it cannot be read, which is also the
// case for a file that is not a regular file (see OpenRegularFileForReading).
std::string ReadWholeFile(const std::string& path);

// Like ReadWholeFile, but a file that does not exist (and only that) gives false instead
// of an error. Any other failure (a folder that refuses reading, a path through a plain
// file, a folder in the file's place) throws.
// read, when given, is set to the stamp of the file as read, and emptied when that cannot
// be taken.
bool ReadFileIfExists(const std::string& path, std::string& bytes,
                      std::optional<FileStamp>* read = nullptr);

// The file a path finally names after following every symbolic link in its last
// component; the path itself when it is no link. Throws std::runtime_error on a loop.
std::string FollowLinks(const std::string& path);

// Makes backup a second name of the file at path (a hard link, so no bytes are copied),
// replacing a file of that name; copies the bytes where the file system refuses the link.
// A link at path is followed. The backup's folder is flushed to disk afterwards. No
// temporary name stays, also where backup already is a name of that file. Throws
// std::runtime_error on failure.
void LinkOrCopyFile(const std::string& path, const std::string& backup);

// Writes all of bytes to fd, going on after interrupted writes; false on an error.
bool WriteAllBytes(int fd, std::string_view bytes);

// The letters the six random letters of every work name are drawn from (those of
// CreateUniqueBeside and CreateUniqueFolderBeside), and how many there are.
inline constexpr std::string_view kWorkNameLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr std::size_t kWorkNameRandomLength = 6;

// Whether name (a name alone, no folder) is prefix followed by exactly six of those
// letters: the shape of the names the two makers below give with that prefix.
bool IsWorkName(std::string_view name, std::string_view prefix);

// Creates a new empty file in the folder of base, named infix + six random letters, one
// that no file had, with mode 0666 less the process's umask (applied by the kernel: reading
// the umask means setting it, which races with every other thread that creates files).
// The name does not grow with base's own name, so a file whose name is as long as the file
// system allows still gets one. Answers the open descriptor and sets name (the full path),
// or -1 with errno set.
int CreateUniqueBeside(const std::string& base, const char* infix, std::string& name);

// The same for a new empty folder, with mode 0700 (only this program works in it). True,
// with name set, or false with errno set.
bool CreateUniqueFolderBeside(const std::string& base, const char* infix, std::string& name);

// Creates the folder with all missing parents; false when that fails.
bool ForceDirectories(const std::string& folder);
