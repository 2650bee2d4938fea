// The retired-site notice and conversion, and the commands that open the change-log, about
// and help windows.
#include <QPushButton>

#include <string>

#include "SiteSettings.h"
#include "TextUtil.h"
#include "uAddonChanges.h"
#include "uGridView.h"
#include "uHelp.h"
#include "uInfo.h"
#include "uMain.h"

namespace {

// The source value of rows recorded from the retired site, and the value they get instead.
constexpr const char* kRetiredSource = "Curse";
constexpr const char* kCurseForgeSource = "Curseforge";
// The retired site's addon pages lived under this prefix (its host after the "mods." to
// "www." rule below); CurseForge keeps the same slugs under its own.
constexpr const char* kRetiredSitePrefix = "https://www.curse.com/addons/wow/";

std::string CurseForgePrefix() {
  return "https://" + CurrentSiteSettings().curseforgeHost + "/wow/addons/";
}

bool IsRetiredSiteRow(const TStringGrid& grid, int row) {
  return grid.Cell(6, row) == kRetiredSource;
}

}  // namespace

// ---------------------------------------------------------------- retired site
std::string TForm1::RetiredSiteAddressToCurseForge(const std::string& address) {
  std::string url = text::ReplaceAll(address, "http:", "https:");
  url = text::ReplaceAll(url, "mods.", "www.");
  url = text::ReplaceAll(url, kRetiredSitePrefix, CurseForgePrefix());
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

void TForm1::CheckForRetiredSiteAddons() {
  int count = 0;
  for (int r = 1; r < Grid.RowCount(); ++r)
    if (IsRetiredSiteRow(Grid, r)) ++count;
  Grid.Repaint();
  if (count == 0) return;
  // The window stays locked until the user lets the rows be converted. The table is locked
  // in the grid itself, which the view follows whenever it re-reads it (a language switch
  // re-titles the columns, any change repaints).
  DisableCommandSet();
  Grid.SetEnabled(false);
  panAttention->raise();
  panAttention->show();
}

void TForm1::ConvertRetiredSiteAddons() {
  Grid.SetEnabled(true);
  for (int r = 1; r < Grid.RowCount(); ++r) {
    if (!IsRetiredSiteRow(Grid, r)) continue;
    // "?" until a check run has read the real version and download link.
    Grid.SetCell(7, r, "");
    Grid.SetCell(6, r, kCurseForgeSource);
    Grid.SetCell(5, r, "?");
    Grid.SetCell(4, r, "?");
    Grid.SetCell(2, r, RetiredSiteAddressToCurseForge(Grid.Cell(2, r)));
  }
  Grid.Repaint();
  EnableCommandSet();
  panAttention->hide();
  CheckForUpdates();
}

void TForm1::cmdConfirmClick() { ConvertRetiredSiteAddons(); }

// ---------------------------------------------------------------- dialog commands
void TForm1::pmAddonChangesClick() { ShowDialogCentred(frmAddonChanges); }
void TForm1::mShortHelpClick() { ShowDialogCentred(frmHelp); }
void TForm1::cmdHelpClick() { ShowDialogCentred(frmHelp); }
void TForm1::mInfoClick() { ShowDialogCentred(frmInfo); }
void TForm1::cmdInfoClick() { ShowDialogCentred(frmInfo); }
