#pragma once
// A borderless status window laid out like the main window's status overlay. Created once
// at start-up and never shown; the running figure's frames are copied into its image.
#include <QDialog>

class QLabel;

class TfrmStatus : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmStatus(QWidget* parent = nullptr);

  QLabel* imgGnomeRun = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblAddonName = nullptr;
  QLabel* lblProgress = nullptr;

  void FormCreate();
  void FormActivate();

 protected:
  bool event(QEvent* e) override;
};

extern TfrmStatus* frmStatus;
