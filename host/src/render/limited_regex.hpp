#pragma once
// The one way the host compiles a regular expression: RE2 with bounded memory, so that a pattern
// can never make the matcher grow without limit.

#include <memory>
#include <string_view>

#include <re2/re2.h>

#include "util/result.hpp"

namespace quillmere {

// Largest compiled form of a pattern, and largest cache of the lazily built automaton.
inline constexpr long long REGEX_COMPILED_SIZE_LIMIT = 0xA00000;
inline constexpr long long REGEX_AUTOMATON_CACHE_LIMIT = 0x500000;

// Case-sensitive, UTF-8, "." without line feed, "^"/"$" at the ends of the whole text.
// Fails with "Failed to create regex: " and RE2's description of the error.
Result<std::shared_ptr<const RE2>> build_limited_regex(std::string_view pattern);

}  // namespace quillmere
