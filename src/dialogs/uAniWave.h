#pragma once
// A borderless window with the waving figure; created at start-up, not shown.
// Created once at start-up and reused.
#include <QDialog>

class TfrmAniWave : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAniWave(QWidget* parent = nullptr);
};

extern TfrmAniWave* frmAniWave;
