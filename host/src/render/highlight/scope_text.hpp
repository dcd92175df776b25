#pragma once
// Text helpers of the tokenizer: "$1"-style capture references in scope names, and the escaping
// of captured text that is put into an end or while pattern.

#include <string>
#include <string_view>
#include <vector>

#include "render/highlight/onig_scanner.hpp"

namespace quillmere::highlight {

std::string_view captured_text(std::string_view line, const CaptureSpan& span);

// Digits to a group number; numbers too large for any grammar saturate.
std::size_t parse_group_number(std::string_view digits);

// Whether a name holds "$N" or "${N:/downcase}" / "${N:/upcase}".
bool has_capture_references(std::string_view name);

// Each reference replaced by its capture's text without leading dots, case changed on request;
// a reference to a group the match does not have stays as written.
std::string replace_captures(std::string_view name, std::string_view line, const std::vector<CaptureSpan>& captures);

// Backslash before every character that is special in a pattern, and before white space.
std::string escape_regex_characters(std::string_view text);

}  // namespace quillmere::highlight
