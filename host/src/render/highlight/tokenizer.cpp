/*
 * Turns one line of text into scoped tokens and a rule stack to pass to the next line.
 * tokenize_line sets up the root state, or clears the per-line positions of the previous line's
 * stack, and appends a line feed. It then runs LineTokenizer::tokenize, which first checks the
 * begin/while rules again and then keeps searching for the next match, pushing and popping
 * StateNodes. TokenSink builds the tokens so that each starts where the last one ended.
 * handle_captures nests capture scopes inside a match and can run tokenize again on a cut copy of
 * the line, writing into the same sink.
 */
#include "render/highlight/tokenizer.hpp"

namespace quillmere::highlight {

// One frame of the rule stack. Several stacks can share a node, so a field change goes through
// push_state into a new node; the only exception is the position reset in tokenize_line.
struct StateNode {
  StateStack parent;
  int rule_id = 0;
  // Positions on the line being tokenized; meaningless across lines, so reset for each line.
  long enter_pos = -1;
  // The anchor position in force when this state was pushed; popping the state restores it.
  long anchor_pos = -1;
  // Set when the begin match ran to the end of the line, line feed included. The next line's while
  // check then treats position 0 as the anchor.
  bool begin_rule_captured_eol = false;
  // The end or while pattern with back-references filled in from the begin match; it is set only
  // for rules that have such references.
  std::optional<std::string> end_rule;
  // name_scopes cover the begin and end matches; content_name_scopes cover the text between them.
  ScopePath name_scopes;
  ScopePath content_name_scopes;
};

namespace {

// Pushes each space-separated part in order. For example, "a b" on path P gives P→a→b. The last
// substr takes the rest of the name, because its length goes past the end. An absent name returns
// the path unchanged.
ScopePath push_scope(const ScopePath& path, const std::optional<std::string>& scope) {
  if (!scope) return path;
  ScopePath result = path;
  std::size_t from = 0;
  while (true) {  // a name with spaces holds several scopes
    std::size_t space = scope->find(' ', from);
    result = std::make_shared<const ScopeNode>(ScopeNode{result, scope->substr(from, space - from)});
    if (space == std::string::npos) break;
    from = space + 1;
  }
  return result;
}

StateStack push_state(const StateStack& parent, int rule_id, long enter_pos, long anchor_pos, bool captured_eol,
                      std::optional<std::string> end_rule, ScopePath name_scopes, ScopePath content_scopes) {
  auto node = std::make_shared<StateNode>();
  node->parent = parent;
  node->rule_id = rule_id;
  node->enter_pos = enter_pos;
  node->anchor_pos = anchor_pos;
  node->begin_rule_captured_eol = captured_eol;
  node->end_rule = std::move(end_rule);
  node->name_scopes = std::move(name_scopes);
  node->content_name_scopes = std::move(content_scopes);
  return node;
}

// Returns the same node when nothing changes; otherwise it returns a copy with one field replaced,
// so that stacks sharing the node keep the old value.
StateStack with_content_scopes(const StateStack& state, const ScopePath& content_scopes) {
  if (state->content_name_scopes == content_scopes) return state;
  return push_state(state->parent, state->rule_id, state->enter_pos, state->anchor_pos,
                    state->begin_rule_captured_eol, state->end_rule, state->name_scopes, content_scopes);
}

StateStack with_end_rule(const StateStack& state, std::string end_rule) {
  if (state->end_rule == end_rule) return state;
  return push_state(state->parent, state->rule_id, state->enter_pos, state->anchor_pos,
                    state->begin_rule_captured_eol, std::move(end_rule), state->name_scopes,
                    state->content_name_scopes);
}

// Walks down while each node was entered at the same position as other, and reports whether any of
// them runs the same rule. That case is the same rule pushed again with no progress.
bool has_same_rule_as(const StateNode* element, const StateNode& other) {
  while (element && element->enter_pos == other.enter_pos) {
    if (element->rule_id == other.rule_id) return true;
    element = element->parent.get();
  }
  return false;
}

// Tokens come out contiguous: each one runs from the previous end to the given end. A call whose
// end is not past the previous end adds nothing.
class TokenSink {
 public:
  void produce(const StateStack& state, std::size_t end) { produce_from_scopes(state->content_name_scopes, end); }
  void produce_from_scopes(const ScopePath& scopes, std::size_t end) {
    if (last_end_ >= static_cast<long>(end)) return;
    tokens_.push_back({static_cast<std::size_t>(last_end_), end, scopes});
    last_end_ = static_cast<long>(end);
  }
  // The line feed alone is no token; a line that produced none gets one for its whole length.
  std::vector<Token> result(const StateStack& state, std::size_t line_length) {
    // line_length - 1 is the appended line feed, so this token covers only that character.
    if (!tokens_.empty() && tokens_.back().start == line_length - 1) tokens_.pop_back();
    if (tokens_.empty()) {
      // With last_end_ at -1, the produce below always adds a token; its start is then set to 0 so
      // that it spans the whole line.
      last_end_ = -1;
      produce(state, line_length);
      tokens_.back().start = 0;
    }
    return std::move(tokens_);
  }

 private:
  std::vector<Token> tokens_;
  long last_end_ = 0;
};

// captures[0] is the whole match. rule_id is the matched pattern's rule, or END_RULE_ID or
// WHILE_RULE_ID.
struct Matched {
  std::vector<CaptureSpan> captures;
  int rule_id = 0;
};

class LineTokenizer {
 public:
  LineTokenizer(Grammar& grammar, TokenSink& sink, const TokenizingBudget& budget)
      : grammar_(grammar), sink_(sink), budget_(budget) {}

  StateStack tokenize(const ScanText& line, bool is_first_line, std::size_t line_pos, StateStack stack,
                      bool check_while_conditions);

 private:
  std::optional<Matched> match_rule(const ScanText& line, bool is_first_line, std::size_t line_pos,
                                    const StateStack& stack, long anchor_position);
  void handle_captures(const ScanText& line, bool is_first_line, const StateStack& stack,
                       const std::vector<int>& captures, const std::vector<CaptureSpan>& spans);

  Grammar& grammar_;
  TokenSink& sink_;
  const TokenizingBudget& budget_;
};

// Gets the compiled patterns for the rule on top of the stack, including its resolved end rule. It
// tells compile_rule whether the search starts at the anchor, and maps the winning pattern index
// back to a rule id.
std::optional<Matched> LineTokenizer::match_rule(const ScanText& line, bool is_first_line, std::size_t line_pos,
                                                 const StateStack& stack, long anchor_position) {
  Rule& rule = grammar_.rule(stack->rule_id);
  CompiledPatterns& compiled = grammar_.compile_rule(rule, stack->end_rule, is_first_line,
                                                     static_cast<long>(line_pos) == anchor_position);
  auto found = compiled.scanner->find_next_match(line, line_pos, budget_);
  if (!found) return std::nullopt;
  return Matched{std::move(found->captures), compiled.rule_ids[found->pattern_index]};
}

// Returns the stack as it stands at the end of the line. Every character up to line_length is
// emitted as a token before the method returns.
StateStack LineTokenizer::tokenize(const ScanText& line, bool is_first_line, std::size_t line_pos, StateStack stack,
                                   bool check_while_conditions) {
  const std::size_t line_length = line.text.size();
  long anchor_position = -1;
  if (check_while_conditions) {
    // Each begin/while rule on the stack, outermost first, must match again at the line's start.
    anchor_position = stack->begin_rule_captured_eol ? 0 : -1;
    std::vector<StateStack> while_states;
    for (StateStack node = stack; node; node = node->parent) {
      if (grammar_.rule(node->rule_id).kind == RuleKind::begin_while) while_states.push_back(node);
    }
    // Iterating in reverse visits the outermost while state first.
    for (auto it = while_states.rbegin(); it != while_states.rend(); ++it) {
      const StateStack& while_state = *it;
      Rule& rule = grammar_.rule(while_state->rule_id);
      CompiledPatterns& compiled = grammar_.compile_while(rule, while_state->end_rule, is_first_line,
                                                          static_cast<long>(line_pos) == anchor_position);
      auto found = compiled.scanner->find_next_match(line, line_pos, budget_);
      // A while rule that fails here ends, along with every state above it; the stack falls back
      // to that rule's parent and no further while rules are checked.
      if (!found || compiled.rule_ids[found->pattern_index] != WHILE_RULE_ID) {
        stack = while_state->parent;
        break;
      }
      const auto& spans = found->captures;
      sink_.produce(while_state, spans[0].start);
      // The captures of a while match use the rule's end_captures.
      handle_captures(line, is_first_line, while_state, rule.end_captures, spans);
      sink_.produce(while_state, spans[0].end);
      anchor_position = static_cast<long>(spans[0].end);
      if (spans[0].end > line_pos) {
        line_pos = spans[0].end;
        is_first_line = false;
      }
    }
  }

  while (true) {
    auto matched = match_rule(line, is_first_line, line_pos, stack, anchor_position);
    if (!matched) {
      sink_.produce(stack, line_length);
      return stack;
    }
    const auto& spans = matched->captures;
    // False for an empty match at line_pos, or for no spans at all.
    const bool has_advanced = !spans.empty() && spans[0].end > line_pos;

    if (matched->rule_id == END_RULE_ID) {
      Rule& popped_rule = grammar_.rule(stack->rule_id);
      sink_.produce(stack, spans[0].start);
      // The end match is scoped with the rule's name, not its content name.
      stack = with_content_scopes(stack, stack->name_scopes);
      handle_captures(line, is_first_line, stack, popped_rule.end_captures, spans);
      sink_.produce(stack, spans[0].end);
      StateStack popped = stack;
      stack = stack->parent;
      anchor_position = popped->anchor_pos;
      if (!has_advanced && popped->enter_pos == static_cast<long>(line_pos)) {
        // Pushed and popped a rule without advancing: stop here rather than loop.
        stack = popped;
        sink_.produce(stack, line_length);
        return stack;
      }
    } else {
      Rule& rule = grammar_.rule(matched->rule_id);
      sink_.produce(stack, spans[0].start);
      StateStack before_push = stack;
      // The name may refer to the begin match's captures.
      ScopePath name_scopes = push_scope(stack->content_name_scopes, rule.resolved_name(line.text, &spans));
      // The state records line_pos as its enter position. It also records whether the begin match
      // reached the line's end.
      stack = push_state(stack, matched->rule_id, static_cast<long>(line_pos), anchor_position,
                         spans[0].end == line_length, std::nullopt, name_scopes, name_scopes);
      if (rule.kind == RuleKind::begin_end || rule.kind == RuleKind::begin_while) {
        handle_captures(line, is_first_line, stack, rule.captures, spans);
        sink_.produce(stack, spans[0].end);
        anchor_position = static_cast<long>(spans[0].end);
        // The content name applies only after the begin text, so the begin captures above still
        // carry the plain name.
        stack = with_content_scopes(stack, push_scope(name_scopes, rule.resolved_content_name(line.text, spans)));
        if (rule.end_or_while.has_back_references) {
          stack = with_end_rule(stack, rule.end_or_while.resolve_back_references(line.text, spans));
        }
        if (!has_advanced && has_same_rule_as(before_push.get(), *stack)) {
          // Pushed the same rule again without advancing.
          stack = stack->parent;
          sink_.produce(stack, line_length);
          return stack;
        }
      } else {
        // A match rule is pushed only so that its captures get its scopes; it is popped straight
        // away.
        handle_captures(line, is_first_line, stack, rule.captures, spans);
        sink_.produce(stack, spans[0].end);
        stack = stack->parent;
        if (!has_advanced) {
          // Neither advancing nor pushing or popping.
          if (stack->parent) stack = stack->parent;
          sink_.produce(stack, line_length);
          return stack;
        }
      }
    }
    // An empty match leaves the position where it is.
    if (spans[0].end > line_pos) {
      line_pos = spans[0].end;
      is_first_line = false;
    }
  }
}

// captures[i] is the capture rule for group i, where 0 means none. Capture scopes are kept on a
// stack of open scopes. For example, group 1 spanning 0–10 with scope a and group 2 spanning 2–4
// with scope b give a on 0–2, a b on 2–4 and a on 4–10.
void LineTokenizer::handle_captures(const ScanText& line, bool is_first_line, const StateStack& stack,
                                    const std::vector<int>& captures, const std::vector<CaptureSpan>& spans) {
  if (captures.empty()) return;
  struct Open {
    ScopePath scopes;
    std::size_t end;
  };
  std::vector<Open> open;
  const std::size_t count = std::min(captures.size(), spans.size());
  const std::size_t max_end = spans[0].end;
  for (std::size_t i = 0; i < count; ++i) {
    if (captures[i] == 0) continue;
    const CaptureSpan& span = spans[i];
    if (span.empty()) continue;
    // A capture starting after the whole match ends the loop.
    if (span.start > max_end) break;
    // Closes the open scopes that end at or before this capture, innermost first.
    while (!open.empty() && open.back().end <= span.start) {
      sink_.produce_from_scopes(open.back().scopes, open.back().end);
      open.pop_back();
    }
    if (!open.empty()) {
      sink_.produce_from_scopes(open.back().scopes, span.start);
    } else {
      sink_.produce(stack, span.start);
    }
    Rule& capture = grammar_.rule(captures[i]);
    if (capture.retokenize_rule_id) {
      // The captured text is tokenized by the capture's own patterns, on the line cut after it.
      ScopePath name_scopes = push_scope(stack->content_name_scopes, capture.resolved_name(line.text, &spans));
      ScopePath content_scopes = push_scope(name_scopes, capture.resolved_content_name(line.text, spans));
      StateStack inner = push_state(stack, capture.retokenize_rule_id, static_cast<long>(span.start), -1, false,
                                    std::nullopt, name_scopes, content_scopes);
      // Cutting the line at the capture's end makes the nested tokenize stop there and fill its
      // tokens up to that point.
      ScanText cut{line.text.substr(0, span.end), next_scan_text_id()};
      // The while conditions are not checked, and the resulting stack is dropped; only the tokens
      // remain in the shared sink.
      tokenize(cut, is_first_line && span.start == 0, span.start, inner, false);
      continue;
    }
    auto scope = capture.resolved_name(line.text, &spans);
    if (scope) {
      const ScopePath& base = open.empty() ? stack->content_name_scopes : open.back().scopes;
      open.push_back({push_scope(base, scope), span.end});
    }
  }
  while (!open.empty()) {
    sink_.produce_from_scopes(open.back().scopes, open.back().end);
    open.pop_back();
  }
}

}  // namespace

// Collected innermost first, then reversed.
std::vector<std::string> scope_names(const ScopePath& path) {
  std::vector<std::string> names;
  for (const ScopeNode* node = path.get(); node; node = node->parent.get()) names.push_back(node->name);
  return {names.rbegin(), names.rend()};
}

LineTokens tokenize_line(Grammar& grammar, std::string_view line, StateStack previous, const TokenizingBudget& budget) {
  bool is_first_line = !previous;
  if (!previous) {
    Rule& root = grammar.rule(grammar.root_rule_id());
    auto root_name = root.resolved_name({}, nullptr);
    // A root rule with no name still gets a scope, "unknown".
    ScopePath scopes = push_scope(nullptr, root_name ? root_name : std::optional<std::string>("unknown"));
    previous = push_state(nullptr, grammar.root_rule_id(), -1, -1, false, std::nullopt, scopes, scopes);
  } else {
    // Positions belong to the line where they were recorded, so the kept stack is cleared in place
    // before reuse.
    for (StateNode* node = previous.get(); node; node = node->parent.get()) {
      node->enter_pos = -1;
      node->anchor_pos = -1;
    }
  }
  std::string text(line);
  // The line feed lets end-of-line patterns match. TokenSink::result drops a token that covers
  // only that character.
  text.push_back('\n');
  ScanText scan{text, next_scan_text_id()};
  TokenSink sink;
  LineTokenizer tokenizer(grammar, sink, budget);
  StateStack state = tokenizer.tokenize(scan, is_first_line, 0, previous, true);
  // text.size() includes the line feed.
  return LineTokens{sink.result(state, text.size()), state};
}

}  // namespace quillmere::highlight
