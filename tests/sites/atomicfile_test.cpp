#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <thread>

#include "AtomicFile.h"
#include "RecordingDiskSync.h"
#include "TestFiles.h"

namespace {

// The umask as the kernel reports it; reading it through umask() would change it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  ADD_FAILURE() << "no Umask line in /proc/self/status";
  return 0;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

}  // namespace

// A folder in memory where there is one: saves there cost microseconds instead of a disk
// flush, so the two threads' saves overlap as often as they can.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = "/dev/shm/pellmarch-atomic-XXXXXX";
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
    else path_ = fallback_.path();
  }
  ~ScratchFolder() {
    if (path_ != fallback_.path()) std::filesystem::remove_all(path_);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  TempDir fallback_;
  std::string path_;
};

TEST(AtomicFile, SavesOnTwoThreadsLeaveTheUmaskAlone) {
  ScratchFolder dir;
  const mode_t before = ::umask(027);
  ASSERT_EQ(CurrentUmask(), 027u);
  auto saves = [&](const std::string& name) {
    for (int i = 0; i < 5000; ++i) SaveFileAtomically(dir / name, "line " + std::to_string(i));
  };
  std::thread log(saves, "pmr.log");
  std::thread config(saves, "config.ini");
  log.join();
  config.join();
  const mode_t after = CurrentUmask();
  ::umask(before);
  EXPECT_EQ(after, 027u);
  EXPECT_EQ(ModeOf(dir / "pmr.log"), 0640u);
  EXPECT_EQ(ModeOf(dir / "config.ini"), 0640u);
}

TEST(AtomicFile, ReadFileIfExistsFailsOnAllButAMissingFile) {
  TempDir dir;
  std::string bytes = "untouched";
  EXPECT_FALSE(ReadFileIfExists(dir / "missing", bytes));
  EXPECT_FALSE(ReadFileIfExists(dir / "no/such/folder", bytes));
  EXPECT_EQ(bytes, "untouched");
  WriteFile(dir / "plain", "abc");
  EXPECT_TRUE(ReadFileIfExists(dir / "plain", bytes));
  EXPECT_EQ(bytes, "abc");
  EXPECT_THROW(ReadFileIfExists(dir / "plain/inner", bytes), std::runtime_error);  // through a file
  WriteFile(dir / "folder/x", "");
  EXPECT_THROW(ReadFileIfExists(dir / "folder", bytes), std::runtime_error);
}

// What is not a regular file is refused before it is read: opening a named pipe for
// reading waits for a writer, and a device like /dev/zero never ends. A hang here ends in
// the test's time limit. A link to a regular file is read as before.
TEST(AtomicFile, FilesThatAreNotRegularAreRefusedWithoutBeingRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "null").c_str()), 0);
  ASSERT_EQ(::symlink("pipe", (dir / "to-pipe").c_str()), 0);
  for (const char* name : {"pipe", "zero", "null", "to-pipe"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    std::string bytes = "untouched";
    try {
      ReadFileIfExists(path, bytes);
      ADD_FAILURE() << "read as a file";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(bytes, "untouched");
    EXPECT_THROW(ReadWholeFile(path), std::runtime_error);
    errno = 0;
    EXPECT_EQ(OpenRegularFileForReading(path), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  WriteFile(dir / "plain", "abc");
  ASSERT_EQ(::symlink("plain", (dir / "to-plain").c_str()), 0);
  std::string bytes;
  EXPECT_TRUE(ReadFileIfExists(dir / "to-plain", bytes));
  EXPECT_EQ(bytes, "abc");
  const int fd = OpenRegularFileForReading(dir / "to-plain");
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  errno = 0;
  EXPECT_EQ(OpenRegularFileForReading(dir.path()), -1);
  EXPECT_EQ(errno, EISDIR);
}

namespace {

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

}  // namespace

// A sparse file as large as a file can be (on a file system in memory, which holds it
// without a single data block), larger than any string: the read fails before it
// allocates anything, names the file and leaves no descriptor open behind it. A file
// larger than memory but within a string's size fails the same way, but whether its
// allocation fails or the process is killed while the string is filled depends on the
// machine's memory settings (and the sanitizers' allocators end the process instead).
TEST(AtomicFile, AFileLargerThanMemoryFailsWithoutLeavingItsDescriptorOpen) {
  ScratchFolder dir;
  const std::string path = dir / "huge";
  const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(made, 0);
  const bool grown = ::ftruncate(made, std::numeric_limits<off_t>::max()) == 0;
  ::close(made);
  if (!grown) GTEST_SKIP() << "no file system here holds a sparse file of the largest size";

  const std::size_t before = OpenDescriptors();
  for (int round = 0; round < 3; ++round) {
    std::string bytes;
    try {
      ReadFileIfExists(path, bytes);
      ADD_FAILURE() << "read whole";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a read failure: " << e.what();
    }
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(AtomicFile, LinkLoopsAreRefused) {
  TempDir dir;
  ASSERT_EQ(::symlink("b", (dir / "a").c_str()), 0);
  ASSERT_EQ(::symlink("a", (dir / "b").c_str()), 0);
  EXPECT_THROW(SaveFileAtomically(dir / "a", "x"), std::runtime_error);
}

TEST(AtomicFile, NamesAsLongAsTheFileSystemAllowsAreSavedAndLinked) {
  // The temporary names beside a file must not be longer than the file's own name allows.
  TempDir dir;
  for (const std::size_t length : {250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = dir / std::string(length, 'n');
    const std::string backup = dir / std::string(length, 'b');
    for (const char* bytes : {"first", "second"}) {
      ASSERT_NO_THROW(SaveFileAtomically(name, bytes));
      EXPECT_EQ(ReadFile(name), bytes);
      ASSERT_NO_THROW(LinkOrCopyFile(name, backup));
      EXPECT_EQ(ReadFile(backup), bytes);
    }
  }
  // Nothing but the files themselves is left beside them.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{std::string(250, 'n'), std::string(250, 'b'),
                                          std::string(255, 'n'), std::string(255, 'b')}));
}

// The names in a folder, "." and ".." left out.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

TEST(AtomicFile, TheNewBytesAreOnDiskBeforeTheRenameAndTheRenameAfterIt) {
  using Kind = DiskSync::Kind;
  // Through a link the file that is replaced is the link's target, in a folder of its own.
  struct Case {
    const char* what;
    bool throughLink;
  } cases[] = {{"a plain file", false}, {"a link to a file elsewhere", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = c.throughLink ? dir / "elsewhere/db" : dir / "db";
    WriteFile(file, "old");
    if (c.throughLink) {
      ASSERT_EQ(::symlink("elsewhere/db", (dir / "db").c_str()), 0);
    }
    std::vector<std::pair<RecordingDiskSync::Flushed, std::string>> seen;  // with file's bytes
    {
      RecordingDiskSync sync([&](const RecordingDiskSync::Flushed& f) {
        seen.emplace_back(f, ReadFile(file));
        return true;
      });
      SaveFileAtomically(dir / "db", "new");
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first.kind, Kind::kFile);  // the temporary file, before the rename
    EXPECT_EQ(seen[0].second, "old");
    EXPECT_EQ(seen[1].first, (RecordingDiskSync::Flushed{
                                 Kind::kFolder, std::filesystem::path(file).parent_path()}));
    EXPECT_EQ(seen[1].second, "new");
    EXPECT_EQ(ReadFile(file), "new");
  }
}

TEST(AtomicFile, AFlushThatFailsIsAFailedSave) {
  using Kind = DiskSync::Kind;
  struct Case {
    const char* what;
    Kind failing;
    // A failed flush of the file keeps the old one. A failed flush of the folder comes
    // after the rename: the new file is in place already, but may not outlast a crash,
    // and the save is reported as failed all the same.
    const char* left;
  } cases[] = {{"the new file", Kind::kFile, "old"}, {"its folder", Kind::kFolder, "new"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "db", "old");
    RecordingDiskSync sync(
        [&](const RecordingDiskSync::Flushed& f) { return f.kind != c.failing; });
    EXPECT_THROW(SaveFileAtomically(dir / "db", "new"), std::runtime_error);
    EXPECT_EQ(ReadFile(dir / "db"), c.left);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"db"});  // no temporary file left
  }
}

TEST(AtomicFile, ABackupLeavesNoTemporaryNameWhateverStoodInItsPlace) {
  // The backup's new name is linked under a temporary name first and renamed over the
  // backup. Where the backup already is a name of the same file, that rename does nothing
  // (and succeeds), so the temporary name would stay beside the backups for good.
  struct Case {
    const char* what;
    bool throughLink;  // the file is named through a symbolic link
    enum { kNone, kOtherFile, kSameFile } before;
  } cases[] = {
      {"no backup yet", false, Case::kNone},
      {"an older backup", false, Case::kOtherFile},
      {"a backup that is the same file", false, Case::kSameFile},
      {"the same file, named through a link", true, Case::kSameFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = c.throughLink ? dir / "data/db" : dir / "db";
    WriteFile(file, "kept");
    if (c.throughLink) {
      ASSERT_EQ(::symlink("data/db", (dir / "db").c_str()), 0);
    }
    if (c.before == Case::kOtherFile) WriteFile(dir / "db.1", "older");
    if (c.before == Case::kSameFile) {
      ASSERT_EQ(::link(file.c_str(), (dir / "db.1").c_str()), 0);
    }
    for (int round = 0; round < 2; ++round) {  // the second finds the same file in place
      SCOPED_TRACE(round);
      ASSERT_NO_THROW(LinkOrCopyFile(dir / "db", dir / "db.1"));
      EXPECT_EQ(ReadFile(dir / "db.1"), "kept");
      const std::set<std::string> names =
          c.throughLink ? std::set<std::string>{"data", "db", "db.1"}
                        : std::set<std::string>{"db", "db.1"};
      EXPECT_EQ(NamesIn(dir.path()), names);
      if (c.throughLink) {
        EXPECT_EQ(NamesIn(dir / "data"), std::set<std::string>{"db"});
      }
    }
  }
}

TEST(AtomicFile, ABackupsNewNameIsFlushedInItsFolder) {
  // A hard link where the folders share a file system; across file systems (a folder in
  // memory where there is one) the bytes are copied through an atomic save.
  TempDir dir;
  ScratchFolder memory;
  struct Case {
    const char* what;
    std::string backup;
  } cases[] = {{"a link", dir / "backups/db.1"}, {"a copy", memory / "db.1"}};
  WriteFile(dir / "db", "kept");
  WriteFile(dir / "backups/x", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::filesystem::path(c.backup).parent_path();
    bool flushedWithBackup = false;
    {
      RecordingDiskSync sync([&](const RecordingDiskSync::Flushed& f) {
        if (f.kind == DiskSync::Kind::kFolder && f.path == folder && ReadFile(c.backup) == "kept")
          flushedWithBackup = true;
        return true;
      });
      LinkOrCopyFile(dir / "db", c.backup);
    }
    EXPECT_TRUE(flushedWithBackup);
    {
      RecordingDiskSync failing([&](const RecordingDiskSync::Flushed& f) {
        return f.kind != DiskSync::Kind::kFolder;
      });
      EXPECT_THROW(LinkOrCopyFile(dir / "db", c.backup), std::runtime_error);
    }
  }
}
