#pragma once
// URLs parsed as the WHATWG URL Standard's basic URL parser does (no base URL, UTF-8 only).
// A parsed URL is kept as its serialisation plus where its scheme and host sit in it, so a
// parse writes one string and the parts are views into it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::url {

struct Url {
  std::string serialization;
  std::size_t scheme_end = 0;  // the scheme is serialization[0, scheme_end), before the ':'
  std::size_t host_begin = 0;  // the serialised host; begin == end when there is none
  std::size_t host_end = 0;

  // Lower-cased, without the ':'.
  std::string_view scheme() const { return std::string_view(serialization).substr(0, scheme_end); }
  // Domains in ASCII (Punycode) form, IPv4 dotted, IPv6 in brackets; empty when none.
  std::string_view host() const {
    return std::string_view(serialization).substr(host_begin, host_end - host_begin);
  }
  const std::string& href() const { return serialization; }
};

// The URL that input names on its own, or nothing when it is no absolute URL (no scheme,
// a relative reference, an invalid host or port).
[[nodiscard]] std::optional<Url> parse(std::string_view input);

}  // namespace quillmere::url
