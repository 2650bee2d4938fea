// Adding addons through the add dialog, and removing rows.
#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QToolButton>

#include <string>

#include "AddonFields.h"
#include "uAddNew.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uMain.h"
#include "ulanguage.h"

namespace {

// The pages of an entry are read on the main thread; in between, the window handles its
// events: it repaints, its timers run, and input reaches it. The command set and the table
// are off meanwhile, so a click given while a page was being read is dropped rather than run
// under the adding (or, held back, long after it).
void KeepWindowAlive() { QCoreApplication::processEvents(); }

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The address recorded for an entry: the suites' words stand for their repository pages.
std::string EntryAddress(const std::string& entry) {
  const std::string lower = AsciiLower(entry);
  if (lower == "tukui") return TukuiRepoURL();
  if (lower == "elvui") return ElvUIRepoURL();
  return entry;
}

std::string SourceWord(char letter) {
  switch (letter) {
    case 'E': return "ElvUI";
    case 'T': return "Tukui";
    case 'W': return "WoWInterface";
    case 'C': return "Curseforge";
    default: return kNotAvailable;
  }
}

std::string Num(long long n) { return std::to_string(n); }

}  // namespace

// ---------------------------------------------------------------- commands
void TForm1::mAddNewAddonClick() { AddNewAddons(); }
void TForm1::cmdAddNewAddonClick() { AddNewAddons(); }
void TForm1::mRemoveAddonClick() { RemoveSelectedAddons(); }
void TForm1::cmdRemoveAddonClick() { RemoveSelectedAddons(); }
void TForm1::pmRemClick() { RemoveSingleAddon(); }

// ---------------------------------------------------------------- adding
void TForm1::AddNewAddons() {
  // The install run comes after the adding has released its list and its progress bar,
  // which the run then shows again for itself.
  if (AddEntriesFromDialog() && DirectInstallOn) UpdateAddons();
}

bool TForm1::AddEntriesFromDialog() {
  ProgressBar1->setMaximum(5);
  ProgressBar1->setValue(1);
  ProgressBar1->show();
  SetStatusText(LangText("LangStatAddStepA"));

  // Whatever ends the adding (a failed save included) releases the list and hides the bar.
  struct Cleanup {
    TForm1* form;
    ~Cleanup() {
      form->NewAddonUrls.clear();
      form->ProgressBar1->hide();
    }
  } cleanup{this};

  NewAddonUrls.clear();
  AddDialogConfirmed = true;
  if (frmAddNew) {
    frmAddNew->SetHandOver(&NewAddonUrls, &AddDialogConfirmed);
    ShowDialogCentred(frmAddNew);
    frmAddNew->SetHandOver(nullptr, nullptr);
  } else {
    AddDialogConfirmed = false;
  }
  // A confirmation always comes with entries; a dialog that was not shown brings none.
  if (!AddDialogConfirmed || NewAddonUrls.isEmpty()) {
    CountAddons(Grid);
    SetStatusText(LangText("LangStatStart") + QString::number(TotalAddons));
    return false;
  }

  // No command, close or second adding may start under the adding and change the table,
  // the log or the database; the window is unlocked however the adding ends.
  int added = 0;
  LockForAdding();
  struct Unlock {
    TForm1* form;
    const int& added;
    ~Unlock() { form->UnlockAfterAdding(added > 0); }
  } unlock{this, added};

  const QStringList entries = NewAddonUrls;  // the count is taken once, before the first
  for (const QString& entry : entries) {
    ProgressBar1->setValue(1);
    const std::string address = EntryAddress(entry.toStdString());

    if (Grid.RowCount() > 1) Grid.SetRow(Grid.RowCount() - 1);
    Grid.SetRowCount(Grid.RowCount() + 1);
    const int r = Grid.RowCount() - 1;
    Grid.SetCell(0, r, Num(r));
    Grid.SetCell(1, r, "1");
    Grid.SetCell(2, r, address);

    SetStatusText(LangText("LangStatAddStepB"));
    KeepWindowAlive();
    Grid.SetCell(3, r, ReadNameField(address).value);
    KeepWindowAlive();
    ProgressBar1->setValue(2);

    SetStatusText(LangText("LangStatAddStepC"));
    KeepWindowAlive();
    Grid.SetCell(4, r, ReadVersionField(address).value);
    KeepWindowAlive();
    ProgressBar1->setValue(3);

    SetStatusText(LangText("LangStatAddStepD"));
    KeepWindowAlive();
    Grid.SetCell(5, r, ReadLinkField(address).value);
    KeepWindowAlive();
    ProgressBar1->setValue(4);
    KeepWindowAlive();

    Grid.SetCell(6, r, SourceWord(GetAddonSource(address)));
    Grid.SetCell(7, r, "New");
    KeepWindowAlive();
    ProgressBar1->setValue(5);

    CountAddons(Grid);
    const std::string name = Grid.Cell(3, r);
    SetStatusText(QString::fromStdString(name) + LangText("LangStatAddFinish") + " " +
                  LangText("LangAddonsTotal") + QString::number(TotalAddons));

    const std::string action = "[" + LangUtf8("LangMnuAddAddon") + "]";
    WriteLog(action, LangUtf8("LangStatActStart"));
    WriteLog("  " + LangUtf8("LangStatAddStepA"), Grid.Cell(2, r));
    WriteLog("  " + LangUtf8("LangStatAddStepB"), Grid.Cell(3, r));
    WriteLog("  " + LangUtf8("LangStatAddStepC"), Grid.Cell(4, r));
    WriteLog("  " + LangUtf8("LangStatAddStepD"), Grid.Cell(5, r));
    WriteLog("  " + name + LangUtf8("LangStatAddFinish"),
             LangUtf8("LangAddonsTotal") + Num(TotalAddons));
    WriteLog(action, LangUtf8("LangStatActEnd"));
    EndLogBlock();

    for (int c = 1; c <= 6; ++c)
      if (Grid.Cell(c, r) == kNotAvailable) Grid.SetCell(7, r, "Error");
    Grid.SetRow(r);
    ApplyFilterToRows(r, r);  // the new row, once read, shows as the filter box says
    SaveDatabase();
    ++added;  // Update comes on with the unlocking
  }
  return true;
}

void TForm1::LockForAdding() {
  adding_ = true;
  DisableCommandSet();
  Grid.SetEnabled(false);
}

void TForm1::UnlockAfterAdding(bool anyAdded) {
  // Input that came during the last save is dropped like the rest.
  try {
    KeepWindowAlive();
  } catch (...) {
  }
  Grid.SetEnabled(true);
  EnableCommandSet();
  if (anyAdded) {
    cmdUpdateAddons->setEnabled(true);
    mUpdateAddons->setEnabled(true);
  }
  adding_ = false;
}

// ---------------------------------------------------------------- removing
namespace {

// A removal is asked with the warning icon: it takes rows off the list for good.
bool AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  return Ask::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                       QMessageBox::Warning) == QMessageBox::Yes;
}

// The three lines that record a removed row: name and version, page, download link.
void LogRemovedRow(const TStringGrid& grid, int r) {
  WriteLog("  " + LangUtf8("LangStatRem"), grid.Cell(3, r) + " (" + grid.Cell(4, r) + ")");
  WriteLog("    Addon-URL:", grid.Cell(2, r));
  WriteLog("    Download-URL:", grid.Cell(5, r));
}

}  // namespace

void TForm1::RemoveSelectedAddons() {
  if (!AskYesNo(this, LangText("LangMsgBoxDelAddonTitle"), LangText("LangMsgBoxDelAddonText")))
    return;
  int32_t count = 0;
  const std::string action = "[" + LangUtf8("LangMnuRemAddon") + "]";
  WriteLog(action, LangUtf8("LangStatActStart"));
  // Bottom up, so a deletion never moves a row that is still to be visited.
  for (int r = Grid.RowCount() - 1; r >= 1; --r) {
    if (Grid.Cell(1, r) != "1") continue;
    LogRemovedRow(Grid, r);
    DeleteGridRow(Grid, r);
    ++count;
  }
  CountAddons(Grid);
  SetStatusText(QString::number(count) + LangText("LangStatRemItem") + QString::number(TotalAddons));
  WriteLog("  " + Num(count) + LangUtf8("LangStatRemItem"), Num(TotalAddons));
  WriteLog(action, LangUtf8("LangStatActEnd"));
  EndLogBlock();
  RenumberAddonList(Grid);
  SaveDatabase();
}

void TForm1::RemoveSingleAddon() {
  const int r = Grid.Row();
  if (r < 1 || r >= Grid.RowCount()) return;
  const QString name = QString::fromStdString(Grid.Cell(3, r));
  QString actionText;
  if (Language == QLatin1String("en"))
    actionText = LangText("LangPMnuRemAddon") + " " + name;
  else if (Language == QLatin1String("de"))
    actionText = name + " " + LangText("LangPMnuRemAddon");
  if (!AskYesNo(this, actionText + "?",
                name + " (#" + QString::number(r) + ")" + LangText("LangMsgBoxDelSingleAddonText")))
    return;
  const std::string action = "[" + actionText.toStdString() + "]";
  WriteLog(action, LangUtf8("LangStatActStart"));
  LogRemovedRow(Grid, r);
  DeleteGridRow(Grid, r);
  CountAddons(Grid);
  SetStatusText("1" + LangText("LangStatRemItem") + QString::number(TotalAddons));
  WriteLog("  1" + LangUtf8("LangStatRemItem"), Num(TotalAddons));
  WriteLog(action, LangUtf8("LangStatActEnd"));
  EndLogBlock();
  RenumberAddonList(Grid);
  ResetFilter();
  SaveDatabase();
}
