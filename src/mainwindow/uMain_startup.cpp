// Start-up and closing of the main window, and its timers.
#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <string>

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

void TForm1::FormCreate() {
  // 1. The stored settings.
  int32_t left = 0, top = 0, height = 0, width = 0;
  std::array<int32_t, 7> cols{};
  int32_t animations = 1, directInstall = 1;
  std::string lang, folder;
  ReadConfig(left, top, height, width, cols[0], cols[1], cols[2], cols[3], cols[4], cols[5],
             cols[6], animations, directInstall, lang, folder);

  // 2. Position, size and column widths.
  move(left, top);
  resize(width, height);
  for (int c = 1; c <= 7; ++c) Grid.SetColWidth(c, cols[static_cast<std::size_t>(c - 1)]);

  // 3. The two options.
  GnomeAnimationsOn = animations != 0;
  mShowGnomeAnimations->setChecked(GnomeAnimationsOn);
  DirectInstallOn = directInstall != 0;
  mDirectInstall->setChecked(DirectInstallOn);

  // 4., 5. Language and AddOns folder.
  Language = QString::fromStdString(lang);
  ApplyLanguage();
  AddonDir = QString::fromStdString(folder);

  // 6. First start: ask until a folder is chosen; every round is stored at once.
  while (AddonDir == QLatin1String(kAddonDirNotDefined)) {
    const auto answer = Ask::question(this, QStringLiteral("Language selection"),
                                      QString::fromUtf8(kLanguageQuestion),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    Language = answer == QMessageBox::Yes ? QStringLiteral("en") : QStringLiteral("de");
    ApplyLanguage();
    Ask::information(this, QStringLiteral("First Start"), LangText("LangFirstStart"));
    if (SelectAddonDirectoryDialog.Execute(this)) AddonDir = SelectAddonDirectoryDialog.FileName;
    SaveOptions();
  }

  // 7., 8. Status bars.
  FitStatusBars();
  StatusBar2->setPanelText(0, LangText("LangStatusbarAddonText") + AddonDir);

  // 9. The database, with a fresh empty one when the file cannot be read.
  try {
    LoadAddonDB(Grid);
    ApplyColumnTitles();  // the file holds the titles of the language it was saved in
  } catch (...) {
    try {
      InitAddonTable(Grid);
      Grid.Repaint();
      for (int c = 1; c <= 7; ++c) Grid.SetColWidth(c, cols[static_cast<std::size_t>(c - 1)]);
      Language = QString::fromStdString(lang);
      ApplyLanguage();
      Ask::error(this, QStringLiteral("Error"), ErrorLoadDBText());
      CountAddons(Grid);
      SaveAddonDB(Grid);
    } catch (...) {
      // The start goes on with whatever the recovery reached.
    }
  }

  // 10.-13. Table options, count, status, the Update command off.
  ApplyTableOptions(Grid);
  CountAddons(Grid);
  SetStatusText(LangText("LangStatStart") + QString::number(TotalAddons));
  cmdUpdateAddons->setEnabled(false);
  mUpdateAddons->setEnabled(false);

  // 14., 15. Header strip and the greeting wave.
  PaintHeaderGradient();
  if (GnomeAnimationsOn) TimerAniWave->start();

  // 16.-18. The log's start lines.
  OpenLog();
  logOpen_ = true;
  WriteLog(LangUtf8("LangStatLogStart"), LangUtf8("LangStatStart") + std::to_string(TotalAddons));
  EndLogBlock();

  // 19.
  CheckForRetiredSiteAddons();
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
  Guarded([this] { SaveAddonDB(Grid); });
  Guarded([this] { SaveOptions(); });
  Guarded([] { WriteLog(LangUtf8("LangStatLogEnd"), " "); });
  Guarded([this] {
    logOpen_ = false;
    CloseLog();
  });
}
