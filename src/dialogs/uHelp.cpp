/*
 * Builds the short-help dialog from the shared parts: logo and bold version line on top, a framed
 * panel with a centred title and the help memo, and the OK button along the bottom. Its texts are
 * set in the current language just before each showing, and its parts are placed anew at each
 * resize.
 */
#include "uHelp.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "uDialogParts.h"
#include "ulanguage.h"

TfrmHelp* frmHelp = nullptr;

TfrmHelp::TfrmHelp(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmHelp"));
  SetDesignSize(this, 640, 480);

  imgLogo = MakeLogo(this, QStringLiteral(":/icons/help.svg"));
  lblVersion = MakeBoldLabel(this, QStringLiteral("lblVersion"));

  Panel1 = MakePanel(this);
  lblShortHelp = MakeBoldLabel(Panel1, QStringLiteral("lblShortHelp"));
  lblShortHelp->setAlignment(Qt::AlignCenter);
  memShortHelp = MakeMemo(Panel1, QStringLiteral("memShortHelp"));

  cmdOk = MakeOkButton(this);
}

void TfrmHelp::FormActivate() {
  setWindowTitle(LangText("LangMnuHelp"));
  lblVersion->setText(VersionLine());
  lblShortHelp->setText(LangText("LangMnuShortHelp"));
  SetMemoText(memShortHelp, LangText("LangShortHelp"));
}

void TfrmHelp::showEvent(QShowEvent* e) {
  FormActivate();
  QDialog::showEvent(e);
}

void TfrmHelp::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The panel starts 2 pixels under the logo: 5 + 64 + 2 = 71.
  const int panelTop = imgLogo->y() + imgLogo->height() + 2;
  PlaceVersionLabel(this, imgLogo, lblVersion, panelTop);
  PlaceOkButton(this, cmdOk);
  Panel1->setGeometry(2, panelTop, width() - 4, cmdOk->y() - 2 - panelTop);
  PlaceTitledMemo(Panel1, lblShortHelp, memShortHelp);
}
