// The main window's commands: the database and option entries, the language, the table's
// right-click menu with its browser commands, and the row filter.
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "AppFolder.h"
#include "StaleWorkFiles.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uGridView.h"
#include "uMain.h"
#include "ulanguage.h"

namespace {

QString Num(unsigned n) { return QString::number(n); }

bool AnyRowHidden(const TStringGrid& grid) {
  for (int r = 0; r < grid.RowCount(); ++r)
    if (grid.RowHeight(r) <= 0) return true;
  return false;
}

// "Contains" as the status texts are compared: an empty text is contained in nothing.
bool ContainsText(const QString& haystack, const QString& needle) {
  return !needle.isEmpty() && haystack.contains(needle);
}

const QColor kFilterBlue(0, 0, 255);

}  // namespace

// ---------------------------------------------------------------- settings and options
void TForm1::SaveOptions() {
  WriteConfig(x(), y(), height(), width(), Grid.ColWidth(1), Grid.ColWidth(2), Grid.ColWidth(3),
              Grid.ColWidth(4), Grid.ColWidth(5), Grid.ColWidth(6), Grid.ColWidth(7),
              GnomeAnimationsOn ? 1 : 0, DirectInstallOn ? 1 : 0, Language.toStdString(),
              AddonDir.toStdString());
  // The file now holds what the window shows, so the close may store it again.
  settingsInHand_ = true;
  SetStatusText(LangText("LangStatSavedSettings"));
}

void TForm1::mShowGnomeAnimationsClick() {
  if (mShowGnomeAnimations->isChecked()) {
    mShowGnomeAnimations->setChecked(false);
    GnomeAnimationsOn = false;
  } else {
    mShowGnomeAnimations->setChecked(true);
    GnomeAnimationsOn = true;
  }
  SaveOptions();
}

void TForm1::mDirectInstallClick() {
  if (mDirectInstall->isChecked()) {
    mDirectInstall->setChecked(false);
    DirectInstallOn = false;
  } else {
    mDirectInstall->setChecked(true);
    DirectInstallOn = true;
  }
  SaveOptions();
}

void TForm1::ChooseAddonDir() {
  const QFileInfo current(AddonDir);
  const bool usable = AddonDir != QLatin1String(kAddonsFolderNotDefined) && current.isAbsolute() &&
                      current.isDir();
  SelectAddonDirectoryDialog.InitialDir = usable ? AddonDir : QDir::homePath();
  if (SelectAddonDirectoryDialog.Execute(this)) AddonDir = SelectAddonDirectoryDialog.FileName;
}

void TForm1::mSelectAddonDirectoryClick() {
  ChooseAddonDir();
  // A folder used by an earlier run may hold an addon left aside by an interrupted
  // replacement. The command is off while a run installs, so nothing is being replaced now.
  SettleAddonsFolder(AddonDir.toStdString());
  StatusBar2->setPanelText(0, LangText("LangStatusbarAddonText") + AddonDir);
  SetStatusText(LangText("LangStatSetDirectory"));
}

void TForm1::mSaveOptionsClick() { SaveOptions(); }

// ---------------------------------------------------------------- database
void TForm1::ApplyColumnTitles() {
  const int n = std::min(static_cast<int>(kColumnTitleKeys.size()),
                         static_cast<int>(Grid.Columns().size()));
  for (int i = 0; i < n; ++i)
    Grid.SetColumnTitle(i, LangUtf8(kColumnTitleKeys[static_cast<std::size_t>(i)]));
}

void TForm1::mOpenDBClick() {
  // Read into a copy and take it over only when the whole file was read: a damaged file
  // leaves the table as it was, instead of a half-filled table the close would then save.
  // A copy, not an empty table, because a missing file is created from the table it gets.
  TStringGrid loaded = Grid;
  loaded.SetObserver(nullptr);  // the view shows Grid and must not hear of the copy
  ShowAllRows(loaded);  // a file made from the table stores its rows shown, as every save
  LoadAddonDB(loaded);
  TAddonGridModel* model = StringGrid1->gridModel();
  Grid = std::move(loaded);  // keeps Grid's comparison, which the copy carried along
  Grid.SetObserver(model);
  model->GridChanged();
  databaseInHand_ = true;
  ApplyColumnTitles();  // the file holds the titles of the language it was saved in
  // Whatever heights the file holds (rows an older version saved hidden, a title row of
  // height 0), the loaded rows show as the filter box says.
  ShowAllRows(Grid);
  ApplyFilterToRows();
  CountAddons(Grid);
  SetStatusText(LangText("LangStatLoadedDB") + " " + LangText("LangAddonsTotal") + Num(TotalAddons));
}

void TForm1::SaveDatabase() {
  if (DatabaseFileUnreadable())
    throw std::runtime_error("The addon database " + AppDataFolder() +
                             "addondb.xml cannot be read, so it is not written over.");
  // The file stores the row heights, and what it stores must not depend on the filter: a
  // row stored hidden would come back hidden under an empty filter box. Nor does it store
  // a failed read of a row that still holds all its values (StoredStatus). Where either
  // applies a copy is stored, with every row shown and those statuses; the table keeps
  // what it shows.
  std::vector<int> storedOtherwise;
  for (int r = 1; r < Grid.RowCount(); ++r)
    if (StoredStatus(Grid, r) != Grid.Cell(7, r)) storedOtherwise.push_back(r);
  if (AnyRowHidden(Grid) || !storedOtherwise.empty()) {
    TStringGrid stored = Grid;
    stored.SetObserver(nullptr);
    ShowAllRows(stored);
    for (int r : storedOtherwise) stored.SetCell(7, r, StoredStatus(Grid, r));
    SaveAddonDB(stored);
    Grid.Repaint();
  } else {
    SaveAddonDB(Grid);
  }
  databaseInHand_ = true;  // the file holds the window's table now
}

void TForm1::mSaveDBClick() {
  CountAddons(Grid);
  SaveDatabase();
  SetStatusText(LangText("LangStatSavedDB") + " " + LangText("LangAddonsTotal") + Num(TotalAddons));
}

void TForm1::mExitClick() { close(); }

// ---------------------------------------------------------------- edit menu
void TForm1::mSelAllClick() { SelectAllAddons(Grid); }
void TForm1::mSelNoneClick() { SelectNoAddons(Grid); }

void TForm1::mSortNameClick() {
  SortAddonList(Grid, "Name");
  RenumberAddonList(Grid);
}

void TForm1::mFilterClick() { ToggleFilterPanel(); }
void TForm1::cmdFilterClick() { ToggleFilterPanel(); }

void TForm1::imgGradientClick() {
  if (panFilter->isVisible()) panFilter->hide();
}

// ---------------------------------------------------------------- legend
void TForm1::cmdHelpMouseEnter() {
  if (!panFilter->isVisible()) {
    grpExplanation->raise();
    grpExplanation->show();
  }
}

void TForm1::cmdHelpMouseLeave() { grpExplanation->hide(); }

// ---------------------------------------------------------------- language
void TForm1::mDEClick() {
  Language = QStringLiteral("de");
  ApplyLanguage();
  SaveOptions();
}

void TForm1::mENClick() {
  Language = QStringLiteral("en");
  ApplyLanguage();
  SaveOptions();
}

void TForm1::ApplyLanguage() {
  SetLanguage(Language);
  if (Language == QLatin1String("en")) {
    mDE->setChecked(false);
    mEN->setChecked(true);
  } else if (Language == QLatin1String("de")) {
    mDE->setChecked(true);
    mEN->setChecked(false);
  }
  StatusBar2->setPanelText(0, LangText("LangStatusbarAddonText") + AddonDir);

  const std::pair<QAction*, const char*> menuCaptions[] = {
      {mFile->menuAction(), "LangMnuFile"},
      {mOpenDB, "LangMnuOpen"},
      {mSaveDB, "LangMnuSaveDB"},
      {mExit, "LangMnuQuit"},
      {mEdit->menuAction(), "LangMnuEdit"},
      {mSelAll, "LangMnuSelAll"},
      {mSelNone, "LangMnuSelNone"},
      {mSortName, "LangMnuSortName"},
      {mFilter, "LangMnuFilter"},
      {mAddons->menuAction(), "LangMnuAdd"},
      {mAddNewAddon, "LangMnuAddAddon"},
      {mRemoveAddon, "LangMnuRemAddon"},
      {mCheckForAddonUpdates, "LangMnuChkAddUpd"},
      {mUpdateAddons, "LangMnuUpdAdd"},
      {mOptions->menuAction(), "LangMnuOptions"},
      {mLanguage->menuAction(), "LangMnuLanguage"},
      {mDE, "LangMnuDE"},
      {mEN, "LangMnuEN"},
      {mShowGnomeAnimations, "LangMnuShowGnomeAnimations"},
      {mDirectInstall, "LangMnuDirectInstall"},
      {mSelectAddonDirectory, "LangMnuSetAddonDir"},
      {mSaveOptions, "LangMnuSaveSettings"},
      {mHelp->menuAction(), "LangMnuHelp"},
      {mShortHelp, "LangMnuShortHelp"},
      {mInfo, "LangMnuInfo"},
      {pmAddonChanges, "LangPMnuAddonChanges"},
      {pmOpenWebsite, "LangPMnuOpenWebsite"},
      {pmWebSearch, "LangPMnuWebSearch"},
      {pmCheckForUpdate, "LangPMnuChkAddUpd"},
      {pmUpdate, "LangPMnuUpdAdd"},
      {pmRem, "LangPMnuRemAddon"},
  };
  for (const auto& [action, key] : menuCaptions) action->setText(LangText(key));

  const std::pair<QWidget*, const char*> hints[] = {
      {cmdCheckForAddonUpdates, "LangMnuChkAddUpd"},
      {cmdUpdateAddons, "LangMnuUpdAdd"},
      {cmdAddNewAddon, "LangMnuAddAddon"},
      {cmdRemoveAddon, "LangMnuRemAddon"},
      {cmdFilter, "LangLblFilter"},
      {cmdHelp, "LangMnuShortHelp"},
      {cmdInfo, "LangMnuInfo"},
      {txtFilterText, "LangFilterTextHint"},
      {txtFilterTextButton, "LangFilterTextButtonHint"},
  };
  for (const auto& [w, key] : hints) w->setToolTip(LangText(key));

  const std::pair<QLabel*, const char*> labels[] = {
      {lblCheckForAddonUpdates, "LangDescChkAddUpd"},
      {lblUpdateAddons, "LangDescUpdAdd"},
      {lblAddNewAddon, "LangDescAddAddon"},
      {lblRemoveAddon, "LangDescRemAddon"},
      {lblFilter, "LangLblFilter"},
      {lblHelp, "LangDescHelp"},
      {lblInfo, "LangMnuInfo"},
      {lblNewVersionAvail, "LangLblNewAvail"},
      {lblAddonUpdated, "LangLblUpdated"},
      {lblUnchanged, "LangLblUnchanged"},
      {lblError, "LangLblError"},
      {lblAttentionMain, "LanglblAttentionMain"},
      {lblAttentionDesc, "LanglblAttentionDesc"},
  };
  for (const auto& [l, key] : labels) l->setText(LangText(key));
  grpExplanation->setTitle(LangText("LangGrpExpl"));
  grpFilter->setTitle(LangText("LangGrpFilter"));
  cmdConfirm->setText(LangText("LangcmdConfirm"));
  SelectAddonDirectoryDialog.Title = LangText("LangSelAddonDirDialog");

  ApplyColumnTitles();
  LayoutControls();  // the captions under the buttons follow their new widths
}

// ---------------------------------------------------------------- right-click menu
void TForm1::StringGrid1MouseDown(Qt::MouseButton Button, const QPoint& pos) {
  if (Button != Qt::RightButton) return;
  int aCol = -1;
  int aRow = -1;
  StringGrid1->cellAt(pos, aCol, aRow);
  // Outside every cell the current cell stays where it was.
  if (aCol >= 0) Grid.SetCol(aCol);
  if (aRow >= 0) Grid.SetRow(aRow);

  PopupAddonName.clear();
  PopupAddonVersion.clear();
  PopupAddonURL.clear();
  PopupAddonChanges.clear();
  if (aRow < 1) return;

  PopupAddonName = QString::fromStdString(Grid.Cell(3, aRow));
  PopupAddonVersion = QString::fromStdString(Grid.Cell(4, aRow));
  PopupAddonURL = QString::fromStdString(Grid.Cell(2, aRow));
  pmAddonName->setText(PopupAddonName + "   " + PopupAddonVersion);

  const std::pair<QAction*, const char*> rowEntries[] = {
      {pmCheckForUpdate, "LangPMnuChkAddUpd"},
      {pmUpdate, "LangPMnuUpdAdd"},
      {pmRem, "LangPMnuRemAddon"}};
  for (const auto& [action, key] : rowEntries) {
    if (Language == QLatin1String("en"))
      action->setText(LangText(key) + " " + PopupAddonName);
    else if (Language == QLatin1String("de"))
      action->setText(PopupAddonName + " " + LangText(key));
  }

  const bool selected = Grid.Cell(1, aRow) == "1";
  pmCheckForUpdate->setVisible(selected);
  pmUpdate->setVisible(selected);
  pmSplit3->setVisible(selected);

  popmnuMain->popup(QCursor::pos());
}

void TForm1::pmOpenWebsiteClick() { OpenAddonWebsite(); }
void TForm1::pmWebSearchClick() { SearchAddonOnWeb(); }

void TForm1::OpenAddonWebsite() {
  const int r = Grid.Row();
  if (r < 1) return;
  QString address = QString::fromStdString(Grid.Cell(2, r));
  address.replace(QLatin1Char(' '), QLatin1String("%20"));
  Ask::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode));
}

void TForm1::SearchAddonOnWeb() {
  const int r = Grid.Row();
  if (r < 1) return;
  QString address = WebSearchPrefix() + QString::fromStdString(Grid.Cell(3, r));
  address.replace(QLatin1Char(' '), QLatin1String("%20"));
  Ask::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode));
}

// ---------------------------------------------------------------- row filter
void TForm1::txtFilterTextChange() {
  const QString t = txtFilterText->text();
  if (t.isEmpty()) {
    ResetFilter();
    return;
  }
  FilterActive = true;
  StringGrid1->gridModel()->setFilterActive(true);
  if (lblFilter->palette().color(QPalette::WindowText) != kFilterBlue) {
    QFont f = lblFilter->font();
    f.setBold(true);
    lblFilter->setFont(f);
    QPalette p = lblFilter->palette();
    p.setColor(QPalette::WindowText, kFilterBlue);
    lblFilter->setPalette(p);
    Grid.Repaint();
  }
  const quint32 n = FilterAddonList(Grid, t);
  SetStatusText(QString::number(n) + LangText("LangStatFiltered") + Num(TotalAddons) + ".");
}

void TForm1::ResetFilter() {
  FilterActive = false;
  StringGrid1->gridModel()->setFilterActive(false);
  Grid.Repaint();
  ShowAllRows(Grid);
  QFont f = lblFilter->font();
  f.setBold(false);
  lblFilter->setFont(f);
  lblFilter->setPalette(QPalette());  // back to the default colour
  txtFilterText->setText(QString());
  if (!ContainsText(StatusBar1->panelText(0), LangText("LangStatRemItem")))
    SetStatusText(LangText("LangStatStart") + Num(TotalAddons));
}

void TForm1::txtFilterTextKeyPress(char& Key) {
  if (Key != 27) return;
  if (txtFilterText->text().isEmpty()) panFilter->hide();
  else ResetFilter();
  Key = 0;
}

void TForm1::txtFilterTextButtonClick() { ResetFilter(); }

void TForm1::txtFilterTextExit() { panFilter->hide(); }

void TForm1::ApplyFilterToRows(int fromRow, int toRow) {
  FitRowsToFilterText(Grid, txtFilterText->text(), fromRow, toRow);
}

// The row heights are the filter's whole state: while a run or an adding works on the
// table, a change of the filter would hide rows under it. The filter button and Ctrl+F go
// off with the command set (the entry with its menu); the box and its "x" button, which may
// still be open, go off and on with them. A filter set before stays as it is, and the rows
// the run or the adding writes follow it.
void TForm1::SetFilterInputEnabled(bool on) {
  txtFilterText->setEnabled(on);
  txtFilterTextButton->setEnabled(on);
}

void TForm1::ToggleFilterPanel() {
  if (panFilter->isHidden()) {
    panFilter->raise();
    panFilter->show();
    txtFilterText->setFocus(Qt::OtherFocusReason);
  } else {
    panFilter->hide();
  }
}
