#pragma once
// The host command that saves the editor's Markdown text.

#include <chrono>
#include <string>

#include "documents/watcher_control.hpp"
#include "util/result.hpp"

namespace quillmere::documents {

// How long the watch stays silent about the program's own save of the watched file.
inline constexpr std::chrono::seconds SELF_SAVE_WINDOW{3};

// Writes markdown_content (its UTF-8 bytes, unchanged) to file_path, an absolute path with a
// Markdown extension: an existing file through its canonical path, a new one into the canonical
// form of its folder. Saving the watched file first arms the self-save record in watcher_state.
Result<void> save_markdown_file(const std::string& file_path, const std::string& markdown_content,
                                WatcherControl& watcher_state);

}  // namespace quillmere::documents
