// addondb.xml: the addon table in the grid's XML save layout, with rotating backup copies
// addondb.xml.1 .. .24 and their counter in backupcount.ini.
//
// The text is written by hand, not through an XML library: the layout must stay byte for
// byte what earlier runs wrote (attribute escaping of & < " only, raw > and control
// characters), and files of earlier runs hold raw '<' and control characters inside
// attribute values, which a strict parser refuses. The small reader below accepts them.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppFolder.h"
#include "AtomicFile.h"
#include "IniFile.h"
#include "StringGrid.h"
#include "TextUtil.h"
#include "uAddonSites.h"

namespace {

// ---------------------------------------------------------------- writing

class XmlWriter {
 public:
  explicit XmlWriter(std::size_t reserve) {
    out_.reserve(reserve);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  }

  // "<name" at the current depth; attributes follow; then Close() or Open().
  void Start(std::string_view name) {
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_ += '<';
    out_ += name;
  }
  void StartNumbered(std::string_view name, long long n) {
    Start(name);
    AppendNumber(n);
  }
  void Attr(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendEscaped(value);
    out_ += '"';
  }
  void Attr(std::string_view name, long long value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendNumber(value);
    out_ += '"';
  }
  void Close() { out_ += "/>\n"; }            // empty-element tag
  void Open() {                                // element with children
    out_ += ">\n";
    ++depth_;
  }
  void End(std::string_view name) {
    --depth_;
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }
  void EndNumbered(std::string_view name, long long n) {
    --depth_;
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_ += "</";
    out_ += name;
    AppendNumber(n);
    out_ += ">\n";
  }
  // <name value="..."/>
  void ValueElement(std::string_view name, std::string_view value) {
    Start(name);
    Attr("value", value);
    Close();
  }
  void ValueElement(std::string_view name, long long value) {
    Start(name);
    Attr("value", value);
    Close();
  }

  std::string Take() { return std::move(out_); }

 private:
  void AppendNumber(long long n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
  }
  // Only these three are escaped; '>' and control characters go out raw, as the files of
  // earlier runs have them.
  void AppendEscaped(std::string_view v) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const char* rep = nullptr;
      switch (v[i]) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '"': rep = "&quot;"; break;
        default: continue;
      }
      out_.append(v.data() + start, i - start);
      out_ += rep;
      start = i + 1;
    }
    out_.append(v.data() + start, v.size() - start);
  }

  std::string out_;
  int depth_ = 0;
};

const char* Bool(bool b) { return b ? "True" : "False"; }

// ---------------------------------------------------------------- reading

// Names and values are views into the file text, or into the reader's store for values that
// needed decoding; a large table thus costs no allocation per attribute.
struct XmlNode {
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> attrs;
  std::vector<XmlNode> children;

  const XmlNode* Child(std::string_view n) const {
    for (const XmlNode& c : children)
      if (c.name == n) return &c;
    return nullptr;
  }
  const std::string_view* Attr(std::string_view n) const {
    for (const auto& a : attrs)
      if (a.first == n) return &a.second;
    return nullptr;
  }
};

// A syntax error of the file; LoadAddonDB puts the file's path in front of the message.
class XmlSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : s_(text) {}

  XmlNode ReadDocument() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    SkipMisc();
    if (!At("<")) Fail("no root element");
    XmlNode root = ReadElement();
    SkipMisc();
    if (p_ < s_.size()) Fail("text after the root element");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < p_ && i < s_.size(); ++i) {
      if (s_[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    throw XmlSyntaxError("XML error at line " + std::to_string(line) + ", column " +
                         std::to_string(col) + ": " + what);
  }

  bool At(std::string_view t) const { return s_.compare(p_, t.size(), t) == 0; }
  bool Eof() const { return p_ >= s_.size(); }
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  }
  static bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  void SkipSpace() {
    while (!Eof() && IsSpace(s_[p_])) ++p_;
  }
  void SkipPast(std::string_view end, const char* what) {
    std::size_t e = s_.find(end, p_);
    if (e == std::string_view::npos) Fail(std::string("unterminated ") + what);
    p_ = e + end.size();
  }

  // Blanks, comments, processing instructions and a document type outside the root.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (At("<?")) {
        SkipPast("?>", "processing instruction");
      } else if (At("<!--")) {
        SkipComment();
      } else if (At("<!DOCTYPE")) {
        SkipDoctype();
      } else {
        return;
      }
    }
  }
  void SkipComment() {
    p_ += 4;
    SkipPast("-->", "comment");
  }
  void SkipDoctype() {
    int bracket = 0;
    for (p_ += 9; !Eof(); ++p_) {
      char c = s_[p_];
      if (c == '[') ++bracket;
      else if (c == ']') --bracket;
      else if (c == '>' && bracket <= 0) {
        ++p_;
        return;
      }
    }
    Fail("unterminated document type");
  }

  std::string_view ReadName() {
    if (Eof() || !IsNameStart(static_cast<unsigned char>(s_[p_]))) Fail("name expected");
    std::size_t start = p_;
    while (!Eof() && IsNameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
    return s_.substr(start, p_ - start);
  }

  static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // At '&': appends the character the reference stands for.
  void ReadReference(std::string& out) {
    std::size_t semi = s_.find(';', p_);
    if (semi == std::string_view::npos || semi - p_ > 12) Fail("bad entity reference");
    std::string_view ref = s_.substr(p_ + 1, semi - p_ - 1);
    if (ref == "amp") out += '&';
    else if (ref == "lt") out += '<';
    else if (ref == "gt") out += '>';
    else if (ref == "quot") out += '"';
    else if (ref == "apos") out += '\'';
    else if (ref.size() > 1 && ref[0] == '#') {
      std::string_view digits = ref.substr(1);
      int base = 10;
      if (digits[0] == 'x') {
        digits.remove_prefix(1);
        base = 16;
      }
      std::uint32_t cp = 0;
      auto res = std::from_chars(digits.data(), digits.data() + digits.size(), cp, base);
      if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size() ||
          cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        Fail("bad character reference");
      AppendUtf8(out, cp);
    } else {
      Fail("unknown entity &" + std::string(ref) + ";");
    }
    p_ = semi + 1;
  }

  // Attribute value with its quotes. A raw '<' is accepted; tab, LF and CR become one
  // blank each, CR LF one blank together; other control characters stay.
  std::string_view ReadAttrValue() {
    if (Eof() || (s_[p_] != '"' && s_[p_] != '\'')) Fail("quoted attribute value expected");
    char quote = s_[p_++];
    // Most values need no decoding: they are handed out as a view of the text itself.
    std::size_t plainEnd = p_;
    while (plainEnd < s_.size() && s_[plainEnd] != quote && s_[plainEnd] != '&' &&
           s_[plainEnd] != '\t' && s_[plainEnd] != '\n' && s_[plainEnd] != '\r')
      ++plainEnd;
    if (plainEnd < s_.size() && s_[plainEnd] == quote) {
      std::string_view raw = s_.substr(p_, plainEnd - p_);
      p_ = plainEnd + 1;
      return raw;
    }
    std::string& v = store_.emplace_back();
    for (;;) {
      if (Eof()) Fail("unterminated attribute value");
      std::size_t run = p_;
      while (run < s_.size() && s_[run] != quote && s_[run] != '&' && s_[run] != '\t' &&
             s_[run] != '\n' && s_[run] != '\r')
        ++run;
      v.append(s_.data() + p_, run - p_);
      p_ = run;
      if (Eof()) Fail("unterminated attribute value");
      char c = s_[p_];
      if (c == quote) {
        ++p_;
        return v;
      }
      if (c == '&') {
        ReadReference(v);
        continue;
      }
      if (c == '\r' && p_ + 1 < s_.size() && s_[p_ + 1] == '\n') ++p_;
      ++p_;
      v += ' ';
    }
  }

  // At '<' of a start tag. The nesting is bounded so that a damaged file cannot run the
  // recursion off the stack; the layout itself is six levels deep.
  XmlNode ReadElement() {
    if (++depth_ > kMaxDepth) Fail("elements nested too deeply");
    ++p_;
    XmlNode node;
    node.name = ReadName();
    for (;;) {
      bool spaced = !Eof() && IsSpace(s_[p_]);
      SkipSpace();
      if (Eof()) Fail("unterminated start tag <" + std::string(node.name) + ">");
      if (At("/>")) {
        p_ += 2;
        --depth_;
        return node;
      }
      if (s_[p_] == '>') {
        ++p_;
        break;
      }
      if (!spaced) Fail("blank expected in <" + std::string(node.name) + ">");
      std::string_view an = ReadName();
      SkipSpace();
      if (Eof() || s_[p_] != '=') Fail("'=' expected after " + std::string(an));
      ++p_;
      SkipSpace();
      std::string_view av = ReadAttrValue();
      if (node.Attr(an)) Fail("attribute " + std::string(an) + " given twice");
      if (node.attrs.empty()) node.attrs.reserve(3);  // cell elements carry three
      node.attrs.emplace_back(an, av);
    }
    // Content: text is not kept (this layout holds everything in attributes), but it is
    // checked so that a broken file does not pass as a good one.
    std::string scratch;
    for (;;) {
      if (Eof()) Fail("element <" + std::string(node.name) + "> not closed");
      char c = s_[p_];
      if (c == '<') {
        if (At("</")) {
          p_ += 2;
          std::string_view end = ReadName();
          if (end != node.name)
            Fail("</" + std::string(node.name) + "> expected, found </" + std::string(end) + ">");
          SkipSpace();
          if (Eof() || s_[p_] != '>') Fail("'>' expected");
          ++p_;
          --depth_;
          return node;
        }
        if (At("<!--")) {
          SkipComment();
        } else if (At("<![CDATA[")) {
          SkipPast("]]>", "CDATA section");
        } else if (At("<?")) {
          SkipPast("?>", "processing instruction");
        } else if (At("<!")) {
          Fail("markup not allowed here");
        } else {
          node.children.push_back(ReadElement());
        }
      } else if (c == '&') {
        scratch.clear();
        ReadReference(scratch);
      } else {
        ++p_;
      }
    }
  }

  static constexpr int kMaxDepth = 256;
  std::string_view s_;
  std::size_t p_ = 0;
  int depth_ = 0;
  std::deque<std::string> store_;  // decoded values; a deque keeps their addresses
};

// ---------------------------------------------------------------- values by path

// The node at the element path "a/b/c" below root, or nullptr.
const XmlNode* Element(const XmlNode* root, std::string_view path) {
  const XmlNode* n = root;
  while (n && !path.empty()) {
    auto slash = path.find('/');
    n = n->Child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return n;
}

// "a/b/attr": the attribute attr of the element a/b below root.
const std::string_view* Value(const XmlNode* root, std::string_view path) {
  auto slash = path.rfind('/');
  const XmlNode* n =
      slash == std::string_view::npos ? root : Element(root, path.substr(0, slash));
  return n ? n->Attr(slash == std::string_view::npos ? path : path.substr(slash + 1)) : nullptr;
}

int IntValue(const XmlNode* root, std::string_view path, int fallback) {
  const std::string_view* v = Value(root, path);
  int out = 0;
  if (v && text::ParseInt32(*v, out)) return out;
  return fallback;
}

bool IsTrue(const std::string_view* v) {
  if (!v || v->size() != 4) return false;
  static const char kTrue[] = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = (*v)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return true;
}

bool BoolValue(const XmlNode* root, std::string_view path) { return IsTrue(Value(root, path)); }

// The children named prefix + J for J in 1..count (decimal, no leading zeros), the first of
// each name, ordered by J. Walking the children instead of looking up every J keeps a file
// with an absurd count from looping for hours.
std::vector<std::pair<long long, const XmlNode*>> NumberedChildren(const XmlNode* parent,
                                                                   std::string_view prefix,
                                                                   long long count) {
  std::vector<std::pair<long long, const XmlNode*>> found;
  if (!parent || count < 1) return found;
  for (const XmlNode& c : parent->children) {
    std::string_view n = c.name;
    if (n.size() <= prefix.size() || n.substr(0, prefix.size()) != prefix) continue;
    std::string_view digits = n.substr(prefix.size());
    if (digits[0] == '0') continue;
    long long j = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), j);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size() || j < 1 || j > count)
      continue;
    found.emplace_back(j, &c);
  }
  auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Files this program writes list them in order; only others need the sort.
  if (!std::is_sorted(found.begin(), found.end(), byNumber))
    std::stable_sort(found.begin(), found.end(), byNumber);
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              found.end());
  return found;
}

// Colour names the table accepts; anything else in the file is ignored.
bool IsColorName(const std::string& name) {
  static const char* const kNames[] = {
      "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
      "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clLtGray",
      "clDkGray", "clWhite", "clCream", "clMoneyGreen", "clSkyBlue", "clMedGray", "clNone",
      "clDefault", "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption",
      "clMenu", "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText",
      "clActiveBorder", "clInactiveBorder", "clAppWorkspace", "clHighlight",
      "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText", "clBtnText",
      "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText",
      "clInfoBk", "clHotLight", "clGradientActiveCaption", "clGradientInactiveCaption",
      "clMenuHighlight", "clMenuBar", "clForm"};
  for (const char* n : kNames)
    if (name.size() == std::char_traits<char>::length(n)) {
      bool same = true;
      for (std::size_t i = 0; same && i < name.size(); ++i)
        same = std::tolower(static_cast<unsigned char>(name[i])) ==
               std::tolower(static_cast<unsigned char>(n[i]));
      if (same) return true;
    }
  // A numeric colour: decimal or "$" followed by hex digits.
  std::string_view v = name;
  int base = 10;
  if (!v.empty() && v[0] == '$') {
    v.remove_prefix(1);
    base = 16;
  }
  if (v.empty()) return false;
  long long value = 0;
  auto res = std::from_chars(v.data(), v.data() + v.size(), value, base);
  return res.ec == std::errc() && res.ptr == v.data() + v.size();
}

// Ends the table's update and repaints it when the load or save leaves, however it leaves.
class RepaintOnExit {
 public:
  explicit RepaintOnExit(TStringGrid& g) : g_(g) {}
  ~RepaintOnExit() { g_.Repaint(); }
  RepaintOnExit(const RepaintOnExit&) = delete;
  RepaintOnExit& operator=(const RepaintOnExit&) = delete;

 private:
  TStringGrid& g_;
};

std::string DatabasePath() { return AppDataFolder() + "addondb.xml"; }

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void WriteDatabase(const TStringGrid& table, const std::string& path) {
  std::string xml = GridToXml(table);
  ForceDirectories(AppDataFolder());
  SaveFileAtomically(path, xml);
}

// Copies addondb.xml to the next backup number and records that number. Best effort: a
// failure here must never keep the database itself from being saved.
void RotateBackup(const std::string& dbPath) {
  const std::string counterPath = AppDataFolder() + "backupcount.ini";
  IniFile counter;
  int stored = 0;
  try {
    counter.Load(counterPath);
    std::string raw;
    if (!counter.Get("BackupCounter", "CurrentBackup", raw) || !text::ParseInt32(raw, stored))
      stored = 0;
  } catch (const std::exception&) {
    stored = 0;
  }
  int n = static_cast<unsigned char>(static_cast<unsigned>(stored) & 0xFFu);
  if (n == MaxBackupNumber) n = 0;
  n = (n + 1) % 256;
  try {
    SaveFileAtomically(dbPath + "." + std::to_string(n), ReadWholeFile(dbPath));
  } catch (const std::exception&) {
    // The backup is a convenience; the save goes on without it.
  }
  try {
    counter.Set("BackupCounter", "CurrentBackup", std::to_string(n));
    counter.Save(counterPath);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string GridToXml(const TStringGrid& table) {
  const int rows = table.RowCount();
  const int cols = table.ColCount();
  std::size_t textBytes = 0;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) textBytes += table.Cell(c, r).size();
  XmlWriter w(4096 + textBytes + static_cast<std::size_t>(rows) * cols * 56);

  w.Start("CONFIG");
  w.Open();
  w.Start("grid");
  w.Attr("version", 3);
  w.Open();
  w.Start("saveoptions");
  w.Attr("create", "True");
  w.Attr("position", "False");
  w.Attr("content", "True");
  w.Close();

  w.Start("design");
  w.Attr("columncount", cols);
  w.Attr("rowcount", rows);
  w.Attr("fixedcols", table.FixedCols());
  w.Attr("fixedrows", table.FixedRows());
  w.Attr("defaultcolwidth", table.DefaultColWidth());
  w.Attr("isdefaultcolwidth", 0);
  w.Attr("defaultrowheight", table.DefaultRowHeight());
  w.Attr("isdefaultrowheight", 0);
  w.Attr("color", table.ColorName());
  w.Open();

  const auto& columns = table.Columns();
  if (!columns.empty()) {
    w.Start("columns");
    w.Attr("columnsenabled", "True");
    w.Attr("columncount", static_cast<long long>(columns.size()));
    w.Open();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TGridColumn& col = columns[i];
      w.StartNumbered("column", static_cast<long long>(i));
      w.Open();
      w.ValueElement("index", static_cast<long long>(i));
      w.ValueElement("width", col.Width);
      w.ValueElement("buttonstyle", col.CheckBox ? 4 : 0);
      w.Start("title");
      w.Open();
      w.ValueElement("caption", col.Title);
      w.End("title");
      w.EndNumbered("column", static_cast<long long>(i));
    }
    w.End("columns");
  }

  int ownHeights = 0;
  for (int r = 0; r < rows; ++r)
    if (table.HasOwnRowHeight(r)) ++ownHeights;
  if (ownHeights > 0) {
    w.Start("rows");
    w.Attr("rowcount", ownHeights);
    w.Open();
    int k = 0;
    for (int r = 0; r < rows; ++r) {
      if (!table.HasOwnRowHeight(r)) continue;
      w.StartNumbered("row", ++k);
      w.Attr("index", r);
      w.Attr("height", table.RowHeight(r));
      w.Close();
    }
    w.End("rows");
  }

  w.Start("options");
  w.Open();
  for (int o = 0; o < GridOptionCount; ++o)
    w.ValueElement(kGridOptionNames[o], Bool(table.Option(static_cast<GridOption>(o))));
  w.End("options");
  w.End("design");

  long long cellCount = 0;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      if (!table.Cell(c, r).empty()) ++cellCount;
  if (cellCount > 0) {
    w.Start("content");
    w.Open();
    w.Start("cells");
    w.Attr("cellcount", cellCount);
    w.Open();
    long long k = 0;
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) {
        const std::string& t = table.Cell(c, r);
        if (t.empty()) continue;
        w.StartNumbered("cell", ++k);
        w.Attr("column", c);
        w.Attr("row", r);
        w.Attr("text", t);
        w.Close();
      }
    w.End("cells");
    w.End("content");
  }

  w.End("grid");
  w.End("CONFIG");
  return w.Take();
}

void GridFromXml(TStringGrid& table, const std::string& xml) {
  GridUpdate update(table);
  table.Clear();
  XmlReader reader(xml);  // owns the decoded values the document points at
  const XmlNode doc = reader.ReadDocument();
  const XmlNode* root = &doc;

  if (IntValue(root, "grid/version", -1) == -1) throw std::runtime_error("Not a valid grid file");

  if (BoolValue(root, "grid/saveoptions/create")) {
    table.Clear();
    if (BoolValue(root, "grid/design/columns/columnsenabled")) {
      const XmlNode* colsNode = Element(root, "grid/design/columns");
      const int k = std::max(0, IntValue(root, "grid/design/columns/columncount", 0));
      std::vector<TGridColumn> defs;
      defs.reserve(static_cast<std::size_t>(std::min(k, 4096)));
      for (int i = 0; i < k; ++i) {
        const XmlNode* el = colsNode->Child("column" + std::to_string(i));
        TGridColumn col;
        if (const std::string_view* w = Value(el, "width/value")) {
          int width = 0;
          col.Width = text::ParseInt32(*w, width) ? width : 64;
        }
        const std::string_view* bs = Value(el, "buttonstyle/value");
        int style = 0;
        if (bs && !text::ParseInt32(*bs, style))
          throw std::runtime_error("\"" + std::string(*bs) + "\" is not a valid integer value");
        col.CheckBox = style == 4;
        const std::string_view* title = Value(el, "title/caption/value");
        col.Title = title ? std::string(*title) : "title " + std::to_string(i);
        // The column goes to the position its index names; an index outside the columns
        // added so far leaves it at the end.
        int pos = IntValue(el, "index/value", i);
        defs.push_back(std::move(col));
        if (pos >= 0 && pos < static_cast<int>(defs.size()) - 1)
          std::rotate(defs.begin() + pos, defs.end() - 1, defs.end());
      }
      table.SetColumns(std::move(defs));
    } else {
      table.SetColCount(IntValue(root, "grid/design/columncount", 5));
    }
    table.SetRowCount(IntValue(root, "grid/design/rowcount", 5));
    table.SetFixedCols(IntValue(root, "grid/design/fixedcols", 1));
    table.SetFixedRows(IntValue(root, "grid/design/fixedrows", 1));

    if (IntValue(root, "grid/design/isdefaultrowheight", 1) != 0)
      table.SetDefaultRowHeight(IntValue(root, "grid/design/defaultrowheight", -1));
    else
      table.SetDefaultRowHeight(-1);
    if (IntValue(root, "grid/design/isdefaultcolwidth", 1) != 0)
      table.SetDefaultColWidth(IntValue(root, "grid/design/defaultcolwidth", -1));
    else
      table.SetDefaultColWidth(-1);

    const std::string_view* color = Value(root, "grid/design/color");
    table.SetColorName(color ? (IsColorName(std::string(*color)) ? std::string(*color) : table.ColorName())
                             : "clWindow");

    const XmlNode* rowsNode = Element(root, "grid/design/rows");
    for (const auto& [j, el] :
         NumberedChildren(rowsNode, "row", IntValue(root, "grid/design/rows/rowcount", 0))) {
      int r = IntValue(el, "index", -1);
      if (r >= 0 && r < table.RowCount())
        table.SetRowHeight(r, IntValue(el, "height", table.DefaultRowHeight()));
    }

    const XmlNode* options = Element(root, "grid/design/options");
    for (int o = 0; o < GridOptionCount; ++o)
      table.SetOption(static_cast<GridOption>(o), BoolValue(options, std::string(kGridOptionNames[o]) + "/value"));
  }

  if (BoolValue(root, "grid/saveoptions/content")) {
    const XmlNode* cells = Element(root, "grid/content/cells");
    auto list = NumberedChildren(cells, "cell", IntValue(root, "grid/content/cells/cellcount", 0));
    // From the highest number down, so of two entries for one cell the lower number wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const XmlNode* el = it->second;
      int c = IntValue(el, "column", -1);
      int r = IntValue(el, "row", -1);
      if (c < 0 || r < 0 || c >= table.ColCount() || r >= table.RowCount()) continue;
      const std::string_view* t = el->Attr("text");
      table.SetCell(c, r, t ? std::string(*t) : std::string());
    }
  }
}

void LoadAddonDB(TStringGrid& table) {
  RepaintOnExit repaint(table);
  const std::string path = DatabasePath();
  if (!PathExists(path)) {
    WriteDatabase(table, path);
    return;
  }
  GridUpdate update(table);
  table.Clear();
  std::string xml = ReadWholeFile(path);
  try {
    GridFromXml(table, xml);
  } catch (const XmlSyntaxError& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

void SaveAddonDB(TStringGrid& table) {
  RepaintOnExit repaint(table);
  const std::string path = DatabasePath();
  if (PathExists(path)) RotateBackup(path);
  WriteDatabase(table, path);
}
