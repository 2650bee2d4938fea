// The status overlay shown during a run, the running and the waving figure, and the three
// timers that drive them.
#include <QLabel>
#include <QTimer>

#include <algorithm>

#include "uMain.h"
#include "uMain_frames.h"
#include "uMain_panels.h"
#include "uStatus.h"

namespace {

// Room for the texts: the overlay is this wide while a run goes, and never wider.
constexpr int kLimitWithFigure = 600;
constexpr int kLimitWithoutFigure = 490;
constexpr int kRunFrameLast = 16;
constexpr int kWaveFrameLast = 9;
constexpr int kWaveTicks = 30;

}  // namespace

// The start of a run: the overlay shows with empty texts; the first running tick sizes it.
void TForm1::ShowStatusPanel() {
  TimerStatusClose->stop();
  TimerAniRun->start();
  lblStatus->clear();
  lblAddonName->clear();
  lblProgress->clear();
  panStatus->show();
  panStatus->raise();
}

void TForm1::HideStatusPanel() {
  panStatus->hide();
  TimerAniRun->stop();
  TimerStatusClose->stop();
}

// Fits the overlay to its texts. While a run goes it keeps the full width, so it does not
// jump with every addon name; once the totals are shown it shrinks to the widest of them.
// Runs on every running tick, when a run writes its totals and before the window paints
// texts a status call wrote, so that a new text is never shown cut to the width of the one
// before it.
void TForm1::ResizeStatusPanel() {
  statusTextsUnfitted_ = false;
  QLabel* const labels[] = {lblStatus, lblAddonName, lblProgress};
  for (QLabel* l : labels) l->adjustSize();
  int widest = 0;
  for (const QLabel* l : labels) widest = std::max(widest, l->width());

  int limit = kLimitWithFigure;
  if (GnomeAnimationsOn) {
    imgGnomeRun->setMinimumWidth(kRunFrameSize.width());
    imgGnomeRun->resize(kRunFrameSize);  // the picture's size, held by the constraints
  } else {
    limit = kLimitWithoutFigure;
    imgGnomeRun->setMinimumWidth(0);
    imgGnomeRun->resize(0, imgGnomeRun->height());
  }
  AnchorStatusLabels(imgGnomeRun, lblStatus, lblAddonName, lblProgress);

  const int margin = imgGnomeRun->x();  // the right margin equals the figure's left one
  const int height = imgGnomeRun->y() + imgGnomeRun->height() + imgGnomeRun->y();
  int width = TimerStatusClose->isActive() ? lblStatus->x() + widest + margin : limit;
  if (width >= limit) {
    const int room = limit - lblStatus->x() - margin;
    for (QLabel* l : labels) {
      if (lblStatus->x() + l->width() + margin >= limit) l->resize(room, l->height());
    }
    width = limit;
  }
  panStatus->resize(width, height);
  CentreInParent(panStatus);
}

// ---------------------------------------------------------------- timers
// Runs from the start of a run until its overlay closes. The frames are shown whether or
// not the animations are on; with them off the figure has no width.
void TForm1::TimerAniRunTimer() {
  RunFrame = static_cast<uint8_t>(RunFrame < kRunFrameLast ? RunFrame + 1 : 0);
  const QPixmap frame = QPixmap::fromImage(ImageListGnomeRun.at(RunFrame));
  imgGnomeRun->setPixmap(frame);
  if (frmStatus) frmStatus->imgGnomeRun->setPixmap(frame);
  ResizeStatusPanel();
}

// One wave lasts 30 ticks, three times through the ten frames; closing waits for it to
// stop by itself.
void TForm1::TimerAniWaveTimer() {
  panGnomeWave->show();
  WaveFrame = static_cast<uint8_t>(WaveFrame < kWaveFrameLast ? WaveFrame + 1 : 0);
  imgGnomeWave->setPixmap(QPixmap::fromImage(ImageListGnomeWave.at(WaveFrame)));
  ++WaveTicks;
  if (WaveTicks >= kWaveTicks) {
    panGnomeWave->hide();
    WaveTicks = 0;
    TimerAniWave->stop();
  }
}

// Five seconds after a run: the overlay goes and the command set comes back, Update only
// after a check run.
void TForm1::TimerStatusCloseTimer() {
  HideStatusPanel();
  EnableCommandSet();
}
