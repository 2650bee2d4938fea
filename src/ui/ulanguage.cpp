// Interface language: the key list, the catalogue switch and the composed texts.
//
// Every key is an id-based Qt text. The current catalogue is one QTranslator installed in the
// application; a key without a text in it reads its own name (qtTrId's answer for an unknown
// id). The run workers read keys while the main thread may switch, so the swap of the
// translator happens under a write lock that every key read also takes (as a reader): a
// reader sees the whole old catalogue or the whole new one, never the moment in between in
// which no catalogue is installed. Beside it sits Qt's own catalogue of the same language,
// for the texts of Qt's widgets (message-box buttons, the folder dialog).
#include "ulanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QStringList>
#include <QTranslator>
#include <QWriteLocker>

#include <memory>
#include <optional>
#include <utility>

#include "AppFolder.h"

#ifndef PELLMARCH_INSTALL_CATALOGUE_DIR
#define PELLMARCH_INSTALL_CATALOGUE_DIR "/usr/local/share/pellmarch/translations"
#endif

namespace {

// Every key of the program, grouped by where its text shows. Built on first use, so it is
// there also for code that runs during static initialisation.
const std::vector<const char*>& KeyList() {
  static const std::vector<const char*> keys = {
      "LangMnuFile", "LangMnuOpen", "LangMnuSaveDB", "LangMnuQuit", "LangMnuEdit", "LangMnuSelAll",
      "LangMnuSelNone", "LangMnuSortName", "LangMnuFilter", "LangMnuAdd", "LangMnuAddAddon",
      "LangMnuRemAddon", "LangMnuChkAddUpd", "LangMnuUpdAdd", "LangMnuOptions", "LangMnuLanguage",
      "LangMnuDE", "LangMnuEN", "LangMnuShowGnomeAnimations", "LangMnuDirectInstall",
      "LangMnuSetAddonDir", "LangMnuSaveSettings", "LangMnuHelp", "LangMnuShortHelp", "LangMnuInfo",
      "LangDescChkAddUpd", "LangDescUpdAdd", "LangDescAddAddon", "LangDescRemAddon", "LangDescHelp",
      "LangLblFilter", "LangGrpExpl", "LangLblNewAvail", "LangLblUpdated", "LangLblUnchanged",
      "LangLblError", "LangSelAddonDirDialog", "LangColSelect", "LangColAddonUrl",
      "LangColAddonName", "LangColAddonVersion", "LangColAddonDownloadUrl", "LangColAddonSource",
      "LangColAddonStatus", "LangPMnuAddonChanges", "LangPMnuOpenWebsite", "LangPMnuWebSearch",
      "LangPMnuChkAddUpd", "LangPMnuUpdAdd", "LangPMnuRemAddon", "LangGrpFilter",
      "LangFilterTextHint", "LangFilterTextButtonHint", "LanglblAttentionMain",
      "LanglblAttentionDesc", "LangcmdConfirm", "LangStatusbarAddonText", "LangVersionInfoText",
      "LangShortInfoBegin", "LangShortInfoEnd", "LangErrorLoadDBBegin", "LangErrorLoadDBEnd",
      "LangStatActStart", "LangStatActEnd", "LangStatCheckUpdate", "LangStatCheckUpdateDone",
      "LangStatUpdateAddon", "LangStatUpdateAddonDone", "LangStatFinished", "LangStatLogNewAddVer",
      "LangStatWas", "LangStatLogPageUnreadable", "LangStatLogPageNoVersion",
      "LangStatLogPageNoLink", "LangStatLogPageNoName", "LangStatLogArchiveUnreadable",
      "LangStatLogInstallFailed", "LangAddonsTotal",
      "LangStatAddStepA", "LangStatAddStepB", "LangStatAddStepC", "LangStatAddStepD",
      "LangStatAddFinish", "LangStatStart", "LangStatRem", "LangStatRemItem", "LangStatFiltered",
      "LangStatSavedSettings", "LangStatSetDirectory", "LangStatLoadedDB", "LangStatSavedDB",
      "LangStatLogStart", "LangStatLogEnd", "LangMsgBoxDelAddonText", "LangMsgBoxDelAddonTitle",
      "LangMsgBoxDelSingleAddonText", "LangMsgBoxAlreadyRunning", "LangFirstStart",
      "LangInfoTabTitleA", "LangInfoTabTitleB",
      "LangInfoTabTitleC", "LangInfoTabTitleD", "LangShortHelp", "LangLblShortVersionInfo",
      "LangRetrieve", "LangNothingFound", "LangAddNewGrpSearch", "LangReqBoxAddonUrlText",
      "LangAddNewChkDirectUrl", "LangAddNewChkSearchEng", "LangAddNewChkSearchEngHint",
      "LangAddNewCmdSearch", "LangAddNewRadioGroup1", "LangAddNewGrpResult",
      "LangAddNewGrpResultHint", "LangAddNewGrpAddNew", "LangAddNewListBox1Hint",
      "LangAddNewlblResults",
      "LangAddNewlblAddNew",
  };
  return keys;
}

constexpr char16_t kCrLf[] = u"\r\n";
constexpr char16_t kProductLine[] = u"Pellmarch 3.1.0 (Ostrevel)";
constexpr char16_t kCopyrightLine[] = u"Copyright (C) 2026 The Pellmarch developers";

// Guards the installed translator against the key readers.
QReadWriteLock& TranslatorLock() {
  static QReadWriteLock lock;
  return lock;
}

// True on the thread that holds the write lock while it swaps the translator. Installing a
// translator sends a language-change event synchronously; should a handler of it read a key,
// it must not ask for the read lock its own thread is holding for writing.
thread_local bool tSwapping = false;

// The catalogue in force; only the main thread touches the pointer (inside SetLanguage).
std::unique_ptr<QTranslator>& CurrentTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// Qt's own texts (the buttons of message boxes, the folder dialog) in the same language;
// null while Qt speaks its built-in English.
std::unique_ptr<QTranslator>& CurrentQtTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

struct ComposedTexts {
  QString versionLine, versionInfo, shortInfo, errorLoadDb;
};

QMutex& ComposedMutex() {
  static QMutex mutex;
  return mutex;
}

ComposedTexts& Composed() {
  static ComposedTexts texts;
  return texts;
}

QMutex& FoldersMutex() {
  static QMutex mutex;
  return mutex;
}

std::optional<QStringList>& ChosenFolders() {
  static std::optional<QStringList> folders;
  return folders;
}

// The language code becomes part of a file name. It comes from the settings file, which a
// user may edit, so only plain codes ("en", "de", "pt_BR", "zh-Hant") are looked up: a code
// with a path separator or dots must not reach a catalogue elsewhere on the disk.
bool IsPlainLanguageCode(const QString& lang) {
  if (lang.isEmpty() || lang.size() > 32) return false;
  for (const QChar c : lang) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

// The catalogue of lang from the first folder that holds a loadable one, or null.
std::unique_ptr<QTranslator> LoadCatalogue(const QString& lang) {
  if (!IsPlainLanguageCode(lang)) return nullptr;
  const QString fileName = QStringLiteral("pellmarch_") + lang + QStringLiteral(".qm");
  for (const QString& folder : CatalogueFolders()) {
    if (folder.isEmpty()) continue;
    const QString path = folder + u'/' + fileName;
    if (!QFileInfo(path).isFile()) continue;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(path)) return translator;
  }
  return nullptr;
}

// Qt's catalogue of its own widgets for lang, from Qt's translations folder, or null when
// there is none (English needs none: it is built in).
std::unique_ptr<QTranslator> LoadQtCatalogue(const QString& lang) {
  if (!IsPlainLanguageCode(lang)) return nullptr;
  auto translator = std::make_unique<QTranslator>();
  if (translator->load(QStringLiteral("qtbase_") + lang,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return translator;
  return nullptr;
}

// Puts next in the place of current in the application's translators.
void SwapTranslator(std::unique_ptr<QTranslator>& current, std::unique_ptr<QTranslator> next,
                    std::unique_ptr<QTranslator>& previous) {
  if (current) QCoreApplication::removeTranslator(current.get());
  if (next) QCoreApplication::installTranslator(next.get());
  previous = std::exchange(current, std::move(next));
}

}  // namespace

QString LangText(const char* key) {
  if (key == nullptr) return QString();
  if (tSwapping) return qtTrId(key);
  QReadLocker locker(&TranslatorLock());
  return qtTrId(key);
}

std::string LangUtf8(const char* key) { return LangText(key).toStdString(); }

void SetLanguage(const QString& lang) {
  // Reading the file happens outside the lock, so the readers wait only for the swap itself.
  std::unique_ptr<QTranslator> next = LoadCatalogue(lang);
  std::unique_ptr<QTranslator> previous;
  std::unique_ptr<QTranslator> previousQt;
  if (next) {
    // Qt's own texts follow the program's: switched together, or not at all.
    std::unique_ptr<QTranslator> nextQt = LoadQtCatalogue(lang);
    QWriteLocker locker(&TranslatorLock());
    tSwapping = true;
    SwapTranslator(CurrentTranslator(), std::move(next), previous);
    SwapTranslator(CurrentQtTranslator(), std::move(nextQt), previousQt);
    tSwapping = false;
  }
  // No catalogue for the code: the texts stay as they are (the previous language, or the key
  // names before the first catalogue), and the composed texts are rebuilt from them.
  previous.reset();
  previousQt.reset();

  const QString folder = QString::fromStdString(AppDataFolder());
  ComposedTexts texts;
  const QString crLf = QString::fromUtf16(kCrLf);
  texts.versionLine = QString::fromUtf16(kProductLine) + crLf + crLf +
                      QString::fromUtf16(kCopyrightLine) + crLf + crLf;
  texts.versionInfo = texts.versionLine + LangText("LangVersionInfoText");
  texts.shortInfo = texts.versionLine + LangText("LangShortInfoBegin") + folder + crLf + crLf +
                    LangText("LangShortInfoEnd");
  texts.errorLoadDb = LangText("LangErrorLoadDBBegin") + folder + LangText("LangErrorLoadDBEnd");

  QMutexLocker locker(&ComposedMutex());
  Composed() = std::move(texts);
}

QtOwnTextsInEnglish::QtOwnTextsInEnglish() {
  if (CurrentQtTranslator()) QCoreApplication::removeTranslator(CurrentQtTranslator().get());
}

QtOwnTextsInEnglish::~QtOwnTextsInEnglish() {
  if (CurrentQtTranslator()) QCoreApplication::installTranslator(CurrentQtTranslator().get());
}

QString VersionLine() {
  QMutexLocker locker(&ComposedMutex());
  return Composed().versionLine;
}

QString VersionInfoText() {
  QMutexLocker locker(&ComposedMutex());
  return Composed().versionInfo;
}

QString ShortInfoText() {
  QMutexLocker locker(&ComposedMutex());
  return Composed().shortInfo;
}

QString ErrorLoadDBText() {
  QMutexLocker locker(&ComposedMutex());
  return Composed().errorLoadDb;
}

const std::vector<const char*>& TranslationKeys() { return KeyList(); }

QStringList CatalogueFolders() {
  {
    QMutexLocker locker(&FoldersMutex());
    if (ChosenFolders()) return *ChosenFolders();
  }
  // Beside the program first (a build tree or an unpacked copy), then the installed ones.
  QStringList folders;
  if (QCoreApplication::instance() != nullptr)
    folders << QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
  folders << QStringLiteral(PELLMARCH_INSTALL_CATALOGUE_DIR);
  return folders;
}

void SetCatalogueFolders(const QStringList& folders) {
  QMutexLocker locker(&FoldersMutex());
  ChosenFolders() = folders;
}
