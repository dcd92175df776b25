/*
 * Reads a TextMate grammar, already parsed by simdjson, into the RawRule tree. read_rule fills one
 * rule's strings and flags, then recurses through read_patterns, read_captures and read_repository
 * for the nested rules, so the tree follows the JSON's nesting. Entries of the wrong JSON type are
 * skipped silently; only a root that is not an object throws.
 */
#include "render/highlight/raw_grammar.hpp"

#include <charconv>

#include "render/highlight/onig_scanner.hpp"

namespace quillmere::highlight {
namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Gives nullopt for a missing key or a value that is not a string, and also for an empty string
// unless keep_empty is set.
std::optional<std::string> string_field(object json, std::string_view key, bool keep_empty) {
  std::string_view text;
  if (json[key].get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
  if (text.empty() && !keep_empty) return std::nullopt;
  return std::string(text);
}

// Judges the value as JavaScript truthiness would: false, 0, an empty string, null and a missing
// key count as false, while objects and arrays count as true.
bool truthy_field(object json, std::string_view key) {
  element value;
  if (json[key].get(value) != simdjson::SUCCESS) return false;
  if (value.is_bool()) return value.get_bool().value();
  if (value.is_number()) return value.get_double().value() != 0;
  if (value.is_string()) return !value.get_string().value().empty();
  return !value.is_null();
}

// Declared ahead because read_repository, read_captures and read_patterns all recurse into it.
std::unique_ptr<RawRule> read_rule(object json);

std::unique_ptr<RawRepository> read_repository(object json) {
  auto repository = std::make_unique<RawRepository>();
  for (auto [key, value] : json) {
    object entry;
    // Entries that are not objects are dropped; for a repeated key, emplace keeps the first rule.
    if (value.get_object().get(entry) == simdjson::SUCCESS) repository->emplace(std::string(key), read_rule(entry));
  }
  return repository;
}

// Capture keys are group numbers; like parseInt, a key counts by its leading digits.
std::optional<int> group_number(std::string_view key) {
  int number = 0;
  // from_chars stops at the first non-digit, so "1abc" gives 1; a key with no leading digits, or
  // one too large for int, gives nullopt.
  auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
  if (error != std::errc() || end == key.data()) return std::nullopt;
  return number;
}

RawCaptures read_captures(object json, std::string_view key) {
  RawCaptures captures;
  element value;
  if (json[key].get(value) != simdjson::SUCCESS) return captures;
  object entries;
  simdjson::dom::array list;
  // An object keys its rules by group number, while in an array the element's position is its
  // group, starting at 0.
  if (value.get_object().get(entries) == simdjson::SUCCESS) {
    // present is set even when no entry yields a rule, so an empty captures object still counts as
    // given.
    captures.present = true;
    for (auto [name, entry] : entries) {
      auto group = group_number(name);
      object rule;
      if (group && entry.get_object().get(rule) == simdjson::SUCCESS) captures.by_group[*group] = read_rule(rule);
    }
  } else if (value.get_array().get(list) == simdjson::SUCCESS) {
    captures.present = true;
    int group = 0;
    for (element entry : list) {
      object rule;
      // An element that is not an object still uses up its group number, so later elements keep
      // their positions.
      if (entry.get_object().get(rule) == simdjson::SUCCESS) captures.by_group[group] = read_rule(rule);
      ++group;
    }
  }
  return captures;
}

void read_patterns(object json, RawRule& rule) {
  simdjson::dom::array list;
  if (json["patterns"].get_array().get(list) != simdjson::SUCCESS) return;
  // has_patterns records that the key held an array, even an empty one, apart from whether any
  // rule was read.
  rule.has_patterns = true;
  for (element entry : list) {
    object pattern;
    if (entry.get_object().get(pattern) == simdjson::SUCCESS) rule.patterns.push_back(read_rule(pattern));
  }
}

std::unique_ptr<RawRule> read_rule(object json) {
  auto rule = std::make_unique<RawRule>();
  rule->include = string_field(json, "include", false);
  rule->name = string_field(json, "name", false);
  rule->content_name = string_field(json, "contentName", false);
  rule->match = string_field(json, "match", false);
  // begin alone keeps an empty string among the pattern fields, so an empty begin still makes a
  // begin rule.
  rule->begin = string_field(json, "begin", true);
  rule->end = string_field(json, "end", false);
  rule->while_pattern = string_field(json, "while", false);
  rule->apply_end_pattern_last = truthy_field(json, "applyEndPatternLast");
  read_patterns(json, *rule);
  rule->captures = read_captures(json, "captures");
  rule->begin_captures = read_captures(json, "beginCaptures");
  rule->end_captures = read_captures(json, "endCaptures");
  rule->while_captures = read_captures(json, "whileCaptures");
  object repository;
  // The repository pointer stays null unless the key holds an object.
  if (json["repository"].get_object().get(repository) == simdjson::SUCCESS) rule->repository = read_repository(repository);
  return rule;
}

}  // namespace

std::unique_ptr<RawGrammar> read_raw_grammar(element json) {
  object root;
  if (json.get_object().get(root) != simdjson::SUCCESS) throw PatternError{"grammar is not an object"};
  auto grammar = std::make_unique<RawGrammar>();
  grammar->scope_name = string_field(root, "scopeName", true).value_or("");
  // The top-level rule takes the scope name as its name, or no name when scopeName is missing or
  // empty.
  grammar->self.name = grammar->scope_name.empty() ? std::nullopt : std::optional(grammar->scope_name);
  read_patterns(root, grammar->self);
  object repository;
  if (root["repository"].get_object().get(repository) == simdjson::SUCCESS) {
    // The root repository is moved by value out of the heap map that read_repository returns.
    grammar->repository = std::move(*read_repository(repository));
  }
  return grammar;
}

}  // namespace quillmere::highlight
