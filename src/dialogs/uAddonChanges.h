#pragma once
// The change log of the addon that was right-clicked in the main window's table.
// Created once at start-up and reused.
#include <QDialog>

class TfrmAddonChanges : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddonChanges(QWidget* parent = nullptr);
};

extern TfrmAddonChanges* frmAddonChanges;
