#pragma once
// A list of text lines kept as one growing text, each line followed by a line feed, with
// the offset at which each line ends: the list costs little more than its bytes, and its
// text is at hand whole (what the log file holds, what the about window shows). A line may
// itself hold line breaks; the offsets still tell it from its neighbours.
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

  std::size_t Count() const { return ends_.size(); }
  // All lines, each followed by a line feed.
  const std::string& Text() const { return text_; }
  std::vector<std::string> Lines() const;

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // offset just past each line's line feed
};
