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

// The status texts hang 24 px right of the running figure: the first aligned with its top,
// the second centred on it, the third aligned with its bottom. An image of width 0 moves the
// texts left with it. Shared by this window and the main window's status overlay.
void AnchorStatusLabels(const QLabel* image, QLabel* top, QLabel* middle, QLabel* bottom);

extern TfrmStatus* frmStatus;
