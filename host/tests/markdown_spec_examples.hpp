#pragma once

#include <string>
#include <vector>

namespace quillmere::markdown_tests {

struct SpecExample {
  int number = 0;
  std::string section;
  std::string markdown;
  std::string html;
};

// The examples of the CommonMark suite (npm commonmark-spec, spec.txt), numbered from 1 as the
// suite numbers them; the arrow that stands for a tab is turned back into a tab.
std::vector<SpecExample> load_spec_examples();

// The whole content of a file, or an empty text.
std::string read_file(const std::string& path);

}  // namespace quillmere::markdown_tests
