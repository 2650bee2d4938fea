#pragma once
// A borderless status window with the running figure; created at start-up, not shown.
// Created once at start-up and reused.
#include <QDialog>

class TfrmStatus : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmStatus(QWidget* parent = nullptr);
};

extern TfrmStatus* frmStatus;
