#pragma once
// Putting a new addon folder in place of the old one in the AddOns folder, so that the
// game never finds the addon missing and a crash part-way loses nothing.
//
// Work names beside the addon folders, all of a fixed length, so that an addon whose name
// is as long as the file system allows can still be replaced (XXXXXX: six random letters,
// new for every replacement, so a leftover that cannot be deleted never blocks a later one):
//   .pellmarch-copy-XXXXXX   a copy being made, or (after the exchange) the old folder on
//                            its way out; it is never needed and always safe to delete.
//   .pellmarch-aside-XXXXXX  the old folder moved aside where the file system cannot
//                            exchange two folders; without its namesake it is the addon
//                            itself.
//   .pellmarch-name-XXXXXX   the addon name of the aside folder with the same letters (the
//                            name alone, no line end), written (and flushed) before the
//                            folder is moved aside.
// Earlier versions named their work folders after the addon; such leftovers are settled
// too: .pellmarch-new-<name> is deleted, .pellmarch-old-<name> treated as an aside folder.
#include <string>

// Replaces addons/name with a copy of source. True once the new folder stands at
// addons/name (a failure to delete the old one afterwards does not change that); false
// when it could not be put there, and then the old folder is where it was.
bool ReplaceAddonFolder(const std::string& source, const std::string& addons,
                        const std::string& name);

// Clears what interrupted replacements left in the AddOns folder: an addon folder found
// only aside is put back under its name, every other work name is deleted where it can
// be. An aside folder whose name record is missing or unusable is left alone: it may be
// the only copy of an addon. Never fails; what cannot be cleared stays for the next time.
void SettleInterruptedSwaps(const std::string& addons);

// Seam for tests: false makes replacements take the two renames that file systems without
// the folder exchange need (the default, true, uses the exchange where there is one).
void AllowFolderExchange(bool allowed);
