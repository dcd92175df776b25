#pragma once
// The built-in syntaxes: TextMate grammars in a fixed order, each with a display name and file
// extensions, loaded from the executable once per process.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "render/highlight/grammar_registry.hpp"
#include "render/highlight/tokenizer.hpp"
#include "util/result.hpp"

namespace quillmere::highlight {

struct Syntax {
  std::string name;
  std::string scope_name;
  std::vector<std::string> extensions;
};

class SyntaxSet {
 public:
  // syntaxes_json: [{name, scope, extensions}]; the grammars' texts come from the registry.
  SyntaxSet(std::string_view syntaxes_json, std::unique_ptr<GrammarRegistry> registry);
  SyntaxSet(const SyntaxSet&) = delete;
  SyntaxSet& operator=(const SyntaxSet&) = delete;

  const std::vector<Syntax>& syntaxes() const { return syntaxes_; }

  // From the last syntax to the first: one with the token among its extensions, else one named
  // so; ASCII case ignored, the token used exactly as given. Null when none.
  const Syntax* find_syntax_by_token(std::string_view token) const;

  // The tokens of each line of the text (split at line feeds, each line keeping none).
  // Fails when the grammar holds a pattern that cannot be compiled, when the budget passes, or
  // when one search backtracks past its bound (which spends the budget).
  Result<std::vector<std::vector<Token>>> tokenize(const Syntax& syntax, std::string_view text,
                                                   TokenizingBudget& budget) const;

 private:
  std::vector<Syntax> syntaxes_;
  // Grammars compile on first use; one lock keeps that and the scanners' caches consistent.
  mutable std::mutex registry_mutex_;
  mutable std::unique_ptr<GrammarRegistry> registry_;
};

const SyntaxSet& default_syntax_set();

}  // namespace quillmere::highlight
