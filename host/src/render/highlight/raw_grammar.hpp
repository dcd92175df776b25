#pragma once
// A TextMate grammar as written: the rule tree read from its JSON form, before any rule is
// compiled. Absent and empty values are kept apart where the tokenizer tells them apart.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

namespace quillmere::highlight {

struct RawRule;
using RawRepository = std::map<std::string, std::unique_ptr<RawRule>, std::less<>>;

struct RawCaptures {
  bool present = false;
  std::map<int, std::unique_ptr<RawRule>> by_group;  // ascending, as the grammar lists them
};

struct RawRule {
  std::optional<std::string> include;  // non-empty when present
  std::optional<std::string> name;     // non-empty when present
  std::optional<std::string> content_name;
  std::optional<std::string> match;  // non-empty when present
  std::optional<std::string> begin;  // may be empty
  std::optional<std::string> end;    // non-empty when present
  std::optional<std::string> while_pattern;
  bool apply_end_pattern_last = false;
  bool has_patterns = false;
  std::vector<std::unique_ptr<RawRule>> patterns;
  RawCaptures captures, begin_captures, end_captures, while_captures;
  std::unique_ptr<RawRepository> repository;
};

struct RawGrammar {
  std::string scope_name;
  RawRule self;  // the grammar's top-level patterns, named by its scope: what "$self" means
  RawRepository repository;
};

// Fails with a PatternError when the JSON is not a grammar object.
std::unique_ptr<RawGrammar> read_raw_grammar(simdjson::dom::element json);

}  // namespace quillmere::highlight
