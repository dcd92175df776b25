/*
 * Tests the URL parser in two ways. One set of cases comes from the web-platform URL test data
 * that the setup script installs. The other is a table of cases that link opening and image source
 * checks depend on. Every input that parses must match the expected href, scheme and host, and its
 * href must parse again to the same href. Inputs marked as failures must not parse. Cases resolved
 * against a base other than about:blank are counted and left out.
 */
#include "util/url.hpp"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <iostream>
#include <map>
#include <string>

namespace quillmere::url {
namespace {

// The web-platform-tests URL cases, as Debian 12 ships them with the Rust url crate 2.3.1
// (librust-url-dev, named by scripts/apt-packages.txt).
constexpr const char* web_platform_url_cases = "/usr/share/cargo/registry/url-2.3.1/tests/urltestdata.json";

// This copy of the cases predates the standard's adding "^" to the path percent-encode set.
const std::map<std::string_view, std::string_view> kNewerExpectations = {
    {"foo://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
     "foo://host/%20!%22$%&'()*+,-./:;%3C=%3E@[\\]%5E_%60%7B|%7D~"},
    {"wss://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
     "wss://host/%20!%22$%&'()*+,-./:;%3C=%3E@[/]%5E_%60%7B|%7D~"},
};

// Against the base "about:blank" only a fragment resolves: it joins the base's opaque path.
std::optional<Url> parse_against_about_blank(std::string_view input) {
  // Bytes of 0x20 or below at the start are skipped, so an input like "  #x" still counts as a
  // fragment. The fragment is then appended to about:blank, giving about:blank#x.
  std::size_t start = 0;
  while (start < input.size() && static_cast<unsigned char>(input[start]) <= 0x20) ++start;
  if (start < input.size() && input[start] == '#') {
    return parse("about:blank" + std::string(input.substr(start)));
  }
  // Any other input is parsed alone. A relative reference fails here, as it does against
  // about:blank, whose opaque path takes no relative references.
  return parse(input);
}

TEST(UrlParse, passes_the_web_platform_tests_cases_without_a_base) {
  simdjson::dom::parser json;
  simdjson::dom::array cases;
  // The read fails when the file is missing or is not a JSON array, and the assertion ends the
  // test with the hint to run setup.
  ASSERT_EQ(json.load(web_platform_url_cases).get_array().get(cases), simdjson::SUCCESS)
      << web_platform_url_cases << " is missing: run scripts/setup.sh";
  int checked = 0;
  int with_other_base = 0;
  for (simdjson::dom::element item : cases) {
    simdjson::dom::object test;
    if (item.get_object().get(test) != simdjson::SUCCESS) continue;  // a comment line
    const std::string_view input = test["input"].get_string().value();
    simdjson::dom::element base;
    // A base that is absent or JSON null counts as no base.
    const bool has_base = test["base"].get(base) == simdjson::SUCCESS && !base.is_null();
    if (has_base && base.get_string().value() != "about:blank") {
      ++with_other_base;
      continue;
    }
    ++checked;
    SCOPED_TRACE(testing::Message() << "input: \"" << input << "\"");
    const auto url = has_base ? parse_against_about_blank(input) : parse(input);
    bool failure = false;
    // A case without a failure key leaves failure false and is checked as a success.
    if (test["failure"].get(failure) == simdjson::SUCCESS && failure) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    // For the two inputs in kNewerExpectations, the expected href comes from that map, where ^ is
    // percent-encoded as %5E, instead of from the file.
    const auto newer = kNewerExpectations.find(input);
    EXPECT_EQ(url->href(), newer != kNewerExpectations.end() ? newer->second
                                                              : test["href"].get_string().value());
    // The JSON protocol field includes the trailing colon and scheme() does not, hence the
    // appended ':'.
    EXPECT_EQ(std::string(url->scheme()) + ":", test["protocol"].get_string().value());
    EXPECT_EQ(url->host(), test["hostname"].get_string().value());
    // Reparsing the serialisation must give the same href, so a stored href stays stable when
    // parsed again.
    const auto again = parse(url->href());
    ASSERT_TRUE(again.has_value()) << "serialisation " << url->href() << " does not parse";
    EXPECT_EQ(again->href(), url->href());
  }
  // The 2.3.1 copy holds 405 cases without another base; fewer means a broken read.
  EXPECT_EQ(checked, 405) << "cases read from " << web_platform_url_cases;
  // The counts go to standard output so each run shows how many cases were read and how many were
  // left out.
  std::cout << web_platform_url_cases << ": " << checked << " cases checked, " << with_other_base
            << " left out (a base other than about:blank)\n";
}

// A case without an href expects the parse to fail, and its scheme and host are then never
// compared.
struct Case {
  const char* name;
  std::string_view input;
  std::optional<std::string_view> href;  // nothing: the parse fails
  std::string_view scheme = {};
  std::string_view host = {};
};

// What opening links and vetting image sources rely on.
const Case kCallerCases[] = {
    {"scheme and host lower-cased, default port dropped, dot segments resolved",
     "HTTP://EXAMPLE.com:80/a/../b", "http://example.com/b", "http", "example.com"},
    {"non-ASCII host in Punycode", "https://ÉXAMPLE.com/", "https://xn--xample-9ua.com/",
     "https", "xn--xample-9ua.com"},
    {"other port kept, empty path written as /", "https://example.com:8443",
     "https://example.com:8443/", "https", "example.com"},
    {"backslashes read as slashes", "https:\\\\example.com\\a\\b", "https://example.com/a/b",
     "https", "example.com"},
    {"spaces and controls percent-encoded", " https://h/a b?c d#e f\t",
     "https://h/a%20b?c%20d#e%20f", "https", "h"},
    {"mailto parses with its scheme", "mailto:a@b", "mailto:a@b", "mailto", ""},
    {"javascript parses with its scheme", "javascript:alert(1)", "javascript:alert(1)",
     "javascript", ""},
    {"a trusted name in the user part is no host", "https://i.imgur.com@evil.example/x.png",
     "https://i.imgur.com@evil.example/x.png", "https", "evil.example"},
    {"the last @ ends the user info", "https://a@b@host/", "https://a%40b@host/", "https",
     "host"},
    {"IPv4 in hex and short forms", "http://0x7f.1/", "http://127.0.0.1/", "http", "127.0.0.1"},
    {"IPv6 compressed at its first longest zero run", "http://[1:0:0:2:0:0:0:3]/",
     "http://[1:0:0:2::3]/", "http", "[1:0:0:2::3]"},
    {"file URL with a drive letter", "file:///C:/x", "file:///C:/x", "file", ""},
    {"a space before an opaque path's query is kept encoded", "javascript:a ?b",
     "javascript:a%20?b", "javascript", ""},
    {"ill-formed UTF-8 becomes U+FFFD", "http://h/\xff", "http://h/%EF%BF%BD", "http", "h"},
    {"bare host name fails", "example.com", std::nullopt},
    {"relative path fails", "a/b", std::nullopt},
    {"absolute path fails", "/a/b", std::nullopt},
    {"empty text fails", "", std::nullopt},
    {"blank text fails", " \t ", std::nullopt},
    {"special URL without host fails", "https://", std::nullopt},
    {"ill-formed UTF-8 in a host fails", "http://h\xff/", std::nullopt},
    {"port out of range fails", "http://h:65536/", std::nullopt},
    {"forbidden host code point fails", "http://a<b/", std::nullopt},
};

TEST(UrlParse, gives_callers_the_scheme_host_and_serialisation) {
  for (const Case& c : kCallerCases) {
    SCOPED_TRACE(c.name);
    const auto url = parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), *c.href);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
  }
}

}  // namespace
}  // namespace quillmere::url
