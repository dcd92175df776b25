#include "render/limited_regex.hpp"

namespace quillmere {

Result<std::shared_ptr<const RE2>> build_limited_regex(std::string_view pattern) {
  RE2::Options options;  // UTF-8, case-sensitive, longest_match off, one_line semantics by default
  options.set_log_errors(false);
  // RE2 has one memory budget instead of two limits: it gives two thirds of it to the forward
  // program (whose instructions may take a quarter of that share, the rest caching its DFA) and a
  // third to the reverse program's DFA. Granting the sum of both limits keeps the compiled form and
  // the automaton caches together within what the two limits allow.
  options.set_max_mem(REGEX_COMPILED_SIZE_LIMIT + REGEX_AUTOMATON_CACHE_LIMIT);
  auto regex = std::make_shared<const RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!regex->ok()) return fail("Failed to create regex: " + regex->error());
  return std::shared_ptr<const RE2>(regex);
}

}  // namespace quillmere
