// Downloading an addon's archive and installing it into the game's AddOns folder.
//
// The archive is fetched into the download folder, unpacked there, kept in the archive
// folder, and each addon folder it brings replaces its namesake in the AddOns folder. The
// suites ElvUI and Tukui wrap their addon folders in one top folder, which is entered first.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "AppFolder.h"
#include "AtomicFile.h"
#include "HttpClient.h"
#include "TextUtil.h"
#include "uAddonSites.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

const char* const kDownloadError = "Download-Error";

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

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Removes p when it exists (a symbolic link is removed itself, never followed).
bool RemoveIfThere(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  return !ec && !Exists(p);
}

// The archive file goes to the archive folder, replacing the earlier one of that name.
bool MoveToArchive(const fs::path& from, const fs::path& to) {
  if (!Exists(from)) return true;
  if (!RemoveIfThere(to)) return false;
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

// The names of the real folders directly inside folder (links to folders are left out, so
// nothing outside the download folder is ever copied), sorted so that every run lists them
// in the same order.
bool ListFolders(const fs::path& folder, std::vector<std::string>& names) {
  names.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    std::error_code sec;
    if (fs::is_directory(it->symlink_status(sec)) && !sec)
      names.push_back(it->path().filename().string());
  }
  if (ec) return false;
  std::sort(names.begin(), names.end());
  return true;
}

// Replaces addons/name with a copy of source so that the addon is never missing: the new
// tree is copied beside the old one, the old one is moved aside, the new one moved into
// its place, and only then is the old one deleted. When a step fails the old folder is put
// back and the answer is false.
bool ReplaceAddonFolder(const fs::path& source, const fs::path& addons, const std::string& name) {
  const fs::path target = addons / name;
  const fs::path fresh = addons / (".pellmarch-new-" + name);
  const fs::path aside = addons / (".pellmarch-old-" + name);
  std::error_code ec;

  // Leftovers of an installation that was cut short carry these names only.
  if (!RemoveIfThere(fresh) || !RemoveIfThere(aside)) return false;

  fs::copy(source, fresh, fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
  if (ec) {
    RemoveIfThere(fresh);
    return false;
  }

  const bool hadOld = Exists(target);
  if (hadOld) {
    fs::rename(target, aside, ec);
    if (ec) {
      RemoveIfThere(fresh);
      return false;
    }
  }
  fs::rename(fresh, target, ec);
  if (ec) {
    if (hadOld) {
      std::error_code back;
      fs::rename(aside, target, back);
    }
    RemoveIfThere(fresh);
    return false;
  }
  // The new folder is in place; a folder left aside would still be a fault to report.
  return !hadOld || RemoveIfThere(aside);
}

bool InstallAddonUnchecked(const std::string& link, const std::string& addonsFolder) {
  const char letter = GetAddonSource(link);
  const std::string name = DownloadName(link, letter);

  // Addon folders go into the chosen AddOns folder only; with none chosen (or one that has
  // gone) they would land relative to the working folder of the process.
  std::error_code ec;
  if (addonsFolder.empty() || addonsFolder == "not defined" ||
      !fs::path(addonsFolder).is_absolute() || !fs::is_directory(addonsFolder, ec))
    return false;

  const std::string dlRoot = DownloadFolder();
  const std::string arc = ArchiveFolder();
  if (!ForceDirectories(dlRoot) || !ForceDirectories(arc)) return false;

  if (DownloadArchive(link, dlRoot) == kDownloadError) return false;

  UnzipAll(dlRoot + name, dlRoot);

  // An archive left by an earlier suite installation that failed is filed away as well.
  if (!MoveToArchive(dlRoot + "elvarch.zip", arc + "ElvUi.zip")) return false;
  if (!MoveToArchive(dlRoot + "tukarch.zip", arc + "Tukui.zip")) return false;
  if (!MoveToArchive(dlRoot + name, arc + name)) return false;

  std::string dl = dlRoot;
  std::vector<std::string> folders;
  const bool suite = letter == 'E' || letter == 'T';
  fs::path top;
  if (suite) {
    // The suite's one top folder; should there be several, the last in name order.
    if (!ListFolders(dlRoot, folders) || folders.empty()) return false;
    top = fs::path(dlRoot) / folders.back();
    dl = top.string() + "/";
  }

  if (!ListFolders(dl, folders)) return false;
  const fs::path addons(addonsFolder);
  for (const std::string& rel : folders) {
    if (!ReplaceAddonFolder(fs::path(dl) / rel, addons, rel)) return false;
    if (!RemoveIfThere(fs::path(dl) / rel)) return false;
  }

  if (suite && !RemoveIfThere(top)) return false;
  return true;
}

}  // namespace

std::string DownloadArchive(const std::string& link, const std::string& folder) {
  try {
    SetUserAgent();
    const std::string name = DownloadName(link, GetAddonSource(link));
    const std::string address = text::ReplaceAll(link, " ", "%20");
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
