// The status overlay shown during a run, the running and the waving figure, and the three
// timers that drive them.
#include <QLabel>
#include <QTimer>

#include "uMain.h"

void TForm1::ShowStatusPanel() {}
void TForm1::HideStatusPanel() {}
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

void TForm1::TimerStatusCloseTimer() {
  // Closes the status overlay and enables the commands.
}
