// Adding addons through the add dialog, and removing rows.
#include "uMain.h"

// ---------------------------------------------------------------- commands
void TForm1::mAddNewAddonClick() {
  // Adds addons through the add dialog (AddNewAddons).
}
void TForm1::cmdAddNewAddonClick() {
  // Adds addons through the add dialog (AddNewAddons).
}
void TForm1::mRemoveAddonClick() {
  // Removes the selected rows (RemoveSelectedAddons).
}
void TForm1::cmdRemoveAddonClick() {
  // Removes the selected rows (RemoveSelectedAddons).
}
void TForm1::pmRemClick() {
  // Removes the right-clicked row (RemoveSingleAddon).
}

// ---------------------------------------------------------------- adding and removing
void TForm1::AddNewAddons() {}
void TForm1::RemoveSelectedAddons() {}
void TForm1::RemoveSingleAddon() {}
