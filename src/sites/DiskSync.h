#pragma once
// Putting written data on disk. A rename makes a new file or folder the one a name stands
// for, but the kernel may keep the new data in memory for a while (ext4 with delayed
// allocation writes it out up to half a minute later), and a machine that stops in that
// time can leave the name on files of length zero. So the data goes to disk before the
// rename, and the folder that holds the rename is flushed after it.
//
// Every flush of this program goes through one object, so that a test can record the
// flushes in their order, look at the files at each of them, and make one fail.
#include <string>

class DiskSync {
 public:
  enum class Kind {
    kFile,        // an open file's data and size (fsync)
    kFolder,      // an open folder's entries: what was created or renamed in it (fsync)
    kFileSystem,  // everything written to the file system that holds fd (syncfs)
  };
  virtual ~DiskSync() = default;
  // Flushes what fd refers to; path names it (for the record). False with errno set when
  // the data may not be on disk.
  virtual bool Flush(int fd, Kind kind, const std::string& path);
};

// Seam for tests: the object every flush goes through from now on; nullptr puts the real
// one back. Swap it only while no other thread writes files, and keep it alive till then.
void UseDiskSync(DiskSync* sync);

// fsync of an open file.
bool FlushFile(int fd, const std::string& path);
// Opens the file (read-only, never waiting on a pipe) and flushes it.
bool FlushFileAt(const std::string& path);
// Opens the folder and flushes its entries; folder "" stands for the working folder.
bool FlushFolder(const std::string& folder);
// Opens path (a file or a folder) and flushes the whole file system that holds it.
bool FlushFileSystemOf(const std::string& path);
