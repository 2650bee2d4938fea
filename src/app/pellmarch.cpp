// The program's entry: the application object, the guard that keeps a second copy off the
// same application folder, the seven windows in their order, the loop.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>

#include <cstdio>

#include "AppFolder.h"
#include "uAddNew.h"
#include "uAddonChanges.h"
#include "uAniWave.h"
#include "uHelp.h"
#include "uInfo.h"
#include "uMain.h"
#include "uGridView.h"
#include "uSingleInstance.h"
#include "uStatus.h"

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("Pellmarch"));
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("pellmarch"));

  // Before anything reads or writes the program's files; held until main returns, after
  // the close has saved everything.
  SingleInstance instance(QString::fromStdString(AppDataFolder()));
  if (instance.outcome() == SingleInstance::Outcome::AlreadyRunning)
    return TurnAwaySecondCopy(instance);

  // The main window comes first; its start-up runs before the other windows exist.
  auto* form = new TForm1;
  frmInfo = new TfrmInfo(form);
  frmHelp = new TfrmHelp(form);
  frmAniWave = new TfrmAniWave(form);
  frmStatus = new TfrmStatus(form);
  frmAddonChanges = new TfrmAddonChanges(form);
  frmAddNew = new TfrmAddNew(form);
  form->show();
  instance.ListenForRaise([form] { BringToFront(form); });

  // PELLMARCH_SCREENSHOT=file.png: grab the main window into the file a moment after it
  // is shown, then end (used for the documentation's pictures). With
  // PELLMARCH_SCREENSHOT_WINDOW=frmInfo, frmHelp, frmAddonChanges or addnew that window is
  // opened first (the change log of the table's first row; the add dialog with its demo
  // results) and grabbed instead.
  const QString shot = qEnvironmentVariable("PELLMARCH_SCREENSHOT");
  if (!shot.isEmpty()) {
    const int delay = qEnvironmentVariableIsSet("PELLMARCH_SCREENSHOT_DELAY")
                          ? qEnvironmentVariableIntValue("PELLMARCH_SCREENSHOT_DELAY")
                          : 1500;
    const QString window = qEnvironmentVariable("PELLMARCH_SCREENSHOT_WINDOW");
    QWidget* target = form;
    if (window == QLatin1String("frmInfo")) target = frmInfo;
    else if (window == QLatin1String("frmHelp")) target = frmHelp;
    else if (window == QLatin1String("frmAddonChanges")) target = frmAddonChanges;
    else if (window == QLatin1String("addnew")) target = frmAddNew;
    else if (!window.isEmpty()) {
      std::fprintf(stderr, "No picture of a window named %s\n", qPrintable(window));
      return 1;
    }
    const auto grabTarget = [target, shot] {
      const bool ok = target->grab().save(shot, "PNG");
      QCoreApplication::exit(ok ? 0 : 1);  // also leaves the dialog's own loop
    };
    if (target == form) {
      QTimer::singleShot(delay, form, grabTarget);
    } else if (target == frmAddNew) {
      // The add dialog with the demo results: "ElvUI" into the list, back to searching,
      // the demo fill, two results marked.
      QTimer::singleShot(delay / 3, form, [] {
        frmAddNew->show();
        frmAddNew->activateWindow();
      });
      QTimer::singleShot(2 * delay / 3, form, [] {
        TfrmAddNew& d = *frmAddNew;
        d.SetItemIndex(2);
        d.SetItemIndex(0);
        d.txtSearch->setText(QStringLiteral("##DEMO##"));
        d.cmdSearch->click();
        for (int row : {1, 4}) d.StringGridResult->item(row, 1)->setCheckState(Qt::Checked);
      });
      QTimer::singleShot(delay, form, grabTarget);
    } else {
      QTimer::singleShot(delay, form, [form, target, delay, grabTarget] {
        QTimer::singleShot(delay, target, grabTarget);
        if (target == frmAddonChanges) {
          const QRect firstRow =
              form->StringGrid1->visualRect(form->StringGrid1->model()->index(0, 3));
          form->StringGrid1MouseDown(Qt::RightButton, firstRow.center());
          form->popmnuMain->hide();
          form->pmAddonChanges->trigger();
        } else {
          (target == frmInfo ? form->mInfo : form->mShortHelp)->trigger();
        }
      });
    }
  }

  const int rc = app.exec();
  delete form;
  return rc;
}
