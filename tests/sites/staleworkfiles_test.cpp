// The start-up sweep of work files that killed runs left in the application folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "StaleWorkFiles.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// What stands at a path, links not followed: "file:<bytes>", "dir", "link", or "none".
std::string WhatIsAt(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::exists(st)) return "none";
  if (fs::is_symlink(st)) return "link";
  if (fs::is_directory(st)) return "dir";
  return "file:" + ReadFile(path);
}

TEST(StaleWorkFiles, SweepRemovesOnlyTheProgramsOwnWorkNames) {
  enum Make { kFile, kFolder, kLinkToFile, kLinkToFolder, kDanglingLink };
  struct Case {
    const char* path;  // below the application folder
    Make make;
    bool goes;
  } cases[] = {
      // A save's temporary beside config.ini, addondb.xml and its backups.
      {".tmp-Ab12Cd", kFile, true},
      {".tmp-zZ9yY8", kFile, true},
      {".tmp-abcdef", kLinkToFile, true},   // the link goes, the file it names stays
      {".tmp-000000", kDanglingLink, true},
      {"notes.tmp-old", kFile, false},
      {".tmp-ab", kFile, false},            // too short
      {".tmp-abcdefg", kFile, false},       // too long
      {".tmp-abcdef.txt", kFile, false},
      {".tmp-abc-ef", kFile, false},        // '-' is no letter of the six
      {".tmp-abc\xC3\xA4", kFile, false},   // nor is a letter beyond ASCII
      {".tmp-xyzxyz", kFolder, false},      // a folder is never a save's temporary
      {"addondb.xml.3", kFile, false},
      {".unpack-abcdef", kFolder, false},   // unpacking happens in download/ only
      {"pmr.log.zip.abcdef", kFile, false}, // libzip works in logfiles/archive/ only
      // The download folder: a download's temporary, an install's unpack folders.
      {"download/.tmp-Qw3rTy", kFile, true},
      {"download/.unpack-Ab12Cd", kFolder, true},
      {"download/.unpack-xyzXYZ", kLinkToFolder, true},  // the folder it names stays
      {"download/.unpack-abc", kFolder, false},
      {"download/.unpack-abcdef", kFile, false},
      {"download/.unpack-abcdef-mine", kFolder, false},
      {"download/elvarch.zip", kFile, false},
      // The log's folder: the log's own temporary.
      {"logfiles/.tmp-9x8Y7z", kFile, true},
      {"logfiles/pmr.log", kFile, false},
      {"logfiles/pmr.log.unreadable", kFile, false},
      // Its archive folder: libzip's temporary "<archive>.xxxxxx" of every archive name.
      {"logfiles/archive/pmr.log.zip.3ouvfc", kFile, true},
      {"logfiles/archive/pmr.log.1.zip.k0bg6b", kFile, true},
      {"logfiles/archive/pmr.log.12.zip.abc123", kFile, true},
      {"logfiles/archive/pmr.log.zip.zzzzzz", kLinkToFile, true},
      {"logfiles/archive/.tmp-AbCdEf", kFile, true},
      {"logfiles/archive/pmr.log.zip", kFile, false},
      {"logfiles/archive/pmr.log.1.zip", kFile, false},
      {"logfiles/archive/pmr.log.zip.ABCDEF", kFile, false},  // libzip uses lower case
      {"logfiles/archive/pmr.log.zip.abcde", kFile, false},
      {"logfiles/archive/pmr.log.zip.abcdef.bak", kFile, false},
      {"logfiles/archive/pmr.log.01.zip.abcdef", kFile, false},
      {"logfiles/archive/pmr.log.x.zip.abcdef", kFile, false},
      {"logfiles/archive/other.zip.abcdef", kFile, false},
      {"logfiles/archive/pmr.log.zip.qwerty", kFolder, false},
  };
  ScopedAppFolder app;
  const std::string root = app.appFolder();
  const std::string outsideFile = app.base() / "outside.txt";
  const std::string outsideFolder = app.base() / "outside";
  WriteFile(outsideFile, "the user's own file");
  WriteFile(outsideFolder + "/inside.txt", "the user's own folder");
  for (const Case& c : cases) {
    const std::string path = root + c.path;
    fs::create_directories(fs::path(path).parent_path());
    switch (c.make) {
      case kFile: WriteFile(path, c.path); break;
      case kFolder: WriteFile(path + "/inside", c.path); break;
      case kLinkToFile: fs::create_symlink(outsideFile, path); break;
      case kLinkToFolder: fs::create_directory_symlink(outsideFolder, path); break;
      case kDanglingLink: fs::create_symlink(app.base() / "nothing", path); break;
    }
  }

  SweepStaleWorkFiles(root);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = root + c.path;
    if (c.goes) {
      EXPECT_EQ(WhatIsAt(path), "none");
      continue;
    }
    switch (c.make) {
      case kFile: EXPECT_EQ(WhatIsAt(path), std::string("file:") + c.path); break;
      case kFolder: EXPECT_EQ(ReadFile(path + "/inside"), c.path); break;
      default: EXPECT_EQ(WhatIsAt(path), "link"); break;
    }
  }
  EXPECT_EQ(ReadFile(outsideFile), "the user's own file");
  EXPECT_EQ(ReadFile(outsideFolder + "/inside.txt"), "the user's own folder");
}

// The names the sweep takes must be the names the makers really make: the temporary of a
// save, and the one libzip writes while it closes an archive (seen from inside zip_close).
TEST(StaleWorkFiles, SweepTakesTheNamesTheMakersReallyMake) {
  ScopedAppFolder app;
  const std::string root = app.appFolder();
  const std::string archive = root + "logfiles/archive/";
  ASSERT_TRUE(ForceDirectories(root + "download/") && ForceDirectories(archive));

  std::vector<std::string> left;
  for (const std::string& base : {root + "addondb.xml", root + "download/Addon-1.0.zip",
                                  root + "logfiles/pmr.log", archive + "pmr.log.zip"}) {
    for (int i = 0; i < 20; ++i) {
      std::string name;
      const int fd = CreateUniqueBeside(base, ".tmp-", name);
      ASSERT_GE(fd, 0);
      ::close(fd);
      left.push_back(name);
    }
  }

  // A source whose first read lists the archive folder: libzip's temporary is there then.
  struct Listing {
    std::string folder;
    std::vector<std::string> seen;
  };
  auto callback = [](void* state, void* data, zip_uint64_t, zip_source_cmd_t cmd) -> zip_int64_t {
    auto* listing = static_cast<Listing*>(state);
    switch (cmd) {
      case ZIP_SOURCE_READ:
        if (listing->seen.empty())
          for (const auto& e : fs::directory_iterator(listing->folder))
            listing->seen.push_back(e.path().filename().string());
        return 0;
      case ZIP_SOURCE_STAT:
        zip_stat_init(static_cast<zip_stat_t*>(data));
        return sizeof(zip_stat_t);
      case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                              ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        return 0;
    }
  };
  for (const char* name : {"pmr.log.zip", "pmr.log.1.zip", "pmr.log.23.zip"}) {
    Listing listing{archive, {}};
    int err = 0;
    zip_t* za = zip_open((archive + name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    zip_source_t* src = zip_source_function(za, callback, &listing);
    ASSERT_GE(zip_file_add(za, "pmr.log", src, 0), 0);
    ASSERT_EQ(zip_close(za), 0);
    const std::string archiveName = name;
    int temporaries = 0;
    for (const std::string& seen : listing.seen) {
      if (seen.rfind(archiveName + ".", 0) != 0) continue;
      ++temporaries;
      WriteFile(archive + seen, "left by a killed zip_close");
      left.push_back(archive + seen);
    }
    EXPECT_EQ(temporaries, 1) << name;
  }

  SweepStaleWorkFiles(root);
  for (const std::string& name : left) EXPECT_EQ(WhatIsAt(name), "none") << name;
  for (const char* name : {"pmr.log.zip", "pmr.log.1.zip", "pmr.log.23.zip"})
    EXPECT_TRUE(FileExists(archive + name)) << name;
}

TEST(StaleWorkFiles, SweepGoesOnPastFoldersItCannotList) {
  ScopedAppFolder app;
  const std::string root = app.appFolder();
  WriteFile(root + "download", "a file where the download folder would be");
  WriteFile(root + ".tmp-abcdef", "x");
  WriteFile(root + "logfiles/.tmp-abcdef", "x");
  WriteFile(root + "logfiles/archive/.tmp-abcdef", "x");
  SweepStaleWorkFiles(root);
  EXPECT_EQ(WhatIsAt(root + "download"), "file:a file where the download folder would be");
  for (const char* left : {".tmp-abcdef", "logfiles/.tmp-abcdef", "logfiles/archive/.tmp-abcdef"})
    EXPECT_EQ(WhatIsAt(root + left), "none") << left;

  // No application folder at all (nothing has run yet): the sweep lists nothing, makes
  // nothing, and returns.
  SweepStaleWorkFiles(app.base() / "missing/");
  EXPECT_EQ(WhatIsAt(app.base() / "missing"), "none");
}

}  // namespace
