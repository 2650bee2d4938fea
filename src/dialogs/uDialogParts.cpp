/*
 * Builders and placers for the parts the simple dialogs share. The Make functions create each
 * widget under its parent with a fixed object name or the given one. The Place functions set
 * geometries from the dialog's current size, so they belong in a resize handler. The OK button is
 * placed before the panel there, since the panel is sized down to the button's top.
 */
#include "uDialogParts.h"

#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "uSharedResources.h"

namespace {
constexpr int kLogoSize = 64;
constexpr int kOkHeight = 32;
}  // namespace

void SetDesignSize(QDialog* dialog, int width, int height) {
  dialog->resize(width, height);
  dialog->setMinimumSize(width, height);
}

QLabel* MakeLogo(QWidget* parent, const QString& resource) {
  auto* logo = new QLabel(parent);
  logo->setObjectName(QStringLiteral("imgLogo"));
  logo->setGeometry(5, 5, kLogoSize, kLogoSize);
  // The shared resources are registered before the icon is looked up by its resource path.
  InitSharedResources();
  logo->setPixmap(QIcon(resource).pixmap(kLogoSize, kLogoSize));
  return logo;
}

QLabel* MakeBoldLabel(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

void PlaceVersionLabel(QWidget* dialog, const QLabel* logo, QLabel* version, int bottom) {
  const int left = logo->x() + logo->width() + 20;
  // With the logo at x 5 and 64 wide, the label starts at 89; its height of bottom - 10 makes it
  // end at bottom.
  version->setGeometry(left, 10, dialog->width() - left, bottom - 10);
}

QFrame* MakePanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  return panel;
}

void PlaceTitledMemo(QFrame* panel, QLabel* title, QPlainTextEdit* memo) {
  const int titleHeight = title->fontMetrics().height() + 2;
  title->setGeometry(2, 2, panel->width() - 4, titleHeight);
  // The title height is one font line plus 2, so with a 16-pixel line the title covers y 2 to 19
  // and the memo starts at 25.
  const int memoTop = title->y() + titleHeight + 5;
  memo->setGeometry(2, memoTop, panel->width() - 4, panel->height() - 2 - memoTop);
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
