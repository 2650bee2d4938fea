/*
 * Builds a fixed 121 x 152 white borderless dialog that stays on top, holding one 97 x 128 image
 * label centred in it. The window is cut to a rounded rectangle once, at construction.
 */
#include "uAniWave.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>

TfrmAniWave* frmAniWave = nullptr;

namespace {
constexpr int kWidth = 121;
constexpr int kHeight = 152;
constexpr int kImageWidth = 97;
constexpr int kImageHeight = 128;
constexpr double kCornerEllipse = 27.0;
}  // namespace

void SetRoundedShape(int32_t width, int32_t height, QWidget* form) {
  // A missing window, or a zero or negative size, leaves the window unshaped.
  if (!form || width <= 0 || height <= 0) return;
  QBitmap shape(width, height);
  shape.fill(Qt::color0);  // cut away
  {
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);  // belongs to the window
    // The radii are half the 27-pixel ellipse, 13.5 each.
    p.drawRoundedRect(QRectF(0, 0, width, height), kCornerEllipse / 2, kCornerEllipse / 2);
  }
  form->setMask(shape);
}

TfrmAniWave::TfrmAniWave(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAniWave"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setFixedSize(kWidth, kHeight);

  imgGnomeWave = new QLabel(this);
  imgGnomeWave->setObjectName(QStringLiteral("imgGnomeWave"));
  // Centred: (121 - 97) / 2 = 12 from the left and (152 - 128) / 2 = 12 from the top.
  imgGnomeWave->setGeometry((kWidth - kImageWidth) / 2, (kHeight - kImageHeight) / 2, kImageWidth,
                            kImageHeight);
  FormCreate();
}

void TfrmAniWave::FormCreate() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  winId();  // the native window exists before it gets its shape
  SetRoundedShape(width(), height(), this);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
