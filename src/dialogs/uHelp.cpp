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
  resize(640, 480);
  setMinimumSize(640, 480);

  imgLogo = MakeLogo(this, QStringLiteral(":/icons/help.svg"));
  lblVersion = new QLabel(this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont bold = lblVersion->font();
  bold.setBold(true);
  lblVersion->setFont(bold);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  lblShortHelp = new QLabel(Panel1);
  lblShortHelp->setObjectName(QStringLiteral("lblShortHelp"));
  lblShortHelp->setAlignment(Qt::AlignCenter);
  lblShortHelp->setFont(bold);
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
  const int logoBottom = imgLogo->y() + imgLogo->height();
  const int versionLeft = imgLogo->x() + imgLogo->width() + 20;
  lblVersion->setGeometry(versionLeft, 10, width() - versionLeft, logoBottom + 2 - 10);
  PlaceOkButton(this, cmdOk);
  const int panelTop = logoBottom + 2;
  Panel1->setGeometry(2, panelTop, width() - 4, cmdOk->y() - 2 - panelTop);
  const int titleHeight = lblShortHelp->sizeHint().height();
  lblShortHelp->setGeometry(2, 2, Panel1->width() - 4, titleHeight);
  const int memoTop = lblShortHelp->y() + titleHeight + 5;
  memShortHelp->setGeometry(2, memoTop, Panel1->width() - 4, Panel1->height() - 2 - memoTop);
}
