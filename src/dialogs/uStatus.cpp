/*
 * Builds a fixed-size white borderless dialog that stays on top. It holds a 110 x 128 image at 24,
 * 32 and three plain-text labels to its right, one large and two smaller, lined up with the
 * image's top, middle and bottom.
 */
#include "uStatus.h"

#include <QEvent>
#include <QLabel>

TfrmStatus* frmStatus = nullptr;

namespace {

constexpr int kImageLeft = 24;
constexpr int kImageTop = 32;
constexpr int kImageWidth = 110;
constexpr int kImageHeight = 128;
constexpr int kGap = 24;

QLabel* MakeLabel(QWidget* parent, const char* name, int pixels) {
  auto* l = new QLabel(QString::fromLatin1(name), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setPixelSize(pixels);
  l->setFont(f);
  return l;
}

}  // namespace

TfrmStatus::TfrmStatus(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmStatus"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  resize(412, 247);

  imgGnomeRun = new QLabel(this);
  imgGnomeRun->setObjectName(QStringLiteral("imgGnomeRun"));
  imgGnomeRun->setMinimumSize(kImageWidth, kImageHeight);
  imgGnomeRun->setMaximumSize(kImageWidth, kImageHeight);
  imgGnomeRun->setGeometry(kImageLeft, kImageTop, kImageWidth, kImageHeight);

  // The labels keep their design texts: the window is never shown, nothing writes them.
  lblStatus = MakeLabel(this, "lblStatus", 24);
  lblAddonName = MakeLabel(this, "lblAddonName", 18);
  lblProgress = MakeLabel(this, "lblProgress", 18);
  // With the design width 412, the labels get 412 - (24 + 110 + 24) - 24 = 230 pixels.
  const int textWidth = width() - (kImageLeft + kImageWidth + kGap) - kGap;
  for (QLabel* l : {lblStatus, lblAddonName, lblProgress}) l->resize(textWidth, l->sizeHint().height());
  // The labels are sized first because the anchoring reads their heights.
  AnchorStatusLabels(imgGnomeRun, lblStatus, lblAddonName, lblProgress);

  FormCreate();
}

void AnchorStatusLabels(const QLabel* image, QLabel* top, QLabel* middle, QLabel* bottom) {
  // The left edge is 24 + 110 + 24 = 158; the bottom label ends at the image's bottom, 32 + 128 =
  // 160.
  const int left = image->x() + image->width() + kGap;
  top->move(left, image->y());
  middle->move(left, image->y() + (image->height() - middle->height()) / 2);
  bottom->move(left, image->y() + image->height() - bottom->height());
}

void TfrmStatus::FormCreate() { setWindowFlag(Qt::WindowStaysOnTopHint, true); }

void TfrmStatus::FormActivate() { setWindowFlag(Qt::WindowStaysOnTopHint, true); }

bool TfrmStatus::event(QEvent* e) {
  // Each activation sets the stay-on-top flag again before the base class handles the event.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}
