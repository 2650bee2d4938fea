// The status overlay, the running and waving figures and their timers, through the real
// main window. A run is simulated the way the runs drive the overlay: ShowStatusPanel at the
// start, the labels written, TimerStatusClose enabled at the end; the timer handlers are
// called directly unless the real timing is what is being tested.
#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "uAddonTable.h"
#include "uGridView.h"
#include "uMain_frames.h"

namespace {

// A frame shown in an image equals the frame of the list it was copied from.
bool Shows(const QLabel* image, const QImage& frame) {
  return image->pixmap().toImage() == QPixmap::fromImage(frame).toImage();
}

int TextWidth(const QLabel* l) { return l->fontMetrics().horizontalAdvance(l->text()); }

// The members of the command set that come back whatever the last run was.
std::vector<std::pair<std::string, bool>> OtherCommands(const TForm1& f) {
  return {{"cmdCheckForAddonUpdates", f.cmdCheckForAddonUpdates->isEnabled()},
          {"cmdAddNewAddon", f.cmdAddNewAddon->isEnabled()},
          {"cmdRemoveAddon", f.cmdRemoveAddon->isEnabled()},
          {"cmdFilter", f.cmdFilter->isEnabled()},
          {"mFile", f.mFile->menuAction()->isEnabled()},
          {"mEdit", f.mEdit->menuAction()->isEnabled()},
          {"mAddons", f.mAddons->menuAction()->isEnabled()},
          {"mSelectAddonDirectory", f.mSelectAddonDirectory->isEnabled()},
          {"mShowGnomeAnimations", f.mShowGnomeAnimations->isEnabled()},
          {"mSaveOptions", f.mSaveOptions->isEnabled()}};
}

// Counts the paint events a widget receives.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

class OverlayTest : public MainWindowTest {
 protected:
  std::unique_ptr<TForm1> StartWithAnimations(bool on) {
    WriteSettings("en", on ? 1 : 0);
    auto form = Start();
    form->TimerAniWave->stop();  // the greeting wave plays no part here
    form->panGnomeWave->hide();
    return form;
  }

  // The start of a run as the runs do it, then one running tick.
  static void BeginRun(TForm1& f, const QString& status, const QString& name,
                       const QString& progress) {
    f.DisableCommandSet();
    f.ShowStatusPanel();
    f.lblStatus->setText(status);
    f.lblAddonName->setText(name);
    f.lblProgress->setText(progress);
    f.TimerAniRunTimer();
  }

  // The end of a run: the totals written, the close timer on, the next tick fits the box.
  static void EndRun(TForm1& f, bool wasCheck, const QString& status, const QString& name,
                     const QString& progress) {
    f.lblStatus->setText(status);
    f.lblAddonName->setText(name);
    f.lblProgress->setText(progress);
    LastRunWasCheck = wasCheck;
    f.TimerStatusClose->start();
    f.TimerAniRunTimer();
  }
};

TEST_F(OverlayTest, DuringARunTheOverlayHasTheFixedSizeOfItsMode) {
  struct Case {
    bool animations;
    int width;
    int textLeft;
    int imageWidth;
  };
  for (const Case c : {Case{true, 600, 158, 110}, Case{false, 490, 48, 0}}) {
    SCOPED_TRACE(c.animations ? "animations on" : "animations off");
    auto form = StartWithAnimations(c.animations);
    BeginRun(*form, "Checking for updates", "#1: Alpha", "50 %");
    TForm1& f = *form;

    EXPECT_TRUE(f.panStatus->isVisible());
    EXPECT_EQ(f.panStatus->size(), QSize(c.width, 192));
    EXPECT_EQ(f.shaStatus->geometry(), f.panStatus->rect());  // the box follows the panel
    EXPECT_EQ(f.imgGnomeRun->geometry(), QRect(24, 32, c.imageWidth, 128));
    for (const QLabel* l : {f.lblStatus, f.lblAddonName, f.lblProgress}) {
      EXPECT_EQ(l->x(), c.textLeft) << Utf8(l->objectName());
      EXPECT_GE(l->width(), TextWidth(l)) << Utf8(l->objectName());  // the whole text
    }
    EXPECT_EQ(f.lblStatus->y(), 32);
    EXPECT_LE(std::abs(f.lblAddonName->y() + f.lblAddonName->height() / 2 - (32 + 64)), 1);
    EXPECT_EQ(f.lblProgress->geometry().bottom() + 1, 160);
    EXPECT_EQ(f.lblStatus->font().pixelSize(), 24);
    EXPECT_EQ(f.lblAddonName->font().pixelSize(), 18);
    EXPECT_EQ(f.lblProgress->font().pixelSize(), 18);

    // Centred in the client area, over the table.
    const QRect client = f.centralWidget()->rect();
    EXPECT_LE(std::abs(f.panStatus->geometry().center().x() - client.center().x()), 1);
    EXPECT_LE(std::abs(f.panStatus->geometry().center().y() - client.center().y()), 1);
    f.resize(f.width() + 100, f.height() + 60);
    EXPECT_LE(std::abs(f.panStatus->geometry().center().x() - f.centralWidget()->rect().center().x()), 1);
  }
}

TEST_F(OverlayTest, TotalsShrinkTheOverlayToTheirWidthWithinTheLimit) {
  const QString longLine = QString(QStringLiteral("Updated addons: ")).repeated(12);
  struct Case {
    const char* what;
    bool animations;
    bool runEnded;
    QString name;       // the line that may be too wide
    int limit;
    bool cut;           // the name line is cut to the room that the limit leaves
  };
  const Case cases[] = {
      {"short totals with the figure", true, true, "3 new", 600, false},
      {"short totals without the figure", false, true, "3 new", 490, false},
      {"wide result line with the figure", true, true, longLine, 600, true},
      {"wide result line without the figure", false, true, longLine, 490, true},
      {"short texts while the run goes", true, false, "#2: Bravo", 600, false},
      {"wide name while the run goes", true, false, longLine, 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = StartWithAnimations(c.animations);
    TForm1& f = *form;
    BeginRun(f, "Checking", "#1: Alpha", "10 %");
    if (c.runEnded) {
      EndRun(f, true, "Done", c.name, "2 of 5");
    } else {
      f.lblAddonName->setText(c.name);
      f.TimerAniRunTimer();
    }

    const int left = f.lblStatus->x();
    const int room = c.limit - left - 24;
    EXPECT_EQ(room, 418);  // the same room in both modes
    EXPECT_EQ(f.panStatus->height(), 192);
    if (c.cut) {
      EXPECT_GT(TextWidth(f.lblAddonName), room);
      EXPECT_EQ(f.lblAddonName->width(), room);
      EXPECT_EQ(f.panStatus->width(), c.limit);
    } else if (c.runEnded) {
      const int widest = std::max({f.lblStatus->width(), f.lblAddonName->width(),
                                   f.lblProgress->width()});
      EXPECT_EQ(f.panStatus->width(), left + widest + 24);
      EXPECT_LT(f.panStatus->width(), c.limit);
    } else {
      EXPECT_EQ(f.panStatus->width(), c.limit);
    }
    for (const QLabel* l : {f.lblStatus, f.lblProgress}) EXPECT_GE(l->width(), TextWidth(l));

    // A cut label sizes itself to its text again once the text is short.
    f.lblAddonName->setText("1 new");
    f.TimerAniRunTimer();
    EXPECT_GE(f.lblAddonName->width(), TextWidth(f.lblAddonName));
    EXPECT_LT(f.lblAddonName->width(), room);
  }
}

// What a label showed each time it was painted: its width, and its text's.
class PaintedWidths : public QObject {
 public:
  explicit PaintedWidths(QLabel* l) : label_(l) { l->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) seen.push_back({label_->width(), TextWidth(label_)});
    return false;
  }
  struct Paint {
    int width, textWidth;
  };
  std::vector<Paint> seen;

 private:
  QLabel* label_;
};

// The texts a run writes are fitted before they are painted: between two running ticks a new
// text is never shown cut to the width of the one before ("#9: Elv"). The status call itself
// leaves the fitting to the events after it, as it does the painting: the worker waits for
// the call.
TEST_F(OverlayTest, TextsWrittenByARunAreFittedBeforeTheyArePaintedWithoutATick) {
  const QString wide = QString(QStringLiteral("Very long addon name ")).repeated(6);
  struct Case {
    const char* what;
    std::function<void(TForm1&)> write;
    bool ended;
  };
  const Case cases[] = {
      {"check status",
       [](TForm1& f) { f.ShowChkStatus(9, "Checking for updates: ", "ElvUI", "100 %"); }, false},
      {"install status",
       [](TForm1& f) { f.ShowDoStatus(12, "Installing: ", "Deadly Boss Mods", "100 %"); }, false},
      {"wide name", [&](TForm1& f) { f.ShowChkStatus(9, "Checking: ", wide, "100 %"); }, false},
      {"check totals", [](TForm1& f) { f.ChkAddUpdThreadTerminate(nullptr); }, true},
      {"install totals", [](TForm1& f) { f.DoAddUpdThreadTerminate(nullptr); }, true},
  };
  for (bool animations : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (animations ? ", with the figure" : ", without"));
      auto form = StartWithAnimations(animations);
      TForm1& f = *form;
      LoadAddonList(f.Grid);  // as a run starts
      f.ProgressBar1->setMaximum(20);
      BeginRun(f, "C", "#1: A", "5 %");  // short texts, sized by the tick
      f.TimerAniRun->stop();  // no tick from here on
      Pump(100);
      PaintedWidths status(f.lblStatus), name(f.lblAddonName), progress(f.lblProgress);
      c.write(f);
      Pump(100);

      const int limit = animations ? 600 : 490;
      const int room = limit - f.lblStatus->x() - 24;
      int widest = 0;
      for (const PaintedWidths* painted : {&status, &name, &progress}) {
        for (const auto& p : painted->seen) EXPECT_GE(p.width, std::min(p.textWidth, room));
      }
      for (const QLabel* l : {f.lblStatus, f.lblAddonName, f.lblProgress}) {
        SCOPED_TRACE(Utf8(l->objectName()) + ": " + Utf8(l->text()));
        EXPECT_EQ(l->width(), std::min(l->sizeHint().width(), room));
        widest = std::max(widest, l->width());
      }
      EXPECT_FALSE(name.seen.empty());  // the new name was painted, and fitted when it was
      EXPECT_EQ(f.panStatus->width(), c.ended ? std::min(limit, f.lblStatus->x() + widest + 24)
                                              : limit);
      EXPECT_EQ(f.panStatus->height(), 192);
    }
  }
}

TEST_F(OverlayTest, ClosingBringsTheCommandsBackWithUpdateOnlyAfterACheck) {
  struct Case {
    const char* what;
    bool lastRunWasCheck;
  };
  for (const Case c : {Case{"check run", true}, Case{"install run", false}}) {
    SCOPED_TRACE(c.what);
    auto form = StartWithAnimations(true);
    TForm1& f = *form;
    f.cmdUpdateAddons->setEnabled(!c.lastRunWasCheck);  // the state before must not matter
    f.mUpdateAddons->setEnabled(!c.lastRunWasCheck);
    BeginRun(f, "Checking", "#1: Alpha", "10 %");
    EndRun(f, c.lastRunWasCheck, "Done", "3 new", "2 of 5");
    for (const auto& [name, enabled] : OtherCommands(f)) EXPECT_FALSE(enabled) << name;
    EXPECT_FALSE(f.cmdUpdateAddons->isEnabled());

    f.TimerStatusCloseTimer();
    EXPECT_FALSE(f.panStatus->isVisible());
    EXPECT_FALSE(f.TimerAniRun->isActive());
    EXPECT_FALSE(f.TimerStatusClose->isActive());  // it cannot close a second time
    for (const auto& [name, enabled] : OtherCommands(f)) EXPECT_TRUE(enabled) << name;
    EXPECT_EQ(f.cmdUpdateAddons->isEnabled(), c.lastRunWasCheck);
    EXPECT_EQ(f.mUpdateAddons->isEnabled(), c.lastRunWasCheck);
  }
}

TEST_F(OverlayTest, TheRealTimersShrinkTheOverlayAndCloseItFiveSecondsAfterTheRun) {
  auto form = StartWithAnimations(true);
  TForm1& f = *form;
  int closings = 0;
  QObject::connect(f.TimerStatusClose, &QTimer::timeout, [&] { ++closings; });
  BeginRun(f, "Checking", "#1: Alpha", "10 %");
  ASSERT_EQ(f.panStatus->width(), 600);

  f.lblStatus->setText("Done");
  f.lblAddonName->setText("3 new");
  f.lblProgress->setText("2 of 5");
  LastRunWasCheck = true;
  f.TimerStatusClose->start();
  ASSERT_TRUE(WaitUntil([&] { return f.panStatus->width() < 600; }));  // the next tick

  Pump(4500);
  EXPECT_TRUE(f.panStatus->isVisible());
  EXPECT_FALSE(f.cmdCheckForAddonUpdates->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !f.panStatus->isVisible(); }));
  EXPECT_TRUE(f.cmdCheckForAddonUpdates->isEnabled());
  EXPECT_TRUE(f.cmdUpdateAddons->isEnabled());
  Pump(200);
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(f.TimerAniRun->isActive());
}

TEST_F(OverlayTest, ARunStartedWhileTheTotalsShowKeepsTheOverlayOpen) {
  auto form = StartWithAnimations(true);
  TForm1& f = *form;
  BeginRun(f, "Checking", "#1: Alpha", "10 %");
  EndRun(f, true, "Done", "3 new", "2 of 5");
  f.ShowStatusPanel();  // the right-click menu starts a one-row run meanwhile
  EXPECT_FALSE(f.TimerStatusClose->isActive());
  EXPECT_TRUE(f.TimerAniRun->isActive());
  EXPECT_TRUE(f.panStatus->isVisible());
  for (const QLabel* l : {f.lblStatus, f.lblAddonName, f.lblProgress}) EXPECT_TRUE(l->text().isEmpty());
  f.TimerAniRunTimer();
  EXPECT_EQ(f.panStatus->width(), 600);  // back to the width of a run going
  EXPECT_FALSE(f.cmdCheckForAddonUpdates->isEnabled());
}

TEST_F(OverlayTest, RunningFramesGoOnFromOneRunToTheNext) {
  auto form = StartWithAnimations(true);
  TForm1& f = *form;
  RunFrame = 14;
  std::vector<int> shown;
  auto tick = [&] {
    f.TimerAniRunTimer();
    shown.push_back(RunFrame);
    EXPECT_TRUE(Shows(f.imgGnomeRun, f.ImageListGnomeRun.at(RunFrame))) << int(RunFrame);
  };
  BeginRun(f, "Checking", "#1: Alpha", "10 %");
  shown.push_back(RunFrame);
  EXPECT_TRUE(Shows(f.imgGnomeRun, f.ImageListGnomeRun.at(15)));
  tick();
  tick();
  EndRun(f, true, "Done", "3 new", "2 of 5");
  shown.push_back(RunFrame);
  f.TimerStatusCloseTimer();

  BeginRun(f, "Installing", "#1: Alpha", "10 %");
  shown.push_back(RunFrame);
  EXPECT_EQ(shown, (std::vector<int>{15, 16, 0, 1, 2}));
}

TEST_F(OverlayTest, WithAnimationsOffTheFramesStillAdvanceButNoFigureShows) {
  auto form = StartWithAnimations(false);
  TForm1& f = *form;
  const int before = RunFrame;
  BeginRun(f, "Checking", "#1: Alpha", "10 %");
  EXPECT_EQ(RunFrame, (before + 1) % 17);
  EXPECT_TRUE(Shows(f.imgGnomeRun, f.ImageListGnomeRun.at(RunFrame)));
  EXPECT_EQ(f.imgGnomeRun->width(), 0);

  // Switched on during the run: the figure is back at its size on the next tick.
  GnomeAnimationsOn = true;
  f.TimerAniRunTimer();
  EXPECT_EQ(f.imgGnomeRun->size(), QSize(110, 128));
  EXPECT_EQ(f.lblStatus->x(), 158);
  EXPECT_EQ(f.panStatus->width(), 600);
}

TEST_F(OverlayTest, EveryWaveShowsOneToNineAndZeroThreeTimesThenHides) {
  auto form = StartWithAnimations(false);
  TForm1& f = *form;
  WaveFrame = 0;
  WaveTicks = 0;
  std::vector<int> expected;
  for (int round = 0; round < 3; ++round)
    for (int k = 1; k <= 10; ++k) expected.push_back(k % 10);

  for (int wave = 0; wave < 2; ++wave) {
    SCOPED_TRACE(wave == 0 ? "first wave" : "second wave");
    f.TimerAniWave->start();
    std::vector<int> shown;
    for (int tick = 1; tick <= 30; ++tick) {
      f.TimerAniWaveTimer();
      shown.push_back(WaveFrame);
      EXPECT_TRUE(Shows(f.imgGnomeWave, f.ImageListGnomeWave.at(WaveFrame))) << tick;
      EXPECT_EQ(f.panGnomeWave->isVisible(), tick < 30) << tick;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(f.TimerAniWave->isActive());
    EXPECT_EQ(WaveTicks, 0);
  }
}

TEST_F(OverlayTest, TheWavingPanelLiesUnderTheOverlayInTheMiddle) {
  auto form = StartWithAnimations(false);
  TForm1& f = *form;
  f.TimerAniWaveTimer();
  BeginRun(f, "Checking", "#1: Alpha", "10 %");
  EXPECT_EQ(f.panGnomeWave->size(), QSize(121, 152));
  EXPECT_EQ(f.Shape1->geometry(), f.panGnomeWave->rect());
  EXPECT_EQ(f.imgGnomeWave->geometry(), QRect(12, 12, 97, 128));
  const QRect client = f.centralWidget()->rect();
  EXPECT_LE(std::abs(f.panGnomeWave->geometry().center().x() - client.center().x()), 1);
  EXPECT_LE(std::abs(f.panGnomeWave->geometry().center().y() - client.center().y()), 1);
  // What is seen in the middle of the window is the overlay, not the waving figure.
  QWidget* seen = f.centralWidget()->childAt(client.center());
  EXPECT_TRUE(seen == f.panStatus || f.panStatus->isAncestorOf(seen));
}

TEST_F(OverlayTest, FramesAreTransparentThirtyTwoBitPicturesOfTheirSize) {
  auto form = StartWithAnimations(true);
  struct Case {
    const char* what;
    std::vector<QImage> frames;
    std::size_t count;
    QSize size;
  };
  const Case cases[] = {
      {"running", form->ImageListGnomeRun, 17, {110, 128}},
      {"waving", form->ImageListGnomeWave, 10, {97, 128}},
      {"notice", {form->imgGnomeTell->pixmap().toImage()}, 1, {148, 196}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.frames.size(), c.count);
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const QImage& img = c.frames[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(img.size(), c.size);
      EXPECT_EQ(img.depth(), 32);
      EXPECT_TRUE(img.hasAlphaChannel());
      const int r = img.width() - 1, b = img.height() - 1;
      for (const QPoint p : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
        EXPECT_EQ(qAlpha(img.pixel(p)), 0) << p.x() << "," << p.y();
      int opaque = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) == 255;
      EXPECT_GT(opaque, img.width() * img.height() / 8);  // a figure, not an empty frame
      if (i > 0) {
        EXPECT_NE(img, c.frames[i - 1]);  // the figure moves
      }
    }
  }
  EXPECT_EQ(form->ImageListGnomeRun[0].format(), QImage::Format_ARGB32);
  EXPECT_EQ(form->imgGnomeTell->geometry(), QRect(24, 48, 148, 196));
}

}  // namespace

// A worker waits while its status call runs on the main thread, so the call only sets the
// texts and the bar's value and leaves the painting to the events after it. That painting
// covers the overlay's texts, the status bar and the bar, not the table under the overlay.
TEST_F(OverlayTest, AStatusCallPaintsAfterItAndNotTheTableUnderTheOverlay) {
  for (bool animations : {true, false}) {
    SCOPED_TRACE(animations ? "with the figure" : "without the figure");
    auto form = StartWithAnimations(animations);
    TForm1& f = *form;
    std::vector<TestAddon> rows;
    for (int i = 0; i < 30; ++i)
      rows.push_back({"1", "https://example.invalid/" + std::to_string(i),
                      "Addon " + std::to_string(i), "1.0", "", "Curseforge", "Ok"});
    FillTable(f.Grid, rows);
    f.ProgressBar1->setMaximum(10);
    f.ProgressBar1->setValue(0);
    f.ProgressBar1->show();
    BeginRun(f, "Checking ", "#1: Alpha", "10 %");
    f.TimerAniRun->stop();  // the figure's ticks play no part here
    Pump(100);

    PaintCount bar(f.ProgressBar1), name(f.lblAddonName), status(f.StatusBar1->panel(0)),
        table(f.StringGrid1->viewport());
    f.ShowChkStatus(5, "Checking ", "Addon with a longer name", "50 %   (3 s)");
    EXPECT_EQ(bar.count, 0);
    EXPECT_EQ(name.count, 0);
    EXPECT_EQ(status.count, 0);
    Pump(100);
    EXPECT_EQ(f.ProgressBar1->value(), 5);
    EXPECT_GE(bar.count, 1);
    EXPECT_GE(name.count, 1);
    EXPECT_GE(status.count, 1);
    EXPECT_EQ(table.count, 0);
  }
}
