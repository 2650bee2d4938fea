// The status overlay shown during a run, the running and the waving figure, and the three
// timers that drive them.
#include <QLabel>
#include <QTimer>

#include "uMain.h"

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
void TForm1::ResizeStatusPanel() {}

// ---------------------------------------------------------------- timers
void TForm1::TimerAniRunTimer() {
  // Advances the running figure and fits the status overlay.
}

void TForm1::TimerAniWaveTimer() {
  // The wave lasts 30 ticks; closing waits for it to stop by itself. The panel stays hidden
  // until there are frames to show in it, so the start-up shows no empty box meanwhile.
  WaveFrame = WaveFrame < 9 ? WaveFrame + 1 : 0;
  ++WaveTicks;
  if (WaveTicks >= 30) {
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
