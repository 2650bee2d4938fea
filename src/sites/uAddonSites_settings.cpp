// config.ini: the window geometry, the column widths, the two option switches, the
// language and the AddOns folder. The file is edited in place, so sections and keys the
// user added survive a rewrite.
#include <string>

#include "AppFolder.h"
#include "IniFile.h"
#include "TextUtil.h"
#include "uAddonSites.h"

namespace {

// Loads and saves the window, column, option, language and AddOns folder settings in config.ini in
// the application data folder. The kIntKeys table lists the thirteen integer settings, and
// WriteConfig, ReadConfigFrom and the parameter lists of the three public functions all follow its
// order. WriteConfig loads the existing file and overwrites only these keys. ReadConfig reads the
// loaded file. DefaultConfig runs the same reader over an IniFile with nothing loaded, so the
// defaults live in one place.
std::string ConfigPath() { return AppDataFolder() + "config.ini"; }

// fallback is what ReadInt returns when the key is missing or does not parse as an integer.
struct IntKey {
  const char* section;
  const char* key;
  int32_t fallback;
};

// The thirteen integer values in file order; Localization/Language and Path/AppDataPath
// follow them.
constexpr IntKey kIntKeys[] = {
    {"Window", "WindowPosLeft", 20}, {"Window", "WindowPosTop", 20},
    {"Window", "WindowHeight", 600}, {"Window", "WindowWidth", 800},
    {"Table", "Column1", 60},        {"Table", "Column2", 175},
    {"Table", "Column3", 125},       {"Table", "Column4", 75},
    {"Table", "Column5", 150},       {"Table", "Column6", 150},
    {"Table", "Column7", 75},        {"Options", "GnomeAnimations", 1},
    {"Options", "DirectInstall", 1},
};

// A value wrapped in a matching pair of quotes is read without them.
std::string StripQuotes(std::string v) {
  // "'5'" becomes 5 and "\"en\"" becomes en, but "'5\"" and a lone quote are returned unchanged.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

int32_t ReadInt(const IniFile& ini, const IntKey& k) {
  std::string raw;
  int value = 0;
  // A missing or non-numeric WindowWidth yields 800, and a quoted "640" yields 640.
  if (ini.Get(k.section, k.key, raw) && text::ParseInt32(StripQuotes(raw), value)) return value;
  return k.fallback;
}

std::string ReadText(const IniFile& ini, const char* section, const char* key,
                     const char* fallback) {
  std::string raw;
  // The fallback applies only when the key is absent: a key present with an empty value gives the
  // empty string.
  if (ini.Get(section, key, raw)) return StripQuotes(raw);
  return fallback;
}

}  // namespace

void WriteConfig(int32_t left, int32_t top, int32_t height, int32_t width, int32_t column1,
                 int32_t column2, int32_t column3, int32_t column4, int32_t column5,
                 int32_t column6, int32_t column7, int32_t animations, int32_t directInstall,
                 const std::string& language, const std::string& addonsFolder) {
  const std::string path = ConfigPath();
  IniFile ini;
  // Loading before setting keeps whatever else the file holds; the same path is used for Load and
  // Save.
  ini.Load(path);
  const int32_t values[] = {left,    top,     height,  width,   column1,    column2,      column3,
                            column4, column5, column6, column7, animations, directInstall};
  // This catches a wrong count, but not two arguments swapped, since every integer parameter has
  // the same type.
  static_assert(std::size(values) == std::size(kIntKeys));
  for (std::size_t i = 0; i < std::size(kIntKeys); ++i)
    ini.Set(kIntKeys[i].section, kIntKeys[i].key, std::to_string(values[i]));
  ini.Set("Localization", "Language", language);
  ini.Set("Path", "AppDataPath", addonsFolder);
  ini.Save(path);
}

namespace {

void ReadConfigFrom(const IniFile& ini, int32_t& left, int32_t& top, int32_t& height,
                    int32_t& width, int32_t& column1, int32_t& column2, int32_t& column3,
                    int32_t& column4, int32_t& column5, int32_t& column6, int32_t& column7,
                    int32_t& animations, int32_t& directInstall, std::string& language,
                    std::string& addonsFolder) {
  // The pointers must stay in kIntKeys order, matching the values array in WriteConfig.
  int32_t* outs[] = {&left,    &top,     &height,  &width,   &column1,    &column2,      &column3,
                     &column4, &column5, &column6, &column7, &animations, &directInstall};
  static_assert(std::size(outs) == std::size(kIntKeys));
  for (std::size_t i = 0; i < std::size(kIntKeys); ++i) *outs[i] = ReadInt(ini, kIntKeys[i]);
  language = ReadText(ini, "Localization", "Language", "en");
  // With no AppDataPath key, the caller gets kAddonsFolderNotDefined instead of a folder.
  addonsFolder = ReadText(ini, "Path", "AppDataPath", kAddonsFolderNotDefined);
}

}  // namespace

void ReadConfig(int32_t& left, int32_t& top, int32_t& height, int32_t& width, int32_t& column1,
                int32_t& column2, int32_t& column3, int32_t& column4, int32_t& column5,
                int32_t& column6, int32_t& column7, int32_t& animations, int32_t& directInstall,
                std::string& language, std::string& addonsFolder) {
  IniFile ini;
  ini.Load(ConfigPath());
  ReadConfigFrom(ini, left, top, height, width, column1, column2, column3, column4, column5,
                 column6, column7, animations, directInstall, language, addonsFolder);
}

void DefaultConfig(int32_t& left, int32_t& top, int32_t& height, int32_t& width,
                   int32_t& column1, int32_t& column2, int32_t& column3, int32_t& column4,
                   int32_t& column5, int32_t& column6, int32_t& column7, int32_t& animations,
                   int32_t& directInstall, std::string& language, std::string& addonsFolder) {
  // A fresh IniFile has nothing loaded, so every output takes its fallback, for example 20, 20,
  // 600, 800 for the window and "en" for the language.
  ReadConfigFrom(IniFile(), left, top, height, width, column1, column2, column3, column4,
                 column5, column6, column7, animations, directInstall, language, addonsFolder);
}
