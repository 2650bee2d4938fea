#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

// Every path below root with its content ("<dir>" for folders, "-> target" for links).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      out[rel] = "<dir>";
    } else {
      out[rel] = ReadFile(it->path().string());
    }
  }
  return out;
}

void ReplaceAllBytes(std::string& bytes, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  bool found = false;
  for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
    found = true;
  }
  ASSERT_TRUE(found) << from;
}

}  // namespace

TEST(LastUrlSegment, CutsAfterLastSlashAndTrimsControlBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"https://h.example/files/Addon-1.0.zip", "Addon-1.0.zip"},
      {"Addon.zip", "Addon.zip"},
      {"  Addon.zip\t\r\n", "Addon.zip"},
      {"https://h.example/My Addon 1.0.zip", "My Addon 1.0.zip"},
      {"https://h.example/ \x01My Addon.zip \x1f", "My Addon.zip"},
      {"https://h.example/files/", ""},
      {"https://h.example/files/   ", ""},
      {"https://h/a.zip?ref=master", "a.zip?ref=master"},
      {"", ""},
      {"/", ""},
      {"x\x7f/y\x7f", "y\x7f"},  // only codes 0..32 are trimmed
  };
  for (const Case& c : cases) EXPECT_EQ(LastUrlSegment(c.in), c.out) << c.in;
}

TEST(UnzipAll, UnpacksTreeBesideArchiveReplacingFilesAndKeepingOthers) {
  TempDir dir;
  const std::string big = [] {
    std::string s;
    for (unsigned i = 0; i < 300000; ++i) s += static_cast<char>('a' + (i * 7919u % 26u));
    return s;
  }();
  MakeZip(dir / "a.zip", {{"A/", "", ZipEntry::kDir},
                          {"A/A.toc", "## Title: A\n"},
                          {"A/sub/deep/file.lua", big},
                          {"B/B.toc", "b"},  // no folder entry for B: made on the way
                          {"readme.txt", "new readme"},
                          {"Empty/", "", ZipEntry::kDir}});
  WriteFile(dir / "out/readme.txt", "old readme, longer than the new one");
  WriteFile(dir / "out/A/old.lua", "kept: unpacking adds, it does not clear");
  WriteFile(dir / "out/other.txt", "untouched");

  UnzipAll(dir / "a.zip", dir / "out");

  auto got = Snapshot(dir / "out");
  std::map<std::string, std::string> want{
      {"A", "<dir>"},          {"A/A.toc", "## Title: A\n"},
      {"A/sub", "<dir>"},      {"A/sub/deep", "<dir>"},
      {"A/sub/deep/file.lua", big},
      {"A/old.lua", "kept: unpacking adds, it does not clear"},
      {"B", "<dir>"},          {"B/B.toc", "b"},
      {"Empty", "<dir>"},      {"readme.txt", "new readme"},
      {"other.txt", "untouched"}};
  EXPECT_EQ(got, want);
}

TEST(UnzipAll, NotAnArchiveThrows) {
  TempDir dir;
  const std::string good = MakeZipBytes({{"A/x.lua", std::string(5000, 'x')}});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"html page", "<!DOCTYPE html><html><body>Please wait...</body></html>"},
      {"empty file", ""},
      {"garbage", std::string("PK\x03\x04garbage\x00\xff", 14)},
      {"first half", good.substr(0, good.size() / 2)},
      {"cut before end record", good.substr(0, good.size() - 10)},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "in.zip", c.bytes);
    fs::create_directories(dir / "out");
    EXPECT_THROW(UnzipAll(dir / "in.zip", dir / "out"), std::runtime_error) << c.what;
    EXPECT_TRUE(Snapshot(dir / "out").empty()) << c.what;
  }
  EXPECT_THROW(UnzipAll(dir / "missing.zip", dir / "out"), std::runtime_error);
}

TEST(UnzipAll, ChecksumMismatchThrowsAndKeepsOlderFile) {
  TempDir dir;
  std::string bytes = MakeZipBytes({{"A/x.lua", "the real content of the file"}});
  // Change the checksum in the central directory: the data is intact but no longer matches.
  auto central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 0x5a);
  WriteFile(dir / "bad.zip", bytes);
  WriteFile(dir / "out/A/x.lua", "older");

  EXPECT_THROW(UnzipAll(dir / "bad.zip", dir / "out"), std::runtime_error);
  EXPECT_EQ(Snapshot(dir / "out"),
            (std::map<std::string, std::string>{{"A", "<dir>"}, {"A/x.lua", "older"}}));
}

TEST(UnzipAll, HostileArchivesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
  } cases[] = {
      {"parent", {{"../evil.txt", "boo"}}},
      {"absolute", {{"@/base/evil.txt", "boo"}}},  // @ stands for the test's own folder
      {"nested escape", {{"a/../../evil.txt", "boo"}}},
      {"dot-dot folder", {{"../", "", ZipEntry::kDir}}},
      {"backslash parent", {{"..\\evil.txt", "boo"}}},
      {"backslash nested", {{"a\\..\\..\\evil.txt", "boo"}}},
      {"backslash absolute", {{"\\evil.txt", "boo"}}},
      {"symlink", {{"A/link", "/etc", ZipEntry::kSymlink}}},
      {"symlink then write through it",
       {{"A/link", "..", ZipEntry::kSymlink}, {"A/link/evil.txt", "boo"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<ZipEntry> entries{{"Good/", "", ZipEntry::kDir}, {"Good/ok.lua", "fine"}};
    for (ZipEntry e : c.entries) {
      if (e.name.front() == '@') e.name = dir.path() + e.name.substr(1);
      entries.push_back(e);
    }
    entries.push_back({"Late/ok.lua", "fine"});
    MakeZip(dir / "hostile.zip", entries);
    WriteFile(dir / "base/out/Good/ok.lua", "previous");
    // "base" is the folder's parent, where escapes one level up would land.
    auto before = Snapshot(dir / "base");

    EXPECT_THROW(UnzipAll(dir / "hostile.zip", dir / "base/out"), std::runtime_error) << c.what;
    EXPECT_EQ(Snapshot(dir / "base"), before) << c.what;
  }
}

TEST(UnzipAll, ExistingSymlinkInTargetIsNotFollowed) {
  TempDir dir;
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "out");
  fs::create_directory_symlink(dir / "outside", dir / "out/A");
  MakeZip(dir / "a.zip", {{"A/x.lua", "boo"}});

  EXPECT_THROW(UnzipAll(dir / "a.zip", dir / "out"), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST(UnzipAll, NulBytesInStoredNamesCannotHideAnEscape) {
  TempDir dir;
  // Names are written with a placeholder byte that is then turned into NUL in the file.
  std::string bytes = MakeZipBytes({{"Q/../../evil.txt", "boo"}});
  ReplaceAllBytes(bytes, "Q/../../evil.txt", std::string("\0/../../evil.txt", 16));
  WriteFile(dir / "nul.zip", bytes);
  fs::create_directories(dir / "base/out");
  EXPECT_THROW(UnzipAll(dir / "nul.zip", dir / "base/out"), std::runtime_error);
  EXPECT_TRUE(Snapshot(dir / "base").count("out"));
  EXPECT_EQ(Snapshot(dir / "base").size(), 1u);

  // A NUL inside an otherwise plain name cannot cut the name short: the file stays below
  // the folder under the full name, the NUL shown as a blank.
  bytes = MakeZipBytes({{"AQb.txt", "x"}});
  ReplaceAllBytes(bytes, "AQb.txt", std::string("A\0b.txt", 7));
  WriteFile(dir / "nul2.zip", bytes);
  UnzipAll(dir / "nul2.zip", dir / "base/out");
  EXPECT_EQ(Snapshot(dir / "base/out"), (std::map<std::string, std::string>{{"A b.txt", "x"}}));
}
