#include "AddonFolderSwap.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <vector>

#include "TextUtil.h"
#include "uFileHelpers.h"

namespace fs = std::filesystem;

namespace {

const char* const kNewPrefix = ".pellmarch-new-";
const char* const kOldPrefix = ".pellmarch-old-";

bool Rename(const fs::path& from, const fs::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

enum class Exchange { kDone, kUnsupported, kFailed };

// Swaps two folders in one step: at no moment is either name missing.
Exchange ExchangeFolders(const fs::path& a, const fs::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
    return Exchange::kDone;
  // Older kernels and some file systems (network shares among them) lack the exchange.
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return Exchange::kUnsupported;
  return Exchange::kFailed;
}

// The old folder is moved aside and the new one moved in: two renames, between which the
// addon is missing for a moment. A crash there leaves the old folder under its aside name,
// which SettleInterruptedSwaps puts back.
bool SwapByTwoRenames(const fs::path& fresh, const fs::path& target, const fs::path& aside) {
  if (!Rename(target, aside)) return false;
  if (!Rename(fresh, target)) {
    Rename(aside, target);
    return false;
  }
  RemoveTree(aside);
  return true;
}

// An aside folder is the addon itself when its namesake is missing (it is put back), and a
// finished replacement's leftover when the namesake is there (it is deleted).
bool SettleAside(const fs::path& target, const fs::path& aside) {
  if (!PathExists(aside)) return true;
  if (!PathExists(target)) return Rename(aside, target);
  return RemoveTree(aside);
}

}  // namespace

bool ReplaceAddonFolder(const std::string& source, const std::string& addons,
                        const std::string& name) {
  const fs::path dir(addons);
  const fs::path target = dir / name;
  const fs::path fresh = dir / (kNewPrefix + name);
  const fs::path aside = dir / (kOldPrefix + name);

  if (!SettleAside(target, aside) || !RemoveTree(fresh)) return false;
  if (!CopyFolderTree(source, fresh.string())) {
    RemoveTree(fresh);
    return false;
  }

  if (!PathExists(target)) {
    if (Rename(fresh, target)) return true;
    RemoveTree(fresh);
    return false;
  }
  switch (ExchangeFolders(fresh, target)) {
    case Exchange::kDone:
      RemoveTree(fresh);  // now the old folder
      return true;
    case Exchange::kUnsupported:
      if (SwapByTwoRenames(fresh, target, aside)) return true;
      break;
    case Exchange::kFailed:
      break;
  }
  RemoveTree(fresh);
  return false;
}

void SettleInterruptedSwaps(const std::string& addons) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(addons, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    names.push_back(it->path().filename().string());
  }
  const fs::path dir(addons);
  const std::string oldPrefix = kOldPrefix, newPrefix = kNewPrefix;
  for (const std::string& own : names) {
    if (own.size() > newPrefix.size() && text::StartsWith(own, newPrefix))
      RemoveTree(dir / own);
    else if (own.size() > oldPrefix.size() && text::StartsWith(own, oldPrefix))
      SettleAside(dir / own.substr(oldPrefix.size()), dir / own);
  }
}
