#pragma once
// The grammars of a syntax set by scope name: each unpacked, read and compiled on first use. Not thread-safe: callers serialise use (one registry may be shared under a lock).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "render/highlight/grammar.hpp"
#include "render/highlight/raw_grammar.hpp"

namespace quillmere::highlight {

class GrammarRegistry {
 public:
  // json_by_scope: gives each grammar's JSON text when first needed.
  using JsonSource = std::function<std::string()>;
  explicit GrammarRegistry(std::map<std::string, JsonSource, std::less<>> json_by_scope);

  // The raw grammar, or null when the set has none for that scope. Throws PatternError for a
  // grammar whose JSON cannot be read.
  const RawGrammar* raw_grammar(std::string_view scope_name);
  // The compiled grammar whose top level is that scope's, or null.
  Grammar* grammar(std::string_view scope_name);

 private:
  std::map<std::string, JsonSource, std::less<>> json_by_scope_;
  std::map<std::string, std::unique_ptr<RawGrammar>, std::less<>> raw_;
  std::map<std::string, std::unique_ptr<Grammar>, std::less<>> compiled_;
};

}  // namespace quillmere::highlight
