#pragma once
// Interface language: the translation keys, the switch between "en" and "de", and the four
// composed texts. Every key is a Qt id-based text (qtTrId) whose built-in text is the key's
// own name; the English and German catalogues (pellmarch_en.qm, pellmarch_de.qm) are looked
// up beside the program, then where `cmake --install` puts them.
#include <QString>

#include <string>
#include <vector>

// The current text of a key. Safe on any thread, also while SetLanguage runs on the main
// thread: a reader gets either the old or the new text, never a mix.
QString LangText(const char* key);
std::string LangUtf8(const char* key);  // the same as UTF-8, for the log and the core

// Switches the catalogue to lang ("en", "de") and rebuilds the composed texts. A code without
// a catalogue changes no key's text (before the first catalogue every key shows its built-in
// text; after one, its texts stay); keys that the new catalogue lacks show their built-in
// text. Qt's own texts (message-box buttons, the folder dialog) switch with them to Qt's
// catalogue of the same code, or back to Qt's built-in English where Qt has none. Main thread.
void SetLanguage(const QString& lang);

// While an object lives, Qt's own texts are its built-in English whatever the language: for
// the bilingual language question, whose fixed text asks for the buttons "Yes" and "No" by
// name. Main thread; not to be nested or held across a SetLanguage.
class QtOwnTextsInEnglish {
 public:
  QtOwnTextsInEnglish();
  ~QtOwnTextsInEnglish();
  QtOwnTextsInEnglish(const QtOwnTextsInEnglish&) = delete;
  QtOwnTextsInEnglish& operator=(const QtOwnTextsInEnglish&) = delete;
};

// The composed texts, rebuilt by every SetLanguage; empty before the first.
QString VersionLine();
QString VersionInfoText();
QString ShortInfoText();
QString ErrorLoadDBText();

// Every translation key of the program.
const std::vector<const char*>& TranslationKeys();

// Folders searched for the catalogues, in order (tests may put their own first).
QStringList CatalogueFolders();
void SetCatalogueFolders(const QStringList& folders);
