// Small text helpers shared by the PGN units. Not part of the public interface.
#pragma once

#include <string>
#include <string_view>

namespace chess::detail {

// Without leading and trailing white space.
std::string_view trim(std::string_view s);
// CR LF and lone CR become LF.
std::string normalize_newlines(std::string_view s);
// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

} // namespace chess::detail
