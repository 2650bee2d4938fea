// The check run and the install run of the main window, each on its own worker thread: the
// commands that start them, their start on the main thread, the status display while they
// go and their end handlers. The worker bodies are in uMain_threads.cpp.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QTimer>

#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uMain.h"
#include "uMain_threads.h"
#include "ulanguage.h"

namespace {

QString Number(int value) { return QString::number(value); }

}  // namespace

// ---------------------------------------------------------------- commands
void TForm1::mCheckForAddonUpdatesClick() {
  SaveSelections(Grid);
  CheckForUpdates();
}

void TForm1::cmdCheckForAddonUpdatesClick() { CheckForUpdates(); }

void TForm1::mUpdateAddonsClick() {
  SaveSelections(Grid);
  UpdateAddons();
}

void TForm1::cmdUpdateAddonsClick() { UpdateAddons(); }

void TForm1::pmCheckForUpdateClick() { CheckSingleAddon(); }

void TForm1::pmUpdateClick() { UpdateSingleAddon(); }

// ---------------------------------------------------------------- check run
void TForm1::CheckForUpdates() {
  DisableCommandSet();
  LoadAddonList(Grid);
  Grid.SetEnabled(false);
  ProgressBar1->setMaximum(Grid.RowCount() - 1);
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  ShowStatusPanel();

  CheckThread = new TChkAddUpdThread(true);
  CheckThread->OnShowStatus = [this](int32_t p, const QString& s, const QString& n,
                                     const QString& g) {
    Guarded([&] { ShowChkStatus(p, s, n, g); });
  };
  CheckThread->OnTerminate = [this](QObject* sender) {
    Guarded([&] { ChkAddUpdThreadTerminate(sender); });
  };
  CheckThread->Start();
}

void TForm1::CheckSingleAddon() {
  SavedRow = Grid.Row();
  AllRowsMode = false;
  SaveSelections(Grid);
  SelectNoAddons(Grid);
  Grid.SetCell(1, SavedRow, "1");
  CheckForUpdates();
}

void TForm1::ShowChkStatus(int32_t CurrPosValue, const QString& AddonStatusValue,
                           const QString& AddonNameValue, const QString& AddonProgressValue) {
  ShowRunStatus(CurrPosValue, AddonStatusValue, AddonNameValue, AddonProgressValue);
}

// The worker waits until this has run, so it only sets the texts and the bar's value: the
// painting, and the fitting of the overlay to the new texts, come with the events after it.
void TForm1::ShowRunStatus(int32_t position, const QString& status, const QString& name,
                           const QString& progress) {
  const QScopedValueRollback<bool> noPaint(inStatusCall_, true);
  SetStatusText(status + name);
  lblStatus->setText(status);
  lblAddonName->setText(QStringLiteral("#") + Number(position) + QStringLiteral(": ") + name);
  lblProgress->setText(progress);
  statusTextsUnfitted_ = true;  // fitted before they are painted (see event())
  ProgressBar1->setValue(position);
}

bool TForm1::event(QEvent* e) {
  if (e->type() == QEvent::UpdateRequest) {
    // A progress bar whose value moves it repaints at once, through a synchronous paint
    // request to the window. Inside a status call that request is posted instead, like those
    // of the texts: the same paint comes after the call, when the worker no longer waits for
    // it.
    if (inStatusCall_) {
      QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
      return true;
    }
    // While a run goes every row's status call would bring a paint, a few thousand a second
    // on a fast line, and the worker's next call waits for each paint to end. So the window
    // paints at most once per frame of the running figure, which moves on every tick of
    // TimerAniRun: what changed meanwhile waits, and is painted together when the frame is
    // over.
    const bool runGoing = CheckThread != nullptr || UpdateThread != nullptr;
    const int frame = TimerAniRun->interval();
    if (runGoing && lastPaint_.isValid() && lastPaint_.elapsed() < frame) {
      if (!paintLater_->isActive())
        paintLater_->start(frame - static_cast<int>(lastPaint_.elapsed()));
      return true;
    }
    lastPaint_.start();
    // Texts a status call wrote are fitted now, before anything of them is painted, so no
    // text is ever shown cut to the width of the one before it.
    if (statusTextsUnfitted_) ResizeStatusPanel();
  }
  return QMainWindow::event(e);
}

void TForm1::ChkAddUpdThreadTerminate(QObject*) {
  CheckThread = nullptr;  // the thread frees itself after this handler
  const bool installNext = singleInstallPending_;
  singleInstallPending_ = false;
  TakeBackRunTable();
  Guarded([this] { SortAddonList(Grid, "State"); });
  WriteRunTotals(Number(RunCount) + LangText("LangStatCheckUpdateDone"),
                 LangUtf8("LangStatCheckUpdate") + LangUtf8("LangStatFinished"),
                 "LangMnuChkAddUpd");
  LastRunWasCheck = true;
  RunCount = 0;
  EndSingleRowMode();
  if (installNext) InstallCheckedSingleAddon();
}

// ---------------------------------------------------------------- end of either run
void TForm1::TakeBackRunTable() {
  Grid.SetEnabled(true);
  // A failing table step is reported and the end goes on: the totals, the close timer and
  // the flags must come, or the command set would stay disabled for good.
  Guarded([this] { WriteAddonList(Grid); });
  Guarded([this] { RestoreSelections(Grid); });
  // The run changed the rows' texts (versions, statuses, and back the selections) under a
  // filter that may be set: the table shows what its box says.
  Guarded([this] { ApplyFilterToRows(); });
  Grid.SetRow(Grid.RowCount() > 1 ? 1 : 0);  // the top of the table
  Grid.Repaint();
  ProgressBar1->hide();
  ProgressBar1->setValue(0);
  CountAddons(Grid);
}

void TForm1::WriteRunTotals(const QString& done, const std::string& finishedTag,
                            const char* menuKey) {
  const QString total = LangText("LangAddonsTotal") + Number(TotalAddons);
  lblStatus->setText(LangText("LangStatFinished"));
  lblAddonName->setText(done);
  lblProgress->setText(total);
  const QString result = done + QStringLiteral(" ") + total;
  WriteLog("  [" + finishedTag + "]", result.toStdString());
  WriteLog("[" + LangUtf8(menuKey) + "]", LangUtf8("LangStatActEnd"));
  EndLogBlock();
  TimerStatusClose->start();
  ResizeStatusPanel();  // the totals are sized, and the overlay fitted to them, at once
  SetStatusText(result);
}

void TForm1::EndSingleRowMode() {
  if (!AllRowsMode) Grid.SetRow(SavedRow);
  AllRowsMode = true;
}

// ---------------------------------------------------------------- install run
void TForm1::UpdateAddons() {
  DisableCommandSet();
  AddonsToUpdate = CountNewSelectedAddons(Grid);
  LoadAddonList(Grid);
  Grid.SetEnabled(false);
  ProgressBar1->setMaximum(AddonsToUpdate);
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  ShowStatusPanel();

  UpdateThread = new TDoAddUpdThread(true, AddonDir.toStdString());
  UpdateThread->OnShowStatus = [this](int32_t p, const QString& s, const QString& n,
                                      const QString& g) {
    Guarded([&] { ShowDoStatus(p, s, n, g); });
  };
  UpdateThread->OnTerminate = [this](QObject* sender) {
    Guarded([&] { DoAddUpdThreadTerminate(sender); });
  };
  UpdateThread->Start();
}

void TForm1::ShowDoStatus(int32_t CurrPosValue, const QString& AddonStatusValue,
                          const QString& AddonNameValue, const QString& AddonProgressValue) {
  ShowRunStatus(CurrPosValue, AddonStatusValue, AddonNameValue, AddonProgressValue);
}

void TForm1::DoAddUpdThreadTerminate(QObject*) {
  UpdateThread = nullptr;  // the thread frees itself after this handler
  TakeBackRunTable();
  WriteRunTotals(Number(RunCount) + LangText("LangStatUpdateAddonDone"),
                 LangUtf8("LangStatFinished"), "LangMnuUpdAdd");
  LastRunWasCheck = false;
  AddonsToUpdate = 0;
  RunCount = 0;
  EndSingleRowMode();
}

// ---------------------------------------------------------------- single-row install
// The check run goes first. The main thread never waits for it (the worker's status calls
// and boxes need the main thread): the install goes on from the check's end handler.
void TForm1::UpdateSingleAddon() {
  singleInstallPending_ = true;
  CheckSingleAddon();
}

void TForm1::InstallCheckedSingleAddon() {
  // The check did not sort the table, so SavedRow still names the same addon.
  if (Grid.Cell(7, SavedRow) != "Error") Grid.SetCell(7, SavedRow, "New");
  AllRowsMode = false;
  SaveSelections(Grid);
  SelectNoAddons(Grid);
  Grid.SetCell(1, SavedRow, "1");
  UpdateAddons();
}
