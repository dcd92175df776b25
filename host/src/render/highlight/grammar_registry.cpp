/*
 * Finds grammars by scope name. A grammar's JSON text is read only the first time it is needed,
 * and both the parsed raw grammar and the compiled grammar are kept in maps for later calls.
 * Compiled grammars resolve their includes through raw_grammar, so an included grammar is read
 * once and shared.
 */
#include "render/highlight/grammar_registry.hpp"

#include "render/highlight/tokenizing_budget.hpp"

namespace quillmere::highlight {

GrammarRegistry::GrammarRegistry(std::map<std::string, JsonSource, std::less<>> json_by_scope)
    : json_by_scope_(std::move(json_by_scope)) {}

const RawGrammar* GrammarRegistry::raw_grammar(std::string_view scope_name) {
  if (auto found = raw_.find(scope_name); found != raw_.end()) return found->second.get();
  auto json = json_by_scope_.find(scope_name);
  if (json == json_by_scope_.end()) return nullptr;
  PreparationTimer preparing;
  simdjson::dom::parser parser;
  // The source function runs once per stored scope. A failed parse throws before anything is
  // stored, so the next call reads and parses again.
  simdjson::padded_string text(json->second());
  simdjson::dom::element root;
  if (auto error = parser.parse(text).get(root)) {
    throw PatternError{"grammar " + std::string(scope_name) + ": " + simdjson::error_message(error)};
  }
  auto grammar = read_raw_grammar(root);  // copies what it keeps, so the parser can go
  const RawGrammar* result = grammar.get();
  raw_.emplace(std::string(scope_name), std::move(grammar));
  return result;
}

Grammar* GrammarRegistry::grammar(std::string_view scope_name) {
  if (auto found = compiled_.find(scope_name); found != compiled_.end()) return found->second.get();
  const RawGrammar* base = raw_grammar(scope_name);
  if (!base) return nullptr;
  PreparationTimer preparing;
  auto grammar = std::make_unique<Grammar>(*base, [this](std::string_view scope) { return raw_grammar(scope); });
  Grammar* result = grammar.get();
  compiled_.emplace(std::string(scope_name), std::move(grammar));
  return result;
}

}  // namespace quillmere::highlight
