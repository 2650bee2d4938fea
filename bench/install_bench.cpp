// Installing a large addon archive to disk: InstallAddon of a 3,000-file archive (about 30 MB
// unpacked, ten top folders) served over loopback HTTP, against the same steps done by the
// standard tools, each side in a folder of its own on the same file system (that of the
// temporary folder). The goal compares InstallAddon with the tools that put on disk what
// InstallAddon puts there, at the same points:
//
//   curl downloads the archive, sync flushes it and its folder;
//   unzip unpacks it, mv files it in the archive folder, sync flushes that folder;
//   cp -r copies the new folders in under other names, the unpacked ones are removed;
//   sync -f flushes the file system (as InstallAddon does for a large addon, see
//   FlushNewCopies);
//   mv puts the old folders aside and the new ones in place, sync flushes the AddOns folder;
//   the old folders are removed.
//
// The download is part of both sides, and so are the tools' own process starts (some 15 a
// round). The same tools without any sync are timed as well, to show what the flushes cost.
//
// Every round of every side starts from a flushed state: a sync of all file systems comes
// before it, outside the timed span, so what an earlier round left unwritten (the removed
// folders, the tools without sync) is never written inside a later one. A round runs each
// side once, in an order that goes through all six orders in turn. The figure sets, in each
// round, InstallAddon's whole round against the flushing tools' round, and takes the mean of
// the middle half of those ratios: the two ran within seconds of each other, so a slow spell
// of the machine that lasts longer than that (another process's work, its writes flushed
// along with those of the side) falls on both and cancels in their ratio, and one that hits
// a single round moves that round's ratio only, which falls into the quarters left out at
// either end. A cost of InstallAddon's own comes in every round and stays in every ratio.
// The minimum, median and maximum of each side's rounds and of the ratios are printed.
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
// Rounds of each side, after a warm-up of each: every order of the sides six times.
constexpr int kRounds = 36;
constexpr double kGoal = 1.5;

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

// The tools' steps for the archive at link, working in work (which holds download/,
// archive/ and AddOns/); with flushes, each flush where InstallAddon makes its own.
std::string ToolsScript(const std::string& link, const std::string& work,
                        const std::vector<std::string>& tops, bool flushes) {
  const std::string dl = work + "/download", arc = work + "/archive", addons = work + "/AddOns";
  const std::string zip = Quote(dl + "/bigaddon.zip"), unpacked = dl + "/unpacked";
  std::string fromUnpacked, inAddons, fromNew;
  for (const auto& t : tops) {
    fromUnpacked += " " + Quote(unpacked + "/" + t);
    inAddons += " " + Quote(addons + "/" + t);
    fromNew += " " + Quote(addons + "/.new/" + t);
  }
  auto flush = [&](const std::string& step) { return flushes ? "; " + step : std::string(); };
  return "set -e; curl -s -f -o " + zip + " " + Quote(link) +
         flush("sync " + zip + " " + Quote(dl)) + "; unzip -q -o " + zip + " -d " +
         Quote(unpacked) + "; mv -f " + zip + " " + Quote(arc + "/bigaddon.zip") +
         flush("sync " + Quote(arc)) + "; mkdir " + Quote(addons + "/.new") + "; cp -r" +
         fromUnpacked + " " + Quote(addons + "/.new") + "/; rm -rf " + Quote(unpacked) +
         flush("sync -f " + Quote(addons)) + "; mkdir " + Quote(addons + "/.old") + "; mv" +
         inAddons + " " + Quote(addons + "/.old") + "/; mv" + fromNew + " " + Quote(addons) +
         "/" + flush("sync " + Quote(addons)) + "; rm -rf " + Quote(addons + "/.old") + " " +
         Quote(addons + "/.new");
}

struct Side {
  const char* name;
  std::function<void()> round;
  bench::Rounds times;
};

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
  TempDir flushedWork, plainWork;  // the tools' download, archive and AddOns folders
  for (const TempDir* work : {&flushedWork, &plainWork})
    Shell("mkdir -p " + Quote(*work / "download") + " " + Quote(*work / "archive") + " " +
          Quote(*work / "AddOns"));
  // The first round of the tools finds the old folders to put aside: empty ones.
  for (const TempDir* work : {&flushedWork, &plainWork})
    for (const auto& t : tops) Shell("mkdir " + Quote(*work / ("AddOns/" + t)));
  struct statfs fsInfo {};
  if (statfs(addons.path().c_str(), &fsInfo) == 0 && fsInfo.f_type == TMPFS_MAGIC)
    std::printf("install: the folders lie in a file system in memory (the temporary folder), "
                "where flushes cost nothing; set TMPDIR to a folder on a disk\n");

  bool ok = true;
  const std::string flushedScript = ToolsScript(link, flushedWork.path(), tops, true);
  const std::string plainScript = ToolsScript(link, plainWork.path(), tops, false);
  std::vector<Side> sides{
      {"InstallAddon", [&] { ok &= InstallAddon(link, addons.path()); }, {}},
      {"tools with their flushes", [&] { Shell(flushedScript); }, {}},
      {"tools without a flush", [&] { Shell(plainScript); }, {}},
  };
  // Round 0 warms up each side; from then on each round replaces existing addon folders.
  std::vector<std::size_t> order{0, 1, 2};
  bench::Rounds ratios, plainRatios;
  for (int round = 0; round <= kRounds; ++round) {
    std::vector<double> took(sides.size());
    for (const std::size_t k : order) {
      ::sync();
      took[k] = bench::Seconds(sides[k].round);
    }
    std::next_permutation(order.begin(), order.end());
    if (!ok) break;
    if (round == 0) continue;
    for (std::size_t k = 0; k < sides.size(); ++k) sides[k].times.Add(took[k]);
    ratios.Add(took[0] / took[1]);
    plainRatios.Add(took[0] / took[2]);
  }
  for (const auto& t : tops) {
    ok &= FileExists(addons / (t + "/Locales/File299.lua"));
    ok &= FileExists(flushedWork / ("AddOns/" + t + "/Locales/File299.lua"));
    ok &= FileExists(plainWork / ("AddOns/" + t + "/Locales/File299.lua"));
  }
  if (!ok) {
    std::printf("install: an installation failed\n");
    return 1;
  }
  std::printf("install: %zu entries, %.1f MB archive, %d rounds of each side after a warm-up, "
              "each after a sync (download included on every side)\n",
              entries.size(), zip.size() / 1e6, kRounds);
  for (const Side& side : sides)
    bench::PrintRounds(("install: " + std::string(side.name)).c_str(), side.times);
  std::printf("install: InstallAddon / tools without a flush, each round: min %.3f, median "
              "%.3f, max %.3f, mean of the middle half %.3f\n",
              plainRatios.Min(), plainRatios.Median(), plainRatios.Max(),
              plainRatios.MiddleMean());
  std::printf("install: InstallAddon / tools with their flushes, each round: min %.3f, median "
              "%.3f, max %.3f\n",
              ratios.Min(), ratios.Median(), ratios.Max());
  const int missed = bench::Verdict(
      "install InstallAddon / tools with their flushes, the rounds' middle half",
      ratios.MiddleMean(), kGoal);
  server.Stop();
  return missed;
}
