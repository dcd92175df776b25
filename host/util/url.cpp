#include "util/url.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "util/ascii_case.hpp"
#include "util/utf8_text.hpp"

namespace quillmere::url {
namespace {

using namespace std::string_view_literals;

// ---- Characters ----

constexpr bool is_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
constexpr int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
constexpr bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
constexpr bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
constexpr bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_scheme_char(char c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}
constexpr bool is_slash(char c, bool special) { return c == '/' || (special && c == '\\'); }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// ---- Percent-encode sets: a table for ASCII; every other byte is always encoded ----

using CodePointSet = std::array<bool, 128>;

constexpr CodePointSet adding(CodePointSet set, std::string_view more) {
  for (char c : more) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr CodePointSet c0_controls() {
  CodePointSet set{};
  for (int c = 0; c < 0x20; ++c) set[c] = true;
  set[0x7F] = true;
  return set;
}

constexpr CodePointSet kC0ControlSet = c0_controls();
constexpr CodePointSet kFragmentSet = adding(kC0ControlSet, " \"<>`");
constexpr CodePointSet kQuerySet = adding(kC0ControlSet, " \"#<>");
constexpr CodePointSet kSpecialQuerySet = adding(kQuerySet, "'");
constexpr CodePointSet kPathSet = adding(kQuerySet, "?^`{}");
constexpr CodePointSet kUserinfoSet = adding(kPathSet, "/:;=@[\\]|");

// Code points that would end or split a host; domains also refuse the ones DNS cannot carry.
constexpr CodePointSet kForbiddenHost = adding(CodePointSet{}, "\0\t\n\r #/:<>?@[\\]^|"sv);
constexpr CodePointSet kForbiddenDomain = adding(kC0ControlSet, " #/:<>?@[\\]^|%");

bool contains_any(std::string_view text, const CodePointSet& set) {
  return std::any_of(text.begin(), text.end(),
                     [&](char c) { return is_ascii(c) && set[static_cast<unsigned char>(c)]; });
}

// ---- UTF-8 and percent-encoding ----

void append_percent_encoded_byte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Appends text with the ASCII bytes of set and every non-ASCII byte percent-encoded. Input that
// is not UTF-8 is read as a browser reads it, with U+FFFD for each ill-formed sequence.
void append_percent_encoded(std::string& out, std::string_view text, const CodePointSet& set) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run_end = i;
    while (run_end < text.size() && is_ascii(text[run_end]) &&
           !set[static_cast<unsigned char>(text[run_end])]) {
      ++run_end;
    }
    out.append(text, i, run_end - i);
    i = run_end;
    if (i == text.size()) break;
    if (is_ascii(text[i])) {
      append_percent_encoded_byte(out, static_cast<unsigned char>(text[i++]));
      continue;
    }
    const utf8::Sequence sequence = utf8::sequence_at(text, i);
    if (sequence.is_valid) {
      for (std::size_t k = 0; k < sequence.length; ++k) {
        append_percent_encoded_byte(out, static_cast<unsigned char>(text[i + k]));
      }
    } else {
      out += "%EF%BF%BD";
    }
    i += sequence.length;
  }
}

std::string percent_decoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) &&
        is_hex_digit(text[i + 2])) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

void append_decimal(std::string& out, unsigned value) {
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// ---- IPv4 ----

// Numbers only need comparing with 2^32, so larger ones are held at this bound.
constexpr std::uint64_t kIpv4NumberBound = std::uint64_t{1} << 40;

// Decimal, "0x" hexadecimal or leading-zero octal; "0x" alone is 0, an empty text no number.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] | 0x20) == 'x') {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const bool is_radix_digit = radix == 16 ? is_hex_digit(c)
                                : radix == 10 ? is_digit(c)
                                              : (c >= '0' && c <= '7');
    if (!is_radix_digit) return std::nullopt;
    value = std::min(value * radix + static_cast<unsigned>(hex_value(c)), kIpv4NumberBound);
  }
  return value;
}

std::string_view last_label(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::size_t dot = host.rfind('.');
  return dot == std::string_view::npos ? host : host.substr(dot + 1);
}

// A domain whose last label is a number is read as an IPv4 address, or refused.
bool ends_in_a_number(std::string_view host) {
  const std::string_view last = last_label(host);
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_digit(c); })) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    if (count == numbers.size()) return std::nullopt;
    const auto number = parse_ipv4_number(host.substr(start, dot - start));
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // The last number fills the bytes that the parts before it leave.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    append_decimal(out, (address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
}

// ---- IPv6 ----

using Ipv6Address = std::array<std::uint16_t, 8>;

// The URL Standard's IPv6 parser, over the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto at_end = [&] { return p >= input.size(); };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (!at_end()) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !at_end() && is_hex_digit(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (!at_end() && at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0 || piece > 6) return std::nullopt;
      p -= length;
      int numbers_seen = 0;
      while (!at_end()) {
        if (numbers_seen > 0) {
          if (at(p) != '.' || numbers_seen == 4) return std::nullopt;
          ++p;
        }
        if (at_end() || !is_digit(at(p))) return std::nullopt;
        int number = -1;
        while (!at_end() && is_digit(at(p))) {
          const int digit = at(p) - '0';
          if (number == 0) return std::nullopt;
          number = number == -1 ? digit : number * 10 + digit;
          if (number > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + number);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!at_end() && at(p) == ':') {
      ++p;
      if (at_end()) return std::nullopt;
    } else if (!at_end()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces, the first longest run of two or more zero pieces written as "::".
void append_ipv6(std::string& out, const Ipv6Address& address) {
  int compress = -1;
  int longest = 1;
  for (int i = 0; i < 8;) {
    int run_end = i;
    while (run_end < 8 && address[run_end] == 0) ++run_end;
    if (run_end - i > longest) {
      longest = run_end - i;
      compress = i;
    }
    i = std::max(run_end, i + 1);
  }
  out += '[';
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, address[i], 16).ptr;
    out.append(digits, end);
    if (i != 7) out += ':';
  }
  out += ']';
}

// ---- Domains ----

// Null when ICU cannot open it (its data missing): then every host that needs it is refused.
const UIDNA* uts46() {
  // Opened once and kept for the life of the process, so that no thread sees it closed at exit;
  // one UIDNA may serve every thread. Non-transitional with the bidi and joiner checks, as the
  // URL Standard asks; its hyphen and DNS-length checks are off, and ICU's STD3 rules stay off.
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* opened = uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return idna;
}

// The errors of the checks that the URL Standard turns off (CheckHyphens, VerifyDnsLength).
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool append_uts46_ascii(std::string& out, std::string_view domain) {
  // ICU counts in int32_t; a punycoded label can grow to a few times its UTF-8 length.
  if (domain.size() > INT32_MAX / 8 || uts46() == nullptr) return false;
  const std::size_t begin = out.size();
  auto capacity = static_cast<std::int32_t>(domain.size() * 2 + 32);
  for (;;) {
    out.resize(begin + static_cast<std::size_t>(capacity));
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        uidna_nameToASCII_UTF8(uts46(), domain.data(), static_cast<std::int32_t>(domain.size()),
                               out.data() + begin, capacity, &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = length;
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return false;
    out.resize(begin + static_cast<std::size_t>(length));
    return true;
  }
}

bool has_punycode_label(std::string_view domain) {
  for (std::size_t start = 0; start <= domain.size();) {
    const std::size_t dot = std::min(domain.find('.', start), domain.size());
    const std::string_view label = domain.substr(start, dot - start);
    if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
        label[2] == '-' && label[3] == '-') {
      return true;
    }
    start = dot + 1;
  }
  return false;
}

// The host of a special URL: percent-decoded, then to ASCII by UTS #46, then read as IPv4
// when it ends in a number.
bool append_domain_host(std::string& out, std::string_view text) {
  std::string decoded;
  std::string_view domain = text;
  if (text.find('%') != std::string_view::npos) {
    decoded = percent_decoded(text);
    domain = decoded;
  }
  const std::size_t begin = out.size();
  if (std::all_of(domain.begin(), domain.end(), [](char c) { return is_ascii(c); }) && !has_punycode_label(domain)) {
    // For such names UTS #46 only lower-cases; ICU need not be asked.
    out.resize(begin + domain.size());
    std::transform(domain.begin(), domain.end(), out.begin() + static_cast<std::ptrdiff_t>(begin),
                   [](char c) { return to_ascii_lower(c); });
  } else if (!append_uts46_ascii(out, domain)) {
    return false;
  }
  const std::string_view ascii = std::string_view(out).substr(begin);
  if (ascii.empty() || contains_any(ascii, kForbiddenDomain)) return false;
  if (!ends_in_a_number(ascii)) return true;
  const auto address = parse_ipv4(ascii);
  if (!address) return false;
  out.resize(begin);
  append_ipv4(out, *address);
  return true;
}

bool append_host(std::string& out, std::string_view text, bool special) {
  if (!text.empty() && text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return false;
    const auto address = parse_ipv6(text.substr(1, text.size() - 2));
    if (!address) return false;
    append_ipv6(out, *address);
    return true;
  }
  if (special) return append_domain_host(out, text);
  // An opaque host: kept as written, controls and non-ASCII percent-encoded.
  if (contains_any(text, kForbiddenHost)) return false;
  append_percent_encoded(out, text, kC0ControlSet);
  return true;
}

// ---- The parser ----

struct Scheme {
  std::string_view name;
  int default_port;  // -1: none
};

constexpr std::array<Scheme, 6> kSpecialSchemes{{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}, {"file", -1}}};

// Parsing runs front to back over the cleaned input and writes the serialisation as it goes;
// only ".." segments and the "/." of a path that could pass for an authority rewrite it.
struct Parser {
  std::string_view input;
  std::size_t pos = 0;
  Url url;
  bool special = false;
  bool file = false;
  int default_port = -1;
  std::size_t path_begin = 0;

  std::string& out() { return url.serialization; }
  bool at_end() const { return pos >= input.size(); }
  bool at_slash() const { return !at_end() && is_slash(input[pos], special); }
  // Where the authority or the path segment starting at from ends.
  std::size_t find_segment_end(std::size_t from) const {
    std::size_t end = from;
    while (end < input.size() && !is_slash(input[end], special) && input[end] != '?' &&
           input[end] != '#') {
      ++end;
    }
    return end;
  }
};

bool parse_scheme(Parser& p) {
  const std::string_view input = p.input;
  if (input.empty() || !is_alpha(input[0])) return false;
  std::size_t end = 1;
  while (end < input.size() && is_scheme_char(input[end])) ++end;
  if (end == input.size() || input[end] != ':') return false;
  p.out().resize(end);
  std::transform(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(end), p.out().begin(),
                 [](char c) { return to_ascii_lower(c); });
  p.url.scheme_end = end;
  for (const Scheme& special : kSpecialSchemes) {
    if (p.out() == special.name) {
      p.special = true;
      p.file = special.name == "file";
      p.default_port = special.default_port;
    }
  }
  p.out() += ':';
  p.pos = end + 1;
  p.url.host_begin = p.url.host_end = p.out().size();
  return true;
}

// Removes the last path segment, but never a file URL's drive letter.
void shorten_path(Parser& p) {
  const std::string_view path = std::string_view(p.out()).substr(p.path_begin);
  if (path.empty()) return;
  const std::size_t last = path.rfind('/');
  if (p.file && last == 0 && is_normalized_windows_drive_letter(path.substr(1))) return;
  p.out().resize(p.path_begin + last);
}

bool is_encoded_dot(std::string_view s) {
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e';
}
bool is_single_dot_segment(std::string_view s) { return s == "." || is_encoded_dot(s); }
bool is_double_dot_segment(std::string_view s) {
  switch (s.size()) {
    case 2: return s == "..";
    case 4: return (s[0] == '.' && is_encoded_dot(s.substr(1))) ||
                   (is_encoded_dot(s.substr(0, 3)) && s[3] == '.');
    case 6: return is_encoded_dot(s.substr(0, 3)) && is_encoded_dot(s.substr(3));
    default: return false;
  }
}

// Path segments up to the query, the fragment or the end, each written as "/" + segment.
void parse_path(Parser& p) {
  std::string& out = p.out();
  for (;;) {
    const std::size_t segment_begin = out.size();
    out += '/';
    const std::size_t end = p.find_segment_end(p.pos);
    append_percent_encoded(out, p.input.substr(p.pos, end - p.pos), kPathSet);
    p.pos = end;
    const bool more = p.at_slash();
    const std::string_view segment = std::string_view(out).substr(segment_begin + 1);
    if (is_double_dot_segment(segment)) {
      out.resize(segment_begin);
      shorten_path(p);
      if (!more) out += '/';
    } else if (is_single_dot_segment(segment)) {
      out.resize(segment_begin);
      if (!more) out += '/';
    } else if (p.file && segment_begin == p.path_begin && is_windows_drive_letter(segment)) {
      out[segment_begin + 2] = ':';
    }
    if (!more) return;
    ++p.pos;
  }
}

void parse_opaque_path(Parser& p) {
  const auto stop = std::find_if(p.input.begin() + static_cast<std::ptrdiff_t>(p.pos),
                                 p.input.end(), [](char c) { return c == '?' || c == '#'; });
  const auto end = static_cast<std::size_t>(stop - p.input.begin());
  std::string_view path = p.input.substr(p.pos, end - p.pos);
  // A space just before the query or fragment is encoded, so that the serialisation keeps it
  // when it is parsed again.
  const bool space_before_query = end < p.input.size() && !path.empty() && path.back() == ' ';
  if (space_before_query) path.remove_suffix(1);
  append_percent_encoded(p.out(), path, kC0ControlSet);
  if (space_before_query) p.out() += "%20";
  p.pos = end;
}

void parse_query_and_fragment(Parser& p) {
  std::string& out = p.out();
  if (!p.at_end() && p.input[p.pos] == '?') {
    const std::size_t end = std::min(p.input.find('#', p.pos), p.input.size());
    out += '?';
    append_percent_encoded(out, p.input.substr(p.pos + 1, end - p.pos - 1),
                           p.special ? kSpecialQuerySet : kQuerySet);
    p.pos = end;
  }
  if (!p.at_end()) {
    out += '#';
    append_percent_encoded(out, p.input.substr(p.pos + 1), kFragmentSet);
  }
}

void parse_path_start(Parser& p) {
  p.path_begin = p.out().size();
  if (p.at_slash()) {
    ++p.pos;
    parse_path(p);
  } else if (p.special) {
    parse_path(p);  // a special URL's path is never empty
  }
}

bool append_port(Parser& p, std::string_view digits) {
  if (digits.empty()) return true;
  unsigned port = 0;
  for (char c : digits) {
    if (!is_digit(c)) return false;
    port = port * 10 + static_cast<unsigned>(c - '0');
    if (port > 65535) return false;
  }
  if (static_cast<int>(port) == p.default_port) return true;
  p.out() += ':';
  append_decimal(p.out(), port);
  return true;
}

// "//" [userinfo "@"] host [":" port], then the path.
bool parse_authority(Parser& p) {
  std::string& out = p.out();
  out += "//";
  const std::size_t end = p.find_segment_end(p.pos);
  std::string_view authority = p.input.substr(p.pos, end - p.pos);
  // The last "@" ends the user info, so a user name or password may hold "@" itself.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = std::min(userinfo.find(':'), userinfo.size());
    const std::size_t credentials_begin = out.size();
    append_percent_encoded(out, userinfo.substr(0, colon), kUserinfoSet);
    if (colon + 1 < userinfo.size()) {
      out += ':';
      append_percent_encoded(out, userinfo.substr(colon + 1), kUserinfoSet);
    }
    if (out.size() != credentials_begin) out += '@';
    authority.remove_prefix(at + 1);
    if (authority.empty()) return false;
  }
  std::size_t colon = 0;
  for (bool in_brackets = false; colon < authority.size(); ++colon) {
    const char c = authority[colon];
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
    if (c == ':' && !in_brackets) break;
  }
  const std::string_view host = authority.substr(0, colon);
  if (host.empty() && (p.special || colon < authority.size())) return false;
  p.url.host_begin = out.size();
  if (!append_host(out, host, p.special)) return false;
  p.url.host_end = out.size();
  if (colon < authority.size() && !append_port(p, authority.substr(colon + 1))) return false;
  p.pos = end;
  parse_path_start(p);
  return true;
}

// "file:" always gets a host, empty unless one is named; "localhost" is the same as none.
bool parse_file(Parser& p) {
  std::string& out = p.out();
  out += "//";
  p.url.host_begin = p.url.host_end = out.size();
  p.path_begin = out.size();
  if (!p.at_slash()) {
    parse_path(p);
    return true;
  }
  ++p.pos;
  if (!p.at_slash()) {
    parse_path(p);
    return true;
  }
  ++p.pos;
  const std::size_t end = p.find_segment_end(p.pos);
  const std::string_view host = p.input.substr(p.pos, end - p.pos);
  // "file://C:/x" names a drive, not a host: the drive letter starts the path.
  if (is_windows_drive_letter(host)) {
    parse_path(p);
    return true;
  }
  if (!host.empty()) {
    if (!append_host(out, host, true)) return false;
    if (std::string_view(out).substr(p.url.host_begin) == "localhost") {
      out.resize(p.url.host_begin);
    }
    p.url.host_end = out.size();
  }
  p.pos = end;
  parse_path_start(p);
  return true;
}

bool parse_after_scheme(Parser& p) {
  if (p.file) return parse_file(p);
  if (p.special) {
    while (p.at_slash()) ++p.pos;
    return parse_authority(p);
  }
  if (p.input.substr(p.pos).starts_with("//")) {
    p.pos += 2;
    return parse_authority(p);
  }
  if (!p.input.substr(p.pos).starts_with("/")) {
    parse_opaque_path(p);
    return true;
  }
  ++p.pos;
  p.path_begin = p.out().size();
  parse_path(p);
  // Without a host, a path starting with an empty segment would read back as an authority.
  if (std::string_view(p.out()).substr(p.path_begin).starts_with("//")) {
    p.out().insert(p.path_begin, "/.");
  }
  return true;
}

std::string_view trimmed(std::string_view input) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  return input;
}

}  // namespace

std::optional<Url> parse(std::string_view input) {
  input = trimmed(input);
  std::string without_tabs;
  if (std::any_of(input.begin(), input.end(), [](char c) { return is_tab_or_newline(c); })) {
    without_tabs.reserve(input.size());
    std::copy_if(input.begin(), input.end(), std::back_inserter(without_tabs),
                 [](char c) { return !is_tab_or_newline(c); });
    input = without_tabs;
  }
  Parser p;
  p.input = input;
  p.out().reserve(input.size() + 8);
  if (!parse_scheme(p) || !parse_after_scheme(p)) return std::nullopt;
  parse_query_and_fragment(p);
  return std::move(p.url);
}

}  // namespace quillmere::url
