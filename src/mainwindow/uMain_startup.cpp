// Start-up and closing of the main window, and its timers.
#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "AppFolder.h"
#include "AtomicFile.h"
#include "ClosingDescriptor.h"
#include "StaleWorkFiles.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uGridView.h"
#include "uMain.h"
#include "ulanguage.h"

namespace {

const char* const kLanguageQuestion =
    "Do you want to continue in English, select \"Yes\". If you want Deutsch/German, press "
    "\"No\" (um das Programm in deutscher Sprache fortzuf\xC3\xBChren, dr\xC3\xBC" "cken Sie "
    "bitte \"No\").";

}  // namespace

// The values of config.ini as the window applies them; they start as the reader's own
// defaults, which stand wherever the file could not be read.
struct TForm1::StoredSettings {
  int32_t left = 0, top = 0, height = 0, width = 0;
  std::array<int32_t, 7> cols{};
  int32_t animations = 0, directInstall = 0;
  std::string language, folder;

  StoredSettings() { ReadWith(DefaultConfig); }
  // Hands every field to one of the settings readers, in their order.
  template <class Reader>
  void ReadWith(Reader read) {
    read(left, top, height, width, cols[0], cols[1], cols[2], cols[3], cols[4], cols[5],
         cols[6], animations, directInstall, language, folder);
  }
};

bool DatabaseFileUnreadable() {
  const std::string path = AppDataFolder() + "addondb.xml";
  // Opening the file and reading its first byte tells a file that refuses reading (no
  // permission, a folder, a named pipe or a device in its place) without reading a large
  // database whole before every save. The open refuses what is not a regular file instead
  // of waiting on it.
  const ClosingDescriptor fd(OpenRegularFileForReading(path));
  if (fd.get() < 0) return errno != ENOENT && errno != ENOTDIR;  // missing: nothing to lose
  char first;
  ssize_t n;
  do n = ::read(fd.get(), &first, 1);
  while (n < 0 && errno == EINTR);
  return n < 0;
}

void TForm1::FormCreate() {
  // Every step runs even when one before it failed: its error is shown, and a failed read
  // of the settings leaves their defaults in force. A window that came up half-built would
  // otherwise save its empty table over the user's database at the close.
  StoredSettings stored;
  settingsInHand_ = Guarded([&] { ReadStoredSettings(stored); });
  Guarded([&] { ApplyStoredSettings(stored); });

  // A first start is one whose settings say so; settings that could not be read say
  // nothing, and their folder is chosen from the menu instead.
  if (settingsInHand_) Guarded([this] { AskFirstStartQuestions(); });
  ClearInterruptedWork();

  Guarded([this] {
    FitStatusBars();
    StatusBar2->setPanelText(0, LangText("LangStatusbarAddonText") + AddonDir);
  });
  LoadDatabaseAtStart(stored);
  FinishStart();
}

void TForm1::ClearInterruptedWork() {
  // What a killed run left behind goes before anything new is made: work files in the
  // application folder, and an addon that a replacement left aside (the game would not find
  // it until the next install settled the folder). Both are best effort and never stop the
  // start. This runs inside the window's start, past the point where a second copy of the
  // program is turned away, so no other copy is at work on these folders.
  try {
    SweepStaleWorkFiles(AppDataFolder());
    SettleAddonsFolder(AddonDir.toStdString());
  } catch (...) {
    // Only building the two paths can throw (out of memory); the start goes on.
  }
}

void TForm1::ReadStoredSettings(StoredSettings& s) {
  StoredSettings read;
  read.ReadWith(ReadConfig);
  s = read;
}

void TForm1::ApplyStoredSettings(const StoredSettings& s) {
  // Position, size and column widths.
  move(s.left, s.top);
  resize(s.width, s.height);
  for (int c = 1; c <= 7; ++c) Grid.SetColWidth(c, s.cols[static_cast<std::size_t>(c - 1)]);

  // The two options.
  GnomeAnimationsOn = s.animations != 0;
  mShowGnomeAnimations->setChecked(GnomeAnimationsOn);
  DirectInstallOn = s.directInstall != 0;
  mDirectInstall->setChecked(DirectInstallOn);

  // Language and AddOns folder.
  Language = QString::fromStdString(s.language);
  ApplyLanguage();
  AddonDir = QString::fromStdString(s.folder);
}

void TForm1::AskFirstStartQuestions() {
  // Ask until a folder is chosen; every round is stored at once.
  while (AddonDir == QLatin1String(kAddonsFolderNotDefined)) {
    QMessageBox::StandardButton answer;
    {
      // The question names its buttons "Yes" and "No", also when a round before chose German.
      QtOwnTextsInEnglish english;
      answer = Ask::question(this, QStringLiteral("Language selection"),
                             QString::fromUtf8(kLanguageQuestion),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    }
    Language = answer == QMessageBox::Yes ? QStringLiteral("en") : QStringLiteral("de");
    ApplyLanguage();
    Ask::information(this, QStringLiteral("First Start"), LangText("LangFirstStart"));
    ChooseAddonDir();
    SaveOptions();
  }
}

void TForm1::ResetTableToDesign(const StoredSettings& s) {
  InitAddonTable(Grid);
  Grid.Repaint();
  for (int c = 1; c <= 7; ++c) Grid.SetColWidth(c, s.cols[static_cast<std::size_t>(c - 1)]);
}

void TForm1::LoadDatabaseAtStart(const StoredSettings& s) {
  QString failure;
  try {
    LoadAddonDB(Grid);
    ApplyColumnTitles();  // the file holds the titles of the language it was saved in
    // The filter starts empty and the row heights are its whole state, so every row is
    // shown: rows a file holds hidden (saved so by an earlier version under a filter, or
    // written by hand) and the title row too, should the file give it the height 0.
    ShowAllRows(Grid);
    databaseInHand_ = true;
    return;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown error.");
  }

  if (DatabaseFileUnreadable()) {
    // The list may still be in the file: start with an empty table, say why, and leave the
    // file alone (databaseInHand_ stays false, so the close does not write over it).
    Guarded([&] {
      ResetTableToDesign(s);
      ApplyColumnTitles();
      CountAddons(Grid);
    });
    ShowGeneralError(this, failure);
    return;
  }

  // A damaged file: an empty table becomes the new database, and the rotation keeps the
  // damaged file as the newest backup. A failure inside this recovery is passed over.
  databaseInHand_ = true;
  try {
    ResetTableToDesign(s);
    Language = QString::fromStdString(s.language);
    ApplyLanguage();
    Ask::error(this, QStringLiteral("Error"), ErrorLoadDBText());
    CountAddons(Grid);
    SaveAddonDB(Grid);
  } catch (...) {
    // The start goes on with whatever the recovery reached.
  }
}

void TForm1::FinishStart() {
  // Table options, count, status, the Update command off.
  Guarded([this] {
    ApplyTableOptions(Grid);
    CountAddons(Grid);
    SetStatusText(LangText("LangStatStart") + QString::number(TotalAddons));
    cmdUpdateAddons->setEnabled(false);
    mUpdateAddons->setEnabled(false);
  });

  // Header strip and the greeting wave.
  Guarded([this] {
    PaintHeaderGradient();
    if (GnomeAnimationsOn) TimerAniWave->start();
  });

  // The log's start lines.
  Guarded([this] {
    OpenLog();
    logOpen_ = true;
    WriteLog(LangUtf8("LangStatLogStart"),
             LangUtf8("LangStatStart") + std::to_string(TotalAddons));
    EndLogBlock();
  });

  Guarded([this] { CheckForRetiredSiteAddons(); });
}

// ---------------------------------------------------------------- closing
void TForm1::FormCloseQuery(bool& CanClose) {
  CanClose = false;
  // A run counts as going until its status overlay has closed again; an adding until its
  // last entry is in.
  if (TimerAniRun->isActive() || adding_) return;
  if (GnomeAnimationsOn) {
    // Wave once; a wave still playing from the start-up is waited for, not restarted.
    if (!closeWaveStarted_) {
      closeWaveStarted_ = true;
      if (!TimerAniWave->isActive()) TimerAniWave->start();
    }
    if (TimerAniWave->isActive()) return;
  }
  CanClose = true;
}

void TForm1::closeEvent(QCloseEvent* e) {
  if (closed_) {
    e->accept();
    return;
  }
  bool canClose = false;
  Guarded([&] { FormCloseQuery(canClose); });
  if (!canClose) {
    // Asked again shortly; meanwhile the window keeps handling its events.
    e->ignore();
    closeRetry_->start();
    return;
  }
  closed_ = true;
  FormClose();
  e->accept();
}

void TForm1::FormClose() {
  // Each step runs even when one before it failed, so the settings and the log's end line
  // are not lost because the database could not be written.
  Guarded([this] { ShowAllRows(Grid); });
  // A file this session could not read is not written over (see settingsInHand).
  if (databaseInHand_) Guarded([this] { SaveDatabase(); });
  if (settingsInHand_) Guarded([this] { SaveOptions(); });
  Guarded([] { WriteLog(LangUtf8("LangStatLogEnd"), " "); });
  Guarded([this] {
    logOpen_ = false;
    CloseLog();
  });
}
