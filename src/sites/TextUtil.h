#pragma once
// Small byte-string helpers with the 1-based position rules the readers are written in.
#include <string>
#include <string_view>

namespace text {

// Position (from 1) of the first occurrence of needle in hay; 0 when there is none.
std::size_t Pos(std::string_view needle, std::string_view hay);

// count bytes of s from 1-based index: an index below 1 counts as 1, a count reaching past
// the end stops at the end, a count of zero or less gives the empty text.
std::string Copy(std::string_view s, long long index, long long count);

// Every occurrence of from (left to right, without overlap) replaced by to.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// Bytes of code 0 to 32 removed at both ends.
std::string TrimControl(std::string_view s);

bool Contains(std::string_view hay, std::string_view needle);
bool StartsWith(std::string_view s, std::string_view prefix);

// Decimal 32-bit integer; false when s is not one (no blanks, optional sign).
bool ParseInt32(std::string_view s, int& out);

}  // namespace text
