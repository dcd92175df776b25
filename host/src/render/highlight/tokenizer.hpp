#pragma once
// Splits lines into tokens with their scope names, following vscode-textmate's algorithm: the
// rule stack carried from line to line, begin/end and begin/while rules, captures (also those
// tokenized again by their own patterns) and its protection against rules that loop in place.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/highlight/grammar.hpp"
#include "render/highlight/tokenizing_budget.hpp"

namespace quillmere::highlight {

// A scope path: the innermost scope name with a link to the ones around it.
struct ScopeNode {
  std::shared_ptr<const ScopeNode> parent;
  std::string name;
};
using ScopePath = std::shared_ptr<const ScopeNode>;

std::vector<std::string> scope_names(const ScopePath& path);  // outermost first

struct StateNode;
using StateStack = std::shared_ptr<StateNode>;  // null: the state before the first line

struct Token {
  std::size_t start = 0;  // byte offsets in the line
  std::size_t end = 0;
  ScopePath scopes;
};

struct LineTokens {
  std::vector<Token> tokens;
  StateStack state;  // to hand to the next line
};

// Tokenizes one line (without its line feed) after the state the previous line left.
// Throws PatternError when the grammar holds a pattern Oniguruma cannot compile, and
// BudgetSpent when the budget passes first.
LineTokens tokenize_line(Grammar& grammar, std::string_view line, StateStack previous, const TokenizingBudget& budget);

}  // namespace quillmere::highlight
