/*
 * Defines the right-clicked row texts; each starts empty until set.
 */
#include "uPopupRow.h"

QString PopupAddonName;
QString PopupAddonVersion;
QString PopupAddonURL;
QString PopupAddonChanges;
