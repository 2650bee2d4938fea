// The check run and the install run of the main window, each on its own worker thread.
#include "uMain.h"

// ---------------------------------------------------------------- commands
void TForm1::mCheckForAddonUpdatesClick() {
  // Saves the selections, then starts a check run (CheckForUpdates).
}
void TForm1::cmdCheckForAddonUpdatesClick() {
  // Starts a check run of the selected rows (CheckForUpdates).
}
void TForm1::mUpdateAddonsClick() {
  // Saves the selections, then starts an install run (UpdateAddons).
}
void TForm1::cmdUpdateAddonsClick() {
  // Starts an install run of the selected rows (UpdateAddons).
}
void TForm1::pmCheckForUpdateClick() {
  // Checks the right-clicked row alone (CheckSingleAddon).
}
void TForm1::pmUpdateClick() {
  // Checks and installs the right-clicked row (UpdateSingleAddon).
}

// ---------------------------------------------------------------- runs
void TForm1::CheckForUpdates() {}
void TForm1::CheckSingleAddon() {}
void TForm1::UpdateAddons() {}
void TForm1::UpdateSingleAddon() {}
