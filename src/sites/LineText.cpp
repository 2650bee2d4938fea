#include "LineText.h"

#include <algorithm>

namespace {

// Room for what is there and an eighth more: a growing log copies each byte a few times
// over its life and never holds much more than its own size. (A string's own growth
// doubles, and its reserve rounds up to double as well; a fresh string's reserve does not.)
void MakeRoom(std::string& text, std::size_t needed) {
  if (needed <= text.capacity()) return;
  std::string bigger;
  bigger.reserve(std::max(needed, text.size() + text.size() / 8 + 4096));
  bigger.append(text);
  text.swap(bigger);
}

}  // namespace

bool LineText::InLineForm(std::string_view bytes) {
  return (bytes.empty() || bytes.back() == '\n') && bytes.find('\r') == std::string_view::npos;
}

LineText LineText::FromFileText(std::string bytes) {
  LineText lines;
  if (InLineForm(bytes)) {
    lines.count_ = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    lines.text_ = std::move(bytes);
    return lines;
  }
  // At most one byte more than the file: a last line gains its line feed.
  lines.text_.reserve(bytes.size() + 1);
  const std::string_view all(bytes);
  std::size_t start = 0, i = 0;
  while (i < all.size()) {
    const char c = all[i];
    if (c == '\r' || c == '\n') {
      lines.Add(all.substr(start, i - start));
      i += (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < all.size()) lines.Add(all.substr(start));
  return lines;
}

void LineText::Add(std::string_view line) {
  MakeRoom(text_, text_.size() + line.size() + 1);
  for (std::size_t at = line.find('\n'); at != std::string_view::npos; at = line.find('\n', at + 1))
    innerFeeds_.push_back(text_.size() + at);
  text_.append(line);
  text_.push_back('\n');
  ++count_;
}

std::vector<std::string> LineText::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(count_);
  auto inner = innerFeeds_.begin();
  std::size_t start = 0;
  for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) {
    if (inner != innerFeeds_.end() && *inner == at) {
      ++inner;  // inside a line: not its end
      continue;
    }
    lines.emplace_back(text_, start, at - start);
    start = at + 1;
  }
  return lines;
}
