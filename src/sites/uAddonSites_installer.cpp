// Downloading an addon's archive and installing it into the game's AddOns folder.
//
// The archive is fetched into the download folder, unpacked into a folder of its own there,
// kept in the archive folder, and each addon folder it brings replaces its namesake in the
// AddOns folder. The suites ElvUI and Tukui wrap their addon folders in one top folder,
// which is entered first. The answer says whether every addon folder of the archive is in
// place; the housekeeping around it (filing archives, removing unpacked files) does not
// change it.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "AddonFolderSwap.h"
#include "AppFolder.h"
#include "AtomicFile.h"
#include "HttpClient.h"
#include "StaleWorkFiles.h"
#include "TextUtil.h"
#include "uAddonSites.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

const char* const kDownloadError = "Download-Error";
const char* const kUnpackFolderPrefix = ".unpack-";

std::string DownloadFolder() { return AppDataFolder() + "download/"; }
std::string ArchiveFolder() { return AppDataFolder() + "archive/"; }

namespace {

// Name of the archive file in the download folder.
std::string DownloadName(const std::string& link, char letter) {
  if (letter == 'E') return "elvarch.zip";
  if (letter == 'T') return "tukarch.zip";
  return LastUrlSegment(link);
}

// A name that stands for a file of its own inside the download folder, not for the folder
// itself or its parent.
bool UsableFileName(const std::string& name) {
  return !name.empty() && name != "." && name != "..";
}

// The archive file goes to the archive folder, replacing the earlier one of that name (the
// rename replaces a file in one step, so a failed move keeps the earlier archive). Filing is
// housekeeping: whether it works says nothing about the addon, so the caller goes on either
// way.
void MoveToArchive(const std::string& from, const std::string& to) {
  if (!PathExists(from)) return;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(to, ec))) RemoveTree(to);
  fs::rename(from, to, ec);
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

// A new, empty folder inside the download folder for one installation's unpacked files,
// removed with everything in it when the installation ends, however it ends. Nothing an
// earlier installation unpacked, or half unpacked, can so reach the AddOns folder.
// Its name is kUnpackFolderPrefix and six random letters.
class UnpackFolder {
 public:
  explicit UnpackFolder(const std::string& downloadFolder) {
    std::string made;
    if (CreateUniqueFolderBeside(downloadFolder, kUnpackFolderPrefix, made)) path_ = made;
  }
  ~UnpackFolder() {
    if (!path_.empty()) RemoveTree(path_);
  }
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;

  const std::string& path() const { return path_; }  // "" when it could not be made

 private:
  std::string path_;
};

bool InstallAddonUnchecked(const std::string& link, const std::string& addonsFolder) {
  const char letter = GetAddonSource(link);
  const std::string name = DownloadName(link, letter);

  // Addon folders go into the chosen AddOns folder only; with none chosen (or one that has
  // gone) they would land relative to the working folder of the process.
  if (!UsableAddonsFolder(addonsFolder)) return false;
  SettleInterruptedSwaps(addonsFolder);

  const std::string dl = DownloadFolder();
  const std::string arc = ArchiveFolder();
  // Unpack folders a killed run left are cleared at the next start (SweepStaleWorkFiles).
  if (!ForceDirectories(dl) || !ForceDirectories(arc)) return false;

  if (DownloadArchive(link, dl) == kDownloadError) return false;

  UnpackFolder unpacked(dl);
  if (unpacked.path().empty()) return false;
  UnzipAll(dl + name, unpacked.path());

  // An archive left by an earlier suite installation that failed is filed away as well.
  MoveToArchive(dl + "elvarch.zip", arc + "ElvUi.zip");
  MoveToArchive(dl + "tukarch.zip", arc + "Tukui.zip");
  MoveToArchive(dl + name, arc + name);

  std::vector<std::string> folders;
  fs::path from(unpacked.path());
  if (letter == 'E' || letter == 'T') {
    // A suite's archive holds exactly one top folder around its addon folders.
    if (!ListFolders(from, folders) || folders.size() != 1) return false;
    from /= folders.front();
  }

  if (!ListFolders(from, folders)) return false;
  std::vector<NewAddonFolder> fresh;
  for (const std::string& rel : folders) fresh.push_back({(from / rel).string(), rel});
  // The unpacked folders are of no use once copied.
  return ReplaceAddonFolders(fresh, addonsFolder, true);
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
    FetchResult got = Fetch(address);
    SaveFileAtomically(folder + name, got.body);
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
