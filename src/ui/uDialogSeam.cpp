#include "uDialogSeam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <QDir>
#include <QFileDialog>

#include <deque>
#include <mutex>

namespace Ask {
namespace {

struct State {
  bool scripted = false;
  std::deque<Answer> queue;
  std::vector<Record> asked;
  QString fallbackFolder = QDir::tempPath();
  std::function<void(const Record&)> onAsk;
  std::function<void(QDialog*)> dialogDriver;
};

State& state() {
  static State s;
  return s;
}

// Boxes may be asked from a worker through a blocking queued call; the record is guarded so
// a test reading it from the main thread sees a whole entry.
std::mutex& lock() {
  static std::mutex m;
  return m;
}

void record(Kind kind, const QString& title, const QString& text) {
  std::function<void(const Record&)> onAsk;
  {
    std::lock_guard<std::mutex> g(lock());
    state().asked.push_back({kind, title, text});
    onAsk = state().onAsk;
  }
  if (onAsk) onAsk({kind, title, text});
}

bool takeAnswer(Answer& out) {
  std::lock_guard<std::mutex> g(lock());
  if (state().queue.empty()) return false;
  out = state().queue.front();
  state().queue.pop_front();
  return true;
}

}  // namespace

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     QMessageBox::Icon icon) {
  record(Kind::Question, title, text);
  if (state().scripted) {
    Answer a;
    return takeAnswer(a) ? a.button : QMessageBox::Yes;
  }
  QMessageBox box(icon, title, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void information(QWidget* parent, const QString& title, const QString& text) {
  record(Kind::Information, title, text);
  if (state().scripted) {
    Answer a;
    takeAnswer(a);  // an OK box takes whatever answer is queued for it
    return;
  }
  QMessageBox::information(parent, title, text);
}

void error(QWidget* parent, const QString& title, const QString& text) {
  record(Kind::Error, title, text);
  if (state().scripted) {
    Answer a;
    takeAnswer(a);
    return;
  }
  QMessageBox::critical(parent, title, text);
}

QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) {
  record(Kind::Folder, title, startFolder);
  if (state().scripted) {
    Answer a;
    return takeAnswer(a) ? a.folder : state().fallbackFolder;
  }
  return QFileDialog::getExistingDirectory(parent, title, startFolder,
                                           QFileDialog::ShowDirsOnly);
}

void execDialog(QDialog* dialog) {
  if (state().scripted) {
    if (const auto driver = state().dialogDriver) {
      // A test drives this dialog itself: it is really shown (without blocking), handed to
      // the driver, and cancelled if the driver left it open.
      record(Kind::Dialog, dialog->objectName(), dialog->windowTitle());
      dialog->setWindowModality(Qt::ApplicationModal);
      dialog->show();
      driver(dialog);
      if (dialog->isVisible()) dialog->reject();
      return;
    }
    // Nothing is shown. The windows that fill themselves when shown (about, help, change
    // log) do it in a slot named FormActivate, which is called here in place of the
    // showing, so a test sees them filled, also from the onAsk callback.
    if (dialog->metaObject()->indexOfMethod("FormActivate()") >= 0)
      QMetaObject::invokeMethod(dialog, "FormActivate", Qt::DirectConnection);
    record(Kind::Dialog, dialog->objectName(), dialog->windowTitle());
    return;
  }
  record(Kind::Dialog, dialog->objectName(), dialog->windowTitle());
  dialog->exec();
}

void openUrl(const QUrl& url) {
  record(Kind::Url, {}, QString::fromLatin1(url.toEncoded()));
  if (state().scripted) return;
  QDesktopServices::openUrl(url);
}

void setScripted(bool on) { state().scripted = on; }
bool scripted() { return state().scripted; }

void setNextAnswers(std::vector<Answer> answers) {
  std::lock_guard<std::mutex> g(lock());
  for (auto& a : answers) state().queue.push_back(std::move(a));
}

std::size_t pendingAnswers() {
  std::lock_guard<std::mutex> g(lock());
  return state().queue.size();
}

void clearAnswers() {
  std::lock_guard<std::mutex> g(lock());
  state().queue.clear();
}

void setFallbackFolder(const QString& folder) { state().fallbackFolder = folder; }

std::vector<Record> asked() {
  std::lock_guard<std::mutex> g(lock());
  return state().asked;
}

void setOnAsk(std::function<void(const Record&)> callback) {
  std::lock_guard<std::mutex> g(lock());
  state().onAsk = std::move(callback);
}

void setDialogDriver(std::function<void(QDialog*)> driver) {
  state().dialogDriver = std::move(driver);
}

void clearAsked() {
  std::lock_guard<std::mutex> g(lock());
  state().asked.clear();
}

}  // namespace Ask
