#pragma once
// The about window: licence, version information and the activity log.
// Created once at start-up and reused.
#include <QDialog>

class TfrmInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmInfo(QWidget* parent = nullptr);
};

extern TfrmInfo* frmInfo;
