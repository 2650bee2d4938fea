#pragma once
// The add-addon dialog with its searches.
// Created once at start-up and reused.
#include <QDialog>

class TfrmAddNew : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddNew(QWidget* parent = nullptr);
};

extern TfrmAddNew* frmAddNew;
