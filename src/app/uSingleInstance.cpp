#include "uSingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/un.h>

#include "uAddonSites.h"
#include "uDialogSeam.h"
#include "uInstanceLock.h"
#include "ulanguage.h"

namespace {

// What a later start sends down the channel.
constexpr char kRaiseRequest[] = "raise\n";

const char* const kAlreadyRunningKey = "LangMsgBoxAlreadyRunning";
// For a program whose catalogues are missing altogether (every key reads its own name): the
// English text itself.
const char* const kAlreadyRunningEnglish = "Pellmarch is already running.";

}  // namespace

SingleInstance::SingleInstance(const QString& appFolder) : folder_(appFolder) {
  QDir().mkpath(appFolder);
  lock_ = std::make_unique<InstanceLock>(QFile::encodeName(appFolder).toStdString(),
                                         QFile::encodeName(LockFileName()).toStdString());
  switch (lock_->state()) {
    case InstanceLock::State::Held: outcome_ = Outcome::First; return;
    case InstanceLock::State::HeldByAnother: outcome_ = Outcome::AlreadyRunning; return;
    case InstanceLock::State::Unavailable: outcome_ = Outcome::Unguarded; break;
  }
  // No lock can be judged or made (a folder that refuses writing, something other than a file
  // in its place that cannot be removed). That is no sign of another copy, so the start goes
  // on unguarded; the window reports its own failures to write as they happen.
  std::fprintf(stderr, "Pellmarch: cannot take the lock file %s; a second copy will not be "
                       "noticed.\n",
               qPrintable(QDir::toNativeSeparators(appFolder + LockFileName())));
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockFileName() { return QStringLiteral("pellmarch.lock"); }

QString SingleInstance::ChannelName(const QString& appFolder) {
  // A digest of the folder's resolved path keeps "~/.config/Pellmarch/" and a symbolic link to
  // it one channel, as they are one lock, and keeps the name short.
  QString path = QFileInfo(appFolder).canonicalFilePath();
  if (path.isEmpty()) path = QDir::cleanPath(QFileInfo(appFolder).absoluteFilePath());
  const QByteArray digest =
      QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  return QStringLiteral("pellmarch-") + QString::fromLatin1(digest);
}

QString SingleInstance::ChannelPath(const QString& appFolder) {
  // The user's runtime folder belongs to the user alone (Qt accepts it only so), so nobody
  // else can take the channel's name there first. Without a usable one: the temporary folder.
  // Empty when neither gives a place whose path fits a socket address.
  const QString name = ChannelName(appFolder);
  for (const QString& folder :
       {QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QDir::tempPath()}) {
    if (folder.isEmpty()) continue;  // a temporary folder that does not exist is ""
    const QString path = folder + u'/' + name;
    if (static_cast<std::size_t>(QFile::encodeName(path).size()) < sizeof(sockaddr_un{}.sun_path))
      return path;
  }
  return {};
}

bool SingleInstance::ListenForRaise(std::function<void()> onRaise) {
  if (outcome_ != Outcome::First) return false;
  const QString path = ChannelPath(folder_);
  if (path.isEmpty()) return false;
  onRaise_ = std::move(onRaise);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // This copy holds the lock, so a socket of that name can only be left over from a copy
  // that ended without closing it.
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) return;
        const QByteArray line = socket->readLine();
        socket->disconnectFromServer();
        if (line == kRaiseRequest && onRaise_) onRaise_();
      });
    }
  });
  return true;
}

bool SingleInstance::AskRunningCopyToRaise(int timeoutMs) const {
  const QString path = ChannelPath(folder_);
  if (path.isEmpty()) return false;
  // One time limit for the whole request. A channel without a listener (a copy that is still
  // starting, or one that was killed and left its socket) refuses at once.
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  socket.write(kRaiseRequest);
  const bool sent = socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
  // The request waits in the socket until the running copy reads it: nothing to wait for.
  socket.disconnectFromServer();
  return sent;
}

void BringToFront(QWidget* window) {
  if (window == nullptr) return;
  window->show();
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->raise();
  window->activateWindow();
}

QString AlreadyRunningText() {
  int32_t left, top, height, width, c1, c2, c3, c4, c5, c6, c7, animations, directInstall;
  std::string language = "en", folder;
  try {
    ReadConfig(left, top, height, width, c1, c2, c3, c4, c5, c6, c7, animations, directInstall,
               language, folder);
  } catch (...) {
    language = "en";  // an unreadable settings file names no language
  }
  // English first: a code without a catalogue leaves the texts as they were.
  SetLanguage(QStringLiteral("en"));
  if (language != "en") SetLanguage(QString::fromStdString(language));
  const QString text = LangText(kAlreadyRunningKey);
  return text == QLatin1String(kAlreadyRunningKey) ? QString::fromLatin1(kAlreadyRunningEnglish)
                                                   : text;
}

int TurnAwaySecondCopy(const SingleInstance& instance) {
  // The running window first, so that the box is the newest window and stays on top.
  instance.AskRunningCopyToRaise();
  Ask::information(nullptr, QStringLiteral("Pellmarch"), AlreadyRunningText());
  return 0;
}
