// The retired-site notice and conversion, and the commands that open the change-log, about
// and help windows.
#include "uMain.h"

// ---------------------------------------------------------------- retired site
void TForm1::CheckForRetiredSiteAddons() {
  // Looks for rows of the retired site and shows the notice.
}
void TForm1::ConvertRetiredSiteAddons() {}
void TForm1::cmdConfirmClick() {
  // Converts the rows of the retired site (ConvertRetiredSiteAddons).
}

// ---------------------------------------------------------------- dialog commands
void TForm1::pmAddonChangesClick() {
  // Shows the change-log window centred.
}
void TForm1::mShortHelpClick() {
  // Shows the short help centred.
}
void TForm1::cmdHelpClick() {
  // Shows the short help centred.
}
void TForm1::mInfoClick() {
  // Shows the about window centred.
}
void TForm1::cmdInfoClick() {
  // Shows the about window centred.
}
