#include "uDialogParts.h"

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr int kLogoSize = 64;
constexpr int kOkHeight = 32;
}  // namespace

QLabel* MakeLogo(QWidget* parent, const QString& resource) {
  auto* logo = new QLabel(parent);
  logo->setObjectName(QStringLiteral("imgLogo"));
  logo->setGeometry(5, 5, kLogoSize, kLogoSize);
  logo->setPixmap(QIcon(resource).pixmap(kLogoSize, kLogoSize));
  return logo;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const QString& name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  return memo;
}

QPushButton* MakeOkButton(QDialog* dialog) {
  auto* ok = new QPushButton(QStringLiteral("Ok"), dialog);
  ok->setObjectName(QStringLiteral("cmdOk"));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return ok;
}

void PlaceOkButton(QDialog* dialog, QPushButton* button) {
  button->setGeometry(0, dialog->height() - kOkHeight, dialog->width(), kOkHeight);
}

void SetMemoText(QPlainTextEdit* memo, const QString& text) {
  memo->setUpdatesEnabled(false);
  memo->setPlainText(text);
  memo->setUpdatesEnabled(true);
}
