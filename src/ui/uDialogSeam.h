#pragma once
// Every modal box and folder dialog of the main window goes through here, so that a test can
// answer them in advance instead of a person: with scripting on, nothing is shown, the
// queued answers are used in order, and every box asked is recorded.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QDialog;
class QUrl;
class QWidget;

namespace Ask {

enum class Kind { Question, Information, Error, Folder, Dialog, Url };

// One scripted answer: the button of a question, or the folder of a folder dialog (empty:
// the user cancelled).
struct Answer {
  QMessageBox::StandardButton button = QMessageBox::Ok;
  QString folder;
  static Answer Button(QMessageBox::StandardButton b) { return {b, {}}; }
  static Answer Folder(const QString& f) { return {QMessageBox::Ok, f}; }
  static Answer Cancel() { return {QMessageBox::Cancel, {}}; }
};

// What was asked, for tests to look at.
struct Record {
  Kind kind;
  QString title;
  QString text;
};

// Question box, with the question icon unless another is given; answers the button pressed.
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     QMessageBox::Icon icon = QMessageBox::Question);
// Message boxes with an OK button and the information or the error icon.
void information(QWidget* parent, const QString& title, const QString& text);
void error(QWidget* parent, const QString& title, const QString& text);
// Folder dialog; answers the chosen folder, or the empty text when the user cancelled.
QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder);
// Shows a window modally (its result is not used). Scripted without a driver: not shown;
// a window that fills itself when shown does so in a slot named FormActivate, which is
// called instead (the add dialog has no such slot and is left as it is).
void execDialog(QDialog* dialog);
// Opens an address in the default browser (its result is not used).
void openUrl(const QUrl& url);

// ---- scripting, for tests
void setScripted(bool on);
bool scripted();
void setNextAnswers(std::vector<Answer> answers);  // appended to the queue
std::size_t pendingAnswers();
void clearAnswers();
// What a scripted box answers once the queue is empty: questions Yes, folder dialogs this
// folder (so that a loop that repeats until a folder is chosen always ends).
void setFallbackFolder(const QString& folder);
std::vector<Record> asked();
void clearAsked();
// Called with each record as the box is asked (before it is answered); nullptr: none.
void setOnAsk(std::function<void(const Record&)> callback);
// With scripting on and a driver set, a dialog passed to execDialog is shown (modal, not
// blocking) and handed to the driver, which works it like a person and closes it; a dialog
// still open when the driver returns is cancelled. nullptr: dialogs are not shown.
void setDialogDriver(std::function<void(QDialog*)> driver);

}  // namespace Ask
