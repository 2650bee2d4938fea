// Start-up and closing of the main window, and its timers.
#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "AppFolder.h"
#include "AtomicFile.h"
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

// ReadConfig's defaults, which stand wherever config.ini could not be read.
struct TForm1::StoredSettings {
  int32_t left = 20, top = 20, height = 600, width = 800;
  std::array<int32_t, 7> cols{60, 175, 125, 75, 150, 150, 75};
  int32_t animations = 1, directInstall = 1;
  std::string language = "en";
  std::string folder = kAddonDirNotDefined;
};

bool DatabaseFileUnreadable() {
  const std::string path = AppDataFolder() + "addondb.xml";
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (ec) return true;  // not even its presence can be told
  if (!exists) return false;
  try {
    ReadWholeFile(path);
    return false;
  } catch (const std::exception&) {
    return true;
  }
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

  Guarded([this] {
    FitStatusBars();
    StatusBar2->setPanelText(0, LangText("LangStatusbarAddonText") + AddonDir);
  });
  LoadDatabaseAtStart(stored);
  FinishStart();
}

void TForm1::ReadStoredSettings(StoredSettings& s) {
  StoredSettings read;
  auto& c = read.cols;
  ReadConfig(read.left, read.top, read.height, read.width, c[0], c[1], c[2], c[3], c[4], c[5],
             c[6], read.animations, read.directInstall, read.language, read.folder);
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
  while (AddonDir == QLatin1String(kAddonDirNotDefined)) {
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
  // A run counts as going until its status overlay has closed again.
  if (TimerAniRun->isActive()) return;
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
