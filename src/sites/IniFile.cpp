#include "IniFile.h"

#include <filesystem>

#include "AtomicFile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

IniFile::Line IniFile::Classify(std::string text) {
  Line line;
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '[') {
    auto close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = Line::kSection;
      line.name = std::string(Trim(t.substr(1, close - 1)));
    }
  } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
    auto eq = t.find('=');
    if (eq != std::string_view::npos && eq > 0) {
      line.kind = Line::kKey;
      line.name = std::string(Trim(t.substr(0, eq)));
    }
  }
  line.text = std::move(text);
  return line;
}

void IniFile::Load(const std::string& path) {
  // Only a file that is truly not there is an empty document; a folder that refuses
  // reading must not pass for a first start whose defaults would then be written over it.
  std::string text;
  if (!ReadFileIfExists(path, text)) {
    lines_.clear();
    return;
  }
  Parse(text);
}

void IniFile::Parse(std::string_view text) {
  lines_.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    const bool hasLineFeed = nl != std::string_view::npos;
    text.remove_prefix(hasLineFeed ? nl + 1 : text.size());
    // One CR before the LF belongs to the line end; any other CR is the line's own.
    const bool endsInCr = !raw.empty() && raw.back() == '\r';
    if (endsInCr) raw.remove_suffix(1);
    Line line = Classify(std::string(raw));
    line.end = hasLineFeed ? Line::kFeed : endsInCr ? Line::kLastCr : Line::kNone;
    lines_.push_back(std::move(line));
  }
}

int IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kSection && SameText(lines_[i].name, section))
      return static_cast<int>(i);
  return -1;
}

int IniFile::FindKey(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Line::kSection) {
      inSection = SameText(l.name, section);
    } else if (inSection && l.kind == Line::kKey && SameText(l.name, key)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool IniFile::Get(std::string_view section, std::string_view key, std::string& value) const {
  int i = FindKey(section, key);
  if (i < 0) return false;
  const std::string& t = lines_[i].text;
  value = std::string(Trim(std::string_view(t).substr(t.find('=') + 1)));
  return true;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  if (int i = FindKey(section, key); i >= 0) {
    // Keep the key as the file spells it.
    const Line& old = lines_[i];
    Line changed = Classify(old.text.substr(0, old.text.find('=') + 1) + std::string(value));
    changed.end = old.end;
    lines_[i] = std::move(changed);
    return;
  }
  int header = FindSection(section);
  if (header < 0) {
    if (!lines_.empty() && !Trim(lines_.back().text).empty())
      lines_.push_back(Classify(std::string()));
    lines_.push_back(Classify("[" + std::string(section) + "]"));
    lines_.push_back(Classify(std::move(text)));
    return;
  }
  // After the section's last key line, so blank lines and comments that close the section
  // stay behind the new key.
  std::size_t insertAt = static_cast<std::size_t>(header) + 1;
  for (std::size_t i = insertAt; i < lines_.size() && lines_[i].kind != Line::kSection; ++i)
    if (lines_[i].kind == Line::kKey) insertAt = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Classify(std::move(text)));
}

std::string IniFile::Text() const {
  // Lines end with LF, except where that would change a line the program does not own at
  // the next read: a line whose own text ends in CR gets CR LF, or the next read would take
  // that CR for part of the line end and one CR would be lost at every save; and a last
  // line that had no LF keeps its end (none, or a lone CR) while it stays last.
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    out += l.text;
    if (i + 1 == lines_.size() && l.end != Line::kFeed)
      out += l.end == Line::kLastCr ? "\r" : "";
    else
      out += !l.text.empty() && l.text.back() == '\r' ? "\r\n" : "\n";
  }
  return out;
}

void IniFile::Save(const std::string& path) const {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) ForceDirectories(folder.string());
  SaveFileAtomically(path, Text());
}
