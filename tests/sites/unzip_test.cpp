#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SiteSettings.h"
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

// Little-endian field of a ZIP record.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Offsets of the central headers, in order.
std::vector<std::size_t> CentralHeaders(const std::string& bytes) {
  std::vector<std::size_t> out;
  for (auto at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 1))
    out.push_back(at);
  return out;
}

std::string UnzipError(const std::string& archive, const std::string& folder, std::uint64_t limit) {
  try {
    UnzipAll(archive, folder, limit);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// The umask is read by setting it; only the test does that, with no other thread running.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Permission bits of every file and folder below root, by kind.
std::map<std::string, mode_t> Modes(const std::string& root) {
  std::map<std::string, mode_t> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out[fs::relative(e.path(), root).string()] = st.st_mode & 07777;
  }
  return out;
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

TEST(UnzipAll, NamesAsLongAsTheFileSystemAllowsUnpackAndReplace) {
  // A name may be 255 bytes long; the work files of the unpacking must not make it longer.
  const std::string folder245(245, 'F'), folder255(255, 'G');
  const std::string file250 = std::string(246, 'f') + ".lua", file255 = std::string(251, 'g') + ".lua";
  auto archive = [&](const std::string& version) {
    return std::vector<ZipEntry>{{folder245 + "/" + file250, "250 " + version},
                                 {folder255 + "/", "", ZipEntry::kDir},
                                 {folder255 + "/" + file255, "255 " + version},
                                 {file255, "top " + version}};
  };
  TempDir dir;
  for (const char* version : {"v1", "v2"}) {  // the second round replaces every file
    SCOPED_TRACE(version);
    MakeZip(dir / "a.zip", archive(version));
    ASSERT_NO_THROW(UnzipAll(dir / "a.zip", dir / "out"));
    const std::string v = version;
    EXPECT_EQ(Snapshot(dir / "out"), (std::map<std::string, std::string>{
                                         {folder245, "<dir>"},
                                         {folder245 + "/" + file250, "250 " + v},
                                         {folder255, "<dir>"},
                                         {folder255 + "/" + file255, "255 " + v},
                                         {file255, "top " + v}}));
  }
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

// ---------------------------------------------------------------- what unpacking may write

TEST(UnzipAll, ArchivesThatWouldWriteTooMuchAreRefusedBeforeAnythingIsWritten) {
  const std::string kb(1000, 'k');
  // Two entries whose directory records point at the same data: the pattern of archives a
  // few kilobytes long that stand for gigabytes.
  std::string overlapping = MakeZipBytes({{"A/first.lua", kb}, {"A/second.lua", kb}});
  Put32(overlapping, CentralHeaders(overlapping)[1] + 42, 0);
  // Every record after the first points at the first one's data.
  std::string many = MakeZipBytes({{"A/a.lua", kb}, {"A/b.lua", kb}, {"A/c.lua", kb},
                                   {"A/d.lua", kb}, {"A/e.lua", kb}});
  const std::vector<std::size_t> records = CentralHeaders(many);
  for (std::size_t i = 1; i < records.size(); ++i) Put32(many, records[i] + 42, 0);

  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t limit;
    const char* message;  // part of the refusal; nullptr when the archive unpacks
  } cases[] = {
      {"shared data", overlapping, 1 << 20, "shares its data"},
      {"all at one block", many, 1 << 20, "shares its data"},
      {"declared sizes beyond the limit", MakeZipBytes({{"A/a.lua", kb}, {"A/b.lua", kb}}), 1999,
       "more than 1999 bytes"},
      {"declared sizes at the limit", MakeZipBytes({{"A/a.lua", kb}, {"A/b.lua", kb}}), 2000,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "in.zip", c.bytes);
    fs::create_directories(dir / "out");
    const std::string error = UnzipError(dir / "in.zip", dir / "out", c.limit);
    if (!c.message) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Snapshot(dir / "out"), (std::map<std::string, std::string>{
                                           {"A", "<dir>"}, {"A/a.lua", kb}, {"A/b.lua", kb}}));
      continue;
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(Snapshot(dir / "out").empty());
  }
}

TEST(UnzipAll, EntryYieldingMoreThanItDeclaresStopsTheUnpacking) {
  TempDir dir;
  // The directory and the local header claim 10 bytes; the deflated data holds 4 MB.
  std::string bytes = MakeZipBytes({{"A/first.lua", "fine"}, {"A/big.lua", std::string(4 << 20, 'z')}});
  const std::size_t central = CentralHeaders(bytes)[1];
  const std::size_t local = bytes.rfind("PK\x03\x04", central);
  Put32(bytes, central + 24, 10);
  Put32(bytes, local + 22, 10);
  WriteFile(dir / "lying.zip", bytes);
  WriteFile(dir / "out/A/big.lua", "older");

  const std::string error = UnzipError(dir / "lying.zip", dir / "out", 1 << 30);
  EXPECT_NE(error.find("more than the 10 bytes it declares"), std::string::npos) << error;
  // The entry before it is unpacked; the lying one leaves its older namesake alone.
  EXPECT_EQ(Snapshot(dir / "out"),
            (std::map<std::string, std::string>{
                {"A", "<dir>"}, {"A/first.lua", "fine"}, {"A/big.lua", "older"}}));
}

TEST(UnzipAll, LimitComesFromTheSettingsAndTheEnvironment) {
  struct Case {
    std::optional<std::string> env;
    std::uint64_t want;
  } cases[] = {
      {std::nullopt, std::uint64_t{1} << 30},
      {"5000", 5000},
      {"3221225472", std::uint64_t{3} << 30},  // beyond 32 bits
      {"0", std::uint64_t{1} << 30},
      {"-5", std::uint64_t{1} << 30},
      {"12k", std::uint64_t{1} << 30},
      {"99999999999999999999999", std::uint64_t{1} << 30},
  };
  for (const Case& c : cases) {
    if (c.env)
      ::setenv("PELLMARCH_UNPACK_LIMIT", c.env->c_str(), 1);
    else
      ::unsetenv("PELLMARCH_UNPACK_LIMIT");
    EXPECT_EQ(SiteSettingsFromEnvironment().unpackLimitBytes, c.want) << c.env.value_or("unset");
  }
  ::unsetenv("PELLMARCH_UNPACK_LIMIT");

  // The two-argument form uses the limit in force.
  TempDir dir;
  MakeZip(dir / "a.zip", {{"A/a.lua", std::string(100, 'a')}});
  const SiteSettings before = CurrentSiteSettings();
  SiteSettings small = before;
  small.unpackLimitBytes = 99;
  SetSiteSettings(small);
  EXPECT_THROW(UnzipAll(dir / "a.zip", dir / "out"), std::runtime_error);
  SetSiteSettings(before);
  UnzipAll(dir / "a.zip", dir / "out");
  EXPECT_EQ(ReadFile(dir / "out/A/a.lua"), std::string(100, 'a'));
}

// ---------------------------------------------------------------- file modes

TEST(UnzipAll, ThreadsUnpackingAndCopyingSideBySideKeepTheUmask) {
  TempDir dir;
  MakeZip(dir / "a.zip", {{"A/", "", ZipEntry::kDir}, {"A/a.lua", "a"}, {"A/sub/b.lua", "b"}});
  WriteFile(dir / "src/x.lua", "x");
  WriteFile(dir / "src/deep/y.lua", "y");
  fs::permissions(dir / "src/x.lua", fs::perms::all);  // the copy does not take the source's mode

  const mode_t before = ::umask(027);
  constexpr int kRounds = 200;
  // Two threads unpacking and one copying: a read of the umask by setting it, in any of
  // them, shows in the others' files and can leave the umask changed for good.
  auto unpack = [&](const std::string& root) {
    for (int i = 0; i < kRounds; ++i) UnzipAll(dir / "a.zip", dir / (root + std::to_string(i)));
  };
  std::thread unpacker(unpack, "u/1-"), unpacker2(unpack, "u/2-");
  std::thread copier([&] {
    fs::create_directories(dir / "c");
    for (int i = 0; i < kRounds; ++i)
      EXPECT_TRUE(CopyFolderTree(dir / "src", dir / ("c/" + std::to_string(i))));
  });
  unpacker.join();
  unpacker2.join();
  copier.join();
  const mode_t after = CurrentUmask();
  ::umask(before);

  EXPECT_EQ(after, 027u);
  for (const char* root : {"u", "c"}) {
    for (const auto& [path, mode] : Modes(dir / root)) {
      const bool folder = fs::is_directory(dir / (std::string(root) + "/" + path));
      ASSERT_EQ(mode, folder ? 0750u : 0640u) << root << "/" << path;
    }
  }
}
