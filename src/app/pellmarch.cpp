// The program's entry: the application object, the seven windows in their order, the loop.
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>

#include "uAddNew.h"
#include "uAddonChanges.h"
#include "uAniWave.h"
#include "uHelp.h"
#include "uInfo.h"
#include "uMain.h"
#include "uStatus.h"

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("Pellmarch"));
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("pellmarch"));

  // The main window comes first; its start-up runs before the other windows exist.
  auto* form = new TForm1;
  frmInfo = new TfrmInfo(form);
  frmHelp = new TfrmHelp(form);
  frmAniWave = new TfrmAniWave(form);
  frmStatus = new TfrmStatus(form);
  frmAddonChanges = new TfrmAddonChanges(form);
  frmAddNew = new TfrmAddNew(form);
  form->show();

  // PELLMARCH_SCREENSHOT=file.png: grab the main window into the file a moment after it
  // is shown, then end (used for the documentation's picture).
  const QString shot = qEnvironmentVariable("PELLMARCH_SCREENSHOT");
  if (!shot.isEmpty()) {
    const int delay = qEnvironmentVariableIsSet("PELLMARCH_SCREENSHOT_DELAY")
                          ? qEnvironmentVariableIntValue("PELLMARCH_SCREENSHOT_DELAY")
                          : 1500;
    // PELLMARCH_SCREENSHOT_WINDOW=addnew: the add dialog with the demo results instead.
    QWidget* target = form;
    if (qEnvironmentVariable("PELLMARCH_SCREENSHOT_WINDOW") == QLatin1String("addnew")) {
      target = frmAddNew;
      QTimer::singleShot(delay / 3, form, [] {
        frmAddNew->show();
        frmAddNew->activateWindow();
      });
      QTimer::singleShot(2 * delay / 3, form, [] {
        TfrmAddNew& d = *frmAddNew;
        d.SetItemIndex(2);  // "ElvUI" into the list, then back to searching
        d.SetItemIndex(0);
        d.txtSearch->setText(QStringLiteral("##DEMO##"));
        d.cmdSearch->click();
        for (int row : {1, 4}) d.StringGridResult->item(row, 1)->setCheckState(Qt::Checked);
      });
    }
    QTimer::singleShot(delay, form, [target, shot] {
      const bool ok = target->grab().save(shot, "PNG");
      QCoreApplication::exit(ok ? 0 : 1);
    });
  }

  const int rc = app.exec();
  delete form;
  return rc;
}
