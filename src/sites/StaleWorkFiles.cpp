#include "StaleWorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "AddonFolderSwap.h"
#include "AtomicFile.h"
#include "uAddonSites.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

// libzip names zip_close's temporary "<archive>.XXXXXX", its six letters drawn from
// lower-case letters and digits.
const char* const kLibzipLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kLibzipRandomLength = 6;

// The archive names the log gives its zipped copies: pmr.log.zip, then pmr.log.N.zip for
// N = 1, 2, ... (the first free one).
bool IsLogArchiveName(std::string_view name) {
  constexpr std::string_view kStem = "pmr.log.", kExtension = "zip";
  if (name.substr(0, kStem.size()) != kStem) return false;
  std::string_view rest = name.substr(kStem.size());
  if (rest == kExtension) return true;
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || rest.substr(dot + 1) != kExtension) return false;
  const std::string_view number = rest.substr(0, dot);
  return !number.empty() && number[0] != '0' &&
         number.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsLibzipTemporary(std::string_view name) {
  if (name.size() <= kLibzipRandomLength + 1) return false;
  const std::size_t cut = name.size() - kLibzipRandomLength;
  return name[cut - 1] == '.' &&
         name.find_first_not_of(kLibzipLetters, cut) == std::string_view::npos &&
         IsLogArchiveName(name.substr(0, cut - 1));
}

bool IsSaveTemporary(std::string_view name) { return IsWorkName(name, kSaveTemporaryInfix); }

bool IsUnpackFolder(std::string_view name) { return IsWorkName(name, kUnpackFolderPrefix); }

enum class Kind { kFile, kFolder };
using Rule = bool (*)(std::string_view);

// Removes every entry of folder that a rule names and whose type is the rule's; a link of
// such a name goes as a link. Entries of any other name or type stay.
void Sweep(const std::string& folder, const std::vector<std::pair<Rule, Kind>>& rules) {
  // What could be listed is swept even when the listing stopped part-way.
  std::vector<std::string> names;
  ListEntryNames(folder, names);
  for (const std::string& name : names) {
    for (const auto& [matches, kind] : rules) {
      if (!matches(name)) continue;
      const std::string path = folder + name;
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) break;
      if (S_ISLNK(st.st_mode) || (kind == Kind::kFile && S_ISREG(st.st_mode)))
        ::unlink(path.c_str());
      else if (kind == Kind::kFolder && S_ISDIR(st.st_mode))
        RemoveTree(path);
      break;
    }
  }
}

}  // namespace

void SweepStaleWorkFiles(const std::string& appFolder) noexcept {
  try {
    const std::pair<Rule, Kind> saves{IsSaveTemporary, Kind::kFile};
    Sweep(appFolder, {saves});  // config.ini, addondb.xml, its backups, backupcount.ini
    Sweep(appFolder + "download/", {saves, {IsUnpackFolder, Kind::kFolder}});
    Sweep(appFolder + "logfiles/", {saves});
    Sweep(appFolder + "logfiles/archive/", {saves, {IsLibzipTemporary, Kind::kFile}});
    // archive/ gets its files by renames only, so nothing is ever half-made there.
  } catch (...) {
    // Out of memory while listing a folder: the rest waits for the next start.
  }
}

bool UsableAddonsFolder(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && folder != kAddonsFolderNotDefined && fs::path(folder).is_absolute() &&
         fs::is_directory(folder, ec);
}

bool SettleAddonsFolder(const std::string& folder) noexcept {
  try {
    if (!UsableAddonsFolder(folder)) return false;
    SettleInterruptedSwaps(folder);
    return true;
  } catch (...) {
    return true;  // the folder is usable; what could not be settled waits for the next time
  }
}
