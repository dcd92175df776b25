/*
 * Handles the text of scope names and patterns. It finds capture references such as "$1" or
 * "${2:/upcase}" in a name and replaces them with the text the match captured. It also escapes
 * captured text so that it can stand inside a regular expression. reference_at is the only parser
 * of references and serves both the test and the rewrite; case changes go through ICU with the
 * root locale, and escaping walks the text one UTF-8 character at a time.
 */
#include "render/highlight/scope_text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quillmere::highlight {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct CaptureReference {
  // Byte count from the '$' to the reference's last character, so the caller can skip the whole
  // reference.
  std::size_t length = 0;  // 0: no reference here
  std::size_t group = 0;
  std::string_view command;  // "downcase", "upcase" or empty
};

// Accepts '$' followed by digits, or "${" followed by digits and then ":/downcase}" or
// ":/upcase}"; a plain "${1}" is not a reference. For example, "${2:/upcase}" at 0 gives length 12
// and group 2.
CaptureReference reference_at(std::string_view name, std::size_t at) {
  if (name[at] != '$' || at + 1 >= name.size()) return {};
  std::size_t i = at + 1;
  if (is_digit(name[i])) {
    while (i < name.size() && is_digit(name[i])) ++i;
    return {i - at, parse_group_number(name.substr(at + 1, i - at - 1)), {}};
  }
  if (name[i] != '{') return {};
  std::size_t digits = ++i;
  while (i < name.size() && is_digit(name[i])) ++i;
  if (i == digits) return {};
  std::size_t group = parse_group_number(name.substr(digits, i - digits));
  for (std::string_view command : {std::string_view("downcase"), std::string_view("upcase")}) {
    std::string form = ":/" + std::string(command) + "}";
    if (name.substr(i, form.size()) == form) return {i + form.size() - at, group, command};
  }
  return {};
}

// Uses ICU's root locale, so no language-specific casing applies; the result may differ in byte
// length from the input.
std::string change_case(std::string_view text, std::string_view command) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (command == "downcase") unicode.toLower(icu::Locale::getRoot());
  if (command == "upcase") unicode.toUpper(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// JavaScript's \s: ASCII white space and the Unicode space separators, line and paragraph
// separators and the byte-order mark.
bool is_js_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

// Reads the sequence length from the lead byte; a continuation byte or an invalid byte counts as
// 1, so the walk always moves forward.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xe) return 3;
  if ((lead >> 3) == 0x1e) return 4;
  return 1;
}

// Combines the payload bits of the given number of bytes without checking that the following bytes
// are continuation bytes.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  switch (length) {
    case 2: return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    case 3: return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    case 4: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) | (byte(3) & 0x3f);
    default: return byte(0);
  }
}

}  // namespace

std::string_view captured_text(std::string_view line, const CaptureSpan& span) {
  // A group that took no part in the match sits at the line's end and gives empty text; an end
  // past the line is clipped.
  if (span.start >= line.size() || span.end <= span.start) return {};
  return line.substr(span.start, std::min(span.end, line.size()) - span.start);
}

// Expects only digits, and caps the result at 100000 so that a long run cannot overflow; "999999"
// gives 100000.
std::size_t parse_group_number(std::string_view digits) {
  std::size_t number = 0;
  for (char c : digits) {
    number = number * 10 + static_cast<std::size_t>(c - '0');
    if (number > 100000) return 100000;
  }
  return number;
}

bool has_capture_references(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (reference_at(name, i).length) return true;
  }
  return false;
}

std::string replace_captures(std::string_view name, std::string_view line, const std::vector<CaptureSpan>& captures) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    CaptureReference reference = reference_at(name, i);
    if (!reference.length) {
      out.push_back(name[i++]);
      continue;
    }
    if (reference.group < captures.size()) {
      std::string_view text = captured_text(line, captures[reference.group]);
      while (!text.empty() && text.front() == '.') text.remove_prefix(1);
      out += reference.command.empty() ? std::string(text) : change_case(text, reference.command);
    } else {
      // A reference to a group that the match lacks stays in the name as written.
      out.append(name.substr(i, reference.length));
    }
    i += reference.length;
  }
  return out;
}

std::string escape_regex_characters(std::string_view text) {
  static constexpr std::string_view special = "-\\{}*+?|^$.,[]()#";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // The min keeps a sequence cut short at the text's end from reading past it.
    std::size_t length = std::min(utf8_length(static_cast<unsigned char>(text[i])), text.size() - i);
    char32_t c = decode_at(text, i, length);
    if ((length == 1 && special.find(text[i]) != std::string_view::npos) || is_js_space(c)) out.push_back('\\');
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace quillmere::highlight
