// Dialogs centred over the main window as a person sees them under a window manager, frames
// included. The offscreen platform has no frames, so this runs only on a real X server with
// a window manager and is skipped elsewhere:
//   DISPLAY=:77 QT_QPA_PLATFORM=xcb build/tests/mainwindow_tests --gtest_filter='RealFrames*'
#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "uAddNew.h"
#include "uAddonChanges.h"
#include "uAniWave.h"
#include "uHelp.h"
#include "uInfo.h"
#include "uStatus.h"

namespace {

// The outer rectangle as the window manager has it: the client area plus the frame it
// announced, both asked of the platform afresh.
QRect Outer(const QWidget* w) { return w->windowHandle()->frameGeometry(); }

// Pumps events until the window's outer rectangle has stayed the same for a while.
QRect Settled(const QWidget* w) {
  QRect last;
  int same = 0;
  WaitUntil([&] {
    Pump(50);
    const QRect now = Outer(w);
    same = now == last ? same + 1 : 0;
    last = now;
    return same >= 6;
  });
  return last;
}

class RealFramesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X server with a window manager (QT_QPA_PLATFORM=xcb)";
    WriteSettings("en", 0);
    // The windows in the program's own order: the dialogs exist before the main window is
    // shown.
    form_ = std::make_unique<TForm1>();
    frmInfo = new TfrmInfo(form_.get());
    frmHelp = new TfrmHelp(form_.get());
    frmAniWave = new TfrmAniWave(form_.get());
    frmStatus = new TfrmStatus(form_.get());
    frmAddonChanges = new TfrmAddonChanges(form_.get());
    frmAddNew = new TfrmAddNew(form_.get());
    form_->move(137, 91);
    form_->resize(1100, 700);
    form_->show();
    WaitUntil([&] {
      return form_->windowHandle()->isExposed() && !form_->windowHandle()->frameMargins().isNull();
    });
    if (form_->windowHandle()->frameMargins().isNull())
      GTEST_SKIP() << "no window manager frames the windows on this display";
    Settled(form_.get());
  }
  void TearDown() override {
    Ask::setDialogDriver(nullptr);
    form_.reset();  // the dialogs go with their parent
    frmInfo = nullptr;
    frmHelp = nullptr;
    frmAniWave = nullptr;
    frmStatus = nullptr;
    frmAddonChanges = nullptr;
    frmAddNew = nullptr;
    MainWindowTest::TearDown();
  }

  std::unique_ptr<TForm1> form_;
};

TEST_F(RealFramesTest, DialogsAreCentredWithTheirFramesOnEveryShowing) {
  struct Case {
    const char* dialog;
    std::function<void()> fire;
  } cases[] = {
      {"frmInfo", [&] { form_->cmdInfo->click(); }},
      {"frmHelp", [&] { form_->mShortHelp->trigger(); }},
      {"frmAddonChanges", [&] { form_->pmAddonChanges->trigger(); }},
      {"frmAddNew", [&] { form_->cmdAddNewAddon->click(); }},
  };
  QPoint offset;
  Ask::setDialogDriver([&](QDialog* d) {
    ASSERT_TRUE(WaitUntil([&] { return d->windowHandle() && d->windowHandle()->isExposed(); }));
    const QRect outer = Settled(d);
    offset = outer.topLeft() - CenteredDialogPos(Outer(form_.get()), outer.size());
    d->reject();
  });
  // The first showing is the one whose frame is not known beforehand; later ones must stay
  // right too (the add dialog gets a new native window each time).
  for (const auto& c : cases) {
    for (int showing = 1; showing <= 3; ++showing) {
      offset = {1000, 1000};
      c.fire();
      EXPECT_LE(std::abs(offset.x()), 2) << c.dialog << " showing " << showing;
      EXPECT_LE(std::abs(offset.y()), 2) << c.dialog << " showing " << showing;
    }
  }
}

}  // namespace
