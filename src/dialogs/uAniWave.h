#pragma once
// A borderless window with rounded corners for the waving figure. Created once at start-up
// and never shown; the figure the user sees waves in a panel of the main window.
#include <QDialog>

#include <cstdint>

class QLabel;

class TfrmAniWave : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAniWave(QWidget* parent = nullptr);

  QLabel* imgGnomeWave = nullptr;

  void FormCreate();
};

// Cuts `form` to a rounded rectangle of width x height with corners rounded by an ellipse of
// 27 x 27 px: everything outside it no longer belongs to the window. Made once; the shape does
// not follow later size changes.
void SetRoundedShape(int32_t width, int32_t height, QWidget* form);

extern TfrmAniWave* frmAniWave;
