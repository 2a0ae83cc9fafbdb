// The Polyglot key constants. Not part of the public interface: use chess::polyglot_key.
#pragma once

#include <cstdint>

namespace chess::detail {

extern const std::uint64_t POLYGLOT_RANDOM[781];

} // namespace chess::detail
