#pragma once
// The icons that the main window and the dialogs both show (resources/pellmarch.qrc). The
// resources sit in a static library, so each window that uses them makes sure they are
// registered before its first icon is loaded.
void InitSharedResources();
