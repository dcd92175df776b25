#pragma once
// Vetting the image sources of an opened document's HTML against the document's folder: remote
// images only from trusted hosts, local images only from inside the folder (as file URLs).

#include <memory>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "util/result.hpp"

namespace quillmere::render {

// `<img src="` and a source of 1 to 2,048 characters without a double quote (group 1), the form
// in which the Markdown writer starts every image. RE2 refuses repetition counts above 1,000, so
// the 2,048 is spelled as three greedy runs; a longer source is matched on its first 2,048.
inline constexpr std::string_view IMAGE_SRC_PATTERN = R"(<img src="([^"]{1,1000}[^"]{0,1000}[^"]{0,48}))";

// IMAGE_SRC_PATTERN compiled through build_limited_regex on first use, or that failure.
const Result<std::shared_ptr<const RE2>>& image_src_pattern();

// Every match of the pattern, in order, kept or replaced by the first rule that applies:
// http(s) on a trusted host stays, any other http(s) is blocked; data: and file:// stay; a
// network path ("//" or "\\") is blocked unlooked; a path resolving outside the folder is blocked,
// a missing one stays, an existing one becomes its file URL. Blocked sources are reported on
// standard error. Sources are used exactly as spelled in the HTML (no entity or percent decoding).
std::string rewrite_image_sources(const RE2& pattern, std::string_view html, std::string_view folder);

}  // namespace quillmere::render
