/*
 * Gives the floating panels their rounded look: TRoundedShape sits under the panel's other
 * children, cuts the panel to a rounded outline, and redraws that outline on every panel resize it
 * catches through an event filter. CentreInParent places a panel in the middle of its parent.
 */
#include "uMain_panels.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {
constexpr double kCornerRadius = 16.0;
}

TRoundedShape::TRoundedShape(const QColor& outline, const QColor& fill, QWidget* panel)
    : QWidget(panel), outline_(outline), fill_(fill) {
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, fill);
  panel->setPalette(p);
  FollowPanel();
  // Lowered so that the children the panel already has draw above the shape.
  lower();
  // Anchored to all four sides of the panel.
  panel->installEventFilter(this);
}

bool TRoundedShape::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parentWidget() && e->type() == QEvent::Resize) FollowPanel();
  return QWidget::eventFilter(watched, e);
}

void TRoundedShape::FollowPanel() {
  QWidget* panel = parentWidget();
  setGeometry(panel->rect());
  QPainterPath outline;
  outline.addRoundedRect(QRectF(panel->rect()), kCornerRadius, kCornerRadius);
  panel->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void TRoundedShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(outline_, 1.0));
  p.setBrush(fill_);
  // The rectangle is inset by half a pixel so the one-pixel pen lies wholly inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

void CentreInParent(QWidget* panel) {
  const QWidget* parent = panel->parentWidget();
  if (!parent) return;
  // For a parent 800 wide and a panel 490 wide, x is 155. A panel larger than its parent gets a
  // negative offset.
  panel->move((parent->width() - panel->width()) / 2, (parent->height() - panel->height()) / 2);
}
