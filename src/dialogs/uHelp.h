#pragma once
// The short help: the version line and a help text. Created once at start-up and reused; it
// fills its texts again at each showing.
#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmHelp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmHelp(QWidget* parent = nullptr);

  QLabel* imgLogo = nullptr;
  QLabel* lblVersion = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* lblShortHelp = nullptr;
  QPlainTextEdit* memShortHelp = nullptr;
  QPushButton* cmdOk = nullptr;

 public slots:
  // Fills captions and texts in the current language.
  void FormActivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

extern TfrmHelp* frmHelp;
