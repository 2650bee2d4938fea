// Downloading an addon's archive and installing it into the game's AddOns folder.
//
// Each installation works in a folder of its own inside the download folder: the archive is
// fetched into it and unpacked beside itself there, an archive that unpacked is kept in the
// archive folder, and each addon folder it brings replaces its namesake in the AddOns
// folder. The suites ElvUI and Tukui wrap their addon folders in one top folder, which is
// entered first. The work folder goes when the installation ends, however it ends. The
// answer says whether every addon folder of the archive is in place; the housekeeping
// around it (filing the archive, removing the work folder) does not change it.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "AddonFolderSwap.h"
#include "AppFolder.h"
#include "AtomicFile.h"
#include "DiskSync.h"
#include "HttpClient.h"
#include "SiteSettings.h"
#include "StaleWorkFiles.h"
#include "TextUtil.h"
#include "uAddonSites.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

const char* const kDownloadError = "Download-Error";
const char* const kUnpackFolderPrefix = ".unpack-";

std::string DownloadFolder() { return AppDataFolder() + "download/"; }
std::uint64_t DownloadSizeLimit() { return CurrentSiteSettings().unpackLimitBytes; }
std::string ArchiveFolder() { return AppDataFolder() + "archive/"; }

namespace {

// Name of the archive file as it is downloaded.
std::string DownloadName(const std::string& link, char letter) {
  if (letter == 'E') return "elvarch.zip";
  if (letter == 'T') return "tukarch.zip";
  return LastUrlSegment(link);
}

// Name of the archive file in the archive folder.
std::string ArchiveName(const std::string& downloadName, char letter) {
  if (letter == 'E') return "ElvUi.zip";
  if (letter == 'T') return "Tukui.zip";
  return downloadName;
}

// A name that stands for a file of its own inside the download folder, not for the folder
// itself or its parent.
bool UsableFileName(const std::string& name) {
  return !name.empty() && name != "." && name != "..";
}

// The archive file goes to the archive folder, replacing the earlier one of that name (the
// rename replaces a file in one step, so a failed move keeps the earlier archive). Its
// bytes were put on disk when it was downloaded; its new name goes there with the archive
// folder, flushed after the rename (one flush of a small folder, against the many files an
// installation writes). Filing is housekeeping: whether it works says nothing about the
// addon, so the caller goes on either way.
void MoveToArchive(const std::string& from, const std::string& to, const std::string& arc) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(to, ec))) RemoveTree(to);
  fs::rename(from, to, ec);
  if (!ec) FlushFolder(arc);
}

// The names of the real folders directly inside folder (links to folders are left out, so
// nothing outside the download folder is ever copied), sorted so that every run lists them
// in the same order.
bool ListFolders(const fs::path& folder, std::vector<std::string>& names) {
  std::vector<std::string> entries;
  if (!ListEntryNames(folder.string(), entries)) return false;
  names.clear();
  for (std::string& name : entries) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(folder / name, ec)) && !ec)
      names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return true;
}

// A new, empty folder inside the download folder for one installation's work: the
// downloaded archive, and beside it, in a folder of its own, what is unpacked from it.
// Removed with everything in it when the installation ends, however it ends (a run killed
// meanwhile leaves it to the next start's sweep), so the download folder keeps nothing of
// an installation, and nothing an earlier one unpacked, or half unpacked, can reach the
// AddOns folder.
// Its name is kUnpackFolderPrefix and six random letters.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& downloadFolder) {
    std::string made;
    if (CreateUniqueFolderBeside(downloadFolder, kUnpackFolderPrefix, made)) path_ = made + "/";
  }
  ~WorkFolder() {
    if (!path_.empty()) RemoveTree(path_);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& path() const { return path_; }  // ends with "/"; "" when not made

 private:
  std::string path_;
};

// Puts the addon folders unpacked into folder in place in the AddOns folder; a suite's
// archive holds exactly one top folder around them.
bool InstallUnpacked(const std::string& folder, bool suite, const std::string& addonsFolder) {
  std::vector<std::string> folders;
  fs::path from(folder);
  if (suite) {
    if (!ListFolders(from, folders) || folders.size() != 1) return false;
    from /= folders.front();
  }
  if (!ListFolders(from, folders)) return false;
  std::vector<NewAddonFolder> fresh;
  for (const std::string& rel : folders) fresh.push_back({(from / rel).string(), rel});
  // The unpacked folders are of no use once copied.
  return ReplaceAddonFolders(fresh, addonsFolder, true);
}

bool InstallAddonUnchecked(const std::string& link, const std::string& addonsFolder) {
  const char letter = GetAddonSource(link);
  const std::string name = DownloadName(link, letter);

  // Addon folders go into the chosen AddOns folder only; with none chosen (or one that has
  // gone) they would land relative to the working folder of the process.
  if (!UsableAddonsFolder(addonsFolder)) return false;
  SettleInterruptedSwaps(addonsFolder);

  const std::string dl = DownloadFolder();
  const std::string arc = ArchiveFolder();
  if (!ForceDirectories(dl) || !ForceDirectories(arc)) return false;

  const WorkFolder work(dl);
  if (work.path().empty()) return false;
  if (DownloadArchive(link, work.path()) == kDownloadError) return false;

  // The unpacked files get a folder made after the archive is there, so its name can never
  // be the archive's.
  std::string unpacked;
  if (!CreateUniqueFolderBeside(work.path(), kUnpackFolderPrefix, unpacked)) return false;
  UnzipAll(work.path() + name, unpacked);

  // Only an archive that unpacked without error takes the place of the earlier one.
  MoveToArchive(work.path() + name, arc + ArchiveName(name, letter), arc);
  return InstallUnpacked(unpacked, letter == 'E' || letter == 'T', addonsFolder);
}

}  // namespace

std::string DownloadArchive(const std::string& link, const std::string& folder) {
  try {
    SetUserAgent();
    const std::string name = DownloadName(link, GetAddonSource(link));
    const std::string address = RequestAddress(link);
    if (!text::StartsWith(link, "http://") && !text::StartsWith(link, "https://"))
      return kDownloadError;
    if (!UsableFileName(name)) return kDownloadError;
    // Written to its file as it arrives: an archive never has to fit in memory, and one
    // larger than any archive may unpack to is stopped there.
    AtomicFileWriter file(folder + name);
    FetchInto(address, DownloadSizeLimit(),
              [&file](std::string_view bytes) { return file.Append(bytes); });
    file.Commit();
    return name;
  } catch (...) {
    return kDownloadError;
  }
}

bool InstallAddon(const std::string& link, const std::string& addonsFolder) {
  try {
    return InstallAddonUnchecked(link, addonsFolder);
  } catch (...) {
    return false;
  }
}
