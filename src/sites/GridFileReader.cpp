#include "GridFileReader.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "TextUtil.h"

// What an element is in the layout, found from its parent's role and its own name.
enum class GridFileReader::Role : std::uint8_t {
  kOther, kRoot, kGrid, kSaveOptions, kDesign, kColumns, kColumn, kColumnIndex, kColumnWidth,
  kColumnButton, kColumnTitle, kColumnCaption, kRows, kRow, kOptions, kOption, kContent,
  kCells, kCell
};

struct GridFileReader::Frame {
  Role role = Role::kOther;
  std::uint32_t seen = 0;   // names of fixed children met so far: the first one counts
  std::size_t record = 0;   // column record of a column element and its children
  int option = 0;           // switch of an option element
  long long count = 0;      // the count a numbered list's parent states
};

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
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

// N of prefix + N (decimal, no leading zeros; "0" itself only where zeroAllowed), or -1.
long long NumberAfter(std::string_view name, std::string_view prefix, bool zeroAllowed) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  std::string_view digits = name.substr(prefix.size());
  if (digits[0] == '0' && !(zeroAllowed && digits.size() == 1)) return -1;
  long long n = 0;
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size() || n < 0) return -1;
  return n;
}

// Counts and cell positions read as the rest of the file's integers are (32 bits, an
// optional sign); a count that is no such number counts as 0, a position as -1.
long long CountOf(const XmlValue& v) {
  int n = 0;
  return v && text::ParseInt32(*v, n) ? n : 0;
}

int IntOrMinusOne(const XmlValue& v) {
  int n = 0;
  return v && text::ParseInt32(*v, n) ? n : -1;
}

}  // namespace

// ---------------------------------------------------------------- tokens

void GridFileReader::Fail(const std::string& what) const {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < p_ && i < s_.size(); ++i) {
    if (s_[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  throw DamagedGridFile("XML error at line " + std::to_string(line) + ", column " +
                        std::to_string(col) + ": " + what);
}

void GridFileReader::SkipSpace() {
  while (!Eof() && IsSpace(s_[p_])) ++p_;
}

void GridFileReader::SkipPast(std::string_view end, const char* what) {
  std::size_t e = s_.find(end, p_);
  if (e == std::string_view::npos) Fail(std::string("unterminated ") + what);
  p_ = e + end.size();
}

// Blanks, comments, processing instructions and a document type outside the root.
void GridFileReader::SkipMisc() {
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

void GridFileReader::SkipComment() {
  p_ += 4;
  SkipPast("-->", "comment");
}

void GridFileReader::SkipDoctype() {
  int bracket = 0;
  for (p_ += 9; !Eof(); ++p_) {
    char c = s_[p_];
    if (c == '[') {
      ++bracket;
    } else if (c == ']') {
      --bracket;
    } else if (c == '>' && bracket <= 0) {
      ++p_;
      return;
    }
  }
  Fail("unterminated document type");
}

std::string_view GridFileReader::ReadName() {
  if (Eof() || !IsNameStart(static_cast<unsigned char>(s_[p_]))) Fail("name expected");
  std::size_t start = p_;
  while (!Eof() && IsNameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
  return s_.substr(start, p_ - start);
}

// At '&': appends the character the reference stands for.
void GridFileReader::ReadReference(std::string& out) {
  std::size_t semi = s_.find(';', p_);
  if (semi == std::string_view::npos || semi - p_ > 12) Fail("bad entity reference");
  std::string_view ref = s_.substr(p_ + 1, semi - p_ - 1);
  if (ref == "amp") {
    out += '&';
  } else if (ref == "lt") {
    out += '<';
  } else if (ref == "gt") {
    out += '>';
  } else if (ref == "quot") {
    out += '"';
  } else if (ref == "apos") {
    out += '\'';
  } else if (ref.size() > 1 && ref[0] == '#') {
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

// Attribute value with its quotes. A raw '<' is accepted; tab, LF and CR become one blank
// each, CR LF one blank together; other control characters stay.
std::string_view GridFileReader::ReadAttrValue() {
  if (Eof() || (s_[p_] != '"' && s_[p_] != '\'')) Fail("quoted attribute value expected");
  const char quote = s_[p_++];
  auto plain = [&](char c) { return c != quote && c != '&' && c != '\t' && c != '\n' && c != '\r'; };
  // Most values need no decoding: they are handed out as a view of the text itself.
  std::size_t plainEnd = p_;
  while (plainEnd < s_.size() && plain(s_[plainEnd])) ++plainEnd;
  if (plainEnd < s_.size() && s_[plainEnd] == quote) {
    std::string_view raw = s_.substr(p_, plainEnd - p_);
    p_ = plainEnd + 1;
    return raw;
  }
  std::string& v = store_.emplace_back();
  for (;;) {
    std::size_t run = p_;
    while (run < s_.size() && plain(s_[run])) ++run;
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

// The attributes of a start tag into attrs_, up to (not past) its "/>" or ">".
void GridFileReader::ReadAttributes(std::string_view element) {
  attrs_.clear();
  // Few attributes are compared with each other at once; many are sorted by name at the
  // end of the tag, so that the duplicate check stays n log n however long the tag is.
  constexpr std::size_t kScanLimit = 16;
  for (;;) {
    bool spaced = !Eof() && IsSpace(s_[p_]);
    SkipSpace();
    if (Eof()) Fail("unterminated start tag <" + std::string(element) + ">");
    if (At("/>") || s_[p_] == '>') break;
    if (!spaced) Fail("blank expected in <" + std::string(element) + ">");
    std::string_view an = ReadName();
    SkipSpace();
    if (Eof() || s_[p_] != '=') Fail("'=' expected after " + std::string(an));
    ++p_;
    SkipSpace();
    std::string_view av = ReadAttrValue();
    if (attrs_.size() < kScanLimit)
      for (const auto& a : attrs_)
        if (a.first == an) Fail("attribute " + std::string(an) + " given twice");
    attrs_.emplace_back(an, av);
  }
  if (attrs_.size() <= kScanLimit) return;
  names_.clear();
  for (const auto& a : attrs_) names_.push_back(a.first);
  std::sort(names_.begin(), names_.end());
  auto twice = std::adjacent_find(names_.begin(), names_.end());
  if (twice != names_.end()) Fail("attribute " + std::string(*twice) + " given twice");
}

XmlValue GridFileReader::Attr(std::string_view name) const {
  for (const auto& a : attrs_)
    if (a.first == name) return a.second;
  return std::nullopt;
}

// ---------------------------------------------------------------- layout

// The role of a child element. Only the first child of a fixed name counts, and only
// numbered elements within their parent's count are kept.
GridFileReader::Frame GridFileReader::ChildFrame(Frame& parent, std::string_view name) {
  static const struct {
    Role parent;
    const char* name;
    Role child;
  } kFixed[] = {
      {Role::kRoot, "grid", Role::kGrid},
      {Role::kGrid, "saveoptions", Role::kSaveOptions},
      {Role::kGrid, "design", Role::kDesign},
      {Role::kGrid, "content", Role::kContent},
      {Role::kDesign, "columns", Role::kColumns},
      {Role::kDesign, "rows", Role::kRows},
      {Role::kDesign, "options", Role::kOptions},
      {Role::kColumn, "index", Role::kColumnIndex},
      {Role::kColumn, "width", Role::kColumnWidth},
      {Role::kColumn, "buttonstyle", Role::kColumnButton},
      {Role::kColumn, "title", Role::kColumnTitle},
      {Role::kColumnTitle, "caption", Role::kColumnCaption},
      {Role::kContent, "cells", Role::kCells},
  };
  static_assert(std::size(kFixed) <= 32 && GridOptionCount <= 32);
  Frame child;
  child.record = parent.record;
  auto claim = [&](int bit) {
    const std::uint32_t mask = std::uint32_t{1} << bit;
    if (parent.seen & mask) return false;
    parent.seen |= mask;
    return true;
  };
  for (std::size_t i = 0; i < std::size(kFixed); ++i)
    if (kFixed[i].parent == parent.role && name == kFixed[i].name) {
      if (claim(static_cast<int>(i))) child.role = kFixed[i].child;
      return child;
    }
  long long n = -1;
  switch (parent.role) {
    case Role::kOptions:
      for (int o = 0; o < GridOptionCount; ++o)
        if (name == kGridOptionNames[o]) {
          if (claim(o)) {
            child.role = Role::kOption;
            child.option = o;
          }
          break;
        }
      break;
    case Role::kColumns:
      n = NumberAfter(name, "column", true);
      if (n >= 0 && n < parent.count) {
        child.role = Role::kColumn;
        child.record = file_.columns.size();
        file_.columns.push_back({n, {}, {}, {}, {}});
      }
      break;
    case Role::kRows:
      n = NumberAfter(name, "row", false);
      if (n >= 1 && n <= parent.count) {
        child.role = Role::kRow;
        child.count = n;
      }
      break;
    case Role::kCells:
      n = NumberAfter(name, "cell", false);
      if (n >= 1 && n <= parent.count) {
        child.role = Role::kCell;
        child.count = n;
      }
      break;
    default:
      break;
  }
  return child;
}

// Keeps what the layout reads from the element's attributes (in attrs_).
void GridFileReader::Take(const Frame& f) {
  switch (f.role) {
    case Role::kGrid:
      file_.version = Attr("version");
      break;
    case Role::kSaveOptions:
      file_.create = Attr("create");
      file_.content = Attr("content");
      break;
    case Role::kDesign:
      file_.columnCount = Attr("columncount");
      file_.rowCount = Attr("rowcount");
      file_.fixedCols = Attr("fixedcols");
      file_.fixedRows = Attr("fixedrows");
      file_.defaultColWidth = Attr("defaultcolwidth");
      file_.isDefaultColWidth = Attr("isdefaultcolwidth");
      file_.defaultRowHeight = Attr("defaultrowheight");
      file_.isDefaultRowHeight = Attr("isdefaultrowheight");
      file_.color = Attr("color");
      break;
    case Role::kColumns:
      file_.columnsEnabled = Attr("columnsenabled");
      file_.columnsCount = Attr("columncount");
      break;
    case Role::kColumnIndex:
      file_.columns[f.record].index = Attr("value");
      break;
    case Role::kColumnWidth:
      file_.columns[f.record].width = Attr("value");
      break;
    case Role::kColumnButton:
      file_.columns[f.record].buttonstyle = Attr("value");
      break;
    case Role::kColumnCaption:
      file_.columns[f.record].caption = Attr("value");
      break;
    case Role::kRows:
      file_.rowsCount = Attr("rowcount");
      break;
    case Role::kRow:
      file_.rows.push_back({f.count, Attr("index"), Attr("height")});
      break;
    case Role::kOption:
      file_.options[f.option] = Attr("value");
      break;
    case Role::kCells:
      file_.cellCount = Attr("cellcount");
      break;
    case Role::kCell:
      file_.cells.push_back(
          {f.count, IntOrMinusOne(Attr("column")), IntOrMinusOne(Attr("row")), Attr("text")});
      break;
    default:
      break;
  }
}

// At '<' of a start tag. The nesting is bounded so that a damaged file cannot run the
// recursion off the stack; the layout itself is six levels deep.
void GridFileReader::ReadElement(Frame& parent) {
  if (++depth_ > kMaxDepth) Fail("elements nested too deeply");
  ++p_;
  const std::string_view name = ReadName();
  Frame self;  // inside an element the layout does not use, nothing is looked at
  if (depth_ == 1) {
    self.role = Role::kRoot;
  } else if (parent.role != Role::kOther) {
    self = ChildFrame(parent, name);
  }
  ReadAttributes(name);
  Take(self);
  if (self.role == Role::kColumns) self.count = CountOf(file_.columnsCount);
  if (self.role == Role::kRows) self.count = CountOf(file_.rowsCount);
  if (self.role == Role::kCells) self.count = CountOf(file_.cellCount);
  if (At("/>")) {
    p_ += 2;
    --depth_;
    return;
  }
  ++p_;  // '>'
  // Content: text is not kept (this layout holds everything in attributes), but it is
  // checked so that a broken file does not pass as a good one.
  std::string scratch;
  for (;;) {
    if (Eof()) Fail("element <" + std::string(name) + "> not closed");
    char c = s_[p_];
    if (c == '<') {
      if (At("</")) {
        p_ += 2;
        std::string_view end = ReadName();
        if (end != name)
          Fail("</" + std::string(name) + "> expected, found </" + std::string(end) + ">");
        SkipSpace();
        if (Eof() || s_[p_] != '>') Fail("'>' expected");
        ++p_;
        --depth_;
        return;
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
        ReadElement(self);
      }
    } else if (c == '&') {
      scratch.clear();
      ReadReference(scratch);
    } else {
      ++p_;
    }
  }
}

GridFile GridFileReader::Read() {
  file_ = GridFile();
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
  SkipMisc();
  if (!At("<")) Fail("no root element");
  Frame document;
  ReadElement(document);
  SkipMisc();
  if (p_ < s_.size()) Fail("text after the root element");
  return std::move(file_);
}
