#include "uMain_centring.h"

#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "uMain.h"

namespace {

// How long after a showing a frame that arrives late is still made up for. Past it, a
// move is the user's own and is left alone.
constexpr int kSettleMs = 2000;
// A window manager that keeps the dialog elsewhere (a screen edge) is not argued with.
constexpr int kMaxCorrections = 3;

// The frame around a top-level widget as the toolkit last learnt it (null when it has
// never been framed).
QMargins WidgetFrame(const QWidget* w) {
  const QRect outer = w->frameGeometry();
  const QRect inner = w->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// Puts the client area so that, inside `frame`, the outer rectangle is centred on `form`.
// The client rectangle is set rather than the outer position: before the window manager has
// framed a window the toolkit cannot turn an outer position into a client one itself.
void PlaceInside(QDialog* dialog, const QWidget* form, const QMargins& frame) {
  const QSize size = dialog->size();
  const QPoint outer = CenteredDialogPos(form->frameGeometry(), size.grownBy(frame));
  dialog->setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), size));
}

// Follows one showing of a dialog until its frame is known and the dialog is centred with it.
class CentringWatch : public QObject {
 public:
  CentringWatch(QDialog* dialog, const QWidget* form)
      : QObject(dialog), dialog_(dialog), form_(form) {
    setObjectName(QStringLiteral("CentringWatch"));
    dialog->installEventFilter(this);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &QObject::deleteLater);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == dialog_) {
      switch (e->type()) {
        case QEvent::Show:
          // The native window exists from here on (it may be a new one at every showing).
          if (QWindow* w = dialog_->windowHandle(); w && w != window_) {
            if (window_) window_->removeEventFilter(this);
            window_ = w;
            w->installEventFilter(this);
          }
          settle_.start();
          break;
        case QEvent::Move:
        case QEvent::Resize:
          Recentre();
          break;
        case QEvent::Hide:
          deleteLater();
          break;
        default:
          break;
      }
    } else if (watched == window_ && e->type() == QEvent::Expose) {
      Recentre();
    }
    return false;
  }

 private:
  void Recentre() {
    QWindow* w = dialog_->windowHandle();
    if (!form_ || !w || w != window_ || !w->isExposed()) return;
    // The window's own margins are asked of the platform afresh; the widget's are cached.
    const QMargins frame = w->frameMargins();
    const QRect outer = w->geometry().marginsAdded(frame);
    if (outer.topLeft() == CenteredDialogPos(form_->frameGeometry(), outer.size())) {
      // Without a frame yet, one may still come.
      if (!frame.isNull()) deleteLater();
      return;
    }
    if (++corrections_ > kMaxCorrections) {
      deleteLater();
      return;
    }
    PlaceInside(dialog_, form_, frame);
  }

  QDialog* dialog_;
  QPointer<const QWidget> form_;
  QPointer<QWindow> window_;
  QTimer settle_;
  int corrections_ = 0;
};

}  // namespace

void PlaceDialogCentred(QDialog* dialog, const QWidget* form) {
  // Before its first showing a dialog may not have its final size yet (the showing adjusts
  // a dialog that was never sized).
  dialog->ensurePolished();
  if (!dialog->testAttribute(Qt::WA_Resized)) dialog->adjustSize();
  QMargins frame = WidgetFrame(dialog);
  if (frame.isNull()) frame = WidgetFrame(form);
  PlaceInside(dialog, form, frame);
  // One watch per dialog: a showing that never came (a scripted one) leaves none behind.
  delete dialog->findChild<CentringWatch*>(QStringLiteral("CentringWatch"),
                                           Qt::FindDirectChildrenOnly);
  new CentringWatch(dialog, form);
}
