#include "uAddonChanges.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "uAddonSites.h"
#include "uDialogParts.h"
#include "uPopupRow.h"
#include "ulanguage.h"

TfrmAddonChanges* frmAddonChanges = nullptr;

TfrmAddonChanges::TfrmAddonChanges(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddonChanges"));
  SetDesignSize(this, 480, 320);

  imgLogo = MakeLogo(this, QStringLiteral(":/icons/changes.svg"));
  lblAddonName = MakeBoldLabel(this, QStringLiteral("lblAddonName"));
  lblAddonVersion = new QLabel(this);
  lblAddonVersion->setObjectName(QStringLiteral("lblAddonVersion"));
  lblAddonURL = new QLabel(this);
  lblAddonURL->setObjectName(QStringLiteral("lblAddonURL"));
  lblAddonURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A page's name may hold markup characters; the header shows the cells as they are.
  for (QLabel* label : {lblAddonName, lblAddonVersion, lblAddonURL})
    label->setTextFormat(Qt::PlainText);

  Panel1 = MakePanel(this);
  lblShortVersionInfo = new QLabel(Panel1);
  lblShortVersionInfo->setObjectName(QStringLiteral("lblShortVersionInfo"));
  memAddonChanges = MakeMemo(Panel1, QStringLiteral("memAddonChanges"));

  cmdOk = MakeOkButton(this);
}

void TfrmAddonChanges::FormActivate() {
  setWindowTitle(LangText("LangPMnuAddonChanges"));
  // The cells as the right-click found them, "n/a" or "?" included.
  lblAddonName->setText(PopupAddonName);
  lblAddonVersion->setText(PopupAddonVersion);
  lblAddonURL->setText(PopupAddonURL);
  lblShortVersionInfo->setText(LangText("LangLblShortVersionInfo"));
  memAddonChanges->setPlainText(LangText("LangRetrieve"));
  // Once, so that the window shows the texts above before the read blocks it.
  QApplication::processEvents();

  PopupAddonChanges = QString::fromStdString(GetChangeLog(PopupAddonURL.toStdString()));
  if (PopupAddonChanges.isEmpty())
    memAddonChanges->setPlainText(LangText("LangNothingFound"));
  else
    SetMemoText(memAddonChanges, PopupAddonChanges);
}

void TfrmAddonChanges::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Filled once the window is on the screen, so its waiting text can be seen during the read.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) FormActivate();
  });
}

void TfrmAddonChanges::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const int left = imgLogo->x() + imgLogo->width() + 20;
  const int w = width() - left;
  // Heights from the fonts, not the texts, which are filled only after the window is shown.
  const int lineHeight = lblAddonVersion->fontMetrics().height();
  lblAddonName->setGeometry(left, imgLogo->y(), w, lblAddonName->fontMetrics().height());
  lblAddonVersion->setGeometry(left, lblAddonName->geometry().bottom() + 1 + 3, w, lineHeight);
  lblAddonURL->setGeometry(left, lblAddonVersion->geometry().bottom() + 1 + 3, w, lineHeight);
  PlaceOkButton(this, cmdOk);
  const int panelTop = imgLogo->y() + imgLogo->height() + 10;
  Panel1->setGeometry(2, panelTop, width() - 4, cmdOk->y() - 2 - panelTop);
  PlaceTitledMemo(Panel1, lblShortVersionInfo, memAddonChanges);
}
