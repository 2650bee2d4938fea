#include "LineText.h"

#include <algorithm>

namespace {

// What is there and an eighth more: a growing log copies each byte a few times over its
// life and never holds much more than its own size. (The standard containers' own growth
// doubles, and a string's reserve rounds up to double as well.)
std::size_t GrownSize(std::size_t size, std::size_t needed, std::size_t least) {
  return std::max(needed, size + size / 8 + least);
}

void MakeRoom(std::string& text, std::size_t needed) {
  if (needed <= text.capacity()) return;
  std::string bigger;
  bigger.reserve(GrownSize(text.size(), needed, 4096));
  bigger.append(text);
  text.swap(bigger);
}

void MakeRoom(std::vector<std::size_t>& ends) {
  if (ends.size() < ends.capacity()) return;
  ends.reserve(GrownSize(ends.size(), ends.size() + 1, 64));
}

}  // namespace

bool LineText::InLineForm(std::string_view bytes) {
  return (bytes.empty() || bytes.back() == '\n') && bytes.find('\r') == std::string_view::npos;
}

LineText LineText::FromFileText(std::string bytes) {
  LineText lines;
  if (InLineForm(bytes)) {
    const auto count = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    lines.ends_.reserve(GrownSize(count, count, 64));
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
      lines.ends_.push_back(at + 1);
    lines.text_ = std::move(bytes);
    return lines;
  }
  // At most one byte more than the file: a last line gains its line feed.
  lines.text_.reserve(bytes.size() + 1);
  std::string::size_type start = 0, i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.Add(std::string_view(bytes).substr(start, i - start));
      i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < bytes.size()) lines.Add(std::string_view(bytes).substr(start));
  return lines;
}

void LineText::Add(std::string_view line) {
  MakeRoom(text_, text_.size() + line.size() + 1);
  text_.append(line);
  text_.push_back('\n');
  MakeRoom(ends_);
  ends_.push_back(text_.size());
}

std::vector<std::string> LineText::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(ends_.size());
  std::size_t start = 0;
  for (std::size_t end : ends_) {
    lines.emplace_back(text_, start, end - 1 - start);
    start = end;
  }
  return lines;
}
