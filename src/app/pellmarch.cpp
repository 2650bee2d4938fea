// The program's entry: the application object, the seven windows in their order, the loop.
#include <QApplication>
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
    QTimer::singleShot(delay, form, [form, shot] {
      const bool ok = form->grab().save(shot, "PNG");
      QCoreApplication::exit(ok ? 0 : 1);
    });
  }

  const int rc = app.exec();
  delete form;
  return rc;
}
