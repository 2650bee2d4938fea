#pragma once
// The change log of the addon that was right-clicked in the main window's table. Created once
// at start-up and reused; every showing reads the addon's page again.
#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmAddonChanges : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddonChanges(QWidget* parent = nullptr);

  QLabel* imgLogo = nullptr;
  QLabel* lblAddonName = nullptr;
  QLabel* lblAddonVersion = nullptr;
  QLabel* lblAddonURL = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* lblShortVersionInfo = nullptr;
  QPlainTextEdit* memAddonChanges = nullptr;
  QPushButton* cmdOk = nullptr;

 public slots:
  // Fills the header from the right-clicked row, shows a waiting text, reads the change log
  // (on this thread: the window does not respond meanwhile) and shows it.
  void FormActivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

extern TfrmAddonChanges* frmAddonChanges;
