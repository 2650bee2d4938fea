#pragma once
// The state the main window and the dialogs share: the options and the AddOns folder the
// window keeps, and the row texts of the last right-click on the table, which the change-log
// window reads. All of it lives on the main thread.
#include <QString>

extern QString Language;         // "en" or "de"
extern QString AddonDir;         // the game's AddOns folder, "not defined" until chosen
extern bool GnomeAnimationsOn;   // the animations option
extern bool DirectInstallOn;     // newly added addons are installed at once
extern bool LastRunWasCheck;     // the last finished run was a check run

extern const char* const kAddonDirNotDefined;  // "not defined"

// The row texts of the last right-click on a data row (the change-log window reads them).
extern QString PopupAddonName;
extern QString PopupAddonVersion;
extern QString PopupAddonURL;
extern QString PopupAddonChanges;
