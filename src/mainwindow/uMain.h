#pragma once
// The main window: the header strip with the button row, the addon table, the two status
// bars with the progress bar, the colour legend, the filter panel, the hidden overlay panels,
// the main menu and the table's right-click menu, and every handler they are bound to.
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "StringGrid.h"
#include "uGeneralError.h"
#include "uPopupRow.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TAddonGridView;

// ---------------------------------------------------------------- globals of the window module
// The options and the AddOns folder as the window keeps them (the right-click row texts,
// which the change-log window reads, are in uPopupRow.h). All of it lives on the main thread.
extern QString Language;         // "en" or "de"
extern QString AddonDir;         // the game's AddOns folder, kAddonsFolderNotDefined until chosen
extern bool GnomeAnimationsOn;   // the animations option
extern bool DirectInstallOn;     // newly added addons are installed at once
extern bool LastRunWasCheck;     // the last finished run was a check run

extern bool FilterActive;  // true while the row filter hides rows

// Animation state: the frames shown last and the ticks of the current wave.
extern uint8_t RunFrame;
extern uint8_t WaveFrame;
extern int32_t WaveTicks;

// The query address of the browser's web search (ends in "search?q=").
QString WebSearchPrefix();

// Top-left corner that centres a window of size `dialog` on the window bounds `form`;
// the halves are integer divisions toward zero, so a larger dialog gets negative offsets.
QPoint CenteredDialogPos(const QRect& form, const QSize& dialog);

class TForm1;
extern TForm1* Form1;

// ---------------------------------------------------------------- small components
// An image whose picture is a bitmap painted by its owner; a click on it is reported.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);
  QPixmap Picture;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
};

// A status bar made of side-by-side text panels.
class TStatusBar : public QFrame {
  Q_OBJECT
 public:
  TStatusBar(int panelCount, QWidget* parent = nullptr);
  int panelCount() const { return static_cast<int>(panels_.size()); }
  QLabel* panel(int i) const { return panels_.at(static_cast<std::size_t>(i)); }
  QString panelText(int i) const;
  void setPanelText(int i, const QString& text);
  int panelWidth(int i) const;
  void setPanelWidth(int i, int width);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutPanels();
  std::vector<QLabel*> panels_;
  std::vector<int> widths_;
};

// The folder dialog that asks for the AddOns folder.
struct TSelectDirectoryDialog {
  QString Title;
  QString InitialDir;
  QString FileName;  // the chosen folder after a confirmed Execute
  bool Execute(QWidget* parent);
};

// ---------------------------------------------------------------- the main window
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- components, top to bottom
  TStringGrid Grid;  // the addon table's data; StringGrid1 shows it
  TImage* imgGradient = nullptr;
  QToolButton* cmdCheckForAddonUpdates = nullptr;
  QToolButton* cmdUpdateAddons = nullptr;
  QToolButton* cmdAddNewAddon = nullptr;
  QToolButton* cmdRemoveAddon = nullptr;
  QToolButton* cmdFilter = nullptr;
  QToolButton* cmdHelp = nullptr;
  QToolButton* cmdInfo = nullptr;
  QLabel* lblCheckForAddonUpdates = nullptr;
  QLabel* lblUpdateAddons = nullptr;
  QLabel* lblAddNewAddon = nullptr;
  QLabel* lblRemoveAddon = nullptr;
  QLabel* lblFilter = nullptr;
  QLabel* lblHelp = nullptr;
  QLabel* lblInfo = nullptr;
  TAddonGridView* StringGrid1 = nullptr;
  TStatusBar* StatusBar2 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  QGroupBox* grpExplanation = nullptr;
  QFrame* shaNewVersionAvail = nullptr;
  QFrame* shaAddonUpdated = nullptr;
  QFrame* shaUnchanged = nullptr;
  QFrame* shaError = nullptr;
  QLabel* lblNewVersionAvail = nullptr;
  QLabel* lblAddonUpdated = nullptr;
  QLabel* lblUnchanged = nullptr;
  QLabel* lblError = nullptr;

  QFrame* panFilter = nullptr;
  QFrame* panFilter1 = nullptr;
  QGroupBox* grpFilter = nullptr;
  QLineEdit* txtFilterText = nullptr;
  QToolButton* txtFilterTextButton = nullptr;  // the "x" inside the filter box

  QFrame* panStatus = nullptr;
  QLabel* imgGnomeRun = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblAddonName = nullptr;
  QLabel* lblProgress = nullptr;
  QFrame* panGnomeWave = nullptr;
  QLabel* imgGnomeWave = nullptr;
  QFrame* panAttention = nullptr;
  QLabel* imgGnomeTell = nullptr;
  QLabel* lblAttentionMain = nullptr;
  QLabel* lblAttentionDesc = nullptr;
  QPushButton* cmdConfirm = nullptr;

  TSelectDirectoryDialog SelectAddonDirectoryDialog;

  QMenuBar* mnuMain = nullptr;
  QMenu* mFile = nullptr;
  QAction* mOpenDB = nullptr;
  QAction* mSaveDB = nullptr;
  QAction* mExit = nullptr;
  QMenu* mEdit = nullptr;
  QAction* mSelAll = nullptr;
  QAction* mSelNone = nullptr;
  QAction* mSortName = nullptr;
  QAction* mFilter = nullptr;
  QMenu* mAddons = nullptr;
  QAction* mAddNewAddon = nullptr;
  QAction* mRemoveAddon = nullptr;
  QAction* mCheckForAddonUpdates = nullptr;
  QAction* mUpdateAddons = nullptr;
  QMenu* mOptions = nullptr;
  QMenu* mLanguage = nullptr;
  QAction* mDE = nullptr;
  QAction* mEN = nullptr;
  QAction* mShowGnomeAnimations = nullptr;
  QAction* mDirectInstall = nullptr;
  QAction* mSelectAddonDirectory = nullptr;
  QAction* mSaveOptions = nullptr;
  QMenu* mHelp = nullptr;
  QAction* mShortHelp = nullptr;
  QAction* mInfo = nullptr;

  QMenu* popmnuMain = nullptr;
  QAction* pmAddonName = nullptr;
  QAction* pmSplit1 = nullptr;
  QAction* pmAddonChanges = nullptr;
  QAction* pmOpenWebsite = nullptr;
  QAction* pmWebSearch = nullptr;
  QAction* pmSplit2 = nullptr;
  QAction* pmCheckForUpdate = nullptr;
  QAction* pmUpdate = nullptr;
  QAction* pmSplit3 = nullptr;
  QAction* pmRem = nullptr;

  QTimer* TimerAniRun = nullptr;
  QTimer* TimerAniWave = nullptr;
  QTimer* TimerStatusClose = nullptr;

  // Hand-over from the add dialog: the chosen entries, and whether it was confirmed.
  QStringList NewAddonUrls;
  bool AddDialogConfirmed = false;

  // ---- operations of the window
  void SaveOptions();
  // Saves the table as the database, with its backup rotation; refuses (throws) while the
  // file on disk cannot be read, as its list could not even be copied into the backups.
  // Every row is stored shown, whatever the filter hides. Every save of the table should go
  // through here.
  void SaveDatabase();
  void ApplyLanguage();
  void PaintHeaderGradient();
  void ShowDialogCentred(QDialog* dialog);
  void DisableCommandSet();
  void EnableCommandSet();
  void OpenAddonWebsite();
  void SearchAddonOnWeb();
  void ResetFilter();
  // The table shows what the filter box says: once an operation has changed the rows' texts
  // (a run's end, an added row, a load), rows fromRow..toRow (every data row by default) are
  // hidden exactly where the box's text is not found in them. The status bar and the current
  // row stay as the operation left them.
  void ApplyFilterToRows(int fromRow = 1, int toRow = std::numeric_limits<int>::max());
  void ToggleFilterPanel();
  // The filter box and its "x" button; off with the command set.
  void SetFilterInputEnabled(bool on);
  void CheckForRetiredSiteAddons();
  // The seven column titles from their keys, in the current language.
  void ApplyColumnTitles();
  // Keeps the status, waving and notice panels centred in the window.
  void CentrePanels();

  // ---- check and install runs (uMain_runs.cpp)
  void CheckForUpdates();
  void CheckSingleAddon();
  void UpdateAddons();
  void UpdateSingleAddon();
  // The status events of the two worker threads and their termination handlers.
  void ShowChkStatus(int32_t CurrPosValue, const QString& AddonStatusValue,
                     const QString& AddonNameValue, const QString& AddonProgressValue);
  void ShowDoStatus(int32_t CurrPosValue, const QString& AddonStatusValue,
                    const QString& AddonNameValue, const QString& AddonProgressValue);
  void ChkAddUpdThreadTerminate(QObject* Sender);
  void DoAddUpdThreadTerminate(QObject* Sender);

 private:
  void ShowRunStatus(int32_t position, const QString& status, const QString& name,
                     const QString& progress);
  // The steps both end handlers share: the table back from the run, then (after the check
  // run's sort) the totals in the overlay, the log and the status bar, and the close timer.
  void TakeBackRunTable();
  void WriteRunTotals(const QString& done, const std::string& finishedTag, const char* menuKey);
  void EndSingleRowMode();
  // The rest of a single-row install, once its check run has ended.
  void InstallCheckedSingleAddon();
  // The thread of the run that is going; null once its termination handler has run.
  class TChkAddUpdThread* CheckThread = nullptr;
  class TDoAddUpdThread* UpdateThread = nullptr;
  bool singleInstallPending_ = false;
  // True while a status call runs: the window then paints nothing (see event()).
  bool inStatusCall_ = false;
  // Texts written by a status call that the overlay has not been fitted to yet.
  bool statusTextsUnfitted_ = false;
  // While a run goes the window paints at most once per frame of the running figure (see
  // event()): when it last painted, and the timer that brings a paint put off until the
  // frame is over.
  QElapsedTimer lastPaint_;
  QTimer* paintLater_ = nullptr;

 public:
  // ---- end of check and install runs

  // ---- status overlay and animations (uMain_overlay.cpp)
  QWidget* shaStatus = nullptr;  // the overlay's white rounded box
  QWidget* Shape1 = nullptr;     // the waving panel's white rounded box
  QWidget* shaAttention = nullptr;  // the retired-site notice's white rounded box
  // Frames 0 to 16 of the running figure (110 x 128) and 0 to 9 of the waving figure
  // (97 x 128), 32-bit with alpha on a transparent background.
  std::vector<QImage> ImageListGnomeRun;
  std::vector<QImage> ImageListGnomeWave;
  void ShowStatusPanel();
  void HideStatusPanel();
  void ResizeStatusPanel();
  // ---- end of status overlay and animations

  // ---- adding and removing addons (uMain_addremove.cpp)
  // Shows the add dialog and appends one row per entry it hands over, each read from its
  // site, logged and saved before the next; an install run follows when direct install is on.
  void AddNewAddons();
  // The dialog and the reading of its entries; true when entries were added.
  bool AddEntriesFromDialog();
  // While the entries are read the window is locked as during a run: the command set and
  // the table are off and a close waits. The unlocking switches Update on when an entry was
  // added.
  void LockForAdding();
  void UnlockAfterAdding(bool anyAdded);
  // Remove the selected rows, or the current row, after a Yes/No question.
  void RemoveSelectedAddons();
  void RemoveSingleAddon();
  // ---- end of adding and removing addons

  // ---- retired-site conversion and the dialog commands (uMain_dialogs.cpp)
  // Rewrites the rows of the retired site into CurseForge rows, unlocks the window and
  // starts a check run.
  void ConvertRetiredSiteAddons();
  // A retired-site page address as the CurseForge address of the same addon.
  static std::string RetiredSiteAddressToCurseForge(const std::string& address);
  // ---- end of retired-site conversion and the dialog commands

  // ---- events of the window
  void FormCreate();
  void FormResize();
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  void StringGrid1MouseDown(Qt::MouseButton Button, const QPoint& pos);
  void txtFilterTextChange();
  void txtFilterTextExit();
  void txtFilterTextKeyPress(char& Key);
  void txtFilterTextButtonClick();
  void TimerAniRunTimer();
  void TimerAniWaveTimer();
  void TimerStatusCloseTimer();

  // ---- the command table's handlers
  void mOpenDBClick();
  void mSaveDBClick();
  void mExitClick();
  void mSelAllClick();
  void mSelNoneClick();
  void mSortNameClick();
  void mFilterClick();
  void cmdFilterClick();
  void imgGradientClick();
  void mAddNewAddonClick();
  void cmdAddNewAddonClick();
  void mRemoveAddonClick();
  void cmdRemoveAddonClick();
  void mCheckForAddonUpdatesClick();
  void cmdCheckForAddonUpdatesClick();
  void mUpdateAddonsClick();
  void cmdUpdateAddonsClick();
  void pmCheckForUpdateClick();
  void pmUpdateClick();
  void pmRemClick();
  void pmOpenWebsiteClick();
  void pmWebSearchClick();
  void pmAddonChangesClick();
  void mShortHelpClick();
  void cmdHelpClick();
  void mInfoClick();
  void cmdInfoClick();
  void cmdHelpMouseEnter();
  void cmdHelpMouseLeave();
  void cmdConfirmClick();
  void mDEClick();
  void mENClick();
  void mShowGnomeAnimationsClick();
  void mDirectInstallClick();
  void mSelectAddonDirectoryClick();
  void mSaveOptionsClick();

  // Runs a handler; an error it lets through is shown in a message box with its text, as
  // the program's general error box, and the program goes on. Answers whether f ended
  // without an error.
  template <class F>
  bool Guarded(F&& f);

  // True once FormClose has run (the window then closes for good).
  bool closedForGood() const { return closed_; }

  // Whether the close may write config.ini and addondb.xml: true once this session has read
  // the file successfully (a missing file counts as read), or has written it on the user's
  // explicit command. A file that could not be read may still hold the user's settings or
  // addon list, so the close leaves it alone.
  bool settingsInHand() const { return settingsInHand_; }
  bool databaseInHand() const { return databaseInHand_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateComponents();
  void CreateMenus();
  void CreatePopupMenu();
  void LayoutControls();
  void FitStatusBars();
  void SetStatusText(const QString& text);
  // The folder dialog, opened at the current AddOns folder (the home folder while there is
  // none); a confirmed folder becomes AddonDir.
  void ChooseAddonDir();
  // The start-up steps of FormCreate; each one's failure is shown and the next still runs.
  struct StoredSettings;
  void ReadStoredSettings(StoredSettings& s);
  void ApplyStoredSettings(const StoredSettings& s);
  void AskFirstStartQuestions();
  // Clears what an interrupted earlier run left in the application and AddOns folders.
  void ClearInterruptedWork();
  void LoadDatabaseAtStart(const StoredSettings& s);
  void ResetTableToDesign(const StoredSettings& s);
  void FinishStart();
  void bind(QAction* action, void (TForm1::*handler)());
  void bind(QToolButton* button, void (TForm1::*handler)());

  QTimer* closeRetry_ = nullptr;
  bool closeWaveStarted_ = false;
  bool adding_ = false;  // AddEntriesFromDialog is reading its entries
  bool closed_ = false;
  bool logOpen_ = false;
  bool settingsInHand_ = false;
  bool databaseInHand_ = false;
};

// True when addondb.xml is there but its bytes cannot be read (no permission, an I/O
// error, a folder in its place). Such a file may still hold the user's addon list, and as
// it cannot be copied into the backups either, nothing may be written over it; a damaged
// file, in contrast, is replaced at start-up and kept as a backup.
bool DatabaseFileUnreadable();

template <class F>
bool TForm1::Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    ShowGeneralError(this, QString::fromUtf8(e.what()));
  } catch (...) {
    ShowGeneralError(this, QStringLiteral("Unknown error."));
  }
  return false;
}
