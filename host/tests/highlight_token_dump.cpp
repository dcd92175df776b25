// Test helper: prints our tokens for a fixture, one JSON line per text line:
// [[start, end, ["scope", ...]], ...] with byte offsets. Run by highlight_oracle.mjs.
//   highlight_token_dump <scope name> <file>

#include <fstream>
#include <iostream>
#include <sstream>

#include "render/highlight/syntax_set.hpp"
#include "util/json_writer.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: highlight_token_dump <scope name> <file>\n";
    return 2;
  }
  using namespace quillmere::highlight;
  const SyntaxSet& set = default_syntax_set();
  const Syntax* syntax = nullptr;
  for (const auto& candidate : set.syntaxes()) {
    if (candidate.scope_name == argv[1]) syntax = &candidate;
  }
  if (!syntax) {
    std::cerr << "no syntax with scope " << argv[1] << "\n";
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  if (!content.empty() && content.back() == '\n') content.pop_back();
  // Whole source files, compared token for token: no time budget.
  auto budget = quillmere::highlight::TokenizingBudget::unlimited();
  auto lines = set.tokenize(*syntax, content, budget);
  if (!lines.ok()) {
    std::cerr << lines.error() << "\n";
    return 1;
  }
  for (const auto& tokens : lines.value()) {
    std::string out = "[";
    for (const auto& token : tokens) {
      if (out.size() > 1) out += ",";
      out += "[" + std::to_string(token.start) + "," + std::to_string(token.end) + "," +
             quillmere::json::string_list(scope_names(token.scopes)) + "]";
    }
    std::cout << out << "]\n";
  }
  return 0;
}
