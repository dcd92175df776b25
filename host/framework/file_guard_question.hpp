#pragma once
// The message with which the view asks its page whether the file guard answers in the page's web
// process (web_extensions.cpp asks, file_guard_extension.cpp answers).

namespace quillmere::framework {

inline constexpr char FILE_GUARD_QUESTION[] = "quillmere-file-guard";

}  // namespace quillmere::framework
