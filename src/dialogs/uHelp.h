#pragma once
// The short help.
// Created once at start-up and reused.
#include <QDialog>

class TfrmHelp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmHelp(QWidget* parent = nullptr);
};

extern TfrmHelp* frmHelp;
