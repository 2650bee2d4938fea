/*
 * Builds the per-user folder path from XDG_CONFIG_HOME, else HOME plus "/.config", else a relative
 * ".config", always ending in "Pellmarch/".
 */
#include "AppFolder.h"

#include <cstdlib>

std::string AppDataFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".config";
  }
  // Every branch leaves base non-empty; the slash is added only when missing, so "/cfg" and
  // "/cfg/" both give "/cfg/Pellmarch/".
  if (base.back() != '/') base += '/';
  return base + "Pellmarch/";
}
