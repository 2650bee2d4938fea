#pragma once
// A list of text lines kept as one growing text, each line followed by a line feed: the list
// costs little more than its bytes, and its text is at hand whole (what the log file holds,
// what the about window shows). A line may itself hold line feeds; the few that do are
// noted, so that they still read back as one line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineText {
 public:
  LineText() = default;

  // The lines of a file's text: CR, LF and CR LF each end a line, and a last line without
  // an ending still counts. Bytes that are already in this list's form (InLineForm) are
  // taken over without a copy.
  static LineText FromFileText(std::string bytes);
  // Every line ended by one LF and no CR anywhere: the text of the lines it splits into.
  static bool InLineForm(std::string_view bytes);

  void Add(std::string_view line);

  // All lines, each followed by a line feed.
  const std::string& Text() const { return text_; }
  std::vector<std::string> Lines() const;

 private:
  std::string text_;
  std::size_t count_ = 0;
  std::vector<std::size_t> innerFeeds_;  // offsets of line feeds inside a line, ascending
};
