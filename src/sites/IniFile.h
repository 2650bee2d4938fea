#pragma once
// A small INI document that edits a file in place: every line it does not change (other
// sections and keys, comments, blank lines) stays where it was, so a user's own additions
// to a settings file survive a rewrite. Section and key names compare without regard to
// case. Lines are read with LF or CR LF endings and written with LF; a line the program
// does not change reads back byte for byte after any number of saves (see Text()).
#include <string>
#include <string_view>
#include <vector>

class IniFile {
 public:
  IniFile() = default;

  // Reads the file; a file that does not exist gives an empty document. Throws
  // std::runtime_error (naming the path) on every other failure, a refused folder or a
  // path through a plain file among them.
  void Load(const std::string& path);
  void Parse(std::string_view text);

  // The value as it stands after "=", blanks around it removed; false when the section or
  // the key is missing.
  bool Get(std::string_view section, std::string_view key, std::string& value) const;

  // Replaces the value of an existing key in its line; a missing key is added after the
  // last key of its section, a missing section at the end of the document.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  std::string Text() const;

  // Writes the document atomically, creating the folder and its parents first. Throws
  // std::runtime_error naming the path on failure.
  void Save(const std::string& path) const;

 private:
  struct Line {
    std::string text;
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string name;  // section name or key name, trimmed
    // How the line ended in the file: with an LF (after an optional CR), or, as the last
    // line, with nothing or a lone CR. Lines the program adds end with an LF.
    enum End { kFeed, kNone, kLastCr } end = kFeed;
  };
  // Index of the header line of the first section with this name, or -1.
  int FindSection(std::string_view section) const;
  // Index of the key line within the section starting at header (or the first section of
  // that name holding it), or -1.
  int FindKey(std::string_view section, std::string_view key) const;
  static Line Classify(std::string text);

  std::vector<Line> lines_;
};
