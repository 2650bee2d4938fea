// The two borderless windows created at start-up beside the main window: the status window
// and the waving window. They exist for the program's whole life and are never shown.
#include <QBitmap>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "GuiTestSupport.h"
#include "uAniWave.h"
#include "uStatus.h"

namespace {

// Counts the times a watched window is shown.
class ShowCounter : public QObject {
 public:
  int shows = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

TEST(RoundedShape, CutsTheCornersAndKeepsTheRest) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{121, 152}, Case{60, 40}, Case{200, 30}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    QWidget w;
    w.resize(c.width, c.height);
    SetRoundedShape(c.width, c.height, &w);
    const QRegion shape = w.mask();
    const int r = c.width - 1, b = c.height - 1;
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, c.width, c.height));
    // Outside the 27 x 27 px corner ellipses.
    for (const QPoint p : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b), QPoint(2, 2),
                           QPoint(r - 2, b - 2)})
      EXPECT_FALSE(shape.contains(p)) << p.x() << "," << p.y();
    // The middle, the middles of the edges, and just inside a corner's curve.
    for (const QPoint p : {QPoint(c.width / 2, c.height / 2), QPoint(c.width / 2, 0),
                           QPoint(0, c.height / 2), QPoint(r, c.height / 2),
                           QPoint(c.width / 2, b), QPoint(6, 6), QPoint(r - 6, 6)})
      EXPECT_TRUE(shape.contains(p)) << p.x() << "," << p.y();
  }
}

TEST_F(MainWindowTest, StatusAndWavingWindowsExistButAreNeverShown) {
  WriteSettings("en", 1);
  auto form = Start();
  // As the program's entry makes them, after the main window.
  frmAniWave = new TfrmAniWave(form.get());
  frmStatus = new TfrmStatus(form.get());
  ShowCounter counter;
  frmAniWave->installEventFilter(&counter);
  frmStatus->installEventFilter(&counter);

  for (QWidget* w : {static_cast<QWidget*>(frmAniWave), static_cast<QWidget*>(frmStatus)}) {
    SCOPED_TRACE(Utf8(w->objectName()));
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  }
  EXPECT_EQ(frmAniWave->size(), QSize(121, 152));
  EXPECT_EQ(frmAniWave->minimumSize(), frmAniWave->maximumSize());
  EXPECT_FALSE(frmAniWave->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(frmAniWave->mask().contains(QPoint(60, 76)));
  EXPECT_EQ(frmAniWave->imgGnomeWave->geometry(), QRect(12, 12, 97, 128));
  EXPECT_EQ(frmStatus->size(), QSize(412, 247));
  EXPECT_EQ(frmStatus->imgGnomeRun->geometry(), QRect(24, 32, 110, 128));
  EXPECT_EQ(frmStatus->lblStatus->pos(), QPoint(158, 32));
  EXPECT_EQ(frmStatus->lblProgress->geometry().bottom() + 1, 160);
  EXPECT_EQ(frmStatus->lblAddonName->geometry().right() + 1, 412 - 24);

  // A whole run with its overlay, and the greeting wave: the main window shows them in its
  // own panels; the status window only receives the running frames.
  form->DisableCommandSet();
  form->ShowStatusPanel();
  form->lblStatus->setText("Checking");
  for (int i = 0; i < 5; ++i) form->TimerAniRunTimer();
  form->TimerStatusClose->start();
  form->TimerAniRunTimer();
  form->TimerStatusCloseTimer();
  ASSERT_TRUE(WaitUntil([&] { return !form->TimerAniWave->isActive(); }));

  EXPECT_EQ(frmStatus->imgGnomeRun->pixmap().toImage(),
            QPixmap::fromImage(form->ImageListGnomeRun.at(RunFrame)).toImage());
  EXPECT_EQ(frmStatus->lblStatus->text(), "lblStatus");
  EXPECT_EQ(frmStatus->lblAddonName->text(), "lblAddonName");
  EXPECT_EQ(frmStatus->lblProgress->text(), "lblProgress");

  CloseAndWait(*form);
  EXPECT_FALSE(frmAniWave->isVisible());
  EXPECT_FALSE(frmStatus->isVisible());
  EXPECT_EQ(counter.shows, 0);
  frmAniWave->removeEventFilter(&counter);
  frmStatus->removeEventFilter(&counter);
  form.reset();  // takes both windows with it
  frmAniWave = nullptr;
  frmStatus = nullptr;
}

}  // namespace
