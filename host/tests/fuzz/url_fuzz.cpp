// Any input either fails or gives a URL whose serialisation is printable ASCII, names the same
// scheme and host, and parses to itself.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "util/url.hpp"

namespace {

// Prints which property failed together with the whole serialisation, then aborts, so the fuzzer
// records the input as a crash. A check that holds returns at once.
void check(bool holds, const char* what, std::string_view href) {
  if (holds) return;
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(href.size()), href.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace url = quillmere::url;
  // The fuzzer's bytes are read as characters of any value, including bytes outside ASCII.
  const auto parsed = url::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  // A rejected input is an accepted outcome; only a successful parse is checked further.
  if (!parsed) return 0;
  const std::string_view href = parsed->href();
  for (char c : href) check(c >= 0x20 && c <= 0x7E, "serialisation is not printable ASCII", href);
  // scheme_end + 1 covers the colon. For the scheme "http" the check needs scheme_end to be 4, so
  // the first five characters read "http:".
  check(href.substr(0, parsed->scheme_end + 1) == std::string(parsed->scheme()) + ":",
        "scheme is not the serialisation's start", href);
  for (char c : parsed->scheme()) check(!(c >= 'A' && c <= 'Z'), "scheme not lower-case", href);
  const auto again = url::parse(href);
  check(again.has_value(), "serialisation does not parse", href);
  check(again->href() == href, "serialisation does not parse to itself", href);
  check(again->scheme() == parsed->scheme() && again->host() == parsed->host(),
        "serialisation parses to another scheme or host", href);
  return 0;
}
