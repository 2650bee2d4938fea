#pragma once
// Reads the grid's XML save layout in one pass over the text, without building a document
// tree: it keeps the few design values the table is built from and one flat record per
// column, row-height and cell element, in file order. Work and memory grow with the file's
// size only; no count that the file states is used to size anything here.
//
// The reader is tolerant in the ways files of earlier runs need: a raw '<' and raw control
// characters inside attribute values are accepted; tab, LF and CR in a value read as one
// blank each (CR LF as one). Where the layout names an element by its path, the first
// element of that name counts, as with any lookup of a child by name.
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "StringGrid.h"

// A file that cannot be read as a grid file: not well-formed, or stating sizes it cannot
// back. LoadAddonDB puts the file's path in front of the message.
class DamagedGridFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An attribute's value as read, or nothing when the attribute is missing.
using XmlValue = std::optional<std::string_view>;

struct GridFileColumn {
  long long number = 0;  // N of the element columnN
  XmlValue index, width, buttonstyle, caption;
};

struct GridFileRow {
  long long number = 0;  // J of rowJ
  XmlValue index, height;
};

struct GridFileCell {
  long long number = 0;  // J of cellJ
  int column = -1, row = -1;  // -1 when missing or not a number
  XmlValue text;
};

struct GridFile {
  XmlValue version;                     // grid
  XmlValue create, content;             // grid/saveoptions (its position part is not read)
  XmlValue columnCount, rowCount, fixedCols, fixedRows, defaultColWidth, isDefaultColWidth,
      defaultRowHeight, isDefaultRowHeight, color;  // grid/design
  XmlValue columnsEnabled, columnsCount;            // grid/design/columns
  XmlValue rowsCount;                               // grid/design/rows
  XmlValue options[GridOptionCount];                // grid/design/options/<name>/value
  XmlValue cellCount;                               // grid/content/cells
  // Only elements whose number lies within their parent's count (columns: 0 to count - 1,
  // rows and cells: 1 to count); in file order, duplicates included.
  std::vector<GridFileColumn> columns;
  std::vector<GridFileRow> rows;
  std::vector<GridFileCell> cells;
};

class GridFileReader {
 public:
  // The views in the result point into text and into this reader; both must outlive
  // their use.
  explicit GridFileReader(std::string_view text) : s_(text) {}
  GridFileReader(const GridFileReader&) = delete;
  GridFileReader& operator=(const GridFileReader&) = delete;

  // Throws DamagedGridFile ("XML error at line L, column C: ...") when the text is not
  // well-formed.
  GridFile Read();

 private:
  enum class Role : std::uint8_t;
  struct Frame;

  [[noreturn]] void Fail(const std::string& what) const;
  bool At(std::string_view t) const { return s_.compare(p_, t.size(), t) == 0; }
  bool Eof() const { return p_ >= s_.size(); }
  void SkipSpace();
  void SkipPast(std::string_view end, const char* what);
  void SkipMisc();
  void SkipComment();
  void SkipDoctype();
  std::string_view ReadName();
  void ReadReference(std::string& out);
  std::string_view ReadAttrValue();
  void ReadAttributes(std::string_view element);
  XmlValue Attr(std::string_view name) const;
  Frame ChildFrame(Frame& parent, std::string_view name);
  void Take(const Frame& frame);
  void ReadElement(Frame& parent);

  static constexpr int kMaxDepth = 256;
  std::string_view s_;
  std::size_t p_ = 0;
  int depth_ = 0;
  std::vector<std::pair<std::string_view, std::string_view>> attrs_;  // of the current tag
  std::vector<std::string_view> names_;  // their names sorted, for a long tag's check
  std::deque<std::string> store_;  // decoded values; a deque keeps their addresses
  GridFile file_;
};
