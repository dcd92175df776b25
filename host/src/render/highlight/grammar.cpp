/*
 * Compiles raw grammar rules into numbered Rule objects and gathers each rule's patterns into
 * lists that become Oniguruma scanners only when first asked for. Grammar builds rules recursively
 * from the base grammar's top level. It resolves includes against repository layers and against
 * grammars fetched through the lookup, and it memoizes each raw rule per grammar copy, so cycles
 * of includes end. RegexSource prepares one pattern: "\z" is rewritten once, and a pattern with
 * "\A" or "\G" gets four variants in which each anchor is kept or blocked. RegexSourceList caches
 * one scanner per anchor variant plus one for lists without anchors, and drops them all when a
 * back-referenced end pattern changes.
 */
#include "render/highlight/grammar.hpp"

#include "render/highlight/scope_text.hpp"
#include "render/highlight/tokenizing_budget.hpp"

namespace quillmere::highlight {
namespace {

// "\uFFFF" stands in for an anchor the current position does not allow, and for a missing end.
constexpr std::string_view NEVER_MATCHES = "\xEF\xBF\xBF";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool has_back_references(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && is_digit(text[i + 1])) return true;
  }
  return false;
}

// "\z" means the very end of the text; Oniguruma's "\z" would also accept the position before
// the line feed that every line carries, so it becomes "end, not after or before a line feed".
std::string rewrite_end_anchor(std::string_view text, bool& has_anchor) {
  // Escape pairs are stepped over whole, so in "\\z" the second backslash counts as escaped and
  // the "z" is kept as written; has_anchor is set during the same scan.
  std::string out;
  has_anchor = false;
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) continue;
    char next = text[i + 1];
    if (next == 'z') {
      out.append(text.substr(last, i - last));
      // For "a\z" the result is "a$(?!\n)(?<!\n)".
      out.append("$(?!\\n)(?<!\\n)");
      last = i + 2;
    } else if (next == 'A' || next == 'G') {
      has_anchor = true;
    }
    // Skipping the escaped character keeps an escaped backslash followed by "A" from counting as
    // an anchor.
    ++i;
  }
  out.append(text.substr(last));
  return out;
}

// The backslash of a blocked "\A" or "\G" stays, and NEVER_MATCHES takes the place of its letter;
// every other escape pair is copied unchanged.
std::string anchored_form(std::string_view source, bool allow_a, bool allow_g) {
  std::string out;
  out.reserve(source.size() + 8);
  for (std::size_t i = 0; i < source.size(); ++i) {
    out.push_back(source[i]);
    if (source[i] != '\\' || i + 1 >= source.size()) continue;
    char next = source[i + 1];
    if ((next == 'A' && !allow_a) || (next == 'G' && !allow_g)) {
      out.append(NEVER_MATCHES);
    } else {
      out.push_back(next);
    }
    ++i;
  }
  return out;
}

}  // namespace

RegexSource::RegexSource(std::string text, int id) : rule_id(id) {
  // rewrite_end_anchor sets has_anchor, and it must be known here, since set_source builds the
  // four anchored forms only for anchored patterns.
  source = rewrite_end_anchor(text, has_anchor);
  if (has_anchor) set_source(source);
  has_back_references = quillmere::highlight::has_back_references(source);
}

void RegexSource::set_source(std::string text) {
  source = std::move(text);
  if (!has_anchor) return;
  // Bit 1 of the form allows "\A" and bit 0 allows "\G": form 2 keeps "\A" and blocks "\G", and
  // form 3 keeps both.
  for (int form = 0; form < 4; ++form) anchored[form] = anchored_form(source, form >= 2, form % 2 == 1);
}

const std::string& RegexSource::resolve_anchors(bool allow_a, bool allow_g) const {
  if (!has_anchor) return source;
  return anchored[(allow_a ? 2 : 0) + (allow_g ? 1 : 0)];
}

// The digits after a backslash are read as one group number, so "\12" means group 12. A group past
// the end of captures is dropped from the pattern, and captured text is escaped so that it matches
// literally.
std::string RegexSource::resolve_back_references(std::string_view line,
                                                 const std::vector<CaptureSpan>& captures) const {
  std::string out;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] != '\\' || i + 1 >= source.size() || !is_digit(source[i + 1])) {
      out.push_back(source[i]);
      continue;
    }
    std::size_t digits_end = i + 1;
    while (digits_end < source.size() && is_digit(source[digits_end])) ++digits_end;
    std::size_t group = parse_group_number(source.substr(i + 1, digits_end - i - 1));
    if (group < captures.size()) out += escape_regex_characters(captured_text(line, captures[group]));
    // Moves to the last digit; the loop's increment then steps past it.
    i = digits_end - 1;
  }
  return out;
}

void RegexSourceList::push(RegexSource item) {
  // has_anchors_ only ever turns true, so a single anchored item makes compile choose among the
  // four anchored forms for the whole list.
  has_anchors_ = has_anchors_ || item.has_anchor;
  items_.push_back(std::move(item));
}

void RegexSourceList::unshift(RegexSource item) {
  has_anchors_ = has_anchors_ || item.has_anchor;
  // Putting an item in front is how an end pattern is tried before a rule's other patterns.
  items_.insert(items_.begin(), std::move(item));
}

void RegexSourceList::set_source(std::size_t index, const std::string& text) {
  // Unchanged text keeps every cached scanner. Any change clears all five, since each of them
  // holds this pattern in some form.
  if (items_[index].source == text) return;
  for (auto& cached : cached_) cached.reset();
  items_[index].set_source(text);
}

CompiledPatterns& RegexSourceList::compile(bool allow_a, bool allow_g, PatternTable& table) {
  // Form 4 serves a list with no anchored item, whatever the flags. Otherwise the form is
  // allow_a*2+allow_g: allow_a alone gives 2.
  int form = has_anchors_ ? (allow_a ? 2 : 0) + (allow_g ? 1 : 0) : 4;
  if (!cached_[form]) {
    std::optional<PreparationTimer> preparing;
    // The timer lives until the end of this block, so the scanner build below falls inside it.
    if (!ever_compiled_[form]) preparing.emplace();
    ever_compiled_[form] = true;
    std::vector<std::string> sources;
    auto compiled = std::make_unique<CompiledPatterns>();
    for (const auto& item : items_) {
      // Items without an anchor give their plain source from resolve_anchors, so anchored and
      // plain items can share one list.
      sources.push_back(form == 4 ? item.source : item.resolve_anchors(allow_a, allow_g));
      compiled->rule_ids.push_back(item.rule_id);
    }
    compiled->scanner = std::make_unique<OnigScanner>(sources, table);
    cached_[form] = std::move(compiled);
  }
  return *cached_[form];
}

std::optional<std::string> Rule::resolved_name(std::string_view line, const std::vector<CaptureSpan>* spans) const {
  // The name is returned as written when it has no capture references or when spans is null.
  if (!name_is_capturing || !name || !spans) return name;
  return replace_captures(*name, line, *spans);
}

std::optional<std::string> Rule::resolved_content_name(std::string_view line,
                                                       const std::vector<CaptureSpan>& spans) const {
  if (!content_name_is_capturing || !content_name) return content_name;
  return replace_captures(*content_name, line, spans);
}

// Copy 0 is the base grammar, and slot 0 of rules_ stays empty, so no real rule gets id 0, which
// capture lists use to mean none. The root context has the base repository as its only layer.
Grammar::Grammar(const RawGrammar& base, GrammarLookup lookup) : lookup_(std::move(lookup)) {
  copies_.push_back(&base);
  rules_.emplace_back();
  root_id_ = compiled_rule_id(base.self, 0, Context{0, {&base.repository}});
}

// Reserves an id by appending an empty slot, which the caller fills once the rule is built.
int Grammar::register_rule() {
  rules_.emplace_back();
  return static_cast<int>(rules_.size()) - 1;
}

// Rules are compiled once per raw rule and grammar copy; the first context that reaches a rule
// decides how its includes resolve, as in vscode-textmate.
int Grammar::compiled_rule_id(const RawRule& raw, int copy, const Context& context) {
  auto key = std::make_pair(copy, &raw);
  if (auto found = compiled_ids_.find(key); found != compiled_ids_.end()) return found->second;
  int id = register_rule();
  // The id is recorded before make_rule runs, so a rule that reaches itself through includes gets
  // this id back instead of recursing forever; rules_[id] stays null until the build returns.
  compiled_ids_[key] = id;
  auto rule = std::make_unique<Rule>(make_rule(raw, id, context));
  rules_[id] = std::move(rule);
  return id;
}

Rule Grammar::make_rule(const RawRule& raw, int id, const Context& context) {
  Rule rule;
  rule.id = id;
  rule.name = raw.name;
  rule.name_is_capturing = raw.name && has_capture_references(*raw.name);
  // The raw fields pick the kind in this order: match, then no begin (include-only), then begin
  // with while, then begin with end.
  if (raw.match) {
    rule.kind = RuleKind::match;
    rule.match_or_begin = RegexSource(*raw.match, id);
    rule.captures = compile_captures(raw.captures, context);
    return rule;
  }
  rule.content_name = raw.content_name;
  rule.content_name_is_capturing = raw.content_name && has_capture_references(*raw.content_name);
  std::vector<const RawRule*> patterns;
  for (const auto& pattern : raw.patterns) patterns.push_back(pattern.get());
  if (!raw.begin) {
    rule.kind = RuleKind::include_only;
    Context inner = context;
    // Only rules without a begin add their own repository to what their patterns see. It goes
    // last, where find_in_repository looks first.
    if (raw.repository) inner.layers.push_back(raw.repository.get());
    RawRule include_only;
    // A rule with an include but no patterns list compiles as one whose single pattern holds that
    // include.
    if (!raw.has_patterns && raw.include) {
      include_only.include = raw.include;
      patterns = {&include_only};
    }
    std::tie(rule.patterns, rule.has_missing_patterns) = compile_patterns(patterns, inner);
    return rule;
  }
  rule.match_or_begin = RegexSource(*raw.begin, id);
  // Begin captures fall back to the plain captures when absent; the end and while captures below
  // do the same.
  rule.captures = compile_captures(raw.begin_captures.present ? raw.begin_captures : raw.captures, context);
  if (raw.while_pattern) {
    rule.kind = RuleKind::begin_while;
    rule.end_or_while = RegexSource(*raw.while_pattern, WHILE_RULE_ID);
    rule.end_captures = compile_captures(raw.while_captures.present ? raw.while_captures : raw.captures, context);
  } else {
    rule.kind = RuleKind::begin_end;
    // A begin rule without an end gets NEVER_MATCHES in place of its end pattern.
    rule.end_or_while = RegexSource(raw.end ? *raw.end : std::string(NEVER_MATCHES), END_RULE_ID);
    rule.end_captures = compile_captures(raw.end_captures.present ? raw.end_captures : raw.captures, context);
    rule.apply_end_pattern_last = raw.apply_end_pattern_last;
  }
  std::tie(rule.patterns, rule.has_missing_patterns) = compile_patterns(patterns, context);
  return rule;
}

std::vector<int> Grammar::compile_captures(const RawCaptures& captures, const Context& context) {
  std::vector<int> ids;
  // The list is sized from the last entry's group number, and groups without an entry keep 0. For
  // example, entries for groups 1 and 3 give {0, id1, 0, id3}.
  if (!captures.present || captures.by_group.empty()) return ids;
  ids.assign(captures.by_group.rbegin()->first + 1, 0);
  for (const auto& [group, raw] : captures.by_group) {
    // A capture with its own patterns also compiles a rule from the same raw entry, whose id the
    // capture rule keeps for retokenizing the captured text.
    int retokenize = raw->has_patterns ? compiled_rule_id(*raw, context.copy, context) : 0;
    int id = register_rule();
    auto rule = std::make_unique<Rule>();
    rule->id = id;
    rule->kind = RuleKind::capture;
    rule->name = raw->name;
    rule->name_is_capturing = raw->name && has_capture_references(*raw->name);
    rule->content_name = raw->content_name;
    rule->content_name_is_capturing = raw->content_name && has_capture_references(*raw->content_name);
    rule->retokenize_rule_id = retokenize;
    rules_[id] = std::move(rule);
    ids[group] = id;
  }
  return ids;
}

std::pair<std::vector<int>, bool> Grammar::compile_patterns(const std::vector<const RawRule*>& patterns,
                                                            const Context& context) {
  std::vector<int> ids;
  for (const RawRule* pattern : patterns) {
    int id = -1;
    if (pattern->include) {
      if (auto target = resolve_include(*pattern->include, context)) {
        id = compiled_rule_id(*target->rule, target->copy, target->context);
      }
    } else {
      id = compiled_rule_id(*pattern, context.copy, context);
    }
    // An include that cannot be resolved leaves -1 and is skipped; the count comparison below
    // reports it.
    if (id == -1) continue;
    // A rule still being built (a cycle) is kept; one left with nothing to match is dropped.
    const Rule* rule = rules_[id].get();
    if (rule && rule->kind != RuleKind::match && rule->kind != RuleKind::capture && rule->has_missing_patterns &&
        rule->patterns.empty()) {
      continue;
    }
    ids.push_back(id);
  }
  // Any skipped pattern sets missing. For example, three patterns with one unresolved include give
  // two ids and true.
  bool missing = patterns.size() != ids.size();
  return {std::move(ids), missing};
}

const RawRule* Grammar::find_in_repository(const Context& context, std::string_view name) const {
  // The search runs from the innermost layer outward, so a nested repository's entry hides an
  // outer entry of the same name.
  for (auto layer = context.layers.rbegin(); layer != context.layers.rend(); ++layer) {
    if (auto found = (*layer)->find(name); found != (*layer)->end()) return found->second.get();
  }
  return nullptr;
}

std::optional<int> Grammar::external_copy(std::string_view scope_name) {
  // Each external grammar gets one copy number, which later includes of the same scope reuse. An
  // unknown scope is not recorded, so the lookup is tried again next time.
  if (auto found = included_.find(scope_name); found != included_.end()) return found->second;
  const RawGrammar* raw = lookup_(scope_name);
  if (!raw) return std::nullopt;
  copies_.push_back(raw);
  int copy = static_cast<int>(copies_.size()) - 1;
  included_.emplace(std::string(scope_name), copy);
  return copy;
}

std::optional<Grammar::IncludeTarget> Grammar::resolve_include(const std::string& include, const Context& context) {
  // "$base" means copy 0 and "$self" means the including rule's own copy; both keep the current
  // context.
  if (include == "$base") return IncludeTarget{&copies_[0]->self, 0, context};
  if (include == "$self") return IncludeTarget{&copies_[context.copy]->self, context.copy, context};
  auto sharp = include.find('#');
  // "#name" searches the current layers. "scope" and "scope#name" switch to that grammar's copy,
  // with its top repository as the only layer.
  if (sharp == 0) {
    const RawRule* local = find_in_repository(context, std::string_view(include).substr(1));
    if (!local) return std::nullopt;
    return IncludeTarget{local, context.copy, context};
  }
  auto copy = external_copy(std::string_view(include).substr(0, sharp));
  if (!copy) return std::nullopt;
  Context external{*copy, {&copies_[*copy]->repository}};
  if (sharp == std::string::npos) return IncludeTarget{&copies_[*copy]->self, *copy, external};
  std::string_view rule_name = std::string_view(include).substr(sharp + 1);
  if (rule_name == "$self") return IncludeTarget{&copies_[*copy]->self, *copy, external};
  // Inside another grammar's reference, "$base" still names copy 0, but the context stays the
  // external one.
  if (rule_name == "$base") return IncludeTarget{&copies_[0]->self, 0, external};
  const RawRule* rule = find_in_repository(external, rule_name);
  if (!rule) return std::nullopt;
  return IncludeTarget{rule, *copy, external};
}

// Flattens include-only rules into the patterns they include, recursively. Capture rules add
// nothing.
void Grammar::collect_patterns(int rule_id, RegexSourceList& out) {
  Rule& rule = *rules_[rule_id];
  switch (rule.kind) {
    case RuleKind::match:
    case RuleKind::begin_end:
    case RuleKind::begin_while:
      out.push(rule.match_or_begin);
      break;
    case RuleKind::include_only:
      for (int pattern : rule.patterns) collect_patterns(pattern, out);
      break;
    case RuleKind::capture:
      break;
  }
}

CompiledPatterns& Grammar::compile_rule(Rule& rule, const std::optional<std::string>& end_rule, bool allow_a,
                                        bool allow_g) {
  // The list is built on the first call only; later calls reuse it and may only swap the end
  // pattern.
  if (!rule.cached_patterns) {
    rule.cached_patterns = std::make_unique<RegexSourceList>();
    if (rule.kind == RuleKind::match) {
      rule.cached_patterns->push(rule.match_or_begin);
    } else {
      for (int pattern : rule.patterns) collect_patterns(pattern, *rule.cached_patterns);
    }
    if (rule.kind == RuleKind::begin_end) {
      // With apply_end_pattern_last the end pattern is tried after the others, otherwise before
      // them. The end_index below follows this placement.
      if (rule.apply_end_pattern_last) {
        rule.cached_patterns->push(rule.end_or_while);
      } else {
        rule.cached_patterns->unshift(rule.end_or_while);
      }
    }
  }
  // An end pattern with back references is set on every call to the state's resolved end_rule, or
  // to the empty string when there is none; set_source does nothing if the text is unchanged.
  if (rule.kind == RuleKind::begin_end && rule.end_or_while.has_back_references) {
    std::size_t end_index = rule.apply_end_pattern_last ? rule.cached_patterns->size() - 1 : 0;
    rule.cached_patterns->set_source(end_index, end_rule.value_or(std::string()));
  }
  return rule.cached_patterns->compile(allow_a, allow_g, patterns_);
}

CompiledPatterns& Grammar::compile_while(Rule& rule, const std::optional<std::string>& end_rule, bool allow_a,
                                         bool allow_g) {
  if (!rule.cached_while) {
    rule.cached_while = std::make_unique<RegexSourceList>();
    rule.cached_while->push(rule.end_or_while);
  }
  if (rule.end_or_while.has_back_references) {
    // A missing or empty resolved while pattern becomes NEVER_MATCHES, unlike an end pattern,
    // which becomes empty.
    rule.cached_while->set_source(0, end_rule && !end_rule->empty() ? *end_rule : std::string(NEVER_MATCHES));
  }
  return rule.cached_while->compile(allow_a, allow_g, patterns_);
}

}  // namespace quillmere::highlight
