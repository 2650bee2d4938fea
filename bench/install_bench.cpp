// Installing a large addon archive: InstallAddon of a 3,000-file archive (about 30 MB
// unpacked, ten top folders) served over loopback HTTP, against the same steps done by the
// standard tools: curl downloads the archive, unzip unpacks it, the archive is moved aside,
// the old addon folders are removed, cp -r copies the new ones in and the unpacked ones are
// removed. The download is part of both sides.
//
// InstallAddon puts what it installs on disk before it takes the old folders away, which
// the plain tools do not; so the tools are timed a second time with a sync of the file
// system at their end, and the goal compares InstallAddon with that fair floor. The
// figure against the tools without the sync is printed beside it to show the cost.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "uAddonSites.h"

namespace {

constexpr int kTopFolders = 10;
constexpr int kFilesPerFolder = 300;
constexpr int kFileSize = 10 * 1024;
constexpr int kRounds = 3;

// Lua-like text: compresses about as well as real addon sources do.
std::string SourceText(std::mt19937& rng, int size) {
  static const char* const words[] = {"local", "function", "end", "if", "then", "return",
                                      "self", "frame", "UnitName", "nil", "true", "false",
                                      "for", "in", "pairs", "=", "(", ")", "--", "\n"};
  std::string s;
  s.reserve(size + 16);
  while (static_cast<int>(s.size()) < size) {
    s += words[rng() % 20];
    s += (rng() % 7 == 0) ? std::to_string(rng() % 100000) : " ";
  }
  s.resize(size);
  return s;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void Shell(const std::string& command) {
  int rc = std::system(command.c_str());
  if (rc != 0) {
    std::fprintf(stderr, "command failed (%d): %s\n", rc, command.c_str());
    std::exit(1);
  }
}

}  // namespace

int main() {
  std::mt19937 rng(7);
  std::vector<ZipEntry> entries;
  std::vector<std::string> tops;
  for (int t = 0; t < kTopFolders; ++t) {
    std::string top = "Addon" + std::to_string(t);
    tops.push_back(top);
    entries.push_back({top + "/", "", ZipEntry::kDir});
    for (int f = 0; f < kFilesPerFolder; ++f) {
      std::string sub = f % 3 == 0 ? "" : (f % 3 == 1 ? "Modules/" : "Locales/");
      entries.push_back({top + "/" + sub + "File" + std::to_string(f) + ".lua",
                         SourceText(rng, kFileSize), ZipEntry::kFile});
    }
  }
  entries.push_back({"README.txt", "read me", ZipEntry::kFile});
  std::string zip = MakeZipBytes(entries);

  TestServer server(TestServer::kHttp);
  server.Serve("/files/bigaddon.zip", zip, "application/zip");
  server.Start();
  const std::string link = server.url("/files/bigaddon.zip");

  ScopedAppFolder app;
  TempDir addons;
  TempDir work;  // the floor's own download, archive and AddOns folders
  const std::string dl = work / "download", arc = work / "archive", floorAddons = work / "AddOns";
  Shell("mkdir -p " + Quote(dl) + " " + Quote(arc) + " " + Quote(floorAddons));

  std::string topList, dlTopList;
  for (const auto& t : tops) {
    topList += " " + Quote(floorAddons + "/" + t);
    dlTopList += " " + Quote(dl + "/" + t);
  }
  const std::string floorScript =
      "set -e; curl -s -f -o " + Quote(dl + "/bigaddon.zip") + " " + Quote(link) +
      "; unzip -q -o " + Quote(dl + "/bigaddon.zip") + " -d " + Quote(dl) + "; mv -f " +
      Quote(dl + "/bigaddon.zip") + " " + Quote(arc + "/bigaddon.zip") + "; rm -rf" + topList +
      "; cp -r" + dlTopList + " " + Quote(floorAddons) + "/; rm -rf" + dlTopList;

  bool ok = true;
  // Warm-up of both sides; from then on each round replaces existing addon folders.
  ok &= InstallAddon(link, addons.path());
  Shell(floorScript);
  for (const auto& t : tops)
    ok &= FileExists(addons / (t + "/Locales/File299.lua"));
  if (!ok) {
    std::printf("install: the installation failed\n");
    return 1;
  }

  // The three sides take turns, so that a slow spell of the machine falls on all of them.
  const std::string syncedFloorScript = floorScript + "; sync -f " + Quote(floorAddons);
  bench::Rounds measured, floor, syncedFloor;
  for (int i = 0; i < kRounds; ++i) {
    measured.Add(bench::Seconds([&] { ok &= InstallAddon(link, addons.path()); }));
    floor.Add(bench::Seconds([&] { Shell(floorScript); }));
    syncedFloor.Add(bench::Seconds([&] { Shell(syncedFloorScript); }));
  }
  if (!ok) {
    std::printf("install: an installation failed\n");
    return 1;
  }
  std::printf("install: %zu entries, %.1f MB archive, InstallAddon %.0f ms, "
              "curl+unzip+cp %.0f ms, curl+unzip+cp+sync %.0f ms "
              "(best of %d, download included on every side)\n",
              entries.size(), zip.size() / 1e6, measured.Min() * 1000, floor.Min() * 1000,
              syncedFloor.Min() * 1000, kRounds);
  bench::PrintRounds("install: InstallAddon rounds", measured);
  bench::PrintRounds("install: curl+unzip+cp rounds", floor);
  bench::PrintRounds("install: curl+unzip+cp+sync rounds", syncedFloor);
  std::printf("install: InstallAddon / curl+unzip+cp (no sync): %.3f\n",
              measured.Min() / floor.Min());
  const int missed =
      bench::Verdict("install InstallAddon/(tools+sync)", measured.Min() / syncedFloor.Min(), 1.5);
  server.Stop();
  return missed;
}
