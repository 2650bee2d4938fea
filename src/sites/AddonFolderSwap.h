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
// Nothing else is ever taken for a work name: a folder named like an addon with one of these
// prefixes (.pellmarch-new-MyNotes) is the user's, however it came there.
#include <string>
#include <vector>

// An addon folder to put into the AddOns folder: the folder to copy and the name it gets.
struct NewAddonFolder {
  std::string source;
  std::string name;
};

// Replaces addons/<name> with a copy of source for every folder, in order. All copies are
// made first and put on disk before the first is put in place; the AddOns
// folder is flushed once after the last swap, and only then are the old folders deleted.
// With sourcesAreSpent each source is deleted as soon as it is copied, so that what was
// unpacked only to be copied is never written to disk itself.
// True once every new folder stands in place and the swaps are on disk (a failure to delete
// an old one afterwards does not change that). False when a copy, or the flush of the
// copies, failed: then nothing was put in place. False when a folder could not be put in
// place: the ones before it are replaced, it and the ones after it are as they were. False
// too when the AddOns folder could not be flushed after the swaps: the new folders then
// stand in place but may not outlast a crash, and the old ones stay under work names for
// the next settling.
bool ReplaceAddonFolders(const std::vector<NewAddonFolder>& folders, const std::string& addons,
                         bool sourcesAreSpent);

// The same for one folder, whose source stays.
bool ReplaceAddonFolder(const std::string& source, const std::string& addons,
                        const std::string& name);

// Clears what interrupted replacements left in the AddOns folder: an addon folder found
// only aside is put back under its name, every other work name is deleted where it can
// be. A work name is one exactly as a replacement makes it (its prefix and six letters of
// the work-name alphabet, see IsWorkName; a real folder, or a plain file for a record or a
// name taken for a copy); whatever merely looks like one (a user's .pellmarch-copy-mine,
// five or seven letters, a symbolic link, .pellmarch-old-Journal) stays as it is.
// An aside folder whose name record is missing or unusable is left alone: it may be the
// only copy of an addon. Never fails; what cannot be cleared stays for the next time.
void SettleInterruptedSwaps(const std::string& addons);

// Seam for tests: false makes replacements take the two renames that file systems without
// the folder exchange need (the default, true, uses the exchange where there is one).
void AllowFolderExchange(bool allowed);
