/*
 * Small text helpers: Pos and Copy count positions from 1 and answer 0 or an empty string when
 * nothing matches or the range lies outside the text; the others work on 0-based string_view
 * offsets.
 */
#include "TextUtil.h"

#include <charconv>

namespace text {

// Example: Pos("lo", "hello") finds offset 3 and returns 4. A miss returns 0, and so does an empty
// needle.
std::size_t Pos(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return 0;
  auto at = hay.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

// An index below 1 counts as 1, and the count is cut at the end of s: Copy("abcdef", 5, 10)
// returns "ef".
std::string Copy(std::string_view s, long long index, long long count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<long long>(s.size())) return {};
  auto start = static_cast<std::size_t>(index - 1);
  auto n = std::min<unsigned long long>(static_cast<unsigned long long>(count), s.size() - start);
  return std::string(s.substr(start, static_cast<std::size_t>(n)));
}

// Each match is searched for after the end of the previous one, so replaced text is never matched
// again: "aa" replaced by "b" in "aaa" gives "ba".
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t at = 0;
  while (true) {
    auto hit = s.find(from, at);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(s.substr(at));
  return out;
}

// Every byte from 0 to 32, space included, is trimmed from both ends; bytes 128 and above stay.
std::string TrimControl(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

bool Contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Accepts one optional sign and decimal digits that fill the whole view. Values past the int range
// and trailing text fail and leave out unchanged.
bool ParseInt32(std::string_view s, int& out) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // from_chars would take a second sign after the stripped one ("+-5").
    if (!s.empty() && s.front() == '-') return false;
  }
  if (s.empty()) return false;
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = value;
  return true;
}

}  // namespace text
