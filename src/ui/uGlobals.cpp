/*
 * Defines the options and folder state the windows share, with their start values.
 */
#include "uGlobals.h"

QString Language = QStringLiteral("en");
// The same text as kAddonDirNotDefined.
QString AddonDir = QStringLiteral("not defined");
bool GnomeAnimationsOn = true;
bool DirectInstallOn = true;
bool LastRunWasCheck = false;
const char* const kAddonDirNotDefined = "not defined";
QString PopupAddonName;
QString PopupAddonVersion;
QString PopupAddonURL;
QString PopupAddonChanges;
