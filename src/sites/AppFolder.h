#pragma once
#include <string>

// The per-user application folder, ending in "/": $XDG_CONFIG_HOME/Pellmarch/, or
// ~/.config/Pellmarch/ when XDG_CONFIG_HOME is unset or empty. Read anew at every call, so
// a test can point it at a folder of its own. The folder is not created here.
std::string AppDataFolder();
