#pragma once
// The about window: the version line over four tabs with the short information, the version
// information, the activity log and the licence. Created once at start-up and reused; it
// fills every text again at each showing.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TfrmInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmInfo(QWidget* parent = nullptr);

  QLabel* imgLogo = nullptr;
  QLabel* lblVersion = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabTitleA = nullptr;  // short information
  QWidget* TabTitleC = nullptr;  // version information
  QWidget* TabTitleD = nullptr;  // activity log
  QWidget* TabTitleB = nullptr;  // licence
  QPlainTextEdit* memShortInfo = nullptr;
  QPlainTextEdit* memVersion = nullptr;
  QPlainTextEdit* memActLog = nullptr;
  QPlainTextEdit* memGPL = nullptr;
  QPushButton* cmdOk = nullptr;

  // The complete GNU GPL version 3, as compiled into the program.
  static const QString& LicenceText();

 public slots:
  // Fills captions and texts in the current language, the log as it stands now.
  void FormActivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

extern TfrmInfo* frmInfo;
