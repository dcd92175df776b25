/*
 * Holds the built-in syntaxes, finds one by file extension or name, and tokenizes text line by
 * line with a grammar from a registry. The constructor reads name, scope and extensions for each
 * syntax from JSON, in order. tokenize locks the registry for the whole call because grammars
 * compile lazily inside it. default_syntax_set builds the process-wide set on first call and
 * unpacks each grammar only when the registry asks for it.
 */
#include "render/highlight/syntax_set.hpp"

#include "render/highlight/packed_data.hpp"
#include "util/ascii_case.hpp"
#include "util/panic.hpp"

namespace quillmere::highlight {
namespace {

// The input is built-in data, so a wrong type panics instead of failing.
std::string string_of(simdjson::dom::element element) {
  std::string_view text;
  if (element.get_string().get(text) != simdjson::SUCCESS) panic("built-in syntax set is malformed");
  return std::string(text);
}

}  // namespace

SyntaxSet::SyntaxSet(std::string_view syntaxes_json, std::unique_ptr<GrammarRegistry> registry)
    : registry_(std::move(registry)) {
  simdjson::dom::parser parser;
  simdjson::padded_string padded(syntaxes_json);
  simdjson::dom::array list;
  // A nonzero error code means the text is not a JSON array.
  if (parser.parse(padded).get_array().get(list)) panic("built-in syntax set is malformed");
  for (simdjson::dom::element entry : list) {
    // name and scope are required; a missing key fails get_string and panics through string_of.
    Syntax syntax{string_of(entry["name"]), string_of(entry["scope"]), {}};
    simdjson::dom::array extensions;
    if (entry["extensions"].get_array().get(extensions)) panic("built-in syntax set is malformed");
    for (simdjson::dom::element extension : extensions) syntax.extensions.push_back(string_of(extension));
    syntaxes_.push_back(std::move(syntax));
  }
}

const Syntax* SyntaxSet::find_syntax_by_token(std::string_view token) const {
  // Searched from the back, so a later syntax wins a shared extension. Every syntax's extensions
  // are tried before any name, so an extension match anywhere beats a name match.
  for (auto syntax = syntaxes_.rbegin(); syntax != syntaxes_.rend(); ++syntax) {
    for (const auto& extension : syntax->extensions) {
      if (equals_ignoring_ascii_case(extension, token)) return &*syntax;
    }
  }
  for (auto syntax = syntaxes_.rbegin(); syntax != syntaxes_.rend(); ++syntax) {
    if (equals_ignoring_ascii_case(syntax->name, token)) return &*syntax;
  }
  return nullptr;
}

Result<std::vector<std::vector<Token>>> SyntaxSet::tokenize(const Syntax& syntax, std::string_view text,
                                                            TokenizingBudget& budget) const {
  // Held across the whole text, so tokenize calls from different threads run one at a time.
  std::lock_guard lock(registry_mutex_);
  try {
    Grammar* grammar = registry_->grammar(syntax.scope_name);
    if (!grammar) return fail("no grammar for " + syntax.scope_name);
    std::vector<std::vector<Token>> lines;
    // The state returned by each line is passed to the next, so constructs spanning lines continue
    // across them.
    StateStack state;
    while (true) {
      // Each segment excludes its feed. For "a\nb\n" this yields "a", "b" and a final empty line,
      // and empty text yields one empty line.
      std::size_t feed = text.find('\n');
      LineTokens line = tokenize_line(*grammar, text.substr(0, feed), state, budget);
      lines.push_back(std::move(line.tokens));
      state = std::move(line.state);
      if (feed == std::string_view::npos) break;
      text.remove_prefix(feed + 1);
    }
    return lines;
  } catch (const PatternError& error) {
    return fail(error.message);
  } catch (const BudgetSpent&) {
    return fail("tokenizing took longer than its time budget");
  } catch (const SearchTooLong&) {
    budget.spend();  // the other candidates would meet the same search
    return fail("a search backtracked past its bound");
  }
}

const SyntaxSet& default_syntax_set() {
  // A function-local static is built once, even under concurrent first calls. Each lambda refers
  // to an entry of the packed table and unpacks it only when invoked.
  static const SyntaxSet set = [] {
    std::map<std::string, GrammarRegistry::JsonSource, std::less<>> grammars;
    for (std::size_t i = 0; i < packed_grammar_count; ++i) {
      const PackedGrammar& packed = packed_grammars[i];
      grammars.emplace(packed.scope_name, [&packed] { return unpack(packed.data, packed.size); });
    }
    return SyntaxSet(unpack(packed_syntax_set, packed_syntax_set_size),
                     std::make_unique<GrammarRegistry>(std::move(grammars)));
  }();
  return set;
}

}  // namespace quillmere::highlight
