#pragma once
// The row texts of the last right-click on a data row of the addon table: the main window
// sets them, the change-log window reads them. Main thread only.
#include <QString>

extern QString PopupAddonName;
extern QString PopupAddonVersion;
extern QString PopupAddonURL;
extern QString PopupAddonChanges;
