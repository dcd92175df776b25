#pragma once
// Diagnostics that are not errors go to standard error, one line each. A windowed program usually
// has no standard error; then the line is simply lost.

#include <cstdio>
#include <string>
#include <string_view>

namespace quillmere::render {

// Writes the text and a line feed in one call, so lines from different places never interleave.
inline void write_diagnostic_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quillmere::render
