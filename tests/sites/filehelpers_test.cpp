/*
 * Tests four file helpers, UniqueFileName, RepeatChar, ZipFiles and CopyFolderTree, each against a
 * fresh TempDir. Each test lays out files with WriteFile, calls the helper, then checks its result
 * or what it left on disk. Archives are read back with libzip into a name-to-content map, so a
 * whole archive is compared in a single expectation.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "TestFiles.h"
#include "uFileHelpers.h"

namespace {

// Entry name -> content of every entry, read back with libzip.
std::map<std::string, std::string> ReadZip(const std::string& path) {
  int err = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a malformed archive
  // throws here instead of yielding wrong entries.
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) throw std::runtime_error("cannot open " + path);
  std::map<std::string, std::string> entries;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    std::string data(st.size, '\0');
    // An empty entry skips zip_fread; n stays 0, which equals st.size, so the check below still
    // passes for files like "empty".
    zip_int64_t n = data.empty() ? 0 : zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    EXPECT_EQ(n, static_cast<zip_int64_t>(st.size)) << st.name;
    // Entries with the same name would share one key, so the map comparison in the test would show
    // one entry missing.
    entries[st.name] = data;
  }
  zip_close(za);
  return entries;
}

}  // namespace

// The number goes before the last extension of the final path part, e.g. "pmr.log.zip" becomes
// "pmr.log.1.zip", and a name without one gets ".1" appended.
TEST(UniqueFileName, TakesFirstFreeNumberBeforeTheExtensionOfTheFilesOwnName) {
  struct Case {
    std::vector<std::string> present;  // files made first ("dir/" makes a folder)
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "f.txt", "f.txt"},
      {{"f.txt"}, "f.txt", "f.1.txt"},
      {{"f.txt", "f.1.txt"}, "f.txt", "f.2.txt"},
      {{"f.txt", "f.2.txt"}, "f.txt", "f.1.txt"},  // a free lower number comes first
      {{"pmr.log.zip"}, "pmr.log.zip", "pmr.log.1.zip"},
      {{"pmr.log.zip", "pmr.log.1.zip"}, "pmr.log.zip", "pmr.log.2.zip"},
      {{"noext"}, "noext", "noext.1"},
      {{"a.b/c"}, "a.b/c", "a.b/c.1"},  // the dot of a folder is no extension
      {{"a.b/c.d"}, "a.b/c.d", "a.b/c.1.d"},
      {{"taken.dir/"}, "taken.dir", "taken.1.dir"},  // a folder takes the name too
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& p : c.present) {
      // A trailing '/' marks a folder, which comes into being through an empty file written inside
      // it.
      if (p.back() == '/') {
        WriteFile(dir / (p + "inner"), "");
      } else {
        WriteFile(dir / p, "x");
      }
    }
    // Both sides carry the same temporary prefix, so the comparison does not depend on where
    // TempDir lives.
    EXPECT_EQ(UniqueFileName(dir / c.name), dir / c.expected) << c.name;
  }
}

TEST(RepeatChar, GivesCountCopiesOrNothing) {
  struct Case {
    char ch;
    int32_t count;
    std::string expected;
  };
  // A count of zero or below, down to INT32_MIN, is expected to give an empty string; '\0' is
  // repeated like any other character.
  const Case cases[] = {
      {'-', 60, std::string(60, '-')},
      {'=', 1, "="},
      {'x', 0, ""},
      {'x', -1, ""},
      {'x', INT32_MIN, ""},
      {'\0', 3, std::string(3, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(RepeatChar(c.ch, c.count), c.expected) << c.count;
}

TEST(ZipFiles, ArchiveHoldsEachFileUnderItsPathWithoutLeadingSlash) {
  TempDir dir;
  // The length is passed explicitly because the literal holds a NUL, at which construction from a
  // plain char pointer would stop.
  std::string binary("\0\x01\xff\r\n text", 11);
  std::string big(300000, 'a');
  // Every seventh byte becomes a digit so the content is not one repeated byte and misplaced data
  // shows in the comparison.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('0' + i % 10);
  WriteFile(dir / "one.log", "first\nsecond\n");
  WriteFile(dir / "sub/two.bin", binary);
  WriteFile(dir / "big.txt", big);
  WriteFile(dir / "empty", "");

  ZipFiles(dir / "out.zip",
           {dir / "one.log", dir / "sub/two.bin", dir / "big.txt", dir / "empty"});

  // Absolute entry names are not allowed in ZIP archives; the path is kept without its "/".
  std::string base = (dir / "").substr(1);
  std::map<std::string, std::string> expected{{base + "one.log", "first\nsecond\n"},
                                              {base + "sub/two.bin", binary},
                                              {base + "big.txt", big},
                                              {base + "empty", ""}};
  EXPECT_EQ(ReadZip(dir / "out.zip"), expected);
}

TEST(ZipFiles, EmptyListGivesAnEmptyArchive) {
  TempDir dir;
  ZipFiles(dir / "none.zip", {});
  EXPECT_TRUE(ReadZip(dir / "none.zip").empty());
}

TEST(ZipFiles, FailuresThrowAndLeaveNoArchive) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  // A listed file that is missing.
  EXPECT_THROW(ZipFiles(dir / "x.zip", {dir / "a.txt", dir / "missing.txt"}),
               std::runtime_error);
  // A failed call must leave no partial archive behind.
  EXPECT_FALSE(FileExists(dir / "x.zip"));
  // An archive whose folder cannot exist: a regular file stands in its place.
  WriteFile(dir / "notafolder", "");
  // The archive's parent is a regular file, so the archive cannot be created there.
  EXPECT_THROW(ZipFiles(dir / "notafolder/x.zip", {dir / "a.txt"}), std::runtime_error);
}

TEST(CopyFolderTree, CopiesFilesAndFoldersAndLeavesLinksOut) {
  namespace fs = std::filesystem;
  TempDir dir;
  WriteFile(dir / "src/A.toc", "toc");
  WriteFile(dir / "src/lib/deep/x.lua", std::string(200000, 'x'));
  fs::create_directories(dir / "src/empty");
  WriteFile(dir / "outside/secret.txt", "not to be copied");
  // Neither "link" nor "file-link" is in the expected map, so both links must be left out of the
  // copy.
  fs::create_directory_symlink(dir / "outside", dir / "src/link");
  fs::create_symlink(dir / "outside/secret.txt", dir / "src/file-link");

  ASSERT_TRUE(CopyFolderTree(dir / "src", dir / "dst"));
  std::map<std::string, std::string> got;
  for (const auto& e : fs::recursive_directory_iterator(dir / "dst"))
    got[fs::relative(e.path(), dir / "dst").string()] =
        e.is_directory() ? "<dir>" : ReadFile(e.path().string());
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"A.toc", "toc"},
                                                     {"empty", "<dir>"},
                                                     {"lib", "<dir>"},
                                                     {"lib/deep", "<dir>"},
                                                     {"lib/deep/x.lua", std::string(200000, 'x')}}));
}

TEST(CopyFolderTree, FailsOnAnExistingTargetOrAFileItCannotCopy) {
  TempDir dir;
  WriteFile(dir / "src/a.lua", "a");
  WriteFile(dir / "taken/keep.lua", "kept");
  // An existing target makes the copy fail, and the target's own file must stay unchanged.
  EXPECT_FALSE(CopyFolderTree(dir / "src", dir / "taken"));
  EXPECT_EQ(ReadFile(dir / "taken/keep.lua"), "kept");
  EXPECT_FALSE(CopyFolderTree(dir / "missing", dir / "dst1"));
  // A FIFO is neither a regular file nor a folder, so the copy of the tree holding it is expected
  // to fail.
  ASSERT_EQ(::mkfifo((dir / "src/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(CopyFolderTree(dir / "src", dir / "dst2"));
}
