#pragma once
// Putting a new addon folder in place of the old one in the AddOns folder, so that the
// game never finds the addon missing and a crash part-way loses nothing.
//
// Work names beside the addon folder <name>:
//   .pellmarch-new-<name>  a copy being made, or (after the exchange) the old folder on its
//                          way out; it is never needed and always safe to delete.
//   .pellmarch-old-<name>  the old folder moved aside where the file system cannot
//                          exchange two folders; without <name> it is the addon itself.
#include <string>

// Replaces addons/name with a copy of source. True once the new folder stands at
// addons/name (a failure to delete the old one afterwards does not change that); false
// when it could not be put there, and then the old folder is where it was.
bool ReplaceAddonFolder(const std::string& source, const std::string& addons,
                        const std::string& name);

// Clears what interrupted replacements left in the AddOns folder: an addon folder found
// only under its .pellmarch-old- name is put back, every other work name is deleted.
void SettleInterruptedSwaps(const std::string& addons);
