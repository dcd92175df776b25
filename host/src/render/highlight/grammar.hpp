#pragma once
// A grammar ready to tokenize: the rules reachable from one syntax's top level, compiled the way
// vscode-textmate compiles them (rule ids, repositories, included grammars, anchors), with every
// pattern set turned into a scanner only when the tokenizer first needs it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/highlight/onig_scanner.hpp"
#include "render/highlight/raw_grammar.hpp"

namespace quillmere::highlight {

inline constexpr int END_RULE_ID = -1;
inline constexpr int WHILE_RULE_ID = -2;

// One pattern as the tokenizer feeds it to Oniguruma: "\z" rewritten, and the four forms in
// which "\A" and "\G" are either kept or made unmatchable.
struct RegexSource {
  RegexSource() = default;
  RegexSource(std::string text, int rule_id);
  void set_source(std::string text);
  const std::string& resolve_anchors(bool allow_a, bool allow_g) const;
  // The pattern with each "\N" replaced by the escaped text of capture N.
  std::string resolve_back_references(std::string_view line, const std::vector<CaptureSpan>& captures) const;

  std::string source;
  int rule_id = 0;
  bool has_anchor = false;
  bool has_back_references = false;
  std::string anchored[4];  // index: allow_a * 2 + allow_g
};

struct CompiledPatterns {
  std::unique_ptr<OnigScanner> scanner;
  std::vector<int> rule_ids;
};

// The patterns a rule searches for, with one scanner per anchor form, built on demand.
class RegexSourceList {
 public:
  void push(RegexSource item);
  void unshift(RegexSource item);
  std::size_t size() const { return items_.size(); }
  void set_source(std::size_t index, const std::string& text);
  CompiledPatterns& compile(bool allow_a, bool allow_g, PatternTable& table);

 private:
  std::vector<RegexSource> items_;
  bool has_anchors_ = false;
  std::unique_ptr<CompiledPatterns> cached_[5];  // [4]: the form without anchors
  bool ever_compiled_[5] = {};  // compiling again after set_source is tokenizing work, not preparation
};

enum class RuleKind { match, include_only, begin_end, begin_while, capture };

struct Rule {
  int id = 0;
  RuleKind kind = RuleKind::include_only;
  std::optional<std::string> name;
  std::optional<std::string> content_name;
  bool name_is_capturing = false;
  bool content_name_is_capturing = false;
  RegexSource match_or_begin;
  RegexSource end_or_while;
  std::vector<int> captures;  // match: captures; begin rules: begin captures. 0 = none
  std::vector<int> end_captures;  // end or while captures
  bool apply_end_pattern_last = false;
  std::vector<int> patterns;
  bool has_missing_patterns = false;
  int retokenize_rule_id = 0;  // capture rules with their own patterns
  std::unique_ptr<RegexSourceList> cached_patterns;
  std::unique_ptr<RegexSourceList> cached_while;

  std::optional<std::string> resolved_name(std::string_view line, const std::vector<CaptureSpan>* captures) const;
  std::optional<std::string> resolved_content_name(std::string_view line, const std::vector<CaptureSpan>& captures) const;
};

// Gives the raw grammar for a scope name, or null when the set has none.
using GrammarLookup = std::function<const RawGrammar*(std::string_view scope_name)>;

class Grammar {
 public:
  Grammar(const RawGrammar& base, GrammarLookup lookup);
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;

  int root_rule_id() const { return root_id_; }
  Rule& rule(int id) { return *rules_[id]; }
  // The scanner for the rule on top of the stack; end_rule is that state's resolved end pattern.
  CompiledPatterns& compile_rule(Rule& rule, const std::optional<std::string>& end_rule, bool allow_a, bool allow_g);
  CompiledPatterns& compile_while(Rule& rule, const std::optional<std::string>& end_rule, bool allow_a, bool allow_g);

 private:
  struct Context {
    int copy = 0;
    std::vector<const RawRepository*> layers;  // outermost first
  };
  struct IncludeTarget {
    const RawRule* rule = nullptr;
    int copy = 0;
    Context context;
  };

  int compiled_rule_id(const RawRule& raw, int copy, const Context& context);
  Rule make_rule(const RawRule& raw, int id, const Context& context);
  std::vector<int> compile_captures(const RawCaptures& captures, const Context& context);
  std::pair<std::vector<int>, bool> compile_patterns(const std::vector<const RawRule*>& patterns,
                                                     const Context& context);
  std::optional<IncludeTarget> resolve_include(const std::string& include, const Context& context);
  std::optional<int> external_copy(std::string_view scope_name);
  const RawRule* find_in_repository(const Context& context, std::string_view name) const;
  void collect_patterns(int rule_id, RegexSourceList& out);
  int register_rule();

  GrammarLookup lookup_;
  PatternTable patterns_;  // before the rules, whose scanners hold its patterns
  std::vector<const RawGrammar*> copies_;  // [0] is the base grammar
  std::map<std::string, int, std::less<>> included_;
  std::map<std::pair<int, const RawRule*>, int> compiled_ids_;
  std::vector<std::unique_ptr<Rule>> rules_;  // by id; [0] unused
  int root_id_ = 0;
};

}  // namespace quillmere::highlight
