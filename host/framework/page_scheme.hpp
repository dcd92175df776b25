#pragma once
// How a request of the web view for the application's origin finds its embedded file, and what
// goes with the response.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.hpp"
#include "framework/embedded_files.hpp"

namespace quillmere::framework {

// The application's origin: a custom scheme on a host that exists only inside the web view.
inline constexpr std::string_view page_scheme = "quillmere";
inline constexpr std::string_view page_origin = "quillmere://app";

// Strips one trailing "/", percent-decodes, and falls back to PATH.html, PATH/index.html and
// finally the page itself, so that every request is answered.
const EmbeddedFile* resolve_page_file(const EmbeddedFileTable& table, std::string_view request_path);

std::string content_type_for(std::string_view served_path);

// "name source source; name source ..." with the file's script hashes appended to "script-src".
std::string policy_text(const std::vector<PolicyDirective>& policy, std::span<const std::string_view> script_hashes);

}  // namespace quillmere::framework
