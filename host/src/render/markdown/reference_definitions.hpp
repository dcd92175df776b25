#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/markdown/block_tree.hpp"

namespace quillmere::markdown {

// Reads the link reference definitions at the start of a paragraph's text into `references`
// (the first definition of a label wins) and returns how many bytes they took.
std::size_t parse_reference_definitions(std::string_view text, std::unordered_map<std::string, LinkTarget>& references,
                                        std::string& scratch_label);

}  // namespace quillmere::markdown
