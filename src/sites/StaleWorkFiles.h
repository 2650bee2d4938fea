#pragma once
// Clearing away, at start-up, what runs of this program that were killed or crashed left
// behind: the temporary files of saves and downloads, libzip's half-written log archives,
// the folders of unpacked archives, and an AddOns folder caught half-way through replacing
// an addon. Nothing of the user's is touched: only names this program (or libzip on its
// behalf) makes, exactly as it makes them.
//
// Both run while this is the only copy of the program at work on these folders; a second
// copy running at the same moment would lose its work files to the first one's sweep.
#include <string>

// Removes the leftover work files from the folders of appFolder (which ends in "/") in
// which this program makes them:
//   appFolder, download/, logfiles/, logfiles/archive/   .tmp-XXXXXX  (a save's temporary)
//   logfiles/archive/   pmr.log.zip.xxxxxx, pmr.log.N.zip.xxxxxx  (libzip's temporary)
//   download/           .unpack-XXXXXX folders with all in them (an installation's work
//                       folder: its downloaded archive and what was unpacked from it)
// XXXXXX: six letters or digits (IsWorkName); xxxxxx: six lower-case letters or digits, as
// libzip makes them. Only regular files (folders, for .unpack-) are removed; a symbolic
// link of such a name is removed itself, never followed. A file whose name merely looks
// similar stays.
// Best effort: never fails; what cannot be removed is tried again at the next start.
void SweepStaleWorkFiles(const std::string& appFolder) noexcept;

// The folder addon folders may be put in: absolute, existing, and not the placeholder
// kAddonsFolderNotDefined ("not defined") that stands for no choice yet. Anything else
// would make addon folders land relative to the working folder of the process.
bool UsableAddonsFolder(const std::string& folder);

// Puts back an addon left aside by an interrupted replacement in folder, and clears the
// other work names there (SettleInterruptedSwaps), when folder is usable. False, with
// nothing done, when it is not. Never fails otherwise.
bool SettleAddonsFolder(const std::string& folder) noexcept;
