#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <atomic>
#include <map>
#include <optional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AddonFolderSwap.h"
#include "PeakMemory.h"
#include "RecordingDiskSync.h"
#include "SiteSettings.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "uAddonSites.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

// Every path below root with its content ("<dir>" for folders); empty when root is missing.
Tree Snapshot(const std::string& root) {
  Tree out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    // Lexically: fs::relative resolves links, which would list a link under its target's name.
    std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[rel] = "<dir>";
    } else if (it->is_regular_file()) {
      out[rel] = ReadFile(it->path().string());
    } else {
      out[rel] = "<other>";
    }
  }
  return out;
}

const char* const kElvLinkPath = "/elvui/elvui/repository/archive.zip";
const char* const kTukLinkPath = "/Tukz/Tukui/repository/archive.zip";

// One test's world: its own application folder, a game folder with an AddOns folder that
// holds an older addon A and an unrelated addon C, and a plain and a TLS server whose
// TLS host stands in for the code host of the suites.
class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addons = game / "AddOns";
    WriteFile(addons + "/A/A.toc", "## Title: A old\n");
    WriteFile(addons + "/A/gone.lua", "only in the old version");
    WriteFile(addons + "/C/C.toc", "## Title: C, not in any archive\n");
    // Every request is answered from the table below and recorded.
    for (TestServer* srv : {&http, &https}) {
      srv->server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mu);
        targets.push_back(req.target);
        auto hit = answers.find(req.path);
        if (hit == answers.end()) {
          res.status = 404;
          res.set_content("not found", "text/plain");
          return;
        }
        res.status = hit->second.first;
        res.set_content(hit->second.second, "application/zip");
      });
      srv->Start();
    }
    SiteSettings s;
    s.codeHost = https.host();
    s.extraCaBundle = TestServer::CaFile();
    s.connectTimeoutSeconds = 10;
    s.stallTimeoutSeconds = 10;
    SetSiteSettings(s);
  }

  // Later tests of other suites read the settings in force; leave the defaults there.
  void TearDown() override { SetSiteSettings(SiteSettings()); }

  void Answer(const std::string& path, const std::string& body, int status = 200) {
    std::lock_guard<std::mutex> lock(mu);
    answers[path] = {status, body};
  }
  std::vector<std::string> Targets() {
    std::lock_guard<std::mutex> lock(mu);
    return targets;
  }

  void ExpectNoWorkNames() const {
    for (const auto& e : fs::directory_iterator(addons))
      EXPECT_NE(e.path().filename().string().rfind(".pellmarch-", 0), 0u) << e.path();
  }

  std::string Download() const { return app.appFolder() + "download"; }
  std::string Archive() const { return app.appFolder() + "archive"; }
  std::string ElvLink() const { return "https://" + https.host() + kElvLinkPath + "?ref=master"; }
  std::string TukLink() const { return "https://" + https.host() + kTukLinkPath + "?ref=master"; }

  ScopedAppFolder app;
  TempDir game;
  std::string addons;
  TestServer http{TestServer::kHttp};
  TestServer https{TestServer::kHttps};
  std::mutex mu;
  std::map<std::string, std::pair<int, std::string>> answers;
  std::vector<std::string> targets;
};

// A flush of a new addon copy's data: of one of its files, or of the whole file system.
bool OfNewData(const RecordingDiskSync::Flushed& f) {
  return f.kind == DiskSync::Kind::kFileSystem ||
         (f.kind == DiskSync::Kind::kFile && f.path.find("/.pellmarch-copy-") != std::string::npos);
}

const std::string kAddonV1 = MakeZipBytes({{"A/", "", ZipEntry::kDir},
                                           {"A/A.toc", "## Title: A v1\n"},
                                           {"A/lib/one.lua", "one"},
                                           {"B/B.toc", "## Title: B v1\n"},
                                           {"readme.txt", "loose file at the top"}});
const std::string kAddonV2 = MakeZipBytes({{"A/A.toc", "## Title: A v2\n"},
                                           {"A/two.lua", "two"},
                                           {"B/B.toc", "## Title: B v2\n"}});

// The cases of a table that cannot run here, each named in the test's output as it is
// passed over and, when the test ends, in its XML report: a case passed over in silence
// reads like one that passed.
class CasesNotRun {
 public:
  CasesNotRun() = default;
  CasesNotRun(const CasesNotRun&) = delete;
  CasesNotRun& operator=(const CasesNotRun&) = delete;
  ~CasesNotRun() {
    if (!list_.empty()) ::testing::Test::RecordProperty("cases_not_run", list_);
  }
  void Add(const std::string& what, const std::string& why) {
    std::printf("[ NOT RUN  ] case \"%s\": %s\n", what.c_str(), why.c_str());
    std::fflush(stdout);
    list_ += (list_.empty() ? "" : "; ") + what + " (" + why + ")";
  }

 private:
  std::string list_;
};

// A small file system of its own (a tmpfs of the given size, mounted over the folder path,
// which is made), so that writing there fails for want of room exactly as on a full disk.
// Only root may mount; mounted() says whether it worked. Unmounted when it goes.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const std::string& size) : path_(path) {
    fs::create_directories(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Bytes that do not compress: an archive of them is as large as they are.
std::string Noise(std::size_t size) {
  std::mt19937 rng(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

}  // namespace

TEST_F(InstallerTest, ReplacesTheArchivesFoldersWholeAndKeepsTheRest) {
  Answer("/files/Addon-1.0.zip", kAddonV1);
  const std::string link = http.url("/files/Addon-1.0.zip");
  ASSERT_TRUE(InstallAddon(link, addons));

  EXPECT_EQ(Snapshot(addons), (Tree{{"A", "<dir>"},
                                    {"A/A.toc", "## Title: A v1\n"},
                                    {"A/lib", "<dir>"},
                                    {"A/lib/one.lua", "one"},
                                    {"B", "<dir>"},
                                    {"B/B.toc", "## Title: B v1\n"},
                                    {"C", "<dir>"},
                                    {"C/C.toc", "## Title: C, not in any archive\n"}}));
  // The loose file went with the installation's own unpack folder.
  EXPECT_TRUE(Snapshot(Download()).empty());
  EXPECT_EQ(Snapshot(Archive()), (Tree{{"Addon-1.0.zip", kAddonV1}}));
  EXPECT_EQ(DownloadFolder(), app.appFolder() + "download/");
  EXPECT_EQ(ArchiveFolder(), app.appFolder() + "archive/");
}

TEST_F(InstallerTest, SecondInstallationLeavesOnlyTheNewerVersion) {
  const std::string link = http.url("/files/Addon.zip");
  Answer("/files/Addon.zip", kAddonV1);
  ASSERT_TRUE(InstallAddon(link, addons));
  Answer("/files/Addon.zip", kAddonV2);
  ASSERT_TRUE(InstallAddon(link, addons));

  EXPECT_EQ(Snapshot(addons + "/A"), (Tree{{"A.toc", "## Title: A v2\n"}, {"two.lua", "two"}}));
  EXPECT_EQ(Snapshot(addons + "/B"), (Tree{{"B.toc", "## Title: B v2\n"}}));
  EXPECT_EQ(Snapshot(Archive()), (Tree{{"Addon.zip", kAddonV2}}));
}

TEST_F(InstallerTest, SuitesEnterTheirTopFolder) {
  struct Case {
    std::string linkPath, top, addon, archiveName;
  } cases[] = {
      {kElvLinkPath, "elvui-master-1a2b", "ElvUI", "ElvUi.zip"},
      {kTukLinkPath, "tukui-master-9f8e", "Tukui", "Tukui.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addon);
    WriteFile(addons + "/" + c.addon + "/old.lua", "old");
    const std::string zip =
        MakeZipBytes({{c.top + "/", "", ZipEntry::kDir},
                      {c.top + "/" + c.addon + "/" + c.addon + ".toc", "## Version: 12.0\n"},
                      {c.top + "/" + c.addon + "_Options/x.lua", "options"},
                      {c.top + "/README.md", "loose file in the top folder"}});
    Answer(c.linkPath, zip);
    const std::string link = "https://" + https.host() + c.linkPath + "?ref=master";
    ASSERT_EQ(GetAddonSource(link), c.addon == "ElvUI" ? 'E' : 'T');
    ASSERT_TRUE(InstallAddon(link, addons));

    EXPECT_EQ(Snapshot(addons + "/" + c.addon), (Tree{{c.addon + ".toc", "## Version: 12.0\n"}}));
    EXPECT_EQ(Snapshot(addons + "/" + c.addon + "_Options"), (Tree{{"x.lua", "options"}}));
    EXPECT_TRUE(Snapshot(Download()).empty());
    EXPECT_EQ(ReadFile(Archive() + "/" + c.archiveName), zip);
  }
  EXPECT_EQ(Snapshot(Archive()).size(), 2u);
  EXPECT_TRUE(DirExists(addons + "/C"));
}

TEST_F(InstallerTest, SuiteArchiveNeedsExactlyOneTopFolder) {
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
  } cases[] = {
      {"no folder", {{"README.md", "no folder at all"}}},
      {"two folders",
       {{"elvui-master-1a2b/ElvUI/ElvUI.toc", "## Version: 12.0\n"},
        {"tullaRange/tullaRange.toc", "## Title: stray\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(kElvLinkPath, MakeZipBytes(c.entries));
    const Tree before = Snapshot(game.path());
    EXPECT_FALSE(InstallAddon(ElvLink(), addons));
    EXPECT_EQ(Snapshot(game.path()), before);
    EXPECT_TRUE(Snapshot(Download()).empty());
  }
}

TEST_F(InstallerTest, BlanksInTheLastSegmentGoOutEncodedAndStayInTheName) {
  // The link as a download page gives it, letters beyond ASCII included.
  Answer("/files/My Addon Grüße 1.0.zip", kAddonV2);
  ASSERT_TRUE(InstallAddon(http.url("/files/My Addon Grüße 1.0.zip"), addons));
  // Blanks go out as %20; the HTTP client escapes the other letters itself (hex case is its
  // own choice).
  std::vector<std::string> sent = Targets();
  for (std::string& t : sent)
    for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(sent, (std::vector<std::string>{"/files/my%20addon%20gr%c3%bc%c3%9fe%201.0.zip"}));
  EXPECT_EQ(Snapshot(Archive()), (Tree{{"My Addon Grüße 1.0.zip", kAddonV2}}));
  EXPECT_EQ(ReadFile(addons + "/A/two.lua"), "two");
}

TEST_F(InstallerTest, NamesAsLongAsTheFileSystemAllowsInstall) {
  // Every name may be 255 bytes long: the archive's, its folders' and its files'. The work
  // names of the download, the unpacking and the folder swap must not grow with them.
  const std::string archive = std::string(251, 'z') + ".zip";
  const std::string folder245(245, 'F'), folder255(255, 'G');
  const std::string file250 = std::string(246, 'f') + ".lua", file255 = std::string(251, 'g') + ".lua";
  WriteFile(addons + "/" + folder255 + "/old.lua", "an older version is replaced");
  const std::string link = http.url("/files/" + archive);
  for (const std::string version : {"v1", "v2"}) {  // the second round replaces both folders
    SCOPED_TRACE(version);
    const std::string zip = MakeZipBytes({{folder245 + "/" + file250, "250 " + version},
                                          {folder255 + "/" + file255, "255 " + version}});
    Answer("/files/" + archive, zip);
    ASSERT_TRUE(InstallAddon(link, addons));
    EXPECT_EQ(Snapshot(addons + "/" + folder245), (Tree{{file250, "250 " + version}}));
    EXPECT_EQ(Snapshot(addons + "/" + folder255), (Tree{{file255, "255 " + version}}));
    EXPECT_EQ(Snapshot(Archive()), (Tree{{archive, zip}}));
    ExpectNoWorkNames();
  }
}

TEST_F(InstallerTest, DownloadArchiveNamesTheFileAfterTheLink) {
  Answer("/files/Addon.zip", "archive bytes");
  Answer("/files/ Padded.zip ", "padded bytes");
  Answer("/files/", "a folder page");
  Answer("/files/..", "parent");
  Answer(kElvLinkPath, "elv bytes");
  struct Case {
    std::string link, answer, file, bytes;
  } cases[] = {
      {http.url("/files/Addon.zip"), "Addon.zip", "Addon.zip", "archive bytes"},
      {http.url("/files/ Padded.zip "), "Padded.zip", "Padded.zip", "padded bytes"},
      {ElvLink(), "elvarch.zip", "elvarch.zip", "elv bytes"},
      {http.url("/files/"), "Download-Error", "", ""},
      {http.url("/files/.."), "Download-Error", "", ""},
      {http.url("/files/missing.zip"), "Download-Error", "", ""},
      {"n/a", "Download-Error", "", ""},
      {"", "Download-Error", "", ""},
      {"ftp://" + http.host() + "/files/Addon.zip", "Download-Error", "", ""},
      {"file:///etc/hostname", "Download-Error", "", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    EXPECT_EQ(DownloadArchive(c.link, dir.path() + "/"), c.answer) << c.link;
    Tree want;
    if (!c.file.empty()) want[c.file] = c.bytes;
    EXPECT_EQ(Snapshot(dir.path()), want) << c.link;
  }
  EXPECT_STREQ(kDownloadError, "Download-Error");
}

TEST_F(InstallerTest, FailedDownloadsInstallNothing) {
  Answer("/files/broken.zip", "server error", 500);
  Answer("/files/", kAddonV1);  // would be an archive, but gives no file name
  const std::string links[] = {http.url("/files/gone.zip"), http.url("/files/broken.zip"),
                               http.url("/files/"), "n/a", ""};
  const Tree before = Snapshot(game.path());
  for (const std::string& link : links) {
    EXPECT_FALSE(InstallAddon(link, addons)) << link;
    EXPECT_EQ(Snapshot(game.path()), before) << link;
    // Both folders are made before the download; nothing lands in them.
    EXPECT_TRUE(DirExists(Download()) && DirExists(Archive())) << link;
    EXPECT_TRUE(Snapshot(Download()).empty()) << link;
    EXPECT_TRUE(Snapshot(Archive()).empty()) << link;
  }
}

// A download is stopped once it passes the limit an archive may unpack to, whether the
// answer states its length or never ends, also behind a redirect; nothing of it stays, and
// the addon stays as it was. One within the limit installs.
TEST_F(InstallerTest, ADownloadLargerThanTheUnpackLimitFailsWhileItArrives) {
  constexpr std::size_t kLimit = 1 << 20;
  SiteSettings limited = CurrentSiteSettings();
  limited.unpackLimitBytes = kLimit;
  SetSiteSettings(limited);
  const std::string over = MakeZipBytes({{"A/A.toc", "## Title: A big\n"},
                                         {"A/noise.bin", Noise(kLimit + (kLimit >> 1))}});
  const std::string within = MakeZipBytes({{"A/A.toc", "## Title: A within\n"},
                                           {"A/noise.bin", Noise(kLimit - (kLimit >> 3))}});
  TestServer big;
  big.server().Get("/over.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(over, "application/zip");
  });
  big.server().Get("/endless.zip", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
      static const std::string chunk(64 << 10, 'z');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  big.server().Get("/moved.zip", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/endless.zip", 302);
  });
  big.server().Get("/within.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(within, "application/zip");
  });
  big.Start();

  const Tree before = Snapshot(game.path());
  for (const char* path : {"/over.zip", "/endless.zip", "/moved.zip"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(InstallAddon(big.url(path), addons));
    EXPECT_EQ(Snapshot(game.path()), before);
    EXPECT_TRUE(Snapshot(Download()).empty());
    EXPECT_TRUE(Snapshot(Archive()).empty());
  }
  EXPECT_TRUE(InstallAddon(big.url("/within.zip"), addons));
  EXPECT_EQ(ReadFile(addons + "/A/A.toc"), "## Title: A within\n");
  EXPECT_EQ(ReadFile(Archive() + "/within.zip"), within);
}

// An archive goes to its file as it arrives: a large one never has to fit in memory.
TEST_F(InstallerTest, ADownloadIsWrittenAsItArrivesAndNeverHeldWhole) {
  constexpr std::size_t kSize = std::size_t{128} << 20;
  TestServer big;
  big.server().Get("/large.zip", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(kSize, "application/zip",
                             [](size_t, size_t length, httplib::DataSink& sink) {
                               static const std::string chunk(64 << 10, 'z');
                               return sink.write(chunk.data(), std::min(length, chunk.size()));
                             });
  });
  big.Start();
  const PeakMemoryProbe memory;
  // No archive, so nothing is installed; what counts is what it took to get it.
  EXPECT_FALSE(InstallAddon(big.url("/large.zip"), addons));
  if (!memory.Available()) GTEST_SKIP() << "the peak memory of this process cannot be read";
  EXPECT_LT(memory.GrowthMiB(), 48);
  EXPECT_TRUE(Snapshot(Download()).empty());
}

TEST_F(InstallerTest, HtmlPageInsteadOfArchiveIsNeitherInstalledNorKept) {
  const std::string page = "<!DOCTYPE html><html><body>Just a moment...</body></html>";
  Answer("/files/Addon.zip", page);
  const Tree before = Snapshot(game.path());
  EXPECT_FALSE(InstallAddon(http.url("/files/Addon.zip"), addons));
  EXPECT_EQ(Snapshot(game.path()), before);
  EXPECT_TRUE(Snapshot(Download()).empty());
  EXPECT_TRUE(Snapshot(Archive()).empty());
}

TEST_F(InstallerTest, HoweverAnInstallationEndsTheDownloadFolderKeepsNothingOfIt) {
  // The archive folder keeps, under each name, the last archive that unpacked without
  // error, the AddOns folder loses nothing of the installed addon, and the download folder
  // holds nothing of the installation afterwards, whatever went wrong. A full disk is a
  // real one: a tmpfs of a few hundred KiB over the application folder or the AddOns
  // folder.
  const std::string roomy = MakeZipBytes({{"A/A.toc", "## Title: A roomy\n"},
                                          {"A/big.lua", std::string(4 << 20, 'x')}});
  const std::string noisy =
      MakeZipBytes({{"A/A.toc", "## Title: A noisy\n"}, {"A/noise.bin", Noise(600 << 10)}});
  std::string damaged = MakeZipBytes({{"Half/a.lua", "unpacked before the damage"},
                                      {"Half/b.lua", std::string(3000, 'b')}});
  const auto second = damaged.rfind("PK\x01\x02");
  damaged[second + 16] = static_cast<char>(damaged[second + 16] ^ 0x5a);  // its checksum
  const std::string page = "<!DOCTYPE html><html><body>Just a moment...</body></html>";
  enum Disk { kRoomy, kSmallAppFolder, kSmallAddOns };
  struct Case {
    const char* what;
    std::string path;  // on the server; its last segment names the archive
    std::string body;
    int status;
    Disk disk;
    std::uint64_t unpackLimit;  // 0: the default
    bool answer;
    bool filed;  // the new archive has replaced the earlier one of its name
  } cases[] = {
      {"the server fails", "/files/Fails.zip", "server error", 500, kRoomy, 0, false, false},
      {"the disk fills while the archive is written", "/files/Noisy.zip", noisy, 200,
       kSmallAppFolder, 0, false, false},
      {"a page instead of the archive, named download", "/files/123/download", page, 200,
       kRoomy, 0, false, false},
      {"an archive damaged half-way", "/files/Damaged.zip", damaged, 200, kRoomy, 0, false,
       false},
      {"an archive beyond the unpack limit", "/files/Large.zip", kAddonV1, 200, kRoomy, 50,
       false, false},
      {"the disk fills while unpacking", "/files/Roomy.zip", roomy, 200, kSmallAppFolder, 0,
       false, false},
      {"the AddOns folder's disk fills while the addon is copied", "/files/Roomy.zip", roomy,
       200, kSmallAddOns, 0, false, true},
      {"installed", "/files/Addon.zip", kAddonV2, 200, kRoomy, 0, true, true},
  };
  const SiteSettings settings = CurrentSiteSettings();
  CasesNotRun notRun;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(app.appFolder());
    TempDir elsewhere;
    std::string into = addons;
    std::optional<SmallDisk> disk;
    if (c.disk == kSmallAppFolder) disk.emplace(app.appFolder(), "256k");
    if (c.disk == kSmallAddOns) disk.emplace(into = elsewhere / "AddOns", "512k");
    if (disk && !disk->mounted()) {
      notRun.Add(c.what, "no small file system can be mounted here (only root may)");
      continue;
    }
    if (c.disk == kSmallAddOns)
      for (const char* toc : {"A/A.toc", "C/C.toc"})
        WriteFile(into + "/" + toc, ReadFile(addons + "/" + toc));
    SiteSettings limited = settings;
    if (c.unpackLimit) limited.unpackLimitBytes = c.unpackLimit;
    SetSiteSettings(limited);
    const std::string name = LastUrlSegment(c.path);
    const std::string earlier = "the last archive of this name that unpacked";
    WriteFile(Archive() + "/" + name, earlier);
    Answer(c.path, c.body, c.status);
    const Tree before = Snapshot(into);

    EXPECT_EQ(InstallAddon(http.url(c.path), into), c.answer);
    // Named rather than shown: some of these archives are large.
    auto named = [&](Tree tree) {
      for (auto& [path, bytes] : tree)
        if (bytes == c.body) bytes = "<the new archive>";
      return tree;
    };
    EXPECT_TRUE(DirExists(Download()));
    EXPECT_EQ(named(Snapshot(Download())), Tree{});
    EXPECT_EQ(named(Snapshot(Archive())), (Tree{{name, c.filed ? "<the new archive>" : earlier}}));
    if (c.answer) {
      EXPECT_EQ(ReadFile(into + "/A/A.toc"), "## Title: A v2\n");
    } else {
      EXPECT_EQ(Snapshot(into), before);
    }
  }
}

TEST_F(InstallerTest, HostileOrDamagedArchivesChangeNothingInAddOns) {
  const std::string good = MakeZipBytes({{"A/A.toc", std::string(4000, 'v')}});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"parent entry", MakeZipBytes({{"A/A.toc", "new"}, {"../AddOns/A/A.toc", "evil"}})},
      {"absolute entry", MakeZipBytes({{"A/A.toc", "new"}, {addons + "/A/A.toc", "evil"}})},
      {"nested escape", MakeZipBytes({{"A/A.toc", "new"}, {"A/../../evil.toc", "evil"}})},
      {"symlink entry", MakeZipBytes({{"A/A.toc", "new"}, {"A/up", addons, ZipEntry::kSymlink}})},
      {"truncated", good.substr(0, good.size() / 2)},
      {"garbage", "PK\x03\x04 this is not really an archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer("/files/Bad.zip", c.bytes);
    const Tree before = Snapshot(game.path());
    const Tree appBefore = Snapshot(app.base().path());
    EXPECT_FALSE(InstallAddon(http.url("/files/Bad.zip"), addons));
    EXPECT_EQ(Snapshot(game.path()), before);
    // Both folders are there, and neither keeps anything of the archive.
    Tree want = appBefore;
    want["Pellmarch"] = want["Pellmarch/download"] = want["Pellmarch/archive"] = "<dir>";
    EXPECT_EQ(Snapshot(app.base().path()), want);
  }
}

TEST_F(InstallerTest, ArchiveBeyondTheUnpackLimitInstallsNothing) {
  SiteSettings s = CurrentSiteSettings();
  s.unpackLimitBytes = 50;  // kAddonV1 declares 54 bytes
  SetSiteSettings(s);
  Answer("/files/Addon.zip", kAddonV1);
  const Tree before = Snapshot(game.path());
  EXPECT_FALSE(InstallAddon(http.url("/files/Addon.zip"), addons));
  EXPECT_EQ(Snapshot(game.path()), before);
  EXPECT_TRUE(Snapshot(Download()).empty());
  EXPECT_TRUE(Snapshot(Archive()).empty());
}

TEST_F(InstallerTest, NoUsableAddOnsFolderMeansNothingIsDone) {
  Answer("/files/Addon.zip", kAddonV1);
  WriteFile(game / "plain-file", "not a folder");
  // Run from an empty working folder: addon folders must never appear relative to it.
  TempDir work;
  const fs::path cwdBefore = fs::current_path();
  fs::current_path(work.path());
  fs::create_directory("AddOns");  // a relative name is no chosen folder either
  const std::string folders[] = {"not defined", "", game / "missing", game / "plain-file",
                                 "AddOns"};
  for (const std::string& folder : folders) {
    EXPECT_FALSE(InstallAddon(http.url("/files/Addon.zip"), folder)) << folder;
  }
  const Tree inWork = Snapshot(work.path());
  fs::current_path(cwdBefore);

  EXPECT_EQ(inWork, (Tree{{"AddOns", "<dir>"}}));
  EXPECT_TRUE(Targets().empty());
  EXPECT_FALSE(fs::exists(app.appFolder()));
  EXPECT_FALSE(fs::exists(game / "missing"));
}

TEST_F(InstallerTest, NothingAnEarlierInstallationLeftReachesAddOns) {
  // A folder an older build or an interrupted run left in the download folder, named so
  // that it sorts after the suite's lower-case top folder.
  WriteFile(Download() + "/tullaRange/tullaRange.toc", "## Title: leftover\n");
  WriteFile(Download() + "/oUF/oUF.toc", "## Title: leftover\n");
  const std::string elv =
      MakeZipBytes({{"elvui-master-1a2b/ElvUI/ElvUI.toc", "## Version: 12.0\n"},
                    {"elvui-master-1a2b/ElvUI_Options/x.lua", "options"}});
  Answer(kElvLinkPath, elv);
  WriteFile(addons + "/ElvUI/old.lua", "old");
  ASSERT_TRUE(InstallAddon(ElvLink(), addons));
  EXPECT_EQ(Snapshot(addons + "/ElvUI"), (Tree{{"ElvUI.toc", "## Version: 12.0\n"}}));
  EXPECT_EQ(ReadFile(addons + "/ElvUI_Options/x.lua"), "options");

  // An archive damaged half-way: its first folder is unpacked before the damage shows.
  std::string damaged = MakeZipBytes({{"Half/a.lua", "unpacked before the damage"},
                                      {"Half/b.lua", std::string(3000, 'b')}});
  const auto second = damaged.rfind("PK\x01\x02");
  damaged[second + 16] = static_cast<char>(damaged[second + 16] ^ 0x5a);  // its checksum
  Answer("/files/Damaged.zip", damaged);
  EXPECT_FALSE(InstallAddon(http.url("/files/Damaged.zip"), addons));

  Answer("/files/Addon.zip", kAddonV2);
  ASSERT_TRUE(InstallAddon(http.url("/files/Addon.zip"), addons));
  EXPECT_EQ(ReadFile(addons + "/A/two.lua"), "two");
  for (const char* stray : {"tullaRange", "oUF", "Half"})
    EXPECT_FALSE(fs::exists(addons + "/" + stray)) << stray;
  // The download folder holds what was there before, nothing more.
  EXPECT_EQ(Snapshot(Download()), (Tree{{"tullaRange", "<dir>"},
                                        {"tullaRange/tullaRange.toc", "## Title: leftover\n"},
                                        {"oUF", "<dir>"},
                                        {"oUF/oUF.toc", "## Title: leftover\n"}}));
}

TEST_F(InstallerTest, InterruptedSwapIsPutBackByTheNextInstallation) {
  // A crash between moving AddOns/A aside and moving the new A in left A only aside (with a
  // half copy beside it). Whatever the next installation brings, A comes back: the aside
  // folder's name record says whose it is.
  struct Leftovers {
    const char* naming;
    std::string aside, copy;
    Tree records;
  } namings[] = {
      {"fixed-length", ".pellmarch-aside-k3Xq9Z", ".pellmarch-copy-Pw7Rt2",
       {{".pellmarch-name-k3Xq9Z", "A"}}},
  };
  const std::string damaged = kAddonV1.substr(0, kAddonV1.size() / 2);
  struct Case {
    const char* what;
    std::string archive;
    bool answer;
    std::string aToc;
  } cases[] = {
      {"same addon again", kAddonV1, true, "## Title: A v1\n"},
      {"another addon", MakeZipBytes({{"D/D.toc", "## Title: D\n"}}), true, "## Title: A old\n"},
      {"damaged archive", damaged, false, "## Title: A old\n"},
  };
  for (const Leftovers& left : namings) {
    SCOPED_TRACE(left.naming);
    auto leaveBehind = [&](const std::string& asideToc) {
      WriteFile(addons + "/" + left.aside + "/A.toc", asideToc);
      WriteFile(addons + "/" + left.copy + "/A.toc", "half a copy");
      for (const auto& [record, name] : left.records) WriteFile(addons + "/" + record, name);
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      fs::remove_all(addons + "/A");
      leaveBehind("## Title: A old\n");
      Answer("/files/Next.zip", c.archive);
      EXPECT_EQ(InstallAddon(http.url("/files/Next.zip"), addons), c.answer);
      EXPECT_EQ(ReadFile(addons + "/A/A.toc"), c.aToc);
      ExpectNoWorkNames();
    }
    // Once A is in place again, a leftover aside copy is only an old version.
    WriteFile(addons + "/A/A.toc", "## Title: A old\n");
    leaveBehind("## Title: A older\n");
    Answer("/files/Next.zip", MakeZipBytes({{"D/D.toc", "## Title: D\n"}}));
    ASSERT_TRUE(InstallAddon(http.url("/files/Next.zip"), addons));
    EXPECT_EQ(ReadFile(addons + "/A/A.toc"), "## Title: A old\n");
    ExpectNoWorkNames();
  }
}

// Root deletes whatever it likes, so as root the test runs itself again as the user nobody,
// whose run does the work; true when that run passed.
bool RanAsNobody(const std::string& test, std::string& output) {
  char self[4096] = {0};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                              std::string(self, static_cast<std::size_t>(n)) +
                              "' --gtest_filter='" + test + "' 2>&1";
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return false;
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, child)) > 0;) output.append(buf, got);
  const int status = ::pclose(child);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         output.find("[  PASSED  ] 1 test") != std::string::npos;
}

TEST_F(InstallerTest, LeftoversThatCannotBeDeletedBlockNoLaterInstallation) {
  if (::geteuid() == 0) {
    std::string output;
    EXPECT_TRUE(RanAsNobody("InstallerTest.LeftoversThatCannotBeDeletedBlockNoLaterInstallation",
                            output))
        << output;
    return;
  }
  // The old A holds a folder whose files may not be deleted (a read-only folder), so the
  // old A cannot be cleared away once the new one is in place.
  auto lockedFolder = [](const std::string& path) {
    WriteFile(path + "/locked/data.lua", "cannot be deleted");
    fs::permissions(path + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
  };
  auto workNames = [this] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(addons))
      if (e.path().filename().string().rfind(".pellmarch-", 0) == 0)
        names.push_back(e.path().filename().string());
    return names;
  };
  const std::string link = http.url("/files/Addon.zip");
  for (const bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "folders exchanged" : "two renames");
    AllowFolderExchange(exchange);
    fs::remove_all(addons + "/A");
    WriteFile(addons + "/A/A.toc", "## Title: A old\n");
    lockedFolder(addons + "/A");
    Answer("/files/Addon.zip", kAddonV1);
    // Only the clean-up fails: the answer is true, and the old A stays behind.
    EXPECT_TRUE(InstallAddon(link, addons));
    EXPECT_EQ(ReadFile(addons + "/A/A.toc"), "## Title: A v1\n");
    EXPECT_FALSE(workNames().empty());
    // Folders of the user's named like work names, which cannot be deleted, block nothing
    // either.
    lockedFolder(addons + "/.pellmarch-new-A");
    lockedFolder(addons + "/.pellmarch-old-A");

    Answer("/files/Addon.zip", kAddonV2);
    EXPECT_TRUE(InstallAddon(link, addons));
    EXPECT_EQ(Snapshot(addons + "/A"), (Tree{{"A.toc", "## Title: A v2\n"}, {"two.lua", "two"}}));
    EXPECT_EQ(ReadFile(addons + "/B/B.toc"), "## Title: B v2\n");
  }
  AllowFolderExchange(true);
}

TEST_F(InstallerTest, FilingArchivesIsHousekeepingThatDecidesNothing) {
  // Archives cannot be moved into an archive folder on another file system; the addon is
  // installed all the same, and a stale suite archive blocks nothing.
  const std::string elsewhere = "/dev/shm";
  struct stat a {}, b {};
  if (::stat(elsewhere.c_str(), &a) != 0 || ::stat(game.path().c_str(), &b) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at " << elsewhere;
  const std::string foreign = elsewhere + "/pellmarch-test-" + std::to_string(::getpid());
  ASSERT_TRUE(fs::create_directory(foreign));
  struct Cleanup {
    std::string path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{foreign};
  fs::create_directories(app.appFolder());
  fs::create_directory_symlink(foreign, Archive());
  WriteFile(Download() + "/elvarch.zip", "stale suite archive");
  WriteFile(foreign + "/Addon.zip", "earlier archive");

  Answer("/files/Addon.zip", kAddonV2);
  EXPECT_TRUE(InstallAddon(http.url("/files/Addon.zip"), addons));
  EXPECT_EQ(ReadFile(addons + "/A/two.lua"), "two");
  EXPECT_EQ(ReadFile(addons + "/B/B.toc"), "## Title: B v2\n");
  EXPECT_EQ(ReadFile(Download() + "/elvarch.zip"), "stale suite archive");
  // A move that fails keeps the earlier archive of the name.
  EXPECT_EQ(ReadFile(foreign + "/Addon.zip"), "earlier archive");
}

TEST_F(InstallerTest, ASuiteArchiveAnEarlierVersionLeftIsNotFiledAsIfItHadUnpacked) {
  // Earlier versions left a suite's archive in the download folder when its unpacking
  // failed. It never unpacked, so it must not take the place of the last one that did.
  WriteFile(Download() + "/elvarch.zip", "not a zip");
  WriteFile(Archive() + "/ElvUi.zip", "the last ElvUI archive that unpacked");

  Answer("/files/Addon.zip", kAddonV2);
  ASSERT_TRUE(InstallAddon(http.url("/files/Addon.zip"), addons));
  EXPECT_EQ(Snapshot(Archive()), (Tree{{"ElvUi.zip", "the last ElvUI archive that unpacked"},
                                       {"Addon.zip", kAddonV2}}));
  EXPECT_EQ(Snapshot(Download()), (Tree{{"elvarch.zip", "not a zip"}}));
}

TEST_F(InstallerTest, NewFilesThatCannotBeFlushedToDiskLeaveTheOldAddon) {
  Answer("/files/addon.zip", kAddonV2);
  const Tree before = Snapshot(addons);
  RecordingDiskSync failing([](const RecordingDiskSync::Flushed& f) { return !OfNewData(f); });
  EXPECT_FALSE(InstallAddon(http.url("/files/addon.zip"), addons));
  EXPECT_EQ(Snapshot(addons), before);
}

TEST_F(InstallerTest, EveryNewFolderIsOnDiskBeforeTheFirstIsPutInPlace) {
  // The new data of both folders is flushed, each copied whole by the last of those
  // flushes, before either old folder is replaced; the old A goes only after the AddOns
  // folder's flush.
  Answer("/files/addon.zip", kAddonV2);
  bool allBeforeAnySwap = true, swapsFlushed = false;
  int newDataFlushes = 0, copiedAtLast = 0;
  RecordingDiskSync sync([&](const RecordingDiskSync::Flushed& f) {
    const Tree now = Snapshot(addons);
    int copied = 0;
    for (const auto& [path, bytes] : now)
      if (path.rfind(".pellmarch-copy-", 0) == 0 &&
          (bytes == "## Title: A v2\n" || bytes == "## Title: B v2\n"))
        ++copied;
    if (OfNewData(f)) {
      ++newDataFlushes;
      copiedAtLast = copied;
      allBeforeAnySwap = allBeforeAnySwap && !FileExists(addons + "/B/B.toc") &&
                         ReadFile(addons + "/A/A.toc") == "## Title: A old\n";
    }
    if (f.kind == DiskSync::Kind::kFolder && f.path == addons)
      swapsFlushed = ReadFile(addons + "/B/B.toc") == "## Title: B v2\n" &&
                     ReadFile(addons + "/A/A.toc") == "## Title: A v2\n";
    return true;
  });
  ASSERT_TRUE(InstallAddon(http.url("/files/addon.zip"), addons));
  EXPECT_GT(newDataFlushes, 0);
  EXPECT_TRUE(allBeforeAnySwap);
  EXPECT_EQ(copiedAtLast, 2);
  EXPECT_TRUE(swapsFlushed);
  EXPECT_EQ(Snapshot(addons), (Tree{{"A", "<dir>"},
                                    {"A/A.toc", "## Title: A v2\n"},
                                    {"A/two.lua", "two"},
                                    {"B", "<dir>"},
                                    {"B/B.toc", "## Title: B v2\n"},
                                    {"C", "<dir>"},
                                    {"C/C.toc", "## Title: C, not in any archive\n"}}));
}

// ---------------------------------------------------------------- swapping one addon folder

TEST(AddonFolderSwap, CopyFailingHalfWayKeepsTheOldFolder) {
  // A pipe among the files cannot be copied (permission tricks would not stop root), so the
  // copy breaks off after the first file.
  TempDir dir;
  WriteFile(dir / "src/a.lua", "new");
  ASSERT_EQ(::mkfifo((dir / "src/pipe").c_str(), 0600), 0);
  WriteFile(dir / "AddOns/A/A.toc", "old");
  const Tree before = Snapshot(dir / "AddOns");

  EXPECT_FALSE(ReplaceAddonFolder(dir / "src", dir / "AddOns", "A"));
  EXPECT_EQ(Snapshot(dir / "AddOns"), before);  // A as it was, no half copy, no work folders
}

TEST(AddonFolderSwap, TheAddonIsNeverMissingWhileItIsReplaced) {
  TempDir dir;
  WriteFile(dir / "probe/a/x", "a");
  WriteFile(dir / "probe/b/x", "b");
  if (::renameat2(AT_FDCWD, (dir / "probe/a").c_str(), AT_FDCWD, (dir / "probe/b").c_str(),
                  RENAME_EXCHANGE) != 0)
    GTEST_SKIP() << "the file system cannot exchange folders; two renames are used";
  fs::create_directories(dir / "AddOns");
  WriteFile(dir / "v1/A.toc", "v1");
  WriteFile(dir / "v2/A.toc", "v2");
  ASSERT_TRUE(ReplaceAddonFolder(dir / "v1", dir / "AddOns", "A"));

  std::atomic<bool> done{false};
  std::atomic<long> polls{0}, missing{0};
  const std::string toc = dir / "AddOns/A/A.toc";
  std::thread watcher([&] {
    while (!done) {
      ++polls;
      if (::access(toc.c_str(), F_OK) != 0) ++missing;
    }
  });
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(ReplaceAddonFolder(dir / (i % 2 ? "v1" : "v2"), dir / "AddOns", "A"));
  done = true;
  watcher.join();
  EXPECT_EQ(missing, 0) << "of " << polls << " polls";
  EXPECT_EQ(Snapshot(dir / "AddOns"), (Tree{{"A", "<dir>"}, {"A/A.toc", "v1"}}));
}

// Replacements as on a file system that cannot exchange two folders, for one scope.
struct WithoutFolderExchange {
  WithoutFolderExchange() { AllowFolderExchange(false); }
  ~WithoutFolderExchange() { AllowFolderExchange(true); }
};

TEST(AddonFolderSwap, TwoRenamesReplaceTheFolderAndLeaveNoWorkNames) {
  WithoutFolderExchange twoRenames;
  const std::string longName(255, 'L');
  for (const std::string& name : {std::string("A"), longName}) {
    SCOPED_TRACE(name.size());
    TempDir dir;
    WriteFile(dir / "v1/A.toc", "v1");
    WriteFile(dir / "v2/A.toc", "v2");
    WriteFile(dir / ("AddOns/" + name + "/old.lua"), "old");
    for (const char* version : {"v1", "v2"}) {
      ASSERT_TRUE(ReplaceAddonFolder(dir / version, dir / "AddOns", name)) << version;
      EXPECT_EQ(Snapshot(dir / "AddOns"), (Tree{{name, "<dir>"}, {name + "/A.toc", version}}));
    }
  }
}

TEST(AddonFolderSwap, SettlingTakesTheAddonNameFromTheAsideRecord) {
  const std::string longName(255, 'L');
  const std::string aside = ".pellmarch-aside-Ab12Cd", record = ".pellmarch-name-Ab12Cd";
  struct Case {
    const char* what;
    Tree before, after;
  } cases[] = {
      {"put back under a name as long as names may be",
       {{aside + "/A.toc", "old"}, {record, longName}},
       {{longName, "<dir>"}, {longName + "/A.toc", "old"}}},
      {"a leftover once the addon is back",
       {{aside + "/A.toc", "older"}, {record, "A"}, {"A/A.toc", "new"}},
       {{"A", "<dir>"}, {"A/A.toc", "new"}}},
      {"a record whose folder never got aside", {{record, "A"}}, {}},
      {"a folder named like a record", {{record + "/mine.txt", "kept"}},
       {{record, "<dir>"}, {record + "/mine.txt", "kept"}}},
      // Without a usable record nobody can say whose folder it is: it may be the only copy
      // of an addon, so it stays, and nothing is moved out of the AddOns folder.
      {"no record", {{aside + "/A.toc", "old"}}, {{aside, "<dir>"}, {aside + "/A.toc", "old"}}},
      {"an empty record",
       {{aside + "/A.toc", "old"}, {record, ""}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, ""}}},
      {"a record leading out of the folder",
       {{aside + "/A.toc", "old"}, {record, "../Outside"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, "../Outside"}}},
      {"an addon name in UTF-8",
       {{aside + "/A.toc", "old"}, {record, "\xC3\x84lteres Addon"}},
       {{"\xC3\x84lteres Addon", "<dir>"}, {"\xC3\x84lteres Addon/A.toc", "old"}}},
      // The writer writes the name alone; a line end or any other control character makes
      // a name that no addon has, so such a record is no record of this program's.
      {"a record ending in a line feed",
       {{aside + "/A.toc", "old"}, {record, "A\n"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, "A\n"}}},
      {"a line break inside",
       {{aside + "/A.toc", "old"}, {record, "secret\nA"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, "secret\nA"}}},
      {"a tab",
       {{aside + "/A.toc", "old"}, {record, "A\tB"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, "A\tB"}}},
      {"a delete character",
       {{aside + "/A.toc", "old"}, {record, "A\x7F"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, "A\x7F"}}},
      {"a name longer than names may be",
       {{aside + "/A.toc", "old"}, {record, longName + "L"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, longName + "L"}}},
      // "-> x" makes a symbolic link to x, "<fifo>" a named pipe; "../x" lies beside the
      // AddOns folder. A link is not the program's record even when what it names reads
      // like one, and a pipe is never waited on.
      {"a record that is a link to a file holding a name",
       {{aside + "/A.toc", "old"}, {"../name.txt", "A"}, {record, "-> ../name.txt"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {"../name.txt", "A"},
        {record, "-> ../name.txt"}}},
      {"a record that is a pipe",
       {{aside + "/A.toc", "old"}, {record, "<fifo>"}},
       {{aside, "<dir>"}, {aside + "/A.toc", "old"}, {record, "<other>"}}},
  };
  // Paths are below the AddOns folder; "../x" names x beside it.
  auto place = [](const std::string& path) {
    return path.rfind("../", 0) == 0 ? path.substr(3) : "AddOns/" + path;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir / "AddOns");
    for (const auto& [path, bytes] : c.before) {
      const std::string at = dir / place(path);
      if (bytes.rfind("-> ", 0) == 0)
        fs::create_symlink(bytes.substr(3), at);
      else if (bytes == "<fifo>")
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
      else
        WriteFile(at, bytes);
    }
    SettleInterruptedSwaps(dir / "AddOns");
    Tree want;
    for (const auto& [path, bytes] : c.after) want[place(path)] = bytes;
    want["AddOns"] = "<dir>";
    EXPECT_EQ(Snapshot(dir.path()), want);
  }
}

TEST(AddonFolderSwap, SettlingTakesOnlyTheExactNamesTheInstallerMakes) {
  // The AddOns folder is the user's: only a work name exactly as a replacement makes it
  // (its prefix and six letters of the work-name alphabet, a real folder or a plain file)
  // is settled. The user's own folders, files and links that merely look like one stay
  // byte for byte, and are never put back under an addon's name either.
  const Tree lookalikes{
      {".pellmarch-copy-mine", "<dir>"},
      {".pellmarch-copy-mine/notes.txt", "the user's own copy"},
      {".pellmarch-copy-abcde", "<dir>"},  // five letters
      {".pellmarch-copy-abcde/x.lua", "five"},
      {".pellmarch-copy-abcdefg", "<dir>"},  // seven letters
      {".pellmarch-copy-abcdefg/x.lua", "seven"},
      {".pellmarch-copy-abc-ef", "<dir>"},  // '-' is no letter of the six
      {".pellmarch-copy-abc-ef/x.lua", "dash"},
      {".pellmarch-copy-Lk9Lk9", "-> ../linked"},  // a link of the exact shape
      {".pellmarch-aside-mine", "<dir>"},
      {".pellmarch-aside-mine/A.toc", "an aside folder of the user's"},
      {".pellmarch-name-mine", "A"},
      {".pellmarch-name-abcdefg", "B"},
      {".pellmarch-aside-Ln8Ln8", "-> ../linked"},  // a link with a record naming D
      {".pellmarch-name-Ln8Ln8", "D"},
      {".pellmarch-name-Rk7Rk7", "-> ../record.txt"},  // a link where a record would be
      // Named like an addon after a work prefix: the installer never makes such names.
      {".pellmarch-new-MyNotes", "<dir>"},
      {".pellmarch-new-MyNotes/notes.txt", "the user's notes"},
      {".pellmarch-old-Alpha", "<dir>"},  // beside an Alpha of its own
      {".pellmarch-old-Alpha/Alpha.toc", "## Title: Alpha, kept by the user\n"},
      {"Alpha", "<dir>"},
      {"Alpha/Alpha.toc", "## Title: Alpha\n"},
      {".pellmarch-old-Journal", "<dir>"},  // with no Journal to be put back as
      {".pellmarch-old-Journal/2026.txt", "the user's journal"},
  };
  const Tree workNames{
      {".pellmarch-copy-Ab12Cd", "<dir>"},
      {".pellmarch-copy-Ab12Cd/A.toc", "half a copy"},
      {".pellmarch-copy-Qw3rTy", ""},  // a name taken, the copy not yet begun
      {".pellmarch-aside-Zx9Yw8", "<dir>"},
      {".pellmarch-aside-Zx9Yw8/E.toc", "E aside"},
      {".pellmarch-name-Zx9Yw8", "E"},
      {".pellmarch-name-Pq8Rs7", "F"},  // a record whose folder never got aside
  };
  TempDir dir;
  WriteFile(dir / "linked/mine.lua", "the folder the links name");
  WriteFile(dir / "record.txt", "G");
  fs::create_directories(dir / "AddOns");
  for (const Tree* tree : {&lookalikes, &workNames})
    for (const auto& [path, bytes] : *tree) {
      const std::string at = dir / ("AddOns/" + path);
      if (bytes == "<dir>") fs::create_directories(at);
      else if (bytes.rfind("-> ", 0) == 0) fs::create_symlink(bytes.substr(3), at);
      else WriteFile(at, bytes);
    }

  SettleInterruptedSwaps(dir / "AddOns");

  Tree want = lookalikes;
  want["E"] = "<dir>";
  want["E/E.toc"] = "E aside";
  EXPECT_EQ(Snapshot(dir / "AddOns"), want);
  EXPECT_EQ(Snapshot(dir / "linked"), (Tree{{"mine.lua", "the folder the links name"}}));
  EXPECT_EQ(ReadFile(dir / "record.txt"), "G");
}

// Whether this file system can exchange two folders in one step.
bool CanExchangeFolders(const TempDir& dir) {
  WriteFile(dir / "probe/a/x", "a");
  WriteFile(dir / "probe/b/x", "b");
  const bool can = ::renameat2(AT_FDCWD, (dir / "probe/a").c_str(), AT_FDCWD,
                               (dir / "probe/b").c_str(), RENAME_EXCHANGE) == 0;
  fs::remove_all(dir / "probe");
  return can;
}

// Whether some work name in the AddOns tree holds the addon files want, each whole.
bool WorkNameHolds(const Tree& addons, const Tree& want) {
  std::map<std::string, int> found;  // work folder -> files of want it holds whole
  for (const auto& [path, bytes] : addons) {
    if (path.rfind(".pellmarch-", 0) != 0) continue;
    const auto slash = path.find('/');
    if (slash == std::string::npos) continue;
    const auto hit = want.find(path.substr(slash + 1));
    if (hit != want.end() && hit->second == bytes) ++found[path.substr(0, slash)];
  }
  for (const auto& [folder, count] : found)
    if (count == static_cast<int>(want.size())) return true;
  return false;
}

// The addon's own files in the AddOns tree (below A/), or empty when there is no A.
Tree AddonFiles(const Tree& addons) {
  Tree out;
  for (const auto& [path, bytes] : addons)
    if (path.rfind("A/", 0) == 0 && bytes != "<dir>") out[path.substr(2)] = bytes;
  return out;
}

bool HasNameRecord(const Tree& addons, const std::string& name) {
  for (const auto& [path, bytes] : addons)
    if (path.rfind(".pellmarch-name-", 0) == 0 && bytes == name) return true;
  return false;
}

// A new addon folder of a few files, or of so many that one flush of the file system is
// cheaper than one for each.
Tree NewFiles(bool many) {
  Tree files{{"A.toc", "new"}, {"lib/deep.lua", "in a sub-folder"}};
  for (int i = 0; many && i < 40; ++i) files["lib/f" + std::to_string(i) + ".lua"] = "f";
  return files;
}

// The path below a copy's work name ("." for the work folder itself), or "" when path is
// none of a copy's.
std::string InCopy(const std::string& path, const std::string& addons) {
  const std::string prefix = addons + "/.pellmarch-copy-";
  if (path.rfind(prefix, 0) != 0) return {};
  const auto slash = path.find('/', prefix.size());
  return slash == std::string::npos ? "." : path.substr(slash + 1);
}

TEST(AddonFolderSwap, TheNewCopyIsOnDiskBeforeItIsPutInPlaceAndTheOldGoesAfter) {
  const Tree oldFiles{{"A.toc", "old"}, {"gone.lua", "only in the old one"}};
  struct Case {
    const char* what;
    bool exchange;
    bool oldThere;
    bool many;
  } cases[] = {
      {"exchange", true, true, false},
      {"two renames", false, true, false},
      {"a new addon", true, false, false},
      {"exchange, many files", true, true, true},
      {"two renames, many files", false, true, true},
  };
  CasesNotRun notRun;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tree newFiles = NewFiles(c.many);
    TempDir dir;
    if (c.exchange && c.oldThere && !CanExchangeFolders(dir)) {
      notRun.Add(c.what, "the file system here cannot exchange two folders");
      continue;
    }
    AllowFolderExchange(c.exchange);
    for (const auto& [path, bytes] : newFiles) WriteFile(dir / ("v2/" + path), bytes);
    fs::create_directories(dir / "AddOns");
    if (c.oldThere)
      for (const auto& [path, bytes] : oldFiles) WriteFile(dir / ("AddOns/A/" + path), bytes);
    const Tree before = c.oldThere ? oldFiles : Tree{};

    struct Seen {
      RecordingDiskSync::Flushed flush;
      Tree addons;
    };
    std::vector<Seen> seen;
    bool ok = false;
    {
      RecordingDiskSync sync([&](const RecordingDiskSync::Flushed& f) {
        seen.push_back({f, Snapshot(dir / "AddOns")});
        return true;
      });
      ok = ReplaceAddonFolder(dir / "v2", dir / "AddOns", "A");
    }
    AllowFolderExchange(true);
    ASSERT_TRUE(ok);

    // The whole new copy, under its work name, is flushed while the addon is still the old:
    // each of its files with all its bytes and each of its folders, or the file system once
    // it is complete.
    bool copyFlushed = false;
    std::set<std::string> filesFlushed, foldersFlushed;
    const std::string addonsDir = dir / "AddOns";
    // The AddOns folder is flushed once the new folder stands in place, and the old one is
    // still there under a work name then (there was one at all).
    bool swapFlushed = false;
    // Without the exchange, the record naming the aside folder is on disk before the old
    // folder is moved aside.
    bool recordFlushed = false;
    for (const Seen& s : seen) {
      if (s.flush.kind == DiskSync::Kind::kFileSystem && AddonFiles(s.addons) == before &&
          WorkNameHolds(s.addons, newFiles))
        copyFlushed = true;
      const std::string rel = InCopy(s.flush.path, addonsDir);
      if (!rel.empty() && AddonFiles(s.addons) == before) {
        const auto held = s.addons.find(s.flush.path.substr(addonsDir.size() + 1));
        if (s.flush.kind == DiskSync::Kind::kFile && held != s.addons.end() &&
            newFiles.count(rel) && held->second == newFiles.at(rel))
          filesFlushed.insert(rel);
        if (s.flush.kind == DiskSync::Kind::kFolder) foldersFlushed.insert(rel);
      }
      if (s.flush.kind == DiskSync::Kind::kFolder && s.flush.path == dir / "AddOns") {
        if (AddonFiles(s.addons) == newFiles && (!c.oldThere || WorkNameHolds(s.addons, oldFiles)))
          swapFlushed = true;
        if (AddonFiles(s.addons) == before && HasNameRecord(s.addons, "A")) recordFlushed = true;
      }
    }
    if (c.many) {
      EXPECT_TRUE(copyFlushed);
    } else {
      std::set<std::string> names;
      for (const auto& [rel, bytes] : newFiles) names.insert(rel);
      EXPECT_EQ(filesFlushed, names);
      EXPECT_EQ(foldersFlushed, (std::set<std::string>{".", "lib"}));
    }
    EXPECT_TRUE(swapFlushed);
    if (!c.exchange) {
      EXPECT_TRUE(recordFlushed);
    }
    Tree want{{"A", "<dir>"}, {"A/lib", "<dir>"}};
    for (const auto& [rel, bytes] : newFiles) want["A/" + rel] = bytes;
    EXPECT_EQ(Snapshot(dir / "AddOns"), want);
  }
}

TEST(AddonFolderSwap, AFlushThatFailsIsAFailedReplacement) {
  using Kind = DiskSync::Kind;
  const Tree oldTree{{"A", "<dir>"}, {"A/A.toc", "old"}};
  // The flush that fails: the failNumber-th (from 1) of those of that kind on a file of the
  // new copy, or on the whole file system, or on the AddOns folder itself.
  enum Of { kCopyFile, kFileSystem, kAddOnsFolder };
  struct Case {
    const char* what;
    bool exchange;
    bool oldThere;
    bool many;
    Of failing;
    int failNumber;
    // What the AddOns folder holds once the next settling has cleared the work names:
    // the old addon when the new one never got in place, else the new one.
    bool newInPlace;
  } cases[] = {
      {"a new file, before the exchange", true, true, false, kCopyFile, 1, false},
      {"the file system, before the exchange", true, true, true, kFileSystem, 1, false},
      {"the AddOns folder after the exchange", true, true, false, kAddOnsFolder, 1, true},
      {"a new file, before two renames", false, true, false, kCopyFile, 1, false},
      {"the aside record, before two renames", false, true, false, kAddOnsFolder, 1, false},
      {"the AddOns folder after two renames", false, true, false, kAddOnsFolder, 2, true},
      {"a new file of a new addon", true, false, false, kCopyFile, 1, false},
      {"the AddOns folder after a new addon's rename", true, false, false, kAddOnsFolder, 1,
       true},
  };
  CasesNotRun notRun;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.exchange && c.oldThere && !CanExchangeFolders(dir)) {
      notRun.Add(c.what, "the file system here cannot exchange two folders");
      continue;
    }
    AllowFolderExchange(c.exchange);
    const Tree newFiles = NewFiles(c.many);
    for (const auto& [rel, bytes] : newFiles) WriteFile(dir / ("v2/" + rel), bytes);
    fs::create_directories(dir / "AddOns");
    if (c.oldThere) WriteFile(dir / "AddOns/A/A.toc", "old");
    const std::string addonsDir = dir / "AddOns";
    bool ok = true;
    {
      int count = 0;
      RecordingDiskSync sync([&](const RecordingDiskSync::Flushed& f) {
        bool counts = false;
        switch (c.failing) {
          case kCopyFile:
            counts = f.kind == Kind::kFile && !InCopy(f.path, addonsDir).empty();
            break;
          case kFileSystem:
            counts = f.kind == Kind::kFileSystem;
            break;
          case kAddOnsFolder:
            counts = f.kind == Kind::kFolder && f.path == addonsDir;
            break;
        }
        return !counts || ++count != c.failNumber;
      });
      ok = ReplaceAddonFolder(dir / "v2", dir / "AddOns", "A");
    }
    AllowFolderExchange(true);
    EXPECT_FALSE(ok);
    const Tree now = Snapshot(dir / "AddOns");
    if (c.newInPlace) {
      EXPECT_EQ(AddonFiles(now), newFiles);
      // The old folder is not deleted while the swap may not be on disk.
      if (c.oldThere) {
        EXPECT_TRUE(WorkNameHolds(now, {{"A.toc", "old"}}));
      }
    } else {
      EXPECT_EQ(now, c.oldThere ? oldTree : Tree{});  // nothing left under a work name
    }
    SettleInterruptedSwaps(dir / "AddOns");
    const Tree settled = Snapshot(dir / "AddOns");
    if (c.newInPlace) {
      EXPECT_EQ(AddonFiles(settled), newFiles);
      EXPECT_FALSE(WorkNameHolds(settled, {{"A.toc", "old"}}));
    } else {
      EXPECT_EQ(settled, c.oldThere ? oldTree : Tree{});
    }
  }
}
